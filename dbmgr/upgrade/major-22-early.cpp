// Steps 22.0 to 22.29 of major version 22: thread pools of the server,
// housekeeper throttling, the DCI access list, instance retention, rear rack
// images, agent policy autodeploy, agent tunnels and agent IDs, action GUIDs,
// the maintenance state of objects and thresholds, zone numbers of the
// history tables and hypervisor information of nodes.
#include "../dbmgr.h"
#include "major-22-changes.h"
#include "major-22-steps.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

// Carries a 22.x database forward one step at a time, up to 22.30. Each step runs its change and,
// through &&, records the new minor version only after the change has returned true; a false
// result skips the recording and is returned to the caller. The minor recorded must equal the one
// in the function's name, because it decides where the upgrade goes on. The change functions
// declared in major-22-changes.h also serve major 30, so an edit there affects both majors, while
// SQL written directly in a step belongs to major 22 alone.
bool UpgradeFrom22_0To22_1()
{
   return AddDataCollectorThreadPool() && RecordStepMinor(1);
}

bool UpgradeFrom22_1To22_2()
{
   return AddMaxRecordsPerTransactionSetting() && RecordStepMinor(2);
}

bool UpgradeFrom22_2To22_3()
{
   return AddDciAccessTable() && RecordStepMinor(3);
}

bool UpgradeFrom22_3To22_4()
{
   // AddRackOrientation is handed over uncalled, since a database that already got these columns
   // in step 21.4 to 21.5 must not have them added again.
   return RunBackPortedWork(21, 5, AddRackOrientation) && RecordStepMinor(4);
}

bool UpgradeFrom22_4To22_5()
{
   return AddInstanceRetentionTime() && RecordStepMinor(5);
}

bool UpgradeFrom22_5To22_6()
{
   return AddRackPassiveElements() && RecordStepMinor(6);
}

bool UpgradeFrom22_6To22_7()
{
   return SetDefaultEncryptionPolicy() && RecordStepMinor(7);
}

bool UpgradeFrom22_7To22_8()
{
   return AddRearRackImages() && RecordStepMinor(8);
}

bool UpgradeFrom22_8To22_9()
{
   return WidenLldpId() && RecordStepMinor(9);
}

bool UpgradeFrom22_9To22_10()
{
   return MoveThreadPoolSettings() && RecordStepMinor(10);
}

bool UpgradeFrom22_10To22_11()
{
   return AddHousekeeperThrottling() && RecordStepMinor(11);
}

bool UpgradeFrom22_11To22_12()
{
   // The order matters: flags is added nullable, existing rows get 0, and then NOT NULL can be
   // set, which rows still holding null would prevent. The deploy_filter column stays nullable, so
   // existing rows need no value for it.
   return RunStepBatch(L"ALTER TABLE ap_common ADD flags integer\n"
                       L"UPDATE ap_common SET flags=0\n"
                       L"ALTER TABLE ap_common ADD deploy_filter $SQL:TEXT\n") &&
          SetStepNotNull(L"ap_common", L"flags") && CreatePolicyAutodeployEvents() && RecordStepMinor(12);
}

bool UpgradeFrom22_12To22_13()
{
   return CreateUnboundTunnelEventAndSettings() &&
          RecordStepMinor(13);
}

bool UpgradeFrom22_13To22_14()
{
   return AddDciDeleteAlarmTermination() && RecordStepMinor(14);
}

bool UpgradeFrom22_14To22_15()
{
   return MoveScriptFunctionSettings() && RecordStepMinor(15);
}

bool UpgradeFrom22_15To22_16()
{
   // Major 22 passes null for the units and major 30 has its own argument, so units written into
   // the shared function would change both.
   return AddScriptErrorReportInterval(nullptr) && RecordStepMinor(16);
}

bool UpgradeFrom22_16To22_17()
{
   return AddDataQueuesSetting() && RecordStepMinor(17);
}

bool UpgradeFrom22_17To22_18()
{
   return AddRawDataFlushInterval(nullptr) && RecordStepMinor(18);
}

bool UpgradeFrom22_18To22_19()
{
   return AddSyncerThreadPool() && RecordStepMinor(19);
}

bool UpgradeFrom22_19To22_20()
{
   return CorrectSettingDescriptions() && RecordStepMinor(20);
}

bool UpgradeFrom22_20To22_21()
{
   return AddLogZones() && RecordStepMinor(21);
}

bool UpgradeFrom22_21To22_22()
{
   return AddIgnoreHelpdeskStateSetting() && RecordStepMinor(22);
}

bool UpgradeFrom22_22To22_24()
{
   // Records 24, not 23: a database at 22.22 goes on directly to the step from 22.24 and never
   // runs the one from 22.23.
   return AddMaintenanceCopies() && RecordStepMinor(24);
}

bool UpgradeFrom22_23To22_24()
{
   // No step here records minor 23, so this serves databases that were already at 22.23. It ends
   // at 22.24 too, where both paths meet.
   return RenameThresholdInstanceRow() && RecordStepMinor(24);
}

bool UpgradeFrom22_24To22_25()
{
   return AddActionGuids() && RecordStepMinor(25);
}

bool UpgradeFrom22_25To22_26()
{
   return AddCertificateLogAndAgentIdentity() && RecordStepMinor(26);
}

bool UpgradeFrom22_26To22_27()
{
   // The doubled quote is SQL escaping, so the stored text reads "browser's"; a single one would
   // end the string literal early.
   return AddObjectBrowserFilterSettings(L"Delay between typing in object browser''s filter and applying it to object tree.") &&
          RecordStepMinor(27);
}

bool UpgradeFrom22_27To22_28()
{
   return CreateTunnelOpenAndClosedEvents() &&
          RecordStepMinor(28);
}

bool UpgradeFrom22_28To22_29()
{
   return NameAgentIdInTunnelEvents() && RecordStepMinor(29);
}

bool UpgradeFrom22_29To22_30()
{
   return AddHypervisorInfo() && RecordStepMinor(30);
}

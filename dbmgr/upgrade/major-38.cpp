// Schema upgrades of major version 38: the scheduler, report and job history
// tables go; SSH keys, agent tunnel and policy validation events with their
// alarm rules, action snooze time, last known interface states and the
// description of the matched rule stored with each alarm come. The changes
// themselves are in major-38-changes.cpp, which major 40 shares.
#include "../dbmgr.h"
#include "major-38-changes.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>

namespace
{
bool UpgradeFrom38_0To38_3()
{
   return DropSchedulerAndReportTables() && RecordStepMinor(3);
}

bool UpgradeFrom38_1To38_2()
{
   return DropReportNotifications() && RecordStepMinor(2);
}

bool UpgradeFrom38_2To38_3()
{
   return DropReportResults() && RecordStepMinor(3);
}

bool UpgradeFrom38_3To38_4()
{
   return AddSshKeys() && RecordStepMinor(4);
}

bool UpgradeFrom38_4To38_5()
{
   return AddTunnelHostMismatchEvent() && RecordStepMinor(5);
}

bool UpgradeFrom38_5To38_6()
{
   return AddActionSnoozeTime() && RecordStepMinor(6);
}

bool UpgradeFrom38_6To38_7()
{
   return DropJobHistory() && RecordStepMinor(7);
}

bool UpgradeFrom38_7To38_8()
{
   return AddRawValueCacheTimestamp() && RecordStepMinor(8);
}

bool UpgradeFrom38_8To38_9()
{
   return DropJobHistoryRetentionSetting() && RecordStepMinor(9);
}

bool UpgradeFrom38_9To38_10()
{
   return AddLastKnownInterfaceStates() && RecordStepMinor(10);
}

bool UpgradeFrom38_10To38_11()
{
   return ClearAgentTimeOfNodesWithoutAgent() && RecordStepMinor(11);
}

bool UpgradeFrom38_11To38_12()
{
   return AddPolicyValidationEvent() && RecordStepMinor(12);
}

bool UpgradeFrom38_12To38_13()
{
   return AddPolicyValidationAlarmRule() && RecordStepMinor(13);
}

bool UpgradeFrom38_13To38_14()
{
   return AddAgentRestartWaitTime() && RecordStepMinor(14);
}

bool UpgradeFrom38_14To38_15()
{
   return AddDnsResolveChoices() && RecordStepMinor(15);
}

bool UpgradeFrom38_15To38_16()
{
   return AddTunnelSetupErrorEvent() && RecordStepMinor(16);
}

bool UpgradeFrom38_16To38_17()
{
   return AddAlarmRuleDescriptions() && RecordStepMinor(17);
}

bool UpgradeFrom38_17To39_0()
{
   return RecordStepMajor(39);
}

// Newest first; the first row of a minor wins. A database at 38.0 goes to
// 38.3 at once; the rows of 38.1 and 38.2 serve databases already there.
const UpgradeStep s_major38Steps[] = {
    {17, 39, 0, UpgradeFrom38_17To39_0},   {16, 38, 17, UpgradeFrom38_16To38_17}, {15, 38, 16, UpgradeFrom38_15To38_16},
    {14, 38, 15, UpgradeFrom38_14To38_15}, {13, 38, 14, UpgradeFrom38_13To38_14}, {12, 38, 13, UpgradeFrom38_12To38_13},
    {11, 38, 12, UpgradeFrom38_11To38_12}, {10, 38, 11, UpgradeFrom38_10To38_11}, {9, 38, 10, UpgradeFrom38_9To38_10},
    {8, 38, 9, UpgradeFrom38_8To38_9},     {7, 38, 8, UpgradeFrom38_7To38_8},     {6, 38, 7, UpgradeFrom38_6To38_7},
    {5, 38, 6, UpgradeFrom38_5To38_6},     {4, 38, 5, UpgradeFrom38_4To38_5},     {3, 38, 4, UpgradeFrom38_3To38_4},
    {2, 38, 3, UpgradeFrom38_2To38_3},     {1, 38, 2, UpgradeFrom38_1To38_2},     {0, 38, 3, UpgradeFrom38_0To38_3},
};
} // namespace

bool UpgradeFromV38()
{
   return RunUpgradeSteps(38, s_major38Steps, sizeof(s_major38Steps) / sizeof(s_major38Steps[0]));
}

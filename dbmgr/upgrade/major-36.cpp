// Schema upgrades of major version 36: device geolocation control, object
// categories, the store of received Windows events, agent certificate
// mapping, new system rights, the authentication method of LDAP users, and
// configuration variables moved to dotted names.
#include "../dbmgr.h"
#include "major-36-changes.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>

namespace
{
bool UpgradeFrom36_0To36_1()
{
   return AddNameOnMap() && RecordStepMinor(1);
}

bool UpgradeFrom36_1To36_2()
{
   return AddTunnelTlsSetting(L"Minimal version of TLS protocol used on agent tunnel connection.") && RecordStepMinor(2);
}

bool UpgradeFrom36_2To36_3()
{
   return DropCertificates() && RecordStepMinor(3);
}

bool UpgradeFrom36_3To36_4()
{
   return AddAgentCertMapping() && RecordStepMinor(4);
}

// The SNMP trap settings of 35.16 -> 35.17, for databases that did not get them in major 35.
bool UpgradeFrom36_4To36_5()
{
   return RunBackPortedWork(35, 17, MoveTrapLoggingSettings) && RecordStepMinor(5);
}

bool UpgradeFrom36_5To36_6()
{
   return AddWindowsEventLog() && RecordStepMinor(6);
}

bool UpgradeFrom36_6To36_7()
{
   return AddMobileDeviceProtocol() && RecordStepMinor(7);
}

bool UpgradeFrom36_7To36_8()
{
   return AddMobileDeviceMotion() && RecordStepMinor(8);
}

bool UpgradeFrom36_8To36_9()
{
   return RenameSyslogSettings() && RecordStepMinor(9);
}

bool UpgradeFrom36_9To36_10()
{
   return AddObjectCategories() && RecordStepMinor(10);
}

bool UpgradeFrom36_10To36_11()
{
   return AddSnmpEngineId() && RecordStepMinor(11);
}

bool UpgradeFrom36_11To36_12()
{
   return AddGeolocationEventsAndAreas() && RecordStepMinor(12);
}

bool UpgradeFrom36_12To36_13()
{
   return AddDataCollectionTargets() && RecordStepMinor(13);
}

bool UpgradeFrom36_13To36_14()
{
   return AddTargetGeolocationControl() && RecordStepMinor(14);
}

bool UpgradeFrom36_14To36_15()
{
   return RenameServerSettings() && RecordStepMinor(15);
}

bool UpgradeFrom36_15To36_16()
{
   return AddWindowsEventStorageSwitch() && RecordStepMinor(16);
}

bool UpgradeFrom36_16To36_17()
{
   return AddLdapUserAuthMethod() && RecordStepMinor(17);
}

bool UpgradeFrom36_17To37_0()
{
   return RecordStepMajor(37);
}

// Newest first; the first row of a minor wins.
const UpgradeStep s_major36Steps[] = {
    {17, 37, 0, UpgradeFrom36_17To37_0},   {16, 36, 17, UpgradeFrom36_16To36_17}, {15, 36, 16, UpgradeFrom36_15To36_16},
    {14, 36, 15, UpgradeFrom36_14To36_15}, {13, 36, 14, UpgradeFrom36_13To36_14}, {12, 36, 13, UpgradeFrom36_12To36_13},
    {11, 36, 12, UpgradeFrom36_11To36_12}, {10, 36, 11, UpgradeFrom36_10To36_11}, {9, 36, 10, UpgradeFrom36_9To36_10},
    {8, 36, 9, UpgradeFrom36_8To36_9},     {7, 36, 8, UpgradeFrom36_7To36_8},     {6, 36, 7, UpgradeFrom36_6To36_7},
    {5, 36, 6, UpgradeFrom36_5To36_6},     {4, 36, 5, UpgradeFrom36_4To36_5},     {3, 36, 4, UpgradeFrom36_3To36_4},
    {2, 36, 3, UpgradeFrom36_2To36_3},     {1, 36, 2, UpgradeFrom36_1To36_2},     {0, 36, 1, UpgradeFrom36_0To36_1},
};
} // namespace

bool UpgradeFromV36()
{
   return RunUpgradeSteps(36, s_major36Steps, sizeof(s_major36Steps) / sizeof(s_major36Steps[0]));
}

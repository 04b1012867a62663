// Steps 22.30 to 30.0 of major version 22: interface VLAN lists, hook
// scripts, event processing timers, raw event data, tunnel and topology
// settings, LDAP group mapping, grace periods, zones and proxies of address
// lists and zones, discovery pools, single tables for collected data, node
// components, numbered threshold instances and longer DCI instances.
#include "../dbmgr.h"
#include "major-22-changes.h"
#include "major-22-steps.h"
#include "major-30-helpers.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

// Continues the chain from 22.30 to 22.59 and then moves the database to major 30. As in the
// earlier steps, the version is recorded after the change succeeds, so a failed change leaves the
// step unrecorded. Where the two majors differ in a setting's details, the step passes its own
// values to the change function it shares with major 30.
bool UpgradeFrom22_30To22_31()
{
   return AddInterfaceVlanList() && RecordStepMinor(31);
}

bool UpgradeFrom22_31To22_32()
{
   return AddDiscoveryAndObjectCreateHooks() && RecordStepMinor(32);
}

bool UpgradeFrom22_32To22_33()
{
   return AddActionTimers() && RecordStepMinor(33);
}

bool UpgradeFrom22_33To22_34()
{
   return AddRawEventDataAndTaskKey() && RecordStepMinor(34);
}

bool UpgradeFrom22_34To22_35()
{
   return AddTunnelPortAndTopologyCorrelation() && RecordStepMinor(35);
}

bool UpgradeFrom22_35To22_36()
{
   return SetMaintenanceAndPortColumnsNotNull() && RecordStepMinor(36);
}

bool UpgradeFrom22_36To22_37()
{
   // This step changes nothing but the version. It has to stay, because without it a database at
   // 22.36 would have no way on to 22.37 and the steps after it.
   return RecordStepMinor(37);
}

bool UpgradeFrom22_37To22_38()
{
   return AddServerStartedEvent() && RecordStepMinor(38);
}

bool UpgradeFrom22_38To22_39()
{
   // The flag and the description are major 22's own, so changing them here leaves major 30 as it
   // is. The doubled quote is SQL escaping and is stored as one.
   return CopyLdapMappingToGroups(false, L"The name of an attribute whose value will be used as a group''s login name.") &&
          RecordStepMinor(39);
}

bool UpgradeFrom22_39To22_40()
{
   return AddGracePeriodStart() && RecordStepMinor(40);
}

bool UpgradeFrom22_40To22_41()
{
   return RenameThresholdRowNumber() && RecordStepMinor(41);
}

bool UpgradeFrom22_41To22_42()
{
   return AddAddressListZonesAndProxies() && RecordStepMinor(42);
}

bool UpgradeFrom22_42To22_43()
{
   return AddParallelDiscoverySettings() && RecordStepMinor(43);
}

bool UpgradeFrom22_43To22_44()
{
   return AddMergeDuplicateNodesSetting() && RecordStepMinor(44);
}

bool UpgradeFrom22_44To22_45()
{
   return AddResolvedAlarmExpiration() && RecordStepMinor(45);
}

bool UpgradeFrom22_45To22_46()
{
   return CreateSingleDataTables() &&
          RecordStepMinor(46);
}

bool UpgradeFrom22_46To22_47()
{
   return RenameTopologySettings() && RecordStepMinor(47);
}

bool UpgradeFrom22_47To22_48()
{
   return AddImportConfigurationChoices() && RecordStepMinor(48);
}

bool UpgradeFrom22_48To22_49()
{
   // The constant is 2 to the power 41, a single bit beyond the range of 32 bits, so it has to
   // stay a 64-bit value on its way to the access rights.
   return GrantAdministratorsSystemRight(UINT64_C(2199023255552)) && RecordStepMinor(49);
}

bool UpgradeFrom22_49To22_50()
{
   return UpdateMaintenanceEventDescription() && RecordStepMinor(50);
}

bool UpgradeFrom22_50To22_51()
{
   return AddLastCheckedValue() && RecordStepMinor(51);
}

bool UpgradeFrom22_51To22_52()
{
   return AddNodeComponents() && RecordStepMinor(52);
}

bool UpgradeFrom22_52To22_53()
{
   return DropPossibleValuesColumn() && RecordStepMinor(53);
}

bool UpgradeFrom22_53To22_54()
{
   // Depends on the maintenance copies added on the way to 22.24. Two instances alike but for that
   // copy, read first and second, get the numbers 1 and 2 and so keep separate keys.
   return NumberThresholdInstances() && RecordStepMinor(54);
}

bool UpgradeFrom22_54To22_55()
{
   return AddCreateSubnetHook() && RecordStepMinor(55);
}

bool UpgradeFrom22_55To22_56()
{
   return MoveZoneProxies() && RecordStepMinor(56);
}

bool UpgradeFrom22_56To22_57()
{
   return DropAlarmListDisplayLimit() && RecordStepMinor(57);
}

bool UpgradeFrom22_57To22_58()
{
   return WidenDciInstances() && RecordStepMinor(58);
}

bool UpgradeFrom22_58To22_59()
{
   return DescribeExpectedStateAuto() && RecordStepMinor(59);
}

bool UpgradeFrom22_59To30_0()
{
   // Makes no change of its own and records a major instead of a minor: from 22.59 the database
   // goes to 30.0, where the steps of major 30 take over. RecordStepMinor would be wrong here, as
   // the major number itself has to change.
   return RecordStepMajor(30);
}

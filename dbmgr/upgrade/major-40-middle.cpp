// Steps 40.47 to 40.69 of major version 40: the grace period of template
// removal and two-factor authentication, and the changes of major 38 from
// its level 11 and of major 39 to its level 13 for databases that did not
// get them there, through the same code as those majors.
#include "../dbmgr.h"
#include "major-38-changes.h"
#include "major-39-changes.h"
#include "major-40-middle.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include <ovdbmgr.h>

namespace
{
// Every user and group holding the right of bit 0 gets that of bit 48; a
// holder of bit 48 already keeps its rights as they are, rather than have
// the addition carry into bit 49.
bool GrantTwoFactorRight()
{
   String holdsFirstRight = BitAndTest(L"system_access", L"1") + L" = 1";
   return GrantSystemAccessBit(L"users", holdsFirstRight.cstr(), L"281474976710656") &&
          GrantSystemAccessBit(L"user_groups", holdsFirstRight.cstr(), L"281474976710656");
}
} // namespace

bool UpgradeFrom40_47To40_48()
{
   return CreateStepVariables({{L"DataCollection.TemplateRemovalGracePeriod", L"0", 'I', nullptr, false,
                                L"Setting up grace period for deleting templates from DataCollection"}}) &&
          RecordStepMinor(48);
}

bool UpgradeFrom40_48To40_49()
{
   return RunBackPortedWork(38, 11, ClearAgentTimeOfNodesWithoutAgent) && RecordStepMinor(49);
}

bool UpgradeFrom40_49To40_50()
{
   return RunBackPortedWork(38, 12, AddPolicyValidationEvent) && RecordStepMinor(50);
}

bool UpgradeFrom40_50To40_51()
{
   return RunBackPortedWork(38, 13, AddPolicyValidationAlarmRule) && RecordStepMinor(51);
}

bool UpgradeFrom40_51To40_52()
{
   return RunBackPortedWork(38, 14, AddAgentRestartWaitTime) && RecordStepMinor(52);
}

bool UpgradeFrom40_52To40_53()
{
   return RunBackPortedWork(38, 15, AddDnsResolveChoices) && RecordStepMinor(53);
}

bool UpgradeFrom40_53To40_54()
{
   return RunBackPortedWork(38, 16, AddTunnelSetupErrorEvent) && RecordStepMinor(54);
}

bool UpgradeFrom40_54To40_55()
{
   return RunBackPortedWork(38, 17, AddAlarmRuleDescriptions) && RecordStepMinor(55);
}

bool UpgradeFrom40_55To40_56()
{
   return CreateStepTable(L"CREATE TABLE two_factor_auth_methods (name varchar(63) not null, driver varchar(63) null, "
                          L"description varchar(255) null, configuration $SQL:TEXT null, PRIMARY KEY(name))") &&
          CreateStepTable(L"CREATE TABLE two_factor_auth_bindings (user_id integer not null, name varchar(63) not null, "
                          L"configuration $SQL:TEXT null, PRIMARY KEY(user_id,name))") &&
          GrantTwoFactorRight() && RecordStepMinor(56);
}

bool UpgradeFrom40_56To40_57()
{
   return RunBackPortedWork(39, 1, AddObjectQueries) && RecordStepMinor(57);
}

bool UpgradeFrom40_57To40_58()
{
   return RunBackPortedWork(39, 2, DropZmqSubscriptions) && RecordStepMinor(58);
}

bool UpgradeFrom40_58To40_59()
{
   return RunBackPortedWork(39, 3, GeneralizeInputFields) && RecordStepMinor(59);
}

bool UpgradeFrom40_59To40_60()
{
   return RunBackPortedWork(39, 4, AddInputFieldFlags) && RecordStepMinor(60);
}

bool UpgradeFrom40_60To40_61()
{
   return RunBackPortedWork(39, 5, AddGeolocationHistoryRetention) && RecordStepMinor(61);
}

bool UpgradeFrom40_61To40_62()
{
   return RunBackPortedWork(39, 6, AddLdapMappingsAndSyncHook) && RecordStepMinor(62);
}

// Level 7 of major 39 made no change of its own; only the level is recorded.
bool UpgradeFrom40_62To40_63()
{
   return RunBackPortedWork(39, 7, [] { return true; }) && RecordStepMinor(63);
}

bool UpgradeFrom40_63To40_64()
{
   return RunBackPortedWork(39, 8, AddDuplicateMacAddressEvent) && RecordStepMinor(64);
}

bool UpgradeFrom40_64To40_65()
{
   return RunBackPortedWork(39, 9, RebuildNetworkMapLinks) && RecordStepMinor(65);
}

bool UpgradeFrom40_65To40_66()
{
   return RunBackPortedWork(39, 10, AddDeletedMapNodes) && RecordStepMinor(66);
}

bool UpgradeFrom40_66To40_67()
{
   return RunBackPortedWork(39, 11, ReplaceNotificationAndActionLogs) && RecordStepMinor(67);
}

bool UpgradeFrom40_67To40_68()
{
   return RunBackPortedWork(39, 12, DropStatusPollType) && RecordStepMinor(68);
}

bool UpgradeFrom40_68To40_69()
{
   return RunBackPortedWork(39, 13, AddResponsibleUserEscalationLevel) && RecordStepMinor(69);
}

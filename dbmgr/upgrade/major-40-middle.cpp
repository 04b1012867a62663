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

bool UpgradeFrom40_55To40_56()
{
   return CreateStepTable(L"CREATE TABLE two_factor_auth_methods (name varchar(63) not null, driver varchar(63) null, "
                          L"description varchar(255) null, configuration $SQL:TEXT null, PRIMARY KEY(name))") &&
          CreateStepTable(L"CREATE TABLE two_factor_auth_bindings (user_id integer not null, name varchar(63) not null, "
                          L"configuration $SQL:TEXT null, PRIMARY KEY(user_id,name))") &&
          GrantTwoFactorRight() && RecordStepMinor(56);
}

// Level 7 of major 39 made no change of its own; only the level is recorded.
bool UpgradeFrom40_62To40_63()
{
   return RunBackPortedWork(39, 7, [] { return true; }) && RecordStepMinor(63);
}

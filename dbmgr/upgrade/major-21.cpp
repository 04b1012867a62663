// Schema upgrades of major version 21: its dispatcher, step table and steps,
// which take a database from 21.1 straight to 30.0: the failure times of
// nodes, the rights of one ACL user and the rack orientation of nodes and
// chassis.
#include "../dbmgr.h"
#include "major-22-changes.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>

namespace
{
bool UpgradeFrom21_1To21_2()
{
   return AddFailTimeColumns() && RecordStepMinor(2);
}

// Rows that cannot take the constraints keep the columns nullable; the step goes on.
bool UpgradeFrom21_2To21_3()
{
   return FillFailTimes(StatementKind::Unguarded) && RecordStepMinor(3);
}

bool UpgradeFrom21_3To21_4()
{
   return GrantAdministratorsHighAclRights() && RecordStepMinor(4);
}

bool UpgradeFrom21_4To21_5()
{
   return AddRackOrientation() && RecordStepMinor(5);
}

bool UpgradeFrom21_5To30_0()
{
   return RecordStepMajor(30);
}

// Newest first; the first row of a minor wins. No row serves 21.0.
const UpgradeStep s_major21Steps[] = {
    {5, 30, 0, UpgradeFrom21_5To30_0}, {4, 21, 5, UpgradeFrom21_4To21_5}, {3, 21, 4, UpgradeFrom21_3To21_4},
    {2, 21, 3, UpgradeFrom21_2To21_3}, {1, 21, 2, UpgradeFrom21_1To21_2},
};
} // namespace

bool UpgradeFromV21()
{
   return RunUpgradeSteps(21, s_major21Steps, sizeof(s_major21Steps) / sizeof(s_major21Steps[0]));
}

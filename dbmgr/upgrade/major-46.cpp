// Schema upgrades of major version 46: user interface access rules of users
// and groups, agent tunnels bound by address, and the back-port of
// 45.4 -> 45.5. Its last step leads straight to 50.0.
#include "../dbmgr.h"
#include "majors-50-52-shared.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>

namespace
{
bool UpgradeFrom46_0To46_1()
{
   return RunStepBatch(L"ALTER TABLE users ADD ui_access_rules varchar(2000)\n"
                       L"ALTER TABLE user_groups ADD ui_access_rules varchar(2000)\n"
                       L"UPDATE user_groups SET ui_access_rules='*' WHERE id=1073741824\n"
                       L"<END>") &&
          RecordStepMinor(1);
}

bool UpgradeFrom46_1To46_2()
{
   return CreateStepVariables({{L"AgentTunnels.BindByIPAddress", L"0", 'B', nullptr, false,
                                L"nable/disable agent tunnel binding by IP address. If enabled and agent certificate is not provided, tunnel "
                                L"will be bound to node with IP address matching tunnel source IP address."}}) &&
          RecordStepMinor(2);
}

bool UpgradeFrom46_2To46_3()
{
   return RunBackPortedWork(45, 5, CreateResponsibleUserEvents) && RecordStepMinor(3);
}

bool UpgradeFrom46_3To50_0()
{
   return RunUnderSavepoint([] { return SetMajorSchemaVersion(50, 0); });
}

// There are no majors 47 to 49.
const UpgradeStep s_major46Steps[] = {
    {3, 50, 0, UpgradeFrom46_3To50_0},
    {2, 46, 3, UpgradeFrom46_2To46_3},
    {1, 46, 2, UpgradeFrom46_1To46_2},
    {0, 46, 1, UpgradeFrom46_0To46_1},
};
} // namespace

bool UpgradeFromV46()
{
   return RunUpgradeSteps(46, s_major46Steps, sizeof(s_major46Steps) / sizeof(s_major46Steps[0]));
}

// Schema upgrades of major version 45: a right in the access lists of the
// everyone group, two configuration variables, the events about responsible
// users of objects, and the back-port of 44.28 -> 44.29.
#include "../dbmgr.h"
#include "majors-50-52-shared.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>

namespace
{
// Rights are granted where still missing, so an entry that already holds the bit keeps its value.
bool GrantAccessBit20()
{
   String query = String::format(L"UPDATE acl SET access_rights=access_rights+1048576 WHERE user_id=1073741825 AND %ls=0",
                                 BitAndTest(L"access_rights", L"1048576").cstr());
   return RunStepQuery(query.cstr());
}

bool UpgradeFrom45_0To45_1()
{
   return GrantAccessBit20() && RecordStepMinor(1);
}

bool UpgradeFrom45_1To45_2()
{
   return CreateStepVariables({{L"Objects.Interfaces.IgnoreIfNotPresent", L"0", 'B', nullptr, false,
                                L"If enabled, interfaces in \"NOT PRESENT\" state will be ignored when read from device."}}) &&
          RecordStepMinor(2);
}

bool UpgradeFrom45_2To45_3()
{
   return RunBackPortedWork(44, 29, [] { return RunUnderSavepoint([] { return DBDropPrimaryKey(g_dbHandle, L"policy_action_list"); }); }) &&
          RecordStepMinor(3);
}

bool UpgradeFrom45_3To45_4()
{
   return CreateStepVariables({{L"Client.FirstPacketTimeout", L"2000", 'I', L"milliseconds", false,
                                L"Timeout for receiving first packet from client after establishing TCP connection."}}) &&
          RecordStepMinor(4);
}

bool UpgradeFrom45_4To45_5()
{
   return CreateResponsibleUserEvents() && RecordStepMinor(5);
}

bool UpgradeFrom45_5To46_0()
{
   return RunUnderSavepoint([] { return SetMajorSchemaVersion(46, 0); });
}

const UpgradeStep s_major45Steps[] = {
    {5, 46, 0, UpgradeFrom45_5To46_0}, {4, 45, 5, UpgradeFrom45_4To45_5}, {3, 45, 4, UpgradeFrom45_3To45_4},
    {2, 45, 3, UpgradeFrom45_2To45_3}, {1, 45, 2, UpgradeFrom45_1To45_2}, {0, 45, 1, UpgradeFrom45_0To45_1},
};
} // namespace

bool UpgradeFromV45()
{
   return RunUpgradeSteps(45, s_major45Steps, sizeof(s_major45Steps) / sizeof(s_major45Steps[0]));
}

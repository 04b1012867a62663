// Schema upgrades of major version 37: cluster auto-bind events, the
// instance retention time under DataCollection, 802.1x port state polling,
// auto-bind and auto-apply switches of more object classes, the SSH port of
// nodes, and the contact details of users.
#include "../dbmgr.h"
#include "major-37-changes.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>

namespace
{
bool UpgradeFrom37_0To37_1()
{
   return AddClusterAutoAddEvents() && RecordStepMinor(1);
}

bool UpgradeFrom37_1To37_2()
{
   return MoveInstanceRetentionTime() && RecordStepMinor(2);
}

bool UpgradeFrom37_2To37_3()
{
   return Add8021xStatusPollSetting() && RecordStepMinor(3);
}

bool UpgradeFrom37_3To37_4()
{
   return AddAutoBindSettings() && RecordStepMinor(4);
}

bool UpgradeFrom37_4To37_5()
{
   return AddSshPort() && RecordStepMinor(5);
}

bool UpgradeFrom37_5To37_6()
{
   return AddUserContactDetails() && RecordStepMinor(6);
}

bool UpgradeFrom37_6To38_0()
{
   return RecordStepMajor(38);
}

// Newest first; the first row of a minor wins.
const UpgradeStep s_major37Steps[] = {
    {6, 38, 0, UpgradeFrom37_6To38_0}, {5, 37, 6, UpgradeFrom37_5To37_6}, {4, 37, 5, UpgradeFrom37_4To37_5}, {3, 37, 4, UpgradeFrom37_3To37_4},
    {2, 37, 3, UpgradeFrom37_2To37_3}, {1, 37, 2, UpgradeFrom37_1To37_2}, {0, 37, 1, UpgradeFrom37_0To37_1},
};
} // namespace

bool UpgradeFromV37()
{
   return RunUpgradeSteps(37, s_major37Steps, sizeof(s_major37Steps) / sizeof(s_major37Steps[0]));
}

// Schema upgrades of major version 39, its dispatcher and the steps to 39.9:
// object queries, input fields of more owners than object tools, LDAP
// mapping variables and the synchronization hook, the duplicate MAC address
// event and its alarm rule, and the rebuild of network map links. The
// changes themselves are in major-39-changes.cpp, which major 40 shares.
#include "../dbmgr.h"
#include "major-39-changes.h"
#include "major-39-steps.h"
#include "shared-routines.h"
#include "step-helpers.h"
#include "upgrade-dispatchers.h"
#include <ovdbmgr.h>

namespace
{
bool UpgradeFrom39_0To39_1()
{
   return AddObjectQueries() && RecordStepMinor(1);
}

bool UpgradeFrom39_1To39_2()
{
   return DropZmqSubscriptions() && RecordStepMinor(2);
}

bool UpgradeFrom39_2To39_3()
{
   return GeneralizeInputFields() && RecordStepMinor(3);
}

bool UpgradeFrom39_3To39_4()
{
   return AddInputFieldFlags() && RecordStepMinor(4);
}

bool UpgradeFrom39_4To39_5()
{
   return AddGeolocationHistoryRetention() && RecordStepMinor(5);
}

bool UpgradeFrom39_5To39_6()
{
   return AddLdapMappingsAndSyncHook() && RecordStepMinor(6);
}

bool UpgradeFrom39_6To39_7()
{
   return RecordStepMinor(7);
}

bool UpgradeFrom39_7To39_8()
{
   return AddDuplicateMacAddressEvent() && RecordStepMinor(8);
}

bool UpgradeFrom39_8To39_9()
{
   return RebuildNetworkMapLinks() && RecordStepMinor(9);
}

// One row for each minor, newest first.
const UpgradeStep s_major39Steps[] = {
    {17, 40, 0, UpgradeFrom39_17To40_0},   {16, 39, 17, UpgradeFrom39_16To39_17}, {15, 39, 16, UpgradeFrom39_15To39_16},
    {14, 39, 15, UpgradeFrom39_14To39_15}, {13, 39, 14, UpgradeFrom39_13To39_14}, {12, 39, 13, UpgradeFrom39_12To39_13},
    {11, 39, 12, UpgradeFrom39_11To39_12}, {10, 39, 11, UpgradeFrom39_10To39_11}, {9, 39, 10, UpgradeFrom39_9To39_10},
    {8, 39, 9, UpgradeFrom39_8To39_9},     {7, 39, 8, UpgradeFrom39_7To39_8},     {6, 39, 7, UpgradeFrom39_6To39_7},
    {5, 39, 6, UpgradeFrom39_5To39_6},     {4, 39, 5, UpgradeFrom39_4To39_5},     {3, 39, 4, UpgradeFrom39_3To39_4},
    {2, 39, 3, UpgradeFrom39_2To39_3},     {1, 39, 2, UpgradeFrom39_1To39_2},     {0, 39, 1, UpgradeFrom39_0To39_1},
};
} // namespace

bool UpgradeFromV39()
{
   return RunUpgradeSteps(39, s_major39Steps, sizeof(s_major39Steps) / sizeof(s_major39Steps[0]));
}

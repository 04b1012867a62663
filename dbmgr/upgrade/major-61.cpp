// Schema upgrades of major version 61: its dispatcher and step table. The
// last step moves the database to major 62.
#include "../dbmgr.h"
#include "major-61-steps.h"
#include "upgrade-dispatchers.h"

namespace
{
// Newest first; the first row of a minor wins.
const UpgradeStep s_major61Steps[] = {
    {37, 62, 0, UpgradeFrom61_37To62_0},
    {36, 61, 37, UpgradeFrom61_36To61_37},
    {35, 61, 36, UpgradeFrom61_35To61_36},
    {34, 61, 35, UpgradeFrom61_34To61_35},
    {33, 61, 34, UpgradeFrom61_33To61_34},
    {32, 61, 33, UpgradeFrom61_32To61_33},
    {31, 61, 32, UpgradeFrom61_31To61_32},
    {30, 61, 31, UpgradeFrom61_30To61_31},
    {29, 61, 30, UpgradeFrom61_29To61_30},
    {28, 61, 29, UpgradeFrom61_28To61_29},
    {27, 61, 28, UpgradeFrom61_27To61_28},
    {26, 61, 27, UpgradeFrom61_26To61_27},
    {25, 61, 26, UpgradeFrom61_25To61_26},
    {24, 61, 25, UpgradeFrom61_24To61_25},
    {23, 61, 24, UpgradeFrom61_23To61_24},
    {22, 61, 23, UpgradeFrom61_22To61_23},
    {21, 61, 22, UpgradeFrom61_21To61_22},
    {20, 61, 21, UpgradeFrom61_20To61_21},
    {19, 61, 20, UpgradeFrom61_19To61_20},
    {18, 61, 19, UpgradeFrom61_18To61_19},
    {17, 61, 18, UpgradeFrom61_17To61_18},
    {16, 61, 17, UpgradeFrom61_16To61_17},
    {15, 61, 16, UpgradeFrom61_15To61_16},
    {14, 61, 15, UpgradeFrom61_14To61_15},
    {13, 61, 14, UpgradeFrom61_13To61_14},
    {12, 61, 13, UpgradeFrom61_12To61_13},
    {11, 61, 12, UpgradeFrom61_11To61_12},
    {10, 61, 11, UpgradeFrom61_10To61_11},
    {9, 61, 10, UpgradeFrom61_9To61_10},
    {8, 61, 9, UpgradeFrom61_8To61_9},
    {7, 61, 8, UpgradeFrom61_7To61_8},
    {6, 61, 7, UpgradeFrom61_6To61_7},
    {5, 61, 6, UpgradeFrom61_5To61_6},
    {4, 61, 5, UpgradeFrom61_4To61_5},
    {3, 61, 4, UpgradeFrom61_3To61_4},
    {2, 61, 3, UpgradeFrom61_2To61_3},
    {1, 61, 2, UpgradeFrom61_1To61_2},
    {0, 61, 1, UpgradeFrom61_0To61_1},
};
} // namespace

bool UpgradeFromV61()
{
   return RunUpgradeSteps(61, s_major61Steps, sizeof(s_major61Steps) / sizeof(s_major61Steps[0]));
}

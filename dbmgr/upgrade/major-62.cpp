// Schema upgrades of major version 62: its dispatcher and step table. The
// last step moves the database to major 70.
#include "../dbmgr.h"
#include "major-62-steps.h"
#include "upgrade-dispatchers.h"

namespace
{
// Newest first; the first row of a minor wins.
const UpgradeStep s_major62Steps[] = {
    {47, 70, 0, UpgradeFrom62_47To70_0},
    {46, 62, 47, UpgradeFrom62_46To62_47},
    {45, 62, 46, UpgradeFrom62_45To62_46},
    {44, 62, 45, UpgradeFrom62_44To62_45},
    {43, 62, 44, UpgradeFrom62_43To62_44},
    {42, 62, 43, UpgradeFrom62_42To62_43},
    {41, 62, 42, UpgradeFrom62_41To62_42},
    {40, 62, 41, UpgradeFrom62_40To62_41},
    {39, 62, 40, UpgradeFrom62_39To62_40},
    {38, 62, 39, UpgradeFrom62_38To62_39},
    {37, 62, 38, UpgradeFrom62_37To62_38},
    {36, 62, 37, UpgradeFrom62_36To62_37},
    {35, 62, 36, UpgradeFrom62_35To62_36},
    {34, 62, 35, UpgradeFrom62_34To62_35},
    {33, 62, 34, UpgradeFrom62_33To62_34},
    {32, 62, 33, UpgradeFrom62_32To62_33},
    {31, 62, 32, UpgradeFrom62_31To62_32},
    {30, 62, 31, UpgradeFrom62_30To62_31},
    {29, 62, 30, UpgradeFrom62_29To62_30},
    {28, 62, 29, UpgradeFrom62_28To62_29},
    {27, 62, 28, UpgradeFrom62_27To62_28},
    {26, 62, 27, UpgradeFrom62_26To62_27},
    {25, 62, 26, UpgradeFrom62_25To62_26},
    {24, 62, 25, UpgradeFrom62_24To62_25},
    {23, 62, 24, UpgradeFrom62_23To62_24},
    {22, 62, 23, UpgradeFrom62_22To62_23},
    {21, 62, 22, UpgradeFrom62_21To62_22},
    {20, 62, 21, UpgradeFrom62_20To62_21},
    {19, 62, 20, UpgradeFrom62_19To62_20},
    {18, 62, 19, UpgradeFrom62_18To62_19},
    {17, 62, 18, UpgradeFrom62_17To62_18},
    {16, 62, 17, UpgradeFrom62_16To62_17},
    {15, 62, 16, UpgradeFrom62_15To62_16},
    {14, 62, 15, UpgradeFrom62_14To62_15},
    {13, 62, 14, UpgradeFrom62_13To62_14},
    {12, 62, 13, UpgradeFrom62_12To62_13},
    {11, 62, 12, UpgradeFrom62_11To62_12},
    {10, 62, 11, UpgradeFrom62_10To62_11},
    {9, 62, 10, UpgradeFrom62_9To62_10},
    {8, 62, 9, UpgradeFrom62_8To62_9},
    {7, 62, 8, UpgradeFrom62_7To62_8},
    {6, 62, 7, UpgradeFrom62_6To62_7},
    {5, 62, 6, UpgradeFrom62_5To62_6},
    {4, 62, 5, UpgradeFrom62_4To62_5},
    {3, 62, 4, UpgradeFrom62_3To62_4},
    {2, 62, 3, UpgradeFrom62_2To62_3},
    {1, 62, 2, UpgradeFrom62_1To62_2},
    {0, 62, 1, UpgradeFrom62_0To62_1},
};
} // namespace

// Each row of the table reads as starting minor, target major, target minor and the routine that
// makes the move. A database at 62.45 matches {45, 62, 46}, then {46, 62, 47}, and last {47, 70,
// 0}, the one row whose target lies outside major 62. A further step needs its row placed above
// the older ones and its routine declared in major-62-steps.h.
bool UpgradeFromV62()
{
   // The row count is worked out from the array itself, so an added or removed row needs no change
   // here: 48 rows today, minors 0 to 47. The division holds only while s_major62Steps is a true
   // array in this file; through a pointer, sizeof would give the pointer's size instead.
   return RunUpgradeSteps(62, s_major62Steps, sizeof(s_major62Steps) / sizeof(s_major62Steps[0]));
}

// Schema upgrades of major version 60: its dispatcher and step table. The
// last step moves the database to 61.0.
#include "../dbmgr.h"
#include "major-60-steps.h"
#include "upgrade-dispatchers.h"

namespace
{
// Newest first; the first row of a minor wins.
const UpgradeStep s_major60Steps[] = {
    {38, 61, 0, UpgradeFrom60_38To61_0},   {37, 60, 38, UpgradeFrom60_37To60_38}, {36, 60, 37, UpgradeFrom60_36To60_37},
    {35, 60, 36, UpgradeFrom60_35To60_36}, {34, 60, 35, UpgradeFrom60_34To60_35}, {33, 60, 34, UpgradeFrom60_33To60_34},
    {32, 60, 33, UpgradeFrom60_32To60_33}, {31, 60, 32, UpgradeFrom60_31To60_32}, {30, 60, 31, UpgradeFrom60_30To60_31},
    {29, 60, 30, UpgradeFrom60_29To60_30}, {28, 60, 29, UpgradeFrom60_28To60_29}, {27, 60, 28, UpgradeFrom60_27To60_28},
    {26, 60, 27, UpgradeFrom60_26To60_27}, {25, 60, 26, UpgradeFrom60_25To60_26}, {24, 60, 25, UpgradeFrom60_24To60_25},
    {23, 60, 24, UpgradeFrom60_23To60_24}, {22, 60, 23, UpgradeFrom60_22To60_23}, {21, 60, 22, UpgradeFrom60_21To60_22},
    {20, 60, 21, UpgradeFrom60_20To60_21}, {19, 60, 20, UpgradeFrom60_19To60_20}, {18, 60, 19, UpgradeFrom60_18To60_19},
    {17, 60, 18, UpgradeFrom60_17To60_18}, {16, 60, 17, UpgradeFrom60_16To60_17}, {15, 60, 16, UpgradeFrom60_15To60_16},
    {14, 60, 15, UpgradeFrom60_14To60_15}, {13, 60, 14, UpgradeFrom60_13To60_14}, {12, 60, 13, UpgradeFrom60_12To60_13},
    {11, 60, 12, UpgradeFrom60_11To60_12}, {10, 60, 11, UpgradeFrom60_10To60_11}, {9, 60, 10, UpgradeFrom60_9To60_10},
    {8, 60, 9, UpgradeFrom60_8To60_9},     {7, 60, 8, UpgradeFrom60_7To60_8},     {6, 60, 7, UpgradeFrom60_6To60_7},
    {5, 60, 6, UpgradeFrom60_5To60_6},     {4, 60, 5, UpgradeFrom60_4To60_5},     {3, 60, 4, UpgradeFrom60_3To60_4},
    {2, 60, 3, UpgradeFrom60_2To60_3},     {1, 60, 2, UpgradeFrom60_1To60_2},     {0, 60, 1, UpgradeFrom60_0To60_1},
};
} // namespace

// Hands the step table to the shared runner and returns its result. A row gives the minor the
// database stands at, the major and minor it moves to, and the function that does it: {37, 60, 38,
// UpgradeFrom60_37To60_38} joins 60.37 to 60.38. The rows run from 38 down to 0 without a gap, so
// a new step needs a row here as well as a declaration in major-60-steps.h.
bool UpgradeFromV60()
{
   // The row count comes from the array itself, so a new row needs no change here. The division
   // holds only while s_major60Steps is an array; on a pointer it would give a wrong count.
   return RunUpgradeSteps(60, s_major60Steps, sizeof(s_major60Steps) / sizeof(s_major60Steps[0]));
}

// Dispatcher of the schema upgrades of major version 50 and its step table.
#include "../dbmgr.h"
#include "major-50-steps.h"
#include "upgrade-dispatchers.h"

namespace
{
// Newest first; the first row of a minor wins.
const UpgradeStep s_major50Steps[] = {
    {49, 51, 0, UpgradeFrom50_49To51_0},
    {48, 50, 49, UpgradeFrom50_48To50_49},
    {47, 50, 48, UpgradeFrom50_47To50_48},
    {46, 50, 47, UpgradeFrom50_46To50_47},
    {45, 50, 46, UpgradeFrom50_45To50_46},
    {44, 50, 45, UpgradeFrom50_44To50_45},
    {43, 50, 44, UpgradeFrom50_43To50_44},
    {42, 50, 43, UpgradeFrom50_42To50_43},
    {41, 50, 42, UpgradeFrom50_41To50_42},
    {40, 50, 41, UpgradeFrom50_40To50_41},
    {39, 50, 40, UpgradeFrom50_39To50_40},
    {38, 50, 39, UpgradeFrom50_38To50_39},
    {37, 50, 38, UpgradeFrom50_37To50_38},
    {36, 50, 37, UpgradeFrom50_36To50_37},
    {35, 50, 36, UpgradeFrom50_35To50_36},
    {34, 50, 35, UpgradeFrom50_34To50_35},
    {33, 50, 34, UpgradeFrom50_33To50_34},
    {32, 50, 33, UpgradeFrom50_32To50_33},
    {31, 50, 32, UpgradeFrom50_31To50_32},
    {30, 50, 31, UpgradeFrom50_30To50_31},
    {29, 50, 30, UpgradeFrom50_29To50_30},
    {28, 50, 29, UpgradeFrom50_28To50_29},
    {27, 50, 28, UpgradeFrom50_27To50_28},
    {26, 50, 27, UpgradeFrom50_26To50_27},
    {25, 50, 26, UpgradeFrom50_25To50_26},
    {24, 50, 25, UpgradeFrom50_24To50_25},
    {23, 50, 24, UpgradeFrom50_23To50_24},
    {22, 50, 23, UpgradeFrom50_22To50_23},
    {21, 50, 22, UpgradeFrom50_21To50_22},
    {20, 50, 21, UpgradeFrom50_20To50_21},
    {19, 50, 20, UpgradeFrom50_19To50_20},
    {18, 50, 19, UpgradeFrom50_18To50_19},
    {17, 50, 18, UpgradeFrom50_17To50_18},
    {16, 50, 17, UpgradeFrom50_16To50_17},
    {15, 50, 16, UpgradeFrom50_15To50_16},
    {14, 50, 15, UpgradeFrom50_14To50_15},
    {13, 50, 14, UpgradeFrom50_13To50_14},
    {12, 50, 13, UpgradeFrom50_12To50_13},
    {11, 50, 12, UpgradeFrom50_11To50_12},
    {10, 50, 11, UpgradeFrom50_10To50_11},
    {9, 50, 10, UpgradeFrom50_9To50_10},
    {8, 50, 9, UpgradeFrom50_8To50_9},
    {7, 50, 8, UpgradeFrom50_7To50_8},
    {6, 50, 7, UpgradeFrom50_6To50_7},
    {5, 50, 6, UpgradeFrom50_5To50_6},
    {4, 50, 5, UpgradeFrom50_4To50_5},
    {3, 50, 4, UpgradeFrom50_3To50_4},
    {2, 50, 3, UpgradeFrom50_2To50_3},
    {1, 50, 2, UpgradeFrom50_1To50_2},
    {0, 50, 1, UpgradeFrom50_0To50_1},
};
} // namespace

// A row reads as current minor, target major, target minor and step function, so {32, 50, 33, ...}
// takes a database from 50.32 to 50.33. The rows cover minors 0 to 49 without a gap, and the row
// for 49 is the one that leaves the major version, for 51.0. A new step needs a declaration in the
// steps header as well as a row here; a minor without a row would break the chain for databases
// standing at that level.
bool UpgradeFromV50()
{
   // The row count is taken from the array itself, 50 at present, so an added row is counted
   // without a change here. This works only while s_major50Steps is a true array in this scope;
   // through a pointer the division would give a wrong count.
   return RunUpgradeSteps(50, s_major50Steps, sizeof(s_major50Steps) / sizeof(s_major50Steps[0]));
}

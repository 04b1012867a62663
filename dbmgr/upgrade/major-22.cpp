// Schema upgrades of major version 22: its dispatcher and step table, which
// take a database from 22.0 to 30.0. The row of 22.22 goes on to 22.24 at
// once; the row of 22.23 serves a database that stands there.
#include "../dbmgr.h"
#include "major-22-steps.h"
#include "upgrade-dispatchers.h"

namespace
{
// Newest first; the first row of a minor wins.
const UpgradeStep s_major22Steps[] = {
    {59, 30, 0, UpgradeFrom22_59To30_0},   {58, 22, 59, UpgradeFrom22_58To22_59}, {57, 22, 58, UpgradeFrom22_57To22_58},
    {56, 22, 57, UpgradeFrom22_56To22_57}, {55, 22, 56, UpgradeFrom22_55To22_56}, {54, 22, 55, UpgradeFrom22_54To22_55},
    {53, 22, 54, UpgradeFrom22_53To22_54}, {52, 22, 53, UpgradeFrom22_52To22_53}, {51, 22, 52, UpgradeFrom22_51To22_52},
    {50, 22, 51, UpgradeFrom22_50To22_51}, {49, 22, 50, UpgradeFrom22_49To22_50}, {48, 22, 49, UpgradeFrom22_48To22_49},
    {47, 22, 48, UpgradeFrom22_47To22_48}, {46, 22, 47, UpgradeFrom22_46To22_47}, {45, 22, 46, UpgradeFrom22_45To22_46},
    {44, 22, 45, UpgradeFrom22_44To22_45}, {43, 22, 44, UpgradeFrom22_43To22_44}, {42, 22, 43, UpgradeFrom22_42To22_43},
    {41, 22, 42, UpgradeFrom22_41To22_42}, {40, 22, 41, UpgradeFrom22_40To22_41}, {39, 22, 40, UpgradeFrom22_39To22_40},
    {38, 22, 39, UpgradeFrom22_38To22_39}, {37, 22, 38, UpgradeFrom22_37To22_38}, {36, 22, 37, UpgradeFrom22_36To22_37},
    {35, 22, 36, UpgradeFrom22_35To22_36}, {34, 22, 35, UpgradeFrom22_34To22_35}, {33, 22, 34, UpgradeFrom22_33To22_34},
    {32, 22, 33, UpgradeFrom22_32To22_33}, {31, 22, 32, UpgradeFrom22_31To22_32}, {30, 22, 31, UpgradeFrom22_30To22_31},
    {29, 22, 30, UpgradeFrom22_29To22_30}, {28, 22, 29, UpgradeFrom22_28To22_29}, {27, 22, 28, UpgradeFrom22_27To22_28},
    {26, 22, 27, UpgradeFrom22_26To22_27}, {25, 22, 26, UpgradeFrom22_25To22_26}, {24, 22, 25, UpgradeFrom22_24To22_25},
    {23, 22, 24, UpgradeFrom22_23To22_24}, {22, 22, 24, UpgradeFrom22_22To22_24}, {21, 22, 22, UpgradeFrom22_21To22_22},
    {20, 22, 21, UpgradeFrom22_20To22_21}, {19, 22, 20, UpgradeFrom22_19To22_20}, {18, 22, 19, UpgradeFrom22_18To22_19},
    {17, 22, 18, UpgradeFrom22_17To22_18}, {16, 22, 17, UpgradeFrom22_16To22_17}, {15, 22, 16, UpgradeFrom22_15To22_16},
    {14, 22, 15, UpgradeFrom22_14To22_15}, {13, 22, 14, UpgradeFrom22_13To22_14}, {12, 22, 13, UpgradeFrom22_12To22_13},
    {11, 22, 12, UpgradeFrom22_11To22_12}, {10, 22, 11, UpgradeFrom22_10To22_11}, {9, 22, 10, UpgradeFrom22_9To22_10},
    {8, 22, 9, UpgradeFrom22_8To22_9},     {7, 22, 8, UpgradeFrom22_7To22_8},     {6, 22, 7, UpgradeFrom22_6To22_7},
    {5, 22, 6, UpgradeFrom22_5To22_6},     {4, 22, 5, UpgradeFrom22_4To22_5},     {3, 22, 4, UpgradeFrom22_3To22_4},
    {2, 22, 3, UpgradeFrom22_2To22_3},     {1, 22, 2, UpgradeFrom22_1To22_2},     {0, 22, 1, UpgradeFrom22_0To22_1},
};
} // namespace

// A row reads as the minor it starts from, the major and minor it leads to, and the function that
// does the work. A database at 22.21 is taken by {21, 22, 22} to 22.22 and then by {22, 22, 24} to
// 22.24, so it does not pass the row of 23. The row {59, 30, 0} leaves this major. A new step
// needs a row of its own, since the table is all that this dispatcher hands over.
bool UpgradeFromV22()
{
   // The row count comes from the array itself: its size in bytes divided by that of one row gives
   // 60 here, for minors 0 to 59, so an added row is counted without a change to this line. The
   // division holds because s_major22Steps is a true array in this scope; through a pointer it
   // would give a wrong count.
   return RunUpgradeSteps(22, s_major22Steps, sizeof(s_major22Steps) / sizeof(s_major22Steps[0]));
}

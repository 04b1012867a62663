// Schema upgrades of major version 70: its dispatcher and step table. Its
// loop ends at the version this tool is built for, 70.66.
#include "../dbmgr.h"
#include "major-70-steps.h"
#include "upgrade-dispatchers.h"

namespace
{
// Newest first; the first row of a minor wins. Only 70.61 -> 70.62 runs outside a transaction.
const UpgradeStep s_major70Steps[] = {
    {65, 70, 66, UpgradeFrom70_65To70_66},       {64, 70, 65, UpgradeFrom70_64To70_65},       {63, 70, 64, UpgradeFrom70_63To70_64},       {62, 70, 63, UpgradeFrom70_62To70_63},       {61, 70, 62, UpgradeFrom70_61To70_62, true}, {60, 70, 61, UpgradeFrom70_60To70_61}, {59, 70, 60, UpgradeFrom70_59To70_60},
    {58, 70, 59, UpgradeFrom70_58To70_59},       {57, 70, 58, UpgradeFrom70_57To70_58}, {56, 70, 57, UpgradeFrom70_56To70_57},
    {55, 70, 56, UpgradeFrom70_55To70_56},       {54, 70, 55, UpgradeFrom70_54To70_55}, {53, 70, 54, UpgradeFrom70_53To70_54},
    {52, 70, 53, UpgradeFrom70_52To70_53},       {51, 70, 52, UpgradeFrom70_51To70_52}, {50, 70, 51, UpgradeFrom70_50To70_51},
    {49, 70, 50, UpgradeFrom70_49To70_50},       {48, 70, 49, UpgradeFrom70_48To70_49}, {47, 70, 48, UpgradeFrom70_47To70_48},
    {46, 70, 47, UpgradeFrom70_46To70_47},       {45, 70, 46, UpgradeFrom70_45To70_46}, {44, 70, 45, UpgradeFrom70_44To70_45},
    {43, 70, 44, UpgradeFrom70_43To70_44},       {42, 70, 43, UpgradeFrom70_42To70_43}, {41, 70, 42, UpgradeFrom70_41To70_42},
    {40, 70, 41, UpgradeFrom70_40To70_41},       {39, 70, 40, UpgradeFrom70_39To70_40}, {38, 70, 39, UpgradeFrom70_38To70_39},
    {37, 70, 38, UpgradeFrom70_37To70_38},       {36, 70, 37, UpgradeFrom70_36To70_37}, {35, 70, 36, UpgradeFrom70_35To70_36},
    {34, 70, 35, UpgradeFrom70_34To70_35},       {33, 70, 34, UpgradeFrom70_33To70_34}, {32, 70, 33, UpgradeFrom70_32To70_33},
    {31, 70, 32, UpgradeFrom70_31To70_32},       {30, 70, 31, UpgradeFrom70_30To70_31}, {29, 70, 30, UpgradeFrom70_29To70_30},
    {28, 70, 29, UpgradeFrom70_28To70_29},       {27, 70, 28, UpgradeFrom70_27To70_28}, {26, 70, 27, UpgradeFrom70_26To70_27},
    {25, 70, 26, UpgradeFrom70_25To70_26},       {24, 70, 25, UpgradeFrom70_24To70_25}, {23, 70, 24, UpgradeFrom70_23To70_24},
    {22, 70, 23, UpgradeFrom70_22To70_23},       {21, 70, 22, UpgradeFrom70_21To70_22}, {20, 70, 21, UpgradeFrom70_20To70_21},
    {19, 70, 20, UpgradeFrom70_19To70_20},       {18, 70, 19, UpgradeFrom70_18To70_19}, {17, 70, 18, UpgradeFrom70_17To70_18},
    {16, 70, 17, UpgradeFrom70_16To70_17},       {15, 70, 16, UpgradeFrom70_15To70_16}, {14, 70, 15, UpgradeFrom70_14To70_15},
    {13, 70, 14, UpgradeFrom70_13To70_14},       {12, 70, 13, UpgradeFrom70_12To70_13}, {11, 70, 12, UpgradeFrom70_11To70_12},
    {10, 70, 11, UpgradeFrom70_10To70_11},       {9, 70, 10, UpgradeFrom70_9To70_10},   {8, 70, 9, UpgradeFrom70_8To70_9},
    {7, 70, 8, UpgradeFrom70_7To70_8},           {6, 70, 7, UpgradeFrom70_6To70_7},     {5, 70, 6, UpgradeFrom70_5To70_6},
    {4, 70, 5, UpgradeFrom70_4To70_5},           {3, 70, 4, UpgradeFrom70_3To70_4},     {2, 70, 3, UpgradeFrom70_2To70_3},
    {1, 70, 2, UpgradeFrom70_1To70_2},           {0, 70, 1, UpgradeFrom70_0To70_1},
};
} // namespace

bool UpgradeFromV70()
{
   return RunUpgradeSteps(70, s_major70Steps, sizeof(s_major70Steps) / sizeof(s_major70Steps[0]));
}

// Steps 40.47 to 40.69 of major version 40 (major-40-middle.cpp), which the
// dispatcher's table in major-40.cpp lists beside the earlier ones.
#pragma once

bool UpgradeFrom40_47To40_48();
bool UpgradeFrom40_48To40_49();
bool UpgradeFrom40_49To40_50();
bool UpgradeFrom40_50To40_51();
bool UpgradeFrom40_51To40_52();
bool UpgradeFrom40_52To40_53();
bool UpgradeFrom40_53To40_54();
bool UpgradeFrom40_54To40_55();
bool UpgradeFrom40_55To40_56();
bool UpgradeFrom40_56To40_57();
bool UpgradeFrom40_57To40_58();
bool UpgradeFrom40_58To40_59();
bool UpgradeFrom40_59To40_60();
bool UpgradeFrom40_60To40_61();
bool UpgradeFrom40_61To40_62();
bool UpgradeFrom40_62To40_63();
bool UpgradeFrom40_63To40_64();
bool UpgradeFrom40_64To40_65();
bool UpgradeFrom40_65To40_66();
bool UpgradeFrom40_66To40_67();
bool UpgradeFrom40_67To40_68();
bool UpgradeFrom40_68To40_69();

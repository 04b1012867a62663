// Steps 40.70 to 40.88 of major version 40 (major-40-late.cpp), which the
// dispatcher's table in major-40.cpp lists beside the earlier ones.
#pragma once

bool UpgradeFrom40_70To40_71();
bool UpgradeFrom40_71To40_72();
bool UpgradeFrom40_72To40_73();
bool UpgradeFrom40_73To40_74();
bool UpgradeFrom40_74To40_75();
bool UpgradeFrom40_75To40_76();
bool UpgradeFrom40_76To40_77();
bool UpgradeFrom40_77To40_78();
bool UpgradeFrom40_78To40_79();
bool UpgradeFrom40_79To40_80();
bool UpgradeFrom40_80To40_81();
bool UpgradeFrom40_81To40_82();
bool UpgradeFrom40_82To40_83();
bool UpgradeFrom40_83To40_84();
bool UpgradeFrom40_85To40_86();
bool UpgradeFrom40_86To40_87();

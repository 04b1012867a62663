// The last steps of major version 40, from 40.88 to 41.0
// (major-40-last.cpp), which the dispatcher's table in major-40.cpp lists
// beside the earlier ones, and the changes of that range that major 41
// repeats for databases that left major 40 before them.
#pragma once

bool UpgradeFrom40_88To40_89();
bool UpgradeFrom40_89To40_90();
bool UpgradeFrom40_90To40_91();
bool UpgradeFrom40_91To40_92();
bool UpgradeFrom40_92To40_93();
bool UpgradeFrom40_93To40_94();
bool UpgradeFrom40_94To40_95();
bool UpgradeFrom40_95To40_96();
bool UpgradeFrom40_96To40_97();
bool UpgradeFrom40_97To40_98();
bool UpgradeFrom40_98To40_99();
bool UpgradeFrom40_99To40_100();
bool UpgradeFrom40_100To40_101();
bool UpgradeFrom40_101To40_102();
bool UpgradeFrom40_102To40_103();
bool UpgradeFrom40_103To41_0();

// The duplicate MAC address message gets its missing blank; a message
// changed in any other way stays.
bool CorrectDuplicateMacMessage();
// Library script 26, the login hook, inserted with no test for one already there.
bool AddLoginHookScript();

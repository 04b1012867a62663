// The later steps of major version 39, from 39.9 on (major-39-late.cpp),
// which the dispatcher's table in major-39.cpp lists beside the earlier ones.
#pragma once

bool UpgradeFrom39_9To39_10();
bool UpgradeFrom39_10To39_11();
bool UpgradeFrom39_11To39_12();
bool UpgradeFrom39_12To39_13();
bool UpgradeFrom39_13To39_14();
bool UpgradeFrom39_14To39_15();
bool UpgradeFrom39_15To39_16();
bool UpgradeFrom39_16To39_17();
bool UpgradeFrom39_17To40_0();

// Steps 40.47 to 40.69 of major version 40 (major-40-middle.cpp), which the
// dispatcher's table in major-40.cpp lists beside the earlier ones.
#pragma once

bool UpgradeFrom40_47To40_48();
bool UpgradeFrom40_55To40_56();
bool UpgradeFrom40_62To40_63();

// The step of major 40 that turns the service level model into business
// services (major-40-services.cpp), listed in the dispatcher's table of
// major-40.cpp.
#pragma once

bool UpgradeFrom40_69To40_70();

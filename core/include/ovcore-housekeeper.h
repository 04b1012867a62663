// The housekeeper: the daily clean-up of old data. Until it is built it
// starts and stops nothing.
//
// Thread-safety: start and stop run on the start-up and shutdown threads.
#pragma once

void StartHouseKeeper();
void StopHouseKeeper();

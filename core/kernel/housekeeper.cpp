/*
 * Both entry points are empty, so calling them does nothing.
 */
#include "ovcore-housekeeper.h"

void StartHouseKeeper() {}

void StopHouseKeeper() {}

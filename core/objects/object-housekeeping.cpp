/*
 * Gives the call an empty body: nothing is deleted, whatever the time.
 */
#include "ovcore-objects-housekeeping.h"

void DeleteExpiredDecommissionedNodes(time_t) {}

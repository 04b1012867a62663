// The count of active pollers by type.
//
// Thread-safety: any thread; the poller registry is read under its mutex.
#pragma once

#include "ovcore-objects-poll-type.h"

int GetPollerCount(PollType type);
// Active pollers of every type.
int GetPollerCount();

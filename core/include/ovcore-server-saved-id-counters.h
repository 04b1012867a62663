// Hands the kernel the record counters the folders above it keep, so that
// SaveIdCounters saves them with its own (ovcore-kernel-ids.h): the server's
// start-up calls it first, and so does any test that saves the counters.
//
// Thread-safety: call before the first save; calling again is harmless.
#pragma once

void RegisterAllSavedIdCounters();

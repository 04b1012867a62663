// The last values of every data collection target's items, loaded once
// after the store's activation so thresholds and clients see values before
// the first polls.
#pragma once

#include <cstddef>

// The walk itself, on the calling thread: before each target it waits until
// fewer than backlog items wait for the loader, and it ends early once the
// loader's queue is in shutdown mode.
void LoadLastValues(size_t backlog);

// Starts the detached "CacheLoader" thread; it works on snapshots of the
// indexes, so objects added or deleted meanwhile do not disturb it.
void StartCacheLoader();

// The last values of every data collection target's items, loaded once
// after the store's activation so thresholds and clients see values before
// the first polls.
#pragma once

// Starts the detached "CacheLoader" thread; it works on snapshots of the
// indexes, so objects added or deleted meanwhile do not disturb it.
void StartCacheLoader();

// The names scripts give the history tiers and aggregations of an item's
// stored values.
//
// Thread-safety: any thread; no state.
#pragma once

// 0 for null, empty or "auto", 1 "raw", 2 "hourly", 3 "daily", -1 for any
// other name (letter case ignored).
int DciTierFromName(const wchar_t *name);

// 0 for null, empty or "avg", 1 "min", 2 "max", 3 "minmax", -1 otherwise.
int DciAggregationFromName(const wchar_t *name);

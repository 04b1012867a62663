// The per-access-point document cache entry of the HFCL and Ruckus bridges:
// a document (or none: a failed read is remembered too), when it was read,
// and whether a thread is reading it now.
//
// Thread-safety: entries are guarded by their bridge's recursive mutex,
// which the wait releases while it sleeps.
#pragma once

#include <jansson.h>

#include <ctime>
#include <mutex>

struct AccessPointCacheEntry
{
   json_t *data = nullptr;
   time_t time = 0; // 0: never read, or invalid
   bool reading = false;
};

bool IsFreshEntry(const AccessPointCacheEntry &entry, time_t period);
// Sleeps 200 ms at a time, the lock released, until the flag clears.
void WaitWhileReading(std::unique_lock<std::recursive_mutex> &guard, const bool &flag);
// Takes the reference to data.
void StoreEntryData(AccessPointCacheEntry &entry, json_t *data, time_t time);

// The cache entry rules the HFCL and Ruckus bridges share.
#include "ap-cache.h"
#include "wlanlink.h"

#include <chrono>
#include <thread>

bool IsFreshEntry(const AccessPointCacheEntry &entry, time_t period)
{
   return (entry.time != 0) && (entry.time >= BridgeNow() - period);
}

void WaitWhileReading(std::unique_lock<std::recursive_mutex> &guard, const bool &flag)
{
   while (flag)
   {
      guard.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      guard.lock();
   }
}

void StoreEntryData(AccessPointCacheEntry &entry, json_t *data, time_t time)
{
   json_decref(entry.data);
   entry.data = data;
   entry.time = time;
}

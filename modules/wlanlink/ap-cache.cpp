// The cache entry rules the HFCL and Ruckus bridges share, and the bounds
// that keep their caches from growing with what controllers name.
#include "ap-cache.h"
#include "wlanlink.h"

#include <chrono>
#include <thread>

namespace
{
template <typename Done> void SleepUntil(std::unique_lock<std::recursive_mutex> &guard, Done done)
{
   while (!done())
   {
      guard.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      guard.lock();
   }
}
} // namespace

bool IsFreshEntry(const AccessPointCacheEntry &entry, time_t period)
{
   return (entry.time != 0) && (entry.time >= BridgeNow() - period);
}

void WaitWhileReading(std::unique_lock<std::recursive_mutex> &guard, const bool &flag)
{
   SleepUntil(guard, [&flag] { return !flag; });
}

void StoreEntryData(AccessPointCacheEntry &entry, json_t *data, time_t time)
{
   json_decref(entry.data);
   entry.data = data;
   entry.time = time;
}

AccessPointCache::~AccessPointCache()
{
   for (auto &item : m_entries)
      json_decref(item.second.data);
}

AccessPointCacheEntry &AccessPointCache::entry(const std::string &key, bool *made)
{
   dropExpired();
   auto placed = m_entries.try_emplace(key);
   if (made != nullptr)
      *made = placed.second;
   return placed.first->second;
}

AccessPointCacheEntry *AccessPointCache::answerEntry(const std::string &key)
{
   dropExpired();
   auto found = m_entries.find(key);
   if (found != m_entries.end())
      return &found->second;
   if (m_entries.size() >= ANSWER_ENTRY_LIMIT)
      return nullptr;
   return &m_entries[key];
}

AccessPointCacheEntry &AccessPointCache::waitForRead(std::unique_lock<std::recursive_mutex> &guard, const std::string &key)
{
   // The entry is looked up again after every sleep: another thread may
   // have dropped it once its reader was done.
   SleepUntil(guard,
              [&]
              {
                 auto found = m_entries.find(key);
                 return (found == m_entries.end()) || !found->second.reading;
              });
   return m_entries[key];
}

void AccessPointCache::dropExpired()
{
   time_t now = BridgeNow();
   if ((m_lastSweep != 0) && (now >= m_lastSweep) && (now - m_lastSweep < ENTRY_LIFETIME))
      return;
   m_lastSweep = now;
   for (auto item = m_entries.begin(); item != m_entries.end();)
   {
      if (!item->second.reading && (now - item->second.time > ENTRY_LIFETIME))
      {
         json_decref(item->second.data);
         item = m_entries.erase(item);
      }
      else
      {
         item++;
      }
   }
}

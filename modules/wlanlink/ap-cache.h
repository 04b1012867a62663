// The per-access-point document cache of the HFCL and Ruckus bridges: per
// key (a serial number or a MAC address), a document (or none: a failed read
// is remembered too), when it was read, and whether a thread is reading it
// now.
//
// The keys come from what the controller and the server name, so the cache
// stays bounded on its own: an entry not refreshed for ENTRY_LIFETIME seconds
// is dropped (unless it is being read), and the entries an answer names
// beyond the ones already held are made only while fewer than
// ANSWER_ENTRY_LIMIT are held. Entries for the keys the server asks about
// are always made, as its own access points bound them.
//
// Thread-safety: a cache is guarded by its bridge's recursive mutex, which
// the waits release while they sleep. An entry stays where it is while its
// reading flag is set; any other entry reference is good only until the
// lock is released.
#pragma once

#include <jansson.h>

#include <ctime>
#include <map>
#include <mutex>
#include <string>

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

class AccessPointCache
{
 public:
   // Five status polls at the server's default minute: an access point still
   // polled is asked about again well within it, and data this old is past
   // every freshness period the bridges serve.
   static constexpr time_t ENTRY_LIFETIME = 300;
   // More access points than one controller serves.
   static constexpr size_t ANSWER_ENTRY_LIMIT = 4096;

   AccessPointCache() = default;
   ~AccessPointCache();
   AccessPointCache(const AccessPointCache &) = delete;
   AccessPointCache &operator=(const AccessPointCache &) = delete;

   // The key's entry, made empty when there is none (*made tells which):
   // for keys the server asks about.
   AccessPointCacheEntry &entry(const std::string &key, bool *made = nullptr);
   // The key's entry for a key an answer names; null when there is none and
   // the cache already holds its limit of entries.
   AccessPointCacheEntry *answerEntry(const std::string &key);
   // The key's entry once no thread reads it, sleeping as WaitWhileReading does.
   AccessPointCacheEntry &waitForRead(std::unique_lock<std::recursive_mutex> &guard, const std::string &key);
   size_t size() const { return m_entries.size(); }

 private:
   // Once per lifetime (or when the clock went back), the entries past it go.
   void dropExpired();

   std::map<std::string, AccessPointCacheEntry> m_entries;
   time_t m_lastSweep = 0;
};

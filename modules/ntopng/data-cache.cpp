// The connector-side cache of interface counters, active host lists and
// host details: many items of one observer cost one REST call per ttl, one
// thread fetches a key while the others wait, and a failed refresh keeps
// serving the previous value until it is two ttls old.
#include "ntopng.h"

#include <ovlog.h>
#include <ovunicode-string.h>

#include <atomic>
#include <condition_variable>
#include <string>
#include <unordered_map>

namespace
{
// Keeps parsed REST answers per observer and point, or per host, and decides for each read whether
// to serve, wait or fetch. A caller takes NtopngCacheLock and hands it to one of the GetCached
// functions, which all go through EvictStaleEntries; that gives the lock up while it fetches or
// waits. The maps, their entries and the sweep time are guarded by this one mutex. The returned
// JSON still belongs to the cache, so it may be used only while the lock is held, and a further
// GetCached call can release the lock and replace it.
struct NtopngCacheEntry
{
   json_t *value = nullptr;
   time_t fetchTime = 0;
   time_t lastAttemptTime = 0;
   bool fetching = false;

   NtopngCacheEntry() = default;
   NtopngCacheEntry(const NtopngCacheEntry &) = delete;
   NtopngCacheEntry &operator=(const NtopngCacheEntry &) = delete;
   ~NtopngCacheEntry() { json_decref(value); }
};

using CacheMap = std::unordered_map<std::wstring, NtopngCacheEntry>;
using FetchFunction = json_t *(*)(json_t *credentials, const char *pointId, const char *hostKey);

std::mutex s_cacheLock;
std::condition_variable s_fetchDone;
CacheMap s_interfaceData, s_activeHosts, s_hostDetails;
CacheMap *const s_maps[] = {&s_interfaceData, &s_activeHosts, &s_hostDetails};
time_t s_lastSweep = 0;
std::atomic<time_t (*)()> s_clock{nullptr};

constexpr time_t SWEEP_INTERVAL = 60;
constexpr int MAX_HOST_PAGES = 100000;

// Entries idle for ten ttls go, at most once a minute across all maps.
void SweepStaleEntries(time_t now, time_t ttl)
{
   if (now - SWEEP_INTERVAL < s_lastSweep)
      return;
   s_lastSweep = now;
   int evicted = 0;
   for (CacheMap *map : s_maps)
   {
      for (auto it = map->begin(); it != map->end();)
      {
         const NtopngCacheEntry &entry = it->second;
         // An entry under fetch must stay, as its flag is what keeps a second thread from fetching
         // the same key. Both times have to be old, so a key whose refreshes fail but are still
         // being tried is kept.
         if (!entry.fetching && (entry.fetchTime < now - 10 * ttl) && (entry.lastAttemptTime < now - 10 * ttl))
         {
            it = map->erase(it);
            evicted++;
         }
         else
         {
            ++it;
         }
      }
   }
   if (evicted > 0)
      ovlog_debug_tag(NTOPNG_DEBUG_TAG, 7, L"EvictStaleEntries: %d cache entries evicted", evicted);
}

json_t *EvictStaleEntries(std::unique_lock<std::mutex> &lock, CacheMap &map, json_t *credentials, const std::string &key,
                          FetchFunction fetch, const char *pointId, const char *hostKey)
{
   time_t now = NtopngNow();
   time_t ttl = static_cast<time_t>(NtopngCredentialNumber(credentials, "cacheTtl", 30));
   SweepStaleEntries(now, ttl);

   std::wstring wideKey = UTF8ToWide(key.c_str()).substr(0, 640);
   NtopngCacheEntry *entry = &map[wideKey];
   // With a ttl of 30, a value fetched at 1000 is served from here up to 1030; from 1031 on a
   // refresh is due.
   if ((entry->value != nullptr) && (entry->fetchTime >= now - ttl))
      return entry->value;

   if (entry->fetching)
   {
      // One condition variable serves all keys, so a waiter also wakes for other keys' fetches and
      // checks its own entry again. The entry can be gone by then, which ends the wait too.
      s_fetchDone.wait(lock, [&map, &wideKey] {
         auto it = map.find(wideKey);
         return (it == map.end()) || !it->second.fetching;
      });
      entry = &map[wideKey];
   }
   else if (entry->lastAttemptTime < now - ttl)
   {
      // Both marks are set before the lock is dropped. The flag makes other threads wait, and the
      // attempt time holds back the next try after a failure: one that fails at 1031 with a ttl of
      // 30 is not repeated before 1062.
      entry->fetching = true;
      entry->lastAttemptTime = now;
      lock.unlock();
      json_t *value = fetch(credentials, pointId, hostKey);
      lock.lock();
      entry = &map[wideKey];
      if (value != nullptr)
      {
         json_decref(entry->value);
         entry->value = value;
         entry->fetchTime = NtopngNow();
      }
      entry->fetching = false;
      // Waiters are woken after a failed fetch too, or they would go on waiting for it.
      s_fetchDone.notify_all();
   }
   // Reached with a fresh value, or with an old one whose refresh failed or is not due again. With
   // a ttl of 30, a value from 1000 still goes out at 1060, and null at 1061.
   return (entry->fetchTime < now - 2 * ttl) ? nullptr : entry->value;
}

// The "rsp" member of the envelope, taken over from it.
json_t *ResponseOf(json_t *credentials, const std::string &path)
{
   TrafficConnectorStatus status;
   json_t *envelope = NtopngApiRequest(credentials, path.c_str(), nullptr, &status);
   // The reference is taken before the envelope is released, which would otherwise free the member
   // with it. Jansson accepts null in these calls, so a failed request ends as null, the sign of a
   // failed fetch.
   json_t *response = json_incref(json_object_get(envelope, "rsp"));
   json_decref(envelope);
   return response;
}

json_t *FetchInterfaceData(json_t *credentials, const char *pointId, const char *)
{
   return ResponseOf(credentials, "/lua/rest/v2/get/interface/data.lua?ifid=" + NtopngQueryPart(pointId));
}

json_t *FetchHostDetail(json_t *credentials, const char *pointId, const char *hostKey)
{
   return ResponseOf(credentials,
                     "/lua/rest/v2/get/host/data.lua?ifid=" + NtopngQueryPart(pointId) + "&host=" + NtopngQueryPart(hostKey));
}

// One page's hosts into the collection; the number of elements it held.
size_t CollectHosts(json_t *hosts, json_t *collected)
{
   size_t i;
   json_t *host;
   json_array_foreach(hosts, i, host)
   {
      // Rows without a text ip are left out but still count in the returned size, so they do not
      // make a full page look short. Keying by address and VLAN makes a host seen on two pages one
      // entry.
      if (json_is_string(json_object_get(host, "ip")))
         json_object_set(collected, NtopngHostKey(host, "vlan").c_str(), host);
   }
   return json_array_size(hosts);
}

json_t *FetchActiveHosts(json_t *credentials, const char *pointId, const char *)
{
   int64_t pageSize = NtopngCredentialNumber(credentials, "pageSize", 1000);
   if (pageSize < 1)
      pageSize = 1000;
   auto limit = static_cast<uint32_t>(NtopngCredentialNumber(credentials, "maxHosts", 100000));
   json_t *collected = json_object();
   for (int page = 1; page <= MAX_HOST_PAGES; page++)
   {
      if (json_object_size(collected) >= limit)
      {
         ovlog_debug_tag(NTOPNG_DEBUG_TAG, 3, L"FetchActiveHosts(%hs): host limit reached (%u), list truncated", pointId, limit);
         break;
      }
      char paging[96];
      snprintf(paging, sizeof(paging), "&perPage=%lld&currentPage=%d&sortColumn=column_ip&sortOrder=asc", static_cast<long long>(pageSize),
               page);
      std::string path = "/lua/rest/v2/get/host/active.lua?ifid=" + NtopngQueryPart(pointId) + paging;
      TrafficConnectorStatus status;
      json_t *envelope = NtopngApiRequest(credentials, path.c_str(), nullptr, &status);
      if (envelope == nullptr)
      {
         // A partial list is not returned, as it would replace the last complete one and count as
         // fresh.
         ovlog_debug_tag(NTOPNG_DEBUG_TAG, 5, L"FetchActiveHosts(%hs): page %d retrieval failed, sweep discarded", pointId, page);
         json_decref(collected);
         return nullptr;
      }
      json_t *response = json_object_get(envelope, "rsp");
      json_t *hosts = json_is_array(response) ? response : json_object_get(response, "data");
      int64_t expected = pageSize;
      if (json_is_object(response) && (json_object_get(response, "perPage") != nullptr))
      {
         // The server may use a smaller page than asked for. If 1000 are requested and perPage
         // says 100, a page of 100 rows is full; measured against 1000 it would end the sweep
         // after the first page.
         int64_t serverPageSize = json_integer_or(json_object_get(response, "perPage"), 0);
         if (serverPageSize >= 1)
            expected = serverPageSize;
      }
      // An empty first page leads to an empty object, not null, so having no hosts is cached as a
      // valid answer.
      bool last = !json_is_array(hosts) || (json_array_size(hosts) == 0);
      if (!last)
      {
         // A full page that brings no host not collected yet is a server
         // repeating itself, which would keep the sweep going page after page.
         size_t before = json_object_size(collected);
         last = (static_cast<int64_t>(CollectHosts(hosts, collected)) < expected) || (json_object_size(collected) == before);
      }
      json_decref(envelope);
      if (last)
         break;
   }
   return collected;
}

std::string CacheKey(json_t *credentials, const char *pointId)
{
   return NtopngBaseUrl(credentials).substr(0, 383) + "|" + pointId;
}
} // namespace

time_t NtopngNow()
{
   time_t (*clock)() = s_clock.load(std::memory_order_acquire);
   return (clock != nullptr) ? clock() : time(nullptr);
}

void SetNtopngClock(time_t (*clock)())
{
   s_clock.store(clock, std::memory_order_release);
}

std::unique_lock<std::mutex> NtopngCacheLock()
{
   return std::unique_lock<std::mutex>(s_cacheLock);
}

std::string NtopngHostKey(json_t *host, const char *vlanMember)
{
   const char *ip = json_string_value(json_object_get(host, "ip"));
   return std::string((ip != nullptr) ? ip : "") + "@" + std::to_string(json_integer_or(json_object_get(host, vlanMember), 0));
}

json_t *GetCachedInterfaceData(std::unique_lock<std::mutex> &lock, json_t *credentials, const char *pointId)
{
   return EvictStaleEntries(lock, s_interfaceData, credentials, CacheKey(credentials, pointId), FetchInterfaceData, pointId, nullptr);
}

json_t *GetCachedActiveHosts(std::unique_lock<std::mutex> &lock, json_t *credentials, const char *pointId)
{
   return EvictStaleEntries(lock, s_activeHosts, credentials, CacheKey(credentials, pointId), FetchActiveHosts, pointId, nullptr);
}

json_t *GetCachedHostDetail(std::unique_lock<std::mutex> &lock, json_t *credentials, const char *pointId, const char *hostKey)
{
   return EvictStaleEntries(lock, s_hostDetails, credentials, CacheKey(credentials, pointId) + "|" + hostKey, FetchHostDetail, pointId,
                            hostKey);
}

void ClearNtopngCaches()
{
   std::lock_guard<std::mutex> lock(s_cacheLock);
   for (CacheMap *map : s_maps)
   {
      // Entries under fetch stay, because the threads waiting on them follow their flag.
      for (auto it = map->begin(); it != map->end();)
         it = it->second.fetching ? std::next(it) : map->erase(it);
   }
}

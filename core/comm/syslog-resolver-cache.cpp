// The host-name half of syslog source binding: a node of that name, else
// the node owning the address the name resolves to, remembered per zone.
#include "syslog-resolver-cache.h"

#include <ovcore-comm-syslog.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects-lookup.h>

#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovunicode.h>

#include <cstring>

// Maps a sender's host name to a node id, trying node names first and name resolution second, and
// remembers the answer per zone. A lookup first honours a pending invalidation or sweeps old
// entries, then tries the cache, and only on a miss does the slow search and stores its result.
// The TTL setter touches nothing but two atomics; the map itself is changed solely inside lookups,
// which is why it needs no lock.
void SyslogResolverCache::setTTL(int seconds)
{
   m_ttl = seconds;
   m_invalidated = true;
}

void SyslogResolverCache::sweep(time_t now, int ttl)
{
   int removed = 0;
   // erase returns the next valid iterator, so the loop steps forward itself only when it keeps an
   // entry.
   for (auto it = m_entries.begin(); it != m_entries.end();)
   {
      if (now - it->second.storedAt >= ttl)
      {
         it = m_entries.erase(it);
         removed++;
      }
      else
      {
         ++it;
      }
   }
   m_lastSweep = now;
   ovlog_debug_tag(SYSLOG_DEBUG_TAG, 7, L"Resolver cache sweep: %d expired entries removed, %d entries remaining", removed,
                   static_cast<int>(m_entries.size()));
}

bool SyslogResolverCache::lookUp(const std::string &key, time_t now, int ttl, int32_t zoneUIN, uint32_t *nodeId)
{
   auto it = m_entries.find(key);
   if (it == m_entries.end())
      return false;
   // An entry is expired at exactly the TTL: stored at 1000 with a TTL of 300, it serves until
   // 1299. The check is needed besides the sweep, which runs at most once per TTL and can leave
   // older entries behind.
   if (now - it->second.storedAt >= ttl)
   {
      m_entries.erase(it);
      return false;
   }
   uint32_t cachedId = it->second.nodeId;
   ovlog_debug_tag(SYSLOG_DEBUG_TAG, 8, L"Resolver cache hit for \"%hs\" in zone %d \u2192 node ID %u", key.c_str() + key.find('/') + 1,
                   zoneUIN, cachedId);
   // If the cached node no longer exists, the caller's 0 stays in place and the call still counts
   // as a hit, so the name is not resolved again until the entry expires.
   if ((cachedId != 0) && (FindObjectById(cachedId, OBJECT_NODE) != nullptr))
      *nodeId = cachedId;
   return true;
}

// Outside the unicast range an address names no sender.
static bool IsUsableUnicastAddress(const InetAddress &address)
{
   if (!address.isValid() || address.isAnyLocal() || address.isLoopback() || address.isMulticast() || address.isLinkLocal())
      return false;
   return (address.getFamily() != AF_INET) || (address.getAddressV4() < 0xE0000000);
}

uint32_t FindSyslogSenderIdByAddress(int32_t zoneUIN, const InetAddress &address)
{
   uint32_t nodeId = FindNodeIdByIP(zoneUIN, address);
   if ((nodeId == 0) && (g_flags & AF_TRAP_SOURCES_IN_ALL_ZONES))
      nodeId = FindNodeIdByIP(-1, address);
   return nodeId;
}

static uint32_t LookUpHostName(const char *hostName, int32_t zoneUIN)
{
   wchar_t name[64];
   utf8_to_wchar(hostName, -1, name, 64);
   name[63] = 0;
   // The search by name is given no zone; the zone matters only for the address found below.
   std::shared_ptr<NetObj> named = FindObjectByName(name, OBJECT_NODE);
   if (named != nullptr)
      return named->getId();

   ovlog_debug_tag(SYSLOG_DEBUG_TAG, 7, L"Resolving host name \"%hs\" for node lookup", hostName);
   InetAddress address = InetAddress::resolveHostName(hostName);
   if (!IsUsableUnicastAddress(address))
      return 0;
   return FindSyslogSenderIdByAddress(zoneUIN, address);
}

void SyslogResolverCache::store(const std::string &key, const char *hostName, int32_t zoneUIN, uint32_t nodeId, time_t now)
{
   // A full cache still refreshes keys it already holds; only new ones are turned away.
   if ((m_entries.size() >= SYSLOG_RESOLVER_CACHE_LIMIT) && (m_entries.find(key) == m_entries.end()))
   {
      ovlog_debug_tag(SYSLOG_DEBUG_TAG, 7, L"Resolver cache is full, result for \"%hs\" in zone %d not cached", hostName, zoneUIN);
      return;
   }
   m_entries[key] = Entry{nodeId, now};
}

uint32_t SyslogResolverCache::findNodeId(const char *hostName, int32_t zoneUIN)
{
   if ((hostName == nullptr) || (*hostName == 0))
      return 0;
   // The zone leads the key, as in "0/web1" and "5/web1", so equal names in two zones stay apart.
   // A number holds no slash, so the first one always ends the zone.
   std::string key = std::to_string(zoneUIN) + "/" + hostName;
   // Read before the name is resolved, so a slow resolution counts towards the entry's age.
   time_t now = m_clock();
   int ttl = m_ttl;

   if (m_invalidated.exchange(false))
   {
      m_entries.clear();
      m_lastSweep = now;
      ovlog_debug_tag(SYSLOG_DEBUG_TAG, 5, L"Resolver cache invalidated");
   }
   else if (ttl > 0)
   {
      if (now - m_lastSweep >= ttl)
         sweep(now, ttl);
      uint32_t cached = 0;
      if (lookUp(key, now, ttl, zoneUIN, &cached))
         return cached;
   }

   uint32_t nodeId = LookUpHostName(hostName, zoneUIN);
   if (ttl > 0)
      store(key, hostName, zoneUIN, nodeId, now);
   return nodeId;
}

static SyslogResolverCache s_resolverCache;

uint32_t FindNodeIdByHostName(const char *hostName, int32_t zoneUIN)
{
   return s_resolverCache.findNodeId(hostName, zoneUIN);
}

void SetSyslogResolverCacheTTL(int seconds)
{
   s_resolverCache.setTTL(seconds);
}

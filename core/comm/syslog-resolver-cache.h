// Host names of syslog senders mapped to nodes, so that a sender whose
// address belongs to no node is not resolved through DNS for every message.
// Found and not found alike are kept for the TTL; a TTL of 0 or less keeps
// nothing. At most SYSLOG_RESOLVER_CACHE_LIMIT entries are kept; a name
// beyond them is looked up each time.
//
// Thread-safety: lookups from one thread (the syslog processor); setTTL
// from any thread, taking effect at the next lookup.
#pragma once

#include <ovinetaddr.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <unordered_map>

static const size_t SYSLOG_RESOLVER_CACHE_LIMIT = 16384;

class SyslogResolverCache
{
 public:
   explicit SyslogResolverCache(std::function<time_t()> clock = [] { return time(nullptr); }) : m_clock(std::move(clock)) {}

   // The id of the node, 0 for none.
   uint32_t findNodeId(const char *hostName, int32_t zoneUIN);
   // Also empties the cache at the next lookup.
   void setTTL(int seconds);
   size_t size() const { return m_entries.size(); }

 private:
   struct Entry
   {
      uint32_t nodeId; // 0: no node has that name
      time_t storedAt;
   };

   void sweep(time_t now, int ttl);
   // True on a hit, with the node's id (0 for a cached miss or a node gone since).
   bool lookUp(const std::string &key, time_t now, int ttl, int32_t zoneUIN, uint32_t *nodeId);
   void store(const std::string &key, const char *hostName, int32_t zoneUIN, uint32_t nodeId, time_t now);

   std::function<time_t()> m_clock;
   std::unordered_map<std::string, Entry> m_entries;
   time_t m_lastSweep = 0;
   std::atomic<int> m_ttl{300};
   std::atomic<bool> m_invalidated{false};
};

// The id of the node a host name names, or resolves to, in the zone, 0 for
// none; through the server's one cache.
uint32_t FindNodeIdByHostName(const char *hostName, int32_t zoneUIN);
void SetSyslogResolverCacheTTL(int seconds);

// The id of the node of the address in the zone or, with
// AF_TRAP_SOURCES_IN_ALL_ZONES, in any zone; 0 for none.
uint32_t FindSyslogSenderIdByAddress(int32_t zoneUIN, const InetAddress &address);

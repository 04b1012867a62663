// The proxies of a node: the uses of a node's agent as a proxy, the access
// methods a node names a proxy node for, the proxy node set per method and
// the proxy connections a proxy node keeps, each with its reconnect
// back-off.
//
// Thread-safety: a node reads and writes its NodeProxies under the node's
// mutex; a ProxyConnectionSlot is guarded by its own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>

class AgentConnectionEx;

// The uses of a node's agent as a proxy, each with a connection of its own.
enum ProxyType
{
   SNMP_PROXY = 0,
   ZONE_PROXY = 2,
   ETHERNET_IP_PROXY = 3,
   WEB_SERVICE_PROXY = 4,
   MODBUS_PROXY = 5,
   ICMP_PROXY = 6,
   SSH_PROXY = 7,
   NETCONF_PROXY = 8,
   PROXY_TYPE_COUNT = 9
};

// The access methods a node names a proxy node for, each set on its own.
enum class ProxyKind
{
   AGENT,
   SNMP,
   MODBUS,
   ETHERNET_IP,
   ICMP,
   SSH,
   MQTT,
   NETCONF,
   VNC
};
constexpr size_t PROXY_KIND_COUNT = 9;
static_assert(static_cast<size_t>(ProxyKind::VNC) + 1 == PROXY_KIND_COUNT, "a kind without a slot");

// A node's proxy node per access method (0: none set).
struct NodeProxies
{
   uint32_t ids[PROXY_KIND_COUNT] = {};

   uint32_t &operator[](ProxyKind kind) { return ids[static_cast<size_t>(kind)]; }
   uint32_t operator[](ProxyKind kind) const { return ids[static_cast<size_t>(kind)]; }
};

// One kept proxy connection of a node and the back-off of its reconnects:
// after failure n the next attempt waits 2^(n-1) seconds, 60 from the
// seventh on. The lock is held across a whole acquisition, creation
// included.
struct ProxyConnectionSlot
{
   std::timed_mutex lock;
   std::shared_ptr<AgentConnectionEx> connection;
   time_t lastAttemptTime = 0;
   uint32_t failureCount = 0;
};

// Which of the zone's proxies a node asks for.
enum class ProxySelection
{
   PRIMARY = 0,
   BACKUP = 1,
   AVAILABLE = 2
};

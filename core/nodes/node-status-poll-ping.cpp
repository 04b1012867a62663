// The ping a scheduled status poll waits for before it starts: a node whose
// access methods are all missing or disabled but whose primary address is
// to be pinged is found up by that ping alone (or by a running interface),
// so the ping goes out first, through the shared echo sockets, and the poll
// takes a worker only once the answer is in. An unanswered address would
// otherwise hold a worker for all its attempts.
#include "node-status-poll.h"
#include "ovcore-objects-poller-handoff.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-objects-pollable.h"
#include "ovcore-objects-status.h"
#include "ovcore-objects-usable-address.h"

#include <ovping.h>

#include <utility>

static constexpr int PRIMARY_IP_PING_ATTEMPTS = 3;

static bool HasEnabledAccessMethod(uint64_t capabilities, uint32_t flags)
{
   static const struct
   {
      uint64_t capability;
      uint32_t disablingFlags;
   } methods[] = {{NC_IS_NATIVE_AGENT, NF_DISABLE_AGENT},
                  {NC_IS_SNMP, NF_DISABLE_SNMP},
                  {NC_IS_SSH, NF_DISABLE_SSH},
                  {NC_IS_NETCONF, NF_DISABLE_NETCONF | NF_DISABLE_SSH},
                  {NC_IS_ETHERNET_IP, NF_DISABLE_ETHERNET_IP},
                  {NC_IS_MODBUS_TCP, NF_DISABLE_MODBUS}};
   for (const auto &method : methods)
      if ((capabilities & method.capability) && !(flags & method.disablingFlags))
         return true;
   return false;
}

// A scheduled poll of a node that only the ping of its primary address
// can find up waits for that ping without a poller worker, then runs
// with its answer.
void Node::doStatusPoll(PollerInfo *poller)
{
   InetAddress primaryIp = getPrimaryIpAddress();
   // An unmanaged node is not pinged: its poll ends at once.
   if ((g_pollerThreadPool == nullptr) || !(getFlags() & NF_PING_PRIMARY_IP) || !IsUsableUnicastAddress(primaryIp) ||
       HasEnabledAccessMethod(getCapabilities(), getFlags()) || (getStatus() == STATUS_UNMANAGED))
   {
      Pollable::doStatusPoll(poller);
      return;
   }
   auto node = std::static_pointer_cast<Node>(self());
   IcmpPingAsync(primaryIp, PRIMARY_IP_PING_ATTEMPTS, g_icmpPingTimeout, g_icmpPingSize,
                 [node, poller](uint32_t result, uint32_t)
                 {
                    {
                       LockGuard guard(node->m_mutex);
                       node->m_pollState.primaryIpPingResult = static_cast<int32_t>(result);
                    }
                    // Run here while the server shuts down, the poll ends at
                    // its first check.
                    ContinueOnPollerWorker([node, poller] { node->Pollable::doStatusPoll(poller); });
                 });
}

uint32_t NodeStatusPoll::pingPrimaryIp(const InetAddress &primaryIp)
{
   int32_t early;
   {
      LockGuard guard(m_node.m_mutex);
      early = std::exchange(m_node.m_pollState.primaryIpPingResult, -1);
   }
   if (early >= 0)
      return static_cast<uint32_t>(early);
   return IcmpPing(primaryIp, PRIMARY_IP_PING_ATTEMPTS, g_icmpPingTimeout, nullptr, g_icmpPingSize, false);
}

void NodeStatusPoll::forgetPrimaryIpPing()
{
   LockGuard guard(m_node.m_mutex);
   m_node.m_pollState.primaryIpPingResult = -1;
}

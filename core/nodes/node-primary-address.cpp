// The node's primary address kept in step with its host name.
#include "ovcore-config-tools-resolver.h"
#include "ovcore-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-topology-addresses.h"

#include <ovlog.h>
#include <ovsrvflags.h>

static const wchar_t PRIMARY_ADDRESS_DEBUG_TAG[] = L"poll.conf";

void Node::updatePrimaryIpAddr()
{
   String hostName = getPrimaryHostName();
   if (hostName.isEmpty() || IsServerFlagSet(AF_SHUTDOWN))
      return;
   InetAddress resolved = ResolveHostName(m_zoneUIN, hostName.cstr(), 0);
   InetAddress current = getPrimaryIpAddress();
   if (resolved.equals(current))
      return;

   bool accepted = IsUsableUnicastAddress(resolved) || !wcscmp(hostName.cstr(), L"0.0.0.0") ||
                   ((getCapabilities() & NC_IS_LOCAL_MGMT) && resolved.isLoopback());
   if (!accepted)
   {
      if (!ConfigReadBoolean(L"Objects.Nodes.ClearIPAddressOnDNSFailure", false) || !IsUsableUnicastAddress(current) || resolved.isValid())
         return;
      ovlog_debug_tag(PRIMARY_ADDRESS_DEBUG_TAG, 4, L"DNS resolution failed for node %ls [%u] hostname %ls, clearing IP address %ls", name,
                      id, hostName.cstr(), current.toString().cstr());
      EventBuilder(SYS_DNS_RESOLUTION_FAILED, id).param(L"primaryHostName", hostName.cstr()).param(L"oldIpAddress", current).post();
      setPrimaryIPAddress(InetAddress());
   }
   else
   {
      if (ConfigReadBoolean(L"Objects.Nodes.CheckIPConflictOnDNSResolve", false) && IsUsableUnicastAddress(resolved))
      {
         std::shared_ptr<Node> holder = FindNodeByIP(m_zoneUIN, resolved);
         if ((holder != nullptr) && (holder.get() != this))
         {
            ovlog_debug_tag(PRIMARY_ADDRESS_DEBUG_TAG, 4,
                            L"DNS resolved %ls to %ls for node %ls [%u], but this IP is already assigned to node %ls [%u]", hostName.cstr(),
                            resolved.toString().cstr(), name, id, holder->getName(), holder->getId());
            EventBuilder(SYS_DNS_RESOLVE_CONFLICT, id)
                .param(L"primaryHostName", hostName.cstr())
                .param(L"newIpAddress", resolved)
                .param(L"conflictingNodeName", holder->getName())
                .param(L"conflictingNodeId", holder->getId())
                .post();
            return;
         }
      }
      ovlog_debug_tag(PRIMARY_ADDRESS_DEBUG_TAG, 4, L"IP address for node %ls [%u] changed from %ls to %ls", name, id,
                      current.toString().cstr(), resolved.toString().cstr());
      EventBuilder(SYS_IP_ADDRESS_CHANGED, id).param(L"newIpAddress", resolved).param(L"oldIpAddress", current).post();
      if (!wcscmp(getName(), current.toString().cstr()))
         setName(resolved.toString().cstr());
      setPrimaryIPAddress(resolved);
   }
   m_agentConnectionLock.lock();
   if (m_agentConnection != nullptr)
   {
      m_agentConnection->disconnect();
      m_agentConnection.reset();
   }
   m_agentConnectionLock.unlock();
}

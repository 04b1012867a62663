// The primary address following the node's host name: resolved again, and
// moved (or, when configured, cleared or refused) as DNS answers.
#include "ovcore-config-tools-resolver.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-usable-address.h"
#include "node-identity-internal.h"

#include <ovlog.h>
#include <ovsrvflags.h>

#define DEBUG_TAG_PRIMARY_ADDRESS L"poll.conf"

// The next agent contact connects to the new address.
void NodeIdentitySteps::dropPrimaryAgentConnection(Node &node)
{
   node.m_agentLink.lock.lock();
   node.m_agentLink.connection.reset();
   node.m_agentLink.lock.unlock();
}

bool NodeIdentitySteps::isAcceptedPrimaryAddress(const Node &node, const InetAddress &address, const String &hostName)
{
   if (IsUsableUnicastAddress(address) || hostName.equals(L"0.0.0.0"))
      return true;
   return ((node.getCapabilities() & NC_IS_LOCAL_MGMT) != 0) && address.isLoopback();
}

void NodeIdentitySteps::clearPrimaryAddressAfterDnsFailure(Node &node, const String &hostName, const InetAddress &current)
{
   ovlog_debug_tag(DEBUG_TAG_PRIMARY_ADDRESS, 4, L"DNS resolution failed for node %ls [%u] hostname %ls, clearing IP address %ls",
                   node.name, node.id, hostName.cstr(), current.toString().cstr());
   EventBuilder(SYS_DNS_RESOLUTION_FAILED, node.id).param(L"primaryHostName", hostName.cstr()).param(L"oldIpAddress", current).post();
   node.setPrimaryIPAddress(InetAddress());
   dropPrimaryAgentConnection(node);
}

// True when another node of the zone holds the address.
bool NodeIdentitySteps::isPrimaryAddressConflict(Node &node, const String &hostName, const InetAddress &address)
{
   std::shared_ptr<Node> holder = FindNodeByIP(node.getZoneUIN(), address);
   if ((holder == nullptr) || (holder->getId() == node.id))
      return false;
   ovlog_debug_tag(DEBUG_TAG_PRIMARY_ADDRESS, 4,
                   L"DNS resolved %ls to %ls for node %ls [%u], but this IP is already assigned to node %ls [%u]", hostName.cstr(),
                   address.toString().cstr(), node.name, node.id, holder->getName(), holder->getId());
   EventBuilder(SYS_DNS_RESOLVE_CONFLICT, node.id)
       .param(L"primaryHostName", hostName.cstr())
       .param(L"newIpAddress", address)
       .param(L"conflictingNodeName", holder->getName())
       .param(L"conflictingNodeId", holder->getId())
       .post();
   return true;
}

void Node::updatePrimaryIpAddr()
{
   String hostName = getPrimaryHostName();
   if (hostName.isEmpty() || IsServerFlagSet(AF_SHUTDOWN))
      return;
   InetAddress resolved = ResolveHostName(getZoneUIN(), hostName.cstr(), 0);
   InetAddress current = getPrimaryIpAddress();
   if (resolved.equals(current))
      return;

   if (!NodeIdentitySteps::isAcceptedPrimaryAddress(*this, resolved, hostName))
   {
      if (ConfigReadBoolean(L"Objects.Nodes.ClearIPAddressOnDNSFailure", false) && IsUsableUnicastAddress(current) && !resolved.isValid())
         NodeIdentitySteps::clearPrimaryAddressAfterDnsFailure(*this, hostName, current);
      return;
   }
   if (ConfigReadBoolean(L"Objects.Nodes.CheckIPConflictOnDNSResolve", false) && IsUsableUnicastAddress(resolved) &&
       NodeIdentitySteps::isPrimaryAddressConflict(*this, hostName, resolved))
      return;

   String oldText = current.toString();
   String newText = resolved.toString();
   ovlog_debug_tag(DEBUG_TAG_PRIMARY_ADDRESS, 4, L"IP address for node %ls [%u] changed from %ls to %ls", name, id, oldText.cstr(),
                   newText.cstr());
   EventBuilder(SYS_IP_ADDRESS_CHANGED, id).param(L"newIpAddress", resolved).param(L"oldIpAddress", current).post();
   if (oldText.equals(getName()))
      setName(newText.cstr());
   setPrimaryIPAddress(resolved);
   NodeIdentitySteps::dropPrimaryAgentConnection(*this);
}

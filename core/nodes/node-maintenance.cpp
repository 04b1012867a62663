// What a node does on the device for a client (wake it up, check a service
// through its agent) and how it forgets objects deleted around it.
#include "ovcore-classes-interface.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-nodes-node.h"
#include "node-change-internal.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovthreadpool.h>

#include <vector>

#define RELATIONS_DEBUG_TAG L"obj.relations"

static bool HasUnicastIPv4Address(const Interface &iface)
{
   InetAddressList addresses = iface.getIpAddressList();
   for (int i = 0; i < addresses.size(); i++)
   {
      const InetAddress &address = addresses.get(i);
      if ((address.getFamily() == AF_INET) && address.isValidUnicast())
         return true;
   }
   return false;
}

// Wake-on-LAN through the managed interfaces first, then the unmanaged
// ones: RCC_SUCCESS at the first that sends, else the last failure, or
// RCC_NO_WOL_INTERFACES without interfaces with an IPv4 address.
uint32_t Node::wakeUp()
{
   std::vector<std::shared_ptr<Interface>> managed, unmanaged;
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
   {
      auto &object = static_cast<NetObj &>(*child);
      if ((object.getObjectClass() != OBJECT_INTERFACE) || !HasUnicastIPv4Address(static_cast<Interface &>(object)))
         continue;
      auto iface = std::static_pointer_cast<Interface>(std::static_pointer_cast<NetObj>(child));
      (object.getStatus() == STATUS_UNMANAGED ? unmanaged : managed).push_back(iface);
   }
   uint32_t result = RCC_NO_WOL_INTERFACES;
   for (const auto *pass : {&managed, &unmanaged})
   {
      for (const std::shared_ptr<Interface> &iface : *pass)
      {
         result = iface->wakeUp();
         if (result == RCC_SUCCESS)
            return result;
      }
   }
   return result;
}

uint32_t Node::checkNetworkService(uint32_t *status, const InetAddress &address, int serviceType, uint16_t port, uint16_t protocol,
                                   const wchar_t *request, const wchar_t *response, uint32_t *responseTime)
{
   *responseTime = 0;
   if (((getCapabilities() & NC_IS_NATIVE_AGENT) == 0) || ((getState() & (DCSF_UNREACHABLE | NSF_AGENT_UNREACHABLE)) != 0))
      return ERR_NOT_CONNECTED;
   std::shared_ptr<AgentConnectionEx> connection = createAgentConnection();
   if (connection == nullptr)
      return ERR_NOT_CONNECTED;
   uint32_t rcc = connection->checkNetworkService(status, address, serviceType, port, protocol, request, response, responseTime);
   connection->disconnect();
   return rcc;
}

// Caller holds m_mutex and marks the node modified when it is true.
bool Node::clearDeletedReference(uint32_t &reference, const NetObj &object, const wchar_t *what)
{
   if (reference != object.getId())
      return false;
   reference = 0;
   ovlog_debug_tag(RELATIONS_DEBUG_TAG, 3, L"Node::onObjectDelete(%ls [%u]): %ls %ls [%u] deleted", name, id, what, object.getName(),
                   object.getId());
   return true;
}

void Node::onObjectDelete(const NetObj &object)
{
   bool snmpProxyDeleted, containerDeleted, cleared;
   {
      LockGuard guard(m_mutex);
      cleared = clearDeletedReference(m_pollerNode, object, L"poller node");
      snmpProxyDeleted = clearDeletedReference(m_proxies[ProxyKind::SNMP], object, L"SNMP proxy node");
      cleared |= clearDeletedReference(m_proxies[ProxyKind::AGENT], object, L"agent proxy node");
      cleared |= clearDeletedReference(m_proxies[ProxyKind::ICMP], object, L"ICMP proxy node");
      cleared |= clearDeletedReference(m_proxies[ProxyKind::ETHERNET_IP], object, L"EtherNet/IP proxy node");
      cleared |= clearDeletedReference(m_proxies[ProxyKind::MQTT], object, L"MQTT proxy node");
      cleared |= clearDeletedReference(m_proxies[ProxyKind::MODBUS], object, L"MODBUS proxy node");
      cleared |= clearDeletedReference(m_proxies[ProxyKind::SSH], object, L"SSH proxy node");
      cleared |= clearDeletedReference(m_proxies[ProxyKind::NETCONF], object, L"NETCONF proxy node");
      // A deleted VNC proxy would otherwise stay named, as no other proxy is.
      cleared |= clearDeletedReference(m_proxies[ProxyKind::VNC], object, L"VNC proxy node");
      containerDeleted = clearDeletedReference(m_placement.physicalContainer, object, L"physical container");
   }
   // Announced outside the mutex: the sessions' access checks climb the
   // parent lists.
   if (cleared || snmpProxyDeleted || containerDeleted)
      setModified(CHANGE_NODE_PROPERTIES);
   std::shared_ptr<Node> node = std::static_pointer_cast<Node>(self());
   if (snmpProxyDeleted)
   {
      uint32_t objectId = object.getId();
      ThreadPoolExecute(g_mainThreadPool, [node, objectId]() { NodeChangeSteps::onSnmpProxyChange(*node, objectId); });
   }
   if (containerDeleted)
      ThreadPoolExecuteSerialized(g_mainThreadPool, L"PhysicalBindingUpdate", [node]() { node->updatePhysicalContainerBinding(); });
   DataCollectionTarget::onObjectDelete(object);
}

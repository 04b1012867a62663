// Transports to a node's additional SNMP agents, found by their exact name.
#include "ovcore-configvars.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovsnmp-transport.h>
#include <ovsrv-snmp-proxy-transport.h>
#include <ovsrvflags.h>

#include <string>

#define SNMP_AGENT_DEBUG_TAG L"snmp"

// The lowest version a "SNMP.MinVersion" code lets through; 127 (above
// every version) for a code that names none.
static SNMP_Version MinimumSnmpVersion(int32_t code)
{
   switch (code)
   {
      case 0:
         return SNMP_VERSION_1;
      case 1:
         return SNMP_VERSION_2C;
      case 3:
         return SNMP_VERSION_3;
      default:
         return SNMP_VERSION_DEFAULT;
   }
}

// v1 and v2c agents take the context after "@" in the community.
static void AppendContextToCommunity(SNMP_SecurityContext *security, SNMP_Version version)
{
   const char *context = security->getContextName();
   if ((version == SNMP_VERSION_3) || (context == nullptr) || (*context == 0))
      return;
   std::string community = std::string(security->getCommunity()) + "@" + context;
   security->setCommunity(community.substr(0, 127).c_str());
}

SNMP_Transport *Node::createSnmpTransportForAgent(const wchar_t *agentName, bool *agentNotConfigured)
{
   if (agentNotConfigured != nullptr)
      *agentNotConfigured = false;
   if ((getFlags() & NF_DISABLE_SNMP) || (getStatus() == STATUS_UNMANAGED) || isDeleted() || IsServerFlagSet(AF_SHUTDOWN))
      return nullptr;

   InetAddress address;
   uint16_t port;
   SNMP_Version version;
   std::unique_ptr<SNMP_SecurityContext> security;
   {
      LockGuard guard(m_mutex);
      for (const AdditionalSnmpAgent &agent : m_additionalSnmpAgents)
      {
         if (wcscmp(agent.getName(), agentName) != 0)
            continue;
         address = agent.getAddress().isValidUnicast() ? agent.getAddress() : m_primaryIpAddress;
         port = agent.getPort();
         version = agent.getVersion();
         security = std::make_unique<SNMP_SecurityContext>(agent.getSecurityContext());
         break;
      }
   }
   if (security == nullptr)
   {
      if (agentNotConfigured != nullptr)
         *agentNotConfigured = true;
      ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 5, L"Node::createSnmpTransportForAgent(%ls [%u]): additional SNMP agent \"%ls\" is not configured",
                      getName(), id, agentName);
      return nullptr;
   }

   SNMP_Version minimum = MinimumSnmpVersion(getCustomAttributeAsInt32(L"SysConfig:SNMP.MinVersion", static_cast<int32_t>(g_snmpMinVersion)));
   if (version < minimum)
   {
      ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 5, L"Node::createSnmpTransportForAgent(%ls [%u]): SNMP version %d of agent \"%ls\" is below minimum %d",
                      getName(), id, static_cast<int>(version), agentName, static_cast<int>(minimum));
      return nullptr;
   }
   if (isPortBlocked(port, false))
   {
      ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 5, L"Node::createSnmpTransportForAgent(%ls [%u]): port %u blocked by port stop list", getName(), id,
                      static_cast<uint32_t>(port));
      return nullptr;
   }

   SNMP_Transport *transport = nullptr;
   uint32_t proxyId = getEffectiveSnmpProxy(ProxySelection::AVAILABLE);
   if (proxyId != 0)
   {
      auto proxy = (proxyId == id) ? std::static_pointer_cast<Node>(self()) : std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
      std::shared_ptr<AgentConnection> connection = (proxy != nullptr) ? proxy->acquireProxyConnection(SNMP_PROXY) : nullptr;
      if (connection == nullptr)
         return nullptr;
      transport = new SNMP_ProxyTransport(connection, (proxyId == id) ? InetAddress::LOOPBACK : address, port);
   }
   else
   {
      auto udp = new SNMP_UDPTransport();
      if (udp->createUDPTransport(address, port) != SNMP_ERR_SUCCESS)
      {
         delete udp;
         return nullptr;
      }
      transport = udp;
   }
   transport->setSnmpVersion(version);
   AppendContextToCommunity(security.get(), version);
   transport->setSecurityContext(security.release());
   return transport;
}

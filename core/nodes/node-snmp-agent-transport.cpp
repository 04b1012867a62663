// Transports to a node's additional SNMP agents, found by their exact name.
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-node.h"
#include "node-access-internal.h"

#include <ovlog.h>
#include <ovsnmp-transport.h>
#include <ovsrvflags.h>

#include <string>

#define SNMP_AGENT_DEBUG_TAG L"snmp"

// v1 and v2c agents take the context after "@" in the community.
static void AppendContextToCommunity(SNMP_SecurityContext *security, SNMP_Version version)
{
   const char *context = security->getContextName();
   if ((version == SNMP_VERSION_3) || (context == nullptr) || (*context == 0))
      return;
   std::string community = std::string(security->getCommunity()) + "@" + context;
   security->setCommunity(community.substr(0, 127).c_str());
}

// A transport to the additional SNMP agent of that exact name, through
// the node's SNMP proxy when it has one; null when SNMP is off for the
// node, the agent's version is below the minimum or its port blocked, or
// (with *agentNotConfigured set, which may be null) no agent has the
// name. Owned by the caller.
SNMP_Transport *Node::createSnmpTransportForAgent(const wchar_t *agentName, bool *agentNotConfigured)
{
   if (agentNotConfigured != nullptr)
      *agentNotConfigured = false;
   if (!NodeAccessSteps::isSnmpAccessAllowed(*this))
      return nullptr;

   InetAddress address;
   uint16_t port;
   SNMP_Version version;
   std::unique_ptr<SNMP_SecurityContext> security;
   std::string codepage;
   {
      LockGuard guard(m_mutex);
      for (const AdditionalSnmpAgent &agent : m_snmp.additionalAgents)
      {
         if (wcscmp(agent.getName(), agentName) != 0)
            continue;
         address = agent.getAddress().isValidUnicast() ? agent.getAddress() : m_primaryIpAddress;
         port = agent.getPort();
         version = agent.getVersion();
         security = std::make_unique<SNMP_SecurityContext>(agent.getSecurityContext());
         break;
      }
      codepage = (m_snmp.codepage[0] != 0) ? m_snmp.codepage : g_snmpCodepage;
   }
   if (security == nullptr)
   {
      if (agentNotConfigured != nullptr)
         *agentNotConfigured = true;
      ovlog_debug_tag(SNMP_AGENT_DEBUG_TAG, 5, L"Node::createSnmpTransportForAgent(%ls [%u]): additional SNMP agent \"%ls\" is not configured",
                      getName(), id, agentName);
      return nullptr;
   }

   SNMP_Version minimum = getSnmpMinVersion();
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

   std::unique_ptr<SNMP_Transport> transport = NodeAccessSteps::createSnmpTransportInternal(*this, address, port, false, nullptr, nullptr);
   if (transport == nullptr)
      return nullptr;
   transport->setSnmpVersion(version);
   transport->setCodepage(codepage.c_str());
   AppendContextToCommunity(security.get(), version);
   transport->setSecurityContext(security.release());
   return transport.release();
}

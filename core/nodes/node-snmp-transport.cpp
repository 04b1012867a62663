// The SNMP transport to a node's agent: the checks that keep the server
// off an agent it must not ask (unknown community, disabled or unmanaged
// node, blocked port, a version below the allowed minimum), the path to it
// (direct or through the SNMP proxy's agent) and the credentials it is
// asked with.
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-credentials.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "node-access-internal.h"

#include <ovlog.h>
#include <ovsrv-snmp-proxy-transport.h>
#include <ovsrvflags.h>

#include <string>

#define DEBUG_TAG_SNMP_TRANSPORT L"snmp"

std::string Node::getSnmpCodepage() const
{
   LockGuard guard(m_mutex);
   return (m_snmp.codepage[0] != 0) ? m_snmp.codepage : g_snmpCodepage;
}

// The longest community an agent is sent, context suffix included.
static const size_t MAX_COMMUNITY_WITH_CONTEXT = 127;

// The oldest version the node may be asked in: "SysConfig:SNMP.MinVersion"
// or the server's "SNMP.MinVersion"; SNMP_VERSION_DEFAULT, above every
// version, when the setting names none.
SNMP_Version Node::getSnmpMinVersion() const
{
   int32_t setting = getCustomAttributeAsInt32(L"SysConfig:SNMP.MinVersion", static_cast<int32_t>(g_snmpMinVersion));
   switch (setting)
   {
      case SNMP_VERSION_1:
      case SNMP_VERSION_2C:
      case SNMP_VERSION_3:
         return static_cast<SNMP_Version>(setting);
      default:
         return SNMP_VERSION_DEFAULT;
   }
}

// The poller hears why the proxy could not carry the request, judged by
// what its own polls last found.
static void ReportUnusableSnmpProxy(Node *node, const Node &proxy)
{
   uint32_t state = proxy.getState();
   if (state & DCSF_UNREACHABLE)
      node->sendPollerMsg(L"\x7F"
                          L"e   Cannot reach SNMP agent - SNMP proxy %ls is down\r\n",
                          proxy.getName());
   else if ((state & NSF_AGENT_UNREACHABLE) && (proxy.getCapabilities() & NC_IS_NATIVE_AGENT))
      node->sendPollerMsg(L"\x7F"
                          L"e   Cannot reach SNMP agent - agent on SNMP proxy %ls is unreachable\r\n",
                          proxy.getName());
   else
      node->sendPollerMsg(L"\x7F"
                          L"e   Cannot reach SNMP agent - cannot establish connection to SNMP proxy %ls\r\n",
                          proxy.getName());
}

std::unique_ptr<SNMP_Transport> NodeAccessSteps::createSnmpTransportInternal(Node &node, const InetAddress &address, uint16_t port,
                                                                             bool reportProxyProblems, uint32_t *proxyIdOut,
                                                                             bool *proxyFailedOut)
{
   uint32_t proxyId = node.getEffectiveProxy(ProxyKind::SNMP, ProxySelection::AVAILABLE);
   if (proxyIdOut != nullptr)
      *proxyIdOut = proxyId;
   if (proxyId == 0)
   {
      auto udp = std::make_unique<SNMP_UDPTransport>();
      if (udp->createUDPTransport(address, port) != SNMP_ERR_SUCCESS)
         return nullptr;
      return udp;
   }

   bool isOwnProxy = (proxyId == node.id);
   std::shared_ptr<Node> proxy =
       isOwnProxy ? std::static_pointer_cast<Node>(node.self()) : std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   if (proxy == nullptr)
   {
      if (proxyFailedOut != nullptr)
         *proxyFailedOut = true;
      if (reportProxyProblems)
         node.sendPollerMsg(L"\x7F"
                            L"e   Cannot reach SNMP agent - SNMP proxy node [%u] does not exist\r\n",
                            proxyId);
      ovlog_debug_tag(DEBUG_TAG_SNMP_TRANSPORT, 5, L"Node::createSnmpTransport(%ls [%u]): SNMP proxy node [%u] does not exist", node.name,
                      node.id, proxyId);
      return nullptr;
   }
   std::shared_ptr<AgentConnection> connection = proxy->acquireProxyConnection(SNMP_PROXY, false);
   if (connection == nullptr)
   {
      if (proxyFailedOut != nullptr)
         *proxyFailedOut = true;
      if (reportProxyProblems)
         ReportUnusableSnmpProxy((&node), *proxy);
      ovlog_debug_tag(DEBUG_TAG_SNMP_TRANSPORT, 5, L"Node::createSnmpTransport(%ls [%u]): cannot acquire connection to SNMP proxy %ls [%u]",
                      node.name, node.id, proxy->getName(), proxyId);
      return nullptr;
   }
   // Its own agent reaches the node's SNMP agent on the same host.
   bool toLoopback = isOwnProxy && address.equals(node.getPrimaryIpAddress());
   return std::make_unique<SNMP_ProxyTransport>(connection, toLoopback ? InetAddress::LOOPBACK : address, port);
}

bool NodeAccessSteps::isSnmpAccessAllowed(const Node &node)
{
   return !(node.getFlags() & NF_DISABLE_SNMP) && (node.getStatus() != STATUS_UNMANAGED) && !IsServerFlagSet(AF_SHUTDOWN) &&
          !node.isDeleteInitiated() && !node.isDeleted();
}

// Called under the node's mutex.
SNMP_SecurityContext *NodeAccessSteps::transportSecurityContext(const Node &node, SNMP_Version version, const char *context,
                                                                const char *community)
{
   if ((context == nullptr) || (*context == 0))
      return (community != nullptr) ? new SNMP_SecurityContext(community) : new SNMP_SecurityContext(node.m_snmp.security);
   if (version == SNMP_VERSION_3)
   {
      auto security = new SNMP_SecurityContext(node.m_snmp.security);
      security->setContextName(context);
      return security;
   }
   std::string withContext = std::string((community != nullptr) ? community : node.m_snmp.security.getCommunity()) + "@" + context;
   return new SNMP_SecurityContext(withContext.substr(0, MAX_COMMUNITY_WITH_CONTEXT).c_str());
}

// A transport to the node's SNMP agent on its primary address, through
// its SNMP proxy when it has one; port 0 and SNMP_VERSION_DEFAULT take
// the node's own settings. A context name (UTF-8) reaches the agent as
// the v3 context, or after "@" in the community of v1 and v2c; a
// community replaces the node's own and must be in the zone's or the
// global list. Null for an unknown community, a node with SNMP disabled,
// unmanaged or being deleted, a port on the stop list, a version below
// getSnmpMinVersion, during shutdown, or when the agent cannot be
// reached. proxyIdOut gets the proxy asked (0: direct) and
// proxyFailedOut whether it failed; either may be null.
std::unique_ptr<SNMP_Transport> Node::createSnmpTransport(uint16_t port, SNMP_Version version, const char *context, const char *community,
                                                          bool reportProxyProblems, uint32_t *proxyIdOut, bool *proxyFailedOut)
{
   if (proxyIdOut != nullptr)
      *proxyIdOut = 0;
   if (proxyFailedOut != nullptr)
      *proxyFailedOut = false;
   if ((community != nullptr) && !IsKnownCommunity(getZoneUIN(), community))
      return nullptr;
   if (!NodeAccessSteps::isSnmpAccessAllowed(*this))
      return nullptr;

   uint16_t effectivePort = (port != 0) ? port : getSnmpPort();
   if (isPortBlocked(effectivePort, false))
   {
      ovlog_debug_tag(DEBUG_TAG_SNMP_TRANSPORT, 5, L"Node::createSnmpTransport(%ls [%u]): port %u blocked by port stop list", name, id,
                      effectivePort);
      return nullptr;
   }
   std::unique_ptr<SNMP_Transport> transport = NodeAccessSteps::createSnmpTransportInternal(
       *this, getPrimaryIpAddress(), effectivePort, reportProxyProblems, proxyIdOut, proxyFailedOut);
   if (transport == nullptr)
      return nullptr;

   // Custom attributes are read before the node's mutex is taken.
   SNMP_Version minVersion = getSnmpMinVersion();
   LockGuard guard(m_mutex);
   SNMP_Version effectiveVersion = (version != SNMP_VERSION_DEFAULT) ? version : m_snmp.version;
   if (effectiveVersion < minVersion)
   {
      ovlog_debug_tag(DEBUG_TAG_SNMP_TRANSPORT, 5, L"Node::createSnmpTransport(%ls [%u]): effective SNMP version %d is below minimum %d", name,
                      id, effectiveVersion, minVersion);
      return nullptr;
   }
   transport->setSnmpVersion(effectiveVersion);
   transport->setCodepage((m_snmp.codepage[0] != 0) ? m_snmp.codepage : g_snmpCodepage);
   transport->setSecurityContext(NodeAccessSteps::transportSecurityContext(*this, effectiveVersion, context, community));
   return transport;
}

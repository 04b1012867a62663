// The reachability probe of a discovered address: ICMP, then the agent,
// SNMP and SSH, each directly or through the zone's proxy node.
#include "ovcore-classes-zone.h"
#include "ovcore-comm-agent-connection.h"
#include "ovcore-comm-snmp.h"
#include "ovcore-nodes-ssh-vnc.h"
#include "ovcore-comm-tunnels.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-dblock.h"
#include "ovcore-kernel-ndd.h"
#include "ovcore-kernel-server-key.h"
#include "ovcore-nodes-credentials.h"
#include "ovcore-nodes-discovery-probe.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects.h"
#include "ovcore-topology-discovery-credentials.h"

#include <ovlog.h>
#include <ovping.h>
#include <ovshutdown.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>

#include <algorithm>
#include <cwchar>

#define DISCOVERY_PROBE_TAG L"poll.discovery"

namespace
{
std::shared_ptr<Node> ZoneProxyNode(int32_t zoneUIN, uint32_t *proxyId)
{
   *proxyId = 0;
   if (!IsServerFlagSet(AF_ENABLE_ZONING) || (zoneUIN == 0))
      return nullptr;
   std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
   if (zone == nullptr)
      return nullptr;
   *proxyId = zone->getProxyNodeId(nullptr, false);
   return std::static_pointer_cast<Node>(FindObjectById(*proxyId, OBJECT_NODE));
}

// The whole value a decimal number from 0 to 9999.
bool IsPingAnswer(const wchar_t *value)
{
   if (*value == 0)
      return false;
   wchar_t *end;
   long rtt = wcstol(value, &end, 10);
   return (*end == 0) && iswdigit(value[0]) && (rtt >= 0) && (rtt <= 9999);
}

bool PingThroughProxy(const Node &proxy, const InetAddress &address)
{
   if (((proxy.getCapabilities() & NC_IS_NATIVE_AGENT) == 0) || (proxy.getState() & NSF_AGENT_UNREACHABLE))
      return false;
   std::shared_ptr<AgentConnectionEx> connection = const_cast<Node &>(proxy).createAgentConnection();
   if (connection == nullptr)
      return false;
   wchar_t parameter[128], value[64];
   swprintf(parameter, 128, L"Icmp.Ping(%ls)", address.toString().cstr());
   return (connection->getParameter(parameter, value, 64) == ERR_SUCCESS) && IsPingAnswer(value);
}

bool PingDirectly(const InetAddress &address)
{
   uint32_t size = static_cast<uint32_t>(std::clamp(ConfigReadInt(L"ICMP.PingSize", 46), 28, 8192));
   uint32_t timeout = static_cast<uint32_t>(ConfigReadInt(L"ICMP.PingTimeout", 1500));
   return IcmpPing(address, 3, timeout, nullptr, size, false) == 0;
}

bool IsAuthError(uint32_t error)
{
   return (error == ERR_AUTH_REQUIRED) || (error == ERR_AUTH_FAILED);
}

// Port 4700 first; the zone's other agent ports only when 4700 cannot be
// reached at all, since an agent that asks for authentication is the one.
bool ConnectOnSomePort(AgentConnectionEx *connection, int32_t zoneUIN, uint32_t *error, uint16_t *connectedPort)
{
   *connectedPort = 4700;
   if (connection->connect(g_serverKey, error, nullptr, g_serverId))
      return true;
   if ((*error != ERR_REMOTE_CONNECT_FAILED) && (*error != ERR_CONNECT_FAILED))
      return false;
   for (uint16_t port : GetWellKnownPorts(L"agent", zoneUIN))
   {
      if (IsShutdownInProgress())
         break;
      if (port == 4700)
         continue;
      connection->setPort(port);
      *connectedPort = port;
      if (connection->connect(g_serverKey, error, nullptr, g_serverId))
         return true;
      if (IsAuthError(*error))
         return false;
   }
   connection->setPort(4700);
   *connectedPort = 4700;
   return false;
}

bool ProbeAgent(DiscoveredAddress *record, const std::shared_ptr<Node> &proxy, bool fullCheck, bool offerSecrets)
{
   std::shared_ptr<AgentConnectionEx> connection = AgentProbeConnection(record->ipAddr, proxy);
   uint32_t error = ERR_SUCCESS;
   uint16_t port;
   bool connected = ConnectOnSomePort(connection.get(), record->zoneUIN, &error, &port);
   String acceptedSecret;
   if (!connected && IsAuthError(error) && offerSecrets)
   {
      std::vector<String> secrets = GetSharedSecrets((proxy != nullptr) ? proxy->getZoneUIN() : 0);
      if (!secrets.empty() && !IsShutdownInProgress())
      {
         connection->setSharedSecret(secrets.front().cstr());
         connected = connection->connect(g_serverKey, &error, nullptr, g_serverId);
         acceptedSecret = secrets.front();
      }
   }
   if (!connected)
   {
      ovlog_debug_tag(DISCOVERY_PROBE_TAG, 4, L"HostIsReachable(%ls): agent connection check failed with error %u (%ls)%ls%ls",
                      record->ipAddr.toString().cstr(), error, AgentErrorCodeToText(error), (proxy != nullptr) ? L", proxy node " : L"",
                      (proxy != nullptr) ? proxy->getName() : L"");
      return false;
   }
   if (fullCheck)
   {
      wcsncpy(record->agentSecret, acceptedSecret.cstr(), 88);
      record->agentConnection = connection;
      record->agentPort = port;
   }
   return true;
}

bool ProbeSnmp(DiscoveredAddress *record, uint32_t proxyId, bool fullCheck)
{
   StringList testOids;
   testOids.add(L".1.3.6.1.2.1.1.2.0");
   testOids.add(L".1.3.6.1.2.1.1.1.0");
   GetDriverTestOIDs(&testOids);
   SNMP_Version version = SNMP_VERSION_DEFAULT;
   std::unique_ptr<SNMP_Transport> transport(SnmpCheckCommSettings(proxyId, record->ipAddr, &version, 0,
                                                                   GetWellKnownPorts(L"snmp", record->zoneUIN), nullptr, testOids,
                                                                   record->zoneUIN, true, true, SNMP_VERSION_1));
   if (transport == nullptr)
      return false;
   if (fullCheck)
   {
      transport->setSnmpVersion(version);
      if (transport->getSecurityContext() != nullptr)
         record->snmpSecurity = std::make_unique<SNMP_SecurityContext>(*transport->getSecurityContext());
      record->snmpVersion = version;
      record->snmpPort = transport->getPort();
      record->snmpTransport = std::move(transport);
   }
   return true;
}

bool ProbeSsh(DiscoveredAddress *record, uint32_t proxyId, bool fullCheck)
{
   SSHCredentials credentials = {};
   uint16_t port = 0;
   if (!SSHCheckCommSettings(proxyId, record->ipAddr, record->zoneUIN, &credentials, &port))
      return false;
   if (fullCheck)
   {
      wcsncpy(record->sshLogin, credentials.login, 63);
      wcsncpy(record->sshPassword, credentials.password, 255);
      record->sshKeyId = credentials.keyId;
      record->sshPort = port;
   }
   return true;
}
} // namespace

std::shared_ptr<AgentConnectionEx> AgentProbeConnection(const InetAddress &address, const std::shared_ptr<Node> &proxy)
{
   auto connection = std::make_shared<AgentConnectionEx>(0, address, 4700, nullptr, true);
   if (proxy != nullptr)
   {
      std::shared_ptr<AgentTunnel> tunnel = GetTunnelForNode(proxy->getId());
      String secret = proxy->getSharedSecret();
      if (tunnel != nullptr)
         connection->setProxy(tunnel, secret.cstr());
      else
         connection->setProxy(proxy->getPrimaryIpAddress(), proxy->getAgentPort(), secret.cstr());
   }
   connection->setCommandTimeout(static_cast<uint32_t>(std::max(ConfigReadInt(L"Agent.CommandTimeout", 4000), 500)));
   connection->setConnectionTimeout(static_cast<uint32_t>(std::max(ConfigReadInt(L"Agent.ConnectionTimeout", 5000), 100)));
   connection->setConnectionRetries(static_cast<uint32_t>(std::clamp(ConfigReadInt(L"Agent.ConnectionRetries", 0), 0, 100)));
   return connection;
}

bool HostIsReachable(DiscoveredAddress *record, bool fullCheck)
{
   const String address = record->ipAddr.toString();
   uint32_t proxyId;
   std::shared_ptr<Node> proxy = ZoneProxyNode(record->zoneUIN, &proxyId);
   bool pingedDirectly = (proxyId == 0);
   bool reachable = pingedDirectly ? PingDirectly(record->ipAddr) : ((proxy != nullptr) && PingThroughProxy(*proxy, record->ipAddr));
   if (reachable && !fullCheck)
      return true;

   bool offerCredentials = MayOfferStoredCredentials(*record);
   if (!offerCredentials)
      ovlog_debug_tag(DISCOVERY_PROBE_TAG, 4, L"HostIsReachable(%ls): address from %ls outside the discovery address range, stored credentials withheld",
                      address.cstr(), GetDiscoveredAddressSourceTypeAsText(record->sourceType));

   if (IsServerFlagSet(AF_DISABLE_AGENT_PROBE))
      ovlog_debug_tag(DISCOVERY_PROBE_TAG, 4, L"HostIsReachable(%ls): agent connection probe disabled", address.cstr());
   else if (ProbeAgent(record, proxy, fullCheck, offerCredentials))
      reachable = true;

   if (fullCheck || !reachable)
   {
      if (IsServerFlagSet(AF_DISABLE_SNMP_V1_PROBE) && IsServerFlagSet(AF_DISABLE_SNMP_V2_PROBE) && IsServerFlagSet(AF_DISABLE_SNMP_V3_PROBE))
         ovlog_debug_tag(DISCOVERY_PROBE_TAG, 4, L"HostIsReachable(%ls): all SNMP probes disabled", address.cstr());
      else if (offerCredentials && ProbeSnmp(record, proxyId, fullCheck))
         reachable = true;
   }

   if (fullCheck || !reachable)
   {
      if (IsServerFlagSet(AF_DISABLE_SSH_PROBE))
      {
         ovlog_debug_tag(DISCOVERY_PROBE_TAG, 4, L"HostIsReachable(%ls): SSH connection probe disabled", address.cstr());
         return reachable;
      }
      if (offerCredentials && ProbeSsh(record, pingedDirectly ? g_dwMgmtNode : proxyId, fullCheck))
         reachable = true;
   }
   return reachable;
}

// The configuration poll's agent probe, on a link of its own: the agent's
// port and shared secret when the stored ones do not work, then what the
// agent reports about itself and its host and which of its services exist.
#include "agent-timeouts.h"
#include "ovcore-comm-tunnels.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-dblock.h"
#include "ovcore-dc-services-winperf.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-kernel-config.h"
#include "ovcore-config-tools-user-agent.h"
#include "ovcore-kernel-server-key.h"
#include "ovcore-nodes-agent-config-cache.h"
#include "ovcore-nodes-credentials.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes.h"
#include "ovcore-objects-usable-address.h"
#include "node-conf-poll-internal.h"
#include "node-agent-link-internal.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovheap.h>
#include <ovlog.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvflags.h>
#include <ovstrlist.h>

#include <cwctype>

#define AGENT_PROBE_TAG L"poll.conf"

// Where the probe asks the agent: the primary address, or the configured
// external name of the server's own agent. Loopback serves agents beside
// the server, as for the node's own connection.
static bool ProbeAddress(const Node &node, InetAddress *address)
{
   *address = node.getPrimaryIpAddress();
   if ((node.getCapabilities() & NC_IS_LOCAL_MGMT) && (g_mgmtAgentAddress[0] != 0))
   {
      InetAddress resolved = InetAddress::resolveHostName(g_mgmtAgentAddress);
      if (resolved.isValid())
      {
         ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls [%u]): using external agent address %ls", node.getName(), node.getId(),
                         g_mgmtAgentAddress);
         *address = resolved;
      }
      else
      {
         ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls [%u]): cannot resolve external agent address %ls", node.getName(), node.getId(),
                         g_mgmtAgentAddress);
      }
   }
   return address->isLoopback() || IsUsableUnicastAddress(*address);
}

static bool IsPortAnswer(uint32_t error)
{
   return (error == ERR_SUCCESS) || (error == ERR_AUTH_REQUIRED) || (error == ERR_AUTH_FAILED);
}

// Tries the zone's well-known agent ports after the stored one refused the
// connection; the first port an agent answers on becomes the node's.
static bool DiscoverAgentPort(Node *node, AgentConnection *connection, uint32_t *error)
{
   ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPollAgent(%ls): Orvane agent not connected on port %i", node->getName(), node->getAgentPort());
   for (uint16_t port : GetWellKnownPorts(L"agent", node->getZoneUIN()))
   {
      ovlog_debug_tag(AGENT_PROBE_TAG, 6, L"ConfPollAgent(%ls): re-checking connection on port %d", node->getName(), port);
      connection->setPort(port);
      connection->connect(g_serverKey, error, nullptr, 0);
      if (IsPortAnswer(*error))
      {
         node->setAgentPort(port);
         node->sendPollerMsg(L"   Orvane agent detected on port %d\r\n", port);
         ovlog_debug_tag(AGENT_PROBE_TAG, 6, L"ConfPollAgent(%ls): Orvane agent connected on port %d", node->getName(), port);
         return true;
      }
      ovlog_debug_tag(AGENT_PROBE_TAG, 6, L"ConfPollAgent(%ls): Orvane agent couldn't connect on port %d", node->getName(), port);
   }
   return false;
}

// Only the first of the zone's secrets is tried, and only where the node
// may be offered them: a wrong secret counts against the server at the agent.
static void DiscoverSharedSecret(Node *node, AgentConnection *connection, uint32_t *error)
{
   if (!node->mayOfferStoredCredentials())
      return;
   std::vector<String> secrets = GetSharedSecrets(node->getZoneUIN());
   if (secrets.empty() || IsServerFlagSet(AF_SHUTDOWN))
      return;
   connection->setSharedSecret(secrets[0]);
   if (connection->connect(g_serverKey, error, nullptr, 0))
   {
      node->setSharedSecret(secrets[0].left(88));
      ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): checking for Orvane agent - shared secret changed to system default",
                      node->getName());
   }
}

// The configuration poll's probes, each called by the poll without the
// node's mutex held; each is true when it changed a property to save.
// The agent probe finds the agent's port and secret on its own link; the
// SNMP probe the version, port and credentials, the device driver and
// the SNMP capabilities; the others SSH (with SM-CLP), NETCONF, VNC,
// EtherNet/IP and Modbus TCP access.
bool Node::confPollAgent()
{
   ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): checking for Orvane agent Flags={%08X} StateFlags={%08X} RuntimeFlags={%08X}", name,
                   getFlags(), getState(), getRuntimeFlags());
   uint32_t flags = getFlags();
   if (((getCapabilities() & NC_IS_NATIVE_AGENT) && (getState() & NSF_AGENT_UNREACHABLE)) || (flags & NF_DISABLE_AGENT))
   {
      const wchar_t *how = (flags & NF_DISABLE_AGENT) ? L"disabled" : L"not possible";
      sendPollerMsg(L"   Orvane agent polling is %ls\r\n", how);
      ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): agent polling is %ls", name, how);
      return false;
   }
   sendPollerMsg(L"   Checking Orvane agent...\r\n");
   std::shared_ptr<AgentConnectionEx> connection = NodeConfPollSteps::probeAgentConnection(*this);
   if (connection == nullptr)
      return false;
   ApplyNodeAgentTimeouts(connection.get());

   ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): checking for Orvane agent - connecting", name);
   uint32_t error = ERR_SUCCESS;
   connection->connect(g_serverKey, &error, nullptr, 0);
   bool changed = false;
   if ((error == ERR_CONNECT_FAILED) || (error == ERR_REMOTE_CONNECT_FAILED))
      changed = DiscoverAgentPort(this, connection.get(), &error);
   if ((error == ERR_AUTH_REQUIRED) || (error == ERR_AUTH_FAILED))
      DiscoverSharedSecret(this, connection.get(), &error);
   if (error != ERR_SUCCESS)
   {
      ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): checking for Orvane agent - failed to connect (%ls)", name,
                      AgentErrorCodeToText(error));
      sendPollerMsg(L"   Cannot connect to Orvane agent (%ls)\r\n", AgentErrorCodeToText(error));
   }
   else
   {
      ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): checking for Orvane agent - connected", name);
      bool restored;
      {
         LockGuard guard(m_mutex);
         m_capabilities |= NC_IS_NATIVE_AGENT;
         restored = (m_state & NSF_AGENT_UNREACHABLE) != 0;
         m_state &= ~NSF_AGENT_UNREACHABLE;
      }
      if (restored)
      {
         EventBuilder(SYS_AGENT_OK, id).post();
         sendPollerMsg(L"\x7Fi"
                       L"   Connectivity with Orvane agent restored\r\n");
      }
      else
      {
         sendPollerMsg(L"\x7Fi"
                       L"   Orvane agent is active\r\n");
      }
      changed |= NodeConfPollSteps::updateAgentIdentity(*this, connection.get());
      NodeConfPollSteps::cacheAgentConfiguration(*this, connection.get());
      changed |= NodeConfPollSteps::readAgentServices(*this, connection.get());
      uint32_t rcc = connection->setServerId(g_serverId);
      if (rcc == ERR_SUCCESS)
      {
         checkAgentPolicyBinding(connection);
         if (getCapabilities() & NC_HAS_USER_AGENT)
            NodeConfPollSteps::syncUserAgentNotifications(*this, connection.get());
      }
      else
         ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): cannot set server ID (%ls)", name, AgentErrorCodeToText(rcc));
   }
   ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): checking for Orvane agent - finished", name);
   connection->disconnect();
   return changed;
}

std::shared_ptr<AgentConnectionEx> NodeConfPollSteps::probeAgentConnection(Node &node)
{
   std::shared_ptr<AgentTunnel> tunnel = GetTunnelForNode(node.id);
   if (tunnel != nullptr)
      return NodeAgentLinkSteps::newTunnelAgentConnection(node, tunnel);
   if (node.getFlags() & NF_AGENT_OVER_TUNNEL_ONLY)
   {
      node.sendPollerMsg(L"\x7F"
                         L"e   Direct agent connection is disabled and there are no active tunnels\r\n");
      ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): direct agent connection is disabled and there are no active tunnels", node.name);
      return nullptr;
   }
   InetAddress address;
   if (!ProbeAddress(node, &address))
   {
      node.sendPollerMsg(L"\x7F"
                         L"e   Node primary IP is invalid and there are no active tunnels\r\n");
      ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): node primary IP is invalid and there are no active tunnels", node.name);
      return nullptr;
   }
   std::shared_ptr<AgentConnectionEx> connection = NodeAgentLinkSteps::newDirectAgentConnection(node, address);
   NodeAgentLinkSteps::setAgentProxy(node, connection.get());
   return connection;
}

void NodeConfPollSteps::cacheAgentConfiguration(Node &node, AgentConnection *connection)
{
   char *content = nullptr;
   if (connection->readConfigFile(&content) == ERR_SUCCESS)
      node.updateAgentConfigCache(AGENT_CONFIG_MAIN, content);
   MemFree(content);
   content = nullptr;
   if (connection->readEffectiveConfig(&content) == ERR_SUCCESS)
      node.updateAgentConfigCache(AGENT_CONFIG_EFFECTIVE, content);
   MemFree(content);
}

// The field takes the value when it is another; true then.
static bool StoreText(String *field, const wchar_t *value)
{
   if (field->equals(value))
      return false;
   *field = value;
   return true;
}

static bool ReadMetric(AgentConnection *connection, const wchar_t *name, wchar_t *buffer, size_t size)
{
   return connection->getParameter(name, buffer, size) == ERR_SUCCESS;
}

static int HexDigitValue(wchar_t ch)
{
   return iswdigit(ch) ? (ch - L'0') : (towupper(ch) - L'A' + 10);
}

// Up to 20 bytes of the text's hexadecimal digit pairs; the rest zero.
static NodeHardwareId ParseHardwareId(const wchar_t *text)
{
   uint8_t bytes[HARDWARE_ID_LENGTH] = {};
   for (size_t i = 0; (i < HARDWARE_ID_LENGTH) && iswxdigit(text[2 * i]) && iswxdigit(text[2 * i + 1]); i++)
      bytes[i] = static_cast<uint8_t>(HexDigitValue(text[2 * i]) * 16 + HexDigitValue(text[2 * i + 1]));
   return NodeHardwareId(bytes, HARDWARE_ID_LENGTH);
}

bool NodeConfPollSteps::updateAgentIdentity(Node &node, AgentConnection *connection)
{
   bool changed = false;
   wchar_t buffer[256];
   if (ReadMetric(connection, L"Agent.Version", buffer, 64))
   {
      LockGuard guard(node.m_mutex);
      if (StoreText(&node.m_agentState.version, buffer))
      {
         node.sendPollerMsg(L"   Orvane agent version changed to %ls\r\n", buffer);
         changed = true;
      }
   }
   // A reply that is not a UUID says nothing of the agent: the stored id
   // stays.
   if (ReadMetric(connection, L"Agent.ID", buffer, 256))
   {
      uuid agentId = uuid::parse(buffer);
      uuid oldAgentId = node.getAgentId();
      if (!agentId.isNull() && !agentId.equals(oldAgentId))
      {
         EventBuilder(SYS_AGENT_ID_CHANGED, node.id)
             .param(L"oldAgentId", oldAgentId.toString().cstr())
             .param(L"newAgentId", agentId.toString().cstr())
             .post();
         node.setAgentId(agentId);
         node.sendPollerMsg(L"   Orvane agent ID changed to %ls\r\n", agentId.toString().cstr());
         changed = true;
      }
   }
   wchar_t platform[64] = L"";
   bool platformRead = ReadMetric(connection, L"System.PlatformName", platform, 64);
   if (platformRead)
   {
      LockGuard guard(node.m_mutex);
      changed |= StoreText(&node.m_agentState.agentPlatformName, platform);
   }
   wchar_t osPlatform[64] = L"";
   const wchar_t *platformName =
       ReadMetric(connection, L"System.OSPlatformName", osPlatform, 64) ? osPlatform : (platformRead ? platform : nullptr);
   if (platformName != nullptr)
   {
      LockGuard guard(node.m_mutex);
      if (StoreText(&node.m_agentState.platformName, platformName))
      {
         node.sendPollerMsg(L"   Platform name changed to %ls\r\n", platformName);
         changed = true;
      }
   }
   if (ReadMetric(connection, L"System.HardwareId", buffer, 256))
   {
      NodeHardwareId hardwareId = ParseHardwareId(buffer);
      LockGuard guard(node.m_mutex);
      if (!node.m_hardwareId.equals(hardwareId))
      {
         node.m_hardwareId = hardwareId;
         node.sendPollerMsg(L"   Hardware ID changed to %ls\r\n", buffer);
         changed = true;
      }
   }
   return changed;
}

// Whether a catalogue names the 64-bit interface byte counter.
static bool HasBytesIn64(const ObjectArray<AgentParameterDefinition> *metrics)
{
   for (int i = 0; (metrics != nullptr) && (i < metrics->size()); i++)
      if (wcscasecmp(metrics->get(i)->getName(), L"Net.Interface.BytesIn64(*)") == 0)
         return true;
   return false;
}

bool NodeConfPollSteps::readAgentServices(Node &node, AgentConnection *connection)
{
   bool changed = false;
   wchar_t buffer[256];
   if (ReadMetric(connection, L"Net.IP.Forwarding", buffer, 16))
      node.updateCapabilities(NC_IS_ROUTER, wcstol(buffer, nullptr, 10) != 0);
   bool use64BitCounters = !ReadMetric(connection, L"Net.Interface.64BitCounters", buffer, 256) || (wcstol(buffer, nullptr, 10) != 0);

   ObjectArray<AgentParameterDefinition> *metrics = nullptr;
   ObjectArray<AgentListDefinition> *lists = nullptr;
   ObjectArray<AgentTableDefinition> *tables = nullptr;
   uint32_t rcc = connection->getSupportedParameters(&metrics, &lists, &tables);
   if (rcc == ERR_SUCCESS)
   {
      bool ifxCounters = use64BitCounters && HasBytesIn64(metrics);
      node.setAgentCatalogue(metrics, lists, tables);
      node.updateCapabilities(NC_HAS_AGENT_IFXCOUNTERS, ifxCounters);
   }
   else
   {
      ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): AgentConnection::getSupportedParameters() failed: rcc=%u", node.name, rcc);
   }

   updateAIToolsSchema(node, connection);

   StringList *services = nullptr;
   rcc = connection->getList(L"System.Services", &services);
   if (rcc == ERR_UNKNOWN_METRIC)
   {
      ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): service manager interface is not supported by agent", node.name);
      changed |= node.updateCapabilities(NC_HAS_SERVICE_MANAGER, false);
   }
   else if (rcc == ERR_SUCCESS)
   {
      delete services;
      changed |= node.updateCapabilities(NC_HAS_SERVICE_MANAGER, true);
      ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): service manager interface is supported by agent", node.name);
   }
   else
   {
      ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): AgentConnection::getList(\"System.Services\") failed: rcc=%u", node.name, rcc);
   }

   if (node.getPlatformName().startsWith(L"windows-") && !(node.getFlags() & NF_DISABLE_PERF_COUNT) &&
       !ConfigReadBoolean(L"Objects.Nodes.ReadWinPerfCountersOnDemand", true))
      changed |= readWinPerfObjects(node, connection);

   OVCPMessage request(CMD_GET_AGENT_FOLDER_CONTENT, connection->generateRequestId());
   request.setField(VID_ROOT, static_cast<uint16_t>(1));
   request.setField(VID_FILE_NAME, L"/");
   std::unique_ptr<OVCPMessage> reply(connection->customRequest(&request));
   bool fileManager = (reply != nullptr) && (reply->getFieldAsUInt32(VID_RCC) == ERR_SUCCESS);
   node.updateCapabilities(NC_HAS_FILE_MANAGER, fileManager);
   node.sendPollerMsg(fileManager ? L"   File manager is available\r\n" : L"   File manager is not available\r\n");
   ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): file manager is %ls", node.name, fileManager ? L"available" : L"not available");

   std::shared_ptr<Table> lldp;
   bool agentLldp = node.getTableFromAgent(L"LLDP.Neighbors", &lldp) == DCE_SUCCESS;
   changed |= node.updateCapabilities(NC_HAS_AGENT_LLDP, agentLldp);
   if (agentLldp)
   {
      node.sendPollerMsg(L"   LLDP information is available from agent\r\n");
      ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): LLDP information is available from agent", node.name);
   }
   else
   {
      ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): LLDP information is not available from agent", node.name);
   }
   return changed;
}

// An agent that does not know the request has no AI tools; other failures
// say nothing of them.
void NodeConfPollSteps::updateAIToolsSchema(Node &node, AgentConnection *connection)
{
   char *schema = nullptr;
   uint32_t rcc = connection->getAIKit(&schema);
   if (rcc == ERR_SUCCESS)
   {
      {
         LockGuard guard(node.m_mutex);
         node.m_agentState.aiToolsSchema = String(schema);
      }
      ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): retrieved AI tools schema", node.name);
   }
   else if (rcc == ERR_UNKNOWN_COMMAND)
   {
      LockGuard guard(node.m_mutex);
      node.m_agentState.aiToolsSchema = String();
   }
   MemFree(schema);
}

String Node::getAIToolsSchema() const
{
   LockGuard guard(m_mutex);
   return m_agentState.aiToolsSchema;
}

void NodeConfPollSteps::syncUserAgentNotifications(Node &node, AgentConnection *connection)
{
   OVCPMessage request(CMD_UPDATE_UA_NOTIFICATIONS, connection->generateRequestId());
   FillUserAgentNotificationsMessage(&request, node);
   std::unique_ptr<OVCPMessage> reply(connection->customRequest(&request));
   uint32_t rcc = (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : ERR_REQUEST_TIMEOUT;
   if (rcc == ERR_SUCCESS)
      ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): user support application notifications synchronized", node.name);
   else
      ovlog_debug_tag(AGENT_PROBE_TAG, 5, L"ConfPoll(%ls): cannot synchronize user support application notifications (%ls)", node.name,
                      AgentErrorCodeToText(rcc));
}

bool NodeConfPollSteps::readWinPerfObjects(Node &node, AgentConnection *connection)
{
   node.sendPollerMsg(L"   Reading list of available Windows Performance Counters...\r\n");
   std::shared_ptr<ObjectArray<WinPerfObject>> objects(WinPerfObject::getWinPerfObjectsFromNode(&node, connection));
   {
      LockGuard guard(node.m_mutex);
      node.m_inventory.winPerfObjects = objects;
      node.m_inventory.winPerfObjectsTime = time(nullptr);
   }
   if (objects == nullptr)
   {
      node.sendPollerMsg(L"\x7F"
                         L"e   Unable to get Windows Performance Counters list\r\n");
      return node.updateCapabilities(NC_HAS_WINPDH, false);
   }
   node.sendPollerMsg(L"\x7Fi"
                      L"   %d counters read\r\n",
                      objects->size());
   return node.updateCapabilities(NC_HAS_WINPDH, true);
}

// The configuration poll's steps around its probes: the capability reset,
// the primary agent link, the restored checks, the system description, the
// node name, device replacement, node type and the modules' hooks.
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-nodes-clock.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-objects-usable-address.h"
#include "node-conf-poll-internal.h"

#include <ovlog.h>
#include <ovcore-kernel-module-descriptor.h>
#include <ovsrv-agent-errors.h>
#include <ovtext.h>

#include <cstring>
#include <cwchar>

#define CONF_POLL_STEPS_TAG L"poll.conf"

void NodeConfPollSteps::resetCapabilitiesForRecheck(Node &node)
{
   node.sendPollerMsg(L"\x7Fw"
                      L"Capability reset\r\n");
   LockGuard guard(node.m_mutex);
   node.m_capabilities &= node.m_expectedCapabilities | NC_IS_LOCAL_MGMT;
   node.m_runtimeFlags &= ~NDF_CONFIGURATION_POLL_PASSED;
   node.m_snmp.objectId = SNMP_ObjectId();
   node.m_agentState.version = String();
   node.m_agentState.platformName = String();
   node.m_agentState.agentPlatformName = String();
   node.m_system.hypervisorType = String();
   node.m_system.sysDescription = String();
   node.m_sysName = String();
   node.m_system.sysContact = String();
   node.m_system.sysLocation = String();
   node.m_lldpNodeId = String();
   node.m_system.hypervisorInfo = SharedString();
   node.m_system.vendor = SharedString();
   node.m_system.productCode = SharedString();
   node.m_system.productName = SharedString();
   node.m_system.productVersion = SharedString();
   node.m_system.serialNumber = SharedString();
}

void NodeConfPollSteps::onProbeReachedNode(Node &node)
{
   bool pathProblem;
   {
      LockGuard guard(node.m_mutex);
      if (!(node.m_runtimeFlags & NDF_RECHECK_CAPABILITIES) || !(node.m_state & DCSF_UNREACHABLE))
         return;
      pathProblem = (node.m_state & DCSF_NETWORK_PATH_PROBLEM) != 0;
      node.m_state &= ~(DCSF_UNREACHABLE | DCSF_NETWORK_PATH_PROBLEM);
      node.m_pollState.recoveryTime = NodesNow();
   }
   EventBuilder(SYS_NODE_UP, node.id).param(L"reason", static_cast<uint32_t>(pathProblem ? 1 : 0)).post();
   node.sendPollerMsg(L"\x7Fi"
                      L"Node recovered from unreachable state\r\n");
}

void NodeConfPollSteps::reconnectPrimaryAgent(Node &node)
{
   if (!(node.getCapabilities() & NC_IS_NATIVE_AGENT))
      return;
   uint32_t error = 0;
   uint32_t socketError = 0;
   bool connected;
   {
      std::lock_guard<AgentConnectionLock> guard(node.m_agentLink.lock);
      connected = node.connectToAgent(&error, &socketError, nullptr, true, nullptr);
   }
   if (!connected)
   {
      ovlog_debug_tag(CONF_POLL_STEPS_TAG, 6, L"ConfPoll(%ls): agent unreachable, error=\"%u %ls\", socketError=\"%hs\"", node.name, error,
                      AgentErrorCodeToText(error), strerror(static_cast<int>(socketError)));
      return;
   }
   bool agentRestored = false;
   {
      LockGuard guard(node.m_mutex);
      if ((node.m_state & NSF_AGENT_UNREACHABLE) && (node.m_runtimeFlags & NDF_RECHECK_CAPABILITIES))
      {
         node.m_state &= ~NSF_AGENT_UNREACHABLE;
         node.m_pollState.accessPollCounts[0] = 0;
         agentRestored = true;
      }
   }
   if (agentRestored)
   {
      EventBuilder(SYS_AGENT_OK, node.id).post();
      node.sendPollerMsg(L"\x7Fi"
                         L"   Connectivity with Orvane agent restored\r\n");
      for (ProxyConnectionSlot &slot : node.m_proxyConnections)
      {
         std::lock_guard<std::timed_mutex> slotGuard(slot.lock);
         slot.lastAttemptTime = 0;
         slot.failureCount = 0;
      }
   }
   onProbeReachedNode(node);
}

namespace
{
struct RestoredCheckRow
{
   uint32_t step;
   uint64_t capability;
   uint32_t stateFlag;
   uint32_t eventCode;
   const wchar_t *trace;
   const wchar_t *debug; // null: none
   int pollCountIndex;   // in the status poll's order of access methods
};

// In the order the poll runs them when one call covers two.
const RestoredCheckRow s_restoredChecks[] = {
    {0x01, NC_IS_SNMP, NSF_SNMP_UNREACHABLE, SYS_SNMP_OK, L"   Connectivity with SNMP agent restored\r\n",
     L"ConfPoll(%ls): Connectivity with SNMP agent restored", 1},
    {0x02, NC_IS_NETCONF, NSF_NETCONF_UNREACHABLE, SYS_NETCONF_OK, L"   NETCONF connectivity restored\r\n",
     L"ConfPoll(%ls): NETCONF connectivity restored", 3},
    {0x04, NC_IS_SSH, NSF_SSH_UNREACHABLE, SYS_SSH_OK, L"   SSH connectivity restored\r\n", L"ConfPoll(%ls): SSH connectivity restored", 2},
    {0x08, NC_IS_ETHERNET_IP, NSF_ETHERNET_IP_UNREACHABLE, SYS_ETHERNET_IP_OK, L"   EtherNet/IP connectivity restored\r\n", nullptr, 4},
    {0x10, NC_IS_MODBUS_TCP, NSF_MODBUS_UNREACHABLE, SYS_MODBUS_OK, L"   Modbus connectivity restored\r\n",
     L"ConfPoll(%ls): Modbus connectivity restored", 5},
};
} // namespace

// A method the status poll does not watch (not expected) is declared
// reachable again here, once a capability recheck has found it.
void NodeConfPollSteps::runRestoredChecks(Node &node, uint32_t stepMask)
{
   for (const RestoredCheckRow &row : s_restoredChecks)
   {
      if (!(stepMask & row.step))
         continue;
      {
         LockGuard guard(node.m_mutex);
         if (!(node.m_capabilities & row.capability) || (node.m_expectedCapabilities & row.capability) || !(node.m_state & row.stateFlag) ||
             !(node.m_runtimeFlags & NDF_RECHECK_CAPABILITIES))
            continue;
         node.m_state &= ~row.stateFlag;
         node.m_pollState.accessPollCounts[row.pollCountIndex] = 0;
      }
      EventBuilder(row.eventCode, node.id).post();
      node.sendPollerMsg(L"\x7Fi%ls", row.trace);
      if (row.debug != nullptr)
         ovlog_debug_tag(CONF_POLL_STEPS_TAG, 6, row.debug, node.name);
   }
}

// One line of text: CR LF, LF and CR each become a space.
static void JoinLines(StringBuffer *text)
{
   text->replace(L"\r\n", L" ");
   text->replace(L"\n", L" ");
   text->replace(L"\r", L" ");
}

bool NodeConfPollSteps::updateSystemDescription(Node &node)
{
   wchar_t buffer[256] = L"";
   uint64_t capabilities = node.getCapabilities();
   uint32_t flags = node.getFlags();
   if ((capabilities & NC_IS_NATIVE_AGENT) && !(flags & NF_DISABLE_AGENT))
      node.getMetricFromAgent(L"System.Uname", buffer, 256);
   else if ((capabilities & NC_IS_SNMP) && !(flags & NF_DISABLE_SNMP))
      node.getMetricFromSNMP(node.getSnmpPort(), SNMP_VERSION_DEFAULT, L".1.3.6.1.2.1.1.1.0", buffer, 256, 0, nullptr, nullptr);
   if (buffer[0] == 0)
      return false;
   StringBuffer description(buffer);
   JoinLines(&description);
   {
      LockGuard guard(node.m_mutex);
      if (node.m_system.sysDescription.equals(description))
         return false;
      node.m_system.sysDescription = description;
   }
   node.sendPollerMsg(L"   System description changed to %ls\r\n", description.cstr());
   return true;
}

String Node::getSysDescription() const
{
   LockGuard guard(m_mutex);
   return m_system.sysDescription;
}

// The node takes the name when it is another; either way the name step
// is settled.
bool NodeConfPollSteps::renameFromPoll(Node &node, const wchar_t *newName)
{
   {
      LockGuard guard(node.m_mutex);
      if (wcscmp(node.name, newName) == 0)
         return false;
   }
   node.setName(newName);
   return true;
}

bool NodeConfPollSteps::updateNodeName(Node &node, PollerInfo *poller)
{
   node.sendPollerMsg(L"Checking node name\r\n");
   wchar_t newName[64];
   const wchar_t *method = nullptr;
   bool syncWithDns = ConfigReadBoolean(L"Objects.Nodes.SyncNamesWithDNS", false);
   bool syncWithSysName = ConfigReadBoolean(L"Objects.Nodes.SyncNamesWithSNMPSysName", false);
   bool resolveNames = ConfigReadBoolean(L"Objects.Nodes.ResolveNames", true);
   if (syncWithDns)
   {
      node.sendPollerMsg(L"Synchronizing node name with DNS\r\n");
      ovlog_debug_tag(CONF_POLL_STEPS_TAG, 6, L"ConfPoll(%ls [%u]): synchronizing node name with DNS", node.name, node.id);
      poller->setStatus(L"resolving name");
      if (node.resolveName(true, newName, &method))
      {
         if (!renameFromPoll(node, newName))
            return false;
         node.sendPollerMsg(L"\x7Fi"
                            L"Node name changed to %ls\r\n",
                            newName);
         ovlog_debug_tag(CONF_POLL_STEPS_TAG, 4, L"ConfPoll(%ls [%u]): node name synchronized with DNS", node.name, node.id);
         return true;
      }
      node.sendPollerMsg(L"\x7Fw"
                         L"Cannot synchronize node name with DNS (unable to resolve IP address to host name)\r\n");
      ovlog_debug_tag(CONF_POLL_STEPS_TAG, 4, L"ConfPoll(%ls [%u]): cannot resolve node IP address to host name", node.name, node.id);
   }
   if (syncWithSysName)
   {
      node.sendPollerMsg(L"Synchronizing node name with SNMP system name\r\n");
      ovlog_debug_tag(CONF_POLL_STEPS_TAG, 6, L"ConfPoll(%ls [%u]): synchronizing node name with SNMP system name", node.name, node.id);
      poller->setStatus(L"resolving name");
      String sysName = node.getSysName().left(63).trimmed();
      if (!ConfigReadBoolean(L"NetworkDiscovery.UseFQDNForNodeNames", true))
      {
         ssize_t dot = sysName.find(L".");
         if (dot >= 0)
            sysName = sysName.left(dot);
      }
      if (!sysName.isEmpty() && IsValidObjectName(sysName, true))
      {
         if (!renameFromPoll(node, sysName))
            return false;
         node.sendPollerMsg(L"\x7Fi"
                            L"Node name changed to %ls\r\n",
                            sysName.cstr());
         ovlog_debug_tag(CONF_POLL_STEPS_TAG, 4, L"ConfPoll(%ls [%u]): node name synchronized with SNMP system name", node.name, node.id);
         return true;
      }
      node.sendPollerMsg(L"\x7Fw"
                         L"SNMP system name is not available or cannot be used as object name\r\n");
      ovlog_debug_tag(CONF_POLL_STEPS_TAG, 4, L"ConfPoll(%ls [%u]): SNMP system name is not available or cannot be used as object name",
                      node.name, node.id);
   }
   if (resolveNames)
   {
      InetAddress nameAddress = InetAddress::parse(node.name);
      if (!IsUsableUnicastAddress(nameAddress))
      {
         ovlog_debug_tag(CONF_POLL_STEPS_TAG, 6, L"ConfPoll(%ls [%u]): node name cannot be interpreted as valid IP address", node.name,
                         node.id);
         node.sendPollerMsg(L"Node name cannot be interpreted as valid IP address, no need to resolve to host name\r\n");
         return false;
      }
      ovlog_debug_tag(CONF_POLL_STEPS_TAG, 6, L"ConfPoll(%ls [%u]): node name is an IP address and need to be resolved", node.name,
                      node.id);
      node.sendPollerMsg(L"Node name is an IP address and need to be resolved\r\n");
      poller->setStatus(L"resolving name");
      if (!node.resolveName(false, newName, &method))
      {
         node.sendPollerMsg(L"\x7Fw"
                            L"Node name cannot be resolved\r\n");
         ovlog_debug_tag(CONF_POLL_STEPS_TAG, 4, L"ConfPoll(%ls [%u]): node name cannot be resolved", node.name, node.id);
         return false;
      }
      if (!renameFromPoll(node, newName))
         return false;
      node.sendPollerMsg(L"\x7Fi"
                         L"Node name resolved to %ls using %ls\r\n",
                         newName, method);
      ovlog_debug_tag(CONF_POLL_STEPS_TAG, 4, L"ConfPoll(%ls [%u]): node name resolved using %ls", node.name, node.id, method);
      return true;
   }
   if (!syncWithDns && !syncWithSysName)
      node.sendPollerMsg(L"Node name is OK\r\n");
   return false;
}

static String HardwareIdText(const NodeHardwareId &hardwareId)
{
   StringBuffer text;
   for (size_t i = 0; i < HARDWARE_ID_LENGTH; i++)
      text.appendFormattedString(L"%02X", (i < hardwareId.length()) ? hardwareId.value()[i] : 0);
   return text;
}

static bool HasSnmpObjectId(const SNMP_ObjectId &oid)
{
   return oid.isValid() && !oid.isZeroDotZero();
}

bool NodeConfPollSteps::detectDeviceReplacement(Node &node, const String &oldSerial, const NodeHardwareId &oldHardwareId,
                                                const SNMP_ObjectId &oldOid)
{
   String newSerial;
   NodeHardwareId newHardwareId;
   SNMP_ObjectId newOid;
   {
      LockGuard guard(node.m_mutex);
      newSerial = node.m_system.serialNumber.str();
      newHardwareId = node.m_hardwareId;
      newOid = node.m_snmp.objectId;
   }
   bool serialChanged = !oldSerial.isEmpty() && !newSerial.isEmpty() && !oldSerial.equals(newSerial);
   bool hardwareIdChanged = !oldHardwareId.isNull() && !newHardwareId.isNull() && !oldHardwareId.equals(newHardwareId);
   bool oidChanged = HasSnmpObjectId(oldOid) && HasSnmpObjectId(newOid) && !oldOid.equals(newOid);
   if (!serialChanged && !hardwareIdChanged && !oidChanged)
      return false;

   String oldHwText = HardwareIdText(oldHardwareId), newHwText = HardwareIdText(newHardwareId);
   String oldOidText = oldOid.toString(), newOidText = newOid.toString();
   ovlog_debug_tag(CONF_POLL_STEPS_TAG, 3,
                   L"ConfPoll(%ls [%u]): device replacement detected (serial: %ls -> %ls, hwid: %ls -> %ls, oid: %ls -> %ls)", node.name,
                   node.id, oldSerial.cstr(), newSerial.cstr(), oldHwText.cstr(), newHwText.cstr(), oldOidText.cstr(), newOidText.cstr());
   node.sendPollerMsg(L"\x7Fw"
                      L"Device replacement detected\r\n");
   EventBuilder(SYS_DEVICE_REPLACED, node.id)
       .param(L"oldSerialNumber", oldSerial.cstr())
       .param(L"newSerialNumber", newSerial.cstr())
       .param(L"oldHardwareId", oldHwText.cstr())
       .param(L"newHardwareId", newHwText.cstr())
       .param(L"oldSnmpObjectId", oldOidText.cstr())
       .param(L"newSnmpObjectId", newOidText.cstr())
       .post();
   node.requestFullConfigurationPoll();
   return true;
}

static const wchar_t *const s_nodeTypeNames[] = {L"Unknown", L"Physical", L"Virtual", L"Controller", L"Container"};

static const wchar_t *NodeTypeName(uint32_t type)
{
   return (type < 5) ? s_nodeTypeNames[type] : s_nodeTypeNames[0];
}

bool NodeConfPollSteps::updateNodeType(Node &node)
{
   wchar_t hypervisorType[32] = L"";
   wchar_t hypervisorInfo[256] = L"";
   uint32_t type = node.detectNodeType(hypervisorType, hypervisorInfo);
   ovlog_debug_tag(CONF_POLL_STEPS_TAG, 5, L"ConfPoll(%ls): detected node type: %d (%ls)", node.name, type, NodeTypeName(type));
   if ((type == 2) || (type == 4))
      ovlog_debug_tag(CONF_POLL_STEPS_TAG, 5, L"ConfPoll(%ls): hypervisor: %ls (%ls)", node.name, hypervisorType, hypervisorInfo);
   if (type == 0)
      return false;
   {
      LockGuard guard(node.m_mutex);
      if ((type == node.m_system.nodeType) && node.m_system.hypervisorType.equals(hypervisorType) &&
          node.m_system.hypervisorInfo.equals(hypervisorInfo))
         return false;
      node.m_system.nodeType = type;
      node.m_system.hypervisorType = String(hypervisorType).left(31);
      node.m_system.hypervisorInfo = SharedString(hypervisorInfo);
   }
   ovlog_debug_tag(CONF_POLL_STEPS_TAG, 5, L"ConfPoll(%ls): node type set to %d (%ls)", node.name, type, NodeTypeName(type));
   node.sendPollerMsg(L"   Node type changed to %ls\r\n", NodeTypeName(type));
   if (hypervisorType[0] != 0)
      node.sendPollerMsg(L"   Hypervisor type set to %ls\r\n", hypervisorType);
   if (hypervisorInfo[0] != 0)
      node.sendPollerMsg(L"   Hypervisor information set to %ls\r\n", hypervisorInfo);
   return true;
}

bool NodeConfPollSteps::callModuleConfPollHooks(Node &node, ClientSession *session, uint32_t requestId, PollerInfo *poller)
{
   bool changed = false;
   ForEachModuleEntry(&OVMODULE::pfConfPollHook,
                      [&](const OVMODULE &module, auto hook)
                      {
                         ovlog_debug_tag(CONF_POLL_STEPS_TAG, 5, L"ConfigurationPoll(%ls [%d]): calling hook in module %ls", node.name,
                                         node.id, module.name);
                         if (hook(&node, session, requestId, poller))
                            changed = true;
                         return false;
                      });
   return changed;
}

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

#include <ovlog.h>
#include <ovcore-kernel-module-descriptor.h>
#include <ovsrv-agent-errors.h>
#include <ovtext.h>

#include <cstring>
#include <cwchar>

#define CONF_POLL_STEPS_TAG L"poll.conf"

void Node::resetCapabilitiesForRecheck()
{
   sendPollerMsg(L"\x7Fw"
                 L"Capability reset\r\n");
   LockGuard guard(m_mutex);
   m_capabilities &= m_expectedCapabilities | NC_IS_LOCAL_MGMT;
   m_runtimeFlags &= ~NDF_CONFIGURATION_POLL_PASSED;
   m_snmp.objectId = SNMP_ObjectId();
   m_agentState.version = String();
   m_agentState.platformName = String();
   m_agentState.agentPlatformName = String();
   m_system.hypervisorType = String();
   m_system.sysDescription = String();
   m_sysName = String();
   m_system.sysContact = String();
   m_system.sysLocation = String();
   m_lldpNodeId = String();
   m_system.hypervisorInfo = SharedString();
   m_system.vendor = SharedString();
   m_system.productCode = SharedString();
   m_system.productName = SharedString();
   m_system.productVersion = SharedString();
   m_system.serialNumber = SharedString();
}

void Node::onProbeReachedNode()
{
   bool pathProblem;
   {
      LockGuard guard(m_mutex);
      if (!(m_runtimeFlags & NDF_RECHECK_CAPABILITIES) || !(m_state & DCSF_UNREACHABLE))
         return;
      pathProblem = (m_state & DCSF_NETWORK_PATH_PROBLEM) != 0;
      m_state &= ~(DCSF_UNREACHABLE | DCSF_NETWORK_PATH_PROBLEM);
      m_pollState.recoveryTime = NodesNow();
   }
   EventBuilder(SYS_NODE_UP, id).param(L"reason", static_cast<uint32_t>(pathProblem ? 1 : 0)).post();
   sendPollerMsg(L"\x7Fi"
                 L"Node recovered from unreachable state\r\n");
}

void Node::reconnectPrimaryAgent()
{
   if (!(getCapabilities() & NC_IS_NATIVE_AGENT))
      return;
   uint32_t error = 0;
   uint32_t socketError = 0;
   bool connected;
   {
      std::lock_guard<AgentConnectionLock> guard(m_agentLink.lock);
      connected = connectToAgent(&error, &socketError, nullptr, true, nullptr);
   }
   if (!connected)
   {
      ovlog_debug_tag(CONF_POLL_STEPS_TAG, 6, L"ConfPoll(%ls): agent unreachable, error=\"%u %ls\", socketError=\"%hs\"", name, error,
                      AgentErrorCodeToText(error), strerror(static_cast<int>(socketError)));
      return;
   }
   bool agentRestored = false;
   {
      LockGuard guard(m_mutex);
      if ((m_state & NSF_AGENT_UNREACHABLE) && (m_runtimeFlags & NDF_RECHECK_CAPABILITIES))
      {
         m_state &= ~NSF_AGENT_UNREACHABLE;
         m_pollState.accessPollCounts[0] = 0;
         agentRestored = true;
      }
   }
   if (agentRestored)
   {
      EventBuilder(SYS_AGENT_OK, id).post();
      sendPollerMsg(L"\x7Fi"
                    L"   Connectivity with Orvane agent restored\r\n");
      for (ProxyConnectionSlot &slot : m_proxyConnections)
      {
         std::lock_guard<std::timed_mutex> slotGuard(slot.lock);
         slot.lastAttemptTime = 0;
         slot.failureCount = 0;
      }
   }
   onProbeReachedNode();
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
void Node::runRestoredChecks(uint32_t stepMask)
{
   for (const RestoredCheckRow &row : s_restoredChecks)
   {
      if (!(stepMask & row.step))
         continue;
      {
         LockGuard guard(m_mutex);
         if (!(m_capabilities & row.capability) || (m_expectedCapabilities & row.capability) || !(m_state & row.stateFlag) ||
             !(m_runtimeFlags & NDF_RECHECK_CAPABILITIES))
            continue;
         m_state &= ~row.stateFlag;
         m_pollState.accessPollCounts[row.pollCountIndex] = 0;
      }
      EventBuilder(row.eventCode, id).post();
      sendPollerMsg(L"\x7Fi%ls", row.trace);
      if (row.debug != nullptr)
         ovlog_debug_tag(CONF_POLL_STEPS_TAG, 6, row.debug, name);
   }
}

// One line of text: CR LF, LF and CR each become a space.
static void JoinLines(StringBuffer *text)
{
   text->replace(L"\r\n", L" ");
   text->replace(L"\n", L" ");
   text->replace(L"\r", L" ");
}

bool Node::updateSystemDescription()
{
   wchar_t buffer[256] = L"";
   uint64_t capabilities = getCapabilities();
   uint32_t flags = getFlags();
   if ((capabilities & NC_IS_NATIVE_AGENT) && !(flags & NF_DISABLE_AGENT))
      getMetricFromAgent(L"System.Uname", buffer, 256);
   else if ((capabilities & NC_IS_SNMP) && !(flags & NF_DISABLE_SNMP))
      getMetricFromSNMP(getSnmpPort(), SNMP_VERSION_DEFAULT, L".1.3.6.1.2.1.1.1.0", buffer, 256, 0, nullptr, nullptr);
   if (buffer[0] == 0)
      return false;
   StringBuffer description(buffer);
   JoinLines(&description);
   {
      LockGuard guard(m_mutex);
      if (m_system.sysDescription.equals(description))
         return false;
      m_system.sysDescription = description;
   }
   sendPollerMsg(L"   System description changed to %ls\r\n", description.cstr());
   return true;
}

String Node::getSysDescription() const
{
   LockGuard guard(m_mutex);
   return m_system.sysDescription;
}

// The node takes the name when it is another; either way the name step
// is settled.
bool Node::renameFromPoll(const wchar_t *newName)
{
   {
      LockGuard guard(m_mutex);
      if (wcscmp(name, newName) == 0)
         return false;
   }
   setName(newName);
   return true;
}

bool Node::updateNodeName(PollerInfo *poller)
{
   sendPollerMsg(L"Checking node name\r\n");
   wchar_t newName[64];
   const wchar_t *method = nullptr;
   bool syncWithDns = ConfigReadBoolean(L"Objects.Nodes.SyncNamesWithDNS", false);
   bool syncWithSysName = ConfigReadBoolean(L"Objects.Nodes.SyncNamesWithSNMPSysName", false);
   bool resolveNames = ConfigReadBoolean(L"Objects.Nodes.ResolveNames", true);
   if (syncWithDns)
   {
      sendPollerMsg(L"Synchronizing node name with DNS\r\n");
      ovlog_debug_tag(CONF_POLL_STEPS_TAG, 6, L"ConfPoll(%ls [%u]): synchronizing node name with DNS", name, id);
      poller->setStatus(L"resolving name");
      if (resolveName(true, newName, &method))
      {
         if (!renameFromPoll(newName))
            return false;
         sendPollerMsg(L"\x7Fi"
                       L"Node name changed to %ls\r\n",
                       newName);
         ovlog_debug_tag(CONF_POLL_STEPS_TAG, 4, L"ConfPoll(%ls [%u]): node name synchronized with DNS", name, id);
         return true;
      }
      sendPollerMsg(L"\x7Fw"
                    L"Cannot synchronize node name with DNS (unable to resolve IP address to host name)\r\n");
      ovlog_debug_tag(CONF_POLL_STEPS_TAG, 4, L"ConfPoll(%ls [%u]): cannot resolve node IP address to host name", name, id);
   }
   if (syncWithSysName)
   {
      sendPollerMsg(L"Synchronizing node name with SNMP system name\r\n");
      ovlog_debug_tag(CONF_POLL_STEPS_TAG, 6, L"ConfPoll(%ls [%u]): synchronizing node name with SNMP system name", name, id);
      poller->setStatus(L"resolving name");
      String sysName = getSysName().left(63).trimmed();
      if (!ConfigReadBoolean(L"NetworkDiscovery.UseFQDNForNodeNames", true))
      {
         ssize_t dot = sysName.find(L".");
         if (dot >= 0)
            sysName = sysName.left(dot);
      }
      if (!sysName.isEmpty() && IsValidObjectName(sysName, true))
      {
         if (!renameFromPoll(sysName))
            return false;
         sendPollerMsg(L"\x7Fi"
                       L"Node name changed to %ls\r\n",
                       sysName.cstr());
         ovlog_debug_tag(CONF_POLL_STEPS_TAG, 4, L"ConfPoll(%ls [%u]): node name synchronized with SNMP system name", name, id);
         return true;
      }
      sendPollerMsg(L"\x7Fw"
                    L"SNMP system name is not available or cannot be used as object name\r\n");
      ovlog_debug_tag(CONF_POLL_STEPS_TAG, 4, L"ConfPoll(%ls [%u]): SNMP system name is not available or cannot be used as object name",
                      name, id);
   }
   if (resolveNames)
   {
      InetAddress nameAddress = InetAddress::parse(name);
      if (!IsUsableUnicastAddress(nameAddress))
      {
         ovlog_debug_tag(CONF_POLL_STEPS_TAG, 6, L"ConfPoll(%ls [%u]): node name cannot be interpreted as valid IP address", name, id);
         sendPollerMsg(L"Node name cannot be interpreted as valid IP address, no need to resolve to host name\r\n");
         return false;
      }
      ovlog_debug_tag(CONF_POLL_STEPS_TAG, 6, L"ConfPoll(%ls [%u]): node name is an IP address and need to be resolved", name, id);
      sendPollerMsg(L"Node name is an IP address and need to be resolved\r\n");
      poller->setStatus(L"resolving name");
      if (!resolveName(false, newName, &method))
      {
         sendPollerMsg(L"\x7Fw"
                       L"Node name cannot be resolved\r\n");
         ovlog_debug_tag(CONF_POLL_STEPS_TAG, 4, L"ConfPoll(%ls [%u]): node name cannot be resolved", name, id);
         return false;
      }
      if (!renameFromPoll(newName))
         return false;
      sendPollerMsg(L"\x7Fi"
                    L"Node name resolved to %ls using %ls\r\n",
                    newName, method);
      ovlog_debug_tag(CONF_POLL_STEPS_TAG, 4, L"ConfPoll(%ls [%u]): node name resolved using %ls", name, id, method);
      return true;
   }
   if (!syncWithDns && !syncWithSysName)
      sendPollerMsg(L"Node name is OK\r\n");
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

bool Node::detectDeviceReplacement(const String &oldSerial, const NodeHardwareId &oldHardwareId, const SNMP_ObjectId &oldOid)
{
   String newSerial;
   NodeHardwareId newHardwareId;
   SNMP_ObjectId newOid;
   {
      LockGuard guard(m_mutex);
      newSerial = m_system.serialNumber.str();
      newHardwareId = m_hardwareId;
      newOid = m_snmp.objectId;
   }
   bool serialChanged = !oldSerial.isEmpty() && !newSerial.isEmpty() && !oldSerial.equals(newSerial);
   bool hardwareIdChanged = !oldHardwareId.isNull() && !newHardwareId.isNull() && !oldHardwareId.equals(newHardwareId);
   bool oidChanged = HasSnmpObjectId(oldOid) && HasSnmpObjectId(newOid) && !oldOid.equals(newOid);
   if (!serialChanged && !hardwareIdChanged && !oidChanged)
      return false;

   String oldHwText = HardwareIdText(oldHardwareId), newHwText = HardwareIdText(newHardwareId);
   String oldOidText = oldOid.toString(), newOidText = newOid.toString();
   ovlog_debug_tag(CONF_POLL_STEPS_TAG, 3,
                   L"ConfPoll(%ls [%u]): device replacement detected (serial: %ls -> %ls, hwid: %ls -> %ls, oid: %ls -> %ls)", name, id,
                   oldSerial.cstr(), newSerial.cstr(), oldHwText.cstr(), newHwText.cstr(), oldOidText.cstr(), newOidText.cstr());
   sendPollerMsg(L"\x7Fw"
                 L"Device replacement detected\r\n");
   EventBuilder(SYS_DEVICE_REPLACED, id)
       .param(L"oldSerialNumber", oldSerial.cstr())
       .param(L"newSerialNumber", newSerial.cstr())
       .param(L"oldHardwareId", oldHwText.cstr())
       .param(L"newHardwareId", newHwText.cstr())
       .param(L"oldSnmpObjectId", oldOidText.cstr())
       .param(L"newSnmpObjectId", newOidText.cstr())
       .post();
   requestFullConfigurationPoll();
   return true;
}

static const wchar_t *const s_nodeTypeNames[] = {L"Unknown", L"Physical", L"Virtual", L"Controller", L"Container"};

static const wchar_t *NodeTypeName(uint32_t type)
{
   return (type < 5) ? s_nodeTypeNames[type] : s_nodeTypeNames[0];
}

bool Node::updateNodeType()
{
   wchar_t hypervisorType[32] = L"";
   wchar_t hypervisorInfo[256] = L"";
   uint32_t type = detectNodeType(hypervisorType, hypervisorInfo);
   ovlog_debug_tag(CONF_POLL_STEPS_TAG, 5, L"ConfPoll(%ls): detected node type: %d (%ls)", name, type, NodeTypeName(type));
   if ((type == 2) || (type == 4))
      ovlog_debug_tag(CONF_POLL_STEPS_TAG, 5, L"ConfPoll(%ls): hypervisor: %ls (%ls)", name, hypervisorType, hypervisorInfo);
   if (type == 0)
      return false;
   {
      LockGuard guard(m_mutex);
      if ((type == m_system.nodeType) && m_system.hypervisorType.equals(hypervisorType) && m_system.hypervisorInfo.equals(hypervisorInfo))
         return false;
      m_system.nodeType = type;
      m_system.hypervisorType = String(hypervisorType).left(31);
      m_system.hypervisorInfo = SharedString(hypervisorInfo);
   }
   ovlog_debug_tag(CONF_POLL_STEPS_TAG, 5, L"ConfPoll(%ls): node type set to %d (%ls)", name, type, NodeTypeName(type));
   sendPollerMsg(L"   Node type changed to %ls\r\n", NodeTypeName(type));
   if (hypervisorType[0] != 0)
      sendPollerMsg(L"   Hypervisor type set to %ls\r\n", hypervisorType);
   if (hypervisorInfo[0] != 0)
      sendPollerMsg(L"   Hypervisor information set to %ls\r\n", hypervisorInfo);
   return true;
}

bool Node::callModuleConfPollHooks(ClientSession *session, uint32_t requestId, PollerInfo *poller)
{
   bool changed = false;
   ForEachModuleEntry(&OVMODULE::pfConfPollHook,
                      [&](const OVMODULE &module, auto hook)
                      {
                         ovlog_debug_tag(CONF_POLL_STEPS_TAG, 5, L"ConfigurationPoll(%ls [%d]): calling hook in module %ls", name, id,
                                         module.name);
                         if (hook(this, session, requestId, poller))
                            changed = true;
                         return false;
                      });
   return changed;
}

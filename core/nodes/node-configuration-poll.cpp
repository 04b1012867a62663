// The configuration poll: the access probes in their fixed order, then the
// system description, interfaces, duplicates, name, inventory, device
// replacement, node type, backup registration, hooks and automatic binding.
// Progress goes to the client that asked for the poll.
#include "ovcore-business-assets.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-nodes-duplicates.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-nodes.h"
#include "ovcore-objects-status.h"
#include "ovcore-objects-changes.h"
#include "node-conf-poll-internal.h"

#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>
#include <ovtime.h>

#define CONF_POLL_DEBUG_TAG L"poll.conf"

static bool IsShuttingDown()
{
   return IsServerFlagSet(AF_SHUTDOWN);
}

// Each probe of this order (the SNMP, NETCONF, SSH, EtherNet/IP and Modbus
// restored checks) is followed by the check of its own method.
enum RestoredCheck : uint32_t
{
   RESTORED_SNMP = 0x01,
   RESTORED_NETCONF = 0x02,
   RESTORED_SSH = 0x04,
   RESTORED_ETHERNET_IP = 0x08,
   RESTORED_MODBUS = 0x10
};

// The configuration poll: the access probes, then what the node is and
// is called, hooks and automatic binding; progress goes to the session
// that asked for the poll (none: the poll manager's). Runs under the
// poller lock; a shutdown ends it at the next step without saving.
void Node::configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   int64_t startTime;
   if (!beginPoll(configurationPollState(), poller, session, requestId, &startTime))
      return;
   auto endEarly = [this, &startTime] { endPoll(configurationPollState(), startTime); };

   if (getStatus() == STATUS_UNMANAGED)
   {
      sendPollerMsg(L"\x7Fw"
                    L"Node %ls is unmanaged, configuration poll aborted\r\n",
                    name);
      ovlog_debug_tag(CONF_POLL_DEBUG_TAG, 5, L"Node %ls [%u] is unmanaged, configuration poll aborted", name, id);
      endEarly();
      return;
   }

   uint64_t oldCapabilities = getCapabilities();
   sendPollerMsg(L"Starting configuration poll of node %ls\r\n", name);
   ovlog_debug_tag(CONF_POLL_DEBUG_TAG, 4, L"Starting configuration poll of node %ls (ID: %d)", name, id);
   bool recheck = (getRuntimeFlags() & NDF_RECHECK_CAPABILITIES) != 0;
   if (recheck)
      NodeConfPollSteps::resetCapabilitiesForRecheck(*this);

   bool identityTaken = false;
   String oldSerial;
   NodeHardwareId oldHardwareId;
   SNMP_ObjectId oldOid;
   {
      LockGuard guard(m_mutex);
      if (!(m_runtimeFlags & NDF_RECHECK_CAPABILITIES))
      {
         identityTaken = true;
         oldSerial = m_system.serialNumber.str();
         oldHardwareId = m_hardwareId;
         oldOid = m_snmp.objectId;
      }
   }

   updatePrimaryIpAddr();
   poller->setStatus(L"capability check");
   sendPollerMsg(L"Checking node's capabilities...\r\n");

   bool probesChanged = confPollAgent();
   if ((oldCapabilities & NC_IS_NATIVE_AGENT) && !(getCapabilities() & NC_IS_NATIVE_AGENT))
      setLastAgentCommTime(0);
   if (IsShuttingDown())
      return endEarly();
   NodeConfPollSteps::reconnectPrimaryAgent(*this);

   if (IsShuttingDown())
      return endEarly();
   probesChanged |= NodeConfPollSteps::confPollSnmp(*this);
   NodeConfPollSteps::runRestoredChecks(*this, RESTORED_SNMP);

   if (IsShuttingDown())
      return endEarly();
   probesChanged |= NodeConfPollSteps::confPollSsh(*this);
   if (IsShuttingDown())
      return endEarly();
   probesChanged |= confPollNetconf();
   NodeConfPollSteps::runRestoredChecks(*this, RESTORED_NETCONF | RESTORED_SSH);

   if (IsShuttingDown())
      return endEarly();
   probesChanged |= NodeConfPollSteps::confPollVnc(*this);
   if (IsShuttingDown())
      return endEarly();
   probesChanged |= NodeConfPollSteps::confPollEthernetIP(*this);
   NodeConfPollSteps::runRestoredChecks(*this, RESTORED_ETHERNET_IP);
   if (IsShuttingDown())
      return endEarly();
   probesChanged |= confPollModbus();
   NodeConfPollSteps::runRestoredChecks(*this, RESTORED_MODBUS);
   if (IsShuttingDown())
      return endEarly();

   uint32_t changeMask = probesChanged ? CHANGE_NODE_PROPERTIES : 0;
   uint64_t newCapabilities = getCapabilities();
   if (newCapabilities != oldCapabilities)
   {
      EventBuilder(SYS_NODE_CAPABILITIES_CHANGED, id)
          .param(L"oldCapabilities", oldCapabilities, EventBuilder::HEX_64BIT_FORMAT)
          .param(L"newCapabilities", newCapabilities, EventBuilder::HEX_64BIT_FORMAT)
          .post();
      changeMask = CHANGE_NODE_PROPERTIES;
   }
   if (NodeConfPollSteps::updateSystemDescription(*this))
      changeMask |= CHANGE_NODE_PROPERTIES;

   poller->setStatus(L"interface check");
   sendPollerMsg(L"Capability check finished\r\n");
   if (updateInterfaceConfiguration(requestId))
      changeMask |= CHANGE_NODE_PROPERTIES;
   std::shared_ptr<ComponentTree> components;
   {
      LockGuard guard(m_mutex);
      components = m_inventory.components;
   }
   if ((components != nullptr) && (components->root != nullptr))
   {
      ovlog_debug_tag(CONF_POLL_DEBUG_TAG, 5, L"ConfPoll(%ls [%u]): updating interface information from ENTITY MIB", name, id);
      updateInterfacesFromEntityMib(components->root);
   }

   if (IsShuttingDown())
      return endEarly();
   if (g_flags & AF_MERGE_DUPLICATE_NODES)
   {
      std::shared_ptr<Node> other;
      wchar_t reason[1024] = L"";
      int duplicate = checkForDuplicates(&other, reason, 1024);
      if (duplicate == 2)
      {
         ovlog_debug_tag(CONF_POLL_DEBUG_TAG, 3, L"Removing node %ls [%u] as duplicate", other->getName(), other->getId());
         reconcileWithDuplicateNode(other.get());
         auto task = new DuplicateNodeDeletionTask{std::static_pointer_cast<Node>(self()), other, String(reason)};
         ThreadPoolExecuteTask(g_pollerThreadPool, [task] { DeleteDuplicateNode(task); });
      }
      else if (duplicate == 1)
      {
         ovlog_debug_tag(CONF_POLL_DEBUG_TAG, 3, L"Removing node %ls [%u] as duplicate", name, id);
         poller->setStatus(L"cleanup");
         clearRuntimeFlags(NDF_RECHECK_CAPABILITIES | NDF_AWAITING_FIRST_CONF_POLL);
         endEarly();
         other->reconcileWithDuplicateNode(this);
         ovlog_debug_tag(CONF_POLL_DEBUG_TAG, 4, L"Aborted configuration poll of node %ls (ID: %d)", name, id);
         auto task = new DuplicateNodeDeletionTask{other, std::static_pointer_cast<Node>(self()), String(reason)};
         ThreadPoolExecuteTask(g_pollerThreadPool, [task] { DeleteDuplicateNode(task); });
         return;
      }
   }

   if (NodeConfPollSteps::updateNodeName(*this, poller))
      changeMask |= CHANGE_PROPERTIES;

   if (IsShuttingDown())
      return endEarly();
   updateSystemHardwareInformation(poller, requestId);
   updateHardwareComponents(poller, requestId);
   updateSoftwarePackages(poller, requestId);

   if (identityTaken)
      NodeConfPollSteps::detectDeviceReplacement(*this, oldSerial, oldHardwareId, oldOid);

   if (IsShuttingDown())
      return endEarly();
   if (NodeConfPollSteps::updateNodeType(*this))
      changeMask |= CHANGE_NODE_PROPERTIES;

   if (IsShuttingDown())
      return endEarly();
   if (g_flags & AF_DEVICE_BACKUP_API_ENABLED)
   {
      poller->setStatus(L"backup");
      if (NodeConfPollSteps::updateBackupRegistration(*this))
         changeMask |= CHANGE_NODE_PROPERTIES;
   }

   if (!IsShuttingDown() && NodeConfPollSteps::callModuleConfPollHooks(*this, session, requestId, poller))
      changeMask = 0xFFFFFFFF;

   if (IsShuttingDown())
      return endEarly();
   poller->setStatus(L"hook");
   executeHookScript(L"ConfigurationPoll");
   if (IsShuttingDown())
      return endEarly();

   poller->setStatus(L"autobind");
   applyTemplates();
   updateContainerMembership();
   updateClusterMembership();

   sendPollerMsg(L"Finished configuration poll of node %ls\r\n", name);
   sendPollerMsg(L"Node configuration was%lschanged after poll\r\n", (changeMask != 0) ? L" " : L" not ");
   setRuntimeFlags(NDF_CONFIGURATION_POLL_PASSED);
   clearRuntimeFlags(NDF_AWAITING_FIRST_CONF_POLL);

   UpdateAssetLinkage(this, true);
   UpdateComponentAssetLinkage(this);
   autoFillAssetProperties();

   poller->setStatus(L"cleanup");
   // Only the recheck this poll ran is done: one asked for meanwhile (a
   // replaced device) is left for the next poll.
   if (recheck)
      clearRuntimeFlags(NDF_RECHECK_CAPABILITIES);
   endPoll(configurationPollState(), startTime);
   ovlog_debug_tag(CONF_POLL_DEBUG_TAG, 4, L"Finished configuration poll of node %ls (ID: %d)", name, id);
   if (changeMask != 0)
      setModified(changeMask, true);
}

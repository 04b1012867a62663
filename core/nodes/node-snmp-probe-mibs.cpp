// The SNMP probe's driver analysis and its fixed series of MIB checks, each
// setting or clearing one SNMP capability of the node.
#include "ovcore-comm-device-context.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-clock.h"
#include "ovcore-nodes-lldp.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-vrrp.h"
#include "ovcore-topology-lldp.h"
#include "node-conf-poll-internal.h"

#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovsrvndd.h>

#include <ctime>

#define SNMP_MIBS_TAG L"poll.conf"

static bool AnswersGet(SNMP_Version version, SNMP_Transport *transport, const wchar_t *oid, size_t bufferSize, uint32_t flags)
{
   std::vector<uint8_t> buffer(bufferSize);
   return SnmpGet(version, transport, oid, nullptr, 0, buffer.data(), bufferSize, flags) == SNMP_ERR_SUCCESS;
}

static bool ReadInteger(SNMP_Version version, SNMP_Transport *transport, const wchar_t *oid, uint32_t *value)
{
   return SnmpGet(version, transport, oid, nullptr, 0, value, sizeof(uint32_t), 0) == SNMP_ERR_SUCCESS;
}

static bool HasSubtree(SNMP_Transport *transport, const wchar_t *root)
{
   bool found = false;
   SnmpWalk(transport, root,
            [&found](SNMP_Variable *)
            {
               found = true;
               return SNMP_ERR_COMPLETED;
            });
   return found;
}

void NodeConfPollSteps::analyzeDeviceWithDriver(Node &node, SNMP_Transport *transport)
{
   NodeDeviceContext context(std::static_pointer_cast<Node>(node.self()), transport);
   NetworkDeviceDriver *driver = node.getDriver();
   std::shared_ptr<DriverData> driverData = node.getDriverData();
   DriverData *analyzed = driverData.get();
   driver->analyzeDevice(&context, node.getSnmpObjectId(), &node, &analyzed);
   if (analyzed != driverData.get())
   {
      driverData.reset(analyzed);
      LockGuard guard(node.m_mutex);
      node.m_device.driverData = driverData;
   }
   if (driverData != nullptr)
      driverData->attachToNode(node.id, node.guid, node.name);

   NDD_MODULE_LAYOUT layout = {};
   driver->getModuleLayout(&context, &node, driverData.get(), 1, &layout);
   if (layout.numberingScheme == 0)
      LookupDevicePortLayout(node.getSnmpObjectId(), &layout);
   {
      LockGuard guard(node.m_mutex);
      node.m_placement.portRowCount = static_cast<uint32_t>(layout.rows);
      node.m_placement.portNumberingScheme = static_cast<uint32_t>(layout.numberingScheme);
   }

   if (driver->hasMetrics())
   {
      ObjectArray<AgentParameterDefinition> *metrics = driver->getAvailableMetrics(&context, &node, driverData.get());
      if (metrics != nullptr)
      {
         node.sendPollerMsg(L"   %d metrics provided by network device driver\r\n", metrics->size());
         LockGuard guard(node.m_mutex);
         node.m_catalogue.driverParameters.reset(metrics);
      }
   }
}

void NodeConfPollSteps::checkIfXTable(Node &node, SNMP_Transport *transport)
{
   node.updateCapabilities(NC_HAS_IFXTABLE, HasSubtree(transport, L".1.3.6.1.2.1.31.1.1.1.1"));
}

void NodeConfPollSteps::checkBridgeMib(Node &node, SNMP_Transport *transport)
{
   SNMP_Version version = node.getSnmpVersion();
   uint8_t baseAddress[64] = {};
   bool addressRead = SnmpGet(version, transport, L".1.3.6.1.2.1.17.1.1.0", nullptr, 0, baseAddress, sizeof(baseAddress), SG_RAW_RESULT) ==
                      SNMP_ERR_SUCCESS;
   uint32_t portCount;
   if (!addressRead && !ReadInteger(version, transport, L".1.3.6.1.2.1.17.1.2.0", &portCount))
   {
      node.updateCapabilities(NC_IS_BRIDGE | NC_IS_STP, false);
      return;
   }
   if (!addressRead)
      memset(baseAddress, 0, 6);
   NodeDeviceContext context(std::static_pointer_cast<Node>(node.self()), transport);
   MacAddress stpBridgeId = node.getDriver()->getStpBridgeId(&context, &node, node.getDriverData().get());
   {
      LockGuard guard(node.m_mutex);
      node.m_capabilities |= NC_IS_BRIDGE;
      memcpy(node.m_bridgeBaseAddress, baseAddress, 6);
      node.m_bridgeBaseAddressLength = 6;
      node.m_stpBridgeIdLength = std::min(stpBridgeId.length(), sizeof(node.m_stpBridgeId));
      memcpy(node.m_stpBridgeId, stpBridgeId.value(), node.m_stpBridgeIdLength);
   }
   // 3 is ieee8021d; 2 (decLb100) and the others are no spanning tree the
   // server reads.
   uint32_t protocol = 0;
   bool stp = ReadInteger(version, transport, L".1.3.6.1.2.1.17.2.1.0", &protocol) && ((protocol == 1) || (protocol == 3));
   node.updateCapabilities(NC_IS_STP, stp);
}

// A stored tree or view the device stops giving stays for the expiration
// time from its creation.
static bool HasExpired(time_t created)
{
   return NodesNow() - created > ConfigReadInt(L"Objects.Nodes.CapabilityExpirationTime", 604800);
}

void NodeConfPollSteps::checkEntityMib(Node &node, SNMP_Transport *transport)
{
   SNMP_Version version = node.getSnmpVersion();
   bool entityMib = AnswersGet(version, transport, L".1.3.6.1.2.1.47.1.4.1.0", 256, SG_RAW_RESULT) ||
                    AnswersGet(version, transport, L".1.3.6.1.2.1.47.1.1.1.1.5", 256, SG_RAW_RESULT | SG_GET_NEXT_REQUEST);
   NodeDeviceContext context(std::static_pointer_cast<Node>(node.self()), transport);
   NetworkDeviceDriver *driver = node.getDriver();
   std::shared_ptr<DriverData> driverData = node.getDriverData();
   bool emulated = !entityMib && driver->isEntityMibEmulationSupported(&context, &node, driverData.get());
   node.updateCapabilities(NC_HAS_ENTITY_MIB, entityMib);
   node.updateCapabilities(NC_EMULATED_ENTITY_MIB, emulated);

   std::shared_ptr<ComponentTree> tree;
   if (entityMib)
      tree = BuildComponentTree(transport, String::format(L"%ls [%u]", node.name, node.id));
   else if (emulated)
      tree = driver->buildComponentTree(&context, &node, driverData.get());
   std::shared_ptr<DeviceView> view = driver->buildDeviceView(&context, &node, driverData.get(), (tree != nullptr) ? tree->root : nullptr);
   updateDeviceView(node, std::move(view));

   bool treeChanged = false;
   {
      LockGuard guard(node.m_mutex);
      if (tree != nullptr)
      {
         treeChanged = (node.m_inventory.components == nullptr) || !node.m_inventory.components->equals(tree.get());
         if (treeChanged)
            node.m_inventory.components = tree;
      }
      else if ((node.m_inventory.components != nullptr) && HasExpired(node.m_inventory.components->timestamp))
      {
         node.m_inventory.components.reset();
         treeChanged = true;
      }
   }
   if (treeChanged)
      node.setModified(CHANGE_COMPONENTS, false);
}

void NodeConfPollSteps::updateDeviceView(Node &node, std::shared_ptr<DeviceView> view)
{
   LockGuard guard(node.m_mutex);
   if (view != nullptr)
   {
      node.m_device.deviceView = std::move(view);
      node.m_device.deviceViewTime = NodesNow();
      node.m_capabilities |= NC_DEVICE_VIEW;
   }
   else if ((node.m_device.deviceView != nullptr) && HasExpired(node.m_device.deviceViewTime))
   {
      node.m_device.deviceView.reset();
      node.m_capabilities &= ~NC_DEVICE_VIEW;
   }
}

std::shared_ptr<DeviceView> Node::getDeviceView() const
{
   LockGuard guard(m_mutex);
   return m_device.deviceView;
}

void NodeConfPollSteps::checkOSPFSupport(Node &node, SNMP_Transport *transport)
{
   SNMP_Version version = node.getSnmpVersion();
   uint32_t adminStatus;
   if (!ReadInteger(version, transport, L".1.3.6.1.2.1.14.1.2.0", &adminStatus))
   {
      ovlog_debug_tag(SNMP_MIBS_TAG, 5, L"Node::checkOSPFSupport(%ls [%u]): OSPF MIB not supported", node.name, node.id);
   }
   else
   {
      bool enabled = (adminStatus != 0) && (adminStatus != 2);
      node.updateCapabilities(NC_IS_OSPF, enabled);
      ovlog_debug_tag(SNMP_MIBS_TAG, 5, L"Node::checkOSPFSupport(%ls [%u]): OSPF is %ls", node.name, node.id,
                      enabled ? L"enabled" : L"disabled");
   }
   uint32_t routerId;
   if (!(node.getCapabilities() & NC_IS_OSPF) || !ReadInteger(version, transport, L".1.3.6.1.2.1.14.1.1.0", &routerId))
      return;
   {
      LockGuard guard(node.m_mutex);
      if (node.m_ospf.routerId == routerId)
         return;
      node.m_ospf.routerId = routerId;
   }
   ovlog_debug_tag(SNMP_MIBS_TAG, 5, L"Node::checkOSPFSupport(%ls [%u]): OSPF router ID changed to %ls", node.name, node.id,
                   InetAddress(routerId).toString().cstr());
   node.setModified(CHANGE_NODE_PROPERTIES, true);
}

void NodeConfPollSteps::checkSnmpMibCapabilities(Node &node, SNMP_Transport *transport)
{
   node.updateCapabilities(NC_IS_ROUTER, CheckSNMPIntegerValue(transport, L".1.3.6.1.2.1.4.1.0", 1));
   checkIfXTable(node, transport);
   checkBridgeMib(node, transport);
   checkEntityMib(node, transport);
   node.updateCapabilities(NC_IS_PRINTER, HasSubtree(transport, L".1.3.6.1.2.1.43"));
   node.updateCapabilities(NC_IS_CDP, CheckSNMPIntegerValue(transport, L".1.3.6.1.4.1.9.9.23.1.3.1.0", 1));
   node.updateCapabilities(NC_IS_NDP, CheckSNMPIntegerValue(transport, L".1.3.6.1.4.1.45.1.6.13.1.2.0", 1));
}

// The chassis id under the prefix of the LLDP MIB the device has.
static bool ReadLldpChassisId(SNMP_Version version, SNMP_Transport *transport, const String &prefix, String *lldpId)
{
   uint32_t subtype;
   uint8_t chassisId[120];
   uint32_t length = 0;
   if (!ReadInteger(version, transport, prefix + L"1.3.1.0", &subtype) ||
       (SnmpGetEx(transport, prefix + L"1.3.2.0", nullptr, 0, chassisId, sizeof(chassisId), SG_RAW_RESULT, &length) != SNMP_ERR_SUCCESS))
      return false;
   *lldpId = BuildLLDPId(static_cast<int>(subtype), chassisId, length);
   return true;
}

// The LLDP identity is read through LLDP-V2-MIB when the device has it.
bool NodeConfPollSteps::checkLldp(Node &node, SNMP_Transport *transport)
{
   SNMP_Version version = node.getSnmpVersion();
   bool v1 = AnswersGet(version, transport, L".1.0.8802.1.1.2.1.3.2.0", 256, 0) ||
             AnswersGet(version, transport, L".1.0.8802.1.1.2.1.3.6.0", 256, 0);
   bool v2 = AnswersGet(version, transport, L".1.3.111.2.802.1.1.13.1.3.2.0", 256, 0);
   node.updateCapabilities(NC_IS_LLDP, v1 || v2);
   node.updateCapabilities(NC_LLDP_V2_MIB, v2);

   String lldpId;
   bool changed = false;
   if ((v1 || v2) && ReadLldpChassisId(version, transport, v2 ? L".1.3.111.2.802.1.1.13." : L".1.0.8802.1.1.2.", &lldpId))
   {
      LockGuard guard(node.m_mutex);
      changed = !node.m_lldpNodeId.equals(lldpId);
      if (changed)
         node.m_lldpNodeId = lldpId;
   }
   if (changed)
      node.sendPollerMsg(L"   LLDP node ID changed to %ls\r\n", lldpId.cstr());

   std::unique_ptr<ObjectArray<LLDP_LOCAL_PORT_INFO>> ports(GetLLDPLocalPortInfo(node, transport));
   std::vector<LLDP_LOCAL_PORT_INFO> localPorts;
   for (int i = 0; (ports != nullptr) && (i < ports->size()); i++)
      localPorts.push_back(*ports->get(i));
   node.setLldpLocalPorts(std::move(localPorts));
   return changed;
}

void NodeConfPollSteps::checkSnmpRoutingAndWireless(Node &node, SNMP_Transport *transport)
{
   NodeDeviceContext context(std::static_pointer_cast<Node>(node.self()), transport);
   NetworkDeviceDriver *driver = node.getDriver();
   std::shared_ptr<DriverData> driverData = node.getDriverData();
   node.updateCapabilities(NC_IS_8021X, driver->is8021xSupported(&context, &node, driverData.get()));
   checkOSPFSupport(node, transport);

   std::shared_ptr<VrrpInfo> vrrp = GetVRRPInfo(&node);
   node.updateCapabilities(NC_IS_VRRP, vrrp != nullptr);
   if (vrrp != nullptr)
      node.setVrrpInfo(vrrp);

   bool controller = driver->isWirelessController(&context, &node, driverData.get());
   if (controller)
   {
      ovlog_debug_tag(SNMP_MIBS_TAG, 5, L"ConfPoll(%ls): node is a wireless controller", node.name);
      node.sendPollerMsg(L"   This device is a wireless controller\r\n");
   }
   node.updateCapabilities(NC_IS_WIFI_CONTROLLER, controller);

   bool accessPoint = driver->isWirelessAccessPoint(&context, &node, driverData.get());
   node.updateCapabilities(NC_IS_WIFI_AP, accessPoint);
   if (!accessPoint)
      return;
   ovlog_debug_tag(SNMP_MIBS_TAG, 5, L"ConfPoll(%ls): node is a wireless access point", node.name);
   node.sendPollerMsg(L"   This device is a wireless access point\r\n");
   node.sendPollerMsg(L"   Reading radio interface information\r\n");
   std::unique_ptr<StructArray<RadioInterfaceInfo>> radios(driver->getRadioInterfaces(&context, &node, driverData.get()));
   if (radios == nullptr)
   {
      ovlog_debug_tag(SNMP_MIBS_TAG, 5, L"ConfPoll(%ls): failed to read radio interface information", node.name);
      node.sendPollerMsg(L"\x7F"
                         L"e   Failed to read radio interface information\r\n");
      return;
   }
   node.sendPollerMsg(L"\x7Fi"
                      L"   %d radio interfaces found\r\n",
                      radios->size());
   ovlog_debug_tag(SNMP_MIBS_TAG, 5, L"ConfPoll(%ls): got information about %d radio interfaces", node.name, radios->size());
   {
      LockGuard guard(node.m_mutex);
      if (CompareRadioInterfaceLists(node.m_inventory.radioInterfaces.get(), radios.get()))
         return;
      node.m_inventory.radioInterfaces = std::move(radios);
   }
   node.setModified(CHANGE_RADIO_INTERFACES, false);
}

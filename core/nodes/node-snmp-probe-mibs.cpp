// The SNMP probe's driver analysis and its fixed series of MIB checks, each
// setting or clearing one SNMP capability of the node.
#include "ovcore-comm-device-context.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-clock.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-vrrp.h"
#include "ovcore-topology-lldp.h"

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

void Node::analyzeDeviceWithDriver(SNMP_Transport *transport)
{
   NodeDeviceContext context(std::static_pointer_cast<Node>(self()), transport);
   NetworkDeviceDriver *driver = getDriver();
   std::shared_ptr<DriverData> driverData = getDriverData();
   DriverData *analyzed = driverData.get();
   driver->analyzeDevice(&context, getSnmpObjectId(), this, &analyzed);
   if (analyzed != driverData.get())
   {
      driverData.reset(analyzed);
      LockGuard guard(m_mutex);
      m_device.driverData = driverData;
   }
   if (driverData != nullptr)
      driverData->attachToNode(id, guid, name);

   NDD_MODULE_LAYOUT layout = {};
   driver->getModuleLayout(&context, this, driverData.get(), 1, &layout);
   if (layout.numberingScheme == 0)
      LookupDevicePortLayout(getSnmpObjectId(), &layout);
   {
      LockGuard guard(m_mutex);
      m_placement.portRowCount = static_cast<uint32_t>(layout.rows);
      m_placement.portNumberingScheme = static_cast<uint32_t>(layout.numberingScheme);
   }

   if (driver->hasMetrics())
   {
      ObjectArray<AgentParameterDefinition> *metrics = driver->getAvailableMetrics(&context, this, driverData.get());
      if (metrics != nullptr)
      {
         sendPollerMsg(L"   %d metrics provided by network device driver\r\n", metrics->size());
         LockGuard guard(m_mutex);
         m_catalogue.driverParameters.reset(metrics);
      }
   }
}

void Node::checkIfXTable(SNMP_Transport *transport)
{
   updateCapabilities(NC_HAS_IFXTABLE, HasSubtree(transport, L".1.3.6.1.2.1.31.1.1.1.1"));
}

void Node::checkBridgeMib(SNMP_Transport *transport)
{
   SNMP_Version version = getSnmpVersion();
   uint8_t baseAddress[64] = {};
   bool addressRead = SnmpGet(version, transport, L".1.3.6.1.2.1.17.1.1.0", nullptr, 0, baseAddress, sizeof(baseAddress), SG_RAW_RESULT) ==
                      SNMP_ERR_SUCCESS;
   uint32_t portCount;
   if (!addressRead && !ReadInteger(version, transport, L".1.3.6.1.2.1.17.1.2.0", &portCount))
   {
      updateCapabilities(NC_IS_BRIDGE | NC_IS_STP, false);
      return;
   }
   if (!addressRead)
      memset(baseAddress, 0, 6);
   NodeDeviceContext context(std::static_pointer_cast<Node>(self()), transport);
   MacAddress stpBridgeId = getDriver()->getStpBridgeId(&context, this, getDriverData().get());
   {
      LockGuard guard(m_mutex);
      m_capabilities |= NC_IS_BRIDGE;
      memcpy(m_bridgeBaseAddress, baseAddress, 6);
      m_bridgeBaseAddressLength = 6;
      m_stpBridgeIdLength = std::min(stpBridgeId.length(), sizeof(m_stpBridgeId));
      memcpy(m_stpBridgeId, stpBridgeId.value(), m_stpBridgeIdLength);
   }
   // 3 is ieee8021d; 2 (decLb100) and the others are no spanning tree the
   // server reads.
   uint32_t protocol = 0;
   bool stp = ReadInteger(version, transport, L".1.3.6.1.2.1.17.2.1.0", &protocol) && ((protocol == 1) || (protocol == 3));
   updateCapabilities(NC_IS_STP, stp);
}

// A stored tree or view the device stops giving stays for the expiration
// time from its creation.
static bool HasExpired(time_t created)
{
   return NodesNow() - created > ConfigReadInt(L"Objects.Nodes.CapabilityExpirationTime", 604800);
}

void Node::checkEntityMib(SNMP_Transport *transport)
{
   SNMP_Version version = getSnmpVersion();
   bool entityMib = AnswersGet(version, transport, L".1.3.6.1.2.1.47.1.4.1.0", 256, SG_RAW_RESULT) ||
                    AnswersGet(version, transport, L".1.3.6.1.2.1.47.1.1.1.1.5", 256, SG_RAW_RESULT | SG_GET_NEXT_REQUEST);
   NodeDeviceContext context(std::static_pointer_cast<Node>(self()), transport);
   NetworkDeviceDriver *driver = getDriver();
   std::shared_ptr<DriverData> driverData = getDriverData();
   bool emulated = !entityMib && driver->isEntityMibEmulationSupported(&context, this, driverData.get());
   updateCapabilities(NC_HAS_ENTITY_MIB, entityMib);
   updateCapabilities(NC_EMULATED_ENTITY_MIB, emulated);

   std::shared_ptr<ComponentTree> tree;
   if (entityMib)
      tree = BuildComponentTree(transport, String::format(L"%ls [%u]", name, id));
   else if (emulated)
      tree = driver->buildComponentTree(&context, this, driverData.get());
   std::shared_ptr<DeviceView> view = driver->buildDeviceView(&context, this, driverData.get(), (tree != nullptr) ? tree->root : nullptr);
   updateDeviceView(std::move(view));

   bool treeChanged = false;
   {
      LockGuard guard(m_mutex);
      if (tree != nullptr)
      {
         treeChanged = (m_inventory.components == nullptr) || !m_inventory.components->equals(tree.get());
         if (treeChanged)
            m_inventory.components = tree;
      }
      else if ((m_inventory.components != nullptr) && HasExpired(m_inventory.components->timestamp))
      {
         m_inventory.components.reset();
         treeChanged = true;
      }
   }
   if (treeChanged)
      setModified(CHANGE_COMPONENTS, false);
}

void Node::updateDeviceView(std::shared_ptr<DeviceView> view)
{
   LockGuard guard(m_mutex);
   if (view != nullptr)
   {
      m_device.deviceView = std::move(view);
      m_device.deviceViewTime = NodesNow();
      m_capabilities |= NC_DEVICE_VIEW;
   }
   else if ((m_device.deviceView != nullptr) && HasExpired(m_device.deviceViewTime))
   {
      m_device.deviceView.reset();
      m_capabilities &= ~NC_DEVICE_VIEW;
   }
}

std::shared_ptr<DeviceView> Node::getDeviceView() const
{
   LockGuard guard(m_mutex);
   return m_device.deviceView;
}

void Node::checkOSPFSupport(SNMP_Transport *transport)
{
   SNMP_Version version = getSnmpVersion();
   uint32_t adminStatus;
   if (!ReadInteger(version, transport, L".1.3.6.1.2.1.14.1.2.0", &adminStatus))
   {
      ovlog_debug_tag(SNMP_MIBS_TAG, 5, L"Node::checkOSPFSupport(%ls [%u]): OSPF MIB not supported", name, id);
   }
   else
   {
      bool enabled = (adminStatus != 0) && (adminStatus != 2);
      updateCapabilities(NC_IS_OSPF, enabled);
      ovlog_debug_tag(SNMP_MIBS_TAG, 5, L"Node::checkOSPFSupport(%ls [%u]): OSPF is %ls", name, id, enabled ? L"enabled" : L"disabled");
   }
   uint32_t routerId;
   if (!(getCapabilities() & NC_IS_OSPF) || !ReadInteger(version, transport, L".1.3.6.1.2.1.14.1.1.0", &routerId))
      return;
   {
      LockGuard guard(m_mutex);
      if (m_ospf.routerId == routerId)
         return;
      m_ospf.routerId = routerId;
   }
   ovlog_debug_tag(SNMP_MIBS_TAG, 5, L"Node::checkOSPFSupport(%ls [%u]): OSPF router ID changed to %ls", name, id,
                   InetAddress(routerId).toString().cstr());
   setModified(CHANGE_NODE_PROPERTIES, true);
}

void Node::checkSnmpMibCapabilities(SNMP_Transport *transport)
{
   updateCapabilities(NC_IS_ROUTER, CheckSNMPIntegerValue(transport, L".1.3.6.1.2.1.4.1.0", 1));
   checkIfXTable(transport);
   checkBridgeMib(transport);
   checkEntityMib(transport);
   updateCapabilities(NC_IS_PRINTER, HasSubtree(transport, L".1.3.6.1.2.1.43"));
   updateCapabilities(NC_IS_CDP, CheckSNMPIntegerValue(transport, L".1.3.6.1.4.1.9.9.23.1.3.1.0", 1));
   updateCapabilities(NC_IS_NDP, CheckSNMPIntegerValue(transport, L".1.3.6.1.4.1.45.1.6.13.1.2.0", 1));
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
bool Node::checkLldp(SNMP_Transport *transport)
{
   SNMP_Version version = getSnmpVersion();
   bool v1 = AnswersGet(version, transport, L".1.0.8802.1.1.2.1.3.2.0", 256, 0) ||
             AnswersGet(version, transport, L".1.0.8802.1.1.2.1.3.6.0", 256, 0);
   bool v2 = AnswersGet(version, transport, L".1.3.111.2.802.1.1.13.1.3.2.0", 256, 0);
   updateCapabilities(NC_IS_LLDP, v1 || v2);
   updateCapabilities(NC_LLDP_V2_MIB, v2);

   String lldpId;
   bool changed = false;
   if ((v1 || v2) && ReadLldpChassisId(version, transport, v2 ? L".1.3.111.2.802.1.1.13." : L".1.0.8802.1.1.2.", &lldpId))
   {
      LockGuard guard(m_mutex);
      changed = !m_lldpNodeId.equals(lldpId);
      if (changed)
         m_lldpNodeId = lldpId;
   }
   if (changed)
      sendPollerMsg(L"   LLDP node ID changed to %ls\r\n", lldpId.cstr());

   std::unique_ptr<ObjectArray<LLDP_LOCAL_PORT_INFO>> ports(GetLLDPLocalPortInfo(*this, transport));
   std::vector<LLDP_LOCAL_PORT_INFO> localPorts;
   for (int i = 0; (ports != nullptr) && (i < ports->size()); i++)
      localPorts.push_back(*ports->get(i));
   setLldpLocalPorts(std::move(localPorts));
   return changed;
}

void Node::checkSnmpRoutingAndWireless(SNMP_Transport *transport)
{
   NodeDeviceContext context(std::static_pointer_cast<Node>(self()), transport);
   NetworkDeviceDriver *driver = getDriver();
   std::shared_ptr<DriverData> driverData = getDriverData();
   updateCapabilities(NC_IS_8021X, driver->is8021xSupported(&context, this, driverData.get()));
   checkOSPFSupport(transport);

   std::shared_ptr<VrrpInfo> vrrp = GetVRRPInfo(this);
   updateCapabilities(NC_IS_VRRP, vrrp != nullptr);
   if (vrrp != nullptr)
      setVrrpInfo(vrrp);

   bool controller = driver->isWirelessController(&context, this, driverData.get());
   if (controller)
   {
      ovlog_debug_tag(SNMP_MIBS_TAG, 5, L"ConfPoll(%ls): node is a wireless controller", name);
      sendPollerMsg(L"   This device is a wireless controller\r\n");
   }
   updateCapabilities(NC_IS_WIFI_CONTROLLER, controller);

   bool accessPoint = driver->isWirelessAccessPoint(&context, this, driverData.get());
   updateCapabilities(NC_IS_WIFI_AP, accessPoint);
   if (!accessPoint)
      return;
   ovlog_debug_tag(SNMP_MIBS_TAG, 5, L"ConfPoll(%ls): node is a wireless access point", name);
   sendPollerMsg(L"   This device is a wireless access point\r\n");
   sendPollerMsg(L"   Reading radio interface information\r\n");
   std::unique_ptr<StructArray<RadioInterfaceInfo>> radios(driver->getRadioInterfaces(&context, this, driverData.get()));
   if (radios == nullptr)
   {
      ovlog_debug_tag(SNMP_MIBS_TAG, 5, L"ConfPoll(%ls): failed to read radio interface information", name);
      sendPollerMsg(L"\x7F"
                    L"e   Failed to read radio interface information\r\n");
      return;
   }
   sendPollerMsg(L"\x7Fi"
                 L"   %d radio interfaces found\r\n",
                 radios->size());
   ovlog_debug_tag(SNMP_MIBS_TAG, 5, L"ConfPoll(%ls): got information about %d radio interfaces", name, radios->size());
   {
      LockGuard guard(m_mutex);
      if (CompareRadioInterfaceLists(m_inventory.radioInterfaces.get(), radios.get()))
         return;
      m_inventory.radioInterfaces = std::move(radios);
   }
   setModified(CHANGE_RADIO_INTERFACES, false);
}

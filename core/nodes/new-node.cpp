// Creating a node at run time: its new-node data from a client message or JSON, the refusal of
// an address its zone knows, then insertion, DNS name, subnet, first interface and options.
#include "ovcore-nodes-newnode.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-classes-zone.h"
#include "ovcore-config-tools-resolver.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-objects-poller-info.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-usable-address.h"
#include "ovcore-objects-memory.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovsrvndd.h>
#include <ovtext.h>

#include <cstring>
#include <map>

#define NEW_NODE_DEBUG_TAG L"obj.poll.node"

static InetAddress WithoutMask(const InetAddress &address)
{
   InetAddress host = address;
   host.setMaskBits(0);
   return host;
}

NewNodeData::NewNodeData(const InetAddress &address) : ipAddr(address) {}

NewNodeData::NewNodeData(const InetAddress &address, const MacAddress &mac) : ipAddr(address), macAddr(mac) {}

static String NewNodeMessageText(const OVCPMessage &request, uint32_t fieldId, size_t limit)
{
   wchar_t buffer[256];
   request.getFieldAsString(fieldId, buffer, limit + 1);
   return String(buffer);
}

NewNodeData::NewNodeData(const OVCPMessage &request, const InetAddress &address) : ipAddr(WithoutMask(address))
{
   creationFlags = request.getFieldAsUInt32(VID_CREATION_FLAGS);
   agentPort = request.getFieldAsUInt16(VID_AGENT_PORT);
   snmpPort = request.getFieldAsUInt16(VID_SNMP_PORT);
   etherNetIpPort = request.getFieldAsUInt16(VID_ETHERNET_IP_PORT);
   etherNetIpAddress = request.getFieldAsInetAddress(VID_ETHERNET_IP_ADDRESS);
   modbusTcpPort = request.getFieldAsUInt16(VID_MODBUS_TCP_PORT);
   modbusUnitId = request.getFieldAsUInt16(VID_MODBUS_UNIT_ID);
   request.getFieldAsString(VID_OBJECT_NAME, name, NObject::NAME_SIZE);
   agentProxy = request.getFieldAsUInt32(VID_AGENT_PROXY);
   snmpProxy = request.getFieldAsUInt32(VID_SNMP_PROXY);
   mqttProxy = request.getFieldAsUInt32(VID_MQTT_PROXY);
   modbusProxy = request.getFieldAsUInt32(VID_MODBUS_PROXY);
   etherNetIpProxy = request.getFieldAsUInt32(VID_ETHERNET_IP_PROXY);
   icmpProxy = request.getFieldAsUInt32(VID_ICMP_PROXY);
   sshProxy = request.getFieldAsUInt32(VID_SSH_PROXY);
   sshLogin = NewNodeMessageText(request, VID_SSH_LOGIN, 63);
   sshPassword = NewNodeMessageText(request, VID_SSH_PASSWORD, 255);
   sshPort = request.getFieldAsUInt16(VID_SSH_PORT);
   vncProxy = request.getFieldAsUInt32(VID_VNC_PROXY);
   vncPassword = NewNodeMessageText(request, VID_VNC_PASSWORD, 255);
   vncPort = request.getFieldAsUInt16(VID_VNC_PORT);
   zoneUIN = request.getFieldAsInt32(VID_ZONE_UIN);
   webServiceProxy = request.getFieldAsUInt32(VID_WEB_SERVICE_PROXY);
}

static uint16_t NewNodeJsonPort(json_t *request, const char *key, uint16_t defaultValue)
{
   return static_cast<uint16_t>(json_object_get_integer_or(request, key, defaultValue));
}

static uint32_t NewNodeJsonId(json_t *request, const char *key)
{
   return static_cast<uint32_t>(json_object_get_integer_or(request, key, 0));
}

static InetAddress NewNodeJsonAddress(json_t *request, const char *key)
{
   json_t *value = json_object_get(request, key);
   return json_is_string(value) ? InetAddress::parse(json_string_value(value)) : InetAddress();
}

NewNodeData::NewNodeData(json_t *request, const InetAddress &address) : ipAddr(WithoutMask(address))
{
   creationFlags = NewNodeJsonId(request, "creationFlags");
   agentPort = NewNodeJsonPort(request, "agentPort", agentPort);
   snmpPort = NewNodeJsonPort(request, "snmpPort", snmpPort);
   etherNetIpPort = NewNodeJsonPort(request, "etherNetIpPort", etherNetIpPort);
   etherNetIpAddress = NewNodeJsonAddress(request, "etherNetIpAddress");
   modbusTcpPort = NewNodeJsonPort(request, "modbusTcpPort", modbusTcpPort);
   modbusUnitId = NewNodeJsonPort(request, "modbusUnitId", modbusUnitId);
   wcslcpy(name, json_object_get_text(request, "name"), NObject::NAME_SIZE);
   agentProxy = NewNodeJsonId(request, "agentProxy");
   snmpProxy = NewNodeJsonId(request, "snmpProxy");
   mqttProxy = NewNodeJsonId(request, "mqttProxy");
   modbusProxy = NewNodeJsonId(request, "modbusProxy");
   etherNetIpProxy = NewNodeJsonId(request, "etherNetIpProxy");
   icmpProxy = NewNodeJsonId(request, "icmpProxy");
   sshProxy = NewNodeJsonId(request, "sshProxy");
   sshLogin = json_object_get_text(request, "sshLogin");
   sshPassword = json_object_get_text(request, "sshPassword");
   sshPort = NewNodeJsonPort(request, "sshPort", sshPort);
   vncProxy = NewNodeJsonId(request, "vncProxy");
   vncPassword = json_object_get_text(request, "vncPassword");
   vncPort = NewNodeJsonPort(request, "vncPort", vncPort);
   zoneUIN = static_cast<int32_t>(json_object_get_integer_or(request, "zoneUIN", 0));
   webServiceProxy = NewNodeJsonId(request, "webServiceProxy");
}

static void SetResult(uint32_t *rcc, uint32_t code)
{
   if (rcc != nullptr)
      *rcc = code;
}

static bool IsAddressKnown(const NewNodeData &data)
{
   return (FindNodeByIP(data.zoneUIN, data.ipAddr) != nullptr) || (FindSubnetByIP(data.zoneUIN, data.ipAddr) != nullptr);
}

// The node flags each creation flag sets.
static uint32_t NewNodeFlags(uint32_t creationFlags)
{
   static const struct
   {
      uint32_t creationFlag;
      uint32_t nodeFlag;
   } s_nodeFlags[] = {
       {NEW_NODE_DISABLE_ICMP, NF_DISABLE_ICMP},
       {NEW_NODE_DISABLE_AGENT, NF_DISABLE_AGENT},
       {NEW_NODE_DISABLE_SNMP, NF_DISABLE_SNMP},
       {NEW_NODE_DISABLE_ETHERNET_IP, NF_DISABLE_ETHERNET_IP},
       {NEW_NODE_SNMP_SETTINGS_LOCKED, NF_SNMP_SETTINGS_LOCKED},
       {NEW_NODE_NO_DUPLICATE_CHECK, NF_EXTERNAL_GATEWAY},
       {NEW_NODE_DISABLE_SSH, NF_DISABLE_SSH},
       {NEW_NODE_DISABLE_MODBUS_TCP, NF_DISABLE_MODBUS},
       {NEW_NODE_DISABLE_VNC, NF_DISABLE_VNC},
   };
   uint32_t flags = 0;
   for (const auto &f : s_nodeFlags)
   {
      if (creationFlags & f.creationFlag)
         flags |= f.nodeFlag;
   }
   return flags;
}

// One mutex per zone (all nodes share zone 0 with zoning off), so that the
// duplicate check and the insertion of one address cannot interleave with
// another creation in the same zone.
static Mutex *ZoneCreationLock(int32_t zoneUIN)
{
   static Mutex s_registryLock;
   static std::map<int32_t, std::unique_ptr<Mutex>> s_zoneLocks;
   int32_t key = IsServerFlagSet(AF_ENABLE_ZONING) ? zoneUIN : 0;
   LockGuard guard(s_registryLock);
   std::unique_ptr<Mutex> &lock = s_zoneLocks[key];
   if (lock == nullptr)
      lock = std::make_unique<Mutex>();
   return lock.get();
}

// The new node, inserted but still hidden; none for a known address.
static std::shared_ptr<Node> InsertUnlessKnown(NewNodeData *data, const String &addressText, uint32_t *rcc)
{
   LockGuard guard(*ZoneCreationLock(data->zoneUIN));
   if (!(data->creationFlags & NEW_NODE_NO_DUPLICATE_CHECK) && IsAddressKnown(*data))
   {
      ovlog_debug_tag(NEW_NODE_DEBUG_TAG, 4, L"PollNode: Node %ls already exist in database", addressText.cstr());
      SetResult(rcc, RCC_ADDRESS_IN_USE);
      return nullptr;
   }
   auto node = MakeObject<Node>(data, NewNodeFlags(data->creationFlags));
   if (data->discoverySource.has_value())
      node->setDiscoverySource(*data->discoverySource);
   if (!NetObjInsert(node, true, false))
   {
      SetResult(rcc, RCC_DB_FAILURE);
      return nullptr;
   }
   return node;
}

// With zoning, the name is the zone proxy's to find; no zone or no proxy
// connection means no name.
static bool NewNodeReverseLookup(const NewNodeData &data, wchar_t *buffer, size_t size)
{
   if (IsServerFlagSet(AF_ENABLE_ZONING) && (data.zoneUIN != 0))
   {
      std::shared_ptr<Zone> zone = FindZoneByUIN(data.zoneUIN);
      std::shared_ptr<AgentConnection> proxy = (zone != nullptr) ? zone->acquireConnectionToProxy(false) : nullptr;
      return (proxy != nullptr) && (proxy->getHostByAddr(data.ipAddr, buffer, size) != nullptr);
   }
   return data.ipAddr.getHostByAddr(buffer, size) != nullptr;
}

// The reverse name counts only when it resolves back to the node's address.
static void UseDnsName(const std::shared_ptr<Node> &node, const NewNodeData &data)
{
   wchar_t dnsName[256];
   if (!NewNodeReverseLookup(data, dnsName, 256))
      return;
   if (!ResolveHostName(data.zoneUIN, dnsName, 0).equals(data.ipAddr))
      return;
   node->setPrimaryHostName(dnsName);
   ovlog_debug_tag(NEW_NODE_DEBUG_TAG, 4, L"PollNode: Using DNS name %ls as primary name for node %ls", dnsName,
                   data.ipAddr.toString().cstr());
}

// What the node's first configuration poll would find: the subnet of its
// primary address, if the zone has one.
static void BindToSubnet(const std::shared_ptr<Node> &node, const NewNodeData &data)
{
   // The record may keep no mask; the search wants the host address.
   InetAddress host = data.ipAddr;
   host.setMaskBits(host.getMaxMaskBits());
   std::shared_ptr<Subnet> subnet = FindSubnetForNode(data.zoneUIN, host);
   if ((subnet == nullptr) || !NetObj::linkObjects(subnet, node))
      return;
   subnet->calculateCompoundStatus(true);
}

// An unmanaged node gets no configuration poll to find its interfaces: it
// is given one for its address.
static void CreateAddressInterface(const std::shared_ptr<Node> &node, const NewNodeData &data)
{
   if (!IsUsableUnicastAddress(data.ipAddr))
      return;
   InterfaceInfo info(1);
   info.ipAddrList.add(WithoutMask(data.ipAddr));
   if (data.macAddr.length() == sizeof(info.macAddr))
      memcpy(info.macAddr, data.macAddr.value(), sizeof(info.macAddr));
   node->createNewInterface(&info, false, true);
}

static void AddAsZoneProxy(const Node &node, const NewNodeData &data)
{
   if (!IsServerFlagSet(AF_ENABLE_ZONING) || !(data.creationFlags & NEW_NODE_AS_ZONE_PROXY) || (data.zoneUIN == 0))
      return;
   std::shared_ptr<Zone> zone = FindZoneByUIN(data.zoneUIN);
   if (zone != nullptr)
      zone->addProxy(node);
}

static void ApplyCreationOptions(const std::shared_ptr<Node> &node, const NewNodeData &data)
{
   if (data.creationFlags & NEW_NODE_ENTER_MAINTENANCE)
      node->enterMaintenanceMode(0, L"Automatic maintenance for new node");
   if ((data.origin == NODE_ORIGIN_NETWORK_DISCOVERY) && ConfigReadBoolean(L"NetworkDiscovery.UseDNSNameForDiscoveredNodes", false))
      UseDnsName(node, data);
   if (data.cluster != nullptr)
      data.cluster->applyToTarget(node);
   BindToSubnet(node, data);
   if (data.creationFlags & NEW_NODE_CREATE_UNMANAGED)
   {
      node->setMgmtStatus(false);
      CreateAddressInterface(node, data);
   }
   AddAsZoneProxy(*node, data);
}

std::shared_ptr<Node> PollNewNode(NewNodeData *data, uint32_t *rcc)
{
   String addressText = data->ipAddr.toString();
   ovlog_debug_tag(NEW_NODE_DEBUG_TAG, 4, L"PollNode(%ls/%d) zone %d", addressText.cstr(), data->ipAddr.getMaskBits(), data->zoneUIN);
   std::shared_ptr<Node> node = InsertUnlessKnown(data, addressText, rcc);
   if (node == nullptr)
      return nullptr;
   ApplyCreationOptions(node, *data);
   if (data->doConfPoll)
      node->doForcedConfigurationPoll(RegisterPoller(PollType::CONFIGURATION, node), nullptr, 0);
   node->publish();
   EventBuilder(SYS_NODE_ADDED, node->getId()).param(L"nodeOrigin", static_cast<uint32_t>(data->origin)).post();
   SetResult(rcc, RCC_SUCCESS);
   return node;
}

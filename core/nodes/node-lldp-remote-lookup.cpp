// What an LLDP neighbour entry names: the remote system as a node or an
// access point, and the remote port as one of the remote node's interfaces.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-comm-device-context.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-nodes-identity-lookups.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-nodes-lldp.h"

#include <ovinetaddr.h>
#include <ovlog.h>
#include <ovmacaddr.h>
#include <ovsnmp-transport.h>
#include <ovsrvndd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#define LLDP_TAG L"topology.lldp"
#define LLDP_CHASSIS_ID_MAC_ADDRESS 4
#define LLDP_PORT_ID_INTERFACE_ALIAS 1
#define LLDP_PORT_ID_MAC_ADDRESS 3
#define LLDP_PORT_ID_NETWORK_ADDRESS 4
#define LLDP_PORT_ID_INTERFACE_NAME 5

static String HexId(const uint8_t *id, size_t length)
{
   return String::toString(id, std::min<size_t>(length, 255));
}

// ISO-8859-1 bytes map one to one onto the first 256 code points.
static std::wstring Latin1Text(const uint8_t *bytes, size_t length, size_t maxLength)
{
   return std::wstring(bytes, bytes + std::min(length, maxLength));
}

static MacAddress ParseMacText(const uint8_t *bytes, size_t length, size_t maxLength)
{
   std::string text(reinterpret_cast<const char *>(bytes), std::min(length, maxLength));
   return MacAddress::parse(text.c_str());
}

// A chassis ID of subtype macAddress: raw bytes up to 8, text beyond.
static MacAddress ChassisMacAddress(const uint8_t *id, size_t length)
{
   return (length < 9) ? MacAddress(id, length) : ParseMacText(id, length, 63);
}

std::shared_ptr<Node> FindRemoteLldpNode(const Node &node, uint32_t subtype, const uint8_t *id, size_t length, const wchar_t *systemName)
{
   std::shared_ptr<Node> remote = FindNodeByLLDPId(BuildLLDPId(static_cast<int>(subtype), id, length).cstr());
   if ((remote == nullptr) && (subtype == LLDP_CHASSIS_ID_MAC_ADDRESS) && (length >= 6))
   {
      MacAddress mac = ChassisMacAddress(id, length);
      ovlog_debug_tag(LLDP_TAG, 5,
                      L"FindRemoteLldpNode(%ls [%u]): remoteIdSubType=%ls(%u) remoteId=%ls: FindNodeByLLDPId failed, fallback to interface MAC address (\"%ls\")",
                      node.getName(), node.getId(), LLDPChassisIdSubtypeName(subtype), subtype, HexId(id, length).cstr(), mac.toString().cstr());
      remote = FindNodeByMAC(mac);
   }
   if ((remote == nullptr) && (systemName != nullptr) && (*systemName != 0))
   {
      ovlog_debug_tag(LLDP_TAG, 5,
                      L"FindRemoteLldpNode(%ls [%u]): remoteIdSubType=%ls(%u) remoteId=%ls: FindNodeByLLDPId and FindNodeByMAC failed, fallback to sysName (\"%ls\")",
                      node.getName(), node.getId(), LLDPChassisIdSubtypeName(subtype), subtype, HexId(id, length).cstr(), systemName);
      remote = FindNodeBySysName(systemName);
   }
   return remote;
}

std::shared_ptr<AccessPoint> FindRemoteLldpAccessPoint(const Node &node, uint32_t subtype, const uint8_t *id, size_t length,
                                                       const wchar_t *systemName)
{
   std::shared_ptr<AccessPoint> accessPoint;
   if ((subtype == LLDP_CHASSIS_ID_MAC_ADDRESS) && (length >= 6))
   {
      MacAddress mac = ChassisMacAddress(id, length);
      ovlog_debug_tag(LLDP_TAG, 5, L"FindRemoteLldpAccessPoint(%ls [%u]): remoteIdSubType is MAC address (\"%ls\")", node.getName(),
                      node.getId(), mac.toString().cstr());
      accessPoint = FindAccessPointByMAC(mac);
   }
   if ((accessPoint == nullptr) && (systemName != nullptr) && (*systemName != 0))
   {
      ovlog_debug_tag(LLDP_TAG, 5,
                      L"FindRemoteLldpAccessPoint(%ls [%u]): remoteIdSubType=%ls(%u) remoteId=%ls: FindAccessPointByMAC failed, fallback to sysName (\"%ls\")",
                      node.getName(), node.getId(), LLDPChassisIdSubtypeName(subtype), subtype, HexId(id, length).cstr(), systemName);
      accessPoint = std::static_pointer_cast<AccessPoint>(FindObjectByName(systemName, OBJECT_ACCESSPOINT));
   }
   return accessPoint;
}

// The remote node's own local port table names the port with its index,
// bridge port or description.
static std::shared_ptr<Interface> FindByLocalPortTable(const Node &remoteNode, const LLDP_LOCAL_PORT_INFO &port)
{
   std::shared_ptr<Interface> iface;
   if (port.ifIndex != 0)
      iface = remoteNode.findInterfaceByIndex(port.ifIndex);
   if ((iface == nullptr) && (remoteNode.getCapabilities() & NC_IS_BRIDGE))
   {
      NetworkDeviceDriver *driver = remoteNode.getDriver();
      if ((driver != nullptr) && !driver->isLldpRemTableUsingIfIndex(&remoteNode, remoteNode.getDriverData().get()))
         iface = remoteNode.findBridgePort(port.portNumber);
   }
   if (iface == nullptr)
      iface = remoteNode.findInterfaceByIndex(port.portNumber);
   if (iface == nullptr)
      iface = remoteNode.findInterfaceByName(port.ifDescr);
   if (iface == nullptr)
      iface = remoteNode.findInterfaceByAlias(port.ifDescr);
   return iface;
}

static std::shared_ptr<Interface> FindByMacPortId(const Node &remoteNode, const uint8_t *id, size_t length)
{
   MacAddress mac;
   if ((length == 6) || (length == 8))
      mac = MacAddress(id, length);
   else if ((length >= 12) && (length <= 23))
      mac = ParseMacText(id, length, length);
   if (!mac.isValid())
      return nullptr;
   return remoteNode.findInterfaceByMAC(mac);
}

// networkAddress port IDs lead with the IANA address family; only IPv4 (1) is read.
static std::shared_ptr<Interface> FindByNetworkAddressPortId(const Node &remoteNode, const uint8_t *id, size_t length)
{
   if ((length < 5) || (id[0] != 1))
      return nullptr;
   uint32_t address = (static_cast<uint32_t>(id[1]) << 24) | (static_cast<uint32_t>(id[2]) << 16) | (static_cast<uint32_t>(id[3]) << 8) | id[4];
   return remoteNode.findInterfaceByIP(InetAddress(address));
}

// Some devices announce a port under a name their interface table does
// not use; the node's driver may know the port by another name or index.
static std::shared_ptr<Interface> FindByDriverAlternativeId(const Node &remoteNode, const wchar_t *ifName)
{
   NetworkDeviceDriver *driver = remoteNode.getDriver();
   auto node = std::static_pointer_cast<Node>(FindObjectById(remoteNode.getId(), OBJECT_NODE));
   if ((driver == nullptr) || (node == nullptr))
      return nullptr;
   std::unique_ptr<SNMP_Transport> transport = node->createSnmpTransport();
   if (transport == nullptr)
      return nullptr;
   NodeDeviceContext context(node, transport.get());
   InterfaceId id;
   if (!driver->lldpNameToInterfaceId(&context, node.get(), node->getDriverData().get(), ifName, &id))
      return nullptr;
   switch (id.type)
   {
   case InterfaceId::NAME:
      ovlog_debug_tag(LLDP_TAG, 5, L"FindRemoteInterface(%ls [%u]): alternative ID of type NAME from driver for name \"%ls\": \"%ls\"",
                      node->getName(), node->getId(), ifName, id.name);
      return node->findInterfaceByName(id.name);
   case InterfaceId::INDEX:
      ovlog_debug_tag(LLDP_TAG, 5, L"FindRemoteInterface(%ls [%u]): alternative ID of type INDEX from driver for name \"%ls\": %u",
                      node->getName(), node->getId(), ifName, id.ifIndex);
      return node->findInterfaceByIndex(id.ifIndex);
   default:
      ovlog_debug_tag(LLDP_TAG, 5, L"FindRemoteInterface(%ls [%u]): alternative ID of type %d from driver for name \"%ls\" (ignored)",
                      node->getName(), node->getId(), static_cast<int>(id.type), ifName);
      return nullptr;
   }
}

std::shared_ptr<Interface> FindRemoteInterface(const Node &remoteNode, uint32_t subtype, const uint8_t *id, size_t length)
{
   const wchar_t *name = remoteNode.getName();
   uint32_t objectId = remoteNode.getId();
   ovlog_debug_tag(LLDP_TAG, 5, L"FindRemoteInterface(%ls [%u]): idSubType=%ls(%u) id=%ls (%d)", name, objectId, LLDPPortIdSubtypeName(subtype),
                   subtype, HexId(id, length).cstr(), static_cast<int>(length));
   LLDP_LOCAL_PORT_INFO port;
   if (remoteNode.getLldpLocalPortInfo(subtype, id, length, &port))
   {
      ovlog_debug_tag(LLDP_TAG, 5, L"FindRemoteInterface(%ls [%u]): getLldpLocalPortInfo found port: lldpLocPortNum=%u lldpLocPortDesc=\"%ls\", ifIndex=%u",
                      name, objectId, port.portNumber, port.ifDescr, port.ifIndex);
      std::shared_ptr<Interface> iface = FindByLocalPortTable(remoteNode, port);
      if (iface != nullptr)
         return iface;
   }
   ovlog_debug_tag(LLDP_TAG, 5, L"FindRemoteInterface(%ls [%u]): interface not found by getLldpLocalPortInfo", name, objectId);
   switch (subtype)
   {
   case LLDP_PORT_ID_INTERFACE_ALIAS:
   {
      std::wstring alias = Latin1Text(id, length, 127);
      ovlog_debug_tag(LLDP_TAG, 5, L"FindRemoteInterface(%ls [%u]): ifAlias=\"%ls\"", name, objectId, alias.c_str());
      std::shared_ptr<Interface> iface = remoteNode.findInterfaceByAlias(alias.c_str());
      return (iface != nullptr) ? iface : remoteNode.findInterfaceByName(alias.c_str());
   }
   case LLDP_PORT_ID_MAC_ADDRESS:
      return FindByMacPortId(remoteNode, id, length);
   case LLDP_PORT_ID_NETWORK_ADDRESS:
      return FindByNetworkAddressPortId(remoteNode, id, length);
   case LLDP_PORT_ID_INTERFACE_NAME:
   {
      std::wstring ifName = Latin1Text(id, length, 127);
      ovlog_debug_tag(LLDP_TAG, 5, L"FindRemoteInterface(%ls [%u]): ifName=\"%ls\"", name, objectId, ifName.c_str());
      std::shared_ptr<Interface> iface = remoteNode.findInterfaceByName(ifName.c_str());
      if (iface == nullptr)
         iface = FindByDriverAlternativeId(remoteNode, ifName.c_str());
      if (iface == nullptr)
         ovlog_debug_tag(LLDP_TAG, 5, L"FindRemoteInterface(%ls [%u]): interface cannot be found by name", name, objectId);
      return iface;
   }
   default:
      return nullptr;
   }
}

// This folder's entries in the object class registry: what the console dump
// adds for nodes, and for interfaces, whose dump reads their node's ICMP
// statistics and so sits beside the node's; how clients create nodes,
// interfaces (which their node makes) and network services; and how the
// three load from the store and which indexes they join.
#include "object-creation.h"

#include "ovcore-classes-interface.h"
#include "ovcore-classes-zone.h"
#include "ovcore-comm-cert-mapping.h"
#include "ovcore-nodes-networkservice.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes.h"
#include "ovcore-objects-class-registry.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-classes-macdb.h"

#include "../objects/object-zone-member.h"

#include <ovsnmp-oid.h>
#include <ovsrvconsole.h>
#include <ovsrvflags.h>
#include <ovtext.h>

static void PrintIcmpStatistics(ServerConsole *console, const Node &node, const wchar_t *target, const wchar_t *heading)
{
   uint32_t last, min, max, average, loss, jitter;
   if (!node.getIcmpStatistics(target, &last, &min, &max, &average, &loss, &jitter))
      return;
   console->write(heading);
   console->printf(L"      RTT last.........: %u ms\n      RTT min..........: %u ms\n      RTT max..........: %u ms\n"
                   L"      RTT average......: %u ms\n      Jitter...........: %u ms\n      Packet loss......: %u\n",
                   last, min, max, average, jitter, loss);
}

static void DumpZoneProxy(ServerConsole *console, const wchar_t *label, uint32_t proxyId)
{
   if (proxyId == 0)
      return;
   std::shared_ptr<NetObj> proxy = FindObjectById(proxyId);
   console->printf(L"%ls %ls [%u]\n", label, (proxy != nullptr) ? proxy->getName() : L"<unknown>", proxyId);
}

static void DumpNode(ServerConsole *console, const NetObj &object)
{
   const Node &node = static_cast<const Node &>(object);
   wchar_t timestamp[TIMESTAMP_TEXT_SIZE];
   time_t decommissionTime = node.getDecommissionTime();
   if (decommissionTime != 0)
      console->printf(L"   Decommissioned......: YES\n   Decommissioned on...: %ls\n", FormatTimestamp(decommissionTime, timestamp));

   uint64_t capabilities = node.getCapabilities();
   SNMP_ObjectId snmpObjectId = node.getSnmpObjectId();
   wchar_t oidText[SNMP_MAX_OID_LENGTH * 11 + 1];
   SnmpConvertOIDToTextW(snmpObjectId.length(), snmpObjectId.value(), oidText, sizeof(oidText) / sizeof(wchar_t));
   console->printf(L"   Primary IP..........: %ls\n   Primary hostname....: %ls\n"
                   L"   Capabilities........: %012llX (isSNMP=%d isAgent=%d isEIP=%d isBridge=%d isRouter=%d isMgmt=%d)\n"
                   L"   SNMP ObjectId.......: %ls\n",
                   node.getPrimaryIpAddress().toString().cstr(), node.getPrimaryHostName().cstr(), static_cast<unsigned long long>(capabilities),
                   static_cast<int>(capabilities & 1), static_cast<int>((capabilities >> 1) & 1), static_cast<int>((capabilities >> 23) & 1),
                   static_cast<int>((capabilities >> 2) & 1), static_cast<int>((capabilities >> 3) & 1), static_cast<int>((capabilities >> 4) & 1),
                   oidText);
   DumpZoneProxy(console, L"   Primary zone proxy..:", node.getAssignedZoneProxyId(false));
   DumpZoneProxy(console, L"   Backup zone proxy...:", node.getAssignedZoneProxyId(true));

   bool icmpPolling = node.isIcmpStatCollectionEnabled();
   console->printf(L"   ICMP polling........: %ls\n", icmpPolling ? L"ON" : L"OFF");
   if (!icmpPolling)
      return;
   StringList targets = node.getIcmpStatCollectors();
   for (int i = 0; i < targets.size(); i++)
   {
      String heading = String(L"   ICMP statistics (") + targets.get(i) + L"):\n";
      PrintIcmpStatistics(console, node, targets.get(i), heading.cstr());
   }
}

static void DumpInterface(ServerConsole *console, const NetObj &object)
{
   const Interface &iface = static_cast<const Interface &>(object);
   console->printf(L"   MAC address.........: %ls\n", iface.getMacAddress().toString(MacAddressNotation::COLON_SEPARATED).cstr());
   InetAddressList addresses = iface.getIpAddressList();
   for (int i = 0; i < addresses.size(); i++)
      console->printf(L"   IP address..........: %ls/%d\n", addresses.get(i).toString().cstr(), addresses.get(i).getMaskBits());
   console->printf(L"   Interface index.....: %u\n", iface.getIfIndex());
   bool physicalPort = iface.isPhysicalPort();
   console->printf(L"   Physical port.......: %ls\n", physicalPort ? L"true" : L"false");
   if (physicalPort)
   {
      InterfacePhysicalLocation location = iface.getPhysicalLocation();
      console->printf(L"   Physical location...: %u/%u/%u/%u\n", location.chassis, location.module, location.pic, location.port);
   }
   std::shared_ptr<Node> node = iface.getParentNode();
   if (node != nullptr)
   {
      String target = String(L"N:") + iface.getName();
      PrintIcmpStatistics(console, *node, target.cstr(), L"   ICMP statistics:\n");
   }
}

// A proxy node takes part in its zone's proxy selection from the state it
// was stored with.
static void UpdateZoneProxyStatus(const std::shared_ptr<NetObj> &node)
{
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
      return;
   std::shared_ptr<Zone> zone = FindZoneByProxyId(node->getId());
   if (zone != nullptr)
      zone->updateProxyStatus(std::static_pointer_cast<Node>(node), false);
}

// An external gateway is in no address index.
static void ChangeNodeIndexes(const NetObj &object, IndexChange change)
{
   const Node &node = static_cast<const Node &>(object);
   if (!node.isExternalGateway())
   {
      if (IsServerFlagSet(AF_ENABLE_ZONING))
      {
         std::shared_ptr<Zone> zone = ZoneOfMember(node, L"node");
         if (zone != nullptr)
         {
            if (change == IndexChange::JOIN)
               zone->addToIndex(SharedObjectOf(node));
            else
               zone->removeFromIndex(node);
         }
      }
      else if (change == IndexChange::JOIN)
      {
         g_idxNodeByAddr.put(node.getPrimaryIpAddress(), SharedObjectOf(node));
      }
      else
      {
         g_idxNodeByAddr.remove(node.getPrimaryIpAddress(), node.getId());
      }
   }
   String mappingData = node.getCertificateMappingData();
   if (mappingData.isEmpty())
      return;
   if (change == IndexChange::JOIN)
      UpdateCertificateMappingIndex(SharedObjectOf(node), 0, nullptr, node.getCertificateMappingMethod(), mappingData);
   else
      UpdateCertificateMappingIndex(SharedObjectOf(node), node.getCertificateMappingMethod(), mappingData, 0, nullptr);
}

// An interface excluded from topology joins no address index of the
// topology; it leaves them all the same, as it may have joined them before
// it was excluded.
static void ChangeInterfaceIndexes(const NetObj &object, IndexChange change)
{
   const Interface &iface = static_cast<const Interface &>(object);
   InetAddressList addresses = iface.getIpAddressList();
   if (change == IndexChange::JOIN)
      g_idxInterfacesByAddr.add(addresses, iface.getId());
   else
      g_idxInterfacesByAddr.remove(addresses, iface.getId());
   if ((change == IndexChange::LEAVE) || !iface.isExcludedFromTopology())
   {
      if (IsServerFlagSet(AF_ENABLE_ZONING))
      {
         std::shared_ptr<Zone> zone = ZoneOfMember(iface, L"interface");
         if (zone != nullptr)
         {
            if (change == IndexChange::JOIN)
               zone->addToIndex(SharedObjectOf(iface));
            else
               zone->removeFromIndex(iface);
         }
      }
      else if (change == IndexChange::JOIN)
      {
         g_idxInterfaceByAddr.put(&addresses, SharedObjectOf(iface));
      }
      else
      {
         g_idxInterfaceByAddr.remove(&addresses, iface.getId());
      }
   }
   if (change == IndexChange::JOIN)
      MacDbAddInterface(SharedObjectOf(iface));
   else
      MacDbRemoveInterface(iface);
}

void RegisterNodeObjectClasses()
{
   ObjectClassEntry node{OBJECT_NODE};
   node.dumpProperties = DumpNode;
   node.createFromMessage = CreateNodeFromMessage;
   node.createFromJson = CreateNodeFromJson;
   node.readJsonRequest = ReadNewNodeAddress;
   node.createdWithoutParent = true;
   node.hasComponent = NodeHasComponent;
   node.loadName = L"node";
   node.objectList = L"nodes";
   node.createStored = CreateEmptyObject<Node>;
   node.afterLoadInsert = UpdateZoneProxyStatus;
   node.classIndex = &g_idxNodeById;
   node.changeIndexes = ChangeNodeIndexes;
   RegisterObjectClass(node);
   ObjectClassEntry interface{OBJECT_INTERFACE};
   interface.dumpProperties = DumpInterface;
   interface.createFromMessage = CreateInterfaceFromMessage;
   interface.createFromJson = CreateInterfaceFromJson;
   interface.createdLinked = true;
   interface.loadName = L"interface";
   interface.objectList = L"interfaces";
   interface.createStored = CreateEmptyObject<Interface>;
   interface.changeIndexes = ChangeInterfaceIndexes;
   RegisterObjectClass(interface);
   ObjectClassEntry networkService{OBJECT_NETWORKSERVICE};
   networkService.createFromMessage = CreateNetworkServiceFromMessage;
   networkService.createFromJson = CreateNetworkServiceFromJson;
   networkService.recordNewObject = RecordNewNetworkService;
   networkService.loadName = L"network service";
   networkService.objectList = L"network_services";
   networkService.createStored = CreateEmptyObject<NetworkService>;
   RegisterObjectClass(networkService);
}

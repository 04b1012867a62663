// A node's OSPF areas, interfaces and neighbours read from the OSPF MIB, the
// map of routers they join, and the names of OSPF interface types and states.
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-map-objects.h"
#include "ovcore-topology-ospf.h"
#include "ovcore-topology-radius.h"

#include <ovsnmp-request.h>
#include <ovsnmp-transport.h>
#include <ovsnmp-variable.h>

#include <functional>
#include <map>

namespace
{
// Rows of one MIB table, keyed by their index (the OID past the column).
using OspfRows = std::map<std::vector<uint32_t>, std::map<uint32_t, uint32_t>>;

// Reads the columns of the table at entryOid (".1.3.6.1.2.1.14.x.1") into
// rows; the column is the element after the entry, the index follows it.
bool ReadOspfTable(SNMP_Transport *transport, const wchar_t *entryOid, std::initializer_list<uint32_t> columns, OspfRows *rows)
{
   size_t indexStart = SNMP_ObjectId::parse(entryOid).length() + 1;
   for (uint32_t column : columns)
   {
      wchar_t oid[128];
      swprintf(oid, 128, L"%ls.%u", entryOid, column);
      uint32_t rc = SnmpWalk(transport, oid,
                             [&](SNMP_Variable *variable) -> uint32_t
                             {
                                const SNMP_ObjectId &name = variable->getName();
                                std::vector<uint32_t> index;
                                for (size_t i = indexStart; i < name.length(); i++)
                                   index.push_back(name.getElement(i));
                                (*rows)[index][column] = variable->getValueAsUInt();
                                return SNMP_ERR_SUCCESS;
                             });
      if (rc != SNMP_ERR_SUCCESS)
         return false;
   }
   return true;
}

InetAddress AddressOfIndex(const std::vector<uint32_t> &index)
{
   if (index.size() < 4)
      return InetAddress();
   return InetAddress((index[0] << 24) | (index[1] << 16) | (index[2] << 8) | index[3]);
}

uint32_t AddressLessIndex(const std::vector<uint32_t> &index)
{
   return (index.size() >= 5) ? index[4] : 0;
}

uint32_t InterfaceIndexOf(Node *node, const InetAddress &address, uint32_t addressLessIndex, bool sameSubnet)
{
   if (addressLessIndex != 0)
      return addressLessIndex;
   std::shared_ptr<Interface> iface = sameSubnet ? node->findInterfaceInSameSubnet(address) : node->findInterfaceByIP(address);
   return (iface != nullptr) ? iface->getIfIndex() : 0;
}
} // namespace

bool CollectOSPFInformation(Node *node, std::vector<OSPFArea> *areas, std::vector<OSPFInterface> *interfaces,
                            std::vector<OSPFNeighbor> *neighbors)
{
   std::unique_ptr<SNMP_Transport> transport = node->createSnmpTransport();
   if (transport == nullptr)
      return false;
   OspfRows areaRows, interfaceRows, neighborRows;
   if (!ReadOspfTable(transport.get(), L".1.3.6.1.2.1.14.2.1", {1, 5, 6, 7}, &areaRows) ||
       !ReadOspfTable(transport.get(), L".1.3.6.1.2.1.14.7.1", {3, 4, 12}, &interfaceRows) ||
       !ReadOspfTable(transport.get(), L".1.3.6.1.2.1.14.10.1", {3, 6}, &neighborRows))
      return false;
   for (auto &[index, row] : areaRows)
      areas->push_back(OSPFArea{row[1], row[7], row[5], row[6]});
   for (auto &[index, row] : interfaceRows)
   {
      uint32_t ifIndex = InterfaceIndexOf(node, AddressOfIndex(index), AddressLessIndex(index), false);
      interfaces->push_back(OSPFInterface{ifIndex, row[3], static_cast<int16_t>(row[4]), static_cast<int16_t>(row[12])});
   }
   for (auto &[index, row] : neighborRows)
   {
      InetAddress address = AddressOfIndex(index);
      std::shared_ptr<Node> peer = FindNodeByIP(node->getZoneUIN(), address);
      uint32_t ifIndex = InterfaceIndexOf(node, address, AddressLessIndex(index), true);
      neighbors->push_back(
          OSPFNeighbor{address, row[3], (peer != nullptr) ? peer->getId() : 0, ifIndex, 0, 0, false, static_cast<int16_t>(row[6])});
   }
   return true;
}

// Each router once, joined to the neighbours its last topology poll stored;
// a neighbour is visited before the link to it is made, as the link's
// second call from the other side then names that end's port.
static void AddOSPFNeighbourhood(NetworkMapObjectList *topology, const std::shared_ptr<Node> &node, int depth)
{
   if (topology->isObjectExist(node->getId()))
      return;
   topology->addObject(node->getId());
   if (depth == 0)
      return;
   for (const OSPFNeighbor &neighbor : node->getOspfNeighbors())
   {
      std::shared_ptr<Node> peer = std::static_pointer_cast<Node>(FindObjectById(neighbor.nodeId, OBJECT_NODE));
      if (peer == nullptr)
         continue;
      if (neighbor.isVirtual)
      {
         AddOSPFNeighbourhood(topology, peer, depth - 1);
         topology->linkObjects(node->getId(), 0, L"vlink", peer->getId(), 0, L"vlink", InetAddress(neighbor.areaId).toString(),
                               LINK_TYPE_VPN);
         continue;
      }
      std::shared_ptr<Interface> iface = node->findInterfaceByIndex(neighbor.ifIndex);
      if (iface == nullptr)
         continue;
      AddOSPFNeighbourhood(topology, peer, depth - 1);
      uint32_t area = 0;
      int16_t type, state;
      iface->getOSPFInformation(&area, &type, &state);
      topology->linkObjects(node->getId(), 0, iface->getName(), peer->getId(), 0, nullptr, InetAddress(area).toString(), LINK_TYPE_NORMAL);
   }
}

std::shared_ptr<NetworkMapObjectList> BuildOSPFTopology(const std::shared_ptr<Node> &root, NetworkMap *filterMap, int radius)
{
   if ((root->getCapabilities() & NC_IS_OSPF) == 0)
      return nullptr;
   auto topology = std::make_shared<NetworkMapObjectList>();
   AddOSPFNeighbourhood(topology.get(), root, EffectiveTopologyRadius(radius));
   return topology;
}

static const wchar_t *CodeText(const wchar_t *const *texts, int count, int code)
{
   return ((code >= 1) && (code <= count) && (texts[code - 1] != nullptr)) ? texts[code - 1] : L"UNKNOWN";
}

const wchar_t *OSPFInterfaceTypeToText(int type)
{
   static const wchar_t *const texts[] = {L"BROADCAST", L"NBMA", L"PTP", nullptr, L"PTMP"};
   return CodeText(texts, 5, type);
}

const wchar_t *OSPFInterfaceStateToText(int state)
{
   static const wchar_t *const texts[] = {L"DOWN", L"LOOPBACK", L"WAITING", L"PTP", L"DR", L"BDR", L"OTHER"};
   return CodeText(texts, 7, state);
}

const wchar_t *OSPFNeighborStateToText(int state)
{
   static const wchar_t *const texts[] = {L"DOWN", L"ATTEMPT", L"INIT", L"TWO WAY", L"EXCHANGE START", L"EXCHANGE", L"LOADING", L"FULL"};
   return CodeText(texts, 8, state);
}

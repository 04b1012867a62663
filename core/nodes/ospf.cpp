// A node's OSPF areas, interfaces, neighbours and virtual neighbours read
// from the OSPF MIB and the map of routers they join.
#include "ovcore-classes-interface.h"
#include "ovcore-classes-networkmap.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-ospf.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-topology-map-objects.h"
#include "ovcore-topology-ospf.h"
#include "ovcore-topology-radius.h"

#include <ovlog.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-pdu.h>
#include <ovsnmp-request.h>
#include <ovsnmp-transport.h>
#include <ovsnmp-variable.h>

#include <string>

#define DEBUG_TAG L"topology.ospf"

namespace
{
// One row of a walked column: the row's object identifier and its value.
struct OspfRow
{
   SNMP_ObjectId oid;
   uint32_t value;
};

// The column (".1.3.6.1.2.1.14.<table>.1.<column>") as one list, or false
// when the walk failed.
bool WalkColumn(SNMP_Transport *transport, const wchar_t *column, std::vector<OspfRow> *rows)
{
   return SnmpWalk(transport, column,
                   [rows](SNMP_Variable *variable) -> uint32_t
                   {
                      rows->push_back(OspfRow{variable->getName(), variable->getValueAsUInt()});
                      return SNMP_ERR_SUCCESS;
                   }) == SNMP_ERR_SUCCESS;
}

// The IPv4 address (host byte order) in four sub-identifiers from first on.
uint32_t Ipv4At(const SNMP_ObjectId &oid, size_t first)
{
   if (oid.length() < first + 4)
      return 0;
   return (oid.getElement(first) << 24) | ((oid.getElement(first + 1) & 0xFF) << 16) | ((oid.getElement(first + 2) & 0xFF) << 8) |
          (oid.getElement(first + 3) & 0xFF);
}

uint32_t ElementAt(const SNMP_ObjectId &oid, size_t position)
{
   return (oid.length() > position) ? oid.getElement(position) : 0;
}

// The row's cells in the given columns, by one GET; true when every one
// came back, the values then in the order of the columns.
bool GetRowColumns(SNMP_Transport *transport, const SNMP_ObjectId &rowOid, std::initializer_list<uint32_t> columns, uint32_t *values)
{
   static const size_t COLUMN_POSITION = 9;
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   for (uint32_t column : columns)
   {
      SNMP_ObjectId oid = rowOid;
      oid.changeElement(COLUMN_POSITION, column);
      request.bindVariable(new SNMP_Variable(oid));
   }
   SNMP_PDU *response = nullptr;
   uint32_t rc = transport->doRequest(&request, &response);
   std::unique_ptr<SNMP_PDU> answer(response);
   if ((rc != SNMP_ERR_SUCCESS) || (answer == nullptr) || (answer->getErrorCode() != SNMP_PDU_ERR_SUCCESS) ||
       (answer->getNumVariables() != columns.size()))
      return false;
   for (size_t i = 0; i < columns.size(); i++)
   {
      if (answer->getVariable(i)->isException())
         return false;
   }
   for (size_t i = 0; i < columns.size(); i++)
      values[i] = answer->getVariable(i)->getValueAsUInt();
   return true;
}

uint32_t IdOf(const std::shared_ptr<NetObj> &object)
{
   return (object != nullptr) ? object->getId() : 0;
}

// The collection of one node: its transport and the prefix of its messages.
class OspfCollector
{
 public:
   OspfCollector(Node *node, SNMP_Transport *transport) : m_node(node), m_transport(transport)
   {
      m_prefix = std::wstring(L"CollectOSPFInformation(") + node->getName() + L" [" + std::to_wstring(node->getId()) + L"]):";
   }

   const wchar_t *prefix() const { return m_prefix.c_str(); }

   bool readAreas(std::vector<OSPFArea> *areas)
   {
      std::vector<OspfRow> rows;
      if (!WalkColumn(m_transport, L".1.3.6.1.2.1.14.2.1.7", &rows))
         return fail(L"%ls cannot read OSPF area table");
      for (const OspfRow &row : rows)
      {
         OSPFArea area{Ipv4At(row.oid, 10), row.value, 0, 0};
         uint32_t counters[2];
         if (GetRowColumns(m_transport, row.oid, {5, 6}, counters))
         {
            area.areaBorderRouterCount = counters[0];
            area.asBorderRouterCount = counters[1];
         }
         areas->push_back(area);
      }
      return true;
   }

   bool readInterfaces(std::vector<OSPFInterface> *interfaces)
   {
      std::vector<OspfRow> rows;
      if (!WalkColumn(m_transport, L".1.3.6.1.2.1.14.7.1.5", &rows))
         return fail(L"%ls cannot read OSPF interface table");
      for (const OspfRow &row : rows)
      {
         static const uint32_t ADMIN_ENABLED = 1;
         if (row.value != ADMIN_ENABLED)
            continue;
         uint32_t ifIndex = ElementAt(row.oid, 14);
         if (ifIndex == 0)
         {
            std::shared_ptr<Interface> iface = m_node->findInterfaceByIP(InetAddress(Ipv4At(row.oid, 10)));
            ifIndex = (iface != nullptr) ? iface->getIfIndex() : 0;
         }
         OSPFInterface record{ifIndex, 0, 0, 0, 0, 0};
         uint32_t cells[5];
         if (GetRowColumns(m_transport, row.oid, {3, 4, 12, 13, 14}, cells))
         {
            record.areaId = cells[0];
            record.type = static_cast<int16_t>(cells[1]);
            record.state = static_cast<int16_t>(cells[2]);
            record.designatedRouter = cells[3];
            record.backupDesignatedRouter = cells[4];
         }
         interfaces->push_back(record);
      }
      return true;
   }

   bool readNeighbors(std::vector<OSPFNeighbor> *neighbors)
   {
      std::vector<OspfRow> rows;
      if (!WalkColumn(m_transport, L".1.3.6.1.2.1.14.10.1.3", &rows))
         return fail(L"%ls cannot read OSPF neighbor table");
      for (const OspfRow &row : rows)
      {
         OSPFNeighbor neighbor{InetAddress(Ipv4At(row.oid, 10)), row.value, 0, 0, 0, 0, false, 0};
         uint32_t addressLessIndex = ElementAt(row.oid, 14);
         if (addressLessIndex != 0)
         {
            neighbor.ifIndex = addressLessIndex;
            neighbor.ifObject = IdOf(m_node->findInterfaceByIndex(addressLessIndex));
         }
         else
         {
            std::shared_ptr<Interface> iface = m_node->findInterfaceInSameSubnet(neighbor.ipAddress);
            neighbor.ifIndex = (iface != nullptr) ? iface->getIfIndex() : 0;
            neighbor.ifObject = IdOf(iface);
         }
         readState(row.oid, 6, &neighbor);
         neighbors->push_back(neighbor);
      }
      return true;
   }

   bool readVirtualNeighbors(std::vector<OSPFNeighbor> *neighbors)
   {
      std::vector<OspfRow> rows;
      if (!WalkColumn(m_transport, L".1.3.6.1.2.1.14.11.1.3", &rows))
         return fail(L"%ls cannot read OSPF virtual neighbor table");
      for (const OspfRow &row : rows)
      {
         OSPFNeighbor neighbor{InetAddress(row.value), Ipv4At(row.oid, 14), 0, 0, 0, Ipv4At(row.oid, 10), true, 0};
         readState(row.oid, 5, &neighbor);
         neighbors->push_back(neighbor);
      }
      return true;
   }

 private:
   bool fail(const wchar_t *format)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, format, prefix());
      return false;
   }

   // The state cell of the neighbour's row and the node that owns its address.
   void readState(const SNMP_ObjectId &rowOid, uint32_t stateColumn, OSPFNeighbor *neighbor)
   {
      uint32_t state;
      if (GetRowColumns(m_transport, rowOid, {stateColumn}, &state))
         neighbor->state = static_cast<int16_t>(state);
      neighbor->nodeId = IdOf(FindNodeByIP(m_node->getZoneUIN(), neighbor->ipAddress));
   }

   Node *m_node;
   SNMP_Transport *m_transport;
   std::wstring m_prefix;
};
} // namespace

bool CollectOSPFInformation(Node *node, std::vector<OSPFArea> *areas, std::vector<OSPFInterface> *interfaces,
                            std::vector<OSPFNeighbor> *neighbors)
{
   std::unique_ptr<SNMP_Transport> transport = node->createSnmpTransport();
   OspfCollector collector(node, transport.get());
   if (transport == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"%ls cannot create SNMP transport", collector.prefix());
      return false;
   }
   if (!collector.readAreas(areas) || !collector.readInterfaces(interfaces) || !collector.readNeighbors(neighbors) ||
       !collector.readVirtualNeighbors(neighbors))
      return false;
   ovlog_debug_tag(DEBUG_TAG, 5, L"%ls OSPF topology collection complete (%d areas, %d interfaces, %d neighbors)", collector.prefix(),
                   static_cast<int>(areas->size()), static_cast<int>(interfaces->size()), static_cast<int>(neighbors->size()));
   return true;
}

// Each router once, joined to the neighbours its last topology poll stored;
// a neighbour is visited before the link to it is made, as the link's
// second call from the other side then names that end's port.
static void AddOSPFNeighbourhood(NetworkMapObjectList *topology, const std::shared_ptr<Node> &node, NetworkMap *filterMap, int depth)
{
   if (topology->isObjectExist(node->getId()))
      return;
   if (!IsAllowedOnFilterMap(filterMap, node))
      return;
   topology->addObject(node->getId());
   if (depth == 0)
      return;
   for (const OSPFNeighbor &neighbor : node->getOspfNeighbors())
   {
      if (neighbor.nodeId == 0)
         continue;
      std::shared_ptr<Node> peer = std::static_pointer_cast<Node>(FindObjectById(neighbor.nodeId, OBJECT_NODE));
      if (peer == nullptr)
         continue;
      if (neighbor.isVirtual)
      {
         AddOSPFNeighbourhood(topology, peer, filterMap, depth - 1);
         String area = InetAddress(neighbor.areaId).toString();
         topology->linkObjects(node->getId(), 0, L"vlink", peer->getId(), 0, L"vlink", area, LINK_TYPE_VPN);
         ovlog_debug_tag(DEBUG_TAG, 5, L"BuildOSPFTopology(depth=%d): linking %ls [%u] to %ls [%u] (virtual link in area %ls)", depth,
                         node->getName(), node->getId(), peer->getName(), peer->getId(), area.cstr());
         continue;
      }
      std::shared_ptr<Interface> iface = node->findInterfaceByIndex(neighbor.ifIndex);
      if (iface == nullptr)
         continue;
      AddOSPFNeighbourhood(topology, peer, filterMap, depth - 1);
      uint32_t area = 0;
      int16_t type, state;
      iface->getOSPFInformation(&area, &type, &state);
      topology->linkObjects(node->getId(), 0, iface->getName(), peer->getId(), 0, nullptr, InetAddress(area).toString(), LINK_TYPE_NORMAL);
      ovlog_debug_tag(DEBUG_TAG, 5, L"BuildOSPFTopology(depth=%d): linking %ls [%u] interface %ls [%u] to %ls [%u]", depth, node->getName(),
                      node->getId(), iface->getName(), iface->getId(), peer->getName(), peer->getId());
   }
}

std::shared_ptr<NetworkMapObjectList> BuildOSPFTopology(const std::shared_ptr<Node> &root, NetworkMap *filterMap, int radius)
{
   if ((root->getCapabilities() & NC_IS_OSPF) == 0)
      return nullptr;
   auto topology = std::make_shared<NetworkMapObjectList>();
   AddOSPFNeighbourhood(topology.get(), root, filterMap, EffectiveTopologyRadius(radius));
   return topology;
}

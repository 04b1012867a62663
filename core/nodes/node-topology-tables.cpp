// The internal tables of a node's interfaces, OSPF records, routing table,
// forwarding database and wireless stations.
#include "node-internal-tables.h"
#include "ovcore-classes-interface.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-table-cells.h"
#include "ovcore-topology-ospf.h"
#include "ovcore-topology-paths.h"
#include "node-client-view-internal.h"

#include <ovsrv-routing-table.h>
#include <ovtable.h>

#include <cwchar>

// Utilization is kept in tenths of a percent; negative means not known.
static void SetUtilization(Table *table, int column, int32_t tenthsOfPercent)
{
   if (tenthsOfPercent >= 0)
      table->set(column, static_cast<double>(tenthsOfPercent) / 10);
}

static String JoinAddresses(const InetAddressList &addresses)
{
   StringBuffer text;
   for (int i = 0; i < addresses.size(); i++)
   {
      if (i > 0)
         text += L", ";
      text += addresses.get(i).toString();
   }
   return text;
}

static void AddInterfaceColumns(Table *table)
{
   table->addColumn(L"ID", DCI_DATA_TYPE_UINT32, nullptr, true);
   table->addColumn(L"INDEX", DCI_DATA_TYPE_UINT32, L"Index");
   table->addColumn(L"NAME", DCI_DATA_TYPE_STRING, L"Name");
   table->addColumn(L"DESCRIPTION", DCI_DATA_TYPE_STRING, L"Description");
   table->addColumn(L"ALIAS", DCI_DATA_TYPE_STRING, L"Alias");
   table->addColumn(L"TYPE", DCI_DATA_TYPE_UINT32, L"Type");
   table->addColumn(L"SPEED", DCI_DATA_TYPE_UINT64, L"Speed");
   table->addColumn(L"MTU", DCI_DATA_TYPE_UINT32);
   table->addColumn(L"MAC_ADDRESS", DCI_DATA_TYPE_STRING, L"MAC address");
   table->addColumn(L"IP_ADDRESSES", DCI_DATA_TYPE_STRING, L"IP addresses");
   table->addColumn(L"ADMIN_STATE", DCI_DATA_TYPE_UINT32, L"Administrative state");
   table->addColumn(L"OPER_STATE", DCI_DATA_TYPE_UINT32, L"Operational state");
   table->addColumn(L"UTILIZATION_IN", DCI_DATA_TYPE_FLOAT, L"Inbound utilization");
   table->addColumn(L"UTILIZATION_OUT", DCI_DATA_TYPE_FLOAT, L"Outbound utilization");
   table->addColumn(L"BPORT", DCI_DATA_TYPE_UINT32, L"Bridge port");
   table->addColumn(L"LOCATION", DCI_DATA_TYPE_STRING, L"Location");
   table->addColumn(L"PEER_IFACE_ID", DCI_DATA_TYPE_UINT32, L"Peer interface ID");
   table->addColumn(L"PEER_NODE_ID", DCI_DATA_TYPE_UINT32, L"Peer node ID");
   table->addColumn(L"PEER_PROTO", DCI_DATA_TYPE_UINT32, L"Peer discovery protocol");
}

static void AddInterfaceRow(Table *table, const Interface &iface)
{
   table->addRow();
   table->set(0, iface.getId());
   table->set(1, iface.getIfIndex());
   table->set(2, iface.getName());
   table->set(3, iface.getDescription());
   table->set(4, iface.getIfAlias());
   table->set(5, iface.getIfType());
   table->set(6, iface.getSpeed());
   table->set(7, iface.getMtu());
   table->set(8, iface.getMacAddress().toString(MacAddressNotation::COLON_SEPARATED));
   table->set(9, JoinAddresses(iface.getIpAddressList()));
   table->set(10, static_cast<uint32_t>(iface.getAdminState()));
   table->set(11, static_cast<uint32_t>(iface.getOperState()));
   SetUtilization(table, 12, iface.getInboundUtilization());
   SetUtilization(table, 13, iface.getOutboundUtilization());
   table->set(14, iface.getBridgePortNumber());
   InterfacePhysicalLocation location = iface.getPhysicalLocation();
   table->set(15, String::format(L"%u/%u/%u/%u", location.chassis, location.module, location.pic, location.port));
   table->set(16, iface.getPeerInterfaceId());
   table->set(17, iface.getPeerNodeId());
   table->set(18, static_cast<uint32_t>(iface.getPeerDiscoveryProtocol()));
}

DataCollectionError ReadInterfacesTable(Node &node, std::shared_ptr<Table> *result)
{
   auto table = std::make_shared<Table>();
   AddInterfaceColumns(table.get());
   std::unique_ptr<SharedObjectArray<NetObj>> interfaces(node.getChildren(OBJECT_INTERFACE));
   for (const std::shared_ptr<NetObj> &iface : *interfaces)
      AddInterfaceRow(table.get(), static_cast<const Interface &>(*iface));
   *result = std::move(table);
   return DCE_SUCCESS;
}

static String DottedId(uint32_t id)
{
   return InetAddress(id).toString();
}

DataCollectionError ReadOspfAreasTable(Node &node, std::shared_ptr<Table> *result)
{
   if ((node.getCapabilities() & NC_IS_OSPF) == 0)
      return DCE_NOT_SUPPORTED;
   auto table = std::make_shared<Table>();
   table->addColumn(L"ID", DCI_DATA_TYPE_STRING, nullptr, true);
   table->addColumn(L"LSA", DCI_DATA_TYPE_UINT32, L"LSA count");
   table->addColumn(L"ABR", DCI_DATA_TYPE_UINT32, L"Area border router count");
   table->addColumn(L"ASBR", DCI_DATA_TYPE_UINT32, L"AS border router count");
   for (const OSPFArea &area : node.getOspfAreas())
   {
      table->addRow();
      table->set(0, DottedId(area.areaId));
      table->set(1, area.lsaCount);
      table->set(2, area.areaBorderRouterCount);
      table->set(3, area.asBorderRouterCount);
   }
   *result = std::move(table);
   return DCE_SUCCESS;
}

DataCollectionError ReadOspfNeighborsTable(Node &node, std::shared_ptr<Table> *result)
{
   if ((node.getCapabilities() & NC_IS_OSPF) == 0)
      return DCE_NOT_SUPPORTED;
   auto table = std::make_shared<Table>();
   table->addColumn(L"ROUTER_ID", DCI_DATA_TYPE_STRING, L"Router ID", true);
   table->addColumn(L"IP_ADDRESS", DCI_DATA_TYPE_STRING, L"IP address", true);
   table->addColumn(L"NODE_ID", DCI_DATA_TYPE_UINT32, L"Node ID");
   table->addColumn(L"NODE_NAME", DCI_DATA_TYPE_STRING, L"Node name");
   table->addColumn(L"IF_INDEX", DCI_DATA_TYPE_UINT32, L"Interface index");
   table->addColumn(L"IF_NAME", DCI_DATA_TYPE_STRING, L"Interface name");
   table->addColumn(L"AREA_ID", DCI_DATA_TYPE_STRING, L"Area ID");
   table->addColumn(L"IS_VIRTUAL", DCI_DATA_TYPE_INT32, L"Is virtual");
   table->addColumn(L"STATE", DCI_DATA_TYPE_STRING, L"State");
   for (const OSPFNeighbor &neighbor : node.getOspfNeighbors())
   {
      table->addRow();
      table->set(0, DottedId(neighbor.routerId));
      table->set(1, neighbor.ipAddress.toString());
      table->set(2, neighbor.nodeId);
      table->set(3, GetObjectName(neighbor.nodeId, L""));
      table->set(4, neighbor.ifIndex);
      table->set(5, GetObjectName(neighbor.ifObject, L""));
      table->set(6, neighbor.isVirtual ? DottedId(neighbor.areaId).cstr() : L"");
      table->set(7, neighbor.isVirtual ? 1 : 0);
      table->set(8, OSPFNeighborStateToText(neighbor.state));
   }
   *result = std::move(table);
   return DCE_SUCCESS;
}

// A cache the node has not filled yet: an error on a node that should have
// it, so the item shows a failure rather than being given up.
static DataCollectionError MissingCacheError(const Node &node, uint64_t capability)
{
   return ((node.getCapabilities() & capability) != 0) ? DCE_COLLECTION_ERROR : DCE_NOT_SUPPORTED;
}

static void AddRouteRow(Table *table, int32_t number, const ROUTE &route, const Node &node)
{
   table->addRow();
   table->set(0, number);
   table->set(1, route.destination.toString());
   table->set(2, static_cast<uint32_t>(route.destination.getMaskBits()));
   table->set(3, route.nextHop.toString());
   table->set(4, route.ifIndex);
   std::shared_ptr<Interface> iface = node.findInterfaceByIndex(route.ifIndex);
   table->set(5, (iface != nullptr) ? iface->getName() : L"");
   table->set(6, route.routeType);
   table->set(7, route.metric);
   table->set(8, String::format(L"%u", route.protocol));
}

DataCollectionError ReadRoutingTable(Node &node, std::shared_ptr<Table> *result)
{
   std::shared_ptr<RoutingTable> routes = node.getCachedRoutingTable();
   if (routes == nullptr)
      return MissingCacheError(node, NC_IS_BRIDGE);
   auto table = std::make_shared<Table>();
   table->addColumn(L"ID", DCI_DATA_TYPE_INT32, nullptr, true);
   table->addColumn(L"DEST_ADDR", DCI_DATA_TYPE_UINT32, L"Destination address");
   table->addColumn(L"DEST_MASK", DCI_DATA_TYPE_UINT32, L"Destination mask");
   table->addColumn(L"NEXT_HOP", DCI_DATA_TYPE_UINT32, L"Next hop");
   table->addColumn(L"IF_INDEX", DCI_DATA_TYPE_UINT32, L"Interface index");
   table->addColumn(L"IF_NAME", DCI_DATA_TYPE_STRING, L"Interface name");
   table->addColumn(L"ROUTE_TYPE", DCI_DATA_TYPE_UINT32, L"Route type");
   table->addColumn(L"METRIC", DCI_DATA_TYPE_UINT32, L"Metric");
   table->addColumn(L"PROTOCOL", DCI_DATA_TYPE_STRING, L"Protocol");
   for (int i = 0; i < routes->size(); i++)
      AddRouteRow(table.get(), i + 1, *routes->get(i), node);
   *result = std::move(table);
   return DCE_SUCCESS;
}

DataCollectionError ReadForwardingDatabaseTable(Node &node, std::shared_ptr<Table> *result)
{
   std::shared_ptr<ForwardingDatabase> database = node.getSwitchForwardingDatabase();
   if (database == nullptr)
      return MissingCacheError(node, NC_IS_BRIDGE);
   *result = database->getAsTable();
   return DCE_SUCCESS;
}

static void AddStationColumns(Table *table)
{
   table->addColumn(L"MAC_ADDRESS", DCI_DATA_TYPE_STRING, L"Mac address", true);
   table->addColumn(L"IP_ADDRESS", DCI_DATA_TYPE_STRING, L"IP address");
   table->addColumn(L"NODE_ID", DCI_DATA_TYPE_UINT32, L"Node id");
   table->addColumn(L"NODE_NAME", DCI_DATA_TYPE_STRING, L"Node name");
   table->addColumn(L"ZONE_UIN", DCI_DATA_TYPE_INT32, L"Zone UIN");
   table->addColumn(L"ZONE_NAME", DCI_DATA_TYPE_STRING, L"Zone name");
   table->addColumn(L"AP_ID", DCI_DATA_TYPE_STRING, L"Access point id");
   table->addColumn(L"AP", DCI_DATA_TYPE_STRING, L"Access point");
   table->addColumn(L"RADIO", DCI_DATA_TYPE_STRING, L"Radio");
   table->addColumn(L"RADIO_INDEX", DCI_DATA_TYPE_UINT32, L"Radio index");
   table->addColumn(L"SSID", DCI_DATA_TYPE_STRING, L"SSID");
   table->addColumn(L"VLAN", DCI_DATA_TYPE_UINT32, L"VLAN");
}

static void AddStationRow(Table *table, const WirelessStationInfo &station)
{
   table->addRow();
   table->set(0, MacAddress(station.macAddr, 6).toString(MacAddressNotation::COLON_SEPARATED));
   table->set(1, station.ipAddr.toString());
   table->set(2, station.nodeId);
   SetNodeAndZoneCells(table, 3, FindObjectById(station.nodeId, OBJECT_NODE));
   table->set(6, String::format(L"%u", station.apObjectId));
   table->set(7, GetObjectName(station.apObjectId, L""));
   table->set(8, station.rfName);
   table->set(9, station.rfIndex);
   table->set(10, station.ssid);
   table->set(11, static_cast<uint32_t>(station.vlan));
}

std::shared_ptr<Table> NodeClientView::wsListAsTable(Node &node)
{
   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(node.getWirelessStations(0));
   if (stations == nullptr)
      return nullptr;
   auto table = std::make_shared<Table>();
   AddStationColumns(table.get());
   for (const WirelessStationInfo *station : *stations)
      AddStationRow(table.get(), *station);
   return table;
}

DataCollectionError ReadWirelessStationsTable(Node &node, std::shared_ptr<Table> *result)
{
   std::shared_ptr<Table> table = NodeClientView::wsListAsTable(node);
   if (table == nullptr)
      return MissingCacheError(node, NC_IS_WIFI_CONTROLLER);
   *result = std::move(table);
   return DCE_SUCCESS;
}

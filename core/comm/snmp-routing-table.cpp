// A device's IP routing table over SNMP. Devices serve one or more of four
// MIB tables, newest first: the two CIDR tables are read as one snapshot
// each, the older two row by row with one GET per row.
#include <ovcore-comm-snmp.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-node.h>
#include <ovlog.h>
#include <ovsrvndd.h>

#include <bit>

#define DEBUG_TAG L"snmp.routes"

namespace
{
// Elements of "1.3.6.1.2.1.4.24.7.1.<column>" and the like: the column is
// element 10, the row's index starts at element 11.
constexpr size_t COLUMN_ELEMENT = 10;
constexpr size_t INDEX_START = 11;

struct RouteSource
{
   SNMP_Transport *transport;
   const Node &node;
   RoutingTable *table;
   uint32_t limit; // 0: no limit
};

uint32_t RouteLimit(const Node &node)
{
   uint32_t configured = static_cast<uint32_t>(ConfigReadInt(L"Topology.RoutingTable.MaxSize", 4000));
   return node.getCustomAttributeAsUInt32(L"SysConfig:Topology.RoutingTable.MaxSize", configured);
}

int PrefixLengthOfMask(uint32_t mask)
{
   return (mask == 0) ? 0 : 32 - std::countr_zero(mask);
}

// Four index elements as an IPv4 address; elements a short OID lacks read 0.
uint32_t AddressAt(const SNMP_ObjectId &oid, size_t first)
{
   uint32_t address = 0;
   for (size_t i = first; i < first + 4; i++)
      address = (address << 8) | (oid.getElement(i) & 0xFF);
   return address;
}

SNMP_ObjectId ColumnOf(const SNMP_ObjectId &row, uint32_t column)
{
   SNMP_ObjectId oid(row);
   oid.changeElement(COLUMN_ELEMENT, column);
   return oid;
}

uint32_t SnapshotValue(const SNMP_Snapshot &snapshot, const SNMP_ObjectId &row, uint32_t column)
{
   const SNMP_Variable *value = snapshot.get(ColumnOf(row, column));
   return (value != nullptr) ? value->getValueAsUInt() : 0;
}

// Metrics are signed in the MIBs; a negative one (unused) is kept as 0.
uint32_t MetricOf(const SNMP_Variable *value)
{
   return (value->getValueAsInt() > 0) ? value->getValueAsUInt() : 0;
}

uint32_t SnapshotMetric(const SNMP_Snapshot &snapshot, const SNMP_ObjectId &row, uint32_t column)
{
   const SNMP_Variable *value = snapshot.get(ColumnOf(row, column));
   return (value != nullptr) ? MetricOf(value) : 0;
}

void LogRoutes(const RouteSource &source, const wchar_t *tableName)
{
   ovlog_debug_tag(DEBUG_TAG, 5, L"SnmpGetRoutingTable(%ls [%u]): %d routes retrieved from %ls", source.node.getName(), source.node.getId(),
                   source.table->size(), tableName);
}

// The route of an inetCidrRouteTable row: destination (with its prefix
// length), the policy OID, then the next hop; false when the row is too
// short for the next hop.
bool DecodeInetCidrRoute(const SNMP_ObjectId &name, ROUTE *route)
{
   const uint32_t *oid = name.value();
   size_t length = name.length();
   int consumed;
   route->destination = InetAddressFromOID(oid + INDEX_START, length - INDEX_START, true, &consumed);
   size_t position = INDEX_START + consumed;
   if (position >= length)
      return false;
   position += static_cast<size_t>(oid[position]) + 1;
   if (position >= length)
      return false;
   route->nextHop = InetAddressFromOID(oid + position, length - position, false, &consumed);
   return route->destination.isValid() && route->nextHop.isValid();
}

// Fills the route from a CIDR table row whose protocol column was walked;
// false skips the row.
typedef bool (*CidrRowDecoder)(const SNMP_Snapshot &snapshot, const SNMP_ObjectId &row, ROUTE *route);

bool DecodeInetCidrRow(const SNMP_Snapshot &snapshot, const SNMP_ObjectId &row, ROUTE *route)
{
   if (row.length() < 12 || !DecodeInetCidrRoute(row, route))
      return false;
   route->ifIndex = SnapshotValue(snapshot, row, 7);
   route->routeType = SnapshotValue(snapshot, row, 8);
   route->metric = SnapshotMetric(snapshot, row, 12);
   return true;
}

bool DecodeIpCidrRow(const SNMP_Snapshot &snapshot, const SNMP_ObjectId &row, ROUTE *route)
{
   route->destination = InetAddress(AddressAt(row, 11), PrefixLengthOfMask(AddressAt(row, 15)));
   route->nextHop = InetAddress(AddressAt(row, 20));
   route->ifIndex = SnapshotValue(snapshot, row, 5);
   route->routeType = SnapshotValue(snapshot, row, 6);
   route->metric = SnapshotMetric(snapshot, row, 11);
   return true;
}

// Reads one CIDR table as a snapshot and walks its protocol column; true
// when the walk completed.
bool ReadCidrTable(const RouteSource &source, const wchar_t *entry, uint32_t protocolColumn, CidrRowDecoder decodeRow)
{
   size_t limit = static_cast<size_t>(source.limit) * 20;
   std::unique_ptr<SNMP_Snapshot> snapshot(SNMP_Snapshot::create(source.transport, entry, limit, true));
   if (snapshot == nullptr)
      return false;
   SNMP_ObjectId column = SNMP_ObjectId::parse(entry);
   column.extend(protocolColumn);
   auto addRow = [&](const SNMP_Variable *protocol) -> uint32_t
   {
      ROUTE route = {};
      if (decodeRow(*snapshot, protocol->getName(), &route))
      {
         route.protocol = protocol->getValueAsUInt();
         source.table->add(route);
      }
      return SNMP_ERR_SUCCESS;
   };
   return snapshot->walk(column, addRow) == SNMP_ERR_SUCCESS;
}

// One GET of the row's columns, in order; the response is the caller's.
uint32_t GetRowColumns(SNMP_Transport *transport, const SNMP_ObjectId &row, std::initializer_list<uint32_t> columns, SNMP_PDU **response)
{
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   for (uint32_t column : columns)
      request.bindVariable(new SNMP_Variable(ColumnOf(row, column)));
   uint32_t rc = transport->doRequest(&request, response);
   if (rc == SNMP_ERR_SUCCESS && (*response)->getNumVariables() != columns.size())
   {
      delete *response;
      return SNMP_ERR_NO_OBJECT;
   }
   return rc;
}

// Fills the route of an older table's row from its walked variable and one
// GET of its other columns; a non-zero result ends the walk with it.
typedef uint32_t (*RowReader)(SNMP_Transport *transport, const SNMP_Variable &walked, ROUTE *route);

uint32_t ReadIpForwardRow(SNMP_Transport *transport, const SNMP_Variable &mask, ROUTE *route)
{
   const SNMP_ObjectId &row = mask.getName();
   SNMP_PDU *response;
   uint32_t rc = GetRowColumns(transport, row, {5, 6, 11}, &response);
   if (rc != SNMP_ERR_SUCCESS)
      return rc;
   route->destination = InetAddress((row.length() > 14) ? AddressAt(row, 11) : 0, PrefixLengthOfMask(mask.getValueAsUInt()));
   route->protocol = (row.length() >= 16) ? row.getElement(15) : 0;
   route->nextHop = InetAddress((row.length() > 20) ? AddressAt(row, 17) : 0);
   route->ifIndex = response->getVariable(0)->getValueAsUInt();
   route->routeType = response->getVariable(1)->getValueAsUInt();
   route->metric = MetricOf(response->getVariable(2));
   delete response;
   return SNMP_ERR_SUCCESS;
}

uint32_t ReadIpRouteRow(SNMP_Transport *transport, const SNMP_Variable &mask, ROUTE *route)
{
   SNMP_PDU *response;
   uint32_t rc = GetRowColumns(transport, mask.getName(), {2, 7, 8, 3, 9, 1}, &response);
   if (rc != SNMP_ERR_SUCCESS)
      return rc;
   route->ifIndex = response->getVariable(0)->getValueAsUInt();
   route->nextHop = InetAddress(response->getVariable(1)->getValueAsUInt());
   route->routeType = response->getVariable(2)->getValueAsUInt();
   route->metric = MetricOf(response->getVariable(3));
   route->protocol = response->getVariable(4)->getValueAsUInt();
   route->destination = InetAddress(response->getVariable(5)->getValueAsUInt(), PrefixLengthOfMask(mask.getValueAsUInt()));
   delete response;
   return SNMP_ERR_SUCCESS;
}

// Walks one of the older tables, one GET per row, up to the limit; true
// when the walk succeeded.
bool ReadTableByRows(const RouteSource &source, const wchar_t *walkedColumn, RowReader readRow)
{
   auto addRow = [&](SNMP_Variable *variable) -> uint32_t
   {
      if (source.limit != 0 && static_cast<uint32_t>(source.table->size()) >= source.limit)
         return SNMP_ERR_ABORTED;
      ROUTE route = {};
      uint32_t rc = readRow(source.transport, *variable, &route);
      if (rc == SNMP_ERR_SUCCESS)
         source.table->add(route);
      return rc;
   };
   return SnmpWalk(source.transport, walkedColumn, addRow) == SNMP_ERR_SUCCESS;
}

// A source that was read and gave routes ends the search.
bool FoundRoutes(const RouteSource &source, bool read, const wchar_t *tableName)
{
   if (!read)
      return false;
   LogRoutes(source, tableName);
   return source.table->size() > 0;
}
} // namespace

std::shared_ptr<RoutingTable> SnmpGetRoutingTable(SNMP_Transport *transport, const Node &node)
{
   auto table = std::make_shared<RoutingTable>(0);
   RouteSource source = {transport, node, table.get(), RouteLimit(node)};
   bool found = FoundRoutes(source, ReadCidrTable(source, L".1.3.6.1.2.1.4.24.7.1", 9, DecodeInetCidrRow), L"inetCidrRouteTable") ||
                FoundRoutes(source, ReadCidrTable(source, L".1.3.6.1.2.1.4.24.4.1", 7, DecodeIpCidrRow), L"ipCidrRouteTable") ||
                FoundRoutes(source, ReadTableByRows(source, L".1.3.6.1.2.1.4.24.2.1.2", ReadIpForwardRow), L"ipForwardTable");
   if (!found)
   {
      if (!ReadTableByRows(source, L".1.3.6.1.2.1.4.21.1.11", ReadIpRouteRow))
      {
         ovlog_debug_tag(DEBUG_TAG, 5, L"SnmpGetRoutingTable(%ls [%u]): failed to get routing table via SNMP", node.getName(),
                         node.getId());
         return nullptr;
      }
      LogRoutes(source, L"ipRouteTable");
   }
   ovlog_debug_tag(DEBUG_TAG, 5, L"SnmpGetRoutingTable(%ls [%u]): %d routes retrieved", node.getName(), node.getId(), table->size());
   return table;
}

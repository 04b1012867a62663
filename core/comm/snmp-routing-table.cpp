// A device's IP routing table over SNMP. Devices serve one or more of four
// MIB tables, newest first: the two CIDR tables are read column by column,
// the older two row by row with one GET per row. A table longer than the
// size limit is cut there and returned as read.
#include <ovcore-comm-snmp.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-objects-netobj.h>
#include <ovlog.h>
#include <ovsrvndd.h>

#include <bit>

#define DEBUG_TAG L"snmp.routes"

namespace
{
// Elements of "1.3.6.1.2.1.4.24.7.1.<column>" and the other tables of the
// forwarding group: the column is element 10, the row's index starts at
// element 11. ipRouteTable, "1.3.6.1.2.1.4.21.1.<column>", is one shorter.
constexpr size_t COLUMN_ELEMENT = 10;
constexpr size_t INDEX_START = 11;
constexpr size_t IP_ROUTE_COLUMN_ELEMENT = 9;

struct RouteSource
{
   SNMP_Transport *transport;
   const NetObj &node;
   RoutingTable *table;
   uint32_t limit; // 0: no limit
};

// How far a source was read: a cut one ends the search as one with routes
// does, since the next source would only add to a full table.
enum class RouteRead
{
   FAILED,
   COMPLETE,
   CUT
};

uint32_t RouteLimit(const NetObj &node)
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

SNMP_ObjectId ColumnOf(const SNMP_ObjectId &row, uint32_t column, size_t columnElement = COLUMN_ELEMENT)
{
   SNMP_ObjectId oid(row);
   oid.changeElement(columnElement, column);
   return oid;
}

// Metrics are signed in the MIBs; a negative one (unused) is kept as 0.
uint32_t MetricOf(const SNMP_Variable *value)
{
   return (value->getValueAsInt() > 0) ? value->getValueAsUInt() : 0;
}

void LogRoutes(const RouteSource &source, RouteRead read, const wchar_t *tableName)
{
   ovlog_debug_tag(DEBUG_TAG, 5, L"SnmpGetRoutingTable(%ls [%u]): %d routes retrieved from %ls", source.node.getName(), source.node.getId(),
                   source.table->size(), tableName);
   if (read == RouteRead::CUT)
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Routing table of node %ls [%u] cut at %u routes: %ls holds more", source.node.getName(),
                      source.node.getId(), source.limit, tableName);
}

// The route of an inetCidrRouteTable row: destination (with its prefix
// length), the policy OID, then the next hop; false when the row is too
// short for the next hop.
bool DecodeInetCidrIndex(const SNMP_ObjectId &name, ROUTE *route)
{
   if (name.length() < 12)
      return false;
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

bool DecodeIpCidrIndex(const SNMP_ObjectId &row, ROUTE *route)
{
   route->destination = InetAddress(AddressAt(row, 11), PrefixLengthOfMask(AddressAt(row, 15)));
   route->nextHop = InetAddress(AddressAt(row, 20));
   return true;
}

// A CIDR table's entry and the columns a route takes; rows are those of the
// protocol column.
struct CidrTable
{
   const wchar_t *name;
   const wchar_t *entry;
   uint32_t protocolColumn;
   uint32_t ifIndexColumn;
   uint32_t typeColumn;
   uint32_t metricColumn;
   bool (*decodeIndex)(const SNMP_ObjectId &row, ROUTE *route); // false skips the row
};

const CidrTable INET_CIDR_ROUTE_TABLE = {L"inetCidrRouteTable", L".1.3.6.1.2.1.4.24.7.1", 9, 7, 8, 12, DecodeInetCidrIndex};
const CidrTable IP_CIDR_ROUTE_TABLE = {L"ipCidrRouteTable", L".1.3.6.1.2.1.4.24.4.1", 7, 5, 6, 11, DecodeIpCidrIndex};

// The first rows of one column, one past the limit so that a longer table
// shows; null when the read failed. Columns are read one by one, as a
// snapshot of the whole entry cut at a size would end inside a column and
// miss the ones after it.
std::unique_ptr<SNMP_Snapshot> ReadColumn(const RouteSource &source, const CidrTable &table, uint32_t column)
{
   SNMP_ObjectId oid = SNMP_ObjectId::parse(table.entry);
   oid.extend(column);
   size_t limit = (source.limit != 0) ? static_cast<size_t>(source.limit) + 1 : 0;
   return std::unique_ptr<SNMP_Snapshot>(SNMP_Snapshot::create(source.transport, oid.value(), oid.length(), limit, true));
}

// The row's value in the snapshot of its column; a missing one reads 0.
uint32_t CellValue(const SNMP_Snapshot &column, const SNMP_ObjectId &row, uint32_t columnNumber, uint32_t (*valueOf)(const SNMP_Variable *))
{
   const SNMP_Variable *value = column.get(ColumnOf(row, columnNumber));
   return (value != nullptr) ? valueOf(value) : 0;
}

uint32_t UnsignedOf(const SNMP_Variable *value)
{
   return value->getValueAsUInt();
}

RouteRead ReadCidrTable(const RouteSource &source, const CidrTable &table)
{
   std::unique_ptr<SNMP_Snapshot> protocols = ReadColumn(source, table, table.protocolColumn);
   if (protocols == nullptr)
      return RouteRead::FAILED;
   if (protocols->size() == 0)
      return RouteRead::COMPLETE;
   std::unique_ptr<SNMP_Snapshot> ifIndexes = ReadColumn(source, table, table.ifIndexColumn);
   std::unique_ptr<SNMP_Snapshot> types = (ifIndexes != nullptr) ? ReadColumn(source, table, table.typeColumn) : nullptr;
   std::unique_ptr<SNMP_Snapshot> metrics = (types != nullptr) ? ReadColumn(source, table, table.metricColumn) : nullptr;
   if (metrics == nullptr)
      return RouteRead::FAILED;
   size_t rows = protocols->size();
   bool cut = (source.limit != 0) && (rows > source.limit);
   if (cut)
      rows = source.limit;
   for (size_t i = 0; i < rows; i++)
   {
      const SNMP_Variable *protocol = protocols->getVariable(i);
      const SNMP_ObjectId &row = protocol->getName();
      ROUTE route = {};
      if (!table.decodeIndex(row, &route))
         continue;
      route.protocol = protocol->getValueAsUInt();
      route.ifIndex = CellValue(*ifIndexes, row, table.ifIndexColumn, UnsignedOf);
      route.routeType = CellValue(*types, row, table.typeColumn, UnsignedOf);
      route.metric = CellValue(*metrics, row, table.metricColumn, MetricOf);
      source.table->add(route);
   }
   return cut ? RouteRead::CUT : RouteRead::COMPLETE;
}

// One GET of the row's columns, in order; the response is the caller's.
uint32_t GetRowColumns(SNMP_Transport *transport, const SNMP_ObjectId &row, size_t columnElement, std::initializer_list<uint32_t> columns,
                       SNMP_PDU **response)
{
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   for (uint32_t column : columns)
      request.bindVariable(new SNMP_Variable(ColumnOf(row, column, columnElement)));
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
   uint32_t rc = GetRowColumns(transport, row, COLUMN_ELEMENT, {5, 6, 11}, &response);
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
   uint32_t rc = GetRowColumns(transport, mask.getName(), IP_ROUTE_COLUMN_ELEMENT, {2, 7, 8, 3, 9, 1}, &response);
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

// Walks one of the older tables, one GET per row, up to the limit. A row
// past the limit ends the walk as read, not failed: the routes before it
// are the table.
RouteRead ReadTableByRows(const RouteSource &source, const wchar_t *walkedColumn, RowReader readRow)
{
   bool cut = false;
   auto addRow = [&](SNMP_Variable *variable) -> uint32_t
   {
      if (source.limit != 0 && static_cast<uint32_t>(source.table->size()) >= source.limit)
      {
         cut = true;
         return SNMP_ERR_COMPLETED;
      }
      ROUTE route = {};
      uint32_t rc = readRow(source.transport, *variable, &route);
      if (rc == SNMP_ERR_SUCCESS)
         source.table->add(route);
      return rc;
   };
   if (SnmpWalk(source.transport, walkedColumn, addRow) != SNMP_ERR_SUCCESS)
      return RouteRead::FAILED;
   return cut ? RouteRead::CUT : RouteRead::COMPLETE;
}

// A source that was read and gave routes, or was cut at the limit, ends
// the search.
bool FoundRoutes(const RouteSource &source, RouteRead read, const wchar_t *tableName)
{
   if (read == RouteRead::FAILED)
      return false;
   LogRoutes(source, read, tableName);
   return (read == RouteRead::CUT) || (source.table->size() > 0);
}
} // namespace

std::shared_ptr<RoutingTable> SnmpGetRoutingTable(SNMP_Transport *transport, const NetObj &node)
{
   auto table = std::make_shared<RoutingTable>(0);
   RouteSource source = {transport, node, table.get(), RouteLimit(node)};
   bool found = FoundRoutes(source, ReadCidrTable(source, INET_CIDR_ROUTE_TABLE), INET_CIDR_ROUTE_TABLE.name) ||
                FoundRoutes(source, ReadCidrTable(source, IP_CIDR_ROUTE_TABLE), IP_CIDR_ROUTE_TABLE.name) ||
                FoundRoutes(source, ReadTableByRows(source, L".1.3.6.1.2.1.4.24.2.1.2", ReadIpForwardRow), L"ipForwardTable");
   if (!found)
   {
      RouteRead read = ReadTableByRows(source, L".1.3.6.1.2.1.4.21.1.11", ReadIpRouteRow);
      if (read == RouteRead::FAILED)
      {
         ovlog_debug_tag(DEBUG_TAG, 5, L"SnmpGetRoutingTable(%ls [%u]): failed to get routing table via SNMP", node.getName(),
                         node.getId());
         return nullptr;
      }
      LogRoutes(source, read, L"ipRouteTable");
   }
   ovlog_debug_tag(DEBUG_TAG, 5, L"SnmpGetRoutingTable(%ls [%u]): %d routes retrieved", node.getName(), node.getId(), table->size());
   return table;
}

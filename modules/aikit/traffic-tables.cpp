// The traffic-analysis skill's tables: a point's top talkers, application
// and DSCP breakdowns and active hosts, and a node's peers and application
// breakdown on every point that sees it, each turned into a bounded JSON
// list, the busiest rows first. Addresses of monitored nodes the user may
// read carry the node, so that the model can go from traffic to the
// monitored world.
#include "traffic.h"

#include "aikit.h"

#include <ovcore-business-observation-hosts.h>
#include <ovcore-business-observationpoint.h>
#include <ovcore-business-trafficobserver.h>
#include <ovcore-dc-services-data-types.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup.h>
#include <ovinetaddr.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovtable.h>
#include <ovunicode-string.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <vector>

namespace
{
// Turns connector tables into JSON answers for points and for nodes. Point functions run through
// GetPointTable and give one table; node functions run through GetNodeHostTable, which builds one
// element per host record and keeps a failure inside its element. Both check a capability bit
// before they query, then hand the table to TableToJsonEntries, which ranks the rows, cuts the
// list and lets a callback add the monitored node. That callback works from a map built beforehand
// for the user who asks.
constexpr const wchar_t *DEBUG_TAG = L"ai.tools";
const char NOT_SUPPORTED[] = "Traffic analyzer backend does not support this query";

// Capability bits of the tables.
constexpr uint64_t HOST_L7_BREAKDOWN = 0x01;
// The bit positions have to agree with the order of CAPABILITY_NAMES in traffic.cpp: 0x02 is bit 1
// and so the second name there, "host-peers".
constexpr uint64_t HOST_PEERS = 0x02;
constexpr uint64_t POINT_L7_BREAKDOWN = 0x04;
constexpr uint64_t POINT_TOP_TALKERS = 0x08;
constexpr uint64_t POINT_DSCP_BREAKDOWN = 0x10;

// Address text, as the base library writes it, to the node of that host.
using MatchedHostMap = std::unordered_map<std::string, uint32_t>;

// Decides which columns count towards the ranking. The list matches the types CellToJson writes as
// numbers; a type added to one belongs in the other.
bool IsNumericType(int32_t type)
{
   switch (type)
   {
   case DCI_DATA_TYPE_INT32:
   case DCI_DATA_TYPE_UINT32:
   case DCI_DATA_TYPE_INT64:
   case DCI_DATA_TYPE_UINT64:
   case DCI_DATA_TYPE_FLOAT:
   case DCI_DATA_TYPE_COUNTER32:
   case DCI_DATA_TYPE_COUNTER64:
      return true;
   default:
      return false;
   }
}

// The column's declared type picks the JSON form, not the look of the cell, so digits in a text
// column stay a string.
json_t *CellToJson(const Table &table, int row, int column)
{
   switch (table.getColumnDataType(column))
   {
   case DCI_DATA_TYPE_UINT32:
   case DCI_DATA_TYPE_UINT64:
   case DCI_DATA_TYPE_COUNTER32:
   case DCI_DATA_TYPE_COUNTER64:
      return json_integer(static_cast<json_int_t>(table.getAsUInt64(row, column)));
   case DCI_DATA_TYPE_INT32:
   case DCI_DATA_TYPE_INT64:
      return json_integer(table.getAsInt64(row, column));
   case DCI_DATA_TYPE_FLOAT:
   {
      // The JSON writer takes no infinity or NaN.
      double value = table.getAsDouble(row, column);
      return std::isfinite(value) ? json_real(value) : json_null();
   }
   default:
      return json_string_w(table.getAsString(row, column));
   }
}

json_t *RowToJson(const Table &table, int row)
{
   json_t *entry = json_object();
   for (int column = 0; column < table.getNumColumns(); column++)
   {
      std::string key = WideToUTF8(table.getColumnName(column));
      // Keys are cut to 63 bytes. Columns whose names agree after the cut share one key, and the
      // later column replaces the earlier.
      CutUTF8(&key, 63);
      json_object_set_new(entry, key.c_str(), CellToJson(table, row, column));
   }
   return entry;
}

// The row order: by the sum of the numeric cells, largest first, rows of
// equal sums in the connector's order.
std::vector<int> RankedRows(const Table &table)
{
   int rows = table.getNumRows();
   std::vector<int> order(rows);
   std::iota(order.begin(), order.end(), 0);
   if (rows < 2)
      return order;
   // Different units are added together, so the column with the largest figures decides: rows of
   // 100 bytes and 5 flows, 300 and 1, and 90 and 15 give 105, 301 and 105, hence the order 1, 0,
   // 2.
   std::vector<double> sums(rows, 0.0);
   for (int column = 0; column < table.getNumColumns(); column++)
   {
      if (!IsNumericType(table.getColumnDataType(column)))
         continue;
      for (int row = 0; row < rows; row++)
         sums[row] += table.getAsDouble(row, column);
   }
   // The sort has to be stable; a plain sort could swap the two rows of 105 in that example.
   std::stable_sort(order.begin(), order.end(), [&sums](int a, int b) { return sums[a] > sums[b]; });
   return order;
}

// Holds only nodes the user may read. Access is settled here, once per record, and the annotation
// step relies on it without asking again.
MatchedHostMap BuildMatchedHostMap(uint32_t pointId, uint32_t userId)
{
   MatchedHostMap map;
   for (const ObservationPointHostRecord &record : GetObservationPointMatchedHosts(pointId))
   {
      std::shared_ptr<NetObj> node = FindObjectById(record.nodeId, OBJECT_NODE);
      if ((node == nullptr) || !node->checkAccessRights(userId, OBJECT_ACCESS_READ))
         continue;
      char address[MAX_IP_ADDR_TEXT_LEN];
      // Two records with the same address text share one entry, and the later record wins.
      map[record.ipAddress.toStringA(address)] = record.nodeId;
   }
   return map;
}

// Adds the node to a finished entry, or leaves the entry as it is when the column is missing, the
// cell is null or the address is not in the map. The match is by exact text, so a cell that writes
// the same address in another form finds nothing.
void AnnotateRowWithNode(const MatchedHostMap &map, const Table &table, int row, const wchar_t *columnName, json_t *entry)
{
   int column = table.getColumnIndex(columnName);
   const wchar_t *text = (column >= 0) ? table.getAsString(row, column) : nullptr;
   if (text == nullptr)
      return;
   std::string address = WideToUTF8(text);
   CutUTF8(&address, 255);
   auto match = map.find(address);
   if (match == map.end())
      return;
   // Looked up again because the node may have been deleted since the map was built.
   std::shared_ptr<NetObj> node = FindObjectById(match->second, OBJECT_NODE);
   if (node == nullptr)
      return;
   json_object_set_new(entry, "node_id", json_integer(node->getId()));
   json_object_set_new(entry, "node_name", json_string_w(node->getName()));
}

// Only the pointer to the column name is captured, so pass a literal or another string that
// outlives the callback.
TrafficRowCallback Annotation(uint32_t pointId, uint32_t userId, const wchar_t *columnName)
{
   // Shared ownership keeps the map alive after this function returns and lets copies of the
   // callback use one map instead of duplicating it.
   auto map = std::make_shared<MatchedHostMap>(BuildMatchedHostMap(pointId, userId));
   return [map, columnName](const Table &table, int row, json_t *entry) { AnnotateRowWithNode(*map, table, row, columnName, entry); };
}

// A point without an owner supports nothing, so HostTableElement reports it as an unsupported
// query.
bool Supports(const ObservationPoint &point, uint64_t capability)
{
   std::shared_ptr<TrafficObserver> owner = point.getOwner();
   return (owner != nullptr) && ((owner->getCapabilities() & capability) != 0);
}

// Works in the order resolve, check capability, query, convert, and each failure returns a refusal
// before any JSON is built. A null annotatedColumn means the rows carry no node.
std::string GetPointTable(json_t *arguments, uint32_t userId, const wchar_t *tableName, uint64_t capability, const wchar_t *annotatedColumn)
{
   std::string error;
   std::shared_ptr<ObservationPoint> point = ResolveObservationPointArgument(arguments, userId, &error);
   if (point == nullptr)
      return error;
   std::shared_ptr<TrafficObserver> owner = point->getOwner();
   if (owner == nullptr)
      return Refusal("Observation point is not attached to a traffic observer");
   if ((owner->getCapabilities() & capability) == 0)
      return Refusal(NOT_SUPPORTED);
   std::shared_ptr<Table> table;
   DataCollectionError rc = point->getTableFromConnector(tableName, &table);
   // Success without a table is turned into a failure, which is what allows the dereference
   // further down.
   if ((rc == DCE_SUCCESS) && (table == nullptr))
      rc = DCE_COLLECTION_ERROR;
   if (rc != DCE_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Traffic table \"%ls\" query for observation point [%u] %ls failed (%hs)", tableName, point->getId(),
                      point->getName(), TrafficResultText(rc));
      return Refusal(std::string("Cannot retrieve data: ") + TrafficResultText(rc));
   }
   // The map is built only after the table has arrived, so a failed query costs no node lookups.
   TrafficRowCallback annotate = (annotatedColumn != nullptr) ? Annotation(point->getId(), userId, annotatedColumn) : TrafficRowCallback();
   json_t *answer = TableToJsonEntries(*table, ReadTrafficLimit(arguments), true, annotate);
   json_object_set_new(answer, "point_id", json_integer(point->getId()));
   json_object_set_new(answer, "point_name", json_string_w(point->getName()));
   json_object_set_new(answer, "as_of", TrafficAsOf());
   return JsonResult(answer);
}

// The element of one host record: its table, or why there is none.
json_t *HostTableElement(Node *node, const ObservationPointHostRecord &record, uint32_t userId, const char *tableName, uint64_t capability,
                         bool annotate, int limit)
{
   // The element starts with the description of the host, so even a record that fails tells the
   // model which point and address it concerns.
   json_t *element = DescribeHostRecord(record);
   auto point = std::static_pointer_cast<ObservationPoint>(FindObjectById(record.pointId, OBJECT_OBSERVATIONPOINT));
   if ((point == nullptr) || !Supports(*point, capability))
   {
      json_object_set_new(element, "error", json_string(NOT_SUPPORTED));
      return element;
   }
   std::wstring name;
   // The table name carries the point ID and the host key, and a key that would break that syntax
   // ends here without a query.
   if (!HostRequestName(tableName, record, &name))
   {
      json_object_set_new(element, "error", json_string(TRAFFIC_UNUSABLE_HOST_KEY));
      return element;
   }
   std::shared_ptr<Table> table;
   DataCollectionError rc = GetObservationPointHostTable(node, name.c_str(), &table);
   if ((rc == DCE_SUCCESS) && (table == nullptr))
      rc = DCE_COLLECTION_ERROR;
   if (rc != DCE_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Traffic table \"%ls\" query for node [%u] %ls failed (%hs)", name.c_str(), node->getId(),
                      node->getName(), TrafficResultText(rc));
      json_object_set_new(element, "error", json_string(TrafficResultText(rc)));
      return element;
   }
   // The map is built from this record's point, because each point has its own matched hosts.
   json_t *converted =
       TableToJsonEntries(*table, limit, true, annotate ? Annotation(record.pointId, userId, L"PEER") : TrafficRowCallback());
   // The update copies "entries", "total_available" and "truncated" in beside the host's fields
   // and takes its own references to the values, so the converted object still has to be released.
   json_object_update(element, converted);
   json_decref(converted);
   return element;
}

std::string GetNodeHostTable(json_t *arguments, uint32_t userId, const char *tableName, uint64_t capability, bool annotate)
{
   std::string error;
   std::shared_ptr<Node> node = ResolveNodeArgument(arguments, userId, &error);
   if (node == nullptr)
      return error;
   std::vector<ObservationPointHostRecord> records = GetObservationPointHostsForNode(node->getId());
   // Tests for the key, not its value: a "point" of JSON null still goes to the lookup and does
   // not count as left out.
   if (json_object_get(arguments, "point") != nullptr)
   {
      std::shared_ptr<ObservationPoint> point = ResolveObservationPointArgument(arguments, userId, &error);
      if (point == nullptr)
         return error;
      uint32_t pointId = point->getId();
      records.erase(std::remove_if(records.begin(), records.end(),
                                   [pointId](const ObservationPointHostRecord &record) { return record.pointId != pointId; }),
                    records.end());
   }
   // Reached both when the node has no records at all and when the requested point removed them
   // all.
   if (records.empty())
      return Refusal("Node is not seen by any observation point (or not by the requested one). Traffic data is not available for this "
                     "node.");
   // Read once, then applied to each point's table on its own.
   int limit = ReadTrafficLimit(arguments);
   json_t *answer = json_object();
   json_object_set_new(answer, "node_id", json_integer(node->getId()));
   json_object_set_new(answer, "node_name", json_string_w(node->getName()));
   json_t *points = json_array();
   for (const ObservationPointHostRecord &record : records)
      json_array_append_new(points, HostTableElement(node.get(), record, userId, tableName, capability, annotate, limit));
   json_object_set_new(answer, "observation_points", points);
   json_object_set_new(answer, "as_of", TrafficAsOf());
   return JsonResult(answer);
}
} // namespace

// A missing, zero or negative limit gives 50, and 5000 gives 1000.
int ReadTrafficLimit(json_t *arguments)
{
   int64_t limit = json_object_get_integer_or(arguments, "limit", 50);
   if (limit <= 0)
      return 50;
   // The comparison is made in 64 bits before the cast; narrowed first, 4294967297 would turn into
   // 1.
   return static_cast<int>(std::min<int64_t>(limit, 1000));
}

// Returns a new object that the caller owns. With rank false the rows keep the table's order, as
// the active host list needs. An empty table gives an empty list, a total of 0 and no truncation.
json_t *TableToJsonEntries(const Table &table, int limit, bool rank, const TrafficRowCallback &callback)
{
   int rows = table.getNumRows();
   std::vector<int> order;
   if (rank)
   {
      order = RankedRows(table);
   }
   else
   {
      order.resize(rows);
      std::iota(order.begin(), order.end(), 0);
   }
   json_t *entries = json_array();
   for (int i = 0; i < std::min(limit, rows); i++)
   {
      // The callback gets the row's index in the table, not its place in the list: in the ranking
      // example above the first entry is built from row 1.
      json_t *entry = RowToJson(table, order[i]);
      if (callback)
         callback(table, order[i], entry);
      json_array_append_new(entries, entry);
   }
   json_t *result = json_object();
   json_object_set_new(result, "entries", entries);
   // Counts the rows before the cut, so 120 rows under a limit of 50 give 50 entries, a total of
   // 120 and truncated set.
   json_object_set_new(result, "total_available", json_integer(rows));
   json_object_set_new(result, "truncated", json_boolean(limit < rows));
   return result;
}

std::string F_GetObservationPointTopTalkers(json_t *arguments, uint32_t userId)
{
   return GetPointTable(arguments, userId, L"TopTalkers", POINT_TOP_TALKERS, L"HOST");
}

std::string F_GetObservationPointL7Breakdown(json_t *arguments, uint32_t userId)
{
   // These rows stand for applications, not hosts, so there is no address column to annotate.
   return GetPointTable(arguments, userId, L"L7Breakdown", POINT_L7_BREAKDOWN, nullptr);
}

std::string F_GetObservationPointDSCPBreakdown(json_t *arguments, uint32_t userId)
{
   return GetPointTable(arguments, userId, L"DSCPBreakdown", POINT_DSCP_BREAKDOWN, nullptr);
}

std::string F_GetNodeTrafficPeers(json_t *arguments, uint32_t userId)
{
   // The flag turns on annotation by the PEER column, which HostTableElement names.
   return GetNodeHostTable(arguments, userId, "Host.Peers", HOST_PEERS, true);
}

std::string F_GetNodeTrafficL7Breakdown(json_t *arguments, uint32_t userId)
{
   return GetNodeHostTable(arguments, userId, "Host.L7Breakdown", HOST_L7_BREAKDOWN, false);
}

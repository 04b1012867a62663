// The table readers: an interface's application, top talker and DSCP
// tables (asked each time), a host's applications (from the cached detail)
// and its peers in both roles (asked each time, the host itself left out).
#include "ntopng.h"

#include <ovcore-objects-collection-error.h>
#include <ovtable.h>
#include <ovunicode-string.h>

#include <cwchar>
#include <string>

namespace
{
// Builds tables from ntopng's JSON: a column array fixes the layout, NewTable makes an empty table
// from it, and a row function fills the cells by position. Column arrays and the cell numbers in
// the row functions therefore have to change together. Interface tables are picked by name from
// one array that joins endpoint, layout and row function. A host's applications are read from the
// cached detail under the cache lock, while its peers take two requests whose rows go into one
// table. The caller's pointer is set just before a successful return and left alone on the error
// returns.
constexpr int32_t TYPE_INT32 = 0;
constexpr int32_t TYPE_UINT64 = 3;
constexpr int32_t TYPE_STRING = 4;

struct Column
{
   const wchar_t *name;
   const wchar_t *displayName;
   int32_t type;
   // Marks a column that is part of the row's identity; a table may have several.
   bool instance;
};

const Column s_applicationColumns[] = {
    {L"APPLICATION", L"Application", TYPE_STRING, true}, {L"BYTES_SENT", L"Bytes sent", TYPE_UINT64, false},
    {L"BYTES_RCVD", L"Bytes received", TYPE_UINT64, false}, {L"PACKETS", L"Packets", TYPE_UINT64, false},
    {L"FLOWS", L"Flows", TYPE_UINT64, false},           {L"BREED", L"Breed", TYPE_STRING, false},
};
const Column s_hostColumns[] = {{L"HOST", L"Host", TYPE_STRING, true}, {L"BYTES", L"Bytes", TYPE_UINT64, false}};
const Column s_classColumns[] = {{L"CLASS", L"DSCP class", TYPE_STRING, true}, {L"BYTES", L"Bytes", TYPE_UINT64, false}};
// Three columns identify a row. The same address may occur in several VLANs, and one peer may be
// client in some flows and server in others.
const Column s_peerColumns[] = {
    {L"PEER", L"Peer", TYPE_STRING, true},           {L"VLAN", L"VLAN", TYPE_INT32, true},
    {L"ROLE", L"Role", TYPE_STRING, true},           {L"BYTES_SENT", L"Bytes sent", TYPE_UINT64, false},
    {L"BYTES_RCVD", L"Bytes received", TYPE_UINT64, false}, {L"FLOWS", L"Flows", TYPE_UINT64, false},
};

// Taking the array by reference lets the compiler deduce its length, so a column added to an array
// needs no count changed.
template <size_t N> std::shared_ptr<Table> NewTable(const Column (&columns)[N])
{
   auto table = std::make_shared<Table>();
   for (const Column &column : columns)
      table->addColumn(column.name, column.type, column.displayName, column.instance);
   return table;
}

String Text(json_t *value)
{
   return String(UTF8ToWide(json_string_value(value)).c_str());
}

// A missing or unreadable number becomes 0, so the row stays in the table.
uint64_t Number(json_t *row, const char *path)
{
   return static_cast<uint64_t>(NtopngRowNumber(row, path));
}

// A member that counts when it is a string, integer or boolean.
json_t *Countable(json_t *row, const char *member, const char *fallback)
{
   // A real number, a null or an absent member does not count and the fallback is returned
   // instead: "value" 12.5 with "bytes" 900 gives the 900.
   json_t *value = json_object_get(row, member);
   return (json_is_string(value) || json_is_integer(value) || json_is_boolean(value)) ? value : json_object_get(row, fallback);
}

void AddApplicationRow(Table &table, json_t *row)
{
   // The application may be an object with a "name" or the name itself as a string.
   json_t *application = json_object_get(row, "application");
   table.addRow();
   table.set(0, Text(json_is_object(application) ? json_object_get(application, "name") : application));
   table.set(1, Number(row, "bytes/sent"));
   table.set(2, Number(row, "bytes/rcvd"));
   table.set(3, Number(row, "packets/total"));
   table.set(4, Number(row, "tot_num_flows"));
   table.set(5, Text(json_object_get(row, "breed")));
}

void AddRankingRow(Table &table, json_t *row)
{
   json_t *label = json_object_get(row, "label");
   table.addRow();
   // Any string label wins, even an empty one; "name" is used only when the label is absent or of
   // another type.
   table.set(0, Text(json_is_string(label) ? label : json_object_get(row, "name")));
   table.set(1, static_cast<uint64_t>(json_integer_or(Countable(row, "value", "bytes"), 0)));
}

// Describes one interface table. The path ends in "ifid=" so that the encoded interface id can be
// appended directly. The layout is given as a function because the column arrays differ in length,
// and with it the type NewTable takes.
struct PointTable
{
   const wchar_t *name;
   const char *path;
   std::shared_ptr<Table> (*create)();
   void (*addRow)(Table &table, json_t *row);
};

const PointTable s_pointTables[] = {
    {L"L7Breakdown", "/lua/rest/v2/get/interface/l7/data.lua?ifid=", [] { return NewTable(s_applicationColumns); }, AddApplicationRow},
    {L"TopTalkers", "/lua/rest/v2/get/interface/top/hosts.lua?ifid=", [] { return NewTable(s_hostColumns); }, AddRankingRow},
    {L"DSCPBreakdown", "/lua/rest/v2/get/interface/dscp/stats.lua?ifid=", [] { return NewTable(s_classColumns); }, AddRankingRow},
};

// Needs the cache lock for its whole length, since both the host list and the detail are borrowed
// from the cache.
uint32_t HostApplications(const char *pointId, const char *hostKey, std::shared_ptr<Table> *result, json_t *credentials)
{
   std::unique_lock<std::mutex> lock = NtopngCacheLock();
   json_t *hosts = GetCachedActiveHosts(lock, credentials, pointId);
   if (hosts == nullptr)
      return DCE_COMM_ERROR;
   // A host no longer in the active list is reported as a missing instance before its detail is
   // asked for.
   if (json_object_get(hosts, hostKey) == nullptr)
      return DCE_NO_SUCH_INSTANCE;
   json_t *detail = GetCachedHostDetail(lock, credentials, pointId, hostKey);
   if (detail == nullptr)
      return DCE_COMM_ERROR;
   json_t *applications = json_object_get(detail, "ndpi");
   // A detail without the "ndpi" object is an error, while an empty object gives a table with no
   // rows and success.
   if (!json_is_object(applications))
      return DCE_COLLECTION_ERROR;
   std::shared_ptr<Table> table = NewTable(s_applicationColumns);
   const char *name;
   json_t *application;
   json_object_foreach(applications, name, application)
   {
      if (!json_is_object(application))
         continue;
      table->addRow();
      table->set(0, String(UTF8ToWide(name).c_str()));
      // The detail uses flat member names with a dot, unlike the "bytes/sent" path of the
      // interface rows, but fills the same columns.
      table->set(1, Number(application, "bytes.sent"));
      table->set(2, Number(application, "bytes.rcvd"));
      // Both directions are added to fill the single packets column: 10 sent and 5 received give
      // 15.
      table->set(3, Number(application, "packets.sent") + Number(application, "packets.rcvd"));
      table->set(4, Number(application, "num_flows"));
      table->set(5, Text(json_object_get(application, "breed")));
   }
   *result = table;
   return DCE_SUCCESS;
}

// Appends the peers seen in one role. The role word serves three times: as the aggregation asked
// for, as the row member that holds the peer, and as the text of the ROLE cell.
void AddPeers(Table &table, json_t *credentials, const char *pointId, const char *hostKey, const char *role)
{
   std::string path = "/lua/rest/v2/get/flow/aggregated_live_flows.lua?ifid=" + NtopngQueryPart(pointId) +
                      "&host=" + NtopngQueryPart(hostKey) + "&aggregation_criteria=" + role;
   TrafficConnectorStatus status;
   json_t *envelope = NtopngApiRequest(credentials, path.c_str(), nullptr, &status);
   // After a failed request the envelope is null, which jansson's getters, the loop and
   // json_decref accept, so this role adds no rows.
   json_t *response = json_object_get(envelope, "rsp");
   // The rows are either the response itself or its "data" member.
   json_t *rows = json_is_array(response) ? response : json_object_get(response, "data");
   size_t i;
   json_t *row;
   json_array_foreach(rows, i, row)
   {
      json_t *peer = json_object_get(row, role);
      if (!json_is_object(peer) || (NtopngHostKey(peer, "vlan_id") == hostKey))
         continue;
      json_t *label = json_object_get(peer, "label");
      table.addRow();
      table.set(0, Text(json_is_string(label) ? label : json_object_get(peer, "ip")));
      table.set(1, static_cast<int32_t>(json_integer_or(json_object_get(peer, "vlan_id"), 0)));
      table.set(2, String(UTF8ToWide(role).c_str()));
      table.set(3, Number(row, "bytes_sent"));
      table.set(4, Number(row, "bytes_rcvd"));
      table.set(5, static_cast<uint64_t>(json_integer_or(Countable(row, "num_flows", "flows"), 0)));
   }
   json_decref(envelope);
}
} // namespace

uint32_t NtopngGetPointTable(const char *pointId, const wchar_t *name, std::shared_ptr<Table> *result, json_t *credentials)
{
   for (const PointTable &source : s_pointTables)
   {
      if (wcscmp(source.name, name) != 0)
         continue;
      std::string path = source.path + NtopngQueryPart(pointId);
      TrafficConnectorStatus status;
      json_t *envelope = NtopngApiRequest(credentials, path.c_str(), nullptr, &status);
      if (envelope == nullptr)
         return DCE_COMM_ERROR;
      std::shared_ptr<Table> table = source.create();
      size_t i;
      json_t *row;
      // A response that is not an array yields no iterations, so the table keeps its columns and
      // stays empty.
      json_array_foreach(json_object_get(envelope, "rsp"), i, row) source.addRow(*table, row);
      json_decref(envelope);
      *result = table;
      return DCE_SUCCESS;
   }
   return DCE_NOT_SUPPORTED;
}

uint32_t NtopngGetHostTable(const char *pointId, const char *hostKey, const wchar_t *name, std::shared_ptr<Table> *result,
                            json_t *credentials)
{
   if (!wcscmp(name, L"L7Breakdown"))
      return HostApplications(pointId, hostKey, result, credentials);
   // Refuses unknown names before any request is made.
   if (wcscmp(name, L"Peers") != 0)
      return DCE_NOT_SUPPORTED;
   std::shared_ptr<Table> table = NewTable(s_peerColumns);
   // Client rows come first. A peer found in both roles gets two rows that differ in ROLE.
   AddPeers(*table, credentials, pointId, hostKey, "client");
   AddPeers(*table, credentials, pointId, hostKey, "server");
   *result = table;
   return DCE_SUCCESS;
}

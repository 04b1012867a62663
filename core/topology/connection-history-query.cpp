// The connection history query: the SQL its filters and row limit make in
// the database's dialect, and the rows as the client reads them.
#include "ovcore-topology-connection-history.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovmacaddr.h>
#include <ovrcc.h>

#include <string>
#include <vector>

namespace
{
constexpr uint32_t DEFAULT_ROW_LIMIT = 1000;
constexpr uint32_t ROW_FIELDS = 20;
constexpr size_t MAX_IP_ADDRESS_LENGTH = 63;

// Values bound in the order their placeholders appear.
struct HistoryQuery
{
   std::wstring sql;
   std::vector<int64_t> numbers;
};

void AddNumberFilter(HistoryQuery &query, int64_t value, const wchar_t *condition, int placeholders = 1)
{
   if (value == 0)
      return;
   query.sql += condition;
   for (int i = 0; i < placeholders; i++)
      query.numbers.push_back(value);
}

HistoryQuery BuildQuery(const ConnectionHistoryFilter &filter)
{
   HistoryQuery query;
   bool timescale = (g_dbSyntax == DB_SYNTAX_TSDB);
   query.sql = (g_dbSyntax == DB_SYNTAX_MSSQL) ? L"SELECT TOP " + std::to_wstring(filter.limit) + L" " : L"SELECT ";
   // Seconds after 2038 do not fit 32 bits.
   query.sql += timescale ? L"record_id,date_part('epoch',event_timestamp)::bigint," : L"record_id,event_timestamp,";
   query.sql += L"mac_address,ip_address,node_id,switch_id,interface_id,vlan_id,event_type,old_switch_id,old_interface_id "
                L"FROM connection_history WHERE 1=1";
   if (!filter.macAddress.empty())
      query.sql += L" AND mac_address=?";
   AddNumberFilter(query, filter.switchOrNodeId, L" AND (switch_id=? OR node_id=?)", 2);
   AddNumberFilter(query, filter.switchId, L" AND switch_id=?");
   AddNumberFilter(query, filter.interfaceId, L" AND interface_id=?");
   AddNumberFilter(query, filter.timeFrom, timescale ? L" AND event_timestamp>=to_timestamp(?)" : L" AND event_timestamp>=?");
   AddNumberFilter(query, filter.timeTo, timescale ? L" AND event_timestamp<=to_timestamp(?)" : L" AND event_timestamp<=?");
   query.sql += L" ORDER BY event_timestamp DESC";

   switch (g_dbSyntax)
   {
   case DB_SYNTAX_MSSQL:
   case DB_SYNTAX_DB2:
      break;
   case DB_SYNTAX_ORACLE:
      query.sql = L"SELECT * FROM (" + query.sql + L") WHERE ROWNUM<=" + std::to_wstring(filter.limit);
      break;
   default:
      query.sql += L" LIMIT " + std::to_wstring(filter.limit);
      break;
   }
   return query;
}

ConnectionHistoryFilter FilterOfRequest(const OVCPMessage &request)
{
   ConnectionHistoryFilter filter;
   uint8_t mac[16];
   size_t macLength = request.getFieldAsBinary(VID_MAC_ADDR, mac, sizeof(mac));
   MacAddress address(mac, macLength);
   if ((macLength > 0) && address.isValid())
      filter.macAddress = address.toString(MacAddressNotation::FLAT_STRING).cstr();
   filter.switchOrNodeId = request.getFieldAsUInt32(VID_OBJECT_ID);
   filter.interfaceId = request.getFieldAsUInt32(VID_INTERFACE_ID);
   filter.timeFrom = request.getFieldAsInt64(VID_TIME_FROM);
   filter.timeTo = request.getFieldAsInt64(VID_TIME_TO);
   uint32_t requested = request.getFieldAsUInt32(VID_MAX_RECORDS);
   filter.limit = ((requested >= 1) && (requested <= DEFAULT_ROW_LIMIT)) ? requested : DEFAULT_ROW_LIMIT;
   return filter;
}

void WriteRow(OVCPMessage *response, uint32_t base, db_result_t *result, int row)
{
   response->setField(base, DBGetFieldInt64(result, row, 0));
   response->setField(base + 1, DBGetFieldInt64(result, row, 1));
   MacAddress mac = DBGetFieldMacAddr(result, row, 2);
   response->setField(base + 2, mac.value(), mac.length());
   if (!DBIsNull(result, row, 3))
   {
      wchar_t ipAddress[MAX_IP_ADDRESS_LENGTH + 1];
      response->setField(base + 3, DBGetField(result, row, 3, ipAddress, MAX_IP_ADDRESS_LENGTH + 1));
   }
   for (int column = 4; column <= 10; column++)
      response->setField(base + static_cast<uint32_t>(column), DBGetFieldInt32(result, row, column));
}
} // namespace

db_result_t *SelectConnectionHistory(db_handle_t *hdb, const ConnectionHistoryFilter &filter)
{
   HistoryQuery query = BuildQuery(filter);
   db_statement_t *statement = DBPrepare(hdb, query.sql.c_str());
   if (statement == nullptr)
      return nullptr;
   int position = 1;
   if (!filter.macAddress.empty())
      DBBind(statement, position++, DB_SQLTYPE_VARCHAR, filter.macAddress.c_str(), DB_BIND_STATIC);
   for (int64_t number : query.numbers)
      DBBind(statement, position++, DB_SQLTYPE_BIGINT, number);
   db_result_t *result = DBSelectPrepared(statement);
   DBFreeStatement(statement);
   return result;
}

void GetConnectionHistory(const OVCPMessage &request, OVCPMessage *response)
{
   ConnectionHistoryFilter filter = FilterOfRequest(request);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = SelectConnectionHistory(hdb, filter);
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
   {
      response->setField(VID_RCC, RCC_DB_FAILURE);
      return;
   }
   int count = std::min(DBGetNumRows(result), static_cast<int>(filter.limit));
   for (int row = 0; row < count; row++)
      WriteRow(response, VID_LIST_BASE + ROW_FIELDS * static_cast<uint32_t>(row), result, row);
   DBFreeResult(result);
   response->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(count));
   response->setField(VID_RCC, RCC_SUCCESS);
}

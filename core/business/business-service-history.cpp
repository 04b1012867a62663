// A business service's tickets and uptime over a period. Downtime periods
// may overlap (a service failed again before its open period was closed),
// so they are merged before they are counted.
#include "ovcore-business-service-history.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovtext.h>

#include <jansson.h>

#include <algorithm>
#include <cstdint>

namespace
{
// Works out, for one service and one period, the percentage of time without downtime and the
// tickets open in that period, as JSON or as message fields. A read takes a pooled connection,
// runs a prepared select whose three parameters BindPeriod fills, and gives the connection back.
// Uptime rows go through MergedDowntime, which needs them sorted by start. Both ticket readers
// share SelectTickets and differ in order and output. A failed read shows as -1, as null or as a
// message left unchanged.
constexpr uint32_t TICKET_FIELD_BLOCK = 10;

// Binds the service and the period as "service_id=? AND ...<=to AND ...>=from".
void BindPeriod(db_statement_t *stmt, uint32_t serviceId, uint64_t from, uint64_t to)
{
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, serviceId);
   // The period's end is bound before its start, in the order both queries test them. The clamp
   // matters because the columns are bound as signed: a `to` of UINT64_MAX would otherwise become
   // -1 and match no start time.
   DBBind(stmt, 2, DB_SQLTYPE_BIGINT, static_cast<int64_t>(std::min<uint64_t>(to, INT64_MAX)));
   DBBind(stmt, 3, DB_SQLTYPE_BIGINT, static_cast<int64_t>(std::min<uint64_t>(from, INT64_MAX)));
}

// The seconds of [from, to] covered by the rows (from_timestamp, to_timestamp;
// 0 = still open), which come in order of their start.
uint64_t MergedDowntime(db_result_t *result, uint64_t from, uint64_t to)
{
   // With from=100, to=200 and rows (50,120), (110,150), (180,0), the first is clipped to 100..120
   // and the second stretches it to 150. The third starts after 150, so 50 is added and 180..200
   // begins; the result is 50 + 20 = 70.
   uint64_t total = 0;
   uint64_t currentStart = 0;
   uint64_t currentEnd = 0;
   int count = DBGetNumRows(result);
   for (int row = 0; row < count; row++)
   {
      uint64_t start = std::max(DBGetFieldUInt64(result, row, 0), from);
      uint64_t end = DBGetFieldUInt64(result, row, 1);
      if ((end == 0) || (end > to))
         end = to;
      // A stored end before the row's start would make the unsigned difference wrap; such a row
      // counts as zero seconds instead.
      end = std::max(end, start);
      if (row == 0)
      {
         currentStart = start;
         currentEnd = end;
      }
      else if (start > currentEnd)
      {
         // A gap closes the current interval. A row starting exactly at currentEnd does not get
         // here, so periods that touch are joined.
         total += currentEnd - currentStart;
         currentStart = start;
         currentEnd = end;
      }
      else
      {
         // A row lying inside the current interval, such as 120..130 in 100..150, must not pull
         // its end back.
         currentEnd = std::max(currentEnd, end);
      }
   }
   // The loop adds an interval only when a later one begins, so the last is added here.
   return (count > 0) ? total + (currentEnd - currentStart) : 0;
}
} // namespace

double GetServiceUptime(uint32_t serviceId, uint64_t from, uint64_t to)
{
   // An empty or reversed period counts as fully up, which also keeps the division by the period's
   // length away from zero.
   if (from >= to)
      return 100;

   // Stays -1 when the prepare or the select fails, which keeps a failed read apart from an uptime
   // of 0.
   double uptime = -1;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT from_timestamp,to_timestamp FROM business_service_downtime WHERE service_id=? AND "
                                         L"from_timestamp<=? AND (to_timestamp=0 OR to_timestamp>=?) ORDER BY from_timestamp");
   if (stmt != nullptr)
   {
      BindPeriod(stmt, serviceId, from, to);
      db_result_t *result = DBSelectPrepared(stmt);
      if (result != nullptr)
      {
         uint64_t period = to - from;
         uint64_t downtime = MergedDowntime(result, from, to);
         // Wider than the period, so a period of any length cannot wrap the product.
         auto share = static_cast<unsigned __int128>(period - downtime) * 10000 / period;
         // The integer division rounds down to hundredths of a percent: 100 seconds down in 86400
         // give 9988, hence 99.88. Even one second of downtime therefore keeps the result below
         // 100.
         uptime = static_cast<double>(static_cast<uint64_t>(share)) / 100.0;
         DBFreeResult(result);
      }
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return uptime;
}

namespace
{
// The service's tickets open at some time in the period; null when the
// query fails.
db_result_t *SelectTickets(db_handle_t *hdb, uint32_t serviceId, uint64_t from, uint64_t to, const wchar_t *order)
{
   StringBuffer query(L"SELECT ticket_id,original_ticket_id,original_service_id,check_id,create_timestamp,close_timestamp,"
                L"reason,check_description FROM business_service_tickets WHERE service_id=? AND "
                L"create_timestamp<=? AND (close_timestamp=0 OR close_timestamp>=?)");
   // The text joins the SQL as it stands, so callers pass a fixed clause with its leading space,
   // or nothing.
   query.append(order);
   db_statement_t *stmt = DBPrepare(hdb, query.cstr());
   if (stmt == nullptr)
      return nullptr;
   BindPeriod(stmt, serviceId, from, to);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   return result;
}

json_t *TimeOrNull(int64_t time)
{
   // A time of 0 means "not set", as in the close time of an open ticket, and must not come out as
   // a date in 1970.
   return (time != 0) ? json_string(FormatISO8601Timestamp(time).c_str()) : json_null();
}
} // namespace

json_t *GetServiceTicketsAsJson(uint32_t serviceId, uint64_t from, uint64_t to)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = SelectTickets(hdb, serviceId, from, to, L" ORDER BY create_timestamp DESC");
   // The rows stay readable without the connection, so it goes back to the pool before the JSON is
   // built.
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
      return nullptr;
   json_t *tickets = json_array();
   int count = DBGetNumRows(result);
   for (int row = 0; row < count; row++)
   {
      // A row with an original ticket is this service's copy of another service's ticket, and is
      // reported under the original's identity: row 7 copied from ticket 3 of service 12 comes out
      // as id 3, serviceId 12.
      uint32_t originalTicketId = DBGetFieldUInt32(result, row, 1);
      wchar_t reason[256], checkDescription[1024];
      // The _new calls of jansson take over the reference they are given, so the returned array is
      // the one thing the caller has to release.
      json_t *ticket = json_object();
      json_object_set_new(ticket, "id", json_integer((originalTicketId != 0) ? originalTicketId : DBGetFieldUInt32(result, row, 0)));
      json_object_set_new(ticket, "serviceId", json_integer((originalTicketId != 0) ? DBGetFieldUInt32(result, row, 2) : serviceId));
      json_object_set_new(ticket, "checkId", json_integer(DBGetFieldUInt32(result, row, 3)));
      json_object_set_new(ticket, "creationTime", TimeOrNull(DBGetFieldInt64(result, row, 4)));
      json_object_set_new(ticket, "closureTime", TimeOrNull(DBGetFieldInt64(result, row, 5)));
      json_object_set_new(ticket, "reason", json_string_w(DBGetField(result, row, 6, reason, 256)));
      json_object_set_new(ticket, "checkDescription", json_string_w(DBGetField(result, row, 7, checkDescription, 1024)));
      json_array_append_new(tickets, ticket);
   }
   DBFreeResult(result);
   return tickets;
}

void GetServiceTicketsIntoMessage(uint32_t serviceId, uint64_t from, uint64_t to, OVCPMessage *msg)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = SelectTickets(hdb, serviceId, from, to, L"");
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
      return;
   int count = DBGetNumRows(result);
   uint32_t fieldId = VID_LIST_BASE;
   // Row n fills the fields from VID_LIST_BASE + 10n to VID_LIST_BASE + 10n + 6; the last three of
   // each block stay unset.
   for (int row = 0; row < count; row++, fieldId += TICKET_FIELD_BLOCK)
   {
      uint32_t originalTicketId = DBGetFieldUInt32(result, row, 1);
      wchar_t reason[256], checkDescription[1024];
      msg->setField(fieldId, (originalTicketId != 0) ? originalTicketId : DBGetFieldUInt32(result, row, 0));
      msg->setField(fieldId + 1, (originalTicketId != 0) ? DBGetFieldUInt32(result, row, 2) : serviceId);
      msg->setField(fieldId + 2, DBGetFieldUInt32(result, row, 3));
      msg->setField(fieldId + 3, DBGetFieldInt64(result, row, 4));
      msg->setField(fieldId + 4, DBGetFieldInt64(result, row, 5));
      msg->setField(fieldId + 5, DBGetField(result, row, 6, reason, 256));
      msg->setField(fieldId + 6, DBGetField(result, row, 7, checkDescription, 1024));
   }
   // Set for zero rows too, so a count of 0 differs from a failed query, which leaves the field
   // out.
   msg->setField(VID_TICKET_COUNT, static_cast<int32_t>(count));
   DBFreeResult(result);
}

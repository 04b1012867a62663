// Where MAC addresses were seen on switch ports: the rows of the
// connection history the query parameters select, newest first, through the
// same bound filters as the client protocol's query.
#include "chat-bots-and-exports.h"
#include "pooled-connection.h"
#include "result-answers.h"

#include <ovcore-security-system-rights.h>
#include <ovcore-topology-connection-history.h>

#include <ovmacaddr.h>

#include <jansson.h>

#include <algorithm>

namespace
{
// Used when the limit parameter is absent, and also when it falls outside 1 to MAX_ROW_LIMIT.
constexpr uint32_t DEFAULT_ROW_LIMIT = 1000;
constexpr uint32_t MAX_ROW_LIMIT = 10000;

// The parameters left out of the request become 0, or for the limit the default, so the filter is
// complete without any of them.
ConnectionHistoryFilter FilterOfQuery(Context *context)
{
   ConnectionHistoryFilter filter;
   const char *macText = context->getQueryParameter("macAddress");
   if (macText != nullptr)
   {
      MacAddress address = MacAddress::parse(macText);
      // The address is parsed and written back in flat notation, so the same address typed with
      // different separators gives one filter text.
      if (address.isValid())
         filter.macAddress = address.toString(MacAddressNotation::FLAT_STRING).cstr();
   }
   filter.switchOrNodeId = context->getQueryParameterAsUInt32("nodeId", 0);
   filter.switchId = context->getQueryParameterAsUInt32("switchId", 0);
   filter.interfaceId = context->getQueryParameterAsUInt32("interfaceId", 0);
   filter.timeFrom = context->getQueryParameterAsTime("from", 0);
   filter.timeTo = context->getQueryParameterAsTime("to", 0);
   uint32_t limit = context->getQueryParameterAsUInt32("limit", DEFAULT_ROW_LIMIT);
   // A limit out of range is replaced, not clamped: 10000 is kept, while 0 and 20000 both become
   // 1000.
   filter.limit = ((limit >= 1) && (limit <= MAX_ROW_LIMIT)) ? limit : DEFAULT_ROW_LIMIT;
   return filter;
}

// Reads columns by position, so the order of the columns in the select behind
// SelectConnectionHistory must match the order here.
json_t *RowToJson(db_result_t *result, int row)
{
   json_t *json = json_object();
   json_object_set_new(json, "recordId", json_integer(DBGetFieldInt64(result, row, 0)));
   json_object_set_new(json, "timestamp", json_integer(DBGetFieldUInt32(result, row, 1)));
   char macAddress[24], ipAddress[64];
   json_object_set_new(json, "macAddress", json_string(DBGetFieldA(result, row, 2, macAddress, sizeof(macAddress))));
   json_object_set_new(json, "ipAddress", json_string(DBGetFieldA(result, row, 3, ipAddress, sizeof(ipAddress))));
   static const char *const numberMembers[] = {"nodeId", "switchId", "interfaceId", "vlanId", "eventType", "oldSwitchId", "oldInterfaceId"};
   // Columns 0 to 3 are read above; the loop takes 4 to 10, from nodeId at 4 to oldInterfaceId at
   // 10. A new member needs its column at the same place in the select.
   int column = 4;
   for (const char *member : numberMembers)
      json_object_set_new(json, member, json_integer(DBGetFieldUInt32(result, row, column++)));
   return json;
}
} // namespace

int H_ConnectionHistory(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_NETWORK_SEARCH))
   {
      context->setErrorResponse("Access denied");
      return 403;
   }
   ConnectionHistoryFilter filter = FilterOfQuery(context);
   json_t *rows = json_array();
   {
      // The block ends the connection's scope before the answer is built, so it is held only while
      // rows are read.
      PooledConnection hdb;
      db_result_t *result = SelectConnectionHistory(hdb, filter);
      if (result == nullptr)
      {
         // No answer takes the array over on this path, so its reference is dropped here.
         json_decref(rows);
         context->setErrorResponse("Database failure");
         return 500;
      }
      // Caps the rows at the limit even if the result holds more; with 1200 rows and a limit of
      // 1000, the first 1000 are sent.
      int count = std::min(DBGetNumRows(result), static_cast<int>(filter.limit));
      for (int row = 0; row < count; row++)
         json_array_append_new(rows, RowToJson(result, row));
      DBFreeResult(result);
   }
   return AnswerWithDocument(context, rows, 200);
}

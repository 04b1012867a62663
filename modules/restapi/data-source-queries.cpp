// The dashboard data source's panels that run something: a stored DCI
// summary table or a stored object query over the objects below a root,
// answered as a flat array of rows keyed by column.
#include "data-source.h"
#include "object-query-fields.h"
#include "result-answers.h"

#include <ovcore-datacoll-summary-table.h>
#include <ovcore-script-objects-query-store.h>

#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovtable.h>
#include <ovunicode.h>

#include <memory>

#define DEBUG_TAG L"restapi"

namespace
{
// Counted in wide characters, not bytes: it is both the length of the error buffer and the limit
// handed to the query call, so the two stay equal.
constexpr size_t QUERY_ERROR_TEXT_SIZE = 1024;

// The table as the dashboard's table panels take it: one object per row,
// each cell under its column's display name, missing cells null.
json_t *TableToRows(const Table &table)
{
   json_t *rows = json_array();
   for (int row = 0; row < table.getNumRows(); row++)
   {
      json_t *element = json_object();
      for (int column = 0; column < table.getNumColumns(); column++)
      {
         // Jansson takes keys as UTF-8, hence the conversion. It copies the key, so the converted
         // name can be freed right after the cell is set.
         char *name = UTF8StringFromWideString(table.getColumnDefinition(column)->getDisplayName());
         const wchar_t *cell = table.getAsString(row, column);
         // Only a null pointer becomes JSON null; a cell with an empty text stays an empty string.
         // The key is set either way, so a row also shows which cells are missing.
         json_object_set_new(element, name, (cell != nullptr) ? json_string_w(cell) : json_null());
         MemFree(name);
      }
      json_array_append_new(rows, element);
   }
   return rows;
}

// debugText goes to the log and reason to the client. Returning the 400 from here lets the caller
// log, answer and leave in one statement.
int RefuseSummaryTableRequest(Context *context, const char *debugText, const char *reason)
{
   ovlog_debug_tag(DEBUG_TAG, 6, L"H_GrafanaGetSummaryTable: %hs", debugText);
   context->setErrorResponse(reason);
   return 400;
}
} // namespace

int H_GrafanaGetSummaryTable(Context *context)
{
   json_t *request = RequireRequestDocument(context, "H_GrafanaGetSummaryTable");
   if (request == nullptr)
      return 400;
   uint32_t rootObjectId = static_cast<uint32_t>(GetJsonInteger(request, "rootObjectId"));
   uint32_t tableId = static_cast<uint32_t>(GetJsonInteger(request, "tableId"));
   // Both identifiers are tested before the query runs. If both are zero, only the table ID is
   // reported.
   if (tableId == 0)
      return RefuseSummaryTableRequest(context, "invalid summary table ID", "Invalid summary table ID");
   if (rootObjectId == 0)
      return RefuseSummaryTableRequest(context, "invalid root object ID", "Invalid root object ID");

   uint32_t rcc;
   // A null result means failure, with the cause in rcc. A table without rows is a success and is
   // answered with an empty array and 200.
   std::unique_ptr<Table> table(QuerySummaryTable(tableId, nullptr, rootObjectId, context->getUserId(), &rcc));
   if (table == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"ExecuteSummaryTableQuery(id=%u): call to QuerySummaryTable failed (RCC = %u)", tableId, rcc);
      // The "I" format reads a json_int_t from the variable arguments, so the 32-bit code must be
      // widened by the cast; unconverted, it would be read with the wrong size. Denied access is
      // answered with 403 and any other code with 500, both with this body.
      return AnswerWithDocument(context, json_pack("{sssI}", "reason", "Query error", "errorCode", static_cast<json_int_t>(rcc)),
                                (rcc == RCC_ACCESS_DENIED) ? 403 : 500);
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"ExecuteSummaryTableQuery(id=%u): %d rows in resulting table", tableId, table->getNumRows());
   return AnswerWithDocument(context, TableToRows(*table), 200);
}

int H_GrafanaGetObjectQuery(Context *context)
{
   json_t *request = RequireRequestDocument(context, "H_GrafanaGetObjectQuery");
   if (request == nullptr)
      return 400;
   uint32_t rootObjectId = static_cast<uint32_t>(GetJsonInteger(request, "rootObjectId"));
   uint32_t queryId = static_cast<uint32_t>(GetJsonInteger(request, "queryId"));
   uint32_t limit = static_cast<uint32_t>(GetJsonInteger(request, "limit"));
   StringMap inputFields = StringMapFromJson(json_object_get(request, "inputFields"));

   // Starting as an empty text keeps the buffer terminated for the log line and the error answer,
   // even if nothing is written to it.
   wchar_t errorText[QUERY_ERROR_TEXT_SIZE] = L"";
   std::unique_ptr<ObjectArray<ObjectQueryResult>> results(FindAndExecuteObjectQueries(
       queryId, rootObjectId, context->getUserId(), errorText, QUERY_ERROR_TEXT_SIZE, nullptr, true, nullptr, nullptr, &inputFields, 0, limit));
   // Null stands for a failed query. An empty result set passes this test and gives an empty array
   // with 200.
   if (results == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"H_GrafanaGetObjectQuery: %ls", errorText);
      return AnswerQueryError(context, errorText);
   }
   // Each result becomes one row object, and json_array_append_new hands its reference to the
   // array. The results stay owned by the unique_ptr until the handler returns.
   json_t *rows = json_array();
   for (int i = 0; i < results->size(); i++)
      json_array_append_new(rows, QueryFieldsToJson(results->get(i)->values));
   return AnswerWithDocument(context, rows, 200);
}

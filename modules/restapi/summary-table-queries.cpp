// DCI summary tables run over the targets below an object: a stored
// definition, whose access list the core checks, or one the request brings
// and that lives only for it.
#include "summary-tables.h"

#include <ovcore-datacoll-summary-table.h>
#include <ovcore-datacoll-table.h>

#include <ovlog.h>
#include <ovrcc.h>
#include <ovtable.h>

#include <memory>

#define DEBUG_TAG L"restapi"

namespace
{
// The result as the answer, or the core's reason in "errorCode".
int ExecuteSummaryTableQuery(Context *context, json_t *request, uint32_t tableId, SummaryTable *adHoc)
{
   auto baseObjectId = static_cast<uint32_t>(GetJsonInteger(request, "objectId"));
   const wchar_t *adHocText = (adHoc != nullptr) ? L"true" : L"false";
   uint32_t rcc = RCC_SUCCESS;
   std::unique_ptr<Table> result(QuerySummaryTable(tableId, adHoc, baseObjectId, context->getUserId(), &rcc));
   if (result == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"ExecuteSummaryTableQuery(ad-hoc=%ls, id=%u): call to QuerySummaryTable failed (RCC = %u)", adHocText,
                      tableId, rcc);
      json_t *reason = json_pack("{sssI}", "reason", "Query error", "errorCode", static_cast<json_int_t>(rcc));
      return AnswerWithDocument(context, reason, (rcc == RCC_ACCESS_DENIED) ? 403 : 500);
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"ExecuteSummaryTableQuery(ad-hoc=%ls, id=%u): %d rows in resulting table", adHocText, tableId,
                   result->getNumRows());
   return AnswerWithDocument(context, TableToJson(*result), 200);
}
} // namespace

int H_QuerySummaryTable(Context *context)
{
   json_t *request = RequireRequestDocument(context, "H_QuerySummaryTable");
   if (request == nullptr)
      return 400;
   uint32_t tableId = context->getPlaceholderValueAsUInt32(L"table-id", 0);
   if (tableId == 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"H_QuerySummaryTable: invalid summary table ID");
      context->setErrorResponse("Invalid summary table ID");
      return 400;
   }
   return ExecuteSummaryTableQuery(context, request, tableId, nullptr);
}

int H_QueryAdHocSummaryTable(Context *context)
{
   json_t *request = RequireRequestDocument(context, "H_QueryAdHocSummaryTable");
   if (request == nullptr)
      return 400;
   json_t *definition = json_object_get(request, "tableDefinition");
   if (!json_is_object(definition))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"H_QueryAdHocSummaryTable: missing table definition in request");
      context->setErrorResponse("Missing summary table definition");
      return 400;
   }
   SummaryTable adHoc(definition);
   return ExecuteSummaryTableQuery(context, request, 0, &adHoc);
}

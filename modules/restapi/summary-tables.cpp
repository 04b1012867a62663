// Stored DCI summary table definitions for those who manage them: read,
// created, changed and deleted, each change audited; and the list of the
// tables a user may run, which anyone may ask for.
#include "request-texts.h"
#include "result-answers.h"
#include "summary-tables.h"

#include <ovcore-datacoll-summary-table.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-objects-user-directory.h>

#include <ovdb.h>
#include <ovrcc.h>

namespace
{
// The widths of the columns of dci_summary_tables and of the column list's
// fields the client edits.
constexpr size_t SUMMARY_TABLE_TEXT_LENGTH = 255;
constexpr size_t SUMMARY_COLUMN_SEPARATOR_LENGTH = 15;

enum SummaryTableOperation : uint32_t
{
   READ_SUMMARY_TABLE = 0x1,
   CHANGE_SUMMARY_TABLE = 0x2
};

// Any other code is a database failure.
const ResultAnswer SUMMARY_TABLE_ANSWERS[] = {
   {RCC_INVALID_SUMMARY_TABLE_ID, READ_SUMMARY_TABLE | CHANGE_SUMMARY_TABLE, 404, nullptr},
};

// A definition as a create or change request gives it.
struct SummaryTableRequest
{
   String menuPath;
   String title;
   String nodeFilter;
   uint32_t flags = 0;
   String columns;
   String tableDciName;
   bool hasAccessList = false;
   IntegerArray<uint32_t> accessList;
};

// The ":table-id" of a user who may manage summary tables; else 0 with the
// status to answer, the reason of a bad identifier in the body.
uint32_t GetManagedSummaryTableId(Context *context, int *status)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_MANAGE_SUMMARY_TBLS))
   {
      *status = 403;
      return 0;
   }
   uint32_t id = context->getPlaceholderValueAsUInt32(L"table-id", 0);
   if (id == 0)
   {
      context->setErrorResponse("Invalid summary table ID");
      *status = 400;
   }
   return id;
}

// The stored form keeps a column's fields apart with these marks, so a field
// holding one would read back as other columns.
bool HoldsColumnMark(const String &field)
{
   return field.contains(L"^#^") || field.contains(L"^~^");
}

// One stored column: name, DCI name, flags and separator; false when a
// field holds a mark of the stored form.
bool EncodeSummaryTableColumn(json_t *column, StringBuffer *text)
{
   String name = GetJsonText(column, "name", String(), SUMMARY_TABLE_TEXT_LENGTH);
   String dciName = GetJsonText(column, "dciName", String(), SUMMARY_TABLE_TEXT_LENGTH);
   String separator = GetJsonText(column, "separator", String(L";"), SUMMARY_COLUMN_SEPARATOR_LENGTH);
   if (HoldsColumnMark(name) || HoldsColumnMark(dciName) || HoldsColumnMark(separator))
      return false;
   text->append(String::format(L"%ls^#^%ls^#^%u^#^%ls", name.cstr(), dciName.cstr(), static_cast<uint32_t>(GetJsonInteger(column, "flags")),
                               separator.cstr()));
   return true;
}

// The stored form of "columns": elements that are no objects add nothing,
// not even a separator. False when a column cannot be stored as given.
bool EncodeSummaryTableColumns(json_t *columns, String *encoded)
{
   StringBuffer text;
   size_t index;
   json_t *column;
   json_array_foreach(columns, index, column)
   {
      if (!json_is_object(column))
         continue;
      if (!text.isEmpty())
         text.append(L"^~^");
      if (!EncodeSummaryTableColumn(column, &text))
         return false;
   }
   *encoded = text;
   return true;
}

// The identifiers of an "acl" array; elements that are no integers are
// skipped.
IntegerArray<uint32_t> ReadSummaryTableAccessList(json_t *acl)
{
   IntegerArray<uint32_t> entries;
   size_t index;
   json_t *entry;
   json_array_foreach(acl, index, entry)
   {
      if (json_is_integer(entry))
         entries.add(static_cast<uint32_t>(json_integer_value(entry)));
   }
   return entries;
}

// The definition of the request document; false for a request to answer
// 400: without body when there is no document, with the reason when the
// title is missing.
bool ReadSummaryTableRequest(Context *context, const char *handlerName, SummaryTableRequest *definition)
{
   json_t *request = RequireRequestDocument(context, handlerName);
   if (request == nullptr)
      return false;
   if (!json_is_string(json_object_get(request, "title")))
   {
      context->setErrorResponse("Missing or invalid title field");
      return false;
   }
   definition->title = GetJsonText(request, "title", String(), SUMMARY_TABLE_TEXT_LENGTH);
   definition->menuPath = GetJsonText(request, "menuPath", String(), SUMMARY_TABLE_TEXT_LENGTH);
   definition->nodeFilter = GetJsonText(request, "nodeFilter");
   definition->flags = static_cast<uint32_t>(GetJsonInteger(request, "flags"));
   if (!EncodeSummaryTableColumns(json_object_get(request, "columns"), &definition->columns))
   {
      context->setErrorResponse("Invalid column definition");
      return false;
   }
   definition->tableDciName = GetJsonText(request, "tableDciName", String(), SUMMARY_TABLE_TEXT_LENGTH);
   json_t *acl = json_object_get(request, "acl");
   definition->hasAccessList = json_is_array(acl);
   if (definition->hasAccessList)
      definition->accessList = ReadSummaryTableAccessList(acl);
   return true;
}

uint32_t StoreNewSummaryTable(const SummaryTableRequest &definition, uint32_t *id)
{
   return ModifySummaryTable(0, definition.menuPath.cstr(), definition.title.cstr(), definition.nodeFilter.cstr(), definition.flags,
                             definition.columns.cstr(), definition.tableDciName.cstr(),
                             definition.hasAccessList ? &definition.accessList : nullptr, id);
}

uint32_t StoreSummaryTableChange(uint32_t id, const SummaryTableRequest &definition)
{
   return UpdateSummaryTable(id, definition.menuPath.cstr(), definition.title.cstr(), definition.nodeFilter.cstr(), definition.flags,
                             definition.columns.cstr(), definition.tableDciName.cstr(),
                             definition.hasAccessList ? &definition.accessList : nullptr);
}

bool SummaryTableExists(uint32_t id)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool exists = IsDatabaseRecordExist(hdb, L"dci_summary_tables", L"id", id);
   DBConnectionPoolReleaseConnection(hdb);
   return exists;
}

int AnswerSummaryTableChangeFailure(Context *context, uint32_t rcc)
{
   return AnswerResult(context, SUMMARY_TABLE_ANSWERS, CHANGE_SUMMARY_TABLE, rcc);
}
} // namespace

int H_SummaryTableList(Context *context)
{
   json_t *tables = GetSummaryTablesIntoJSON(context->getUserId());
   if (tables == nullptr)
      return AnswerResult(context, SUMMARY_TABLE_ANSWERS, READ_SUMMARY_TABLE, RCC_DB_FAILURE);
   return AnswerWithDocument(context, tables, 200);
}

int H_SummaryTableDetails(Context *context)
{
   int status;
   uint32_t id = GetManagedSummaryTableId(context, &status);
   if (id == 0)
      return status;
   uint32_t rcc;
   json_t *details = GetSummaryTableDetails(id, &rcc);
   if (details == nullptr)
      return AnswerResult(context, SUMMARY_TABLE_ANSWERS, READ_SUMMARY_TABLE, rcc);
   return AnswerWithDocument(context, details, 200);
}

int H_SummaryTableCreate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_MANAGE_SUMMARY_TBLS))
      return 403;
   SummaryTableRequest definition;
   if (!ReadSummaryTableRequest(context, "H_SummaryTableCreate", &definition))
      return 400;
   // A table nobody was named for is everyone's.
   if (!definition.hasAccessList)
   {
      definition.hasAccessList = true;
      definition.accessList.add(GROUP_EVERYONE);
   }
   uint32_t id = 0;
   uint32_t rcc = StoreNewSummaryTable(definition, &id);
   if (rcc != RCC_SUCCESS)
      return AnswerSummaryTableChangeFailure(context, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, L"DCI summary table %u created", id);
   return AnswerWithDocument(context, json_pack("{sI}", "id", static_cast<json_int_t>(id)), 201);
}

int H_SummaryTableUpdate(Context *context)
{
   int status;
   uint32_t id = GetManagedSummaryTableId(context, &status);
   if (id == 0)
      return status;
   if (!SummaryTableExists(id))
      return 404;
   SummaryTableRequest definition;
   if (!ReadSummaryTableRequest(context, "H_SummaryTableUpdate", &definition))
      return 400;
   // The table may go between the check above and the write: the write
   // refuses then rather than create it again with another access list.
   uint32_t rcc = StoreSummaryTableChange(id, definition);
   if (rcc != RCC_SUCCESS)
      return AnswerSummaryTableChangeFailure(context, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, L"DCI summary table %u updated", id);
   return 200;
}

int H_SummaryTableDelete(Context *context)
{
   int status;
   uint32_t id = GetManagedSummaryTableId(context, &status);
   if (id == 0)
      return status;
   uint32_t rcc = DeleteSummaryTable(id);
   if (rcc != RCC_SUCCESS)
      return AnswerSummaryTableChangeFailure(context, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, L"DCI summary table %u deleted", id);
   return 204;
}

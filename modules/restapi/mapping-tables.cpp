// Mapping tables: listed, read, created, changed and deleted. A request is
// checked whole before the registry sees it, so a refused one changes
// nothing; the registry writes the audit record of a change it made in the
// requester's name.
#include "registries.h"
#include "result-answers.h"

#include <ovcore-config-tools-mapping.h>
#include <ovcore-security-system-rights.h>

#include <ovrcc.h>

#include <cstdio>

namespace
{
constexpr size_t TABLE_NAME_LENGTH = 63;
constexpr size_t TABLE_TEXT_LENGTH = 4000;

// The operation kinds of the answer table.
constexpr uint32_t TABLE_CHANGE = 0x1;

const ResultAnswer MAPPING_TABLE_ANSWERS[] = {
   {RCC_INVALID_MAPPING_TABLE_ID, ANY_OPERATION, 404, nullptr},
   {RCC_OBJECT_ALREADY_EXISTS, ANY_OPERATION, 409, "Mapping table with same name or GUID already exists"},
};

size_t TableTextCharacters(const char *text)
{
   size_t count = 0;
   for (const char *p = text; *p != 0; p++)
      if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80)
         count++;
   return count;
}

// Leaves the 400 body in the context and returns false for the first fault.
bool RefuseTableField(Context *context, const char *format, const char *field, unsigned int maximum = 0)
{
   char reason[128];
   snprintf(reason, sizeof(reason), format, field, maximum);
   context->setErrorResponse(reason);
   return false;
}

bool ValidateStringField(Context *context, json_t *object, const char *field, size_t maximum, bool required)
{
   json_t *value = json_object_get(object, field);
   if ((value == nullptr) || (json_is_null(value) && !required))
      return true;
   if (!json_is_string(value))
      return RefuseTableField(context, "Field \"%s\" must be a string", field);
   if (required && (json_string_length(value) == 0))
      return RefuseTableField(context, "Field \"%s\" cannot be empty", field);
   if (TableTextCharacters(json_string_value(value)) > maximum)
      return RefuseTableField(context, "Field \"%s\" is too long (maximum length is %u characters)", field, static_cast<unsigned int>(maximum));
   return true;
}

bool ValidateMappingTableElements(Context *context, json_t *elements)
{
   if (!json_is_array(elements))
      return RefuseTableField(context, "Field \"%s\" must be an array", "elements");
   size_t index;
   json_t *element;
   json_array_foreach(elements, index, element)
   {
      if (!json_is_object(element))
      {
         context->setErrorResponse("Mapping table element must be a JSON object");
         return false;
      }
      if (json_object_get(element, "key") == nullptr)
         return RefuseTableField(context, "Field \"%s\" is required for mapping table element", "key");
      if (!ValidateStringField(context, element, "key", TABLE_NAME_LENGTH, true) || !ValidateStringField(context, element, "value", TABLE_TEXT_LENGTH, false) ||
          !ValidateStringField(context, element, "description", TABLE_TEXT_LENGTH, false))
         return false;
   }
   return true;
}

// The request's document when it is a table the registry may take; null
// with the 400 body left otherwise.
json_t *ValidateMappingTableDocument(Context *context, bool nameRequired)
{
   json_t *document = context->getRequestDocument();
   if (!json_is_object(document))
   {
      RefuseNonObjectBody(context);
      return nullptr;
   }
   if (nameRequired && (json_object_get(document, "name") == nullptr))
   {
      RefuseTableField(context, "Field \"%s\" is required", "name");
      return nullptr;
   }
   if (!ValidateStringField(context, document, "name", TABLE_NAME_LENGTH, true) || !ValidateStringField(context, document, "description", TABLE_TEXT_LENGTH, false))
      return nullptr;
   json_t *flags = json_object_get(document, "flags");
   if ((flags != nullptr) && !json_is_integer(flags))
   {
      RefuseTableField(context, "Field \"%s\" must be an integer", "flags");
      return nullptr;
   }
   json_t *elements = json_object_get(document, "elements");
   if ((elements != nullptr) && !ValidateMappingTableElements(context, elements))
      return nullptr;
   return document;
}

// The audit record the registry writes of a change in the requester's name.
MappingTableAudit TableAuditBy(Context *context)
{
   MappingTableAudit audit;
   audit.userId = context->getUserId();
   audit.write = [context](json_t *oldValue, json_t *newValue, const wchar_t *text)
   { context->writeAuditLogWithValues(L"SYSCFG", true, 0, oldValue, newValue, L"%ls", text); };
   return audit;
}

// Without the right the refusal is audited with the formatted text.
bool HoldsMappingTableRight(Context *context, const wchar_t *format, uint32_t id = 0)
{
   if (context->checkSystemAccessRights(SYSTEM_ACCESS_MANAGE_MAPPING_TBLS))
      return true;
   context->writeAuditLog(L"SYSCFG", false, 0, format, id);
   return false;
}

// The table as it now is, with the status given; no body when it cannot be read.
int AnswerMappingTable(Context *context, uint32_t id, int status)
{
   json_t *table = GetMappingTableAsJson(id);
   return (table != nullptr) ? AnswerWithDocument(context, table, status) : status;
}

// The status for a change of the table the route names (0 to go on); the
// identifier is read first so that a refusal's audit names it.
int CheckNamedTable(Context *context, const wchar_t *deniedFormat, uint32_t *id)
{
   *id = context->getPlaceholderValueAsUInt32(L"table-id", 0);
   if (!HoldsMappingTableRight(context, deniedFormat, *id))
      return 403;
   return (*id == 0) ? 400 : 0;
}

// The registry's result of a change: the table with the status given when done.
int AnswerTableChange(Context *context, uint32_t rcc, uint32_t id, int status)
{
   if (rcc != RCC_SUCCESS)
      return AnswerResult(context, MAPPING_TABLE_ANSWERS, TABLE_CHANGE, rcc);
   return AnswerMappingTable(context, id, status);
}
} // namespace

int H_MappingTableList(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_MANAGE_MAPPING_TBLS))
      return 403;
   return AnswerWithDocument(context, ListMappingTablesAsJson(), 200);
}

int H_MappingTableDetails(Context *context)
{
   uint32_t id = context->getPlaceholderValueAsUInt32(L"table-id", 0);
   if (id == 0)
      return 400;
   json_t *table = GetMappingTableAsJson(id);
   return (table != nullptr) ? AnswerWithDocument(context, table, 200) : 404;
}

int H_MappingTableCreate(Context *context)
{
   if (!HoldsMappingTableRight(context, L"Access denied on creating mapping table"))
      return 403;
   json_t *document = ValidateMappingTableDocument(context, true);
   if (document == nullptr)
      return 400;
   uint32_t id = 0;
   uint32_t rcc = CreateMappingTableFromJson(document, &id, TableAuditBy(context));
   return AnswerTableChange(context, rcc, id, 201);
}

int H_MappingTableUpdate(Context *context)
{
   uint32_t id;
   int status = CheckNamedTable(context, L"Access denied on updating mapping table [%u]", &id);
   if (status != 0)
      return status;
   json_t *document = ValidateMappingTableDocument(context, false);
   if (document == nullptr)
      return 400;
   return AnswerTableChange(context, ModifyMappingTableFromJson(id, document, TableAuditBy(context)), id, 200);
}

int H_MappingTableDelete(Context *context)
{
   uint32_t id;
   int status = CheckNamedTable(context, L"Access denied on deleting mapping table [%u]", &id);
   if (status != 0)
      return status;
   uint32_t rcc = DeleteMappingTable(id, TableAuditBy(context));
   return (rcc == RCC_SUCCESS) ? 204 : AnswerResult(context, MAPPING_TABLE_ANSWERS, TABLE_CHANGE, rcc);
}

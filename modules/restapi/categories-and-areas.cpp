// Object categories and geo areas: two registries of numbered, named
// entries that objects refer to, served alike. Each kind is described once
// by its right, its registry calls and its texts; the handlers are the same.
#include "registries.h"
#include "result-answers.h"

#include <ovcore-config-tools-geo-areas.h>
#include <ovcore-objects-categories.h>
#include <ovcore-security-system-rights.h>

#include <ovrcc.h>

namespace
{
// The operation that failed, passed along with the result code so that a table row can be limited
// to it. The values are separate bits.
constexpr uint32_t ENTRY_CHANGE = 0x1;
constexpr uint32_t ENTRY_DELETE = 0x2;

// The name row belongs to changes and the in-use row to deletions, so neither text is tied to the
// other operation.
const ResultAnswer CATEGORY_ANSWERS[] = {
   {RCC_INVALID_CATEGORY_NAME, ENTRY_CHANGE, 400, "Category name cannot be empty"},
   {RCC_CATEGORY_IN_USE, ENTRY_DELETE, 409, "Object category is in use by one or more objects"},
};

const ResultAnswer GEO_AREA_ANSWERS[] = {
   {RCC_INVALID_GEO_AREA_NAME, ENTRY_CHANGE, 400, "Geo area name cannot be empty"},
   {RCC_GEO_AREA_IN_USE, ENTRY_DELETE, 409, "Geo area is in use by one or more objects"},
};

// What differs between the two registries, so that the shared functions below hold the order of
// checks, auditing and answers just once. The instances are filled by position: exchanging two
// members of the same type, such as the audit texts, would still compile but mix up their uses.
struct EntryKind
{
   // Asked for creating, updating and deleting; the list and details functions do not look at it.
   uint64_t right;
   const wchar_t *placeholder;
   const char *handlerName;
   const ResultAnswer *answers;
   // Kept next to the pointer because the array's size is lost once it is stored as one. Both
   // tables have two rows, so sizeof gives 2 for each.
   size_t answerCount;
   json_t *(*list)();
   json_t *(*get)(uint32_t id);
   // Lets a change of an unknown id end in 404 before the registry is asked to modify or remove
   // anything.
   bool (*exists)(uint32_t id);
   // Id 0 creates; the id used goes to *newId.
   uint32_t (*modify)(uint32_t id, json_t *document, uint32_t *newId);
   uint32_t (*remove)(uint32_t id, bool force);
   const wchar_t *createdText;
   const wchar_t *updatedText;
   const wchar_t *deletedText;
};

// The registry's call is overloaded for client messages: this one takes a document.
uint32_t ModifyCategoryEntry(uint32_t id, json_t *document, uint32_t *newId)
{
   return ModifyObjectCategory(id, document, newId);
}

// The lambda captures nothing, so it converts to the plain function pointer the member needs.
const EntryKind OBJECT_CATEGORIES = {
   SYSTEM_ACCESS_OBJECT_CATEGORIES, L"category-id", "H_ObjectCategory", CATEGORY_ANSWERS, sizeof(CATEGORY_ANSWERS) / sizeof(ResultAnswer),
   GetObjectCategoriesAsJson, GetObjectCategoryAsJson, [](uint32_t id) { return GetObjectCategory(id) != nullptr; }, ModifyCategoryEntry,
   DeleteObjectCategory, L"Object category [%u] created via REST API", L"Object category [%u] updated via REST API",
   L"Object category [%u] deleted via REST API"};

const EntryKind GEO_AREAS = {
   SYSTEM_ACCESS_GEO_AREAS, L"area-id", "H_GeoArea", GEO_AREA_ANSWERS, sizeof(GEO_AREA_ANSWERS) / sizeof(ResultAnswer), GetGeoAreasAsJson,
   GetGeoAreaAsJson, [](uint32_t id) { return GetGeoArea(id) != nullptr; }, ModifyGeoArea, DeleteGeoArea, L"Geo area [%u] created via REST API",
   L"Geo area [%u] updated via REST API", L"Geo area [%u] deleted via REST API"};

int AnswerEntryFailure(Context *context, const EntryKind &kind, uint32_t operation, uint32_t rcc)
{
   return AnswerResult(context, kind.answers, kind.answerCount, operation, rcc);
}

// The entry as it now is, with the status given; no body when it cannot be read.
int AnswerEntry(Context *context, const EntryKind &kind, uint32_t id, int status)
{
   // By now the change has been made, so a null entry does not turn it into a failure: a creation
   // still answers 201, just without a body.
   json_t *entry = kind.get(id);
   return (entry != nullptr) ? AnswerWithDocument(context, entry, status) : status;
}

// The status for a change of the entry the route names (0 to go on).
int CheckNamedEntry(Context *context, const EntryKind &kind, uint32_t *id)
{
   // The right comes first, so a caller without it gets 403 for any id and cannot tell from the
   // status which entries exist.
   if (!context->checkSystemAccessRights(kind.right))
      return 403;
   *id = context->getPlaceholderValueAsUInt32(kind.placeholder, 0);
   // Zero stands for an id that is missing or was not read. It must not get past this point,
   // because modify takes 0 as a request to create, and an update would then add an entry.
   if (*id == 0)
      return 400;
   return kind.exists(*id) ? 0 : 404;
}

// The registry's change of the entry from the request (id 0 creates),
// audited with the text given and answered with the entry and the status.
int ApplyEntryChange(Context *context, const EntryKind &kind, uint32_t id, json_t *request, const wchar_t *auditText, int status)
{
   // Starts as the given id, so an update has the right id to audit even if modify leaves it
   // alone. For a creation it starts at 0 and modify puts the new id there: if that is 7, the
   // audit text and the answer both use 7.
   uint32_t usedId = id;
   uint32_t rcc = kind.modify(id, request, &usedId);
   if (rcc != RCC_SUCCESS)
      return AnswerEntryFailure(context, kind, ENTRY_CHANGE, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, auditText, usedId);
   return AnswerEntry(context, kind, usedId, status);
}

int ListEntries(Context *context, const EntryKind &kind)
{
   return AnswerWithDocument(context, kind.list(), 200);
}

int EntryDetails(Context *context, const EntryKind &kind)
{
   uint32_t id = context->getPlaceholderValueAsUInt32(kind.placeholder, 0);
   if (id == 0)
      return 400;
   // One read serves as both the existence test and the source of the answer, so the entry cannot
   // vanish between the two. Unlike after a change, null here means 404.
   json_t *entry = kind.get(id);
   return (entry != nullptr) ? AnswerWithDocument(context, entry, 200) : 404;
}

int CreateEntry(Context *context, const EntryKind &kind)
{
   if (!context->checkSystemAccessRights(kind.right))
      return 403;
   json_t *request = RequireRequestDocument(context, kind.handlerName);
   if (request == nullptr)
      return 400;
   // Checks only that the name is there and is a string. An empty string passes and is left to the
   // registry, whose invalid-name code the tables turn into a 400.
   if (!json_is_string(json_object_get(request, "name")))
   {
      context->setErrorResponse("Missing or invalid name field");
      return 400;
   }
   // Id 0 makes the registry create the entry and choose its id.
   return ApplyEntryChange(context, kind, 0, request, kind.createdText, 201);
}

int UpdateEntry(Context *context, const EntryKind &kind)
{
   // Set by CheckNamedEntry once the right has been checked, so it may be read only after a status
   // of 0.
   uint32_t id;
   int status = CheckNamedEntry(context, kind, &id);
   if (status != 0)
      return status;
   json_t *request = RequireRequestDocument(context, kind.handlerName);
   if (request == nullptr)
      return 400;
   // No name is demanded here, unlike on creation; a document without one goes to the registry as
   // it is.
   return ApplyEntryChange(context, kind, id, request, kind.updatedText, 200);
}

int DeleteEntry(Context *context, const EntryKind &kind)
{
   uint32_t id;
   int status = CheckNamedEntry(context, kind, &id);
   if (status != 0)
      return status;
   // Without the parameter force is false. A refusal because objects still use the entry comes
   // back as 409 through the ENTRY_DELETE row.
   uint32_t rcc = kind.remove(id, context->getQueryParameterAsBoolean("force", false));
   if (rcc != RCC_SUCCESS)
      return AnswerEntryFailure(context, kind, ENTRY_DELETE, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, kind.deletedText, id);
   return 204;
}
} // namespace

int H_ObjectCategoryList(Context *context)
{
   return ListEntries(context, OBJECT_CATEGORIES);
}

int H_ObjectCategoryCreate(Context *context)
{
   return CreateEntry(context, OBJECT_CATEGORIES);
}

int H_ObjectCategoryDetails(Context *context)
{
   return EntryDetails(context, OBJECT_CATEGORIES);
}

int H_ObjectCategoryUpdate(Context *context)
{
   return UpdateEntry(context, OBJECT_CATEGORIES);
}

int H_ObjectCategoryDelete(Context *context)
{
   return DeleteEntry(context, OBJECT_CATEGORIES);
}

int H_GeoAreaList(Context *context)
{
   return ListEntries(context, GEO_AREAS);
}

int H_GeoAreaCreate(Context *context)
{
   return CreateEntry(context, GEO_AREAS);
}

int H_GeoAreaDetails(Context *context)
{
   return EntryDetails(context, GEO_AREAS);
}

int H_GeoAreaUpdate(Context *context)
{
   return UpdateEntry(context, GEO_AREAS);
}

int H_GeoAreaDelete(Context *context)
{
   return DeleteEntry(context, GEO_AREAS);
}

// The choice lists of the dashboard data source's query editor: objects by
// what a panel can show of them, an object's DCIs, summary tables and
// stored object queries, each entry a name and an identifier.
#include "data-source.h"
#include "object-forms.h"
#include "result-answers.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-summary-table.h>
#include <ovcore-datacoll-target.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-script-objects-query-store.h>

#include <ovjson.h>

#include <cstring>
#include <memory>

namespace
{
// Each value selects a test in PassesFilter. QUERY and NONE have no case of their own there, so
// both let every object through.
enum class ObjectFilter
{
   DCI = 0,
   ALARM = 1,
   QUERY = 2,
   SUMMARY = 3,
   NONE = 4
};

// The match is exact and case-sensitive: "alarm" gives ALARM, while "Alarm", an empty text or a
// null pointer gives NONE, which leaves the list unfiltered instead of failing the request.
ObjectFilter GrafanaObjectFilterFromString(const char *text)
{
   static const struct
   {
      const char *name;
      ObjectFilter filter;
   } filters[] = {{"dci", ObjectFilter::DCI}, {"alarm", ObjectFilter::ALARM}, {"query", ObjectFilter::QUERY}, {"summary", ObjectFilter::SUMMARY}};
   for (const auto &entry : filters)
   {
      // The null test must stay ahead of strcmp, whose behaviour on a null pointer is undefined.
      if ((text != nullptr) && !strcmp(text, entry.name))
         return entry.filter;
   }
   return ObjectFilter::NONE;
}

bool PassesFilter(const NetObj &object, ObjectFilter filter)
{
   switch (filter)
   {
      case ObjectFilter::DCI:
         return object.isDataCollectionTarget();
      case ObjectFilter::ALARM:
         // A container passes even when it is not an event source itself, unlike in
         // H_GrafanaGetObjectsStatus, which skips containers.
         return object.isEventSource() || object.isContainerObject();
      case ObjectFilter::SUMMARY:
         return object.isContainerObject();
      default:
         return true;
   }
}

json_t *ListEntry(const wchar_t *name, uint32_t id)
{
   json_t *entry = json_object();
   json_object_set_new(entry, "name", json_string_w(name));
   json_object_set_new(entry, "id", json_integer(id));
   return entry;
}

// Takes over the caller's reference to entries: the "o" format of json_pack moves it into the new
// document, so a caller must not release the array afterwards.
int AnswerList(Context *context, json_t *entries)
{
   return AnswerWithDocument(context, json_pack("{so}", "objects", entries), 200);
}
} // namespace

int H_GrafanaObjectDciList(Context *context)
{
   uint32_t objectId = context->getPlaceholderValueAsUInt32(L"object-id", 0);
   if (objectId == 0)
      return 400;
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object == nullptr)
      return 404;
   uint32_t userId = context->getUserId();
   if (!object->checkAccessRights(userId, OBJECT_ACCESS_READ))
      return 403;
   // Guards the static_cast below, which makes no check of its own at run time.
   if (!object->isDataCollectionTarget())
   {
      context->setErrorResponse("Object is not data collection target");
      return 400;
   }

   json_t *entries = json_array();
   // The unique_ptr owns the returned array and frees it when the handler ends, after the names
   // have gone into the JSON entries.
   std::unique_ptr<SharedObjectArray<DCObject>> items(static_cast<DataCollectionTarget &>(*object).getAllDCObjects(userId));
   for (int i = 0; i < items->size(); i++)
   {
      DCObject *item = items->get(i);
      json_array_append_new(entries, ListEntry(item->getDescription().cstr(), item->getId()));
   }
   return AnswerList(context, entries);
}

int H_GrafanaObjectList(Context *context)
{
   ObjectFilter filter = GrafanaObjectFilterFromString(context->getQueryParameter("filter"));
   uint32_t userId = context->getUserId();
   // Visibility and filter are tested together while the index is searched, so the loop below
   // needs no further checks. The visibility test comes first, and PassesFilter runs only for
   // objects that pass it.
   std::unique_ptr<SharedObjectArray<NetObj>> objects =
       g_idxObjectById.getObjects([filter, userId](NetObj *object) { return IsObjectVisible(*object, userId) && PassesFilter(*object, filter); });
   json_t *entries = json_array();
   for (int i = 0; i < objects->size(); i++)
   {
      NetObj *object = objects->get(i);
      json_array_append_new(entries, ListEntry(FormatObjectDisplayName(*object), object->getId()));
   }
   return AnswerList(context, entries);
}

int H_GrafanaSummaryTableList(Context *context)
{
   json_t *tables = GetSummaryTablesIntoJSON(context->getUserId());
   if (tables == nullptr)
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   json_t *entries = json_array();
   size_t index;
   json_t *table;
   json_array_foreach(tables, index, table)
   {
      json_t *entry = json_object();
      // json_object_get only borrows a reference, so json_object_set is used to take a new one;
      // the values then outlive the release of tables below. With json_object_set_new the same
      // reference would be released twice.
      json_object_set(entry, "id", json_object_get(table, "id"));
      json_object_set(entry, "name", json_object_get(table, "title"));
      json_array_append_new(entries, entry);
   }
   json_decref(tables);
   return AnswerList(context, entries);
}

int H_GrafanaQueryList(Context *context)
{
   // The store's list is wrapped as it comes, without being rebuilt through ListEntry.
   return AnswerList(context, GetObjectQueriesList());
}

// Objects picked by a query script. The script runs under the requesting
// user's rights inside the object model, so it cannot reach objects the
// user may not read.
#include "object-query-fields.h"
#include "object-reads.h"
#include "result-answers.h"
#include "object-forms.h"

#include <ovcore-script-objects-query.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovunicode.h>

#define DEBUG_TAG L"restapi"

namespace
{
constexpr size_t QUERY_ERROR_TEXT_SIZE = 1024;

// The string elements of an array; other elements are skipped.
StringList StringListFromJson(json_t *array)
{
   // An absent member arrives as null, over which the jansson loop makes no pass, so the result is
   // an empty list and not an error.
   StringList list;
   size_t index;
   json_t *element;
   json_array_foreach(array, index, element)
   {
      if (json_is_string(element))
         list.addUTF8String(json_string_value(element));
   }
   return list;
}
} // namespace

// For {"a": "x", "b": 5} the map holds only "a". A null object gives an empty map, so a request
// may omit its input fields.
StringMap StringMapFromJson(json_t *object)
{
   StringMap map;
   const char *key;
   json_t *value;
   json_object_foreach(object, key, value)
   {
      if (json_is_string(value))
         map.set(String(key).cstr(), String(json_string_value(value)));
   }
   return map;
}

// The result is a new reference that passes to the caller; a null map still gives {}, so the
// "fields" member is present in each answer element.
json_t *QueryFieldsToJson(const StringMap *values)
{
   json_t *fields = json_object();
   if (values == nullptr)
      return fields;
   for (KeyValuePair<const wchar_t> field : *values)
   {
      char *name = UTF8StringFromWideString(field.key);
      json_object_set_new(fields, name, json_string_w(field.value));
      // Jansson keeps its own copy of the key, so the converted name can be released right after
      // the set.
      MemFree(name);
   }
   return fields;
}

int AnswerQueryError(Context *context, const wchar_t *errorText)
{
   char *reason = UTF8StringFromWideString(errorText);
   context->setErrorResponse(reason);
   MemFree(reason);
   return 400;
}

int H_ObjectQuery(Context *context)
{
   json_t *request = RequireRequestDocument(context, "H_ObjectQuery");
   if (request == nullptr)
      return 400;
   json_t *query = json_object_get(request, "query");
   // The test is false for null as well, so a missing query and one of another type get the same
   // answer. An empty string passes and is left to QueryObjects to judge.
   if (!json_is_string(query))
   {
      context->setErrorResponse("Query not provided");
      return 400;
   }

   String queryText(json_string_value(query));
   StringList fields = StringListFromJson(json_object_get(request, "fields"));
   StringList orderBy = StringListFromJson(json_object_get(request, "orderBy"));
   StringMap inputFields = StringMapFromJson(json_object_get(request, "inputFields"));
   uint32_t rootObjectId = static_cast<uint32_t>(GetJsonInteger(request, "rootObjectId"));
   bool readAllFields = GetJsonBoolean(request, "readAllFields");
   uint32_t limit = static_cast<uint32_t>(GetJsonInteger(request, "limit"));
   // One user id serves both the query and the rights shown in the summaries, so the two agree.
   uint32_t userId = context->getUserId();

   // Starts empty so that the log line and the answer have a terminated text even if the query
   // fails without writing one.
   wchar_t errorText[QUERY_ERROR_TEXT_SIZE] = L"";
   std::unique_ptr<ObjectArray<ObjectQueryResult>> results(QueryObjects(queryText.cstr(), rootObjectId, userId, errorText,
                                                                        QUERY_ERROR_TEXT_SIZE, nullptr, readAllFields, &fields, &orderBy,
                                                                        &inputFields, 0, limit, nullptr, nullptr));
   // Null means the query failed; a query that matched nothing gives an empty array and is
   // answered 200 with [].
   if (results == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"H_ObjectQuery: query failed (%ls)", errorText);
      return AnswerQueryError(context, errorText);
   }

   json_t *answer = json_array();
   for (int i = 0; i < results->size(); i++)
   {
      ObjectQueryResult *result = results->get(i);
      json_t *element = json_object();
      // The _new calls take over the references, so neither the parts nor the elements are
      // released in this loop.
      json_object_set_new(element, "object", ObjectSummaryWithRights(*result->object, userId));
      json_object_set_new(element, "fields", QueryFieldsToJson(result->values));
      json_array_append_new(answer, element);
   }
   return AnswerWithDocument(context, answer, 200);
}

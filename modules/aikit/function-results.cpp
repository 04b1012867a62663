// The forms in which the module's functions answer: the texts of common
// failures and the refusal form they take, user and object names as JSON
// values, the compact JSON text the model reads and texts cut to a size.
#include "aikit.h"

#include <ovcore-objects-lookup.h>
#include <ovcore-security-users.h>
#include <ovjson.h>
#include <ovtext.h>

const char AI_OBJECT_NOT_FOUND[] = "Object not found";
const char AI_ACCESS_DENIED[] = "Access denied";
const char AI_NOT_DATA_COLLECTION_TARGET[] = "Object is not a data collection target";
const char AI_METRIC_NOT_FOUND[] = "Metric not found";
const char AI_NOT_DATA_COLLECTION_ITEM[] = "Object is not a data collection item";
const char AI_METRIC_REFERENCE_MISSING[] = "Metric name or ID must be provided";

json_t *UserNameToJson(uint32_t userId)
{
   wchar_t name[64];
   const wchar_t *resolved = ResolveUserId(userId, name, true);
   return ((resolved != nullptr) && (*resolved != 0)) ? json_string_w(resolved) : json_null();
}

json_t *ObjectNameToJson(uint32_t objectId)
{
   return json_string_w(GetObjectName(objectId, L"unknown"));
}

std::string JsonResult(json_t *value)
{
   char *text = json_dumps(value, 0);
   json_decref(value);
   std::string result = (text != nullptr) ? text : "null";
   free(text);
   return result;
}

std::string Refusal(const std::string &reason)
{
   return "Error: " + reason;
}

size_t UTF8CutLength(const char *text, size_t length, size_t limit)
{
   if (length <= limit)
      return length;
   size_t end = limit;
   while ((end > 0) && ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80))
      end--;
   return end;
}

void CutUTF8(std::string *text, size_t limit)
{
   text->resize(UTF8CutLength(text->data(), text->size(), limit));
}

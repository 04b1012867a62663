// Lenient readings of JSON members from requests: numbers and flags given as text, texts that
// may be missing, enumerations by name, and a document's compact text.
#include "ovjson.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

// Reads request members leniently, falling back to the caller's default or an empty text where
// nothing fits. The helpers that take an object and a member name look the member up and pass it
// to the value forms; an absent member arrives there as null, which no jansson type test accepts.
// Texts are returned as copies, while json_object_get_by_path_a returns a borrowed reference.
int64_t json_integer_or(json_t *value, int64_t defaultValue)
{
   if (json_is_integer(value))
      return json_integer_value(value);
   // Base 0 reads "0x1F" as 31 and "010" as 8; text without a number gives 0, not the default.
   if (json_is_string(value))
      return strtoll(json_string_value(value), nullptr, 0);
   if (json_is_boolean(value))
      return json_is_true(value) ? 1 : 0;
   return defaultValue;
}

bool json_boolean_or(json_t *value, bool defaultValue)
{
   if (json_is_boolean(value))
      return json_is_true(value);
   if (json_is_string(value))
   {
      if (strcasecmp(json_string_value(value), "true") == 0)
         return true;
      if (strcasecmp(json_string_value(value), "false") == 0)
         return false;
      return defaultValue;
   }
   if (json_is_integer(value))
      return json_integer_value(value) != 0;
   return defaultValue;
}

bool json_flag_unless_false(json_t *value, bool defaultValue)
{
   if (value == nullptr)
      return defaultValue;
   if (json_is_false(value))
      return false;
   // Text other than "false" counts as true, even "no", for which json_boolean_or gives its
   // default.
   if (json_is_string(value))
      return strcasecmp(json_string_value(value), "false") != 0;
   if (json_is_integer(value))
      return json_integer_value(value) != 0;
   // Besides true itself, a present null, real number, array or object ends here and counts as
   // set.
   return true;
}

String json_text_or_empty(json_t *value)
{
   return String(json_is_string(value) ? json_string_value(value) : "");
}

int64_t json_object_get_integer_or(json_t *object, const char *member, int64_t defaultValue)
{
   return json_integer_or(json_object_get(object, member), defaultValue);
}

String json_object_get_text(json_t *object, const char *member)
{
   return json_text_or_empty(json_object_get(object, member));
}

std::string json_document_text(json_t *value)
{
   if (json_is_string(value))
      return json_string_value(value);
   if (!json_is_object(value) && !json_is_array(value))
      return std::string();
   char *text = json_dumps(value, JSON_COMPACT);
   std::string document = (text != nullptr) ? text : "";
   free(text);
   return document;
}

int json_enum_or(json_t *value, const char *const *names, int count, int defaultValue)
{
   if (json_is_integer(value))
   {
      json_int_t code = json_integer_value(value);
      // Codes run from 0 to count - 1: with 3 names, code 3 gives the default.
      return ((code >= 0) && (code < count)) ? static_cast<int>(code) : defaultValue;
   }
   if (!json_is_string(value))
      return defaultValue;
   for (int i = 0; i < count; i++)
   {
      if (strcasecmp(json_string_value(value), names[i]) == 0)
         return i;
   }
   return defaultValue;
}

json_t *json_object_get_by_path_a(json_t *root, const char *path)
{
   json_t *value = root;
   const char *p = path;
   while (value != nullptr && *p != 0)
   {
      const char *end = strchr(p, '/');
      size_t length = (end != nullptr) ? static_cast<size_t>(end - p) : strlen(p);
      // Empty parts are skipped, so "/a//b" reads as "a/b" and an empty path gives root itself;
      // going on through anything but an object gives null.
      if (length > 0)
         value = json_is_object(value) ? json_object_getn(value, p, length) : nullptr;
      p += length;
      if (*p == '/')
         p++;
   }
   return value;
}

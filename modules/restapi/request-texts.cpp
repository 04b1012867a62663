// The text members of request documents.
#include "request-texts.h"

String GetJsonText(json_t *document, const char *member, const String &fallback, size_t maxLength)
{
   json_t *value = json_object_get(document, member);
   return json_is_string(value) ? String(json_string_value(value)).left(maxLength) : fallback;
}

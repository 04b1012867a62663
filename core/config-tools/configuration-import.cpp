// The configuration import, so far a check of the document: nothing is
// taken in, and a document that holds anything to import is refused rather
// than reported as imported.
#include "ovcore-config-tools-export.h"

#include <ovrcc.h>

#include <jansson.h>

namespace
{
// The sections of a document that carry something to import.
String NonEmptySections(json_t *document)
{
   StringBuffer sections;
   const char *key;
   json_t *value;
   json_object_foreach(document, key, value)
   {
      bool holdsItems = (json_is_array(value) && (json_array_size(value) > 0)) ||
                        (json_is_object(value) && (json_object_size(value) > 0) && (strcmp(key, "server") != 0));
      if (!holdsItems)
         continue;
      if (!sections.isEmpty())
         sections.append(L", ");
      sections.appendUtf8String(key);
   }
   return String(sections);
}
} // namespace

uint32_t ImportConfigFromContent(const char *content, uint32_t, String *message)
{
   if (content[0] == '<')
   {
      *message = L"Import of configuration in XML form is not available";
      return RCC_NOT_IMPLEMENTED;
   }
   json_error_t error;
   json_t *document = json_loads(content, 0, &error);
   if (!json_is_object(document))
   {
      json_decref(document);
      *message = L"Configuration document is not a valid JSON object";
      return RCC_CONFIG_PARSE_ERROR;
   }
   String sections = NonEmptySections(document);
   json_decref(document);
   if (!sections.isEmpty())
   {
      *message = String(L"Import of these sections is not available: ") + sections;
      return RCC_NOT_IMPLEMENTED;
   }
   *message = L"Nothing to import";
   return RCC_SUCCESS;
}

// Compact text of JSON documents, for comparing them in tests.
#pragma once

#include <jansson.h>

#include <string>

// Any value, scalars included.
inline std::string JsonText(const json_t *json)
{
   char *text = json_dumps(json, JSON_COMPACT | JSON_ENCODE_ANY);
   std::string result = (text != nullptr) ? text : "";
   free(text);
   return result;
}

// Takes the document over.
inline std::string Dump(json_t *json)
{
   std::string result = JsonText(json);
   json_decref(json);
   return result;
}

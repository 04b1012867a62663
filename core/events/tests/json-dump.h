// The compact text of a JSON value, members sorted, taking over the
// reference, so tests compare documents as strings.
#pragma once

#include <jansson.h>

#include <cstdlib>
#include <string>

inline std::string Dump(json_t *json)
{
   char *text = json_dumps(json, JSON_SORT_KEYS | JSON_COMPACT | JSON_ENCODE_ANY);
   std::string result = (text != nullptr) ? text : "null";
   free(text);
   json_decref(json);
   return result;
}

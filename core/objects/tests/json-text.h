// Compact text of JSON documents, for comparing them in tests.
#pragma once

#include <jansson.h>

#include <string>
#include <vector>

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

// The member names of an object, in the document's order.
inline std::vector<std::string> JsonKeys(json_t *object)
{
   std::vector<std::string> keys;
   const char *key;
   json_t *value;
   json_object_foreach(object, key, value)
      keys.push_back(key);
   return keys;
}

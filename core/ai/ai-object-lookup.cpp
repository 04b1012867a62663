// The object lookup of function handlers: a model names an object by id or
// by a name it may have misspelt.
#include "ovcore-ai-functions.h"
#include "ovcore-objects-lookup.h"

#include <ovunicode.h>

#include <cerrno>
#include <cstdlib>

std::shared_ptr<NetObj> FindObjectByNameOrId(const char *reference, int objectClass)
{
   char *end;
   errno = 0;
   unsigned long long id = strtoull(reference, &end, 0);
   if ((*reference != 0) && (*end == 0) && (errno == 0) && (id <= UINT32_MAX))
   {
      std::shared_ptr<NetObj> object = FindObjectById(static_cast<uint32_t>(id), objectClass);
      if (object != nullptr)
         return object;
   }
   wchar_t *name = WideStringFromUTF8String(reference);
   if (wcslen(name) > 63)
      name[63] = 0;
   std::shared_ptr<NetObj> object = FindObjectByFuzzyName(name, objectClass);
   MemFree(name);
   return object;
}

std::shared_ptr<NetObj> FindObjectByNameOrId(json_t *arguments, const char *key, int objectClass)
{
   json_t *reference = json_object_get(arguments, key);
   if (json_is_integer(reference))
   {
      json_int_t id = json_integer_value(reference);
      return ((id >= 0) && (id <= UINT32_MAX)) ? FindObjectById(static_cast<uint32_t>(id), objectClass) : nullptr;
   }
   if (json_is_string(reference) && (*json_string_value(reference) != 0))
      return FindObjectByNameOrId(json_string_value(reference), objectClass);
   return nullptr;
}

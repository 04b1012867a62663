#include "ovstrlist.h"
#include "ovunicode.h"

#include <jansson.h>

json_t *StringList::toJson() const
{
   json_t *array = json_array();
   for (const wchar_t *value : m_values)
   {
      char *utf8 = UTF8StringFromWideString(value);
      json_array_append_new(array, json_string(utf8));
      MemFree(utf8);
   }
   return array;
}

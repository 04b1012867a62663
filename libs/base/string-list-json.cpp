// JSON array form of a string list.
#include "ovstrlist.h"
#include "ovjson.h"

json_t *StringList::toJson() const
{
   json_t *array = json_array();
   for (const wchar_t *value : m_values)
   {
      json_array_append_new(array, json_string_w(value));
   }
   return array;
}

// Text forms of hash maps: key=value entries, and base-library string maps.
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "hashmap-values.h"
#include <ovstring.h>

// Writes a map as key=value text into a caller's buffer, or copies its entries into a string map.
// Nested arrays and maps recurse with the same separator and brackets, so {a=1, b={c=2}} becomes
// a=1, b=c=2 without brackets.
void OVSL_HashMap::toString(StringBuffer *buffer, const wchar_t *separator, bool brackets) const
{
   if (brackets)
      buffer->append(L'{');
   bool first = true;
   for (auto entry : *m_values)
   {
      if (!first)
         buffer->append(separator);
      first = false;
      buffer->append(entry.key);
      buffer->append(L'=');
      OVSL_Value *value = entry.value;
      if (value->isArray())
      {
         value->getValueAsArray()->toString(buffer, separator, brackets);
      }
      else if (value->isHashMap())
      {
         value->getValueAsHashMap()->toString(buffer, separator, brackets);
      }
      else
      {
         uint32_t length;
         const wchar_t *text = value->getValueAsString(&length);
         buffer->append(text, length);
      }
   }
   if (brackets)
      buffer->append(L'}');
}

// Entries are added to what the target already holds; nothing is cleared first.
void OVSL_HashMap::toStringMap(StringMap *map) const
{
   for (auto entry : *m_values)
      map->set(entry.key, entry.value->getValueAsCString());
}

// The caller owns the new map and must delete it.
StringMap *OVSL_HashMap::toStringMap() const
{
   auto map = new StringMap();
   toStringMap(map);
   return map;
}

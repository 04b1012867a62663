// Text forms of hash maps: key=value entries, and base-library string maps.
#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include "hashmap-entry.h"
#include "container-text.h"
#include <ovstring.h>
#include <ovstrmap.h>

// Writes a map as text through the shared container writer, and fills string maps with each
// value's string form; the variant that allocates its map passes ownership to the caller.
void OVSL_HashMap::toString(StringBuffer *buffer, const wchar_t *separator, bool brackets) const
{
   OVSLWriteContainerText(buffer, nullptr, this, separator, brackets);
}

void OVSL_HashMap::toStringMap(StringMap *map) const
{
   forEachEntry([map](const OVSL_HashMapEntry &entry)
                { OVSLReadSlot(entry.value, [&](OVSL_Value *value) { map->set(entry.text(), value->getValueAsCString()); }); });
}

StringMap *OVSL_HashMap::toStringMap() const
{
   auto map = new StringMap();
   toStringMap(map);
   return map;
}

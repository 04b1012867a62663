// Cursors over the elements of one container (see container-cursor.h).
#include "container-cursor.h"

// Fills a cursor with pointers to a hash map's keys and values in the map's order, so the map must
// outlive it; arrays are read in place.
static EnumerationCallbackResult CollectEntry(const wchar_t *key, OVSL_Value *value, void *context)
{
   static_cast<OVSLContainerCursor *>(context)->entries.emplace_back(key, value);
   return EnumerationCallbackResult::CONTINUE;
}

OVSLContainerCursor::OVSLContainerCursor(const OVSL_Array *array, const OVSL_HashMap *hashMap) : array(array)
{
   if (hashMap != nullptr)
      hashMap->forEach(CollectEntry, this);
}

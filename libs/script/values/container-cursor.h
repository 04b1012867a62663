// A place in one container of a walk over nested containers. Walks keep a
// stack of these instead of recursing, so nesting of any depth costs heap,
// not thread stack. Not thread-safe: containers belong to their manager's
// thread.
#pragma once

#include "ovsl-array.h"
#include "ovsl-hashmap.h"
#include <utility>
#include <vector>

// An array is read by position; a hash map's entries are taken in the map's
// order when the cursor is made.
struct OVSLContainerCursor
{
   const OVSL_Array *array;
   std::vector<std::pair<const wchar_t *, OVSL_Value *>> entries;
   int position = 0;

   // Exactly one of array and hashMap is given.
   OVSLContainerCursor(const OVSL_Array *array, const OVSL_HashMap *hashMap);
   // The value is an array or a hash map.
   explicit OVSLContainerCursor(const OVSL_Value *container) : OVSLContainerCursor(container->getValueAsArray(), container->getValueAsHashMap()) {}

   bool atEnd() const { return position == ((array != nullptr) ? array->size() : static_cast<int>(entries.size())); }
   OVSL_Value *element() const { return (array != nullptr) ? array->getByPosition(position) : entries[position].second; }
   // Of the current element: the index in an array, the key in a hash map.
   int32_t index() const { return array->getIndexByPosition(position); }
   const wchar_t *key() const { return entries[position].first; }
};

inline bool OVSLIsContainer(const OVSL_Value *value)
{
   return value->isArray() || value->isHashMap();
}

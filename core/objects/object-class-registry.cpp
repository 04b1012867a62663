// The object class registry: one entry a class code, filled at start-up and
// read-only afterwards, so lookups take no lock.
#include "ovcore-objects-class-registry.h"

#include <unordered_map>

static std::unordered_map<int, ObjectClassEntry> s_entries;

void RegisterObjectClass(const ObjectClassEntry &entry)
{
   s_entries[entry.objectClass] = entry;
}

const ObjectClassEntry *FindObjectClassEntry(int objectClass)
{
   auto it = s_entries.find(objectClass);
   return (it != s_entries.end()) ? &it->second : nullptr;
}

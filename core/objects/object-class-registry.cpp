// The object class registry: one entry a class code, filled at start-up and
// read-only afterwards, so lookups take no lock.
#include "ovcore-objects-class-registry.h"

#include <algorithm>
#include <unordered_map>

static std::unordered_map<int, ObjectClassEntry> s_entries;
static std::vector<int> s_registrationOrder;
static std::vector<int> s_loadOrder;

void RegisterObjectClass(const ObjectClassEntry &entry)
{
   if (s_entries.find(entry.objectClass) == s_entries.end())
      s_registrationOrder.push_back(entry.objectClass);
   s_entries[entry.objectClass] = entry;
}

const ObjectClassEntry *FindObjectClassEntry(int objectClass)
{
   auto it = s_entries.find(objectClass);
   return (it != s_entries.end()) ? &it->second : nullptr;
}

void SetObjectClassLoadOrder(std::vector<int> objectClasses)
{
   s_loadOrder = std::move(objectClasses);
}

std::vector<const ObjectClassEntry *> ObjectClassesInLoadOrder()
{
   std::vector<const ObjectClassEntry *> ordered;
   for (int objectClass : s_loadOrder)
   {
      if (const ObjectClassEntry *entry = FindObjectClassEntry(objectClass))
         ordered.push_back(entry);
   }
   for (int objectClass : s_registrationOrder)
   {
      if (std::find(s_loadOrder.begin(), s_loadOrder.end(), objectClass) == s_loadOrder.end())
         ordered.push_back(FindObjectClassEntry(objectClass));
   }
   return ordered;
}

// Which global index holds the objects of a class, as the classes' registry entries name it.
#include "ovcore-objects-class-index.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-netobj.h"
#include "object-class-indexes.h"

const ObjectClassEntry *IndexedClassEntry(int objectClass)
{
   const ObjectClassEntry *entry = FindObjectClassEntry(objectClass);
   if ((entry == nullptr) || ((entry->classIndex == nullptr) && (entry->changeIndexes == nullptr)))
      return nullptr;
   return entry;
}

uint64_t ClassIndexKey(const ObjectClassEntry &entry, const NetObj &object)
{
   return (entry.classIndexKey != nullptr) ? entry.classIndexKey(object) : object.getId();
}

bool IsModuleClass(int objectClass)
{
   return (objectClass == OBJECT_REPORTGROUP) || (objectClass == OBJECT_REPORT) || (objectClass > OBJECT_CLASS_MAX);
}

ObjectIndex &ObjectIndexOfClass(int objectClass)
{
   const ObjectClassEntry *entry = FindObjectClassEntry(objectClass);
   if ((entry == nullptr) || (entry->classIndex == nullptr) || entry->lookedUpAmongAllObjects)
      return g_idxObjectById;
   return *entry->classIndex;
}

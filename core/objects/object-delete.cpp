// Taking a deleted object out of the indexes: the GUID index, and those its class's registry entry
// names or a module's, in the reverse order of its insertion.
#include "ovcore-kernel-modules.h"
#include "ovcore-objects-class-registry.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-insert.h"
#include "object-class-indexes.h"

#include <ovlog.h>
#include <ovsrvflags.h>

static void DeleteFromModule(const NetObj &object)
{
   bool taken = !IsServerFlagSet(AF_SHUTDOWN) && ForEachModuleEntry(&OVMODULE::pfNetObjDelete, [&object](const OVMODULE &, auto claim)
                                                                    { return claim(const_cast<NetObj *>(&object)); });
   if (!taken)
      ovlog_write_tag(OVLOG_ERROR, L"obj.lifecycle", L"Internal error: invalid object class %d", object.getObjectClass());
}

void NetObjDeleteFromIndexes(const NetObj &object)
{
   g_idxObjectByGUID.remove(object.getGuid().getValue());
   const ObjectClassEntry *entry = IndexedClassEntry(object.getObjectClass());
   if (entry != nullptr)
   {
      if (entry->changeIndexes != nullptr)
         entry->changeIndexes(object, IndexChange::LEAVE);
      if (entry->classIndex != nullptr)
         entry->classIndex->remove(ClassIndexKey(*entry, object));
   }
   else if (IsModuleClass(object.getObjectClass()))
   {
      DeleteFromModule(object);
   }
}

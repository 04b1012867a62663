// Inserting an object into the store: a new one gets its identifier, GUID and data tables, then it
// joins the global indexes and those its class's registry entry names (or a module's), and the
// modules are told of it.
#include "ovcore-kernel-ids.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-objects-class-registry.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-insert.h"
#include "object-class-indexes.h"
#include "object-identity.h"

#include <ovlog.h>
#include <ovsrvflags.h>

// Set on the start-up thread before any insert.
static void (*s_createDataTables)(uint32_t objectId) = nullptr;

void SetObjectDataTablesCreator(void (*create)(uint32_t objectId))
{
   s_createDataTables = create;
}

// False when no identifier could be had (logged where it was refused).
static bool AssignIdentity(NetObj &object, bool importedObject)
{
   uint32_t id = CreateUniqueId(IDG_NETWORK_OBJECT);
   if (id == 0)
      return false;
   ObjectIdentity::setId(object, id);
   if (!importedObject && object.getGuid().isNull())
      ObjectIdentity::setGuid(object, uuid::generate());
   object.setModified(CHANGE_ALL, true);
   if (object.isDataCollectionTarget() && !IsServerFlagSet(AF_SINGLE_TABLE_PERF_DATA) && (s_createDataTables != nullptr))
      s_createDataTables(object.getId());
   return true;
}

static void InsertIntoModule(const std::shared_ptr<NetObj> &object)
{
   bool taken = !IsServerFlagSet(AF_SHUTDOWN) &&
                ForEachModuleEntry(&OVMODULE::pfNetObjInsert, [&object](const OVMODULE &, auto claim) { return claim(object); });
   if (!taken)
      ovlog_write_tag(OVLOG_ERROR, L"obj.lifecycle", L"Internal error: invalid object class %d", object->getObjectClass());
}

static void InsertIntoClassIndexes(const std::shared_ptr<NetObj> &object, bool newObject)
{
   const ObjectClassEntry *entry = IndexedClassEntry(object->getObjectClass());
   if (entry != nullptr)
   {
      if (entry->classIndex != nullptr)
         entry->classIndex->put(ClassIndexKey(*entry, *object), object);
      if (entry->changeIndexes != nullptr)
         entry->changeIndexes(*object, IndexChange::JOIN);
      if (newObject && (entry->announceNew != nullptr))
         entry->announceNew(*object);
   }
   else if (IsModuleClass(object->getObjectClass()))
   {
      InsertIntoModule(object);
   }
}

static void NotifyModules(const std::shared_ptr<NetObj> &object, bool newObject)
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return;
   if (newObject)
      ForEachModuleEntry(&OVMODULE::pfPostObjectCreate, [&object](const OVMODULE &, auto notify) { notify(object); return false; });
   else
      ForEachModuleEntry(&OVMODULE::pfPostObjectLoad, [&object](const OVMODULE &, auto notify) { notify(object); return false; });
}

bool NetObjInsert(const std::shared_ptr<NetObj> &object, bool newObject, bool importedObject)
{
   if (newObject && !AssignIdentity(*object, importedObject))
      return false;
   g_idxObjectById.put(object->getId(), object);
   g_idxObjectByGUID.put(object->getGuid().getValue(), object);
   if (!object->isDeleted())
      InsertIntoClassIndexes(object, newObject);
   NotifyModules(object, newObject);
   if (newObject)
      object->executeHookScript(L"PostObjectCreate");
   return true;
}

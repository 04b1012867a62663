// The tree load at start-up: the stored properties of the built-in objects,
// then every stored object class by class in the registry's load order, each
// object inserted into the global indexes as it loads, then the post-load
// step of every object, which restores the links the classes keep
// themselves.
//
// Only the classes a folder registered are loaded. A class whose list of
// objects cannot be read stops the start-up: a server running without a
// whole class would save and clean up as if those objects were gone.
#include "ovcore-kernel-modules.h"
#include "ovcore-objects-class-registry.h"
#include "ovcore-objects-load-slots.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-load.h"
#include "ovcore-objects-zone-uin.h"
#include "ovcore-objects.h"
#include "object-identity.h"
#include "object-load-cache.h"
#include "object-load.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovtext.h>

#include <vector>

static const wchar_t *const LOAD_TAG = L"obj.init";

std::shared_ptr<NetObj> CreateStoredObject(int objectClass)
{
   const ObjectClassEntry *entry = FindObjectClassEntry(objectClass);
   return ((entry != nullptr) && (entry->createStored != nullptr)) ? entry->createStored() : nullptr;
}

String PluralOfClassName(const wchar_t *name)
{
   wchar_t plural[64];
   wcslcpy(plural, name, 64);
   size_t length = wcslen(plural);
   if ((length > 0) && (plural[length - 1] == L'y'))
   {
      plural[length - 1] = 0;
      wcslcat(plural, L"ies", 64);
   }
   else if (wcscmp(plural, L"chassis") != 0)
   {
      wcslcat(plural, L"s", 64);
   }
   return String(plural);
}

static void LoadBuiltInObjects(const std::vector<const ObjectClassEntry *> &classes, db_handle_t *hdb, db_statement_t **preparedStatements)
{
   ovlog_debug_tag(LOAD_TAG, 2, L"Loading built-in object properties...");
   for (const ObjectClassEntry *entry : classes)
   {
      if (entry->loadBuiltInObject != nullptr)
         entry->loadBuiltInObject(hdb, preparedStatements);
   }
}

static void SetStartupMode(const std::vector<const ObjectClassEntry *> &classes, bool on)
{
   g_idxObjectById.setStartupMode(on);
   for (const ObjectClassEntry *entry : classes)
   {
      if ((entry->objectList != nullptr) && (entry->classIndex != nullptr))
         entry->classIndex->setStartupMode(on);
   }
}

static void LoadObject(const ObjectClassEntry &entry, db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements)
{
   std::shared_ptr<NetObj> object = entry.createStored();
   if (!object->loadFromDatabase(hdb, id, preparedStatements))
   {
      object->destroy();
      ovlog_write_tag(OVLOG_ERROR, LOAD_TAG, L"Failed to load %ls object with ID %u from database", entry.loadName, id);
      return;
   }
   if (entry.beforeLoadInsert != nullptr)
      entry.beforeLoadInsert(object);
   NetObjInsert(object, false, false);
   if (entry.afterLoadInsert != nullptr)
      entry.afterLoadInsert(object);
}

// False when the list of the class's objects cannot be read.
static bool LoadClass(const ObjectClassEntry &entry, db_handle_t *hdb, db_statement_t **preparedStatements)
{
   String plural = PluralOfClassName(entry.loadName);
   ovlog_debug_tag(LOAD_TAG, 2, L"Loading %ls...", plural.cstr());
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   db_result_t *result = DBSelectEx(hdb, String::format(L"SELECT id FROM %ls", entry.objectList), errorText);
   if (result == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, LOAD_TAG, L"Cannot read the list of %ls from database (%ls); the server cannot start without them",
                      plural.cstr(), errorText);
      return false;
   }
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
      LoadObject(entry, hdb, DBGetFieldUInt32(result, i, 0), preparedStatements);
   DBFreeResult(result);
   return true;
}

// Inserted and linked also when its row is missing or fails to load.
static void LoadBuiltInStoredObject(const ObjectClassEntry &entry, db_handle_t *hdb, db_statement_t **preparedStatements)
{
   std::shared_ptr<NetObj> object = entry.createStored();
   ObjectIdentity::setGuid(*object, uuid::generate());
   object->loadFromDatabase(hdb, entry.builtInStoredId, preparedStatements);
   NetObjInsert(object, false, false);
   if (entry.afterLoadInsert != nullptr)
      entry.afterLoadInsert(object);
}

static bool LoadClassStep(const ObjectClassEntry &entry, db_handle_t *hdb, db_statement_t **preparedStatements)
{
   if (entry.loadedWithZoningOnly && !IsServerFlagSet(AF_ENABLE_ZONING))
      return true;
   if (entry.builtInStoredId != 0)
      LoadBuiltInStoredObject(entry, hdb, preparedStatements);
   return LoadClass(entry, hdb, preparedStatements);
}

// A class's index leaves start-up mode once its own objects are in, as the
// classes loading after it look its objects up.
static bool LoadClasses(const std::vector<const ObjectClassEntry *> &classes, db_handle_t *hdb, db_statement_t **preparedStatements)
{
   for (const ObjectClassEntry *entry : classes)
   {
      if (entry->objectList == nullptr)
         continue;
      bool loaded = LoadClassStep(*entry, hdb, preparedStatements);
      if (entry->classIndex != nullptr)
         entry->classIndex->setStartupMode(false);
      if (!loaded)
         return false;
   }
   return true;
}

static void CallModuleLoadEntries()
{
   if (!IsServerFlagSet(AF_SHUTDOWN))
      ForEachModuleEntry(&OVMODULE::pfLoadObjects, [](const OVMODULE &, auto load) { load(); return false; });
}

static void PostLoadObjects()
{
   ovlog_debug_tag(LOAD_TAG, 2, L"Executing post-load object hooks...");
   std::unique_ptr<SharedObjectArray<NetObj>> objects = g_idxObjectById.getObjects();
   for (int i = 0; i < objects->size(); i++)
      objects->get(i)->postLoad();
}

static void CalculateTreeStatus(const std::vector<const ObjectClassEntry *> &classes)
{
   for (const ObjectClassEntry *entry : classes)
   {
      if (entry->statusRoot != nullptr)
         entry->statusRoot()->calculateCompoundStatus(false);
   }
   if (IsServerFlagSet(AF_ENABLE_ZONING))
   {
      std::unique_ptr<SharedObjectArray<NetObj>> zones = g_idxZoneByUIN.getObjects();
      for (int i = 0; i < zones->size(); i++)
         zones->get(i)->calculateCompoundStatus(false);
   }
}

static bool LoadStoredTree(const std::vector<const ObjectClassEntry *> &classes, db_handle_t *hdb)
{
   db_statement_t *preparedStatements[LOAD_SLOT_COUNT] = {};
   LoadBuiltInObjects(classes, hdb, preparedStatements);
   SetStartupMode(classes, true);
   bool loaded = LoadClasses(classes, hdb, preparedStatements);
   SetStartupMode(classes, false);
   for (db_statement_t *statement : preparedStatements)
   {
      if (statement != nullptr)
         DBFreeStatement(statement);
   }
   return loaded;
}

bool LoadObjects()
{
   g_objectsLoading = true;
   LoadZoneUINHistory();
   std::vector<const ObjectClassEntry *> classes = ObjectClassesInLoadOrder();
   db_handle_t *pooled = DBConnectionPoolAcquireConnection();
   db_handle_t *cache = IsServerFlagSet(AF_CACHE_DB_ON_STARTUP) ? CacheObjectTables(pooled) : nullptr;
   bool loaded = LoadStoredTree(classes, (cache != nullptr) ? cache : pooled);
   if (loaded)
   {
      CallModuleLoadEntries();
      PostLoadObjects();
   }
   DBConnectionPoolReleaseConnection(pooled);
   if (cache != nullptr)
      DBCloseInMemoryDatabase(cache);
   if (loaded)
      CalculateTreeStatus(classes);
   return loaded;
}

// The server's event forwarders: loaded at start and stopped at shutdown, created, updated,
// renamed and deleted with their rows in `event_forwarders`, listed, and handed events.
#include "event-forwarder.h"

#include "periodic-check.h"
#include "ovcore-events-actions.h"
#include "ovcore-events.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovshutdown.h>
#include <ovsrv-isc.h>

#include "ovcore-kernel-db-merge.h"
#include "../kernel/pooled-connection.h"

#include <map>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t FIELDS_PER_FORWARDER = 20;

using ForwarderMap = std::map<std::wstring, std::shared_ptr<EventForwarder>>;

// Changes take the change lock for their whole course, database write
// included, so that they happen one after another; the map lock is held
// only to read or change the map, so queueing never waits for the database.
Mutex s_changeLock;
Mutex s_mapLock;
ForwarderMap s_forwarders;
PeriodicCheck s_healthCheck;

std::shared_ptr<EventForwarder> FindForwarder(const wchar_t *name)
{
   LockGuard lock(s_mapLock);
   auto it = s_forwarders.find(name);
   return (it != s_forwarders.end()) ? it->second : nullptr;
}

void PutForwarder(const std::shared_ptr<EventForwarder> &forwarder)
{
   std::shared_ptr<EventForwarder> replaced;
   LockGuard lock(s_mapLock);
   std::shared_ptr<EventForwarder> &slot = s_forwarders[forwarder->getName().cstr()];
   replaced = slot;
   slot = forwarder;
}

bool SaveForwarder(const wchar_t *name, const wchar_t *description, const wchar_t *driverName, const json_t *configuration)
{
   static const wchar_t *const columns[] = {L"driver_name", L"description", L"configuration", nullptr};
   char *configurationText = StoredForwarderConfiguration(configuration);
   if (configurationText == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, EF_DEBUG_TAG, L"Cannot encrypt the secrets of event forwarder \"%ls\", configuration not saved", name);
      return false;
   }
   PooledConnection hdb;
   bool success = false;
   DBStatementOwner stmt = DBPrepareMerge(hdb, L"event_forwarders", L"name", name, columns);
   if (stmt != nullptr)
   {
      DBBind(stmt.get(), 1, DB_SQLTYPE_VARCHAR, driverName, DB_BIND_STATIC);
      DBBind(stmt.get(), 2, DB_SQLTYPE_VARCHAR, description, DB_BIND_STATIC);
      DBBind(stmt.get(), 3, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, configurationText, DB_BIND_STATIC);
      DBBind(stmt.get(), 4, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
      success = DBExecute(stmt.get());
   }
   free(configurationText);
   return success;
}

// Each statement with the names bound in order (second may be null).
bool ExecuteOnNames(std::initializer_list<const wchar_t *> queries, const wchar_t *first, const wchar_t *second)
{
   return DBRunInTransaction(
       [&](db_handle_t *hdb)
       {
          for (const wchar_t *query : queries)
          {
             db_statement_t *stmt = DBPrepare(hdb, query);
             if (stmt == nullptr)
                return false;
             DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, first, DB_BIND_STATIC);
             if (second != nullptr)
                DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, second, DB_BIND_STATIC);
             bool success = DBExecute(stmt);
             DBFreeStatement(stmt);
             if (!success)
                return false;
          }
          return true;
       });
}

std::vector<std::shared_ptr<EventForwarder>> AllForwarders()
{
   std::vector<std::shared_ptr<EventForwarder>> forwarders;
   LockGuard lock(s_mapLock);
   for (const auto &entry : s_forwarders)
      forwarders.push_back(entry.second);
   return forwarders;
}

static bool LoadForwarders()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT name,driver_name,description,configuration FROM event_forwarders");
   bool loaded = (result != nullptr);
   int count = 0;
   if (result != nullptr)
   {
      count = DBGetNumRows(result);
      for (int i = 0; i < count; i++)
      {
         String name = DBGetFieldAsString(result, i, 0);
         char *configurationText = DBGetFieldUTF8(result, i, 3, nullptr, 0);
         json_t *configuration = ForwarderConfigurationFromStore(configurationText);
         MemFree(configurationText);
         PutForwarder(
             std::make_shared<EventForwarder>(name, DBGetFieldAsString(result, i, 2), DBGetFieldAsString(result, i, 1), configuration));
         ovlog_debug_tag(EF_DEBUG_TAG, 4, L"Event forwarder \"%ls\" successfully created", name.cstr());
      }
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   ovlog_debug_tag(EF_DEBUG_TAG, 1, L"%d event forwarders loaded", count);
   return loaded;
}
} // namespace

bool InitEventForwarders()
{
   RegisterEventForwarderDriver(L"isc",
                                [](json_t *configuration) { return CreateIscEventForwarderDriver(configuration, ISC_DEFAULT_PORT); });
   RegisterEventForwarderDriver(L"snmptrap", CreateSnmpTrapEventForwarderDriver);
   bool loaded = LoadForwarders();
   s_healthCheck.start(
       []
       {
          for (const auto &forwarder : AllForwarders())
             forwarder->checkHealth();
       },
       60000);
   return loaded;
}

void ShutdownEventForwarders()
{
   s_healthCheck.stop();
   ForwarderMap forwarders;
   {
      LockGuard lock(s_mapLock);
      for (const auto &entry : s_forwarders)
         entry.second->requestStop();
      forwarders.swap(s_forwarders);
   }
   for (const auto &entry : forwarders)
   {
      ovlog_debug_tag(EF_DEBUG_TAG, 4, L"Waiting for event forwarder \"%ls\" worker thread to stop", entry.first.c_str());
      entry.second->stopWorker();
   }
   forwarders.clear();
   ovlog_debug_tag(EF_DEBUG_TAG, 3, L"All event forwarder worker threads stopped");
}

bool IsEventForwarderExists(const wchar_t *name)
{
   return (name != nullptr) && (FindForwarder(name) != nullptr);
}

uint32_t CreateEventForwarder(const wchar_t *name, const wchar_t *description, const wchar_t *driverName, json_t *configuration)
{
   if (configuration == nullptr)
      configuration = json_object();
   LockGuard lock(s_changeLock);
   String cutName = String(name).left(EF_NAME_LENGTH);
   String cutDescription = String(description).left(EF_DESCRIPTION_LENGTH);
   String cutDriverName = String(driverName).left(EF_NAME_LENGTH);
   if (!SaveForwarder(cutName, cutDescription, cutDriverName, configuration))
   {
      json_decref(configuration);
      return RCC_DB_FAILURE;
   }
   PutForwarder(std::make_shared<EventForwarder>(cutName, cutDescription, cutDriverName, configuration));
   return RCC_SUCCESS;
}

uint32_t UpdateEventForwarder(const wchar_t *name, const wchar_t *description, const wchar_t *driverName, json_t *configuration)
{
   if (configuration == nullptr)
      configuration = json_object();
   LockGuard lock(s_changeLock);
   std::shared_ptr<EventForwarder> forwarder = FindForwarder(name);
   if (forwarder == nullptr)
   {
      json_decref(configuration);
      return RCC_INVALID_OBJECT_NAME;
   }
   String cutDescription = String(description).left(EF_DESCRIPTION_LENGTH);
   String cutDriverName = String(driverName).left(EF_NAME_LENGTH);
   json_t *current = forwarder->getConfiguration();
   // Before the comparison: a secret written back masked is the one in use and replaces no driver.
   KeepMaskedForwarderSecrets(configuration, current);
   bool driverChanges = !forwarder->hasDriverSetup(cutDriverName, configuration);
   bool saved = SaveForwarder(forwarder->getName(), cutDescription, driverChanges ? cutDriverName : forwarder->getDriverName(),
                              driverChanges ? configuration : current);
   json_decref(current);
   if (!saved)
   {
      json_decref(configuration);
      return RCC_DB_FAILURE;
   }
   forwarder->setDescription(cutDescription);
   if (driverChanges)
      forwarder->replaceDriver(cutDriverName, configuration);
   else
      json_decref(configuration);
   return RCC_SUCCESS;
}

uint32_t DeleteEventForwarder(const wchar_t *name)
{
   std::shared_ptr<EventForwarder> forwarder;
   {
      LockGuard lock(s_changeLock);
      if (FindForwarder(name) == nullptr)
         return RCC_INVALID_OBJECT_NAME;
      if (!ExecuteOnNames({L"DELETE FROM event_forwarders WHERE name=?"}, name, nullptr))
         return RCC_DB_FAILURE;
      LockGuard mapLock(s_mapLock);
      auto it = s_forwarders.find(name);
      forwarder = it->second;
      s_forwarders.erase(it);
   }
   // The last reference stops the worker, outside the locks.
   forwarder.reset();
   return RCC_SUCCESS;
}

uint32_t RenameEventForwarder(const wchar_t *oldName, const wchar_t *newName)
{
   std::shared_ptr<EventForwarder> replaced;
   LockGuard lock(s_changeLock);
   std::shared_ptr<EventForwarder> forwarder = FindForwarder(oldName);
   if (forwarder == nullptr)
      return RCC_INVALID_OBJECT_NAME;
   String from = forwarder->getName();
   String to = String(newName).left(EF_NAME_LENGTH);
   if (!ExecuteOnNames({L"UPDATE event_forwarders SET name=? WHERE name=?",
                        L"UPDATE actions SET channel_name=? WHERE channel_name=? AND action_type=4"},
                       to, from))
      return RCC_DB_FAILURE;
   {
      LockGuard mapLock(s_mapLock);
      s_forwarders.erase(from.cstr());
      forwarder->setName(to);
      std::shared_ptr<EventForwarder> &slot = s_forwarders[to.cstr()];
      replaced = slot;
      slot = forwarder;
   }
   UpdateForwarderNameInActions(from, to);
   return RCC_SUCCESS;
}

void GetEventForwarders(OVCPMessage *msg)
{
   LockGuard lock(s_mapLock);
   msg->setField(VID_CHANNEL_COUNT, static_cast<int32_t>(s_forwarders.size()));
   uint32_t base = VID_LIST_BASE;
   for (const auto &entry : s_forwarders)
   {
      entry.second->fillMessage(msg, base);
      base += FIELDS_PER_FORWARDER;
   }
}

json_t *GetEventForwarders(bool namesOnly, bool withConfiguration)
{
   json_t *list = json_array();
   for (const auto &forwarder : AllForwarders())
   {
      if (!namesOnly)
      {
         json_array_append_new(list, forwarder->toJson(withConfiguration));
         continue;
      }
      json_t *json = json_object();
      json_object_set_new(json, "name", json_string_w(forwarder->getName()));
      json_object_set_new(json, "description", json_string_w(forwarder->getDescription()));
      json_object_set_new(json, "driverName", json_string_w(forwarder->getDriverName()));
      json_array_append_new(list, json);
   }
   return list;
}

json_t *GetEventForwarderByName(const wchar_t *name, bool withConfiguration)
{
   std::shared_ptr<EventForwarder> forwarder = FindForwarder(name);
   return (forwarder != nullptr) ? forwarder->toJson(withConfiguration) : nullptr;
}

void ForwardEventToForwarder(const wchar_t *name, const Event *event, const wchar_t *recipient, const std::shared_ptr<NetObj> &source)
{
   std::shared_ptr<EventForwarder> forwarder = FindForwarder(name);
   if (forwarder == nullptr)
   {
      ovlog_debug_tag(EF_DEBUG_TAG, 4, L"ForwardEventToForwarder: event forwarder \"%ls\" not found", name);
      return;
   }
   forwarder->enqueue(*event, recipient, source);
}

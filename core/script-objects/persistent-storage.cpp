// The persistent storage that scripts, rules and clients write values to.
// Readers only ever see the in-memory map; what changed since the last save
// collects in two pending maps, which the syncer and shutdown write to
// "persistent_storage" in one transaction per save.
#include "ovcore-script-objects.h"

#include "ovcore-kernel-db-merge.h"
#include "ovcore-kernel-watchdog.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovsl-storage.h>
#include <ovsl-value-manager.h>
#include <ovsl-value.h>
#include <ovunicode.h>

#include <jansson.h>

#include <map>
#include <string>

namespace
{
constexpr size_t MAX_KEY_LENGTH = 127;
// A key whose statement fails this many saves in a row is given up, so one
// bad key cannot hold back every later save.
constexpr int MAX_KEY_SAVE_FAILURES = 3;
constexpr const wchar_t *STORAGE_DEBUG_TAG = L"scripts";

using ValueMap = std::map<std::wstring, std::wstring>;

Mutex s_lock;
ValueMap s_values;
ValueMap s_pendingUpdates;
ValueMap s_pendingDeletes;
// Consecutive failed saves per key.
std::map<std::wstring, int> s_saveFailures;

std::wstring StorageKey(const wchar_t *key)
{
   return std::wstring(key).substr(0, MAX_KEY_LENGTH);
}

void LoadPersistentStorage()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT entry_key,value FROM persistent_storage");
   DBConnectionPoolReleaseConnection(hdb);
   if (result == nullptr)
      return;
   ValueMap loaded;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
   {
      wchar_t *key = DBGetField(result, i, 0, nullptr, 0);
      wchar_t *value = DBGetField(result, i, 1, nullptr, 0);
      if (key != nullptr)
         loaded[key] = (value != nullptr) ? value : L"";
      MemFree(key);
      MemFree(value);
   }
   DBFreeResult(result);
   LockGuard guard(s_lock);
   s_values.swap(loaded);
}

// False when a delete failed; the key it failed on, unless the statement
// could not even be prepared, which no key is to blame for.
bool DeleteRows(db_handle_t *hdb, const ValueMap &deletes, uint32_t watchdogIndex, std::wstring *failedKey)
{
   db_statement_t *stmt = DBPrepare(hdb, L"DELETE FROM persistent_storage WHERE entry_key=?", deletes.size() > 1);
   if (stmt == nullptr)
      return false;
   bool success = true;
   for (const auto &[key, value] : deletes)
   {
      WatchdogNotify(watchdogIndex);
      DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, key.c_str(), DB_BIND_STATIC);
      if (!DBExecute(stmt))
      {
         *failedKey = key;
         success = false;
         break;
      }
   }
   DBFreeStatement(stmt);
   return success;
}

bool WriteRows(db_handle_t *hdb, const ValueMap &updates, uint32_t watchdogIndex, std::wstring *failedKey)
{
   static const wchar_t *const columns[] = {L"value", nullptr};
   for (const auto &[key, value] : updates)
   {
      WatchdogNotify(watchdogIndex);
      DBStatementOwner stmt = DBPrepareMerge(hdb, L"persistent_storage", L"entry_key", key.c_str(), columns);
      bool success = (stmt != nullptr);
      if (success)
      {
         DBBind(stmt.get(), 1, DB_SQLTYPE_TEXT, value.c_str(), DB_BIND_STATIC);
         DBBind(stmt.get(), 2, DB_SQLTYPE_VARCHAR, key.c_str(), DB_BIND_STATIC);
         success = DBExecute(stmt.get());
      }
      if (!success)
      {
         *failedKey = key;
         return false;
      }
   }
   return true;
}

// Puts each taken change back unless a newer change of its key is pending.
void MergeBack(ValueMap &taken, ValueMap &pending, const ValueMap &other)
{
   for (auto &[key, value] : taken)
      if ((pending.find(key) == pending.end()) && (other.find(key) == other.end()))
         pending.emplace(key, std::move(value));
}

// Under s_lock: counts the failure of the key, and drops it from the taken
// changes on its last allowed failure so that it is not merged back.
void CountSaveFailure(const std::wstring &key, ValueMap &takenUpdates, ValueMap &takenDeletes)
{
   if (++s_saveFailures[key] < MAX_KEY_SAVE_FAILURES)
      return;
   ovlog_write_tag(OVLOG_ERROR, STORAGE_DEBUG_TAG,
                   L"Persistent storage entry \"%ls\" could not be saved in %d save cycles in a row and is no longer saved", key.c_str(),
                   MAX_KEY_SAVE_FAILURES);
   s_saveFailures.erase(key);
   takenUpdates.erase(key);
   takenDeletes.erase(key);
}
} // namespace

void InitPersistentStorage()
{
   LoadPersistentStorage();
}

void SavePersistentStorage(db_handle_t *hdb, int watchdogIndex)
{
   ValueMap updates, deletes;
   {
      LockGuard guard(s_lock);
      if (s_pendingUpdates.empty() && s_pendingDeletes.empty())
         return;
      updates.swap(s_pendingUpdates);
      deletes.swap(s_pendingDeletes);
   }

   uint32_t watchdog = static_cast<uint32_t>(watchdogIndex);
   std::wstring failedKey;
   bool success = DBBegin(hdb);
   if (success && !deletes.empty())
      success = DeleteRows(hdb, deletes, watchdog, &failedKey);
   if (success && !updates.empty())
      success = WriteRows(hdb, updates, watchdog, &failedKey);
   if (success)
      success = DBCommit(hdb);
   else
      DBRollback(hdb);

   LockGuard guard(s_lock);
   if (success)
   {
      for (const auto &[key, value] : updates)
         s_saveFailures.erase(key);
      for (const auto &[key, value] : deletes)
         s_saveFailures.erase(key);
      return;
   }
   if (!failedKey.empty())
      CountSaveFailure(failedKey, updates, deletes);
   MergeBack(updates, s_pendingUpdates, s_pendingDeletes);
   MergeBack(deletes, s_pendingDeletes, s_pendingUpdates);
}

void ShutdownPersistentStorage()
{
   LockGuard guard(s_lock);
   s_values.clear();
   s_pendingUpdates.clear();
   s_pendingDeletes.clear();
   s_saveFailures.clear();
}

void SetPersistentStorageValue(const wchar_t *key, const wchar_t *value)
{
   if (key == nullptr)
      return;
   std::wstring storageKey = StorageKey(key);
   std::wstring text = (value != nullptr) ? value : L"";
   LockGuard guard(s_lock);
   s_values[storageKey] = text;
   s_pendingUpdates[storageKey] = std::move(text);
   s_pendingDeletes.erase(storageKey);
}

bool DeletePersistentStorageValue(const wchar_t *key)
{
   if (key == nullptr)
      return false;
   std::wstring storageKey = StorageKey(key);
   LockGuard guard(s_lock);
   if (s_values.erase(storageKey) == 0)
      return false;
   s_pendingUpdates.erase(storageKey);
   s_pendingDeletes[storageKey];
   return true;
}

String GetPersistentStorageValue(const wchar_t *key)
{
   String value;
   FindPersistentStorageValue(key, &value);
   return value;
}

bool FindPersistentStorageValue(const wchar_t *key, String *value)
{
   if (key == nullptr)
      return false;
   LockGuard guard(s_lock);
   auto entry = s_values.find(StorageKey(key));
   if (entry == s_values.end())
      return false;
   *value = entry->second.c_str();
   return true;
}

void GetPersistentStorageList(OVCPMessage *msg)
{
   LockGuard guard(s_lock);
   uint32_t fieldId = VID_LIST_BASE;
   for (const auto &[key, value] : s_values)
   {
      msg->setField(fieldId++, key.c_str());
      msg->setField(fieldId++, value.c_str());
   }
   msg->setField(VID_PSTORAGE_COUNT, static_cast<uint32_t>(s_values.size()));
}

json_t *GetPersistentStorageListAsJson()
{
   json_t *entries = json_object();
   LockGuard guard(s_lock);
   for (const auto &[key, value] : s_values)
   {
      char *utf8Key = UTF8StringFromWideString(key.c_str());
      json_object_set_new(entries, utf8Key, json_string_w(value.c_str()));
      MemFree(utf8Key);
   }
   return entries;
}

namespace
{
class OVSL_PersistentStorage : public OVSL_Storage
{
 public:
   void write(const wchar_t *name, OVSL_Value *value) override;
   OVSL_Value *read(const wchar_t *name, OVSL_ValueManager *manager) override;
};

OVSL_PersistentStorage s_persistentStorage;
} // namespace

OVSL_Storage *GetServerPersistentStorage()
{
   return &s_persistentStorage;
}

void OVSL_PersistentStorage::write(const wchar_t *name, OVSL_Value *value)
{
   if ((value == nullptr) || value->isNull())
      DeletePersistentStorageValue(name);
   else
      SetPersistentStorageValue(name, value->getValueAsCString());
}

OVSL_Value *OVSL_PersistentStorage::read(const wchar_t *name, OVSL_ValueManager *manager)
{
   LockGuard guard(s_lock);
   auto entry = (name != nullptr) ? s_values.find(StorageKey(name)) : s_values.end();
   return (entry != s_values.end()) ? manager->createValue(entry->second.c_str()) : manager->createValue();
}

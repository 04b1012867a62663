// Changes of the server's script library that clients ask for: names looked
// up, scripts created, updated, renamed and deleted. Each change is written
// to the table first and then mirrored in the library. Names are unique
// regardless of letter case, because a lookup by name takes the first match.
#include "ovcore-kernel-ids.h"
#include "ovcore-script-objects.h"
#include "script-library-rows.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovmutex.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovuuid.h>

#include <functional>

bool GetScriptName(uint32_t id, wchar_t *buffer, size_t size)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = SelectOnObject(hdb, id, L"SELECT script_name FROM script_library WHERE script_id=?");
   bool found = (result != nullptr) && (DBGetNumRows(result) > 0);
   if (found)
      DBGetField(result, 0, 0, buffer, size);
   if (result != nullptr)
      DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
   return found;
}

namespace
{
// Held from the name check to the write of every change that names a
// script, so that two changes cannot both take a free name.
Mutex s_namingLock;

// The script whose column holds the value (0: none); false when the table
// cannot be read.
bool FindStoredScriptId(db_handle_t *hdb, const wchar_t *column, const std::function<void(db_statement_t *)> &bindValue, uint32_t *id)
{
   *id = 0;
   db_statement_t *stmt = DBPrepare(hdb, (String(L"SELECT script_id FROM script_library WHERE ") + column + L"=?").cstr());
   if (stmt == nullptr)
      return false;
   bindValue(stmt);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   if (result == nullptr)
      return false;
   if (DBGetNumRows(result) > 0)
      *id = DBGetFieldUInt32(result, 0, 0);
   DBFreeResult(result);
   return true;
}

bool FindScriptIdByName(db_handle_t *hdb, const wchar_t *name, uint32_t *id)
{
   return FindStoredScriptId(hdb, L"script_name", [name](db_statement_t *stmt) { DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC); },
                             id);
}

bool FindScriptIdByGuid(db_handle_t *hdb, const uuid &guid, uint32_t *id)
{
   return FindStoredScriptId(hdb, L"guid", [&guid](db_statement_t *stmt) { DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, guid); }, id);
}
} // namespace

uint32_t ResolveScriptName(const wchar_t *name)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   uint32_t id;
   FindScriptIdByName(hdb, name, &id);
   DBConnectionPoolReleaseConnection(hdb);
   return id;
}

uint32_t UpdateScript(const wchar_t *name, const char *sourceUtf8, ScriptUpdate *update)
{
   *update = ScriptUpdate();
   if (!IsValidScriptName(name))
      return RCC_INVALID_SCRIPT_NAME;

   LockGuard naming(s_namingLock);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   uint32_t id;
   bool taken = false;
   if (!FindScriptIdByName(hdb, name, &id) || !FindScriptNameHolder(hdb, name, id, &taken) || taken)
   {
      DBConnectionPoolReleaseConnection(hdb);
      return taken ? RCC_INVALID_SCRIPT_NAME : RCC_DB_FAILURE;
   }
   bool created = (id == 0);
   SharedString oldSource;
   uuid guid;
   if (created)
   {
      id = CreateUniqueId(IDG_SCRIPT);
      guid = uuid::generate();
   }
   else
   {
      oldSource = ReadLibraryScriptSource(hdb, id);
   }
   bool stored = (id != 0) && StoreLibraryScript(hdb, id, name, sourceUtf8, created ? &guid : nullptr);
   DBConnectionPoolReleaseConnection(hdb);
   if (!stored)
      return RCC_DB_FAILURE;

   ReloadScript(id);
   update->id = id;
   update->created = created;
   update->oldSource = oldSource;
   return RCC_SUCCESS;
}

uint32_t UpdateScriptFromMessage(const OVCPMessage &request, ScriptUpdate *update)
{
   *update = ScriptUpdate();
   if (!request.isFieldExist(VID_SCRIPT_CODE))
      return RCC_INVALID_REQUEST;
   wchar_t name[MAX_SCRIPT_NAME_LENGTH + 1];
   request.getFieldAsString(VID_NAME, name, MAX_SCRIPT_NAME_LENGTH + 1);
   char *sourceUtf8 = request.getFieldAsUtf8String(VID_SCRIPT_CODE);
   uint32_t rcc = UpdateScript(name, sourceUtf8, update);
   MemFree(sourceUtf8);
   return rcc;
}

uint32_t RenameScript(uint32_t id, const wchar_t *newName)
{
   if (!IsValidScriptId(id))
      return RCC_INVALID_SCRIPT_ID;
   if (!IsValidScriptName(newName))
      return RCC_INVALID_SCRIPT_NAME;

   LockGuard naming(s_namingLock);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool taken = false;
   if (!FindScriptNameHolder(hdb, newName, id, &taken) || taken)
   {
      DBConnectionPoolReleaseConnection(hdb);
      return taken ? RCC_INVALID_SCRIPT_NAME : RCC_DB_FAILURE;
   }
   bool success = false;
   db_statement_t *stmt = DBPrepare(hdb, L"UPDATE script_library SET script_name=? WHERE script_id=?");
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, newName, DB_BIND_STATIC);
      DBBind(stmt, 2, DB_SQLTYPE_INTEGER, id);
      success = DBExecute(stmt);
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   if (!success)
      return RCC_DB_FAILURE;
   ReloadScript(id);
   return RCC_SUCCESS;
}

uint32_t DeleteScript(uint32_t id)
{
   if (!IsValidScriptId(id))
      return RCC_INVALID_SCRIPT_ID;

   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = ExecuteQueryOnObject(hdb, id, L"DELETE FROM script_library WHERE script_id=?");
   DBConnectionPoolReleaseConnection(hdb);
   if (!success)
      return RCC_DB_FAILURE;
   UnloadScript(id);
   return RCC_SUCCESS;
}

ScriptImportResult StoreImportedScript(const wchar_t *name, const uuid &guid, const char *sourceUtf8, bool replaceExisting)
{
   LockGuard naming(s_namingLock);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   uint32_t id;
   bool taken = false;
   ScriptImportResult result;
   if (!FindScriptIdByGuid(hdb, guid, &id))
   {
      result = ScriptImportResult::DB_FAILURE;
   }
   else if ((id != 0) && !replaceExisting)
   {
      result = ScriptImportResult::KEPT;
   }
   else if (!FindScriptNameHolder(hdb, name, id, &taken) || taken)
   {
      result = taken ? ScriptImportResult::NAME_TAKEN : ScriptImportResult::DB_FAILURE;
   }
   else
   {
      bool created = (id == 0);
      if (created)
         id = CreateUniqueId(IDG_SCRIPT);
      result = ((id != 0) && StoreLibraryScript(hdb, id, name, sourceUtf8, created ? &guid : nullptr)) ? ScriptImportResult::IMPORTED
                                                                                                        : ScriptImportResult::DB_FAILURE;
   }
   DBConnectionPoolReleaseConnection(hdb);
   if (result == ScriptImportResult::IMPORTED)
      ReloadScript(id);
   return result;
}

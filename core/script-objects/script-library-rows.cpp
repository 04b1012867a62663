// Rows of the script library table: read and compiled into library
// scripts, written by creation, update and import, and checked for names
// another script holds.
#include "script-library-rows.h"

#include "ovcore-script-env-server.h"
#include "ovcore-script-objects.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsl-library.h>
#include <ovsl-program.h>
#include <ovtext.h>

#include <cwchar>

static const wchar_t LIBRARY_ROWS_DEBUG_TAG[] = L"scripts";

OVSL_LibraryScript *CompileLibraryScript(uint32_t id, const uuid &guid, const wchar_t *name, wchar_t *source)
{
   OVSL_ServerEnv env;
   auto script = new OVSL_LibraryScript(id, guid, name, source, &env);
   if (!script->isValid())
      ovlog_write_tag(OVLOG_WARNING, LIBRARY_ROWS_DEBUG_TAG, L"Error compiling library script %ls [%u] (%ls)", script->getName(), id,
                      script->getDiagnostic().errorText.cstr());
   return script;
}

bool ReadLibraryScriptRow(db_handle_t *hdb, uint32_t id, LibraryScriptRow *row)
{
   db_result_t *result = SelectOnObject(hdb, id, L"SELECT guid,script_name,script_code FROM script_library WHERE script_id=?");
   bool found = (result != nullptr) && (DBGetNumRows(result) > 0);
   if (found)
   {
      row->id = id;
      row->guid = DBGetFieldGUID(result, 0, 0);
      DBGetField(result, 0, 1, row->name, MAX_SCRIPT_NAME_LENGTH + 1);
      row->source = DBGetField(result, 0, 2, nullptr, 0);
   }
   if (result != nullptr)
      DBFreeResult(result);
   return found;
}

OVSL_LibraryScript *ReadLibraryScript(db_handle_t *hdb, uint32_t id)
{
   LibraryScriptRow row;
   if (!ReadLibraryScriptRow(hdb, id, &row))
      return nullptr;
   return CompileLibraryScript(row.id, row.guid, row.name, row.source);
}

bool StoreLibraryScript(db_handle_t *hdb, uint32_t id, const wchar_t *name, const char *sourceUtf8, const uuid *newGuid)
{
   db_statement_t *stmt = DBPrepare(hdb, (newGuid != nullptr)
                                             ? L"INSERT INTO script_library (script_name,script_code,script_id,guid) VALUES (?,?,?,?)"
                                             : L"UPDATE script_library SET script_name=?,script_code=? WHERE script_id=?");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   DBBind(stmt, 2, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>(sourceUtf8), DB_BIND_STATIC);
   DBBind(stmt, 3, DB_SQLTYPE_INTEGER, id);
   if (newGuid != nullptr)
      DBBind(stmt, 4, DB_SQLTYPE_VARCHAR, *newGuid);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

SharedString ReadLibraryScriptSource(db_handle_t *hdb, uint32_t id)
{
   db_result_t *result = SelectOnObject(hdb, id, L"SELECT script_code FROM script_library WHERE script_id=?");
   SharedString source;
   if ((result != nullptr) && (DBGetNumRows(result) > 0))
      source = DBGetFieldAsSharedString(result, 0, 0);
   if (result != nullptr)
      DBFreeResult(result);
   return source;
}

// The table's lower() folds only ASCII letters on SQLite, so the library,
// which compares names the way lookups do, is asked as well.
bool FindScriptNameHolder(db_handle_t *hdb, const wchar_t *name, uint32_t exceptId, bool *taken)
{
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT script_id FROM script_library WHERE lower(script_name)=lower(?) AND script_id<>?");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, exceptId);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   if (result == nullptr)
      return false;
   *taken = (DBGetNumRows(result) > 0);
   DBFreeResult(result);
   if (*taken)
      return true;

   OVSL_Library *library = GetServerScriptLibrary();
   library->lock();
   library->forEach(
       [&](const OVSL_LibraryScript *script)
       {
          if ((script->getId() != exceptId) && (ov_wcsicmp(script->getName(), name) == 0))
             *taken = true;
       });
   library->unlock();
   return true;
}

bool IsAIToolScript(const OVSL_LibraryScript *script)
{
   if (script->getProgram() == nullptr)
      return false;
   const wchar_t *marker = script->getProgram()->getMetadata().get(L"ai_tool");
   return (marker != nullptr) && ((wcscasecmp(marker, L"true") == 0) || (wcscasecmp(marker, L"yes") == 0));
}

// Object rows for upgrade steps and checks.
#include "dbmgr-internal.h"

bool DBMgrExecuteQueryOnObject(uint32_t objectId, const wchar_t *query)
{
   return ExecuteQueryOnObject(g_dbHandle, objectId, query);
}

// On success the result is the caller's own buffer, not new memory. A failed query is handled like
// a missing object, and a null return leaves the buffer untouched.
wchar_t *DBMgrGetObjectName(uint32_t objectId, wchar_t *buffer, bool useIdIfMissing)
{
   db_result_t *result = SQLSelect(String::format(L"SELECT name FROM object_properties WHERE object_id=%u", objectId));
   bool found = (result != nullptr) && (DBGetNumRows(result) > 0);
   if (found)
      DBGetField(result, 0, 0, buffer, 64);
   DBFreeResult(result);
   if (found)
      return buffer;
   if (!useIdIfMissing)
      return nullptr;
   // Object 42 without a row becomes "[42]".
   swprintf(buffer, 64, L"[%u]", objectId);
   return buffer;
}

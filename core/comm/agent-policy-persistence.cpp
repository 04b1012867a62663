// A policy's row in "ap_common", written and deleted in the caller's
// transaction.
#include "ovcore-comm-agent-policy.h"

#include <ovdb.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <cstdlib>

// Maps a policy to one table row keyed by its GUID. Saving looks for the row first and then
// updates or inserts; both statements take their parameters in the same order with the GUID last,
// so one set of binds serves both. Loading replaces the members when a row is found and otherwise
// leaves them as they were. None of the methods commits, so the caller decides the fate of the
// changes.
bool GenericAgentPolicy::saveToDatabase(db_handle_t *hdb)
{
   wchar_t guidText[64];
   m_guid.toString(guidText);
   db_statement_t *statement =
       IsDatabaseRecordExist(hdb, L"ap_common", L"guid", guidText)
           ? DBPrepare(hdb, L"UPDATE ap_common SET policy_name=?,owner_id=?,policy_type=?,file_content=?,version=?,flags=?,last_modified=? "
                            L"WHERE guid=?")
           : DBPrepare(hdb, L"INSERT INTO ap_common (policy_name,owner_id,policy_type,file_content,version,flags,last_modified,guid) "
                            L"VALUES (?,?,?,?,?,?,?,?)");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, m_name, DB_BIND_STATIC);
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, m_ownerId);
   DBBind(statement, 3, DB_SQLTYPE_VARCHAR, m_type, DB_BIND_STATIC);
   m_lock.lock();
   // The content is bound as a transient copy because the lock is released before the statement
   // runs, and an edit may free the buffer in between. A policy without content is stored with an
   // empty text.
   DBBind(statement, 4, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>((m_content != nullptr) ? m_content : ""), DB_BIND_TRANSIENT);
   DBBind(statement, 5, DB_SQLTYPE_INTEGER, m_version);
   DBBind(statement, 6, DB_SQLTYPE_INTEGER, m_flags);
   DBBind(statement, 7, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_lastModified));
   m_lock.unlock();
   DBBind(statement, 8, DB_SQLTYPE_VARCHAR, guidText, DB_BIND_STATIC);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success;
}

bool GenericAgentPolicy::loadFromDatabase(db_handle_t *hdb)
{
   db_statement_t *statement =
       DBPrepare(hdb, L"SELECT policy_name,owner_id,policy_type,file_content,version,flags,last_modified FROM ap_common WHERE guid=?");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, m_guid);
   db_result_t *result = DBSelectPrepared(statement);
   // A failed query and an unknown GUID both end as false.
   bool found = (result != nullptr) && (DBGetNumRows(result) > 0);
   if (found)
   {
      DBGetField(result, 0, 0, m_name, MAX_POLICY_NAME);
      m_ownerId = DBGetFieldUInt32(result, 0, 1);
      DBGetField(result, 0, 2, m_type, MAX_POLICY_TYPE);
      LockGuard guard(m_lock);
      // Loading may run on a policy that already has content, so the old buffer is freed before
      // the new allocated one takes its place.
      free(m_content);
      m_content = DBGetFieldUTF8(result, 0, 3, nullptr, 0);
      m_version = DBGetFieldUInt32(result, 0, 4);
      m_flags = DBGetFieldUInt32(result, 0, 5);
      m_lastModified = static_cast<time_t>(DBGetFieldUInt32(result, 0, 6));
   }
   if (result != nullptr)
      DBFreeResult(result);
   DBFreeStatement(statement);
   return found;
}

// Success means that the statement ran; a GUID without a row is not told apart.
bool GenericAgentPolicy::deleteFromDatabase(db_handle_t *hdb)
{
   db_statement_t *statement = DBPrepare(hdb, L"DELETE FROM ap_common WHERE guid=?");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, m_guid);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success;
}

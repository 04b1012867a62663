// A file a client sends into the server's own store: its completion action run on close,
// and the package record it may add to `agent_pkg`.
#include "ovcore-comm-server-download.h"

#include <ovdb.h>

ServerDownloadFileInfo::ServerDownloadFileInfo(const wchar_t *fileName, Completion completion)
    : DownloadFileInfo(fileName), m_completion(std::move(completion))
{
}

bool ServerDownloadFileInfo::close(bool success, bool removeOnFailure, bool reserved)
{
   bool complete = DownloadFileInfo::close(success, removeOnFailure, reserved);
   if (m_completion)
      m_completion(getFileName(), m_id, complete);
   return complete;
}

bool ServerDownloadFileInfo::insertPackageRecord(const wchar_t *description, const wchar_t *name, const wchar_t *version,
                                                 const wchar_t *type, const wchar_t *platform, const wchar_t *fileName,
                                                 const wchar_t *command)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = false;
   db_statement_t *statement = DBPrepare(
       hdb, L"INSERT INTO agent_pkg (pkg_id,pkg_name,version,description,platform,pkg_file,pkg_type,command) VALUES (?,?,?,?,?,?,?,?)");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
      DBBind(statement, 2, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
      DBBind(statement, 3, DB_SQLTYPE_VARCHAR, version, DB_BIND_STATIC);
      DBBind(statement, 4, DB_SQLTYPE_VARCHAR, description, DB_BIND_STATIC);
      DBBind(statement, 5, DB_SQLTYPE_VARCHAR, platform, DB_BIND_STATIC);
      DBBind(statement, 6, DB_SQLTYPE_VARCHAR, fileName, DB_BIND_STATIC);
      DBBind(statement, 7, DB_SQLTYPE_VARCHAR, type, DB_BIND_STATIC);
      DBBind(statement, 8, DB_SQLTYPE_VARCHAR, command, DB_BIND_STATIC, 4000);
      success = DBExecute(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

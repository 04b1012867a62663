// Who may use an object tool: its access list of users and groups.
#include "ovcore-config-tools-server-commands.h"
#include "ovcore-security-users.h"

#include <ovdb.h>

#include <vector>

bool CheckObjectToolAccess(uint32_t toolId, uint32_t userId)
{
   if (userId == 0)
      return true;

   std::vector<uint32_t> entries;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT user_id FROM object_tools_acl WHERE tool_id=?");
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, toolId);
      db_result_t *result = DBSelectPrepared(stmt);
      if (result != nullptr)
      {
         for (int i = 0; i < DBGetNumRows(result); i++)
            entries.push_back(DBGetFieldUInt32(result, i, 0));
         DBFreeResult(result);
      }
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);

   // Membership reads the user database, which is not read while a pooled
   // connection is held.
   for (uint32_t entry : entries)
   {
      if (AccessListEntryAdmits(entry, userId))
         return true;
   }
   return false;
}

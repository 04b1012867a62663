// Who may use a summary table: its access list of users and groups, and the
// right to manage them all.
#include "ovcore-datacoll-summary-table.h"
#include "ovcore-security-users.h"
#include "summary-table-access.h"

#include <ovdb.h>

bool HasSummaryTableManageRight(uint32_t userId)
{
   return (userId == 0) || (GetEffectiveSystemRights(userId) & SYSTEM_ACCESS_MANAGE_SUMMARY_TBLS);
}

bool LoadSummaryTableACL(uint32_t tableId, IntegerArray<uint32_t> *userIds)
{
   bool success = false;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT user_id FROM dci_summary_table_acl WHERE table_id=?");
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, tableId);
      db_result_t *result = DBSelectPrepared(stmt);
      if (result != nullptr)
      {
         int count = DBGetNumRows(result);
         for (int i = 0; i < count; i++)
            userIds->add(DBGetFieldUInt32(result, i, 0));
         DBFreeResult(result);
         success = true;
      }
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

bool SaveSummaryTableACL(db_handle_t *hdb, uint32_t tableId, const IntegerArray<uint32_t> &userIds)
{
   if (!ExecuteQueryOnObject(hdb, tableId, L"DELETE FROM dci_summary_table_acl WHERE table_id=?"))
      return false;
   if (userIds.isEmpty())
      return true;
   db_statement_t *stmt = DBPrepare(hdb, L"INSERT INTO dci_summary_table_acl (table_id,user_id) VALUES (?,?)", userIds.size() > 1);
   if (stmt == nullptr)
      return false;
   bool success = true;
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, tableId);
   for (int i = 0; (i < userIds.size()) && success; i++)
   {
      DBBind(stmt, 2, DB_SQLTYPE_INTEGER, userIds.get(i));
      success = DBExecute(stmt);
   }
   DBFreeStatement(stmt);
   return success;
}

bool SetDefaultSummaryTableACL(db_handle_t *hdb, uint32_t tableId)
{
   IntegerArray<uint32_t> everyone;
   everyone.add(GROUP_EVERYONE);
   return SaveSummaryTableACL(hdb, tableId, everyone);
}

bool CheckSummaryTableAccess(uint32_t tableId, uint32_t userId)
{
   if (HasSummaryTableManageRight(userId))
      return true;
   IntegerArray<uint32_t> acl;
   if (!LoadSummaryTableACL(tableId, &acl))
      return false;
   for (int i = 0; i < acl.size(); i++)
   {
      if (AccessListEntryAdmits(acl.get(i), userId))
         return true;
   }
   return false;
}

int LoadAllSummaryTableACLs(db_handle_t *hdb, std::vector<std::pair<uint32_t, uint32_t>> *entries)
{
   db_result_t *result = DBSelect(hdb, L"SELECT table_id,user_id FROM dci_summary_table_acl");
   if (result == nullptr)
      return -1;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
      entries->emplace_back(DBGetFieldUInt32(result, i, 0), DBGetFieldUInt32(result, i, 1));
   DBFreeResult(result);
   return count;
}

// The access snapshot for reporting: the objects of a class on which a user holds any right,
// written to "object_access_snapshot" in place of the user's earlier rows in one transaction.
#include "ovcore-objects-class-index.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-relations.h"

#include <ovdb.h>

namespace
{
// Collects the objects on which the user has nonzero rights, then replaces the user's rows with
// them. The rights are computed before a database connection is taken, so neither the connection
// nor the transaction is held during the walk over the index. The delete and the inserts share one
// transaction, so a failure in either leaves the earlier rows in place.
struct ObjectRights
{
   uint32_t objectId;
   uint64_t rights;
};

// A class outside 1 to OBJECT_CLASS_MAX, such as 0, selects the index of all objects instead of
// failing.
ObjectIndex &SnapshotIndex(int objectClass)
{
   return ((objectClass < 1) || (objectClass > OBJECT_CLASS_MAX)) ? g_idxObjectById : ObjectIndexOfClass(objectClass);
}

StructArray<ObjectRights> CollectUserRights(uint32_t userId, int objectClass)
{
   StructArray<ObjectRights> collected;
   SnapshotIndex(objectClass)
       .forEach(
           [userId, &collected](NetObj *object)
           {
              uint64_t rights = object->getUserRights(userId);
              if (rights != 0)
                 collected.add({object->getId(), rights});
              return EnumerationCallbackResult::CONTINUE;
           });
   return collected;
}

bool InsertUserRows(db_handle_t *hdb, uint32_t userId, const StructArray<ObjectRights> &rows)
{
   db_statement_t *stmt =
       DBPrepare(hdb, L"INSERT INTO object_access_snapshot (user_id,object_id,access_rights) VALUES (?,?,?)", rows.size() > 1);
   if (stmt == nullptr)
      return false;
   // The user id is bound once and stays for the whole loop; only parameters 2 and 3 change with
   // the row.
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, userId);
   bool success = true;
   for (const ObjectRights &row : rows)
   {
      DBBind(stmt, 2, DB_SQLTYPE_INTEGER, row.objectId);
      DBBind(stmt, 3, DB_SQLTYPE_BIGINT, row.rights);
      if (!DBExecute(stmt))
      {
         success = false;
         break;
      }
   }
   DBFreeStatement(stmt);
   return success;
}

bool ReplaceUserRows(db_handle_t *hdb, uint32_t userId, const StructArray<ObjectRights> &rows)
{
   if (!DBBegin(hdb))
      return false;
   // The delete runs even when there are no new rows, so a user who has lost all rights ends with
   // no snapshot. It goes by user alone, so rows written for another class go too.
   bool success = ExecuteQueryOnObject(hdb, userId, L"DELETE FROM object_access_snapshot WHERE user_id=?") &&
                  (rows.isEmpty() || InsertUserRows(hdb, userId, rows));
   if (success)
      return DBCommit(hdb);
   DBRollback(hdb);
   return false;
}
} // namespace

bool CreateObjectAccessSnapshot(uint32_t userId, int objectClass)
{
   StructArray<ObjectRights> rows = CollectUserRights(userId, objectClass);
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = ReplaceUserRows(hdb, userId, rows);
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

// What the classes' own tables have in common: the start of a load, the
// class's one row, and the identifiers of children kept by their parent.
#include "ovcore-kernel-db-merge.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"

#include <ovdb.h>
#include <ovlog.h>

bool InsertRowsOf(db_handle_t *hdb, const wchar_t *query, uint32_t ownerId, int rowCount,
                  const std::function<void(db_statement_t *, int)> &bindRow)
{
   if (rowCount == 0)
      return true;
   db_statement_t *statement = DBPrepareCached(hdb, query);
   if (statement == nullptr)
      return false;
   bool success = true;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, ownerId);
   for (int i = 0; success && i < rowCount; i++)
   {
      bindRow(statement, i);
      success = DBExecute(statement);
   }
   DBFreeStatement(statement);
   return success;
}

bool NetObj::insertRows(db_handle_t *hdb, const wchar_t *query, int rowCount,
                        const std::function<void(db_statement_t *, int)> &bindRow) const
{
   return InsertRowsOf(hdb, query, id, rowCount, bindRow);
}

bool NetObj::loadCommonPart(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   id = objectId;
   return loadCommonProperties(hdb, preparedStatements, false) && loadACLFromDB(hdb, preparedStatements);
}

bool NetObj::loadCachedRow(db_handle_t *hdb, db_statement_t **preparedStatements, int slot, const wchar_t *query,
                           const std::function<void(db_result_t *)> &readRow)
{
   db_result_t *result = selectCached(hdb, preparedStatements, slot, query);
   if (result == nullptr)
      return false;
   bool found = DBGetNumRows(result) > 0;
   if (found)
      readRow(result);
   DBFreeResult(result);
   return found;
}

bool NetObj::mergeClassRow(db_handle_t *hdb, const wchar_t *table, const wchar_t *const *columns,
                           const std::function<void(db_statement_t *)> &bindColumns)
{
   DBStatementOwner statement = DBPrepareMerge(hdb, table, L"id", id, columns);
   if (statement == nullptr)
      return false;
   int keyPosition = 1;
   for (const wchar_t *const *column = columns; *column != nullptr; column++)
      keyPosition++;
   m_mutex.lock();
   bindColumns(statement.get());
   DBBind(statement.get(), keyPosition, DB_SQLTYPE_INTEGER, id);
   bool success = DBExecute(statement.get());
   m_mutex.unlock();
   return success;
}

bool NetObj::saveChildIds(db_handle_t *hdb, const wchar_t *deleteQuery, const wchar_t *insertQuery)
{
   if (!ExecuteQueryOnObject(hdb, id, deleteQuery))
      return false;
   std::vector<std::shared_ptr<NObject>> children = childListSnapshot();
   return insertRows(hdb, insertQuery, static_cast<int>(children.size()),
                     [&children](db_statement_t *statement, int i) { DBBind(statement, 2, DB_SQLTYPE_INTEGER, children[i]->getId()); });
}

bool NetObj::loadChildIds(db_handle_t *hdb, db_statement_t **preparedStatements, int slot, const wchar_t *query, IntegerArray<uint32_t> *ids)
{
   return loadCachedRows(hdb, preparedStatements, slot, query, [ids](db_result_t *result, int row) { ids->add(DBGetFieldUInt32(result, row, 0)); });
}

void NetObj::linkChildren(IntegerArray<uint32_t> *ids)
{
   std::shared_ptr<NetObj> parent = self();
   for (int i = 0; i < ids->size(); i++)
   {
      std::shared_ptr<NetObj> child = FindObjectById(ids->get(i), -1);
      if (child != nullptr)
         linkObjects(parent, child);
      else
         ovlog_write_tag(OVLOG_ERROR, L"obj.relations",
                         L"Inconsistent database: %ls object %ls [%u] has reference to non-existent child object [%u]",
                         getObjectClassNameW(), name, id, ids->get(i));
   }
   ids->clear();
}

// What the classes' own tables have in common: the start of a load, the
// class's one row, and the identifiers of children kept by their parent,
// written as the difference to what the table holds.
#include "ovcore-kernel-db-merge.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"

#include <ovdb.h>
#include <ovlog.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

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

// The identifiers the table holds for the parent, in ascending order; false
// when they cannot be read. Prepared afresh, not cached: on SQLite a cached
// select run inside the write transaction left the connections seeing the
// schema as it was then.
static bool ReadStoredChildIds(db_handle_t *hdb, const std::wstring &query, uint32_t parentId, std::vector<uint32_t> *ids)
{
   db_statement_t *statement = DBPrepare(hdb, query.c_str());
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, parentId);
   db_result_t *result = DBSelectPrepared(statement);
   DBFreeStatement(statement);
   if (result == nullptr)
      return false;
   int rows = DBGetNumRows(result);
   for (int i = 0; i < rows; i++)
      ids->push_back(DBGetFieldUInt32(result, i, 0));
   DBFreeResult(result);
   std::sort(ids->begin(), ids->end());
   return true;
}

static std::vector<uint32_t> SortedIdsOf(const std::vector<std::shared_ptr<NObject>> &objects)
{
   std::vector<uint32_t> ids;
   ids.reserve(objects.size());
   for (const std::shared_ptr<NObject> &object : objects)
      ids.push_back(object->getId());
   std::sort(ids.begin(), ids.end());
   return ids;
}

// The identifiers of `of` missing from `in`; both ascending.
static std::vector<uint32_t> IdsMissing(const std::vector<uint32_t> &of, const std::vector<uint32_t> &in)
{
   std::vector<uint32_t> missing;
   std::set_difference(of.begin(), of.end(), in.begin(), in.end(), std::back_inserter(missing));
   return missing;
}

// The statement once per child: the parent's identifier first, then the child's.
static bool ExecuteForEachChild(db_handle_t *hdb, const std::wstring &query, uint32_t parentId, const std::vector<uint32_t> &childIds)
{
   return InsertRowsOf(hdb, query.c_str(), parentId, static_cast<int>(childIds.size()),
                       [&childIds](db_statement_t *statement, int i) { DBBind(statement, 2, DB_SQLTYPE_INTEGER, childIds[i]); });
}

// Table and column names come from the classes' code, never from outside.
// Written from what the last committed save left, a row the table gained
// from elsewhere since (a node's memory follows the rows another active
// node wrote while it stood by) is left as it is rather than failing the
// save; dialects without that form read the table every time.
bool NetObj::saveChildIds(db_handle_t *hdb, const wchar_t *table, const wchar_t *parentColumn, const wchar_t *childColumn)
{
   std::wstring where = std::wstring(L" WHERE ") + parentColumn + L"=?";
   std::vector<uint32_t> children = SortedIdsOf(childListSnapshot());
   const std::vector<uint32_t> *known = DBInsertTakesOnConflictDoNothing() ? m_storedChildIds.known() : nullptr;
   std::vector<uint32_t> read;
   if ((known == nullptr) && !ReadStoredChildIds(hdb, std::wstring(L"SELECT ") + childColumn + L" FROM " + table + where, id, &read))
      return false;
   const std::vector<uint32_t> &stored = (known != nullptr) ? *known : read;
   std::vector<uint32_t> added = IdsMissing(children, stored);
   std::vector<uint32_t> removed = IdsMissing(stored, children);
   std::wstring insert = std::wstring(L"INSERT INTO ") + table + L" (" + parentColumn + L"," + childColumn + L") VALUES (?,?)";
   if (known != nullptr)
      insert += L" ON CONFLICT DO NOTHING";
   m_storedChildIds.writing(std::move(children));
   return ExecuteForEachChild(hdb, std::wstring(L"DELETE FROM ") + table + where + L" AND " + childColumn + L"=?", id, removed) &&
          ExecuteForEachChild(hdb, insert, id, added);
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

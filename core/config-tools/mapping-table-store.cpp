// A mapping table's stored form: one row of mapping_tables and one row of
// mapping_data per element, written in one transaction so that a table is
// never stored with half of its elements.
#include "mapping-table.h"

#include <ovdb.h>

#include <memory>

namespace
{
// The text is bound with DB_BIND_STATIC, so it has to stay in place until the statement has run.
// The callers pass strings that belong to the table being saved.
void BindText(db_statement_t *statement, int position, const std::wstring &text)
{
   DBBind(statement, position, DB_SQLTYPE_VARCHAR, text.c_str(), DB_BIND_STATIC);
}

bool SaveTableRow(db_handle_t *hdb, const MappingTable &table)
{
   // Both statements take the same five parameters in the same order, with the id last, so one
   // series of binds serves the update and the insert.
   db_statement_t *statement =
       IsDatabaseRecordExist(hdb, L"mapping_tables", L"id", table.id) ? DBPrepare(hdb, L"UPDATE mapping_tables SET name=?,flags=?,description=?,guid=? WHERE id=?")
                                : DBPrepare(hdb, L"INSERT INTO mapping_tables (name,flags,description,guid,id) VALUES (?,?,?,?,?)");
   if (statement == nullptr)
      return false;
   // A table without a name is stored as NULL, which createFromDatabase reads back as hasName
   // being false.
   if (table.hasName)
      BindText(statement, 1, table.name);
   else
      DBBind(statement, 1, DB_SQLTYPE_VARCHAR, static_cast<const wchar_t *>(nullptr), DB_BIND_STATIC);
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, table.flags);
   BindText(statement, 3, table.description);
   DBBind(statement, 4, DB_SQLTYPE_VARCHAR, table.guid);
   DBBind(statement, 5, DB_SQLTYPE_INTEGER, table.id);
   bool executed = DBExecute(statement);
   DBFreeStatement(statement);
   return executed;
}

// Deletes the stored rows and inserts the present ones, so removed keys need no tracking. It
// relies on the caller's transaction: a failure halfway has to bring the deleted rows back.
bool SaveElements(db_handle_t *hdb, const MappingTable &table)
{
   if (!ExecuteQueryOnObject(hdb, table.id, L"DELETE FROM mapping_data WHERE table_id=?"))
      return false;
   if (table.elements.empty())
      return true;
   db_statement_t *statement =
       DBPrepare(hdb, L"INSERT INTO mapping_data (table_id,md_key,md_value,description) VALUES (?,?,?,?)", table.elements.size() > 1);
   if (statement == nullptr)
      return false;
   // One round trip for all the rows where the driver pipelines: a table
   // of many thousand elements would otherwise wait on each of them.
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   bool sent = true;
   // The binding is by reference, so the key and texts bound below are those in the map, which
   // last until the pipeline ends, and not copies that die with each pass.
   for (const auto &[key, element] : table.elements)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, table.id);
      BindText(statement, 2, key);
      BindText(statement, 3, element.value);
      BindText(statement, 4, element.description);
      if (!DBExecutePipelined(statement, errorText))
      {
         sent = false;
         break;
      }
   }
   // DBEndPipeline stands first so that it runs even when a row could not be sent; with the
   // operands swapped, a false sent would skip it. Both have to succeed before the caller may
   // commit.
   bool executed = DBEndPipeline(hdb, errorText) && sent;
   DBFreeStatement(statement);
   return executed;
}

// Runs the steps in one transaction on a pooled connection.
template <typename Steps> bool InTransaction(Steps steps)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool done = DBBegin(hdb);
   // When the transaction cannot begin, the steps do not run and there is nothing to commit or
   // roll back; the connection still goes back to the pool.
   if (done)
   {
      done = steps(hdb);
      // A failed step rolls back and yields false through the comma operator; a failed commit is
      // reported as false too.
      done = done ? DBCommit(hdb) : (DBRollback(hdb), false);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return done;
}

// Hands the statement out beside the result, because the caller must free it after reading the
// rows. It is null when the preparation failed and may be set with a null result, so callers test
// the two separately.
db_result_t *SelectOfTable(db_handle_t *hdb, const wchar_t *query, uint32_t id, db_statement_t **statement)
{
   *statement = DBPrepare(hdb, query);
   if (*statement == nullptr)
      return nullptr;
   DBBind(*statement, 1, DB_SQLTYPE_INTEGER, id);
   return DBSelectPrepared(*statement);
}
} // namespace

bool MappingTable::saveToDatabase() const
{
   // The && stops at the first failure, which makes InTransaction roll back both the table's row
   // and its elements.
   return InTransaction([this](db_handle_t *hdb) { return SaveTableRow(hdb, *this) && SaveElements(hdb, *this); });
}

// Touches only the stored rows; removing the table from the list is left to DeleteMappingTable,
// once this has succeeded.
bool MappingTable::deleteFromDatabase() const
{
   return InTransaction(
       [this](db_handle_t *hdb)
       {
          return ExecuteQueryOnObject(hdb, id, L"DELETE FROM mapping_tables WHERE id=?") &&
                 ExecuteQueryOnObject(hdb, id, L"DELETE FROM mapping_data WHERE table_id=?");
       });
}

std::unique_ptr<MappingTable> MappingTable::createFromDatabase(db_handle_t *hdb, uint32_t id)
{
   db_statement_t *statement;
   db_result_t *result = SelectOfTable(hdb, L"SELECT name,flags,description,guid FROM mapping_tables WHERE id=?", id, &statement);
   std::unique_ptr<MappingTable> table;
   if ((result != nullptr) && (DBGetNumRows(result) > 0))
   {
      table = std::make_unique<MappingTable>();
      // The table's own fields are filled before any element is added, as setElement treats the
      // keys of a numeric table differently.
      table->id = id;
      table->hasName = !DBIsNull(result, 0, 0);
      table->name = DBGetFieldAsString(result, 0, 0).cstr();
      table->flags = DBGetFieldUInt32(result, 0, 1);
      table->description = DBGetFieldAsString(result, 0, 2).cstr();
      table->guid = DBGetFieldGUID(result, 0, 3);
   }
   if (result != nullptr)
      DBFreeResult(result);
   if (statement != nullptr)
      DBFreeStatement(statement);
   // A failed query and a missing row both end here, after the result and the statement have been
   // freed.
   if (table == nullptr)
      return nullptr;

   result = SelectOfTable(hdb, L"SELECT md_key,md_value,description FROM mapping_data WHERE table_id=?", id, &statement);
   DBReadRows(result,
              [&table](db_result_t *rows, int row)
              {
                 // Goes through setElement rather than straight into the map, so that stored keys
                 // follow the same cutting and normalising as those set by other means.
                 table->setElement(DBGetFieldAsString(rows, row, 0).cstr(), DBGetFieldAsString(rows, row, 1).cstr(),
                                   DBGetFieldAsString(rows, row, 2).cstr());
              });
   if (statement != nullptr)
      DBFreeStatement(statement);
   return table;
}

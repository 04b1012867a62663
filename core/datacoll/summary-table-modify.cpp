// Stored summary table definitions created, changed and deleted from the
// client; every change is announced to the client sessions.
#include "ovcore-datacoll-summary-table.h"
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-objects-netobj.h"

#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovcp-fields.h>
#include <ovdb.h>
#include <ovrcc.h>

namespace
{
// The text fields are bare pointers into the caller's strings, which must stay alive until
// StoreDefinition returns. Each public function builds one in the call itself, so field order here
// must match those initializer lists.
struct SummaryTableRow
{
   const wchar_t *menuPath;
   const wchar_t *title;
   const wchar_t *nodeFilter;
   uint32_t flags;
   const wchar_t *columns;
   const wchar_t *tableDciName;
};
} // namespace

// Updates or inserts the row, as exists tells. An update leaves the guid alone, so a table keeps
// its identity across edits.
static bool WriteRow(db_handle_t *hdb, uint32_t id, bool exists, const SummaryTableRow &row)
{
   // Both statements take the six definition values first and the id seventh, so one set of binds
   // serves them. A column added to one must be added at the same position in the other.
   db_statement_t *stmt =
       exists ? DBPrepare(hdb, L"UPDATE dci_summary_tables SET menu_path=?,title=?,node_filter=?,flags=?,columns=?,table_dci_name=? WHERE id=?")
              : DBPrepare(hdb, L"INSERT INTO dci_summary_tables (menu_path,title,node_filter,flags,columns,table_dci_name,id,guid) "
                               L"VALUES (?,?,?,?,?,?,?,?)");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, row.menuPath, DB_BIND_STATIC, 255);
   DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, row.title, DB_BIND_STATIC, 255);
   DBBind(stmt, 3, DB_SQLTYPE_TEXT, row.nodeFilter, DB_BIND_STATIC);
   DBBind(stmt, 4, DB_SQLTYPE_INTEGER, row.flags);
   DBBind(stmt, 5, DB_SQLTYPE_TEXT, row.columns, DB_BIND_STATIC);
   DBBind(stmt, 6, DB_SQLTYPE_VARCHAR, row.tableDciName, DB_BIND_STATIC, 255);
   DBBind(stmt, 7, DB_SQLTYPE_INTEGER, id);
   // Only the INSERT has an eighth placeholder.
   if (!exists)
      DBBind(stmt, 8, DB_SQLTYPE_VARCHAR, uuid::generate());
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

// How a write treats an id that has no row: a change made after the table
// was read must not bring back a table deleted in between.
enum class MissingTable
{
   // An id without a row is inserted under that same id. Both forms of ModifySummaryTable work
   // this way.
   CREATE,
   // An id without a row ends in RCC_INVALID_SUMMARY_TABLE_ID with nothing written, as
   // UpdateSummaryTable needs.
   REFUSE
};

// Runs inside the transaction opened by StoreDefinition, which rolls back on any result but
// RCC_SUCCESS. A row written before a failed access list save is thus undone.
static uint32_t WriteDefinition(db_handle_t *hdb, uint32_t id, const SummaryTableRow &row, const IntegerArray<uint32_t> *acl,
                                MissingTable missing)
{
   bool exists = IsDatabaseRecordExist(hdb, L"dci_summary_tables", L"id", id);
   if (!exists && missing == MissingTable::REFUSE)
      return RCC_INVALID_SUMMARY_TABLE_ID;
   if (!WriteRow(hdb, id, exists, row))
      return RCC_DB_FAILURE;
   // A given list is saved. With none, an existing table keeps the list it has and a new one gets
   // the default.
   bool aclSaved = (acl != nullptr) ? SaveSummaryTableACL(hdb, id, *acl) : (exists || SetDefaultSummaryTableACL(hdb, id));
   return aclSaved ? RCC_SUCCESS : RCC_DB_FAILURE;
}

// Shared path of create and change: picks the id, writes row and access list in one transaction,
// then announces the change. newId is set only on success.
static uint32_t StoreDefinition(uint32_t id, const SummaryTableRow &row, const IntegerArray<uint32_t> *acl, MissingTable missing,
                                uint32_t *newId)
{
   // Zero asks for a new table. If it is still zero after CreateUniqueId, no id could be had, and
   // the call fails before a connection is taken.
   if (id == 0)
      id = CreateUniqueId(IDG_DCI_SUMMARY_TABLE);
   if (id == 0)
      return RCC_DB_FAILURE;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // Stays in force when DBBegin fails, as nothing below then sets it.
   uint32_t rcc = RCC_DB_FAILURE;
   if (DBBegin(hdb))
   {
      rcc = WriteDefinition(hdb, id, row, acl, missing);
      if (rcc == RCC_SUCCESS)
      {
         if (!DBCommit(hdb))
            rcc = RCC_DB_FAILURE;
      }
      else
      {
         DBRollback(hdb);
      }
   }
   DBConnectionPoolReleaseConnection(hdb);
   if (rcc != RCC_SUCCESS)
      return rcc;
   // Sent only after the commit, so a session that reloads the table on this notice finds the new
   // definition.
   NotifyClientSessions(NOTIFY_DCISUMTBL_CHANGED, id);
   *newId = id;
   return RCC_SUCCESS;
}

uint32_t ModifySummaryTable(uint32_t id, const wchar_t *menuPath, const wchar_t *title, const wchar_t *nodeFilter, uint32_t flags,
                            const wchar_t *columns, const wchar_t *tableDciName, const IntegerArray<uint32_t> *acl, uint32_t *newId)
{
   return StoreDefinition(id, {menuPath, title, nodeFilter, flags, columns, tableDciName}, acl, MissingTable::CREATE, newId);
}

uint32_t UpdateSummaryTable(uint32_t id, const wchar_t *menuPath, const wchar_t *title, const wchar_t *nodeFilter, uint32_t flags,
                            const wchar_t *columns, const wchar_t *tableDciName, const IntegerArray<uint32_t> *acl)
{
   // Required by StoreDefinition but of no use here, as the caller already knows the id.
   uint32_t storedId;
   return StoreDefinition(id, {menuPath, title, nodeFilter, flags, columns, tableDciName}, acl, MissingTable::REFUSE, &storedId);
}

uint32_t ModifySummaryTable(const OVCPMessage &msg, uint32_t *newId)
{
   // These locals own the text that the row built below points to, so they must live through the
   // StoreDefinition call.
   SharedString menuPath = ReadSharedString(msg, VID_MENU_PATH), title = ReadSharedString(msg, VID_TITLE),
                nodeFilter = ReadSharedString(msg, VID_FILTER), columns = ReadSharedString(msg, VID_SUMMARY_COLUMNS),
                tableDciName = ReadSharedString(msg, VID_DCI_NAME_PATTERN);
   // An absent field becomes a null list, which leaves an existing table's access untouched. A
   // field that is present but empty counts as a list and is saved as such.
   IntegerArray<uint32_t> acl = ReadInt32Array(msg, VID_COLUMNS);
   return StoreDefinition(msg.getFieldAsUInt32(VID_SUMMARY_TABLE_ID),
                          {menuPath.cstr(), title.cstr(), nodeFilter.cstr(), msg.getFieldAsUInt32(VID_FLAGS), columns.cstr(), tableDciName.cstr()},
                          msg.isFieldExist(VID_COLUMNS) ? &acl : nullptr, MissingTable::CREATE, newId);
}

// The access list entries are removed only once the table row's delete has succeeded, and sessions
// are told only when both have.
uint32_t DeleteSummaryTable(uint32_t id)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = ExecuteQueryOnObject(hdb, id, L"DELETE FROM dci_summary_tables WHERE id=?") &&
                  ExecuteQueryOnObject(hdb, id, L"DELETE FROM dci_summary_table_acl WHERE table_id=?");
   DBConnectionPoolReleaseConnection(hdb);
   if (!success)
      return RCC_DB_FAILURE;
   NotifyClientSessions(NOTIFY_DCISUMTBL_DELETED, id);
   return RCC_SUCCESS;
}

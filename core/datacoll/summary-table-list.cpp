// The stored summary tables a user may use, for the client's menu: all of
// them for managers, else those whose access list admits the user.
#include "ovcore-datacoll-summary-table.h"
#include "ovcore-security-users.h"
#include "summary-table-access.h"

#include <ovcp.h>
#include <ovcp-fields.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovrcc.h>

#include <functional>
#include <set>

namespace
{
// One row of the list query, handed by ForEachListedTable to both output forms, so message and
// JSON show the same tables. The visitor gets a reference to a loop local and must copy what it
// keeps.
struct ListedTable
{
   uint32_t id;
   String menuPath;
   String title;
   uint32_t flags;
   uuid guid;
};
} // namespace

// The tables the user's access list entries let in.
static bool AdmittedTables(db_handle_t *hdb, uint32_t userId, std::set<uint32_t> *tables)
{
   // Each pair is a table id and one entry of its access list. A table with several admitting
   // entries, such as (5, a) and (5, b), lands in the set once.
   std::vector<std::pair<uint32_t, uint32_t>> entries;
   // Only a negative result is a failure. With no entries the set stays empty and the user gets an
   // empty list, not an error.
   if (LoadAllSummaryTableACLs(hdb, &entries) < 0)
      return false;
   for (const auto &entry : entries)
   {
      if (AccessListEntryAdmits(entry.second, userId))
         tables->insert(entry.first);
   }
   return true;
}

// Calls visit for each table the user may use; false when a query fails.
static bool ForEachListedTable(uint32_t userId, const std::function<void(const ListedTable &)> &visit)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // Managers skip the access lists altogether, so a table without entries is still listed for
   // them.
   bool everything = HasSummaryTableManageRight(userId);
   std::set<uint32_t> admitted;
   db_result_t *result = (everything || AdmittedTables(hdb, userId, &admitted)) ? DBSelect(hdb, L"SELECT id,menu_path,title,flags,guid FROM dci_summary_tables")
                                                                                 : nullptr;
   // The connection is needed for the queries alone and goes back to the pool before the rows are
   // read and visited.
   DBConnectionPoolReleaseConnection(hdb);
   // Both failures end here, before the first visit, so a false return means visit was not called.
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
   {
      ListedTable table = {DBGetFieldUInt32(result, i, 0), DBGetFieldAsString(result, i, 1), DBGetFieldAsString(result, i, 2),
                           DBGetFieldUInt32(result, i, 3), DBGetFieldGUID(result, i, 4)};
      if (everything || (admitted.count(table.id) > 0))
         visit(table);
   }
   DBFreeResult(result);
   return true;
}

uint32_t GetSummaryTables(OVCPMessage *msg, uint32_t userId)
{
   // Tables sit ten fields apart and use the first five: the second table's id is at VID_LIST_BASE
   // + 10 and its guid at VID_LIST_BASE + 14.
   uint32_t fieldId = VID_LIST_BASE, count = 0;
   bool success = ForEachListedTable(userId, [&](const ListedTable &table) {
      msg->setField(fieldId, table.id);
      msg->setField(fieldId + 1, table.menuPath.cstr());
      msg->setField(fieldId + 2, table.title.cstr());
      msg->setField(fieldId + 3, table.flags);
      msg->setField(fieldId + 4, table.guid);
      fieldId += 10;
      count++;
   });
   if (!success)
      return RCC_DB_FAILURE;
   // Set after the loop because the number of admitted tables is known only then.
   msg->setField(VID_NUM_ELEMENTS, count);
   return RCC_SUCCESS;
}

// The caller owns the array. Null means a failed query, while a user with no tables gets an empty
// array.
json_t *GetSummaryTablesIntoJSON(uint32_t userId)
{
   json_t *tables = json_array();
   bool success = ForEachListedTable(userId, [tables](const ListedTable &table) {
      json_t *record = json_object();
      json_object_set_new(record, "id", json_integer(table.id));
      json_object_set_new(record, "menuPath", json_string_w(table.menuPath.cstr()));
      json_object_set_new(record, "title", json_string_w(table.title.cstr()));
      json_object_set_new(record, "flags", json_integer(table.flags));
      json_object_set_new(record, "guid", json_string_w(table.guid.toString().cstr()));
      json_array_append_new(tables, record);
   });
   if (success)
      return tables;
   json_decref(tables);
   return nullptr;
}

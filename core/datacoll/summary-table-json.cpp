// The JSON forms of a stored summary table: the details a client edits
// (with the access list) and the record of a configuration export.
#include "ovcore-datacoll-summary-table.h"

#include <ovjson.h>
#include <ovrcc.h>

#include <memory>

// The columns under the given member names of the name and the DCI name.
static json_t *ColumnsJson(const SummaryTable &table, const char *dciNameMember)
{
   // The array comes back as a new reference. Both callers hand it straight to
   // json_object_set_new, which takes that reference over, so neither releases it.
   json_t *columns = json_array();
   for (int i = 0; i < table.getNumColumns(); i++)
   {
      const SummaryTableColumn *column = table.getColumn(i);
      // The _new setters and json_array_append_new take over the value passed in, so no
      // json_decref is needed here.
      json_t *record = json_object();
      json_object_set_new(record, "name", json_string_w(column->getName().cstr()));
      json_object_set_new(record, dciNameMember, json_string_w(column->getDciName().cstr()));
      json_object_set_new(record, "flags", json_integer(column->getFlags()));
      json_object_set_new(record, "separator", json_string_w(column->getSeparator().cstr()));
      json_array_append_new(columns, record);
   }
   return columns;
}

// The caller owns the returned object. On null, rcc holds the reason loadFromDB gave, either an
// unknown id or a database failure. The loaded table is only a source of values and is freed on
// return.
json_t *GetSummaryTableDetails(uint32_t id, uint32_t *rcc)
{
   std::unique_ptr<SummaryTable> table(SummaryTable::loadFromDB(id, rcc));
   if (table == nullptr)
      return nullptr;
   json_t *details = json_object();
   json_object_set_new(details, "id", json_integer(id));
   json_object_set_new(details, "guid", json_string_w(table->getGuid().toString().cstr()));
   json_object_set_new(details, "menuPath", json_string_w(table->getMenuPath().cstr()));
   json_object_set_new(details, "title", json_string_w(table->getTitle().cstr()));
   json_object_set_new(details, "flags", json_integer(table->getFlags()));
   json_object_set_new(details, "nodeFilter", json_string_w(table->getNodeFilter().cstr()));
   json_object_set_new(details, "tableDciName", json_string_w(table->getTableDciName().cstr()));
   // Clients read the column's DCI name as "dciName", while the export record calls the same value
   // "dci".
   json_object_set_new(details, "columns", ColumnsJson(*table, "dciName"));
   IntegerArray<uint32_t> acl;
   LoadSummaryTableACL(id, &acl);
   // The member is set even when the list is empty, so a client finds an array under "acl" either
   // way.
   json_t *users = json_array();
   for (int i = 0; i < acl.size(); i++)
      json_array_append_new(users, json_integer(acl.get(i)));
   json_object_set_new(details, "acl", users);
   return details;
}

// Appends one record to the caller's array, which takes it over. Member names differ from the
// details form ("path", "filter", "tableDci"), and the access list is left out.
void SummaryTable::createExportRecord(json_t *array) const
{
   json_t *record = json_object();
   json_object_set_new(record, "id", json_integer(m_id));
   json_object_set_new(record, "guid", json_string_w(m_guid.toString().cstr()));
   json_object_set_new(record, "title", json_string_w(m_title.cstr()));
   json_object_set_new(record, "flags", json_integer(m_flags));
   json_object_set_new(record, "path", json_string_w(m_menuPath.cstr()));
   json_object_set_new(record, "filter", json_string_w(m_nodeFilterSource.cstr()));
   json_object_set_new(record, "tableDci", json_string_w(m_tableDciName.cstr()));
   json_object_set_new(record, "columns", ColumnsJson(*this, "dci"));
   json_array_append_new(array, record);
}

// Returns false for both an unknown id and a database failure, since rcc is dropped here. The
// array is then unchanged.
bool ExportSummaryTable(uint32_t id, json_t *array)
{
   uint32_t rcc;
   std::unique_ptr<SummaryTable> table(SummaryTable::loadFromDB(id, &rcc));
   if (table == nullptr)
      return false;
   table->createExportRecord(array);
   return true;
}

// A dashboard template in "dashboard_templates" and its instances in
// "dashboard_template_instances", beside the elements it keeps as
// dashboards do; all inside the syncer's transaction.
#include "ovcore-classes-dashboard.h"

#include <ovdb.h>

#include <utility>
#include <vector>

// Stores what a template has beyond its base: one row with the columns and name template, and one
// row per map entry. Saving goes base, own row, instances, and ends at the first failure. The
// stored map is what lets a poll after a restart recognise existing instances; without it,
// bindInstance would create a second dashboard for each object. The names below follow the bind
// positions 1 and 2.
static const wchar_t *const s_dashboardTemplateColumns[] = {L"num_columns", L"name_template", nullptr};

// The rows are rewritten as a whole, so entries erased by unbindInstance disappear from the table
// too.
bool DashboardTemplate::saveInstances(db_handle_t *hdb)
{
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM dashboard_template_instances WHERE dashboard_template_id=?"))
      return false;
   m_mutex.lock();
   // The vector gives the insert callback access by row number, which a map lacks, and lets the
   // inserts run without the mutex.
   std::vector<std::pair<uint32_t, uint32_t>> instances(m_instances.begin(), m_instances.end());
   m_mutex.unlock();
   return insertRows(
       hdb, L"INSERT INTO dashboard_template_instances (dashboard_template_id,instance_object_id,instance_dashboard_id) VALUES (?,?,?)",
       static_cast<int>(instances.size()),
       [&instances](db_statement_t *statement, int i)
       {
          // The key is the object's id and the value the id of the dashboard made for it.
          DBBind(statement, 2, DB_SQLTYPE_INTEGER, instances[i].first);
          DBBind(statement, 3, DB_SQLTYPE_INTEGER, instances[i].second);
       });
}

bool DashboardTemplate::saveToDatabase(db_handle_t *hdb)
{
   if (!DashboardBase::saveToDatabase(hdb))
      return false;
   if (!isModified(CHANGE_CLASS_DATA))
      return true;
   return NetObj::mergeClassRow(hdb, L"dashboard_templates", s_dashboardTemplateColumns,
                                [this](db_statement_t *statement)
                                {
                                   DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_numColumns);
                                   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, m_nameTemplate.cstr(), DB_BIND_TRANSIENT,
                                          MAX_NAME_TEMPLATE_LENGTH);
                                }) &&
          saveInstances(hdb);
}

bool DashboardTemplate::deleteFromDatabase(db_handle_t *hdb)
{
   // Removes the links to the instances only; the instance dashboards are not deleted here.
   return DashboardBase::deleteFromDatabase(hdb) && ExecuteQueryOnObject(hdb, id, L"DELETE FROM dashboard_templates WHERE id=?") &&
          ExecuteQueryOnObject(hdb, id, L"DELETE FROM dashboard_template_instances WHERE dashboard_template_id=?");
}

bool DashboardTemplate::loadFromDatabase(db_handle_t *hdb, uint32_t objectId, db_statement_t **preparedStatements)
{
   if (!DashboardBase::loadFromDatabase(hdb, objectId, preparedStatements))
      return false;
   db_result_t *result = SelectOnObject(hdb, id, L"SELECT num_columns,name_template FROM dashboard_templates WHERE id=?");
   if (result == nullptr)
      return false;
   // A missing row leaves the members unchanged and does not fail the load.
   if (DBGetNumRows(result) > 0)
   {
      m_numColumns = DBGetFieldInt32(result, 0, 0);
      m_nameTemplate = DBGetFieldAsSharedString(result, 0, 1);
   }
   DBFreeResult(result);

   result = SelectOnObject(
       hdb, id, L"SELECT instance_object_id,instance_dashboard_id FROM dashboard_template_instances WHERE dashboard_template_id=?");
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   // The ids are not checked against existing objects here; bindInstance copes with an entry whose
   // dashboard is gone. Were an object listed twice, the later row would win.
   for (int i = 0; i < count; i++)
      m_instances[DBGetFieldUInt32(result, i, 0)] = DBGetFieldUInt32(result, i, 1);
   DBFreeResult(result);
   return true;
}

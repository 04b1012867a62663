// Removing an object's rows: the common tables, then what other subsystems
// keep about the object (their cleaners, the event log, location history,
// module data, maintenance journal, downtimes).
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-binding.h"
#include "ovcore-objects-row-cleaners.h"

#include <ovdb.h>
#include <ovcore-objects-module-data.h>

static const wchar_t *const s_commonRowDeletes[] = {
   L"DELETE FROM acl WHERE object_id=?",
   L"DELETE FROM object_properties WHERE object_id=?",
   L"DELETE FROM object_custom_attributes WHERE object_id=?",
   L"DELETE FROM object_urls WHERE object_id=?",
   L"DELETE FROM trusted_objects WHERE object_id=?",
   L"DELETE FROM port_stop_list WHERE object_id=?",
   L"DELETE FROM dashboard_associations WHERE object_id=?",
   L"DELETE FROM object_access_snapshot WHERE object_id=?"};

// The event log, the stored poll times, the maintenance journal and the
// downtime tables come with their subsystems.
bool NetObj::deleteFromSubsystemTable(db_handle_t *hdb, const wchar_t *table, const wchar_t *query) const
{
   return (DBIsTableExist(hdb, table) == 0) || ExecuteQueryOnObject(hdb, id, query);
}

bool NetObj::deleteFromDatabase(db_handle_t *hdb)
{
   for (const wchar_t *query : s_commonRowDeletes)
      if (!ExecuteQueryOnObject(hdb, id, query))
         return false;

   bool eventSource = IsEventSource(getObjectClass());
   bool success = CleanObjectRows(hdb, *this) && (!eventSource || deleteEventSourceRows(hdb)) &&
                  dropGeoLocationHistory(hdb) && deleteModuleData(hdb) &&
                  ExecuteQueryOnObject(hdb, id, L"DELETE FROM responsible_users WHERE object_id=?") &&
                  ((m_pollable == nullptr) ||
                   deleteFromSubsystemTable(hdb, L"pollable_objects", L"DELETE FROM pollable_objects WHERE id=?")) &&
                  ((g_dbSyntax == DB_SYNTAX_TSDB) ||
                   deleteFromSubsystemTable(hdb, L"maintenance_journal", L"DELETE FROM maintenance_journal WHERE object_id=?"));
   if (success && eventSource)
      success = deleteFromSubsystemTable(hdb, L"active_downtimes", L"DELETE FROM active_downtimes WHERE object_id=?") &&
                deleteFromSubsystemTable(hdb, L"downtime_log", L"DELETE FROM downtime_log WHERE object_id=?");
   return success;
}

// TimescaleDB keeps the event log in chunks that are dropped whole.
bool NetObj::deleteEventSourceRows(db_handle_t *hdb)
{
   return (g_dbSyntax == DB_SYNTAX_TSDB) || !ConfigReadBoolean(L"Events.DeleteEventsOfDeletedObject", true) ||
          deleteFromSubsystemTable(hdb, L"event_log", L"DELETE FROM event_log WHERE event_source=?");
}

bool NetObj::dropGeoLocationHistory(db_handle_t *hdb)
{
   if (!isGeoLocationHistoryTableExists(hdb))
      return true;
   wchar_t query[80];
   swprintf(query, 80, L"DROP TABLE gps_history_%u", id);
   return DBQuery(hdb, query);
}

bool NetObj::deleteModuleData(db_handle_t *hdb)
{
   LockGuard lock(m_moduleDataLock);
   if (m_moduleData == nullptr)
      return true;
   for (KeyValuePair<ModuleData> record : *m_moduleData)
      if (!record.value->deleteFromDatabase(hdb, id))
         return false;
   return true;
}

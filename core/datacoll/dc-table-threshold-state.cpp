// The per-instance state of table thresholds: its rows in
// dct_threshold_instances, current instances and the copies taken when the
// owner entered maintenance, and the events that maintenance held back.
#include "ovcore-datacoll-table-threshold.h"

#include "ovcore-datacoll-table.h"
#include "../kernel/pooled-connection.h"

#include <ovdb.h>
#include <ovlog.h>

static const wchar_t INSTANCE_INSERT[] =
    L"INSERT INTO dct_threshold_instances (threshold_id,instance_id,instance,match_count,is_active,tt_row_number,clear_match_count,"
    L"maint_copy) VALUES (?,?,?,?,?,?,?,?)";

// Writes one row per instance and stops at the first failure. The caller has bound the threshold's
// identifier as placeholder 1 and owns the counter, which goes on from one call to the next.
static bool InsertInstances(db_statement_t *statement, const DCTableThreshold::InstanceMap &instances, const wchar_t *maintCopy,
                            int *instanceId)
{
   for (const auto &entry : instances)
   {
      const DCTableThresholdInstance &instance = entry.second;
      DBBind(statement, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(++*instanceId));
      DBBind(statement, 3, DB_SQLTYPE_VARCHAR, instance.name.cstr(), DB_BIND_STATIC);
      DBBind(statement, 4, DB_SQLTYPE_INTEGER, instance.matchCount);
      DBBind(statement, 5, DB_SQLTYPE_VARCHAR, instance.active ? L"1" : L"0", DB_BIND_STATIC);
      DBBind(statement, 6, DB_SQLTYPE_INTEGER, instance.row);
      DBBind(statement, 7, DB_SQLTYPE_INTEGER, instance.clearMatchCount);
      DBBind(statement, 8, DB_SQLTYPE_VARCHAR, maintCopy, DB_BIND_STATIC);
      if (!DBExecute(statement))
         return false;
   }
   return true;
}

// Inserts only; the caller must have removed the threshold's old rows. With no instances in either
// map it succeeds without preparing a statement.
bool DCTableThreshold::saveInstances(db_handle_t *hdb) const
{
   if (m_instances.empty() && m_instancesBeforeMaintenance.empty())
      return true;
   db_statement_t *statement = DBPrepareCached(hdb, INSTANCE_INSERT);
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
   // One counter serves both maps, so instance_id stays distinct within the threshold: two current
   // instances and one maintenance copy get 1, 2 and 3. The same name may be in both maps, told
   // apart by maint_copy.
   int instanceId = 0;
   return InsertInstances(statement, m_instances, L"0", &instanceId) &&
          InsertInstances(statement, m_instancesBeforeMaintenance, L"1", &instanceId);
}

// Uses a connection and transaction of its own, so the delete and the inserts take effect
// together; if either fails, the rollback keeps the rows stored before.
bool DCTableThreshold::saveInstanceState() const
{
   PooledConnection hdb;
   bool success = DBBegin(hdb.get());
   if (success)
   {
      success = ExecuteQueryOnObject(hdb.get(), m_id, L"DELETE FROM dct_threshold_instances WHERE threshold_id=?") && saveInstances(hdb.get());
      if (success)
         success = DBCommit(hdb.get());
      else
         DBRollback(hdb.get());
   }
   if (!success)
      ovlog_write_tag(OVLOG_WARNING, L"dc.thresholds", L"Cannot save instance state of table threshold [%u] (events will be generated anyway)",
                      m_id);
   return success;
}

// Replaces both maps with rows first to end - 1 of the result. Both are cleared beforehand, so
// equal bounds leave the threshold without any state.
void DCTableThreshold::loadInstances(db_result_t *result, int first, int end)
{
   m_instances.clear();
   m_instancesBeforeMaintenance.clear();
   wchar_t name[1024];
   for (int row = first; row < end; row++)
   {
      DCTableThresholdInstance instance;
      DBGetField(result, row, 1, name, 1024);
      instance.name = name;
      instance.matchCount = DBGetFieldInt32(result, row, 2);
      instance.active = DBGetFieldInt32(result, row, 3) != 0;
      instance.row = DBGetFieldInt32(result, row, 4);
      int32_t clearMatchCount = DBGetFieldInt32(result, row, 5);
      // A negative stored count is taken as 0.
      instance.clearMatchCount = (clearMatchCount > 0) ? clearMatchCount : 0;
      InstanceMap &map = (DBGetFieldInt32(result, row, 6) != 0) ? m_instancesBeforeMaintenance : m_instances;
      // Keyed by name, so if a name occurs twice in the same map the later row wins.
      map[instance.name] = instance;
   }
}

// Replaces any copy taken before; the current instances go on changing while this one stays for
// the comparison afterwards.
void DCTableThreshold::saveStateBeforeMaintenance()
{
   m_instancesBeforeMaintenance = m_instances;
}

// Compares each current instance with its copy and posts one event if the two differ, however
// often the state changed in between. Inactive before and active now gives an activation; active
// both times gives nothing.
void DCTableThreshold::generateEventsAfterMaintenance(const DCTable &table)
{
   for (const auto &entry : m_instances)
   {
      const DCTableThresholdInstance &current = entry.second;
      auto earlier = m_instancesBeforeMaintenance.find(entry.first);
      // An instance without a copy counts as inactive before, so one that appeared during
      // maintenance and is active now gets its activation event.
      bool wasActive = (earlier != m_instancesBeforeMaintenance.end()) && earlier->second.active;
      if (wasActive && !current.active)
         table.postInstanceEvent(m_deactivationEvent, earlier->second.row, current.name, -1);
      else if (current.active && !wasActive)
         table.postInstanceEvent(m_activationEvent, current.row, current.name, -1);
   }
   // The copies have served their purpose; left in place, they would be written again as
   // maintenance rows by the next saveInstances.
   m_instancesBeforeMaintenance.clear();
}

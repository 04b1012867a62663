// The two side tables every item kind has: custom schedules and the access
// list. The item kinds own their main rows and the transaction around them.
#include "ovcore-datacoll-item.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-datacoll-writer.h"
#include "ovcore-events.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-load-slots.h"
#include "row-binder.h"
#include "stored-columns.h"

#include <ovdb.h>
#include <ovstrlist.h>
#include <ovthreadpool.h>

// Moves an item between memory and its database rows. The side tables are read through prepared
// statements that a caller reuses from item to item, and are saved by deleting the item's rows and
// inserting them anew. The columns shared by the item kinds are bound strictly by position, so the
// name list and the binding method must change together, while reading goes by looked-up indexes.
// A digest of the rows can be remembered and compared later, to tell whether the stored rows still
// match. Database failures come back as false or null, and nothing is rolled back here.
db_result_t *DCObject::selectForItem(db_handle_t *hdb, db_statement_t **statements, int slot, const wchar_t *query) const
{
   // Prepared for the first item and left in its slot for the next ones, so a slot must go with
   // one query text. A failed prepare leaves the slot null and the next item tries again. The
   // statements stay with the caller, who has to free them.
   if (statements[slot] == nullptr)
      statements[slot] = DBPrepare(hdb, query, true);
   if (statements[slot] == nullptr)
      return nullptr;
   // The item's id is the sole parameter bound, so a query passed in must have exactly one
   // placeholder.
   DBBind(statements[slot], 1, DB_SQLTYPE_INTEGER, m_id);
   return DBSelectPrepared(statements[slot]);
}

bool DCObject::loadAccessList(db_handle_t *hdb, db_statement_t **statements)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // Cleared before the query, so a reload does not append to the old list. If the query fails the
   // list stays empty, and false tells the caller that this is not the real one.
   m_accessList.clear();
   db_result_t *result = selectForItem(hdb, statements, LOAD_SLOT_DCI_ACCESS_LIST, L"SELECT user_id FROM dci_access WHERE dci_id=?");
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
      m_accessList.add(DBGetFieldUInt32(result, i, 0));
   DBFreeResult(result);
   return true;
}

bool DCObject::loadCustomSchedules(db_handle_t *hdb, db_statement_t **statements)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // The main row has to be read first, since readStoredColumns sets the type tested here.
   if (m_pollingScheduleType != DCI_SCHEDULE_ADVANCED)
      return true;
   // schedule_id carries the position saveToDatabase gave each text, so sorting by it restores the
   // user's order.
   db_result_t *result =
       selectForItem(hdb, statements, LOAD_SLOT_DCI_SCHEDULES, L"SELECT schedule FROM dci_schedules WHERE item_id=? ORDER BY schedule_id");
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   // Without rows m_schedules is left as it is instead of being set to an empty list.
   if (count > 0)
   {
      m_schedules.reset(new StringList());
      for (int i = 0; i < count; i++)
         m_schedules->add(DBGetFieldAsString(result, i, 0));
   }
   DBFreeResult(result);
   return true;
}

namespace
{
// A user a client listed twice is one row: a second would break the
// table's key and with it every later save of the item.
IntegerArray<uint32_t> DistinctUsers(const IntegerArray<uint32_t> &accessList)
{
   // Keeps the first occurrence and the order: 7, 3, 7 becomes 7, 3.
   IntegerArray<uint32_t> users;
   for (uint32_t userId : accessList)
   {
      if (!users.contains(userId))
         users.add(userId);
   }
   return users;
}
} // namespace

// An item whose schedule type is no longer "advanced" keeps its list, so
// switching back finds the schedules the user wrote.
bool DCObject::saveToDatabase(db_handle_t *hdb)
{
   // Held until the last insert, because the row callback reads m_schedules while the inserts run.
   // It also keeps both tables consistent with one state of the item.
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   // Old rows go first, so shortened lists leave nothing behind and the new schedule ids cannot
   // collide with old ones. A failure after this point leaves the tables half rewritten until the
   // caller rolls its transaction back.
   if (!ExecuteQueryOnObject(hdb, m_id, L"DELETE FROM dci_schedules WHERE item_id=?"))
      return false;
   int scheduleCount = (m_schedules != nullptr) ? m_schedules->size() : 0;
   // The item id is handed to InsertRowsOf itself, which is why the callback binds from
   // placeholder 2.
   if (!InsertRowsOf(hdb, L"INSERT INTO dci_schedules (item_id,schedule_id,schedule) VALUES (?,?,?)", m_id, scheduleCount,
                     [this](db_statement_t *statement, int i)
                     {
                        // Ids count from 1: the schedule at index 0 is stored with id 1.
                        DBBind(statement, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(i + 1));
                        DBBind(statement, 3, DB_SQLTYPE_VARCHAR, m_schedules->get(i), DB_BIND_STATIC);
                     }))
      return false;
   if (!ExecuteQueryOnObject(hdb, m_id, L"DELETE FROM dci_access WHERE dci_id=?"))
      return false;
   IntegerArray<uint32_t> users = DistinctUsers(m_accessList);
   return InsertRowsOf(hdb, L"INSERT INTO dci_access (dci_id,user_id) VALUES (?,?)", m_id, users.size(),
                       [&users](db_statement_t *statement, int i) { DBBind(statement, 2, DB_SQLTYPE_INTEGER, users.get(i)); });
}

// The access list is mixed as it is, a user listed twice twice: finer
// than the rows, which hold each user once.
uint64_t DCObject::sideRowsDigest(uint64_t digest) const
{
   // This binder writes into the digest instead of a statement. The parameter is a copy, so the
   // caller's starting value is untouched and the result can be fed into a further digest. No lock
   // is taken here; the caller must hold m_mutex if another thread may change the lists.
   RowBinder row(&digest);
   int scheduleCount = (m_schedules != nullptr) ? m_schedules->size() : 0;
   // The count goes in ahead of the texts, so that where the schedules end and the access list
   // begins is part of the digest.
   row.integer(scheduleCount);
   for (int i = 0; i < scheduleCount; i++)
      row.largeText(m_schedules->get(i));
   row.integer(m_accessList.size());
   for (uint32_t userId : m_accessList)
      row.unsignedInteger(userId);
   return digest;
}

// Compares with the digest last given to rememberCommittedRows; a true answer means the rows need
// not be written again.
bool DCObject::storedRowsCommittedAs(uint64_t digest) const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_committedRowsDigest == digest;
}

// Call this after the transaction has committed. Remembering a digest whose transaction then fails
// would make storedRowsCommittedAs vouch for rows that were never stored.
void DCObject::rememberCommittedRows(uint64_t digest)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   m_committedRowsDigest = digest;
}

// Removes the side rows and nothing else. The second delete is not tried if the first fails.
bool DCObject::deleteRows(db_handle_t *hdb) const
{
   return ExecuteQueryOnObject(hdb, m_id, L"DELETE FROM dci_schedules WHERE item_id=?") &&
          ExecuteQueryOnObject(hdb, m_id, L"DELETE FROM dci_access WHERE dci_id=?");
}

// Runs no delete itself; it queues the ending of the item's alarms, unless the setting turns that
// off. The task gets the id and not the item, so it does not depend on the item still existing.
void DCObject::deleteFromDatabase()
{
   if (ConfigReadBoolean(L"DataCollection.OnDCIDelete.TerminateRelatedAlarms", true))
      ThreadPoolExecuteSerialized(g_mainThreadPool, L"TerminateDataCollectionAlarms", ResolveAlarmByDCObjectId, m_id, true);
}

namespace
{
// In the order of bindStoredColumns; null stands for the transformation
// script column, which the kinds name differently.
const wchar_t *const s_storedColumns[] = {
    L"node_id",          L"template_id",     L"template_item_id", L"name",          L"description",
    L"flags",            L"source",          L"snmp_port",        L"polling_interval", L"retention_time",
    L"status",           L"system_tag",      L"resource_id",      L"proxy_node",    L"perftab_settings",
    nullptr,             L"comments",        L"guid",             L"instd_method",  L"instd_data",
    L"instd_filter",     L"instance",        L"instance_retention_time", L"grace_period_start", L"related_object",
    L"polling_interval_src", L"retention_time_src", L"polling_schedule_type", L"retention_type", L"snmp_version",
    L"state_flags",      L"user_tag",        L"thresholds_disable_end_time", L"snmp_context", L"snmp_agent_name"};
} // namespace

// Builds the column list of one item kind: the shared names, the kind's own names, then a null
// that ends the list. transformationColumn must not be null, or the list would appear to end after
// the fifteenth name.
std::vector<const wchar_t *> StoredColumnsThen(const wchar_t *transformationColumn, std::initializer_list<const wchar_t *> ownColumns)
{
   std::vector<const wchar_t *> columns;
   for (const wchar_t *column : s_storedColumns)
      columns.push_back((column != nullptr) ? column : transformationColumn);
   columns.insert(columns.end(), ownColumns);
   columns.push_back(nullptr);
   return columns;
}

// Binds one value for each name in s_storedColumns, in that order; a value added or moved on one
// side alone would shift all later ones into the wrong columns. The item's id is not among them,
// so the caller supplies it. Interval and retention are parameters, which leaves the numbers to
// store up to the caller.
void DCObject::bindStoredColumns(RowBinder &row, int32_t pollingInterval, int32_t retentionTime) const
{
   row.unsignedInteger(m_ownerId);
   row.unsignedInteger(m_templateId);
   row.unsignedInteger(m_templateItemId);
   row.text(m_name, 1023);
   row.text(m_description, 255);
   row.unsignedInteger(m_flags);
   row.integer(m_origin);
   row.unsignedInteger(m_snmpPort);
   row.integer(pollingInterval);
   row.integer(retentionTime);
   row.integer(m_status);
   row.text(m_systemTag, 63);
   row.unsignedInteger(m_resourceId);
   row.unsignedInteger(m_sourceNode);
   row.largeText(m_perfTabSettings);
   // The sixteenth value, matching the null in the name list that StoredColumnsThen replaces with
   // the kind's own column name.
   row.largeText(m_transformationScriptSource);
   row.largeText(m_comments);
   row.guid(m_guid);
   row.integer(m_instanceDiscoveryMethod);
   row.text(m_instanceDiscoveryData, 1023);
   row.largeText(m_instanceFilterSource);
   row.text(m_instanceName, 1023);
   row.integer(m_instanceRetentionTime);
   row.time(m_instanceGracePeriodStart);
   row.unsignedInteger(m_relatedObject);
   row.text(m_pollingIntervalSrc, 255);
   row.text(m_retentionTimeSrc, 255);
   row.digit(m_pollingScheduleType);
   row.digit(m_retentionType);
   row.integer(m_snmpVersion);
   row.unsignedInteger(m_stateFlags);
   row.text(m_userTag, 63);
   row.time(m_thresholdDisableEndTime);
   row.text(m_snmpContext, 255);
   row.text(m_snmpAgentName, 63);
}

// Fills the item from one result row, using the indexes in columns, so the order of the select
// does not matter here. The owner's id is not read, and no lock is taken around the whole.
void DCObject::readStoredColumns(db_result_t *result, int row, const StoredColumns &columns)
{
   // Read ahead of the scripts, because compiling them below uses the id in names and error
   // reports.
   m_id = DBGetFieldUInt32(result, row, columns.id);
   m_templateId = DBGetFieldUInt32(result, row, columns.templateId);
   m_templateItemId = DBGetFieldUInt32(result, row, columns.templateItemId);
   m_name = DBGetFieldAsSharedString(result, row, columns.name);
   noteLookupChange();
   m_description = DBGetFieldAsSharedString(result, row, columns.description);
   m_flags = DBGetFieldUInt32(result, row, columns.flags);
   m_origin = static_cast<uint8_t>(DBGetFieldInt32(result, row, columns.origin));
   m_snmpPort = static_cast<uint16_t>(DBGetFieldUInt32(result, row, columns.snmpPort));
   // The stored numbers are used as they are; the source texts are not expanded again while
   // loading.
   m_pollingInterval = DBGetFieldInt32(result, row, columns.pollingInterval);
   m_retentionTime = DBGetFieldInt32(result, row, columns.retentionTime);
   m_status = static_cast<uint8_t>(DBGetFieldInt32(result, row, columns.status));
   m_systemTag = DBGetFieldAsSharedString(result, row, columns.systemTag);
   m_resourceId = DBGetFieldUInt32(result, row, columns.resourceId);
   m_sourceNode = DBGetFieldUInt32(result, row, columns.sourceNode);
   m_perfTabSettings = DBGetFieldAsSharedString(result, row, columns.perfTabSettings);
   setTransformationScriptInternal(DBGetFieldAsString(result, row, columns.transformation).cstr());
   m_comments = DBGetFieldAsSharedString(result, row, columns.comments);
   m_guid = DBGetFieldGUID(result, row, columns.guid);
   m_instanceDiscoveryMethod = static_cast<uint16_t>(DBGetFieldInt32(result, row, columns.instdMethod));
   m_instanceDiscoveryData = DBGetFieldAsSharedString(result, row, columns.instdData);
   setInstanceFilter(DBGetFieldAsString(result, row, columns.instdFilter).cstr());
   m_instanceName = DBGetFieldAsSharedString(result, row, columns.instance);
   m_instanceRetentionTime = DBGetFieldInt32(result, row, columns.instanceRetentionTime);
   m_instanceGracePeriodStart = static_cast<time_t>(DBGetFieldInt64(result, row, columns.gracePeriodStart));
   m_relatedObject = DBGetFieldUInt32(result, row, columns.relatedObject);
   m_pollingScheduleType = static_cast<uint8_t>(DBGetFieldInt32(result, row, columns.pollingScheduleType));
   m_retentionType = static_cast<uint8_t>(DBGetFieldInt32(result, row, columns.retentionType));
   // Both types must have been read by now. For a type other than custom the stored text is
   // ignored and the member left alone.
   if (m_pollingScheduleType == DCI_SCHEDULE_CUSTOM)
      m_pollingIntervalSrc = DBGetFieldAsString(result, row, columns.pollingIntervalSrc);
   if (m_retentionType == DCI_RETENTION_CUSTOM)
      m_retentionTimeSrc = DBGetFieldAsString(result, row, columns.retentionTimeSrc);
   m_snmpVersion = DBGetFieldInt32(result, row, columns.snmpVersion);
   m_stateFlags = DBGetFieldUInt32(result, row, columns.stateFlags);
   m_userTag = DBGetFieldAsSharedString(result, row, columns.userTag);
   m_thresholdDisableEndTime = static_cast<time_t>(DBGetFieldInt64(result, row, columns.thresholdsDisableEndTime));
   m_snmpContext = DBGetFieldAsSharedString(result, row, columns.snmpContext);
   m_snmpAgentName = DBGetFieldAsSharedString(result, row, columns.snmpAgentName);
}

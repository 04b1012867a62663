// A single-value item's row in items and its row in raw_dci_values: built
// from the owner's load, written on the owner's save, deleted through the
// background writers, its collected values left to its target's cleanup.
// Times are written in 64 bits, so that dates after 2038 survive a restart.
#include "ovcore-datacoll-item.h"

#include "ovcore-kernel-db-merge.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll-writer.h"
#include "ovcore-objects-load-slots.h"
#include "row-binder.h"
#include "stored-columns.h"

#include <ovdb.h>
#include <ovjson.h>
#include <ovrandom.h>

#include <algorithm>

namespace
{
// Columns of the owner's items select, by position.
enum ItemColumn
{
   // The values count up from 0, so COL_ID is 0, COL_NAME 1 and COL_ORIGIN 2. A constant inserted
   // here without its column at the same place in the select makes each field after it read its
   // neighbour's column.
   COL_ID,
   COL_NAME,
   COL_ORIGIN,
   COL_DATA_TYPE,
   COL_POLLING_INTERVAL,
   COL_RETENTION_TIME,
   COL_STATUS,
   COL_DELTA_CALCULATION,
   COL_TRANSFORMATION,
   COL_TEMPLATE_ID,
   COL_DESCRIPTION,
   COL_INSTANCE,
   COL_TEMPLATE_ITEM_ID,
   COL_FLAGS,
   COL_RESOURCE_ID,
   COL_SOURCE_NODE,
   COL_MULTIPLIER,
   COL_UNIT_NAME,
   COL_PERFTAB_SETTINGS,
   COL_SYSTEM_TAG,
   COL_SNMP_PORT,
   COL_SNMP_RAW_VALUE_TYPE,
   COL_INSTD_METHOD,
   COL_INSTD_DATA,
   COL_INSTD_FILTER,
   COL_SAMPLES,
   COL_SAMPLE_SAVE_INTERVAL,
   COL_COMMENTS,
   COL_GUID,
   COL_NPE_NAME,
   COL_INSTANCE_RETENTION_TIME,
   COL_GRACE_PERIOD_START,
   COL_RELATED_OBJECT,
   COL_POLLING_SCHEDULE_TYPE,
   COL_RETENTION_TYPE,
   COL_POLLING_INTERVAL_SRC,
   COL_RETENTION_TIME_SRC,
   COL_SNMP_VERSION,
   COL_STATE_FLAGS,
   COL_ALL_REARMED_EVENT,
   COL_TRANSFORMED_DATA_TYPE,
   COL_USER_TAG,
   COL_THRESHOLDS_DISABLE_END_TIME,
   COL_SNMP_CONTEXT,
   COL_ANOMALY_PROFILE,
   COL_ANOMALY_PROFILE_TIMESTAMP,
   COL_AI_HINT,
   COL_AGGREGATION_DISABLED,
   COL_HOURLY_RETENTION,
   COL_DAILY_RETENTION,
   COL_AGGREGATION_WATERMARK,
   COL_MAPPING_TABLE_ID,
   COL_SNMP_AGENT_NAME
};

// The columns written, in binding order; the key item_id follows them.
const std::vector<const wchar_t *> s_itemColumns = StoredColumnsThen(
    L"transformation", {L"datatype", L"delta_calculation", L"units_name", L"snmp_raw_value_type", L"samples", L"sample_save_interval",
                        L"all_rearmed_event", L"transformed_datatype", L"aggregation_disabled", L"aggregation_watermark", L"multiplier",
                        L"npe_name", L"ai_hint", L"hourly_retention", L"daily_retention", L"mapping_table_id", L"anomaly_profile",
                        L"anomaly_profile_timestamp"});

} // namespace

// The row is read first because the steps after it work from its fields: the start-up delay needs
// the schedule type and interval, and the loads that follow take no item id, so they rely on the
// one already in the object.
DCItem::DCItem(db_handle_t *hdb, db_statement_t **statements, db_result_t *result, int row,
               const std::shared_ptr<DataCollectionOwner> &owner, bool useStartupDelay)
    : DCObject(owner)
{
   readItemRow(result, row);
   if (useStartupDelay)
      delayFirstPoll();
   loadRawValue(hdb, statements);
   loadAccessList(hdb, statements);
   loadCustomSchedules(hdb, statements);
   updateTimeIntervalsInternal();
}

// Columns named in the position map are read by readStoredColumns; the others are read one by one
// below it. A new column needs its position in the enum and a read in one of these two places.
void DCItem::readItemRow(db_result_t *result, int row)
{
   // Static, so the map is built on the first call and shared by the rows after it. Designated
   // initializers have to keep the order in which StoredColumns declares its members, or the code
   // does not compile.
   static const StoredColumns columns = {.id = COL_ID,
                                         .templateId = COL_TEMPLATE_ID,
                                         .templateItemId = COL_TEMPLATE_ITEM_ID,
                                         .name = COL_NAME,
                                         .description = COL_DESCRIPTION,
                                         .flags = COL_FLAGS,
                                         .origin = COL_ORIGIN,
                                         .snmpPort = COL_SNMP_PORT,
                                         .pollingInterval = COL_POLLING_INTERVAL,
                                         .retentionTime = COL_RETENTION_TIME,
                                         .status = COL_STATUS,
                                         .systemTag = COL_SYSTEM_TAG,
                                         .resourceId = COL_RESOURCE_ID,
                                         .sourceNode = COL_SOURCE_NODE,
                                         .perfTabSettings = COL_PERFTAB_SETTINGS,
                                         .transformation = COL_TRANSFORMATION,
                                         .comments = COL_COMMENTS,
                                         .guid = COL_GUID,
                                         .instdMethod = COL_INSTD_METHOD,
                                         .instdData = COL_INSTD_DATA,
                                         .instdFilter = COL_INSTD_FILTER,
                                         .instance = COL_INSTANCE,
                                         .instanceRetentionTime = COL_INSTANCE_RETENTION_TIME,
                                         .gracePeriodStart = COL_GRACE_PERIOD_START,
                                         .relatedObject = COL_RELATED_OBJECT,
                                         .pollingScheduleType = COL_POLLING_SCHEDULE_TYPE,
                                         .retentionType = COL_RETENTION_TYPE,
                                         .pollingIntervalSrc = COL_POLLING_INTERVAL_SRC,
                                         .retentionTimeSrc = COL_RETENTION_TIME_SRC,
                                         .snmpVersion = COL_SNMP_VERSION,
                                         .stateFlags = COL_STATE_FLAGS,
                                         .userTag = COL_USER_TAG,
                                         .thresholdsDisableEndTime = COL_THRESHOLDS_DISABLE_END_TIME,
                                         .snmpContext = COL_SNMP_CONTEXT,
                                         .snmpAgentName = COL_SNMP_AGENT_NAME};
   readStoredColumns(result, row, columns);
   m_dataType = static_cast<uint8_t>(DBGetFieldInt32(result, row, COL_DATA_TYPE));
   m_deltaCalculation = static_cast<uint8_t>(DBGetFieldInt32(result, row, COL_DELTA_CALCULATION));
   m_unitName = DBGetFieldAsSharedString(result, row, COL_UNIT_NAME);
   m_snmpRawValueType = static_cast<uint16_t>(DBGetFieldUInt32(result, row, COL_SNMP_RAW_VALUE_TYPE));
   m_sampleCount = DBGetFieldInt32(result, row, COL_SAMPLES);
   m_sampleSaveInterval = DBGetFieldInt32(result, row, COL_SAMPLE_SAVE_INTERVAL);
   m_allRearmedEvent = DBGetFieldUInt32(result, row, COL_ALL_REARMED_EVENT);
   m_transformedDataType = static_cast<uint8_t>(DBGetFieldInt32(result, row, COL_TRANSFORMED_DATA_TYPE));
   // bindItemColumns writes this flag as the text 1 or 0; reading it as a number and comparing
   // with zero turns it back into a bool.
   m_aggregationDisabled = DBGetFieldInt32(result, row, COL_AGGREGATION_DISABLED) != 0;
   m_aggregationWatermark = DBGetFieldInt64(result, row, COL_AGGREGATION_WATERMARK);
   m_multiplier = DBGetFieldInt32(result, row, COL_MULTIPLIER);
   m_predictionEngine = DBGetFieldAsString(result, row, COL_NPE_NAME);
   m_aiHint = DBGetFieldAsSharedString(result, row, COL_AI_HINT);
   m_hourlyRetention = DBGetFieldInt32(result, row, COL_HOURLY_RETENTION);
   m_dailyRetention = DBGetFieldInt32(result, row, COL_DAILY_RETENTION);
   m_mappingTableId = DBGetFieldUInt32(result, row, COL_MAPPING_TABLE_ID);
   // With no buffer given, the text comes back in allocated memory that this method has to free.
   // Neither a null nor an empty text reaches the JSON parser, and the item then keeps the profile
   // state it was constructed with.
   char *profile = DBGetFieldUTF8(result, row, COL_ANOMALY_PROFILE, nullptr, 0);
   if ((profile != nullptr) && (*profile != 0))
   {
      // json_loads returns null for text that is not valid JSON, so restoreAnomalyProfile can be
      // handed a null together with the stored time.
      restoreAnomalyProfile(json_loads(profile, 0, nullptr), static_cast<time_t>(DBGetFieldInt64(result, row, COL_ANOMALY_PROFILE_TIMESTAMP)));
   }
   // Stands outside the condition because an empty text was allocated as well.
   MemFree(profile);
}

// Spreads the first polls of a start-up over half of each interval, so
// that items loaded together are not all due in the same second.
void DCObject::delayFirstPoll()
{
   // The item's own interval counts only under the custom schedule type, and a stored 0 or
   // negative one is raised to 1; the other schedule types use the default interval.
   int32_t interval =
       (m_pollingScheduleType == DCI_SCHEDULE_CUSTOM) ? std::max(m_pollingInterval, 1) : static_cast<int32_t>(m_defaultPollingInterval);
   // For an interval of 60 the random number is asked for between 0 and 29, for 10 between 0 and
   // 4. Below 10 seconds m_startTime stays as it was and the item gets no extra delay.
   if (interval >= 10)
      m_startTime = time(nullptr) + GenerateRandomNumber(0, interval / 2 - 1);
}

// A row that cannot be read leaves the item without a previous value.
void DCItem::loadRawValue(db_handle_t *hdb, db_statement_t **statements)
{
   db_result_t *result = selectForItem(hdb, statements, LOAD_SLOT_DCI_RAW_VALUE,
                                       L"SELECT raw_value,last_poll_time,anomaly_detected FROM raw_dci_values WHERE item_id=?");
   if (result == nullptr)
      return;
   // An item whose raw value was never written has no row here; its previous-value fields then
   // stay as constructed, and insertMissingRawValue adds the row on a later save.
   if (DBGetNumRows(result) > 0)
   {
      // Read before the value itself, although it is the second column, because the ItemValue on
      // the next line is built with this timestamp.
      m_prevValueTimestamp = DBGetFieldInt64(result, 0, 1);
      m_prevRawValue = ItemValue(result, 0, 0, Timestamp::fromMilliseconds(m_prevValueTimestamp), false);
      m_anomalyDetected = DBGetFieldInt32(result, 0, 2) != 0;
      // The one stored time serves as the time of the previous value, of the last value and of the
      // last poll, so all three agree after a load.
      m_lastValueTimestamp = m_prevValueTimestamp;
      m_lastPollTime = m_prevValueTimestamp;
   }
   DBFreeResult(result);
}

// The caller holds m_mutex; the texts are copied as they are bound.
void DCItem::bindItemColumns(RowBinder &row) const
{
   // Parameters are matched by position alone, so the calls from here on must follow the order of
   // s_itemColumns: the shared columns first, then datatype, delta_calculation and so on. Swapping
   // two calls of the same type raises no error and stores each value in the other's column.
   // storedRowsDigest runs the same calls, so a column added here enters the digest too.
   bindStoredColumns(row, m_pollingInterval, m_retentionTime);
   row.integer(m_dataType);
   row.integer(m_deltaCalculation);
   row.text(m_unitName, 63);
   row.integer(m_snmpRawValueType);
   row.integer(m_sampleCount);
   row.integer(m_sampleSaveInterval);
   row.unsignedInteger(m_allRearmedEvent);
   row.integer(m_transformedDataType);
   row.text(m_aggregationDisabled ? L"1" : L"0", 1);
   row.time(m_aggregationWatermark);
   row.integer(m_multiplier);
   row.text(m_predictionEngine, 15);
   row.text(m_aiHint, 2000);
   row.integer(m_hourlyRetention);
   row.integer(m_dailyRetention);
   row.unsignedInteger(m_mappingTableId);
   // json_dumps returns a newly allocated string, released below with free as the JSON library's
   // default allocator requires. An item without a profile binds a null, which readItemRow takes
   // as no profile.
   char *profile = (m_anomalyProfile != nullptr) ? json_dumps(m_anomalyProfile, JSON_COMPACT) : nullptr;
   row.utf8Text(profile);
   free(profile);
   row.time(m_anomalyProfileTimestamp);
   // The key, in the position after the columns.
   row.unsignedInteger(m_id);
}

// The raw writer only updates the row; an item that never had one gets it
// here, with the state it has now. The caller holds m_mutex.
bool DCItem::insertMissingRawValue(db_handle_t *hdb) const
{
   // An existing row counts as success and is left untouched, so a repeated save does not
   // overwrite what the raw writer has put there.
   if (IsDatabaseRecordExist(hdb, L"raw_dci_values", L"item_id", m_id))
      return true;
   db_statement_t *statement =
       DBPrepare(hdb, L"INSERT INTO raw_dci_values (item_id,raw_value,last_poll_time,cache_timestamp,anomaly_detected) VALUES (?,?,?,?,?)");
   if (statement == nullptr)
      return false;
   // The cache runs from newest at the front to oldest at the back, so this is the time of the
   // oldest cached value: with values at 3000, 2000 and 1000 it is 1000. A cache that is empty or
   // still filling gives 0.
   int64_t cacheTimestamp = (m_cacheLoaded && !m_cache.empty()) ? m_cache.back()->getTimestamp().asMilliseconds() : 0;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_id);
   // Bound as transient, so the statement keeps its own copy of the text; the flag below is a
   // literal that outlives the statement and can be bound as static.
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, m_prevRawValue.getString(), DB_BIND_TRANSIENT, 255);
   DBBind(statement, 3, DB_SQLTYPE_BIGINT, m_prevValueTimestamp);
   DBBind(statement, 4, DB_SQLTYPE_BIGINT, cacheTimestamp);
   DBBind(statement, 5, DB_SQLTYPE_VARCHAR, m_anomalyDetected ? L"1" : L"0", DB_BIND_STATIC);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success;
}

// Writes the item's row, its thresholds, a missing raw value row and finally what the base class
// saves. The first failure skips the rest. Nothing is rolled back here, so after a false result
// the caller must expect earlier statements to have run on hdb.
bool DCItem::saveToDatabase(db_handle_t *hdb)
{
   DBStatementOwner statement = DBPrepareMerge(hdb, L"items", L"item_id", m_id, s_itemColumns.data());
   if (statement == nullptr)
      return false;
   // Held over the binding and the three writes, so that the item, its thresholds and its raw
   // value are stored from one state. It must be released by hand on every path; no return may be
   // added before the unlock.
   m_mutex.lock();
   RowBinder row(statement.get());
   bindItemColumns(row);
   bool success = DBExecute(statement.get());
   success = success && saveThresholdsToDB(hdb);
   success = success && insertMissingRawValue(hdb);
   m_mutex.unlock();
   // The base class part runs after the unlock and only if the writes above succeeded.
   return success && DCObject::saveToDatabase(hdb);
}

// The raw value's row is not in it: the item's first committed save
// writes the row, and only the item's deletion removes it.
std::optional<uint64_t> DCItem::storedRowsDigest() const
{
   // Runs the bindings of a save into a hash instead of a statement, so the digest follows the
   // values that would be written. The lock keeps item and thresholds from changing between the
   // steps.
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   uint64_t digest = DB_DIGEST_START;
   RowBinder row(&digest);
   bindItemColumns(row);
   // A null list means no thresholds and adds nothing to the digest.
   for (int i = 0; m_thresholds != nullptr && i < m_thresholds->size(); i++)
   {
      const Threshold *threshold = m_thresholds->get(i);
      // Each threshold continues from the digest of the one before it and binds its index as well,
      // so changing the order of thresholds counts as a change even when their contents are equal.
      digest = DBDigestOfBinding([threshold, i](db_statement_t *statement) { threshold->bindColumns(statement, static_cast<uint32_t>(i)); },
                                 digest);
   }
   return sideRowsDigest(digest);
}

// The writers' own deletion of the raw value stays: a raw value they hold
// for the item would otherwise bring its row back.
bool DCItem::deleteRows(db_handle_t *hdb) const
{
   // The chain stops at the first delete that fails and returns false, leaving the later tables
   // untouched.
   return DCObject::deleteRows(hdb) && ExecuteQueryOnObject(hdb, m_id, L"DELETE FROM items WHERE item_id=?") &&
          ExecuteQueryOnObject(hdb, m_id, L"DELETE FROM thresholds WHERE item_id=?") &&
          ExecuteQueryOnObject(hdb, m_id, L"DELETE FROM raw_dci_values WHERE item_id=?") &&
          ExecuteQueryOnObject(hdb, m_id, L"DELETE FROM dci_sample_attributes WHERE item_id=?");
}

// The related object loses its value first, then the rows go, then the raw writer is told to
// delete, and the collected values are left for last because that step depends on the owner still
// existing.
void DCItem::deleteFromDatabase()
{
   clearInterfaceUtilization();
   DCObject::deleteFromDatabase();
   QueueRawDciDataDelete(m_id);
   // TimescaleDB drops collected data by age alone.
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   // The owner is held weakly and may be gone, in which case no cleanup is scheduled. The
   // isDataCollectionTarget test has to come before the cast, which does no checking of its own.
   if ((owner != nullptr) && owner->isDataCollectionTarget() && (g_dbSyntax != DB_SYNTAX_TSDB))
      static_cast<DataCollectionTarget *>(owner.get())->scheduleItemDataCleanup(m_id);
}

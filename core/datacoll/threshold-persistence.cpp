// A threshold's row in table thresholds: its definition and the run-time
// state that must survive a restart.
#include "ovcore-datacoll-threshold.h"

#include "ovcore-kernel-db-merge.h"
#include "ovcore-datacoll-item.h"

#include <ovdb.h>
#include <ovlog.h>

// Moves a threshold between its object and its database row. One constructor builds the whole
// object from a row of THRESHOLD_LOAD_QUERY, saveToDB writes the whole row back through
// bindColumns, and loadRuntimeState replaces only the run-time state of an existing object.
// Columns are matched purely by position, so three pairs must change together: the load query with
// ThresholdColumn, s_thresholdColumns with bindColumns, and THRESHOLD_STATE_QUERY with the numbers
// in loadRuntimeState.
static constexpr size_t LAST_EVENT_MESSAGE_FIELD_LENGTH = 2000;
static constexpr int CHECKED_VALUE_FIELD_SIZE = 256;

// Columns of the load statement, in its order.
enum ThresholdColumn
{
   // The values count on from 0 to 20, one for each selected column. A column added in the middle
   // of the query needs its name at the same place here, or every later field is read from its
   // neighbour.
   TC_ID = 0,
   TC_FIRE_VALUE,
   TC_REARM_VALUE,
   TC_FUNCTION,
   TC_OPERATION,
   TC_SAMPLE_COUNT,
   TC_SCRIPT,
   TC_EVENT_CODE,
   TC_CURRENT_STATE,
   TC_REARM_EVENT_CODE,
   TC_REPEAT_INTERVAL,
   TC_CURRENT_SEVERITY,
   TC_LAST_EVENT_TIMESTAMP,
   TC_MATCH_COUNT,
   TC_STATE_BEFORE_MAINT,
   TC_LAST_CHECKED_VALUE,
   TC_LAST_EVENT_MESSAGE,
   TC_IS_DISABLED,
   TC_DEACTIVATION_SAMPLE_COUNT,
   TC_CLEAR_MATCH_COUNT,
   TC_REGENERATE_ON_VALUE_CHANGE
};

// Selects the thresholds of one item. The sort key is the sequence number given to saveToDB, so an
// item gets its thresholds back in the order they were saved in.
const wchar_t THRESHOLD_LOAD_QUERY[] =
    L"SELECT threshold_id,fire_value,rearm_value,check_function,check_operation,sample_count,script,event_code,current_state,"
    L"rearm_event_code,repeat_interval,current_severity,last_event_timestamp,match_count,state_before_maint,last_checked_value,"
    L"last_event_message,is_disabled,deactivation_sample_count,clear_match_count,regenerate_on_value_change FROM thresholds "
    L"WHERE item_id=? ORDER BY sequence_number";

// There is no condition and no order: ReloadThresholdStates reads all thresholds in one go and
// finds each one's row through a map keyed by column 0.
const wchar_t THRESHOLD_STATE_QUERY[] =
    L"SELECT threshold_id,current_state,current_severity,last_event_timestamp,match_count,state_before_maint,last_checked_value,"
    L"last_event_message,clear_match_count FROM thresholds";

// The 22 names match parameters 1 to 22 of bindColumns. The order is not that of the load query:
// state_before_maint is 11th here but 15th there. The key threshold_id is not in the list, and the
// null pointer ends it.
static const wchar_t *const s_thresholdColumns[] = {L"item_id",
                                                    L"fire_value",
                                                    L"rearm_value",
                                                    L"check_function",
                                                    L"check_operation",
                                                    L"sample_count",
                                                    L"script",
                                                    L"event_code",
                                                    L"sequence_number",
                                                    L"current_state",
                                                    L"state_before_maint",
                                                    L"rearm_event_code",
                                                    L"repeat_interval",
                                                    L"current_severity",
                                                    L"last_event_timestamp",
                                                    L"match_count",
                                                    L"last_checked_value",
                                                    L"last_event_message",
                                                    L"is_disabled",
                                                    L"deactivation_sample_count",
                                                    L"clear_match_count",
                                                    L"regenerate_on_value_change",
                                                    nullptr};

// Any number other than 0 counts as set. This serves both kinds of flag column: current_state is
// bound as an integer, the other flags as the texts "1" and "0".
static bool IsSetFlag(db_result_t *result, int row, int column)
{
   return DBGetFieldInt32(result, row, column) != 0;
}

// Cuts the text to the length bindColumns allows for it, so a stored message of 2100 characters
// comes back as its first 2000.
static String LastEventMessage(db_result_t *result, int row, int column)
{
   return DBGetFieldAsString(result, row, column).left(LAST_EVENT_MESSAGE_FIELD_LENGTH);
}

// Expects a row of THRESHOLD_LOAD_QUERY. The value, script and sample count go through their
// setters, so what those derive or limit holds for loaded thresholds too; the state fields are set
// directly and nothing is written back.
Threshold::Threshold(db_result_t *result, int row, const DCItem *dci)
{
   // The item link and the identifier come first, because the sample count warning and a script
   // error reported by setScript name the target, item and threshold.
   associate(dci);
   m_id = DBGetFieldUInt32(result, row, TC_ID);
   setValue(DBGetFieldAsString(result, row, TC_FIRE_VALUE).cstr());
   m_function = static_cast<uint8_t>(DBGetFieldInt32(result, row, TC_FUNCTION));
   m_operation = static_cast<uint8_t>(DBGetFieldInt32(result, row, TC_OPERATION));
   int32_t sampleCount = DBGetFieldInt32(result, row, TC_SAMPLE_COUNT);
   // A threshold on the last value needs at least one sample, so 0 or -3 becomes 1 here. For other
   // functions 0 stays 0. The test needs m_function, which is therefore read before it.
   if ((m_function == F_LAST) && (sampleCount <= 0))
      sampleCount = 1;
   // Older servers stored any count a client gave; the column holds it signed.
   uint32_t storedCount = static_cast<uint32_t>(sampleCount);
   // A negative count of another function ends up here as well: -1 becomes 4294967295 as an
   // unsigned number. This branch only logs; the cut itself is made by setSampleCount.
   if (storedCount > MAX_THRESHOLD_SAMPLE_COUNT)
      ovlog_write_tag(OVLOG_WARNING, L"dc.thresholds", L"Threshold %u of DCI %u: stored sample count %u read as %u", m_id, m_itemId,
                      storedCount, MAX_THRESHOLD_SAMPLE_COUNT);
   setSampleCount(storedCount);
   String script = DBGetFieldAsString(result, row, TC_SCRIPT);
   setScript(script.cstr());
   m_eventCode = DBGetFieldUInt32(result, row, TC_EVENT_CODE);
   m_isReached = IsSetFlag(result, row, TC_CURRENT_STATE);
   m_rearmEventCode = DBGetFieldUInt32(result, row, TC_REARM_EVENT_CODE);
   m_repeatInterval = DBGetFieldInt32(result, row, TC_REPEAT_INTERVAL);
   m_currentSeverity = static_cast<uint8_t>(DBGetFieldInt32(result, row, TC_CURRENT_SEVERITY));
   m_lastEventTimestamp = static_cast<time_t>(DBGetFieldInt64(result, row, TC_LAST_EVENT_TIMESTAMP));
   m_numMatches = DBGetFieldInt32(result, row, TC_MATCH_COUNT);
   m_wasReachedBeforeMaint = IsSetFlag(result, row, TC_STATE_BEFORE_MAINT);
   // The row has no time for this value, so it is restored with a default timestamp.
   m_lastCheckedValue = ItemValue(result, row, TC_LAST_CHECKED_VALUE, Timestamp(), false);
   m_lastEventMessage = LastEventMessage(result, row, TC_LAST_EVENT_MESSAGE);
   m_disabled = IsSetFlag(result, row, TC_IS_DISABLED);
   int32_t deactivationSampleCount = DBGetFieldInt32(result, row, TC_DEACTIVATION_SAMPLE_COUNT);
   // At least one clear sample is needed to rearm: 0 or a negative number becomes 1, while 3 stays
   // 3.
   m_deactivationSampleCount = (deactivationSampleCount <= 0) ? 1 : deactivationSampleCount;
   m_numClearMatches = DBGetFieldInt32(result, row, TC_CLEAR_MATCH_COUNT);
   m_regenerateOnValueChange = IsSetFlag(result, row, TC_REGENERATE_ON_VALUE_CHANGE);
}

// Parameters 1 to 22 follow s_thresholdColumns. Each bound text is a member's own or a literal,
// not a temporary, so it still exists when saveToDB executes the statement.
void Threshold::bindColumns(db_statement_t *statement, uint32_t sequenceNumber) const
{
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, m_itemId);
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, m_value.getString(), DB_BIND_STATIC);
   DBBind(statement, 3, DB_SQLTYPE_VARCHAR, L"", DB_BIND_STATIC);
   DBBind(statement, 4, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_function));
   DBBind(statement, 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_operation));
   DBBind(statement, 6, DB_SQLTYPE_INTEGER, m_sampleCount);
   DBBind(statement, 7, DB_SQLTYPE_TEXT, m_scriptSource.cstr(), DB_BIND_STATIC);
   DBBind(statement, 8, DB_SQLTYPE_INTEGER, m_eventCode);
   // The threshold does not know its place among its item's thresholds; the caller supplies it.
   DBBind(statement, 9, DB_SQLTYPE_INTEGER, sequenceNumber);
   DBBind(statement, 10, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_isReached ? 1 : 0));
   DBBind(statement, 11, DB_SQLTYPE_VARCHAR, m_wasReachedBeforeMaint ? L"1" : L"0", DB_BIND_STATIC);
   DBBind(statement, 12, DB_SQLTYPE_INTEGER, m_rearmEventCode);
   DBBind(statement, 13, DB_SQLTYPE_INTEGER, m_repeatInterval);
   DBBind(statement, 14, DB_SQLTYPE_INTEGER, static_cast<int32_t>(m_currentSeverity));
   DBBind(statement, 15, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_lastEventTimestamp));
   DBBind(statement, 16, DB_SQLTYPE_INTEGER, m_numMatches);
   // At most 255 characters of the value are meant for the column, one less than the field size.
   DBBind(statement, 17, DB_SQLTYPE_VARCHAR, m_lastCheckedValue.getString(), DB_BIND_STATIC, CHECKED_VALUE_FIELD_SIZE - 1);
   DBBind(statement, 18, DB_SQLTYPE_VARCHAR, m_lastEventMessage.cstr(), DB_BIND_STATIC, static_cast<int>(LAST_EVENT_MESSAGE_FIELD_LENGTH));
   DBBind(statement, 19, DB_SQLTYPE_VARCHAR, m_disabled ? L"1" : L"0", DB_BIND_STATIC);
   DBBind(statement, 20, DB_SQLTYPE_INTEGER, m_deactivationSampleCount);
   DBBind(statement, 21, DB_SQLTYPE_INTEGER, m_numClearMatches);
   DBBind(statement, 22, DB_SQLTYPE_VARCHAR, m_regenerateOnValueChange ? L"1" : L"0", DB_BIND_STATIC);
   // The key comes after all listed columns, hence number 23 for 22 names. A new column moves it
   // up by one.
   DBBind(statement, 23, DB_SQLTYPE_INTEGER, m_id);
}

// Writes definition and run-time state together, whether or not the row exists yet. The result is
// false without an identifier, when the statement can't be prepared, or when the database refuses
// it.
bool Threshold::saveToDB(db_handle_t *hdb, uint32_t sequenceNumber) const
{
   // A threshold made while the database refused its identifier: under 0
   // it would overwrite every other such threshold.
   if (m_id == 0)
      return false;
   DBStatementOwner statement = DBPrepareMerge(hdb, L"thresholds", L"threshold_id", m_id, s_thresholdColumns);
   if (statement == nullptr)
      return false;
   bindColumns(statement.get(), sequenceNumber);
   return DBExecute(statement.get());
}

// A row of THRESHOLD_STATE_QUERY.
void Threshold::loadRuntimeState(db_result_t *result, int row)
{
   // Numbering starts at 1 because column 0 holds the identifier by which the row was found. The
   // definition is left alone, so the script is not compiled again.
   m_isReached = IsSetFlag(result, row, 1);
   m_currentSeverity = static_cast<uint8_t>(DBGetFieldInt32(result, row, 2));
   m_lastEventTimestamp = static_cast<time_t>(DBGetFieldInt64(result, row, 3));
   m_numMatches = DBGetFieldInt32(result, row, 4);
   m_wasReachedBeforeMaint = IsSetFlag(result, row, 5);
   m_lastCheckedValue = ItemValue(result, row, 6, Timestamp(), false);
   m_lastEventMessage = LastEventMessage(result, row, 7);
   // With the counter restored, a run of clear samples goes on where the row left it: with 2
   // stored and 3 needed, the next clear sample rearms the threshold.
   m_numClearMatches = DBGetFieldInt32(result, row, 8);
}

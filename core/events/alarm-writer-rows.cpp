// A batch goes to the database in one transaction, on PostgreSQL as one
// pipeline, so thousands of alarm changes a second cost a few round trips.
// Only when that fails is the batch written again row by row, each row in a
// savepoint, which tells the refused rows from the others.
#include "alarm-writer-rows.h"

#include "ovcore-events-alarm-row-queue.h"
#include "ovcore-kernel-ha-journal.h"

#include <ovlog.h>

#include <unordered_set>

static const wchar_t ALARM_WRITER_DEBUG_TAG[] = L"alarm";

// BindInsert fills these 30 placeholders by position, so a column added or moved here needs the
// same change there, and every later position shifts with it.
static const wchar_t ALARM_INSERT_STATEMENT[] =
   L"INSERT INTO alarms (alarm_id,parent_alarm_id,creation_time,last_change_time,source_object_id,zone_uin,source_event_code,"
   L"message,original_severity,current_severity,alarm_key,alarm_state,ack_by,resolved_by,hd_state,hd_ref,repeat_count,term_by,"
   L"timeout,timeout_event,source_event_id,ack_timeout,dci_id,alarm_category_ids,rule_guid,rule_description,event_tags,"
   L"rca_script_name,impact,last_state_change_time) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// Creation time, zone, source event code and ID, original severity and alarm key are not in the
// SET list: they keep the values the insert gave them.
static const wchar_t ALARM_UPDATE_STATEMENT[] =
   L"UPDATE alarms SET alarm_state=?,ack_by=?,term_by=?,last_change_time=?,current_severity=?,repeat_count=?,hd_state=?,hd_ref=?,"
   L"timeout=?,timeout_event=?,message=?,resolved_by=?,ack_timeout=?,source_object_id=?,dci_id=?,alarm_category_ids=?,rule_guid=?,"
   L"rule_description=?,event_tags=?,parent_alarm_id=?,rca_script_name=?,impact=?,last_state_change_time=? WHERE alarm_id=?";

static const wchar_t ALARM_DELETE_STATEMENT[] = L"DELETE FROM alarms WHERE alarm_id=?";

// Column lengths of table alarms.
static const int ALARM_MESSAGE_COLUMN = 2000;
// Both binders share these limits, so a changed column length in the schema needs one edit here.
// The category list has no limit here because it is bound as TEXT.
static const int ALARM_KEY_COLUMN = 256;
static const int ALARM_HD_REF_COLUMN = 64;
static const int ALARM_RULE_DESCRIPTION_COLUMN = 255;
static const int ALARM_EVENT_TAGS_COLUMN = 2000;
static const int ALARM_RCA_SCRIPT_COLUMN = 256;
static const int ALARM_IMPACT_COLUMN = 1000;

// User IDs are stored signed, so nobody (0xFFFFFFFF) reads back as -1.
static void BindSigned(db_statement_t *stmt, int pos, uint32_t value)
{
   // As an unsigned number 0xFFFFFFFF is 4294967295, beyond the 2147483647 a signed 32-bit integer
   // can hold; the cast turns it into -1.
   DBBind(stmt, pos, DB_SQLTYPE_INTEGER, static_cast<int32_t>(value));
}

static void BindText(db_statement_t *stmt, int pos, const SharedString &text, int columnLength)
{
   // The pointer is the request's own buffer, so the request must stay alive and unchanged until
   // the statement has run. The writer thread deletes requests only after write() has returned.
   DBBind(stmt, pos, DB_SQLTYPE_VARCHAR, text.cstr(), DB_BIND_STATIC, columnLength);
}

static void BindRuleGuid(db_statement_t *stmt, int pos, const uuid &guid)
{
   // Both branches bind the position, so the statement never runs with this parameter left over
   // from the previous row.
   if (guid.isNull())
      DBBind(stmt, pos, DB_SQLTYPE_VARCHAR, L"", DB_BIND_STATIC);
   else
      DBBind(stmt, pos, DB_SQLTYPE_VARCHAR, guid);
}

static void BindInsert(db_statement_t *stmt, const AlarmDbWriteRequest &r)
{
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, r.alarmId);
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, r.parentAlarmId);
   DBBind(stmt, 3, DB_SQLTYPE_BIGINT, r.creationTime);
   DBBind(stmt, 4, DB_SQLTYPE_BIGINT, r.lastChangeTime);
   DBBind(stmt, 5, DB_SQLTYPE_INTEGER, r.sourceObjectId);
   DBBind(stmt, 6, DB_SQLTYPE_INTEGER, r.zoneUIN);
   DBBind(stmt, 7, DB_SQLTYPE_INTEGER, r.eventCode);
   BindText(stmt, 8, r.message, ALARM_MESSAGE_COLUMN);
   BindSigned(stmt, 9, r.originalSeverity);
   BindSigned(stmt, 10, r.currentSeverity);
   BindText(stmt, 11, r.key, ALARM_KEY_COLUMN);
   BindSigned(stmt, 12, r.state);
   BindSigned(stmt, 13, r.ackByUser);
   BindSigned(stmt, 14, r.resolvedByUser);
   BindSigned(stmt, 15, r.helpDeskState);
   BindText(stmt, 16, r.helpDeskRef, ALARM_HD_REF_COLUMN);
   DBBind(stmt, 17, DB_SQLTYPE_INTEGER, r.repeatCount);
   BindSigned(stmt, 18, r.termByUser);
   DBBind(stmt, 19, DB_SQLTYPE_INTEGER, r.timeout);
   DBBind(stmt, 20, DB_SQLTYPE_INTEGER, r.timeoutEvent);
   DBBind(stmt, 21, DB_SQLTYPE_BIGINT, r.sourceEventId);
   DBBind(stmt, 22, DB_SQLTYPE_BIGINT, r.ackTimeout);
   DBBind(stmt, 23, DB_SQLTYPE_INTEGER, r.dciId);
   DBBind(stmt, 24, DB_SQLTYPE_TEXT, r.categories.cstr(), DB_BIND_STATIC);
   BindRuleGuid(stmt, 25, r.ruleGuid);
   BindText(stmt, 26, r.ruleDescription, ALARM_RULE_DESCRIPTION_COLUMN);
   BindText(stmt, 27, r.eventTags, ALARM_EVENT_TAGS_COLUMN);
   BindText(stmt, 28, r.rcaScriptName, ALARM_RCA_SCRIPT_COLUMN);
   BindText(stmt, 29, r.impact, ALARM_IMPACT_COLUMN);
   DBBind(stmt, 30, DB_SQLTYPE_BIGINT, r.lastStateChangeTime);
}

// The positions follow the SET list and differ from those of BindInsert: the message is 11 here
// and 8 there.
static void BindUpdate(db_statement_t *stmt, const AlarmDbWriteRequest &r)
{
   BindSigned(stmt, 1, r.state);
   BindSigned(stmt, 2, r.ackByUser);
   BindSigned(stmt, 3, r.termByUser);
   DBBind(stmt, 4, DB_SQLTYPE_BIGINT, r.lastChangeTime);
   BindSigned(stmt, 5, r.currentSeverity);
   DBBind(stmt, 6, DB_SQLTYPE_INTEGER, r.repeatCount);
   BindSigned(stmt, 7, r.helpDeskState);
   BindText(stmt, 8, r.helpDeskRef, ALARM_HD_REF_COLUMN);
   DBBind(stmt, 9, DB_SQLTYPE_INTEGER, r.timeout);
   DBBind(stmt, 10, DB_SQLTYPE_INTEGER, r.timeoutEvent);
   BindText(stmt, 11, r.message, ALARM_MESSAGE_COLUMN);
   BindSigned(stmt, 12, r.resolvedByUser);
   DBBind(stmt, 13, DB_SQLTYPE_BIGINT, r.ackTimeout);
   DBBind(stmt, 14, DB_SQLTYPE_INTEGER, r.sourceObjectId);
   DBBind(stmt, 15, DB_SQLTYPE_INTEGER, r.dciId);
   DBBind(stmt, 16, DB_SQLTYPE_TEXT, r.categories.cstr(), DB_BIND_STATIC);
   BindRuleGuid(stmt, 17, r.ruleGuid);
   BindText(stmt, 18, r.ruleDescription, ALARM_RULE_DESCRIPTION_COLUMN);
   BindText(stmt, 19, r.eventTags, ALARM_EVENT_TAGS_COLUMN);
   DBBind(stmt, 20, DB_SQLTYPE_INTEGER, r.parentAlarmId);
   BindText(stmt, 21, r.rcaScriptName, ALARM_RCA_SCRIPT_COLUMN);
   BindText(stmt, 22, r.impact, ALARM_IMPACT_COLUMN);
   DBBind(stmt, 23, DB_SQLTYPE_BIGINT, r.lastStateChangeTime);
   // The key comes last because WHERE follows the 23 assignments.
   DBBind(stmt, 24, DB_SQLTYPE_INTEGER, r.alarmId);
}

static bool IsTermination(const AlarmDbWriteRequest &request)
{
   // The state is compared under the mask, since the field can carry further bits that would make
   // a plain comparison fail.
   return (request.kind == ALARM_WRITE_UPDATE) && ((request.state & ALARM_STATE_MASK) == ALARM_STATE_TERMINATED);
}

// Through the background SQL writer, behind the rows of the alarm it was
// given before, so none of them is left behind.
static void QueueAlarmRowsDeletion(uint32_t alarmId, const wchar_t *query)
{
   static const int sqlTypes[] = {DB_SQLTYPE_INTEGER};
   String id = String::format(L"%u", alarmId);
   const wchar_t *values[] = {id.cstr()};
   QueueAlarmRowRequest(query, 1, sqlTypes, values);
}

// A terminated alarm keeps its row but loses its event list; a deleted one
// loses its state changes too.
static void DropRowsOfWritten(const AlarmDbWriteRequest &request)
{
   // Called only after the commit, since these deletions run outside the writer's transaction and
   // a rollback could not bring the rows back. A deletion of alarm 7 queues both statements, an
   // update that terminates it only the first.
   if (IsTermination(request) || (request.kind == ALARM_WRITE_DELETE))
      QueueAlarmRowsDeletion(request.alarmId, L"DELETE FROM alarm_events WHERE alarm_id=?");
   if (request.kind == ALARM_WRITE_DELETE)
      QueueAlarmRowsDeletion(request.alarmId, L"DELETE FROM alarm_state_changes WHERE alarm_id=?");
}

static bool AppendJournal(db_handle_t *hdb, const AlarmDbWriteRequest &request)
{
   // Inserts and updates are journalled alike as written; only a deletion has a change type of its
   // own.
   HAJournalChangeType change = (request.kind == ALARM_WRITE_DELETE) ? HA_JOURNAL_ALARM_DELETED : HA_JOURNAL_ALARM_WRITTEN;
   return HAJournalAppend(hdb, HA_JOURNAL_ENTITY_ALARM, change, request.alarmId, 0);
}

// The connection is held for the writer's whole life, because the prepared statements belong to
// it. They are prepared at the first write.
AlarmRowWriter::AlarmRowWriter() : m_hdb(DBConnectionPoolAcquireConnection()), m_insert(nullptr), m_update(nullptr), m_delete(nullptr) {}

AlarmRowWriter::~AlarmRowWriter()
{
   // The statements go before the connection they were prepared on is given back to the pool.
   forgetStatements();
   DBConnectionPoolReleaseConnection(m_hdb);
}

// A lost connection comes back with new driver statements, so after a
// failure the statements are prepared again.
void AlarmRowWriter::forgetStatements()
{
   DBFreeStatement(m_insert);
   DBFreeStatement(m_update);
   DBFreeStatement(m_delete);
   m_insert = nullptr;
   m_update = nullptr;
   m_delete = nullptr;
}

// Prepares only what is missing, so after a successful batch this costs nothing. If one of the
// three fails, write() drops the others too and the next call starts afresh.
bool AlarmRowWriter::prepare()
{
   if (m_insert == nullptr)
      m_insert = DBPrepare(m_hdb, ALARM_INSERT_STATEMENT, true);
   if (m_update == nullptr)
      m_update = DBPrepare(m_hdb, ALARM_UPDATE_STATEMENT, true);
   if (m_delete == nullptr)
      m_delete = DBPrepare(m_hdb, ALARM_DELETE_STATEMENT, true);
   return (m_insert != nullptr) && (m_update != nullptr) && (m_delete != nullptr);
}

// Needs a successful prepare() first, as the statement pointers are not checked here. Each
// statement is shared by all requests of its kind, so every parameter is bound anew for each one.
bool AlarmRowWriter::execute(const AlarmDbWriteRequest &request, bool pipelined, wchar_t *errorText)
{
   db_statement_t *stmt;
   switch (request.kind)
   {
   case ALARM_WRITE_INSERT:
      stmt = m_insert;
      BindInsert(stmt, request);
      break;
   case ALARM_WRITE_DELETE:
      stmt = m_delete;
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, request.alarmId);
      break;
   default:
      stmt = m_update;
      BindUpdate(stmt, request);
      break;
   }
   // In a pipeline, true here does not yet mean the row was accepted; that is settled by
   // DBEndPipeline in writeAll.
   return pipelined ? DBExecutePipelined(stmt, errorText) : DBExecuteEx(stmt, errorText);
}

bool AlarmRowWriter::write(const std::vector<AlarmDbWriteRequest *> &requests, std::vector<RefusedAlarmWrite> *refused)
{
   if (!prepare())
   {
      forgetStatements();
      return false;
   }
   // writeEach runs only when writeAll has failed and rolled back, so no row is written twice.
   if (writeAll(requests) || writeEach(requests, refused))
   {
      // Requests are told apart by pointer, not by alarm ID: if the deletion of alarm 7 is written
      // and a later insert of 7 refused, the rows of the deleted alarm must still go.
      std::unordered_set<const AlarmDbWriteRequest *> notWritten;
      for (const RefusedAlarmWrite &entry : *refused)
         notWritten.insert(entry.request);
      for (const AlarmDbWriteRequest *request : requests)
         if (notWritten.count(request) == 0)
            DropRowsOfWritten(*request);
      return true;
   }
   // writeEach may have listed refusals before its commit failed. The caller repeats the whole
   // batch with the same vector, so entries left in it would be handled twice.
   refused->clear();
   forgetStatements();
   return false;
}

// All or nothing: the first failure ends the loops, and rows and journal records are rolled back
// together.
bool AlarmRowWriter::writeAll(const std::vector<AlarmDbWriteRequest *> &requests)
{
   if (!DBBegin(m_hdb))
      return false;
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   bool written = true;
   for (size_t i = 0; (i < requests.size()) && written; i++)
      written = execute(*requests[i], true, errorText);
   // The call stands left of && so that the pipeline is ended even after a failed row; the
   // connection must leave it before the rollback and the row-by-row attempt.
   written = DBEndPipeline(m_hdb, errorText) && written;
   // Journal records follow once all rows are accepted, in the same transaction, so neither is
   // committed without the other.
   for (size_t i = 0; (i < requests.size()) && written; i++)
      written = AppendJournal(m_hdb, *requests[i]);
   if (written && DBCommit(m_hdb))
      return true;
   DBRollback(m_hdb);
   ovlog_debug_tag(ALARM_WRITER_DEBUG_TAG, 6, L"Alarm batch of %d not written (%ls), writing row by row", static_cast<int>(requests.size()),
                   errorText);
   return false;
}

// True means the transaction was committed, even if some or all requests ended up in refused.
bool AlarmRowWriter::writeEach(const std::vector<AlarmDbWriteRequest *> &requests, std::vector<RefusedAlarmWrite> *refused)
{
   if (!DBBegin(m_hdb))
      return false;
   std::unordered_set<uint32_t> heldBack;
   for (AlarmDbWriteRequest *request : requests)
   {
      // A later row of an alarm builds on the earlier one. With rows for alarms 7, 7 and 9 and the
      // first refused, the second 7 is not tried and 9 is still written.
      if (heldBack.count(request->alarmId) != 0)
      {
         // The empty text is a signal: HoldRefused in the writer counts a failure only for entries
         // with a text, so one refusal is not counted twice.
         refused->push_back({request, std::wstring()});
         continue;
      }
      // Cleared for each request, so that the text of an earlier refusal is not reported for this
      // one.
      wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
      // Row and journal record share the savepoint, so a refused record takes its row back as
      // well. PostgreSQL would otherwise reject every further statement of the transaction after
      // one error.
      bool written = DBWriteInSavepoint(m_hdb, [&] { return execute(*request, false, errorText) && AppendJournal(m_hdb, *request); });
      if (written)
         continue;
      ovlog_debug_tag(ALARM_WRITER_DEBUG_TAG, 6, L"Failed to write alarm %u to database", request->alarmId);
      heldBack.insert(request->alarmId);
      // The error must not be empty here: HoldRefused would take the entry for one merely held
      // back and set no new retry time for the alarm.
      refused->push_back({request, (errorText[0] != 0) ? errorText : L"journal record refused"});
   }
   if (DBCommit(m_hdb))
      return true;
   DBRollback(m_hdb);
   return false;
}

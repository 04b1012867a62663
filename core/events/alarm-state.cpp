// Acknowledgement, resolution, termination and deletion of alarms by ID, by
// a list of IDs, by key or key pattern, by data collection item and by
// help-desk reference.
#include "alarm-list.h"
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-config-tools-helpdesk.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-event.h"
#include "ovcore-events.h"
#include "ovcore-kernel-ha-journal.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-kernel-generic-client-session.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovregex.h>
#include <ovthreadpool.h>

#include <algorithm>

#define ALARM_STATE_DEBUG_TAG L"alarm"

// User 0 stands for a change made without a client session, as by scripts, events and background
// tasks.
static uint32_t SessionUser(GenericClientSession *session)
{
   return (session != nullptr) ? session->getUserId() : 0;
}

// The pointer belongs to the object. Callers pass a temporary shared pointer and use the name
// within the same expression; keeping the name longer would need a shared pointer held beside it.
static const wchar_t *ObjectName(const std::shared_ptr<NetObj> &object)
{
   return (object != nullptr) ? object->getName() : L"";
}

// An open help-desk issue holds the alarm unless the setting says otherwise.
static bool HeldByHelpdesk(const Alarm *alarm)
{
   // The setting is read only when the issue is open, because && stops at the first false operand.
   return alarm->getHelpDeskState() == ALARM_HELPDESK_OPEN && !ConfigReadBoolean(L"Alarms.IgnoreHelpdeskState", false);
}

// Runs on a pool thread, so it owns its copy of the ID list. The lock is taken anew for each
// alarm, which lets other threads at the list in between, and each ID is looked up again since its
// alarm may have gone meanwhile. Passing true carries the change on to the next level of
// subordinates.
static void AcknowledgeSubordinates(std::vector<uint32_t> ids, bool sticky, uint32_t ackTimeoutSeconds)
{
   ovlog_debug_tag(ALARM_STATE_DEBUG_TAG, 5, L"Processing background alarm acknowledgment");
   for (uint32_t id : ids)
   {
      AlarmListLock lock;
      Alarm *alarm = g_alarmList.find(id);
      if (alarm != nullptr)
         alarm->acknowledge(nullptr, sticky, ackTimeoutSeconds, true);
   }
}

// The caller must hold the list lock, as the lookup functions and AcknowledgeSubordinates do,
// because the alarm's fields are changed here without further locking.
uint32_t Alarm::acknowledge(GenericClientSession *session, bool sticky, uint32_t ackTimeoutSeconds, bool includeSubordinates)
{
   // An alarm that is acknowledged or resolved already is left untouched, and its subordinates are
   // not visited either.
   if (getStateCode() != ALARM_STATE_OUTSTANDING)
      return RCC_ALARM_NOT_OUTSTANDING;
   if (session != nullptr)
      session->writeAuditLog(L"OBJECTS", true, m_sourceObject, L"Acknowledged alarm %u (%ls) on object %ls", m_alarmId, m_message.cstr(),
                             ObjectName(FindObjectById(m_sourceObject)));
   // Read before m_state is overwritten, because the state change log needs both the old and the
   // new state.
   int previousState = getStateCode();
   time_t now = GetAlarmClockTime();
   // The time-out is stored as a point in time: at 1000 with 300 seconds it becomes 1300. Zero
   // stays zero and means none. The watchdog acts on it only while the alarm is sticky.
   m_ackTimeout = (ackTimeoutSeconds != 0) ? now + ackTimeoutSeconds : 0;
   m_state = static_cast<uint8_t>(ALARM_STATE_ACKNOWLEDGED | (sticky ? ALARM_STATE_STICKY : 0));
   m_ackByUser = SessionUser(session);
   m_lastChangeTime = now;
   NotifyAlarmChange(NOTIFY_ALARM_CHANGED, this);
   updateStateChangeLog(previousState, m_ackByUser);
   updateInDatabase();
   executeHookScript();
   // The subordinates are left to the thread pool, whose task takes the list lock itself for each
   // of them.
   if (includeSubordinates && !m_subordinateAlarms.empty())
      ThreadPoolExecute(g_mainThreadPool, AcknowledgeSubordinates, m_subordinateAlarms, sticky, ackTimeoutSeconds);
   return RCC_SUCCESS;
}

uint32_t AckAlarmById(uint32_t alarmId, GenericClientSession *session, bool sticky, uint32_t ackTimeoutSeconds, bool includeSubordinates)
{
   AlarmListLock lock;
   Alarm *alarm = g_alarmList.find(alarmId);
   return (alarm != nullptr) ? alarm->acknowledge(session, sticky, ackTimeoutSeconds, includeSubordinates) : RCC_INVALID_ALARM_ID;
}

// Subordinate alarms are not touched on this path.
uint32_t AckAlarmByHDRef(const wchar_t *hdRef, GenericClientSession *session, bool sticky, uint32_t ackTimeoutSeconds)
{
   AlarmListLock lock;
   Alarm *alarm = g_alarmList.findByHelpDeskRef(hdRef);
   return (alarm != nullptr) ? alarm->acknowledge(session, sticky, ackTimeoutSeconds, false) : RCC_INVALID_ALARM_ID;
}

// Runs on a pool thread with its own copy of the IDs. The last argument is true, so each level of
// subordinates queues the next one.
static void ResolveSubordinates(std::vector<uint32_t> ids, bool terminate)
{
   ovlog_debug_tag(ALARM_STATE_DEBUG_TAG, 5, L"Processing background alarm %ls", terminate ? L"termination" : L"resolution");
   // ResolveAlarmsById writes to both lists without testing the pointers, so they must be supplied
   // even though the failures are dropped here.
   std::vector<uint32_t> failedIds, failureCodes;
   ResolveAlarmsById(ids, &failedIds, &failureCodes, nullptr, terminate, true);
}

// Changes the alarm only. The caller holds the list lock, has already decided about the state and
// the help desk, and takes a terminated alarm off the list and out of the severity index
// afterwards.
void Alarm::resolve(uint32_t userId, Event *event, bool terminate, bool notify, bool includeSubordinates)
{
   if (includeSubordinates && !m_subordinateAlarms.empty())
      ThreadPoolExecute(g_mainThreadPool, ResolveSubordinates, m_subordinateAlarms, terminate);
   // Only the message is new; the key and the alarm ID are set again to the values the event
   // already has.
   if (event != nullptr)
      event->setLastAlarm(event->getLastAlarmKey().cstrOrNull(), m_message.cstr(), event->getLastAlarmId());

   int previousState = getStateCode();
   // The two users are kept in separate fields, so terminating a resolved alarm does not overwrite
   // who resolved it.
   if (terminate)
      m_termByUser = userId;
   else
      m_resolvedByUser = userId;
   m_lastChangeTime = GetAlarmClockTime();
   m_state = terminate ? ALARM_STATE_TERMINATED : ALARM_STATE_RESOLVED;
   // Without this reset the watchdog could still post the acknowledgment time-out of a sticky
   // alarm, as it looks for a nonzero value.
   m_ackTimeout = 0;
   if (m_helpDeskState != ALARM_HELPDESK_IGNORED)
      m_helpDeskState = ALARM_HELPDESK_CLOSED;
   // ResolveAlarmsById passes false and sends one message for its whole batch; the other callers
   // pass true so that each alarm is announced.
   if (notify)
      NotifyAlarmChange(terminate ? NOTIFY_ALARM_TERMINATED : NOTIFY_ALARM_CHANGED, this);
   updateStateChangeLog(previousState, userId);
   updateInDatabase();
   executeHookScript();
   // A terminated alarm is about to leave the list, so the event is linked only to one that stays
   // as resolved.
   if (!terminate && event != nullptr)
      addRelatedEvent(event);
}

// An alarm whose issue is open may go on when the help desk has closed the
// issue meanwhile, or when the setting ignores issues.
static bool PassesHelpdesk(Alarm *alarm)
{
   if (alarm->getHelpDeskState() != ALARM_HELPDESK_OPEN)
      return true;
   // Starts as true, so the alarm passes here only if the query succeeds and clearly reports the
   // issue as closed. If the query fails, the setting decides.
   bool open = true;
   if (GetHelpdeskIssueState(alarm->getHelpDeskRef().cstr(), &open) == RCC_SUCCESS && !open)
   {
      // Recording the closed state spares later calls the query, since the first test then lets
      // the alarm through.
      alarm->setHelpDeskState(ALARM_HELPDESK_CLOSED);
      return true;
   }
   return ConfigReadBoolean(L"Alarms.IgnoreHelpdeskState", false);
}

// Keeps the order of first appearance. The search is linear, so the cost grows with the square of
// the list length.
static void AddOnce(std::vector<uint32_t> *list, uint32_t value)
{
   if (std::find(list->begin(), list->end(), value) == list->end())
      list->push_back(value);
}

// Tells the clients about the whole batch in one message that carries the IDs, the user and a
// single change time.
static void SendBulkStateChange(const std::vector<uint32_t> &processed, GenericClientSession *session, bool terminate, time_t changeTime)
{
   OVCPMessage msg;
   msg.setCode(CMD_BULK_ALARM_STATE_CHANGE);
   msg.setField(VID_NOTIFICATION_CODE, static_cast<uint32_t>(terminate ? NOTIFY_MULTIPLE_ALARMS_TERMINATED : NOTIFY_MULTIPLE_ALARMS_RESOLVED));
   msg.setField(VID_USER_ID, SessionUser(session));
   msg.setField(VID_LAST_CHANGE_TIME, static_cast<int64_t>(changeTime));
   msg.setFieldFromInt32Array(VID_ALARM_ID_LIST, processed.size(), processed.data());
   NotifyClientSessions(msg, static_cast<const wchar_t *>(nullptr));
}

// failedIds and failureCodes grow together, so the entries at one index belong to the same alarm.
// A failed ID does not stop the others. With IDs 7 and 8, where only 7 is in the list, 7 is
// changed and 8 is reported with RCC_INVALID_ALARM_ID.
void ResolveAlarmsById(const std::vector<uint32_t> &alarmIds, std::vector<uint32_t> *failedIds, std::vector<uint32_t> *failureCodes,
                       GenericClientSession *session, bool terminate, bool includeSubordinates)
{
   std::vector<uint32_t> processed, objects;
   time_t changeTime;
   {
      // The block limits the lock to the changes; the client message and the status recalculation
      // run after it has been released.
      AlarmListLock lock;
      changeTime = GetAlarmClockTime();
      for (uint32_t id : alarmIds)
      {
         Alarm *alarm = g_alarmList.find(id);
         if (alarm == nullptr || !PassesHelpdesk(alarm))
         {
            failedIds->push_back(id);
            failureCodes->push_back((alarm == nullptr) ? RCC_INVALID_ALARM_ID : RCC_ALARM_OPEN_IN_HELPDESK);
            continue;
         }
         // Already resolved counts as done, not as a failure: the ID is reported to clients, but
         // the alarm gets no second change, log entry or hook run. Terminating goes on, since a
         // resolved alarm can still be terminated.
         if (!terminate && alarm->getStateCode() == ALARM_STATE_RESOLVED)
         {
            AddOnce(&processed, id);
            continue;
         }
         // Without a session there is no user to check, so the object stays null and both the
         // rights check and the audit record are skipped. The script methods make their own check
         // before they call.
         std::shared_ptr<NetObj> object = (session != nullptr) ? FindObjectById(alarm->getSourceObject()) : nullptr;
         if (object != nullptr)
         {
            if (!object->checkAccessRights(session->getUserId(), terminate ? ACCESS_TERMINATE_ALARMS : ACCESS_UPDATE_ALARMS))
            {
               failedIds->push_back(id);
               failureCodes->push_back(RCC_ACCESS_DENIED);
               continue;
            }
            session->writeAuditLog(L"OBJECTS", true, object->getId(), L"%ls alarm %u (%ls) on object %ls",
                                   terminate ? L"Terminated" : L"Resolved", id, alarm->getMessage().cstr(), object->getName());
         }
         uint32_t source = alarm->getSourceObject();
         alarm->resolve(SessionUser(session), nullptr, terminate, false, includeSubordinates);
         AddOnce(&processed, id);
         AddOnce(&objects, source);
         // Passing false here and noting the source in objects leaves the status to the loop at
         // the end: ten alarms of one object lead to a single RecalculateObjectStatus call.
         RemoveFromObjectSeverityIndex(source, id, false);
         // Removal comes last because the steps above still need the alarm in the list.
         if (terminate)
            g_alarmList.remove(alarm);
      }
   }
   SendBulkStateChange(processed, session, terminate, changeTime);
   for (uint32_t objectId : objects)
      RecalculateObjectStatus(objectId);
}

// With one ID there is at most one failure, so the first code is the whole answer and an empty
// list means success.
uint32_t ResolveAlarmById(uint32_t alarmId, GenericClientSession *session, bool terminate, bool includeSubordinates)
{
   std::vector<uint32_t> failedIds, failureCodes;
   ResolveAlarmsById({alarmId}, &failedIds, &failureCodes, session, terminate, includeSubordinates);
   return failureCodes.empty() ? RCC_SUCCESS : failureCodes.front();
}

// Does nothing when no alarm has the key, when an open issue holds it, or when it is to be
// resolved and is resolved already.
static void ResolveAlarmByExactKey(const wchar_t *key, bool terminate, Event *event)
{
   // Copied out under the lock because the index is updated after its release, when the alarm may
   // no longer exist.
   uint32_t source = 0, alarmId = 0;
   {
      AlarmListLock lock;
      Alarm *alarm = g_alarmList.findByKey(key);
      if (alarm == nullptr || HeldByHelpdesk(alarm) || (!terminate && alarm->getStateCode() == ALARM_STATE_RESOLVED))
         return;
      source = alarm->getSourceObject();
      alarmId = alarm->getAlarmId();
      alarm->resolve(0, event, terminate, true, false);
      if (terminate)
         g_alarmList.remove(alarm);
   }
   RemoveFromObjectSeverityIndex(source, alarmId, true);
}

// Resolves every alarm the selector picks from the walk, except those an
// open help-desk issue holds and, when resolving, those already resolved.
// The selector sees the key first, so that a key walk passes over the
// alarms it does not pick without reading them.
static void ResolveSelectedAlarms(bool keyedOnly, const std::function<bool(const wchar_t *key, const Alarm *)> &selector, bool terminate,
                                  Event *event)
{
   std::vector<uint32_t> objects;
   {
      AlarmListLock lock;
      // The matches are gathered first and changed afterwards, because terminating removes alarms
      // from the list and must not happen during the walk over it. The pointers stay usable since
      // the lock is held throughout.
      std::vector<Alarm *> selected;
      auto collect = [&](const wchar_t *key, Alarm *alarm)
      {
         // The selector is asked first, so the help desk state and the setting are looked at only
         // for alarms it picks.
         if (!selector(key, alarm) || HeldByHelpdesk(alarm) || (!terminate && alarm->getStateCode() == ALARM_STATE_RESOLVED))
            return;
         selected.push_back(alarm);
         AddOnce(&objects, alarm->getSourceObject());
      };
      // A walk over the keyed alarms leaves out those without a key; the full walk includes them
      // and takes the key from the alarm.
      if (keyedOnly)
         g_alarmList.forEachKeyed(collect);
      else
         g_alarmList.forEach([&collect](Alarm *alarm) { collect(alarm->getKey().cstr(), alarm); });
      for (Alarm *alarm : selected)
      {
         alarm->resolve(0, event, terminate, true, false);
         // The source and the ID are read from the alarm here, so this has to come before it is
         // removed from the list.
         RemoveFromObjectSeverityIndex(alarm->getSourceObject(), alarm->getAlarmId(), false);
         if (terminate)
            g_alarmList.remove(alarm);
      }
   }
   for (uint32_t objectId : objects)
      RecalculateObjectStatus(objectId);
}

// With regexp set, key is a pattern and may hit many alarms. A pattern that does not compile
// changes nothing and leaves only a debug line, as there is no return value.
void ResolveAlarmByKey(const wchar_t *key, bool regexp, bool terminate, Event *event)
{
   if (!regexp)
   {
      ResolveAlarmByExactKey(key, terminate, event);
      return;
   }
   WideRegex pattern(key, false);
   if (!pattern.isValid())
   {
      ovlog_debug_tag(ALARM_STATE_DEBUG_TAG, 5, L"ResolveAlarmByKey: cannot compile regular expression \"%ls\" (%hs)", key,
                      pattern.compileError().c_str());
      return;
   }
   // The lambda's key is that of the alarm being visited and hides the outer parameter, which is
   // already compiled into pattern.
   ResolveSelectedAlarms(true, [&pattern](const wchar_t *key, const Alarm *) { return pattern.matches(key); }, terminate, event);
}

// Walks the full list, since an alarm of a data collection item is to be found whether or not it
// has a key.
void ResolveAlarmByDCObjectId(uint32_t dciId, bool terminate)
{
   ResolveSelectedAlarms(false, [dciId](const wchar_t *, const Alarm *alarm) { return alarm->getDciId() == dciId; }, terminate, nullptr);
}

// The help desk state is not tested here, unlike in the calls by ID or key: an open issue does not
// hold the alarm back when it is addressed by its issue's reference. Subordinates are left alone.
uint32_t ResolveAlarmByHDRef(const wchar_t *hdRef, GenericClientSession *session, bool terminate)
{
   uint32_t source = 0, alarmId = 0;
   {
      AlarmListLock lock;
      Alarm *alarm = g_alarmList.findByHelpDeskRef(hdRef);
      if (alarm == nullptr)
         return RCC_INVALID_ALARM_ID;
      if (!terminate && alarm->getStateCode() == ALARM_STATE_RESOLVED)
      {
         ovlog_debug_tag(ALARM_STATE_DEBUG_TAG, 5, L"Alarm with helpdesk reference \"%ls\" already resolved", hdRef);
         return RCC_SUCCESS;
      }
      if (session != nullptr)
         session->writeAuditLog(L"OBJECTS", true, alarm->getSourceObject(), L"%ls alarm %u (%ls) on object %ls",
                                terminate ? L"Terminated" : L"Resolved", alarm->getAlarmId(), alarm->getMessage().cstr(),
                                ObjectName(FindObjectById(alarm->getSourceObject())));
      // Kept for the index update after the lock, because a terminated alarm has left the list by
      // then.
      source = alarm->getSourceObject();
      alarmId = alarm->getAlarmId();
      alarm->resolve(SessionUser(session), nullptr, terminate, true, false);
      if (terminate)
         g_alarmList.remove(alarm);
      ovlog_debug_tag(ALARM_STATE_DEBUG_TAG, 5, L"Alarm with helpdesk reference \"%ls\" %ls", hdRef, terminate ? L"terminated" : L"resolved");
   }
   RemoveFromObjectSeverityIndex(source, alarmId, true);
   return RCC_SUCCESS;
}

uint32_t ResolveAlarmByHDRef(const wchar_t *hdRef)
{
   return ResolveAlarmByHDRef(hdRef, nullptr, false);
}

uint32_t TerminateAlarmByHDRef(const wchar_t *hdRef)
{
   return ResolveAlarmByHDRef(hdRef, nullptr, true);
}

// Stops at the first failing statement and reports it, which lets the caller roll the whole
// deletion back. The journal entry comes last, on the same connection.
static bool DeleteAlarmRows(db_handle_t *hdb, uint32_t alarmId)
{
   static const wchar_t *const tables[] = {L"alarms", L"alarm_events", L"alarm_notes", L"alarm_state_changes"};
   for (const wchar_t *table : tables)
   {
      if (!ExecuteQueryOnObject(hdb, alarmId, String::format(L"DELETE FROM %ls WHERE alarm_id=?", table).cstr()))
         return false;
   }
   return HAJournalAppend(hdb, HA_JOURNAL_ENTITY_ALARM, HA_JOURNAL_ALARM_DELETED, alarmId, 0);
}

// Rows and journal entry go in one transaction, so a standby is not told of a deletion that was
// rolled back. The connection goes back to the pool on both paths.
static void DeleteAlarmFromDatabase(uint32_t alarmId)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool deleted = DBBegin(hdb) && DeleteAlarmRows(hdb, alarmId) && DBCommit(hdb);
   if (!deleted)
   {
      DBRollback(hdb);
      ovlog_write_tag(OVLOG_WARNING, ALARM_STATE_DEBUG_TAG, L"Cannot delete alarm [%u] from database", alarmId);
   }
   DBConnectionPoolReleaseConnection(hdb);
}

// With objectCleanup set, the caller must already hold the list lock and delete the database rows
// itself, as DeleteObjectAlarms does. Otherwise this function takes the lock and does the whole
// job.
void DeleteAlarm(uint32_t alarmId, bool objectCleanup)
{
   uint32_t source = 0;
   bool existed = false;
   if (!objectCleanup)
      g_alarmList.lock();
   Alarm *alarm = g_alarmList.find(alarmId);
   if (alarm != nullptr)
   {
      existed = true;
      source = alarm->getSourceObject();
      // Sent while the alarm is still in the list, since the notification reads it.
      NotifyAlarmChange(NOTIFY_ALARM_DELETED, alarm);
      g_alarmList.remove(alarm);
      QueueAlarmDbDelete(alarmId);
   }
   if (objectCleanup)
      return;
   // The lock is released before the database work, so a slow deletion does not hold up other
   // users of the list.
   g_alarmList.unlock();
   if (existed)
      DeleteAlarmFromDatabase(alarmId);
   RemoveFromObjectSeverityIndex(source, alarmId, true);
}

// Every alarm row of the object goes with its notes, events and state
// changes, and so do those of the alarms just taken from memory; what the
// writers still hold of these is deleted again behind it. Each deletion is
// journalled so that a standby drops the alarms too.
static bool DeleteObjectAlarmRows(uint32_t objectId, std::vector<uint32_t> alarmIds, db_handle_t *hdb)
{
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT alarm_id FROM alarms WHERE source_object_id=?");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, objectId);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   if (result == nullptr)
      return false;
   int count = DBGetNumRows(result);
   // Merges the stored alarms into those taken from memory without duplicates: 3 and 5 from memory
   // with 5 and 9 from the table give 3, 5 and 9.
   for (int i = 0; i < count; i++)
      AddOnce(&alarmIds, DBGetFieldUInt32(result, i, 0));
   DBFreeResult(result);

   bool journalled = true;
   for (uint32_t alarmId : alarmIds)
   {
      ExecuteQueryOnObject(hdb, alarmId, L"DELETE FROM alarm_notes WHERE alarm_id=?");
      ExecuteQueryOnObject(hdb, alarmId, L"DELETE FROM alarm_events WHERE alarm_id=?");
      ExecuteQueryOnObject(hdb, alarmId, L"DELETE FROM alarm_state_changes WHERE alarm_id=?");
      // The append stands left of &&, so every alarm is journalled even after an earlier append
      // failed, while one failure keeps the result false.
      journalled = HAJournalAppend(hdb, HA_JOURNAL_ENTITY_ALARM, HA_JOURNAL_ALARM_DELETED, alarmId, 0) && journalled;
   }
   return ExecuteQueryOnObject(hdb, objectId, L"DELETE FROM alarms WHERE source_object_id=?") && journalled;
}

// The connection belongs to the caller, and no transaction is begun or committed here.
bool DeleteObjectAlarms(uint32_t objectId, db_handle_t *hdb)
{
   std::vector<uint32_t> alarmIds;
   {
      AlarmListLock lock;
      // Only IDs are collected during the walk, because DeleteAlarm removes entries from the list
      // being walked.
      g_alarmList.forEach(
          [&alarmIds, objectId](Alarm *alarm)
          {
             if (alarm->getSourceObject() == objectId)
                alarmIds.push_back(alarm->getAlarmId());
          });
      // True tells DeleteAlarm that the lock is held and that the rows are deleted below.
      for (uint32_t alarmId : alarmIds)
         DeleteAlarm(alarmId, true);
   }
   return DeleteObjectAlarmRows(objectId, std::move(alarmIds), hdb);
}

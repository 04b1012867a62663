// Start, threads and stop of the alarm manager, and a standby server's
// copy of the alarms kept in step with the database.
#include "alarm-list.h"
#include "alarm-manager.h"
#include "alarm-writer.h"
#include "ovcore-events.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ha.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovsrvflags.h>
#include <ovthread.h>

#include <algorithm>
#include <atomic>
#include <mutex>

static const wchar_t ALARM_MANAGER_TAG[] = L"alarm";
static const uint32_t WATCHDOG_INTERVAL_MS = 1000;
static const uint32_t ROOT_CAUSE_INTERVAL_MS = 60000;

// The last record ID handed out, not the next free one.
static std::atomic<int64_t> s_lastStateChangeRecordId(0);
static std::atomic<uint32_t> s_resolveExpirationTime{0};
// Both threads wait on this condition between their passes. It is set at shutdown and must be
// reset before the threads are started again.
static Condition s_alarmManagerShutdown(true);
static THREAD s_watchdogThread = INVALID_THREAD_HANDLE;
static THREAD s_rootCauseThread = INVALID_THREAD_HANDLE;

int64_t NextAlarmStateChangeRecordId()
{
   // fetch_add returns the value before the addition, so the 1 is added again: with 41 stored the
   // caller gets 42, and two threads never get the same ID.
   return s_lastStateChangeRecordId.fetch_add(1) + 1;
}

uint32_t GetAlarmResolveExpirationTime()
{
   return s_resolveExpirationTime;
}

void UpdateAlarmExpirationTime()
{
   s_resolveExpirationTime = ConfigReadULong(L"Alarms.ResolveExpirationTime", 0);
   ovlog_debug_tag(ALARM_MANAGER_TAG, 3, L"Resolved alarms expiration time set to %u seconds", s_resolveExpirationTime.load());
}

// Null when there is no row or the query fails.
static bool ReadLastStateChangeRecordId(db_handle_t *hdb, int64_t *recordId)
{
   // max() returns one row even for an empty table, so a found result says that the query ran, not
   // that the table has records.
   db_result_t *result = DBSelect(hdb, L"SELECT max(record_id) FROM alarm_state_changes");
   bool found = (result != nullptr) && (DBGetNumRows(result) > 0);
   if (found)
      *recordId = DBGetFieldInt64(result, 0, 0);
   DBFreeResult(result);
   return found;
}

// An in-memory copy of the alarms' events and notes, so that loading many
// alarms costs no two queries each on the main database; null when the
// server does not cache at start-up or a copy fails.
static db_handle_t *CacheAlarmTables(db_handle_t *hdb)
{
   if (!IsServerFlagSet(AF_CACHE_DB_ON_STARTUP))
      return nullptr;
   db_handle_t *cache = DBOpenInMemoryDatabase();
   if (cache == nullptr)
      return nullptr;
   ovlog_debug_tag(ALARM_MANAGER_TAG, 2, L"Caching alarm data tables");
   // Only the columns that the alarm constructor's two queries use are needed: event_id by alarm
   // for the related events, and the notes' alarm_id for the count. The note texts stay in the
   // main database.
   if (DBCacheTable(cache, hdb, L"alarm_events", L"alarm_id,event_id", L"*", nullptr) &&
       DBCacheTable(cache, hdb, L"alarm_notes", L"note_id", L"note_id,alarm_id", nullptr))
      return cache;
   // One table may have been copied already. A half-filled copy would make alarms load without
   // their notes, so it is dropped and the caller reads from the main database.
   DBCloseInMemoryDatabase(cache);
   return nullptr;
}

// Parents learn their subordinates once every alarm is in the list.
static void LinkLoadedAlarms()
{
   g_alarmList.forEach(
       [](Alarm *alarm)
       {
          // Resolved alarms stay in the list but are not entered in the severity index of their
          // object.
          if (alarm->getState() != ALARM_STATE_RESOLVED)
             UpdateObjectSeverityIndex(alarm->getSourceObject(), alarm, false);
          // Parent ID 0 means no parent. A parent that was not loaded is passed over, and the
          // alarm keeps the ID.
          Alarm *parent = (alarm->getParentAlarmId() != 0) ? g_alarmList.find(alarm->getParentAlarmId()) : nullptr;
          if (parent != nullptr)
             parent->addSubordinateAlarm(alarm->getAlarmId());
       });
}

static void OnResolveExpirationTimeChange(const wchar_t *, const wchar_t *)
{
   UpdateAlarmExpirationTime();
}

// Returns false, with no alarm loaded, when the alarm query fails. The dead-letter log has to be
// applied before that query, or the alarms would load without their last changes.
bool InitAlarmManager()
{
   s_resolveExpirationTime = ConfigReadULong(L"Alarms.ResolveExpirationTime", 0);
   // The handler is registered once per process, even if the manager is initialised again.
   static std::once_flag handlerRegistered;
   std::call_once(handlerRegistered,
                  [] { RegisterConfigChangeHandler(L"Alarms.ResolveExpirationTime", OnResolveExpirationTimeChange); });
   // A standby leaves the rows to the active node; it takes the log up when it becomes active.
   if (!HAIsClusterMode())
      ApplyAlarmDeadLetters();
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, ALARM_LOAD_QUERY L" WHERE alarm_state<>3");
   if (result == nullptr)
   {
      DBConnectionPoolReleaseConnection(hdb);
      return false;
   }
   db_handle_t *cache = CacheAlarmTables(hdb);
   // Held until the function returns, so no other thread that takes the lock sees alarms whose
   // subordinates are not linked yet.
   AlarmListLock lock;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
      g_alarmList.add(new Alarm((cache != nullptr) ? cache : hdb, result, i));
   DBFreeResult(result);
   int64_t recordId;
   // If the query fails the counter keeps its value; StartAlarmManagerThreads reads the table once
   // more.
   if (ReadLastStateChangeRecordId(hdb, &recordId))
      s_lastStateChangeRecordId = recordId;
   DBConnectionPoolReleaseConnection(hdb);
   if (cache != nullptr)
      DBCloseInMemoryDatabase(cache);
   LinkLoadedAlarms();
   return true;
}

// Waits out the interval unless the manager stops first; true on stop.
static bool WaitForAlarmManagerShutdown(uint32_t milliseconds)
{
   return s_alarmManagerShutdown.wait(milliseconds);
}

static void AlarmWatchdogThread()
{
   ThreadSetName("AlarmWatchdog");
   while (!WaitForAlarmManagerShutdown(WATCHDOG_INTERVAL_MS))
   {
      // Until the server is initialised the thread only waits, so no alarm is handled before the
      // rest is ready.
      if (IsServerFlagSet(AF_SERVER_INITIALIZED))
         RunAlarmWatchdogPass();
   }
}

static void RootCauseUpdateThread()
{
   ThreadSetName("AlarmRCA");
   ovlog_debug_tag(ALARM_MANAGER_TAG, 3, L"Root cause update thread started");
   while (!WaitForAlarmManagerShutdown(ROOT_CAUSE_INTERVAL_MS))
   {
      // Both flags are needed: a pending request waits until a new alarm has come as well.
      if (!IsServerFlagSet(AF_SERVER_INITIALIZED) || !g_alarmRcaPending || !g_alarmRcaNewAlarm)
         continue;
      // The flags are cleared before the run, so a request made while it is going on sets them
      // again and is served after the next interval. Clearing them afterwards would lose it.
      g_alarmRcaPending = false;
      g_alarmRcaNewAlarm = false;
      RunRootCauseUpdate();
   }
   ovlog_debug_tag(ALARM_MANAGER_TAG, 3, L"Root cause update thread stopped");
}

void StartAlarmManagerThreads()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   int64_t recordId;
   // The table may have grown since the alarms were loaded, for instance by the other node of a
   // cluster. The counter is only ever raised: with 100 in memory, 140 in the table is taken over
   // and 90 is ignored.
   if (ReadLastStateChangeRecordId(hdb, &recordId) && (recordId > s_lastStateChangeRecordId))
      s_lastStateChangeRecordId = recordId;
   DBConnectionPoolReleaseConnection(hdb);
   // The two servers of a cluster never hand out the same record IDs.
   s_lastStateChangeRecordId += HAGetRecordIdGap();
   // Without the reset a start after a stop would find the condition still set, and both threads
   // would end at once.
   s_alarmManagerShutdown.reset();
   StartAlarmWriter();
   s_watchdogThread = ThreadCreateEx(AlarmWatchdogThread);
   s_rootCauseThread = ThreadCreateEx(RootCauseUpdateThread);
}

void ShutdownAlarmManager()
{
   // The order matters: the two threads are stopped and joined first, so the changes they make in
   // their last pass are queued before the writer's stop marker.
   s_alarmManagerShutdown.set();
   for (THREAD *thread : {&s_watchdogThread, &s_rootCauseThread})
   {
      // A thread that was never started is skipped, and since the handle is cleared after the
      // join, a second shutdown does not join it again.
      if (*thread != INVALID_THREAD_HANDLE)
         ThreadJoin(*thread);
      *thread = INVALID_THREAD_HANDLE;
   }
   StopAlarmWriter();
}

// The caller must hold the alarm list lock. The alarm is linked both ways, as it may be a
// subordinate as well as the parent of alarms already in the list.
static void LinkSyncedAlarm(Alarm *alarm)
{
   g_alarmList.add(alarm);
   if (alarm->getState() != ALARM_STATE_RESOLVED)
      UpdateObjectSeverityIndex(alarm->getSourceObject(), alarm, true);
   Alarm *parent = (alarm->getParentAlarmId() != 0) ? g_alarmList.find(alarm->getParentAlarmId()) : nullptr;
   if (parent != nullptr)
      parent->addSubordinateAlarm(alarm->getAlarmId());
   g_alarmList.forEach(
       [alarm](Alarm *other)
       {
          if (other->getParentAlarmId() == alarm->getAlarmId())
             alarm->addSubordinateAlarm(other->getAlarmId());
       });
}

void SyncAlarmFromDatabase(uint32_t alarmId)
{
   // The row is read before the lock is taken, so a slow query does not hold up other users of the
   // list. Null means that the alarm is gone from the table or is left out by the state condition.
   Alarm *loaded = LoadAlarmWhere(ALARM_LOAD_QUERY L" WHERE alarm_state<>3 AND alarm_id=?", alarmId);
   const wchar_t *outcome;
   {
      AlarmListLock lock;
      Alarm *current = g_alarmList.find(alarmId);
      bool wasPresent = (current != nullptr);
      if (wasPresent)
      {
         // The old entry leaves the index first, because the object's ID is read from the alarm
         // that the next line takes off the list.
         RemoveFromObjectSeverityIndex(current->getSourceObject(), alarmId, loaded == nullptr);
         g_alarmList.remove(current);
      }
      if (loaded != nullptr)
         LinkSyncedAlarm(loaded);
      outcome = (loaded != nullptr) ? L"reloaded" : (wasPresent ? L"removed" : L"not present");
   }
   ovlog_debug_tag(ALARM_MANAGER_TAG, 6, L"SyncAlarmFromDatabase: alarm [%u] %ls", alarmId, outcome);
}

void SyncObjectAlarmsFromDatabase(uint32_t objectId)
{
   // The IDs are collected first and the lock is released before the reloads, since each reload
   // takes the lock itself and removes from the list being walked here.
   std::vector<uint32_t> alarmIds;
   {
      AlarmListLock lock;
      g_alarmList.forEach(
          [&](Alarm *alarm)
          {
             if (alarm->getSourceObject() == objectId)
                alarmIds.push_back(alarm->getAlarmId());
          });
   }
   for (uint32_t alarmId : alarmIds)
      SyncAlarmFromDatabase(alarmId);
}

// The active alarms and what every alarm operation shares: the list with its
// key map, the object severity index, the change notification and the
// record ID counter of the state-change log.
//
// Thread-safety: the list lock (recursive) guards the list and every alarm
// in it for as long as an operation touches the alarm. Lock order: the
// policy's lock, then the list lock, then an object's severity entry.
// Object status recalculation reads the severity index without the list
// lock, so the index has locks of its own; an update by key recalculates
// after it lets the list go.
#pragma once

#include "ovcore-events-alarms.h"
#include "ovcore-kernel-index.h"

#include <ovmutex.h>
#include <ovstrmap.h>

#include <atomic>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class AlarmList
{
 public:
   AlarmList();

   void lock() { m_lock.lock(); }
   void unlock() { m_lock.unlock(); }

   // The calls below need the lock.

   // Null when not active.
   Alarm *find(uint32_t alarmId) { return m_index.get(alarmId); }
   Alarm *findByKey(const wchar_t *key) const { return m_keyIndex.get(key); }
   // The first, by ID, whose help-desk reference is exactly this.
   Alarm *findByHelpDeskRef(const wchar_t *reference);
   // Takes the alarm over; a keyed one also enters the key map, where the
   // last alarm under a key wins.
   void add(Alarm *alarm);
   // Unlinks it from its parent, drops its key and deletes it.
   void remove(Alarm *alarm);
   int size() { return static_cast<int>(m_index.size()); }
   uint64_t memoryUsage();
   // In ID order; the callback must not add or remove alarms.
   void forEach(const std::function<void(Alarm *)> &callback);
   // In key-map order (a key keeps its place when another alarm takes it
   // over), keyed alarms only, with the key, which a key match reads
   // without touching the alarm; the same rule.
   void forEachKeyed(const std::function<void(const wchar_t *key, Alarm *)> &callback) const;

 private:
   // The key map's alarms again, side by side in its order, so that a walk
   // over all keys (a pattern match) reads one array instead of chasing the
   // map's entries. A removed alarm leaves a gap until gaps are many.
   struct KeyedAlarm
   {
      const wchar_t *key;
      Alarm *alarm;
   };

   Mutex m_lock;
   AbstractIndex<Alarm> m_index;
   StringObjectMap<Alarm> m_keyIndex;
   std::vector<KeyedAlarm> m_keyed;
   std::unordered_map<uint32_t, size_t> m_keyedSlots;
   size_t m_keyedGaps = 0;

   void addKeyed(Alarm *alarm, const Alarm *previous);
   void removeKeyed(const Alarm *alarm);
};

extern AlarmList g_alarmList;

// Holds the list lock for its scope.
class AlarmListLock
{
 public:
   AlarmListLock() { g_alarmList.lock(); }
   ~AlarmListLock() { g_alarmList.unlock(); }
   AlarmListLock(const AlarmListLock &) = delete;
   AlarmListLock &operator=(const AlarmListLock &) = delete;
};

// Module hooks (not while the server shuts down), then every client session.
void NotifyAlarmChange(uint32_t code, const Alarm *alarm);
// The same later on the main thread pool, with a copy of the alarm.
void NotifyAlarmChangeAsync(const Alarm *alarm);

// Severity index: only outstanding and acknowledged alarms are in it.
void UpdateObjectSeverityIndex(uint32_t objectId, const Alarm *alarm, bool recalculateStatus);
void RemoveFromObjectSeverityIndex(uint32_t objectId, uint32_t alarmId, bool recalculateStatus);
// calculateCompoundStatus of the object when it exists, one at a time for
// each object.
void RecalculateObjectStatus(uint32_t objectId);

// The text cut to the limit; empty for null.
SharedString CutAlarmText(const wchar_t *text, size_t limit);
// Line breaks and tabs as blanks, double blanks halved once, then cut.
SharedString SanitizedAlarmRuleDescription(const wchar_t *text);
// The same into a buffer of the caller, not cut.
void SanitizeAlarmRuleDescription(const wchar_t *text, std::wstring *out);

// Set by alarm creation for the root-cause analyser: an alarm with an
// analysis script and no parent is waiting, and a new alarm came since.
extern std::atomic<bool> g_alarmRcaPending;
extern std::atomic<bool> g_alarmRcaNewAlarm;

// The alarm that the ALARM_LOAD_QUERY form with one parameter, the alarm
// ID, selects; null when there is no row or it cannot be read.
Alarm *LoadAlarmWhere(const wchar_t *query, uint32_t alarmId);

// Queues the alarm_events row of the event for the alarm; needs no lock.
void QueueAlarmEventRow(uint32_t alarmId, const Event *event);

// The next record ID of table alarm_state_changes.
int64_t NextAlarmStateChangeRecordId();

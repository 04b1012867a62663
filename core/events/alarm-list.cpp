// The list of active alarms by identifier and by key, the notification of their changes to
// clients, and the most critical severity of each object's alarms for its status.
#include "alarm-list.h"
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"

#include <ovcp-notify-codes.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <algorithm>
#include <cwchar>

// Each active alarm is in m_index; those with a key are also in m_keyIndex, for lookup, and in
// m_keyed, an array for enumeration whose positions m_keyedSlots holds by alarm ID. Adding and
// removing must keep all four in step, and nothing here takes the list lock. The severities are
// kept apart, in one entry per object with its own mutexes, so that an object's status can be
// worked out without the alarm list.
#define ALARM_LIST_DEBUG_TAG L"alarm"

AlarmList g_alarmList;

// Only m_index owns the alarms; dropping one from m_keyIndex does not delete it.
AlarmList::AlarmList() : m_index(Ownership::True), m_keyIndex(Ownership::False) {}

// Gaps are closed once they are this many and half the array.
static const size_t KEYED_GAPS_TO_CLOSE = 64;

void AlarmList::add(Alarm *alarm)
{
   m_index.put(alarm->getAlarmId(), alarm);
   if (alarm->getKey().isEmpty())
      return;
   // Read before set replaces it: addKeyed needs the alarm that held the key until now.
   const Alarm *previous = m_keyIndex.get(alarm->getKey().cstr());
   m_keyIndex.set(alarm->getKey().cstr(), alarm);
   addKeyed(alarm, previous);
}

void AlarmList::remove(Alarm *alarm)
{
   Alarm *parent = (alarm->getParentAlarmId() != 0) ? find(alarm->getParentAlarmId()) : nullptr;
   if (parent != nullptr)
      parent->removeSubordinateAlarm(alarm->getAlarmId());
   // Another alarm may have taken the key over since.
   if (!alarm->getKey().isEmpty() && m_keyIndex.get(alarm->getKey().cstr()) == alarm)
   {
      m_keyIndex.remove(alarm->getKey().cstr());
      removeKeyed(alarm);
   }
   // Comes last because m_index owns the alarm, and the steps above still read its ID and key.
   m_index.remove(alarm->getAlarmId());
}

// A new alarm under a key in use takes over the array position. If alarm 7 is at position 1 of 3
// and alarm 12 arrives with its key, position 1 then holds 12 and the slot of 7 is gone; with a
// new key, 12 would go to position 3.
void AlarmList::addKeyed(Alarm *alarm, const Alarm *previous)
{
   auto slot = (previous != nullptr) ? m_keyedSlots.find(previous->getAlarmId()) : m_keyedSlots.end();
   if (slot == m_keyedSlots.end())
   {
      m_keyedSlots[alarm->getAlarmId()] = m_keyed.size();
      m_keyed.push_back({alarm->getKey().cstr(), alarm});
      return;
   }
   // Copied first, as erasing the slot invalidates the iterator.
   size_t at = slot->second;
   m_keyedSlots.erase(slot);
   m_keyedSlots[alarm->getAlarmId()] = at;
   m_keyed[at] = {alarm->getKey().cstr(), alarm};
}

void AlarmList::removeKeyed(const Alarm *alarm)
{
   auto slot = m_keyedSlots.find(alarm->getAlarmId());
   if (slot == m_keyedSlots.end())
      return;
   // Leaves a gap rather than erasing, so the positions of the other alarms stay valid.
   m_keyed[slot->second].alarm = nullptr;
   m_keyedSlots.erase(slot);
   // The array size includes the gaps. With 100 entries the 64th gap closes them, since 128 is not
   // below 100; with 200 entries that waits for the 100th.
   if (++m_keyedGaps < KEYED_GAPS_TO_CLOSE || m_keyedGaps * 2 < m_keyed.size())
      return;
   m_keyed.erase(std::remove_if(m_keyed.begin(), m_keyed.end(), [](const KeyedAlarm &entry) { return entry.alarm == nullptr; }),
                 m_keyed.end());
   // The slots of removed alarms are already erased, so only the positions of the remaining ones
   // need rewriting.
   for (size_t i = 0; i < m_keyed.size(); i++)
      m_keyedSlots[m_keyed[i].alarm->getAlarmId()] = i;
   m_keyedGaps = 0;
}

Alarm *AlarmList::findByHelpDeskRef(const wchar_t *reference)
{
   return m_index.find([reference](Alarm *alarm) { return wcscmp(alarm->getHelpDeskRef().cstr(), reference) == 0; });
}

uint64_t AlarmList::memoryUsage()
{
   uint64_t bytes = sizeof(AlarmList) + m_index.size() * sizeof(INDEX_ELEMENT) * 2;
   forEach([&bytes](Alarm *alarm) { bytes += alarm->getMemoryUsage(); });
   return bytes;
}

void AlarmList::forEach(const std::function<void(Alarm *)> &callback)
{
   m_index.forEach(
       [&callback](Alarm *alarm)
       {
          callback(alarm);
          return EnumerationCallbackResult::CONTINUE;
       });
}

void AlarmList::forEachKeyed(const std::function<void(const wchar_t *key, Alarm *)> &callback) const
{
   // The callback must not add or remove keyed alarms: either can move the array under this loop.
   for (const KeyedAlarm &entry : m_keyed)
      if (entry.alarm != nullptr)
         callback(entry.key, entry.alarm);
}

void NotifyAlarmChange(uint32_t code, const Alarm *alarm)
{
   // During shutdown the module hooks are skipped, but clients are still notified.
   if ((g_flags & AF_SHUTDOWN) == 0)
      ForEachModuleEntry(&OVMODULE::pfAlarmChangeHook,
                         [code, alarm](const OVMODULE &, auto hook)
                         {
                            hook(code, alarm);
                            return false;
                         });
   NotifyClientsOnAlarmUpdate(code, *alarm);
}

void NotifyAlarmChangeAsync(const Alarm *alarm)
{
   // Copied on the calling thread, so the pool task never reads the listed alarm, which may have
   // changed or gone by then. The task's shared pointer keeps the copy alive until it has run.
   auto copy = std::make_shared<Alarm>(alarm, false, NOTIFY_ALARM_CHANGED);
   ThreadPoolExecute(g_mainThreadPool, [copy]() { NotifyAlarmChange(copy->getNotificationCode(), copy.get()); });
}

namespace
{
// The alarms of one object that count for its status. The maximum is read
// without the mutex by status calculation, so it is atomic.
struct ObjectAlarmSeverity
{
   FastMutex mutex;
   // Taken around the object's status recalculation from alarm changes,
   // which runs outside the list lock: a recalculation that read an older
   // maximum cannot then overwrite the status a later one set.
   FastMutex statusRecalculation;
   // Alarm ID and severity, one entry per alarm, guarded by mutex.
   std::vector<std::pair<uint32_t, int>> alarms;
   // -1 while the object has no alarms.
   std::atomic<int> maximum{-1};

   // The caller holds mutex.
   void recomputeMaximum()
   {
      int highest = -1;
      for (const auto &entry : alarms)
      {
         highest = std::max(highest, entry.second);
         if (highest == 4)
            break;
      }
      // Stored once at the end, so a reader without the mutex never sees a half-finished maximum.
      maximum.store(highest);
   }
};
}

static SharedPointerIndex<ObjectAlarmSeverity> s_severityIndex;
static FastMutex s_severityIndexCreation;

static std::shared_ptr<ObjectAlarmSeverity> SeverityEntry(uint32_t objectId)
{
   std::shared_ptr<ObjectAlarmSeverity> entry = s_severityIndex.get(objectId);
   if (entry != nullptr)
      return entry;
   FastLockGuard guard(s_severityIndexCreation);
   // Looked up again under the lock, as another thread may have created the entry since the first
   // look. Two entries for one object would split its alarms between them.
   entry = s_severityIndex.get(objectId);
   if (entry == nullptr)
   {
      entry = std::make_shared<ObjectAlarmSeverity>();
      s_severityIndex.put(objectId, entry);
   }
   return entry;
}

void RecalculateObjectStatus(uint32_t objectId)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object == nullptr)
      return;
   std::shared_ptr<ObjectAlarmSeverity> entry = SeverityEntry(objectId);
   FastLockGuard guard(entry->statusRecalculation);
   object->calculateCompoundStatus(false);
}

void UpdateObjectSeverityIndex(uint32_t objectId, const Alarm *alarm, bool recalculateStatus)
{
   std::shared_ptr<ObjectAlarmSeverity> entry = SeverityEntry(objectId);
   {
      FastLockGuard guard(entry->mutex);
      int severity = alarm->getCurrentSeverity();
      auto it = std::find_if(entry->alarms.begin(), entry->alarms.end(),
                             [alarm](const std::pair<uint32_t, int> &e) { return e.first == alarm->getAlarmId(); });
      if (it == entry->alarms.end())
      {
         entry->alarms.emplace_back(alarm->getAlarmId(), severity);
         if (severity > entry->maximum.load())
            entry->maximum.store(severity);
      }
      else if (severity < it->second)
      {
         // Only a lowered severity can lower the maximum, so only this case needs the scan: with
         // severities 2 and 4, the 4 dropping to 1 makes the maximum 2.
         it->second = severity;
         entry->recomputeMaximum();
      }
      else if (severity > it->second)
      {
         it->second = severity;
         if (severity > entry->maximum.load())
            entry->maximum.store(severity);
      }
   }
   // Outside the block above, so the entry's mutex is free again while the status is calculated.
   if (recalculateStatus)
      RecalculateObjectStatus(objectId);
}

void RemoveFromObjectSeverityIndex(uint32_t objectId, uint32_t alarmId, bool recalculateStatus)
{
   // Plain lookup, since no entry need be created just to remove from it.
   std::shared_ptr<ObjectAlarmSeverity> entry = s_severityIndex.get(objectId);
   if (entry != nullptr)
   {
      FastLockGuard guard(entry->mutex);
      auto it = std::find_if(entry->alarms.begin(), entry->alarms.end(),
                             [alarmId](const std::pair<uint32_t, int> &e) { return e.first == alarmId; });
      if (it != entry->alarms.end())
      {
         int severity = it->second;
         entry->alarms.erase(it);
         // Removing an alarm below the maximum cannot change it. Of 2, 4 and 4, removing the 2
         // skips the scan, while removing a 4 scans and finds the other.
         if (severity >= entry->maximum.load())
            entry->recomputeMaximum();
      }
   }
   if (recalculateStatus)
      RecalculateObjectStatus(objectId);
}

int GetMostCriticalAlarmSeverity(uint32_t objectId)
{
   std::shared_ptr<ObjectAlarmSeverity> entry = s_severityIndex.get(objectId);
   int maximum = (entry != nullptr) ? entry->maximum.load() : -1;
   // No alarms gives 5, one above the severities counted below.
   return (maximum >= 0) ? maximum : 5;
}

void GetObjectAlarmStats(uint32_t counts[5], uint32_t objectId)
{
   // Zeroed first, so an object without an entry reports no alarms. Severities 1, 1 and 4 give 0,
   // 2, 0, 0, 1.
   std::fill(counts, counts + 5, 0);
   std::shared_ptr<ObjectAlarmSeverity> entry = s_severityIndex.get(objectId);
   if (entry == nullptr)
      return;
   FastLockGuard guard(entry->mutex);
   for (const auto &e : entry->alarms)
      if (e.second >= 0 && e.second < 5)
         counts[e.second]++;
}

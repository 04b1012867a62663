// When an item is polled and how long its values are kept: the effective
// interval and retention from their configured texts, custom schedules, the
// collector's readiness question and the agent-side cache mode.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-info.h"
#include "ovcore-datacoll-macros.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-macros.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-kernel-scheduler.h"
#include "ovcore-kernel-settings.h"

#include <ovcp.h>
#include <ovlog.h>
#include <ovstrlist.h>
#include <ovtext.h>

#include <sched.h>

namespace
{
// Turns the configured interval and retention texts into numbers and answers the scheduler's
// question whether an item is due. The texts are expanded and parsed when they change, and the
// getters then choose between the parsed number and the default. For a poll the item is locked
// without waiting, a forced request is considered first, and then either the custom schedules or
// the interval decide. Items whose values an agent caches are left out of scheduled polling, which
// ties the cache mode to the readiness check.
constexpr const wchar_t *SCHEDULE_TAG_CONFIG = L"dc.config";
constexpr const wchar_t *SCHEDULE_TAG_SCHEDULER = L"dc.scheduler";
constexpr int POLLING_LOCK_SPIN_COUNT = 4000;
// Given to ParseDuration as the value to return on failure, so it can never count as a real
// duration.
constexpr uint32_t DURATION_ERROR_MARK = 0xFFFFFFFF;
// An item marked as not supported is still tried, but ten times less often: every 600 seconds
// instead of 60.
constexpr int32_t UNSUPPORTED_POLLING_FACTOR = 10;

// Items of these origins are refused for scheduled and forced polls alike.
bool IsNeverPolled(int origin)
{
   return origin == DCI_ORIGIN_PUSH || origin == DCI_ORIGIN_OTLP || origin == DCI_ORIGIN_COMPUTED;
}
} // namespace

// Only the custom types (code 1 for both) keep their configured text; the
// effective value is recomputed when a text is set.
void DCObject::setTimeSettingType(uint8_t *type, String *source, int newType)
{
   // One lock covers both writes, so no reader that locks sees a new type with the old text. The
   // parsed number is not touched, as the effective getters ignore it while the type is not
   // custom.
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   *type = static_cast<uint8_t>(newType);
   if (newType != DCI_SCHEDULE_CUSTOM)
      *source = L"";
}

void DCObject::setTimeSettingText(String *source, const wchar_t *text)
{
   // Null counts as an empty text. Set the type before the text, since a later change to a
   // non-custom type clears it.
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   *source = (text != nullptr) ? text : L"";
   updateTimeIntervalsInternal();
}

void DCObject::setPollingIntervalType(int type)
{
   setTimeSettingType(&m_pollingScheduleType, &m_pollingIntervalSrc, type);
}

void DCObject::setPollingInterval(const wchar_t *text)
{
   setTimeSettingText(&m_pollingIntervalSrc, text);
}

void DCObject::setRetentionType(int type)
{
   setTimeSettingType(&m_retentionType, &m_retentionTimeSrc, type);
}

void DCObject::setRetention(const wchar_t *text)
{
   setTimeSettingText(&m_retentionTimeSrc, text);
}

String DCObject::expandTimeText(const String &text) const
{
   // The owner, the item's descriptor and its instance name feed the expansion, so one template
   // text can give different numbers on different items. The owner is null if it no longer exists.
   return ExpandText(text, m_owner.lock(), nullptr, nullptr, createDescriptorInternal(), nullptr, nullptr, m_instanceName, nullptr,
                     nullptr);
}

// Reads the leading decimal number and ignores the rest: "30d" gives 30. Text without a number
// gives 0, which getEffectiveRetentionTime raises to 1.
int32_t DCObject::parseRetentionTime(const wchar_t *expanded) const
{
   return static_cast<int32_t>(wcstol(expanded, nullptr, 10));
}

// An unreadable text is logged and gives 0, which getEffectivePollingInterval turns into one
// second.
int32_t DCObject::parsePollingInterval(const wchar_t *expanded) const
{
   uint32_t seconds = ParseDuration(expanded, DURATION_ERROR_MARK);
   if (seconds == DURATION_ERROR_MARK)
   {
      std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
      ovlog_write_tag(
          OVLOG_WARNING, SCHEDULE_TAG_CONFIG,
          L"Cannot parse polling interval \"%ls\" for DCI %ls [%u] on object %ls [%u], DCI will be polled with minimal possible "
          L"interval",
          expanded, m_name.cstr(), m_id, (owner != nullptr) ? owner->getName() : L"(null)", m_ownerId);
      return 0;
   }
   // Without this bound 3000000000 seconds would turn negative in the cast, and the item would be
   // polled every second instead of almost never.
   return (seconds > INT32_MAX) ? INT32_MAX : static_cast<int32_t>(seconds);
}

// Recomputes both numbers, whichever text changed. The caller must hold m_mutex.
void DCObject::updateTimeIntervalsInternal()
{
   m_retentionTime = m_retentionTimeSrc.isEmpty() ? 0 : parseRetentionTime(expandTimeText(m_retentionTimeSrc));
   m_pollingInterval = m_pollingIntervalSrc.isEmpty() ? 0 : parsePollingInterval(expandTimeText(m_pollingIntervalSrc));
   ovlog_debug_tag(SCHEDULE_TAG_CONFIG, 6, L"DCObject::updateTimeIntervalsInternal(%ls [%d]): retentionTime=%d, pollingInterval=%d",
                   m_name.cstr(), m_id, m_retentionTime, m_pollingInterval);
}

// An item on custom schedules gets the default too, as its type is not DCI_SCHEDULE_CUSTOM. The
// lower bound of 1 matters: with an interval of 0 isDueByInterval would find the item due at every
// check.
int32_t DCObject::getEffectivePollingInterval() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   if (m_pollingScheduleType != DCI_SCHEDULE_CUSTOM)
      return static_cast<int32_t>(m_defaultPollingInterval);
   return (m_pollingInterval > 0) ? m_pollingInterval : 1;
}

int32_t DCObject::getEffectiveRetentionTime() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   if (m_retentionType != DCI_RETENTION_CUSTOM)
      return static_cast<int32_t>(m_defaultRetentionTime);
   return (m_retentionTime > 0) ? m_retentionTime : 1;
}

// A schedule is either plain text, returned unchanged, or a script in "%[...]" whose output is the
// schedule. For "%[night]" the bracket is at index 7, so 7 - 2 = 5 characters starting at index 2
// name the script. A missing bracket or a vanished owner gives an empty text.
String DCObject::expandSchedule(const wchar_t *schedule)
{
   if (wcslen(schedule) < 5 || wcsncmp(schedule, L"%[", 2) != 0)
      return String(schedule);
   const wchar_t *end = wcschr(schedule + 2, L']');
   if (end == nullptr)
   {
      ovlog_debug_tag(SCHEDULE_TAG_CONFIG, 4, L"DCObject::expandSchedule: invalid script schedule syntax in %d [%ls]", m_id, m_name.cstr());
      return String();
   }
   StringBuffer result;
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   if (owner != nullptr)
      RunScriptMacro(String(schedule + 2, end - schedule - 2), nullptr, nullptr, owner, createDescriptor(), &result);
   return result;
}

// The collector's scheduler thread must never wait for an item.
bool DCObject::tryLockForPolling() const
{
   // On success the mutex stays locked and the caller must unlock it. After 4000 failed tries the
   // item is passed over for this round.
   for (int i = 0; i < POLLING_LOCK_SPIN_COUNT; i++)
   {
      if (m_mutex.tryLock())
         return true;
      sched_yield();
   }
   ovlog_debug_tag(SCHEDULE_TAG_SCHEDULER, 5, L"DCObject::isReadyForPolling: cannot obtain lock for data collection object [%u]", m_id);
   return false;
}

// More than a question: a refusal also drops the request, so it is not examined again on every
// round. Cache mode, schedule and deferral are not consulted, so a forced poll goes ahead in spite
// of them. Needs the lock held.
bool DCObject::isForcePollAllowed()
{
   if (m_status != ITEM_STATUS_DISABLED && isCacheLoaded() && !IsNeverPolled(m_origin) && matchClusterResource() && hasValue())
      return true;
   ovlog_debug_tag(SCHEDULE_TAG_SCHEDULER, 6, L"Forced poll of DC object %ls [%u] on node %ls [%u] cancelled", m_name.cstr(), m_id,
                   getOwnerName().cstr(), m_ownerId);
   m_forcePollSessionId = -1;
   m_forcePollRequested = false;
   return false;
}

bool DCObject::isDueBySchedules(time_t now)
{
   if (m_schedules == nullptr)
   {
      m_lastCheck = now;
      return false;
   }
   struct tm localNow = LocalTime(now);
   struct tm localLastCheck = LocalTime(m_lastCheck);
   bool due = false;
   for (int i = 0; i < m_schedules->size() && !due; i++)
   {
      String schedule = expandSchedule(m_schedules->get(i));
      bool hasSeconds;
      // A schedule without seconds matches during its whole minute but must fire once. Checked at
      // 10:05:10 and again at 10:05:40, it is not due the second time. Between 09:05:30 and
      // 10:05:10 the minute number is equal too, but 3580 seconds have passed, so it is due.
      if (MatchScheduleWithSeconds(schedule, &hasSeconds, &localNow, now))
         due = hasSeconds || (now - m_lastCheck > 59) || (localLastCheck.tm_min != localNow.tm_min);
   }
   // Updated after the loop, which still compares against the previous check.
   m_lastCheck = now;
   return due;
}

bool DCObject::isDueByInterval(time_t now) const
{
   // The last poll is kept in milliseconds. With 1000500 and an interval of 60 the item is due
   // from second 1060, or from 1600 if it is not supported.
   time_t last = static_cast<time_t>(m_lastPollTime / 1000);
   time_t interval = getEffectivePollingInterval();
   if (m_status == ITEM_STATUS_NOT_SUPPORTED)
      interval *= UNSUPPORTED_POLLING_FACTOR;
   return (last + interval <= now) && (m_startTime <= now);
}

bool DCObject::isReadyForPolling(time_t now)
{
   if (!tryLockForPolling())
      return false;
   // A forced request is looked at first. While the item is busy the request is left standing, and
   // the next branch answers no.
   bool ready;
   if (m_forcePollRequested && !m_busy)
      ready = isForcePollAllowed();
   else if (m_busy || m_status == ITEM_STATUS_DISABLED || !isCacheLoaded() || IsNeverPolled(m_origin) || !matchClusterResource() ||
            !hasValue() || getAgentCacheMode() != AGENT_CACHE_OFF || m_pollingDeferredUntil > now)
      ready = false;
   else if (m_pollingScheduleType == DCI_SCHEDULE_ADVANCED)
      ready = isDueBySchedules(now);
   else
      ready = isDueByInterval(now);
   // Releases what tryLockForPolling acquired. No guard does this, so a return added between the
   // two would leave the item locked for good.
   m_mutex.unlock();
   return ready;
}

int16_t DCObject::getAgentCacheMode()
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   if (m_origin != DCI_ORIGIN_AGENT && m_origin != DCI_ORIGIN_SNMP && m_origin != DCI_ORIGIN_MODBUS)
      return AGENT_CACHE_OFF;

   // The node that does the collecting decides: an explicit source node first, then the owner if
   // it is a node, then the collector node of a chassis. Other owners leave this null, and caching
   // is off.
   std::shared_ptr<NetObj> node;
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   if (m_sourceNode != 0)
      node = FindObjectById(m_sourceNode, OBJECT_NODE);
   else if (owner != nullptr && owner->getObjectClass() == OBJECT_NODE)
      node = owner;
   else if (owner != nullptr && owner->getObjectClass() == OBJECT_CHASSIS)
      node = FindObjectById(std::static_pointer_cast<DataCollectionTarget>(owner)->getCollectorNodeId(), OBJECT_NODE);
   if (node == nullptr)
      return AGENT_CACHE_OFF;

   // The cast is unchecked; it relies on the branches above letting nothing but nodes through.
   auto collector = std::static_pointer_cast<DataCollectionTarget>(node);
   // An item's own "on" would leave it collected by nobody.
   if (!collector->canCacheOnAgent(m_origin, !m_snmpAgentName.isEmpty()))
      return AGENT_CACHE_OFF;
   int16_t mode = static_cast<int16_t>((m_flags & CACHE_MODE_MASK) >> 12);
   // The item's own mode wins, then the node's setting, then the server-wide default.
   if (mode != AGENT_CACHE_DEFAULT)
      return mode;
   mode = collector->getAgentCacheModeSetting();
   return (mode != AGENT_CACHE_DEFAULT) ? mode : g_agentDefaultCacheMode;
}

// The count goes to baseId and the texts follow it, so three schedules occupy baseId to baseId +
// 3. A caller placing more data behind them must leave room for the count plus one field per
// schedule.
void DCObject::fillSchedulingDataMessage(OVCPMessage *msg, uint32_t baseId) const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   if (m_schedules == nullptr)
   {
      msg->setField(baseId, static_cast<uint32_t>(0));
      return;
   }
   msg->setField(baseId, static_cast<uint32_t>(m_schedules->size()));
   for (int i = 0; i < m_schedules->size(); i++)
      msg->setField(baseId + 1 + static_cast<uint32_t>(i), m_schedules->get(i));
}

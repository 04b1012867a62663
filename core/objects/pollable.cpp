// The polling part of polled objects: the state of each kind of poll (pending, last completion,
// moving average of poll times), its client message and JSON forms, and the poll time metrics.
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-pollable.h"
#include "ovcore-objects-poller-info.h"
#include "poll-state-types.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovtext.h>

// Each poll makes the average forget the samples before it by 2045/2048.
static constexpr int64_t POLL_TIME_WEIGHT = 2045;
// The average is kept in 1/2048 ms, so that small changes are not lost to rounding: 5 ms is stored
// as 10240.
static constexpr int POLL_TIME_FRACTION_BITS = 11;

// Statistic names match in any case. An unknown one gives false and leaves the value unset, so
// callers must test the result first.
bool PollState::getTimerStatistic(const wchar_t *statistic, int64_t *value) const
{
   LockGuard guard(m_lock);
   if (!wcscasecmp(statistic, L"Average"))
      *value = m_average >> POLL_TIME_FRACTION_BITS;
   else if (!wcscasecmp(statistic, L"Last"))
      *value = m_last;
   else if (!wcscasecmp(statistic, L"Min"))
      *value = m_min;
   else if (!wcscasecmp(statistic, L"Max"))
      *value = m_max;
   else
      return false;
   return true;
}

// Both extremes restart from the latest poll, not from zero: with last 40, min 10 and max 900,
// both become 40. The average goes on unchanged.
void PollState::resetTimer()
{
   LockGuard guard(m_lock);
   m_min = m_last;
   m_max = m_last;
}

// Only the call that lifts the count from 0 to 1 gets the poll. With one already pending the count
// goes from 1 to 2, is put back to 1, and the caller gets false.
bool PollState::takePending()
{
   if (++m_pending == 1)
      return true;
   m_pending--;
   return false;
}

// Spreads the first runs of objects that have never completed this poll; after a completion the
// plain interval rule applies.
bool PollState::isSpreadDueAt(time_t now, uint32_t interval, uint32_t firstRunDelay)
{
   if (getLastCompleted() != 0)
      return isDueAt(now, interval);
   int64_t firstDue = 0;
   // Only the first call sets the time; for later ones the exchange fails and loads the stored
   // time into firstDue. With a delay of 40 first asked at 1000, the poll is due from 1040 on,
   // however often it is asked.
   if (m_firstDue.compare_exchange_strong(firstDue, static_cast<int64_t>(now) + firstRunDelay))
      firstDue = static_cast<int64_t>(now) + firstRunDelay;
   return now >= firstDue;
}

// Fibonacci hashing: the golden ratio's multiple spreads a run of
// identifiers evenly over any interval.
uint32_t FirstRunDelay(uint32_t objectId, uint32_t interval)
{
   if (interval == 0)
      return 0;
   // The 32-bit product wraps on purpose, and scaling it by the interval gives 0 to interval - 1.
   // For an interval of 60, object 1 gets 37 and object 2 gets 14.
   return static_cast<uint32_t>((static_cast<uint64_t>(objectId * UINT32_C(2654435769)) * interval) >> 32);
}

void PollState::complete(int64_t elapsedMs)
{
   LockGuard guard(m_lock);
   m_lastCompleted.store(time(nullptr), std::memory_order_release);
   m_last = elapsedMs;
   // The first sample sets the average outright; at a weight of 3/2048 it would take thousands of
   // polls to get near the real time.
   if (m_firstSample)
   {
      m_firstSample = false;
      m_min = elapsedMs;
      m_max = elapsedMs;
      m_average = elapsedMs << POLL_TIME_FRACTION_BITS;
   }
   else
   {
      m_min = std::min(m_min, elapsedMs);
      m_max = std::max(m_max, elapsedMs);
      const int64_t newWeight = (INT64_C(1) << POLL_TIME_FRACTION_BITS) - POLL_TIME_WEIGHT;
      // An average of 100 ms and a new sample of 2148 ms give (2045 * 100 + 3 * 2148) / 2048 = 103
      // ms.
      m_average = (POLL_TIME_WEIGHT * m_average + ((elapsedMs * newWeight) << POLL_TIME_FRACTION_BITS)) >> POLL_TIME_FRACTION_BITS;
   }
   // Released last, so that whoever finds the state free also finds the new completion time and
   // does not take it as still due.
   m_pending--;
}

static json_t *TimeOrNull(time_t t)
{
   return (t != 0) ? json_string(FormatISO8601Timestamp(t).c_str()) : json_null();
}

json_t *PollState::toJson() const
{
   json_t *state = json_object();
   json_object_set_new(state, "name", json_string_w(m_name));
   json_object_set_new(state, "pending", json_boolean(isPending()));
   // complete() writes under the same lock, so the time and the figures below belong to one poll.
   LockGuard guard(m_lock);
   time_t lastCompleted = getLastCompleted();
   json_object_set_new(state, "lastCompleted", TimeOrNull(lastCompleted));
   // Before the first completion there are no figures, and the "timer" key is left out.
   if (lastCompleted == 0)
      return state;
   json_t *timer = json_object();
   json_object_set_new(timer, "last", json_integer(m_last));
   json_object_set_new(timer, "average", json_integer(m_average >> POLL_TIME_FRACTION_BITS));
   json_object_set_new(timer, "min", json_integer(m_min));
   json_object_set_new(timer, "max", json_integer(m_max));
   json_object_set_new(state, "timer", timer);
   return state;
}

void PollState::fillMessage(OVCPMessage *msg, uint32_t base) const
{
   if (m_name != nullptr)
      msg->setField(base, m_name);
   msg->setField(base + 1, static_cast<int16_t>(isPending() ? 1 : 0));
   LockGuard guard(m_lock);
   msg->setField(base + 2, static_cast<int64_t>(getLastCompleted()));
   msg->setField(base + 3, m_last);
}

Pollable::Pollable(NetObj *owner, uint32_t pollTypes) : m_owner(owner), m_pollTypes(pollTypes)
{
   owner->m_pollable = this;
   // Marks each interval as not looked up; getPollInterval() would otherwise take whatever the
   // cache holds for a real override.
   dropIntervalOverrides();
}

void Pollable::pollStateToJson(json_t *json) const
{
   json_t *states = json_array();
   for (int i = 0; i < STATE_COUNT; i++)
      if (m_pollTypes & PollTypeOfState(i))
         json_array_append_new(states, m_states[i]->toJson());
   json_object_set_new(json, "pollStates", states);
}

void Pollable::pollStateToMessage(OVCPMessage *msg) const
{
   uint32_t base = VID_POLL_STATE_LIST_BASE;
   int32_t count = 0;
   for (int i = 0; i < STATE_COUNT; i++)
   {
      if (!(m_pollTypes & PollTypeOfState(i)))
         continue;
      m_states[i]->fillMessage(msg, base);
      // Each state gets ten field IDs, of which fillMessage() uses up to four. Kinds the object
      // lacks take no place: with only status and topology, they stand at the base and at base +
      // 10.
      base += 10;
      count++;
   }
   msg->setField(VID_NUM_POLL_STATES, count);
}

void Pollable::resetPollTimers()
{
   for (PollState *state : m_states)
      state->resetTimer();
}

void Pollable::resetAllPendingPolls()
{
   for (PollState *state : m_states)
      state->clearPending();
}

namespace
{
struct PollTimeMetric
{
   const wchar_t *prefix;
   uint32_t pollType;
   // Must agree with the order of g_pollStateTypes, as it indexes m_states directly.
   int stateIndex;
};

// Discovery, ICMP and map update polls have no timing metric.
const PollTimeMetric s_pollTimeMetrics[] = {
    {L"AutoBind.", POLL_TYPE_AUTOBIND, 7}, {L"Configuration.", POLL_TYPE_CONFIGURATION, 1}, {L"Instance.", POLL_TYPE_INSTANCE_DISCOVERY, 2},
    {L"Status.", POLL_TYPE_STATUS, 0},     {L"Topology.", POLL_TYPE_TOPOLOGY, 4},           {L"RoutingTable.", POLL_TYPE_ROUTING_TABLE, 5}};

bool StartsWithIgnoringCase(const wchar_t *text, const wchar_t *prefix)
{
   return !wcsncasecmp(text, prefix, wcslen(prefix));
}
} // namespace

// Peels the name from the left: "PollTime.Status.Average" leaves "Status.Average", whose prefix
// picks the state, and "Average" goes to getTimerStatistic().
DataCollectionError Pollable::getInternalMetric(const wchar_t *name, wchar_t *buffer, size_t size) const
{
   static const wchar_t POLL_TIME_PREFIX[] = L"PollTime.";
   if (!StartsWithIgnoringCase(name, POLL_TIME_PREFIX))
      return DCE_NOT_SUPPORTED;
   const wchar_t *type = name + wcslen(POLL_TIME_PREFIX);
   for (const PollTimeMetric &metric : s_pollTimeMetrics)
   {
      if (!StartsWithIgnoringCase(type, metric.prefix))
         continue;
      int64_t value;
      // The mask is tested first, so a kind of poll this object does not have is reported as
      // unsupported, not as a time of zero.
      if (((m_pollTypes & metric.pollType) == 0) || !m_states[metric.stateIndex]->getTimerStatistic(type + wcslen(metric.prefix), &value))
         return DCE_NOT_SUPPORTED;
      swprintf(buffer, size, L"%lld", static_cast<long long>(value));
      return DCE_SUCCESS;
   }
   return DCE_NOT_SUPPORTED;
}

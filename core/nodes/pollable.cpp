#include "ovcore-nodes-pollable.h"
#include "ovcore-nodes-poller-info.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovtext.h>

// Each poll makes the average forget the samples before it by 2045/2048.
static constexpr int32_t POLL_TIME_WEIGHT = 2045;

PollState::PollState(const wchar_t *name, bool persistent) : m_persistent(persistent), m_timer(name, POLL_TIME_WEIGHT) {}

time_t PollState::getLastCompleted() const
{
   LockGuard guard(m_lock);
   return m_lastCompleted;
}

void PollState::setLastCompleted(time_t completed)
{
   LockGuard guard(m_lock);
   m_lastCompleted = completed;
}

bool PollState::getTimerStatistic(const wchar_t *statistic, int64_t *value) const
{
   LockGuard guard(m_lock);
   if (!wcscasecmp(statistic, L"Average"))
      *value = static_cast<int64_t>(m_timer.getAverage());
   else if (!wcscasecmp(statistic, L"Last"))
      *value = m_timer.getCurrent();
   else if (!wcscasecmp(statistic, L"Min"))
      *value = m_timer.getMin();
   else if (!wcscasecmp(statistic, L"Max"))
      *value = m_timer.getMax();
   else
      return false;
   return true;
}

void PollState::resetTimer()
{
   LockGuard guard(m_lock);
   m_timer.reset();
}

static json_t *TimeOrNull(time_t t)
{
   return (t != 0) ? json_string(FormatISO8601Timestamp(t).c_str()) : json_null();
}

json_t *PollState::toJson() const
{
   json_t *timer = json_object();
   json_t *state = json_object();
   json_object_set_new(state, "name", json_string_w(getName()));
   json_object_set_new(state, "pending", json_boolean(isPending()));
   LockGuard guard(m_lock);
   json_object_set_new(state, "lastCompleted", TimeOrNull(m_lastCompleted));
   json_object_set_new(timer, "last", json_integer(m_timer.getCurrent()));
   json_object_set_new(timer, "average", json_integer(static_cast<json_int_t>(m_timer.getAverage())));
   json_object_set_new(timer, "min", json_integer(m_timer.getMin()));
   json_object_set_new(timer, "max", json_integer(m_timer.getMax()));
   json_object_set_new(state, "timer", timer);
   return state;
}

void PollState::fillMessage(OVCPMessage *msg, uint32_t base) const
{
   msg->setField(base, getName());
   msg->setField(base + 1, isPending());
   LockGuard guard(m_lock);
   msg->setFieldFromTime(base + 2, m_lastCompleted);
   msg->setField(base + 3, m_timer.getCurrent());
   msg->setField(base + 4, static_cast<int64_t>(m_timer.getAverage()));
   msg->setField(base + 5, m_timer.getMin());
   msg->setField(base + 6, m_timer.getMax());
}

Pollable::Pollable(uint32_t pollTypes) : m_pollTypes(pollTypes) {}

void Pollable::pollStateToJson(json_t *json) const
{
   json_t *states = json_array();
   for (const PollState *state : m_states)
      json_array_append_new(states, state->toJson());
   json_object_set_new(json, "pollStates", states);
}

void Pollable::pollStateToMessage(OVCPMessage *msg) const
{
   msg->setField(VID_NUM_POLL_STATES, static_cast<int32_t>(STATE_COUNT));
   uint32_t base = VID_POLL_STATE_LIST_BASE;
   for (const PollState *state : m_states)
   {
      state->fillMessage(msg, base);
      base += 10;
   }
}

void Pollable::resetPollTimers()
{
   for (PollState *state : m_states)
      state->resetTimer();
}

namespace
{
struct PollTimeMetric
{
   const wchar_t *prefix;
   uint32_t pollType;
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
      if (((m_pollTypes & metric.pollType) == 0) || !m_states[metric.stateIndex]->getTimerStatistic(type + wcslen(metric.prefix), &value))
         return DCE_NOT_SUPPORTED;
      swprintf(buffer, size, L"%lld", static_cast<long long>(value));
      return DCE_SUCCESS;
   }
   return DCE_NOT_SUPPORTED;
}

bool PollState::takePending()
{
   if (++m_pending == 1)
      return true;
   m_pending--;
   return false;
}

void PollState::complete(int64_t elapsedMs)
{
   LockGuard guard(m_lock);
   m_lastCompleted = time(nullptr);
   m_timer.update(elapsedMs);
   m_pending--;
}

void Pollable::doInstanceDiscoveryPoll(PollerInfo *poller)
{
   poller->setStatus(L"started");
   instanceDiscoveryPoll(poller, nullptr, 0);
   delete poller;
}

void Pollable::doForcedStatusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   markStatusPollPending();
   poller->setStatus(L"started");
   statusPoll(poller, session, requestId);
   delete poller;
}

void Pollable::doForcedInstanceDiscoveryPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   markInstanceDiscoveryPollPending();
   poller->setStatus(L"started");
   instanceDiscoveryPoll(poller, session, requestId);
   delete poller;
}

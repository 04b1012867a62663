// When a scheduled poll is due: the interval rule, the intervals with their
// per-object overrides, and the time before which nothing can be due.
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-pollable.h"
#include "ovcore-objects-status.h"
#include "poll-state-types.h"

#include <algorithm>
#include <limits>

const PollStateType g_pollStateTypes[Pollable::STATE_COUNT] = {
    {POLL_TYPE_STATUS, PollType::STATUS, L"SysConfig:Objects.StatusPollingInterval", &g_statusPollingInterval},
    {POLL_TYPE_CONFIGURATION, PollType::CONFIGURATION, L"SysConfig:Objects.ConfigurationPollingInterval", &g_configurationPollingInterval},
    {POLL_TYPE_INSTANCE_DISCOVERY, PollType::INSTANCE_DISCOVERY, L"SysConfig:DataCollection.InstancePollingInterval",
     &g_instancePollingInterval},
    {POLL_TYPE_DISCOVERY, PollType::DISCOVERY, L"SysConfig:NetworkDiscovery.PassiveDiscovery.Interval", &g_passiveDiscoveryInterval},
    {POLL_TYPE_TOPOLOGY, PollType::TOPOLOGY, L"SysConfig:Topology.PollingInterval", &g_topologyPollingInterval},
    {POLL_TYPE_ROUTING_TABLE, PollType::ROUTING_TABLE, L"SysConfig:Topology.RoutingTable.UpdateInterval", &g_routingTableUpdateInterval},
    {POLL_TYPE_ICMP, PollType::ICMP, L"SysConfig:ICMP.PollingInterval", &g_icmpPollingInterval},
    {POLL_TYPE_AUTOBIND, PollType::AUTOBIND, L"SysConfig:Objects.AutobindPollingInterval", &g_autobindPollingInterval},
    {POLL_TYPE_MAP_UPDATE, PollType::MAP_UPDATE, L"SysConfig:Objects.NetworkMaps.UpdateInterval", &g_networkMapUpdateInterval},
};

static constexpr int64_t INTERVAL_NOT_LOOKED_UP = -2;
static constexpr int64_t NO_INTERVAL_OVERRIDE = -1;

void Pollable::dropIntervalOverrides()
{
   for (std::atomic<int64_t> &interval : m_intervalOverrides)
      interval.store(INTERVAL_NOT_LOOKED_UP);
   wakeForNextScan();
}

uint32_t Pollable::getPollInterval(int index)
{
   int64_t interval = m_intervalOverrides[index].load(std::memory_order_relaxed);
   if (interval == INTERVAL_NOT_LOOKED_UP)
   {
      uint32_t wakeCount = m_wakeCount.load();
      const wchar_t *attribute = g_pollStateTypes[index].intervalAttribute;
      interval = m_owner->getCustomAttribute(attribute).isNull()
                     ? NO_INTERVAL_OVERRIDE
                     : static_cast<int64_t>(static_cast<uint32_t>(m_owner->getCustomAttributeAsUInt64(attribute, 0)));
      m_intervalOverrides[index].store(interval);
      // An attribute change since the look-up dropped the cache and woke the
      // object: what was read may be the old value.
      if (m_wakeCount.load() != wakeCount)
         m_intervalOverrides[index].store(INTERVAL_NOT_LOOKED_UP);
   }
   return (interval == NO_INTERVAL_OVERRIDE) ? *g_pollStateTypes[index].serverInterval : static_cast<uint32_t>(interval);
}

bool Pollable::takeIfDue(PollState &state, uint32_t interval, uint32_t forcingRuntimeFlag, uint32_t disablingFlag,
                         uint32_t blockingRuntimeFlags)
{
   LockGuard guard(m_owner->m_mutex);
   if (m_owner->m_isDeleted.load() || m_owner->m_isDeleteInitiated.load())
      return false;
   if (m_owner->m_runtimeFlags & forcingRuntimeFlag)
   {
      if (!state.takePending())
         return false;
      m_owner->m_runtimeFlags &= ~forcingRuntimeFlag;
      return true;
   }
   if ((m_owner->m_status == STATUS_UNMANAGED) || (m_owner->m_flags & disablingFlag) || (m_owner->m_runtimeFlags & blockingRuntimeFlags))
      return false;
   if (!state.isDueAt(time(nullptr), interval))
      return false;
   return state.takePending();
}

bool Pollable::lockForStatusPoll()
{
   return takeIfDue(m_statusPoll, getPollInterval(0), ODF_FORCE_STATUS_POLL, OF_DISABLE_STATUS_POLL, ODF_CONFIGURATION_POLL_PENDING);
}

bool Pollable::lockForConfigurationPoll()
{
   return takeIfDue(m_configurationPoll, getPollInterval(1), ODF_FORCE_CONFIGURATION_POLL, OF_DISABLE_CONFIGURATION_POLL, 0);
}

bool Pollable::lockForAutobindPoll()
{
   return takeIfDue(m_autobindPoll, getPollInterval(7), 0, 0, 0);
}

bool Pollable::lockForMapUpdatePoll()
{
   return takeIfDue(m_mapUpdatePoll, getPollInterval(8), 0, 0, 0);
}

void Pollable::forceStatusPoll()
{
   LockGuard guard(m_owner->m_mutex);
   m_owner->m_runtimeFlags |= ODF_FORCE_STATUS_POLL;
   wakeForNextScan();
}

void Pollable::forceConfigurationPoll()
{
   LockGuard guard(m_owner->m_mutex);
   m_owner->m_runtimeFlags |= ODF_FORCE_CONFIGURATION_POLL;
   wakeForNextScan();
}

// Every due check that keeps the interval rule is false until more than
// its interval has passed since the state's completion (or, for a first
// run that waits for its place, until that time), unless a forcing
// flag is set (one that met a running poll stays set); a class whose check
// goes by another clock leaves its state's time at 0 and so is looked at
// on every scan.
void Pollable::renewQuietTime(uint32_t wakeCountBeforeCheck)
{
   int64_t quietUntil = std::numeric_limits<int64_t>::max();
   for (int i = 0; i < STATE_COUNT; i++)
      if (m_pollTypes & PollTypeOfState(i))
      {
         time_t firstDue = m_states[i]->getFirstDue();
         int64_t dueAt = (firstDue != 0) ? static_cast<int64_t>(firstDue)
                                         : static_cast<int64_t>(m_states[i]->getLastCompleted()) + getPollInterval(i) + 1;
         quietUntil = std::min(quietUntil, dueAt);
      }
   {
      LockGuard guard(m_owner->m_mutex);
      if (m_owner->m_runtimeFlags & (ODF_FORCE_STATUS_POLL | ODF_FORCE_CONFIGURATION_POLL))
         quietUntil = 0;
   }
   m_quietUntil.store(quietUntil);
   if (m_wakeCount.load() != wakeCountBeforeCheck)
      m_quietUntil.store(0);
}

bool ServerPollIntervalsChanged()
{
   static uint32_t s_seen[Pollable::STATE_COUNT] = {};
   bool changed = false;
   for (int i = 0; i < Pollable::STATE_COUNT; i++)
   {
      uint32_t interval = *g_pollStateTypes[i].serverInterval;
      if (interval != s_seen[i])
      {
         s_seen[i] = interval;
         changed = true;
      }
   }
   return changed;
}

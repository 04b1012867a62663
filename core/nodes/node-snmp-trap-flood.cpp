// Trap flood detection: a device that sends traps faster than the configured
// rate for long enough has its traps dropped until the rate falls back. The
// trap processor checks with every trap and the status poll with every pass,
// so that a flood also ends when the device falls silent.
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-nodes-node.h"

#include <ovlog.h>

#define TRAP_FLOOD_LOG_TAG L"snmp.trap.flood"

void Node::incSnmpTrapCount()
{
   LockGuard guard(m_mutex);
   m_received.snmpTrapCount++;
}

// False while the node is in trap flood state: more than
// "SNMP.Traps.RateLimit.Threshold" traps between checks, for longer than
// "SNMP.Traps.RateLimit.Duration" checks. At most one check a second
// compares; the others answer the state as it is. The second form checks
// at the time given.
bool Node::checkTrapShouldBeProcessed()
{
   return checkTrapShouldBeProcessed(time(nullptr));
}

static void PostTrapFloodEvent(uint32_t code, uint32_t nodeId, uint32_t traps)
{
   EventBuilder(code, nodeId)
       .param(L"snmpTrapsPerSecond", traps)
       .param(L"duration", g_snmpTrapRateLimitDuration)
       .param(L"threshold", g_snmpTrapRateLimitThreshold)
       .post();
}

bool Node::checkTrapShouldBeProcessed(time_t now)
{
   int64_t total;
   bool flood;
   {
      LockGuard guard(m_mutex);
      flood = (m_state & NSF_SNMP_TRAP_FLOOD) != 0;
      total = m_received.snmpTrapCount;
   }
   uint32_t threshold = g_snmpTrapRateLimitThreshold;
   time_t lastCheck = m_received.trapLastCheck;
   // Of the callers within one second only the one that moves the check
   // time on compares.
   if ((threshold == 0) || (lastCheck >= now) || !m_received.trapLastCheck.compare_exchange_strong(lastCheck, now))
      return !flood;
   auto traps = static_cast<uint32_t>(total - m_received.trapLastTotal.exchange(total));

   if (traps > threshold)
   {
      uint32_t busyChecks = m_received.trapBusyChecks++;
      if (flood || (busyChecks < g_snmpTrapRateLimitDuration))
         return !flood;
      ovlog_write_tag(OVLOG_WARNING, TRAP_FLOOD_LOG_TAG, L"SNMP trap flood detected for node %ls [%u]: threshold=%u eventsPerSecond=%d",
                      getName(), id, threshold, static_cast<int>(traps));
      PostTrapFloodEvent(SYS_SNMP_TRAP_FLOOD_DETECTED, id, traps);
      LockGuard guard(m_mutex);
      m_state |= NSF_SNMP_TRAP_FLOOD;
      setModified(CHANGE_NODE_PROPERTIES);
      return false;
   }

   // The end of every busy run is announced, also of one too short to become
   // a flood, so that rules on the end event learn of bursts that stayed
   // under the duration. A quiet check also ends a flood the node was saved
   // in before a restart, which no busy check since has counted.
   uint32_t busyChecks = m_received.trapBusyChecks.exchange(0);
   if (!flood && (busyChecks == 0))
      return true;
   ovlog_write_tag(OVLOG_INFO, TRAP_FLOOD_LOG_TAG, L"SNMP trap flood condition cleared for node %ls [%u]", getName(), id);
   PostTrapFloodEvent(SYS_SNMP_TRAP_FLOOD_ENDED, id, traps);
   if (!flood)
      return true;
   LockGuard guard(m_mutex);
   m_state &= ~NSF_SNMP_TRAP_FLOOD;
   setModified(CHANGE_NODE_PROPERTIES);
   return true;
}

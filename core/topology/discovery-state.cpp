// The discovery settings a reset re-reads; the active discovery thread is
// woken so that it acts on them at once.
#include "ovcore-kernel-configvars.h"
#include "ovcore-topology-active-discovery.h"
#include "ovcore-topology-discovery-queue.h"
#include "ovcore-topology-discovery.h"

#include <ovsrvflags.h>

namespace
{
void ApplyDiscoveryType(int32_t type)
{
   if (type < 0 || type > 3)
      return;
   SetServerFlag(AF_PASSIVE_NETWORK_DISCOVERY, (type & 1) != 0);
   SetServerFlag(AF_ACTIVE_NETWORK_DISCOVERY, (type & 2) != 0);
}
} // namespace

void ResetDiscoveryPoller()
{
   ClearDiscoveryQueues();
   g_passiveDiscoveryInterval = ConfigReadULong(L"NetworkDiscovery.PassiveDiscovery.Interval", 900);
   ApplyDiscoveryType(ConfigReadInt(L"NetworkDiscovery.Type", 0));
   SetServerFlag(AF_SNMP_TRAP_DISCOVERY, ConfigReadBoolean(L"NetworkDiscovery.UseSNMPTraps", false));
   SetServerFlag(AF_SYSLOG_DISCOVERY, ConfigReadBoolean(L"NetworkDiscovery.UseSyslog", false));
   WakeupActiveDiscoveryThread();
}

// Graceful switchover: the active node with a ready peer stops as after a
// console "down", handing the lease over on its way out, and exits with the
// code that brings it back as the standby.
#include "../kernel/ha-lease.h"
#include "ovcore-kernel-ha-controller.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-server-ha-controller.h"
#include "ovcore-server.h"

#include <ovlog.h>
#include <ovthread.h>

int HAInitiateSwitchover()
{
   HALeaseManager *manager = HAGetLeaseManager();
   if (manager == nullptr || manager->getState() != HALeaseState::ACTIVE)
      return HA_SWITCHOVER_NOT_ACTIVE;
   if (!HAChannelIsPeerConnected())
      return HA_SWITCHOVER_NO_PEER;
   if (!HAChannelIsPeerReady())
      return HA_SWITCHOVER_PEER_NOT_READY;
   ovlog_write_tag(OVLOG_INFO, L"ha", L"Graceful switchover initiated");
   HARunDemoteHook();
   SetServerExitCode(HA_EXIT_CODE_RESTART_STANDBY);
   // Outside a service the shutdown ends the process on the thread that runs
   // it, so it runs on one of its own and the caller can still answer.
   ThreadCreate([]() { InitiateShutdownW(SHUTDOWN_FROM_REMOTE_CONSOLE); });
   return HA_SWITCHOVER_STARTED;
}

// What the server adds to the kernel's cluster controller: the steps of an
// activation that belong to the layers above the kernel, and the graceful
// switchover that ends in a normal shutdown.
//
// Thread-safety: RegisterClusterControllerServices runs on the start-up
// thread before HAStartController; HAInitiateSwitchover on any thread.
#pragma once

void RegisterClusterControllerServices();

// Results of HAInitiateSwitchover.
enum HASwitchoverResult
{
   HA_SWITCHOVER_STARTED = 0,
   HA_SWITCHOVER_NOT_ACTIVE = 1,
   HA_SWITCHOVER_NO_PEER = 2,
   HA_SWITCHOVER_PEER_NOT_READY = 3
};

// Hands the active role to a connected peer that reported a consistent warm
// state: this node shuts down with HA_EXIT_CODE_RESTART_STANDBY and the
// shutdown gives the lease over. Refused otherwise, and nothing changes.
int HAInitiateSwitchover();

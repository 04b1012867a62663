// The thread "ActiveDiscovery", which scans the address list of type 1
// (active discovery targets) with ScanAddressRange at an interval or on a
// schedule while active discovery is on; the poll manager starts it and
// ends it.
//
// Thread-safety: start and stop from the poll manager's thread; the cycle
// it runs is published through ovcore-topology-active-discovery.h.
#pragma once

#include <ovthread.h>

// Starts the thread once server start-up has completed; the handle goes to
// StopActiveDiscoveryThread, which wakes it and waits for it to end.
THREAD StartActiveDiscoveryThread();
void StopActiveDiscoveryThread(THREAD thread);

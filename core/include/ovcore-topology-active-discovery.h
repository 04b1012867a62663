// The state of the active discovery cycle that the server's own metrics and
// the console read, and the wake-up that cuts the discovery thread's wait
// short (a reset of discovery, a change of its interval or schedule,
// shutdown). The thread itself lives with the other discovery stages
// (core/nodes); it publishes its cycle here.
//
// Ownership: a cycle's range list belongs to this state from
// BeginActiveDiscoveryCycle until EndActiveDiscoveryCycle deletes it; the
// thread that began the cycle may read its elements until then.
// Thread-safety: any thread; the cycle is read and changed under one mutex,
// never held while ranges are scanned.
#pragma once

#include "ovcore-topology-address-lists.h"

#include <ovstring.h>

#include <cstdint>

bool IsActiveDiscoveryRunning();
// The address range being scanned, as text; empty when idle.
String GetCurrentActiveDiscoveryRange();

// Takes the list over and marks the cycle running with none of its ranges
// begun; an empty list is deleted and begins nothing (false).
bool BeginActiveDiscoveryCycle(ObjectArray<InetAddressListElement> *ranges);
// The range being scanned: those below it are completed, those above pending.
void SetActiveDiscoveryRangeIndex(int index);
// Clears the running flag and deletes the cycle's list.
void EndActiveDiscoveryCycle();

// A wake-up given while nobody waits is kept for the next wait.
void WakeupActiveDiscoveryThread();
// Waits up to timeoutMs (INFINITE: until woken); true when woken, consuming
// the wake-up.
bool WaitForActiveDiscoveryWakeup(uint32_t timeoutMs);

// The event that tells operators a MAC address is seen on interfaces of
// more than one node, which the MAC address database reports through the
// hook the start-up connects it to (SetMacDbDuplicateReporter).
//
// Thread-safety: any thread; the event is posted to the event queue.
#pragma once

#include <ovmacaddr.h>

#include <cstdint>

void PostDuplicateMacEvent(uint32_t nodeId, const MacAddress &address, const wchar_t *interfaces);

// The search of MAC addresses over every switch's forwarding database and
// the interfaces and access points that own them.
//
// Thread-safety: any thread; the forwarding databases are read as snapshots.
#pragma once

#include "ovcore-topology-mac-search.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A pattern of 6 bytes or more names one address. A shorter one matches
// every address of an access point, an interface, a forwarding table or a
// wireless station that holds it anywhere in its six bytes (an empty one
// matches all). The limit is checked between objects, so the last object's
// matches may pass it; a limit not above 0 finds nothing.
void FindMacAddresses(const uint8_t *pattern, size_t length, std::vector<MacAddressInfo> *results, int limit);

// The poll manager's scan: every object's due polls queued on "POLLERS",
// serialised per object under "POLL_<id>", in the order status,
// configuration, instance discovery, topology, routing table, discovery,
// ICMP, autobind, map update. The poll manager thread runs one every 5
// seconds.
//
// Thread-safety: one scan at a time (the poll manager's thread).
#pragma once

#include <cstdint>

// watchdogId: the scanning thread's watchdog slot, notified as the scan
// goes; UINT32_MAX for none.
void ScanObjectsForPolling(uint32_t watchdogId);
// One pass of the poll manager counted: true, with the count restarted,
// when the server's own node and cluster object are to be checked now
// (every 120 passes, or at once when a cluster object update was asked
// for).
bool IsManagementNodeRecheckDue(int *passes);

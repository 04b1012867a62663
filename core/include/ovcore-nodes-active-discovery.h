// Active discovery: the scan of one IPv4 range by ICMP echo and optionally
// SNMP and TCP probes, from the server itself or through the agent of a
// proxy node, every answering address reported to a callback; the thread
// "ActiveDiscovery" that scans the address list of type 1 at an interval or
// on a schedule; and the scan of ranges a client asks for at once.
//
// Thread-safety: ScanAddressRange keeps no shared state, so the thread,
// manual scans and console scans may run it at the same time; the callback
// runs on the scanning thread.
#pragma once

#include "ovcore-topology-address-lists.h"

#include <ovinetaddr.h>
#include <ovthread.h>

#include <cstdint>

class Node;
class ServerConsole;

// One answering address: the zone it was found in, the proxy it was found
// through (null for a direct scan), the round-trip time in milliseconds (0
// when the probe gives none) and "ICMP", "SNMP" or "TCP".
typedef void (*ActiveDiscoveryCallback)(const InetAddress &address, int32_t zoneUIN, const Node *proxy, uint32_t rttMs,
                                        const wchar_t *protocol, ServerConsole *console, void *context);

// Scans the range block by block until it is done or shutdown begins;
// unusable ranges are logged and skipped. A subnet covers its addresses
// without its own and its broadcast address, except a /31 (both) and a /32
// (its one). Messages go to the console, when given, and to the debug log.
void ScanAddressRange(const InetAddressListElement &range, ActiveDiscoveryCallback callback, ServerConsole *console, void *context);

// The callback of active discovery: logs the answer and hands the address
// to discovery as a potential node of its zone, found through the proxy.
void ProcessActiveDiscoveryResponse(const InetAddress &address, int32_t zoneUIN, const Node *proxy, uint32_t rttMs, const wchar_t *protocol,
                                    ServerConsole *console, void *context);

// Starts the thread "ActiveDiscovery" once server start-up has completed;
// the handle goes to StopActiveDiscoveryThread, which wakes it and waits
// for it to end.
THREAD StartActiveDiscoveryThread();
void StopActiveDiscoveryThread(THREAD thread);

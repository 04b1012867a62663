// The probes that sweep an IPv4 address range, shared by the scans of
// ranges: the ICMP sweep and the TCP connect scan run from the server, the
// proxy commands ask a zone proxy's agent to run the same probes on its own
// network and return the addresses that answered.
//
// Thread-safety: any thread. Every probe runs to its end in the calling
// thread and calls the answer callback there, never on another thread.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>
#include <functional>

class AgentConnection;

// One answering address and its round-trip time in milliseconds (0: not measured).
typedef std::function<void(const InetAddress &address, uint32_t responseTime)> RangeProbeAnswer;

// ICMP echo to every address from first to last ("ICMP.PingTimeout" each).
void ScanAddressRangeICMP(const InetAddress &first, const InetAddress &last, const RangeProbeAnswer &answer);

// A TCP connection attempt to the port of every address from first to last;
// an accepted connection is an answer.
void TCPScanAddressRange(const InetAddress &first, const InetAddress &last, uint16_t port, const RangeProbeAnswer &answer);

// SNMP probes (version SNMP_VERSION_1, _2C or _3; UTF-8 community, ignored
// for version 3) to the port of every address from first to last.
void SNMPScanAddressRange(const InetAddress &first, const InetAddress &last, uint16_t port, int version, const char *community,
                          const RangeProbeAnswer &answer);

// The proxy commands: each returns the agent's error code (0 on success);
// a failed command reports nothing. The SNMP version is the agent's (0 = 1,
// 1 = 2c, 3 = 3); a null community is sent empty.
uint32_t ScanRangeICMPViaProxy(AgentConnection *connection, const InetAddress &first, const InetAddress &last, const RangeProbeAnswer &answer);
uint32_t ScanRangeSNMPViaProxy(AgentConnection *connection, const InetAddress &first, const InetAddress &last, uint16_t port, int version,
                               const wchar_t *community, const RangeProbeAnswer &answer);
uint32_t ScanRangeTCPViaProxy(AgentConnection *connection, const InetAddress &first, const InetAddress &last, uint16_t port,
                              const RangeProbeAnswer &answer);

// The command time-out for a proxy that scans blocks of blockSize
// addresses of a range of addressCount: 2 seconds per 32 addresses of a
// block and 5 seconds more.
uint32_t ProxyScanCommandTimeout(uint32_t addressCount, uint32_t blockSize);

// "NetworkDiscovery.ActiveDiscovery.BlockSize", at least 1.
uint32_t RangeScanBlockSize();

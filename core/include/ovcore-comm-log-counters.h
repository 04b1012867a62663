// Record counters of the receivers' logs (SNMP traps, syslog, Windows
// events, OpenTelemetry logs), saved by the kernel with its identifier
// counters. Until the receivers write records, each stands where the last
// saved value left it.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

uint64_t GetLastSnmpTrapId();
uint64_t GetFirstFreeSyslogId();
uint64_t GetFirstFreeWinEventId();
uint64_t GetFirstFreeOtelLogId();

// Hands the four counters to the kernel's saved counters (ovcore-kernel-ids.h).
void RegisterReceiverLogIdCounters();

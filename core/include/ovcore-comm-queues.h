// Backlogs of the receivers: received SNMP traps, syslog messages, Windows
// events and OpenTelemetry log records waiting to be processed, and
// processed records waiting to be written.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

// Each is -1 while its queue does not exist (the receiver is not running).
int64_t GetSnmpTrapProcessorQueueSize();
int64_t GetSnmpTrapWriterQueueSize();
int64_t GetSyslogProcessorQueueSize();
int64_t GetSyslogWriterQueueSize();
int64_t GetWindowsEventProcessorQueueSize();
int64_t GetWindowsEventWriterQueueSize();
int64_t GetOtelLogProcessorQueueSize();
int64_t GetOtelLogWriterQueueSize();

// The record counters of the receivers' logs as the kernel saves them: the live counter of
// each receiver, never below the value saved last.
#include "ovcore-comm-log-counters.h"
#include "otel-log-writer.h"
#include "snmp-trap-record.h"
#include "syslog-service.h"
#include "windows-event-service.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ids.h"

#include <algorithm>
#include <string>

// The receiver's live counter once it has started.
uint64_t GetLastSnmpTrapId()
{
   return std::max(static_cast<uint64_t>(CurrentSnmpTrapId()), ConfigReadUInt64(L"LastSNMPTrapId", 0));
}

// The processor's live counter once the service has started.
uint64_t GetFirstFreeSyslogId()
{
   return std::max(GetNextSyslogRecordId(), ConfigReadUInt64(L"FirstFreeSyslogId", 0));
}

// The writer's live counter once the processing has started.
uint64_t GetFirstFreeWinEventId()
{
   return std::max(g_winEventNextId.load(), ConfigReadUInt64(L"FirstFreeWinEventId", 0));
}

// The writer's live counter once the receiver has started.
uint64_t GetFirstFreeOtelLogId()
{
   return std::max(g_otelLogNextId.load(), ConfigReadUInt64(L"FirstFreeOtelLogId", 0));
}

void RegisterReceiverLogIdCounters()
{
   RegisterSavedIdCounter(L"LastSNMPTrapId", [] { return std::to_wstring(GetLastSnmpTrapId()); });
   RegisterSavedIdCounter(L"FirstFreeSyslogId", [] { return std::to_wstring(GetFirstFreeSyslogId()); });
   RegisterSavedIdCounter(L"FirstFreeWinEventId", [] { return std::to_wstring(GetFirstFreeWinEventId()); });
   RegisterSavedIdCounter(L"FirstFreeOtelLogId", [] { return std::to_wstring(GetFirstFreeOtelLogId()); });
}

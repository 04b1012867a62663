#include "ovcore-comm-log-counters.h"
#include "ovcore-configvars.h"

uint64_t GetLastSnmpTrapId()
{
   return ConfigReadUInt64(L"LastSNMPTrapId", 0);
}

uint64_t GetFirstFreeSyslogId()
{
   return ConfigReadUInt64(L"FirstFreeSyslogId", 0);
}

uint64_t GetFirstFreeWinEventId()
{
   return ConfigReadUInt64(L"FirstFreeWinEventId", 0);
}

uint64_t GetFirstFreeOtelLogId()
{
   return ConfigReadUInt64(L"FirstFreeOtelLogId", 0);
}

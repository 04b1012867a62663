// Library-wide defaults for requests that do not name their own.
#include "ovsnmp-request.h"
#include <atomic>

// Holds two process-wide values in atomics, so one thread may change a default while others read
// it.
static std::atomic<uint32_t> s_defaultTimeout(SNMP_DEFAULT_TIMEOUT);
static std::atomic<int> s_defaultRetryCount(SNMP_DEFAULT_RETRY_COUNT);

void SnmpSetDefaultTimeout(uint32_t timeoutMs)
{
   s_defaultTimeout = (timeoutMs > 0) ? timeoutMs : SNMP_DEFAULT_TIMEOUT;
}

uint32_t SnmpGetDefaultTimeout()
{
   return s_defaultTimeout;
}

void SnmpSetDefaultRetryCount(int retryCount)
{
   // Zero is a valid count here, whereas a zero time-out brings back the built-in default.
   s_defaultRetryCount = (retryCount >= 0) ? retryCount : SNMP_DEFAULT_RETRY_COUNT;
}

int SnmpGetDefaultRetryCount()
{
   return s_defaultRetryCount;
}

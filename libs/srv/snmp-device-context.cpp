// The SNMP-only device context's answer to NETCONF requests, which such a
// device cannot carry.
#include "ovsrv-snmp-device-context.h"

int SnmpDeviceContext::executeNETCONFRequests(int count, const char *const *, char **responses, uint32_t)
{
   for (int i = 0; i < count; i++)
      responses[i] = nullptr;
   return static_cast<int>(0xFFFFFFFFu);
}

// The bridge names the module answers for, and its shutdown: the one step
// that holds threads (the HFCL data readers).
#include "wlanlink.h"

#include <strings.h>
#include <cwchar>

WirelessControllerBridge *GetWirelessControllerBridge(const wchar_t *name)
{
   if (wcscasecmp(name, L"HFCL") == 0)
      return &g_hfclBridge;
   if (wcscasecmp(name, L"RUCKUS") == 0)
      return &g_ruckusBridge;
   if ((wcscasecmp(name, L"ARUBA") == 0) || (wcscasecmp(name, L"ARUBA-INSTANT") == 0))
      return &g_arubaBridge;
   if (wcscasecmp(name, L"UNIFI") == 0)
      return &g_unifiBridge;
   return nullptr;
}

int UnsupportedAccessPointMetric(WirelessDomain *, uint32_t, const MacAddress &, const InetAddress &, const wchar_t *, const wchar_t *, wchar_t *,
                                 size_t)
{
   return WLANLINK_RESULT_NOT_SUPPORTED;
}

void ShutdownBridges()
{
   HfclShutdown();
}

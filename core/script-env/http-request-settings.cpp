// The settings that bound scripts' HTTP requests, read again from the configuration.
#include "ovcore-script-env-http-settings.h"
#include "ovcore-kernel-configvars.h"

#include <ovlog.h>

#include <algorithm>

bool g_scriptHttpRequestsEnabled = true;
int32_t g_scriptHttpMaxTimeout = 300;
int32_t g_scriptHttpDefaultTimeout = 30;

void ReadScriptHttpRequestSettings()
{
   bool enabled = ConfigReadBoolean(L"OVSL.HttpRequests.Enabled", true);
   int32_t maxTimeout = std::max(ConfigReadInt(L"OVSL.HttpRequests.MaxTimeout", 300), 1);
   int32_t defaultTimeout = std::clamp(ConfigReadInt(L"OVSL.HttpRequests.DefaultTimeout", 30), 1, maxTimeout);
   __atomic_store_n(&g_scriptHttpRequestsEnabled, enabled, __ATOMIC_SEQ_CST);
   __atomic_store_n(&g_scriptHttpMaxTimeout, maxTimeout, __ATOMIC_SEQ_CST);
   __atomic_store_n(&g_scriptHttpDefaultTimeout, defaultTimeout, __ATOMIC_SEQ_CST);
   ovlog_debug_tag(L"ovsl.http", 3, L"HTTP requests from OVSL scripts %ls (default timeout %d seconds, maximum timeout %d seconds)",
                   enabled ? L"enabled" : L"disabled", defaultTimeout, maxTimeout);
}

// The connector table the core calls, in its slot order, with the
// credential fields it shows to clients.
#include "ntopng.h"

#include <ovcurl.h>
#include <ovlog.h>

namespace
{
TrafficConnectorStatus NtopngInitialize()
{
   if (InitializeLibCURL())
      return TC_SUCCESS;
   ovlog_write_tag(OVLOG_ERROR, NTOPNG_DEBUG_TAG, L"cURL initialization failed");
   return TC_UNAVAILABLE;
}
} // namespace

TrafficConnectorInterface g_ntopngConnector = {
    NtopngInitialize,       NtopngGetBackendInfo, NtopngGetCapabilities,     NtopngDiscoverPoints,
    NtopngGetObserverMetric, NtopngGetPointMetric, NtopngGetPointTable,      NtopngGetActiveHosts,
    NtopngGetHostMetric,    NtopngGetHostTable,   NtopngGetMetricDefinitions, NtopngSyncHostAliases,
    g_ntopngCredentialFields, sizeof(g_ntopngCredentialFields) / sizeof(g_ntopngCredentialFields[0]),
};

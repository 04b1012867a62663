// The module's pieces started and stopped in the order they depend on each
// other.
#include "otlp-catalog.h"
#include "otlp-export.h"
#include "otlp-flush-queue.h"
#include "otlp-instances.h"
#include "otlp-logs.h"
#include "otlp-matching.h"
#include "otlp-metrics.h"
#include "otlp-module.h"

#include <ovcore-sessions-webapi.h>
#include <ovlog.h>

// Initialization brings up matching, instance discovery and the catalog before it builds the
// routes whose handlers use them, then registers the two outgoing senders; shutdown clears the
// counter states and caches and stops the flush threads last.
bool InitOtlpModule(Config *config)
{
   LoadMatchingRules();
   StartInstanceDiscovery();
   // Set before the catalog is initialized, so that the counter states of forgotten metrics are
   // pruned from the first housekeeper pass on.
   SetCatalogEvictionObserver(PruneCounterStates);
   InitMetricCatalog();
   RouteBuilder("otlp-backend/v1/metrics").POST(HandleOtlpMetrics).acceptJson(true).acceptProtobuf(true).build();
   RouteBuilder("otlp-backend/v1/logs").POST(HandleOtlpLogs).acceptJson(true).acceptProtobuf(true).build();
   RouteBuilder("v1/objects/:object-id/otlp-metrics").GET(GetObjectOtlpMetrics).build();
   RegisterOtlpEventForwarder();
   RegisterOtlpMetricExportDriver(config);
   ovlog_debug_tag(OTLP_DEBUG_TAG, 1, L"OTLP receiver module initialized");
   return true;
}

void ShutdownOtlpModule()
{
   ClearCounterStates();
   ShutdownInstanceDiscovery();
   ShutdownMetricCatalog();
   ClearMatchCache();
   StopOtlpFlushThreads();
   ovlog_debug_tag(OTLP_DEBUG_TAG, 1, L"OTLP receiver module shut down");
}

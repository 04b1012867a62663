// Registration of the forwarder driver "otlp" and of the metric export,
// whose delivery is not built yet: what is configured for them is refused
// with a message rather than accepted and dropped.
#include "otlp-export.h"

#include <ovconfig.h>
#include <ovcore-events-forwarders.h>
#include <ovlog.h>

static const wchar_t EXPORT_DEBUG_TAG[] = L"otlp.export";
static const wchar_t METRICS_DEBUG_TAG[] = L"otlp.metrics";

void RegisterOtlpEventForwarder()
{
   RegisterEventForwarderDriver(L"otlp",
                                [](json_t *) -> EventForwarderDriver *
                                {
                                   ovlog_write_tag(OVLOG_WARNING, EXPORT_DEBUG_TAG, L"OTLP event forwarding is not available in this build");
                                   return nullptr;
                                });
}

void RegisterOtlpMetricExportDriver(Config *config)
{
   const wchar_t *endpoint = (config != nullptr) ? config->getValue(L"/OpenTelemetry/MetricExport/Endpoint", L"") : L"";
   if ((endpoint == nullptr) || (*endpoint == 0))
   {
      ovlog_debug_tag(METRICS_DEBUG_TAG, 2, L"OTLP metric export is not configured");
      return;
   }
   ovlog_write_tag(OVLOG_WARNING, METRICS_DEBUG_TAG, L"OTLP metric export is not available in this build (endpoint %ls ignored)", endpoint);
}

// Registration of the forwarder driver "otlp" and of the metric export
// storage driver, made only when the server configuration names its
// endpoint.
#include "otlp-event-forwarder.h"
#include "otlp-export.h"
#include "otlp-metric-export.h"

#include <ovconfig.h>
#include <ovlog.h>

void RegisterOtlpEventForwarder()
{
   RegisterEventForwarderDriver(L"otlp", CreateOtlpEventForwarder);
}

void RegisterOtlpMetricExportDriver(Config *config)
{
   const wchar_t *endpoint = (config != nullptr) ? config->getValue(L"/OpenTelemetry/MetricExport/Endpoint", L"") : L"";
   if ((endpoint == nullptr) || (*endpoint == 0))
   {
      ovlog_debug_tag(L"otlp.metrics", 2, L"OTLP metric export is not configured");
      return;
   }
   RegisterPerfDataStorageDriver(new OtlpMetricExportDriver());
}

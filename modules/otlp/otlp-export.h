// The module's senders towards OpenTelemetry collectors: the event
// forwarder driver "otlp" and the metric export storage driver. Both are
// registered at module start; their delivery is not built yet, so the
// forwarder factory refuses every forwarder and a configured metric
// export endpoint is reported and ignored.
#pragma once

class Config;

void RegisterOtlpEventForwarder();
// Reads "/OpenTelemetry/MetricExport/Endpoint" of the server configuration.
void RegisterOtlpMetricExportDriver(Config *config);

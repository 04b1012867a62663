// The module's senders towards OpenTelemetry collectors: the event
// forwarder driver "otlp" and the metric export storage driver, both
// registered at module start; their flush threads stop at module shutdown
// (StopOtlpFlushThreads, otlp-flush-queue.h), after a last flush.
#pragma once

class Config;

void RegisterOtlpEventForwarder();
// Reads "/OpenTelemetry/MetricExport/Endpoint" of the server configuration.
void RegisterOtlpMetricExportDriver(Config *config);

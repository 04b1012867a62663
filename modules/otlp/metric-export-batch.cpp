// A batch of data points as one ExportMetricsServiceRequest and its
// delivery: points of one owner share a resource, points of one owner,
// name, kind, monotonicity and unit share a metric, and a collector's
// partial success is logged with the points it rejected.
#include "otlp-metric-export.h"

#include "opentelemetry/proto/collector/metrics/v1/metrics_service.pb.h"

#include <ovlog.h>

#include <string>
#include <unordered_map>

namespace otlp_metrics = opentelemetry::proto::metrics::v1;
namespace otlp_collector = opentelemetry::proto::collector::metrics::v1;

static const wchar_t DEBUG_TAG[] = L"otlp.metrics";

namespace
{
otlp_metrics::ScopeMetrics *NewResource(otlp_collector::ExportMetricsServiceRequest *request, const ExportDataPoint &first)
{
   otlp_metrics::ResourceMetrics *resourceMetrics = request->add_resource_metrics();
   auto *attributes = resourceMetrics->mutable_resource()->mutable_attributes();
   AddOtlpText(attributes, "service.name", first.serviceName);
   AddOtlpText(attributes, "host.name", first.hostName);
   AddOtlpText(attributes, "host.id", first.hostId);
   otlp_metrics::ScopeMetrics *scope = resourceMetrics->add_scope_metrics();
   scope->mutable_scope()->set_name("orvane");
   return scope;
}

otlp_metrics::Metric *NewMetric(otlp_metrics::ScopeMetrics *scope, const ExportDataPoint &point)
{
   otlp_metrics::Metric *metric = scope->add_metrics();
   metric->set_name(point.metricName);
   if (!point.description.empty())
      metric->set_description(point.description);
   if (!point.unit.empty())
      metric->set_unit(point.unit);
   if (point.kind == EXPORT_GAUGE)
   {
      metric->mutable_gauge();
      return metric;
   }
   otlp_metrics::Sum *sum = metric->mutable_sum();
   sum->set_is_monotonic(point.monotonic);
   sum->set_aggregation_temporality((point.kind == EXPORT_CUMULATIVE_SUM) ? otlp_metrics::AGGREGATION_TEMPORALITY_CUMULATIVE
                                                                          : otlp_metrics::AGGREGATION_TEMPORALITY_DELTA);
   return metric;
}

std::string MetricKey(const ExportDataPoint &point)
{
   std::string key = std::to_string(point.ownerId);
   key.append(1, '\x1F').append(point.metricName).append(1, '\x1F');
   key.append(1, static_cast<char>('0' + point.kind * 2 + (point.monotonic ? 1 : 0)));
   return key.append(point.unit);
}

void FillPoint(otlp_metrics::NumberDataPoint *out, const ExportDataPoint &point)
{
   out->set_time_unix_nano(point.time);
   if (point.startTime != 0)
      out->set_start_time_unix_nano(point.startTime);
   if (point.isInteger)
      out->set_as_int(point.intValue);
   else
      out->set_as_double(point.doubleValue);
   for (const OtlpAttribute &attribute : point.attributes)
      AddOtlpAttribute(out->mutable_attributes(), attribute);
}

void LogRejectedPoints(const std::string &response)
{
   otlp_collector::ExportMetricsServiceResponse answer;
   if (response.empty() || !answer.ParseFromString(response) || !answer.has_partial_success())
      return;
   if (answer.partial_success().rejected_data_points() > 0)
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"OTLP collector rejected %d data points (%hs)",
                      static_cast<int>(answer.partial_success().rejected_data_points()), answer.partial_success().error_message().c_str());
}
} // namespace

bool SerializeOtlpMetrics(const std::vector<ExportDataPoint> &batch, std::string *body)
{
   otlp_collector::ExportMetricsServiceRequest request;
   std::unordered_map<uint32_t, otlp_metrics::ScopeMetrics *> resources;
   std::unordered_map<std::string, otlp_metrics::Metric *> metrics;
   for (const ExportDataPoint &point : batch)
   {
      otlp_metrics::ScopeMetrics *&scope = resources[point.ownerId];
      if (scope == nullptr)
         scope = NewResource(&request, point);
      otlp_metrics::Metric *&metric = metrics[MetricKey(point)];
      if (metric == nullptr)
         metric = NewMetric(scope, point);
      FillPoint((point.kind == EXPORT_GAUGE) ? metric->mutable_gauge()->add_data_points() : metric->mutable_sum()->add_data_points(), point);
   }
   return request.SerializeToString(body);
}

bool OtlpMetricExportDriver::sendBatch(std::vector<ExportDataPoint> &batch)
{
   std::string body;
   if (!SerializeOtlpMetrics(batch, &body))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Failed to serialize OTLP ExportMetricsServiceRequest");
      return false;
   }
   std::string response;
   if (!m_sender->post(body, static_cast<uint32_t>(batch.size()), &response))
      return false;
   LogRejectedPoints(response);
   return true;
}

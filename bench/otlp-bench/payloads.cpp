// The benchmark's batches in the three forms its sides take.
#include "payloads.h"
#include "otlp-server.h"

#include <google/protobuf/util/json_util.h>

namespace otlp_collector = opentelemetry::proto::collector::metrics::v1;

static double SampleValue(int node, int metric, int seed)
{
   return (node * 7 + metric * 13 + seed) % 1000 + 0.5;
}

otlp_collector::ExportMetricsServiceRequest MetricsRequest(uint64_t timeNs, int seed)
{
   otlp_collector::ExportMetricsServiceRequest request;
   for (int n = 0; n < BENCH_NODES; n++)
   {
      auto resourceMetrics = request.add_resource_metrics();
      auto attribute = resourceMetrics->mutable_resource()->add_attributes();
      attribute->set_key("host.name");
      attribute->mutable_value()->set_string_value(BenchNodeName(n));
      auto scope = resourceMetrics->add_scope_metrics();
      for (int m = 0; m < BENCH_METRICS_PER_NODE; m++)
      {
         auto metric = scope->add_metrics();
         metric->set_name(BenchMetricName(m));
         auto point = metric->mutable_gauge()->add_data_points();
         point->set_time_unix_nano(timeNs);
         point->set_as_double(SampleValue(n, m, seed));
      }
   }
   return request;
}

std::string MetricsBody(bool json, uint64_t timeNs, int seed)
{
   otlp_collector::ExportMetricsServiceRequest request = MetricsRequest(timeNs, seed);
   std::string body;
   if (json)
      google::protobuf::util::MessageToJsonString(request, &body);
   else
      request.SerializeToString(&body);
   return body;
}

std::string ImportBody(uint64_t timeNs, int seed)
{
   std::string body;
   std::string timestamp = std::to_string(timeNs / 1000000);
   for (int n = 0; n < BENCH_NODES; n++)
      for (int m = 0; m < BENCH_METRICS_PER_NODE; m++)
      {
         std::string name = BenchMetricName(m);
         for (char &c : name)
            if (c == '.')
               c = '_';
         body += "{\"metric\":{\"__name__\":\"" + name + "\",\"host_name\":\"" + BenchNodeName(n) + "\"},\"values\":[" +
                 std::to_string(SampleValue(n, m, seed)) + "],\"timestamps\":[" + timestamp + "]}\n";
      }
   return body;
}

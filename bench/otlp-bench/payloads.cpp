// The benchmark's requests in the forms its sides take. The remote write
// message is written field by field: WriteRequest { repeated TimeSeries
// timeseries = 1 }, TimeSeries { repeated Label labels = 1; repeated Sample
// samples = 2 }, Label { string name = 1; string value = 2 }, Sample {
// double value = 1; int64 timestamp = 2 }.
#include "payloads.h"

#include "opentelemetry/proto/collector/metrics/v1/metrics_service.pb.h"

#include <snappy.h>

#include <cstring>

namespace otlp_collector = opentelemetry::proto::collector::metrics::v1;

namespace
{
// The value depends on nothing but its arguments, so a repeated request carries the same numbers.
// Node 2, metric 5, round 3 gives 14 + 65 + 3 = 82, so 82.5. For arguments from 0 up the range is
// 0.5 to 999.5, and the half is exact in binary. MeasureRawInsert repeats this formula as text, so
// change both together.
double SampleValue(int node, int metric, int round)
{
   return (node * 7 + metric * 13 + round) % 1000 + 0.5;
}

// Builds the frame that both OTLP bodies share: one resource with its "host.name" and one empty
// scope. The callers fill that scope by index 0, so both entries must exist on return.
otlp_collector::ExportMetricsServiceRequest NodeRequest(int node)
{
   otlp_collector::ExportMetricsServiceRequest request;
   auto attribute = request.add_resource_metrics()->mutable_resource()->add_attributes();
   attribute->set_key("host.name");
   attribute->mutable_value()->set_string_value(BenchNodeName(node));
   request.mutable_resource_metrics(0)->add_scope_metrics();
   return request;
}

std::string Serialized(const otlp_collector::ExportMetricsServiceRequest &request)
{
   std::string body;
   request.SerializeToString(&body);
   return body;
}

// Writes seven bits a byte, lowest first, with the high bit set while more follow. 300 becomes
// 0xAC 0x02; 0 still takes one byte, since the last push is outside the loop.
void Varint(std::string *out, uint64_t value)
{
   while (value >= 0x80)
   {
      out->push_back(static_cast<char>((value & 0x7F) | 0x80));
      value >>= 7;
   }
   out->push_back(static_cast<char>(value));
}

void LengthDelimited(std::string *out, int field, const std::string &bytes)
{
   // The tag is the field number shifted by three plus wire type 2: 0x0A for field 1, 0x12 for
   // field 2. The length comes before the bytes, so a nested message must be complete before it is
   // passed in.
   Varint(out, (static_cast<uint64_t>(field) << 3) | 2);
   Varint(out, bytes.size());
   out->append(bytes);
}

std::string Label(const std::string &name, const std::string &value)
{
   std::string label;
   LengthDelimited(&label, 1, name);
   LengthDelimited(&label, 2, value);
   return label;
}

std::string Sample(double value, int64_t timeMs)
{
   std::string sample;
   // Tag 0x09, field 1 with wire type 1: eight raw bytes follow with no length. They are copied in
   // the host's order, and protobuf wants them little-endian.
   sample.push_back(static_cast<char>((1 << 3) | 1));
   char bytes[sizeof(value)];
   memcpy(bytes, &value, sizeof(value));
   sample.append(bytes, sizeof(bytes));
   Varint(&sample, (2 << 3) | 0);
   // The cast keeps the bit pattern, so a negative time would take ten bytes, as protobuf encodes
   // a negative int64.
   Varint(&sample, static_cast<uint64_t>(timeMs));
   return sample;
}

// The metric name as Prometheus spells it.
std::string PrometheusName(const std::string &name)
{
   std::string spelled = name;
   for (char &c : spelled)
      if (c == '.')
         c = '_';
   return spelled;
}
} // namespace

std::string BenchNodeName(int node)
{
   return "otlp-bench-" + std::to_string(node);
}

std::string BenchMetricName(int metric)
{
   return BENCH_METRIC_PREFIX + std::to_string(metric);
}

// Metrics 0 to points - 1 get one point each, all with the same time; with points at 0 the scope
// stays empty.
std::string PlainPointsBody(int node, uint64_t timeNs, int round, int points)
{
   otlp_collector::ExportMetricsServiceRequest request = NodeRequest(node);
   auto scope = request.mutable_resource_metrics(0)->mutable_scope_metrics(0);
   for (int m = 0; m < points; m++)
   {
      auto metric = scope->add_metrics();
      metric->set_name(BenchMetricName(m));
      auto point = metric->mutable_gauge()->add_data_points();
      point->set_time_unix_nano(timeNs);
      point->set_as_double(SampleValue(node, m, round));
   }
   return Serialized(request);
}

std::string SeriesPointsBody(uint64_t timeNs, int round)
{
   // The plain nodes are numbered 0 to BENCH_PLAIN_NODES - 1, so this index is the first one past
   // them.
   otlp_collector::ExportMetricsServiceRequest request = NodeRequest(BENCH_PLAIN_NODES);
   auto metric = request.mutable_resource_metrics(0)->mutable_scope_metrics(0)->add_metrics();
   metric->set_name(BENCH_SERIES_METRIC);
   for (int s = 0; s < BENCH_POINTS; s++)
   {
      auto point = metric->mutable_gauge()->add_data_points();
      point->set_time_unix_nano(timeNs);
      point->set_as_double(SampleValue(BENCH_PLAIN_NODES, s, round));
      auto attribute = point->add_attributes();
      // All points share one metric name and one time, so this attribute, "0" to "999", is what
      // tells the series apart.
      attribute->set_key("series");
      attribute->mutable_value()->set_string_value(std::to_string(s));
   }
   return Serialized(request);
}

std::string RemoteWriteBody(int node, int64_t timeMs, int round)
{
   std::string message;
   // The label is the same for every series of the request, so it is built once outside the loop.
   std::string host = Label("host_name", BenchNodeName(node));
   for (int m = 0; m < BENCH_POINTS; m++)
   {
      // Labels in name order, as Prometheus wants them.
      std::string series;
      // "__name__" goes before "host_name" because '_' (0x5F) sorts before 'h' (0x68).
      LengthDelimited(&series, 1, Label("__name__", PrometheusName(BenchMetricName(m))));
      LengthDelimited(&series, 1, host);
      LengthDelimited(&series, 2, Sample(SampleValue(node, m, round), timeMs));
      LengthDelimited(&message, 1, series);
   }
   std::string compressed;
   // Compresses the whole message as one raw snappy block, not the framed stream format; remote
   // write expects the block.
   snappy::Compress(message.data(), message.size(), &compressed);
   return compressed;
}

// Feeds arbitrary OTLP/HTTP metrics bodies through the receiver: the parse
// in either encoding, the match of each resource to the fuzz node (whose
// name the seeds give as "host.name"), the counter states, the catalog and
// the values fed to the node's OTLP items. Any number of rejected points is
// counted, never more than the request held.
#include "otlp-fuzz-receiver.h"
#include "otlp-metrics.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-nodes-node.h>

#include <cstdlib>

namespace
{
int64_t PointCount(const otlp_collector::ExportMetricsServiceRequest &request)
{
   int64_t count = 0;
   for (const auto &resource : request.resource_metrics())
      for (const auto &scope : resource.scope_metrics())
         for (const auto &metric : scope.metrics())
            count += metric.gauge().data_points_size() + metric.sum().data_points_size() + metric.histogram().data_points_size() +
                     metric.exponential_histogram().data_points_size() + metric.summary().data_points_size();
   return count;
}

void AddItems(const std::shared_ptr<Node> &node)
{
   uint32_t id = 701;
   for (const wchar_t *name : { L"sdk.temperature", L"sdk.requests", L"sdk.latency", L"sdk.restarts" })
      node->addDCObject(new DCItem(id++, name, DCI_ORIGIN_OTLP, DCI_DATA_TYPE_FLOAT, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                                   nullptr, node),
                        false, false);
}

bool Prepare()
{
   AddItems(StartOtlpFuzzReceiver());
   return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = Prepare();
   (void)ready;
   otlp_collector::ExportMetricsServiceRequest request;
   bool json;
   if (!ParseFuzzBody(data, size, &request, &json))
      return 0;
   otlp_collector::ExportMetricsServiceResponse response;
   ProcessOtlpMetricsRequest(request, 0, L"system", &response);
   int64_t rejected = response.partial_success().rejected_data_points();
   if ((rejected < 0) || (rejected > PointCount(request)))
      abort();
   CollectFuzzOutput();
   return 0;
}

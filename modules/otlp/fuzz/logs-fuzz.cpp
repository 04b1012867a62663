// Feeds arbitrary OTLP/HTTP logs bodies through the receiver: the parse in
// either encoding, the hexadecimal ids of JSON turned back into bytes, the
// match of each resource to the fuzz node and the records built for the
// core's log processing, which runs them through its parser. Rejected
// records are never more than the request held.
#include "otlp-fuzz-receiver.h"
#include "otlp-logs.h"

#include <ovcore-comm.h>

#include <cstdlib>

namespace otlp_logs_collector = opentelemetry::proto::collector::logs::v1;

namespace
{
int64_t RecordCount(const otlp_logs_collector::ExportLogsServiceRequest &request)
{
   int64_t count = 0;
   for (const auto &resource : request.resource_logs())
      for (const auto &scope : resource.scope_logs())
         count += scope.log_records_size();
   return count;
}

bool Prepare()
{
   StartOtlpFuzzReceiver();
   StartOtelLogProcessing();
   return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool ready = Prepare();
   (void)ready;
   otlp_logs_collector::ExportLogsServiceRequest request;
   bool json;
   if (!ParseFuzzBody(data, size, &request, &json))
      return 0;
   otlp_logs_collector::ExportLogsServiceResponse response;
   ProcessOtlpLogsRequest(&request, json, 0, L"system", &response);
   int64_t rejected = response.partial_success().rejected_log_records();
   if ((rejected < 0) || (rejected > RecordCount(request)))
      abort();
   CollectFuzzOutput();
   return 0;
}

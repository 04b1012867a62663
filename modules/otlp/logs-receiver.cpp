// POST "otlp-backend/v1/logs": every log record of a matched resource
// becomes an OpenTelemetry log record of the core's queue.
#include "otlp-logs.h"
#include "otlp-matching.h"
#include "opentelemetry/proto/collector/logs/v1/logs_service.pb.h"

#include <ovcore-comm-otel.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-sessions-webapi.h>
#include <ovlog.h>
#include <ovunicode-string.h>

#include <cstring>

namespace otlp_logs = opentelemetry::proto::logs::v1;
namespace otlp_collector = opentelemetry::proto::collector::logs::v1;

namespace
{
constexpr uint64_t NANOSECONDS_PER_MS = 1000000;

template <size_t N> void CopyText(wchar_t (&field)[N], const std::string &text)
{
   std::wstring wide = UTF8ToWide(text.c_str());
   wcsncpy(field, wide.c_str(), N - 1);
   field[N - 1] = 0;
}

template <size_t N> void CopyHexId(wchar_t (&field)[N], const std::string &bytes)
{
   static const wchar_t digits[] = L"0123456789abcdef";
   size_t count = std::min(bytes.size(), (N - 1) / 2);
   for (size_t i = 0; i < count; i++)
   {
      field[2 * i] = digits[static_cast<uint8_t>(bytes[i]) >> 4];
      field[2 * i + 1] = digits[static_cast<uint8_t>(bytes[i]) & 0x0F];
   }
   field[2 * count] = 0;
}

uint8_t ServerSeverity(int32_t severityNumber)
{
   if (severityNumber > 20)
      return 4;
   if (severityNumber > 16)
      return 3;
   if (severityNumber >= 13)
      return 1;
   return 0;
}

AttributeMap ExtractResourceAttributes(const otlp_resource::Resource &resource)
{
   for (const otlp_common::KeyValue &pair : resource.attributes())
      ovlog_debug_tag(OTLP_DEBUG_TAG, 7, L"ExtractResourceAttributes: %hs=%hs", pair.key().c_str(), AnyValueToString(pair.value()).c_str());
   return BuildAttributeMap(resource.attributes());
}

OtelLogRecord *BuildRecord(const Node &node, const otlp_logs::LogRecord &log, const std::string &serviceName, const std::string &scopeName,
                           const AttributeMap &resourceAttributes)
{
   auto record = new OtelLogRecord();
   record->nodeId = node.getId();
   record->zoneUIN = node.getZoneUIN();
   uint64_t originNs = (log.time_unix_nano() != 0) ? log.time_unix_nano() : log.observed_time_unix_nano();
   record->originTimestamp = static_cast<int64_t>(originNs / NANOSECONDS_PER_MS);
   record->observedTimestamp = static_cast<int64_t>(log.observed_time_unix_nano() / NANOSECONDS_PER_MS);
   record->severityNumber = log.severity_number();
   record->severity = ServerSeverity(log.severity_number());
   CopyText(record->severityText, log.severity_text());
   CopyText(record->serviceName, serviceName);
   CopyText(record->scopeName, scopeName);
   CopyHexId(record->traceId, log.trace_id());
   CopyHexId(record->spanId, log.span_id());
   record->flags = log.flags();
   record->droppedAttributesCount = log.dropped_attributes_count();
   if (log.has_body())
   {
      std::string body = AnyValueToString(log.body());
      if (!body.empty())
         record->body = MemCopyStringW(UTF8ToWide(body.c_str()).c_str());
   }
   AttributeMap attributes = BuildAttributeMap(log.attributes());
   attributes.insert(resourceAttributes.begin(), resourceAttributes.end());
   for (const auto &attribute : attributes)
      record->attributes.set(UTF8ToWide(attribute.first.c_str()).c_str(), UTF8ToWide(attribute.second.c_str()).c_str());
   return record;
}

int64_t CountRecords(const otlp_logs::ResourceLogs &resourceLogs)
{
   int64_t count = 0;
   for (const otlp_logs::ScopeLogs &scope : resourceLogs.scope_logs())
      count += scope.log_records_size();
   return count;
}

void RestoreIds(otlp_collector::ExportLogsServiceRequest *request)
{
   for (otlp_logs::ResourceLogs &resourceLogs : *request->mutable_resource_logs())
      for (otlp_logs::ScopeLogs &scope : *resourceLogs.mutable_scope_logs())
         for (otlp_logs::LogRecord &log : *scope.mutable_log_records())
         {
            RestoreHexId(log.mutable_trace_id(), 16);
            RestoreHexId(log.mutable_span_id(), 8);
         }
}
} // namespace

void ProcessOtlpLogsRequest(otlp_collector::ExportLogsServiceRequest *request, bool fromJson, uint32_t userId, const wchar_t *loginName,
                            otlp_collector::ExportLogsServiceResponse *response)
{
   if (fromJson)
      RestoreIds(request);
   ovlog_debug_tag(OTLP_DEBUG_TAG, 6, L"Received OTLP logs batch with %d resource logs", request->resource_logs_size());

   int matched = 0, denied = 0;
   int64_t rejected = 0;
   for (const otlp_logs::ResourceLogs &resourceLogs : request->resource_logs())
   {
      std::shared_ptr<Node> node = MatchResourceToNode(resourceLogs.resource());
      if (node == nullptr)
      {
         rejected += CountRecords(resourceLogs);
         continue;
      }
      matched++;
      if (!node->checkAccessRights(userId, OBJECT_ACCESS_PUSH_DATA))
      {
         denied++;
         ovlog_debug_tag(OTLP_DEBUG_TAG, 4, L"OTLP logs for node %ls [%u] rejected: user %ls [%u] has no push data access", node->getName(),
                         node->getId(), loginName, userId);
         rejected += CountRecords(resourceLogs);
         continue;
      }
      AttributeMap resourceAttributes = ExtractResourceAttributes(resourceLogs.resource());
      auto service = resourceAttributes.find("service.name");
      std::string serviceName = (service != resourceAttributes.end()) ? service->second : std::string();
      for (const otlp_logs::ScopeLogs &scope : resourceLogs.scope_logs())
      {
         std::string scopeName = scope.has_scope() ? scope.scope().name() : std::string();
         for (const otlp_logs::LogRecord &log : scope.log_records())
            QueueOtelLog(BuildRecord(*node, log, serviceName, scopeName, resourceAttributes));
      }
   }
   ovlog_debug_tag(OTLP_DEBUG_TAG, 5, L"OTLP logs batch processed: %d resources matched, %d access denied, %lld records rejected", matched,
                   denied, static_cast<long long>(rejected));
   if (rejected > 0)
   {
      response->mutable_partial_success()->set_rejected_log_records(rejected);
      if (denied > 0)
         response->mutable_partial_success()->set_error_message("Access denied to one or more matched nodes");
   }
}

int HandleOtlpLogs(Context *context)
{
   otlp_collector::ExportLogsServiceRequest request;
   if (!ParseOtlpRequestOrReject(context, &request))
      return 400;
   otlp_collector::ExportLogsServiceResponse response;
   ProcessOtlpLogsRequest(&request, IsJsonRequest(context), context->getUserId(), context->getLoginName(), &response);
   SendOtlpResponse(context, response);
   return 200;
}

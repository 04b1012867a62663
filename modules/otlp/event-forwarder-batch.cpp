// A batch of forwarded log records as one ExportLogsServiceRequest: the
// records of one source object and recipient share a resource, named by
// the first of them.
#include "otlp-event-forwarder.h"

#include "opentelemetry/proto/collector/logs/v1/logs_service.pb.h"

#include <string>
#include <unordered_map>

namespace otlp_logs = opentelemetry::proto::logs::v1;

namespace
{
// Arranges records into the resource and scope tree of an OTLP logs request and encodes it.
// SerializeOtlpLogs walks the batch once and looks up the scope for each record's source and
// recipient; NewResource adds one on first sight and FillRecord fills the record appended there.
// The request owns the messages, and the map holds plain pointers into it.
otlp_logs::ScopeLogs *NewResource(opentelemetry::proto::collector::logs::v1::ExportLogsServiceRequest *request,
                                  const ForwardedLogRecord &first)
{
   otlp_logs::ResourceLogs *resourceLogs = request->add_resource_logs();
   auto *attributes = resourceLogs->mutable_resource()->mutable_attributes();
   AddOtlpText(attributes, "service.name", first.serviceName);
   AddOtlpText(attributes, "host.name", first.hostName);
   if (!first.hostId.empty())
      AddOtlpText(attributes, "host.id", first.hostId);
   if (!first.recipient.empty())
      AddOtlpText(attributes, "orvane.recipient", first.recipient);
   otlp_logs::ScopeLogs *scope = resourceLogs->add_scope_logs();
   scope->mutable_scope()->set_name("orvane");
   return scope;
}

void FillRecord(otlp_logs::LogRecord *out, const ForwardedLogRecord &record)
{
   out->set_time_unix_nano(record.time);
   out->set_observed_time_unix_nano(record.observedTime);
   out->set_severity_number(static_cast<otlp_logs::SeverityNumber>(record.severityNumber));
   out->set_severity_text(record.severityText);
   // A record without text leaves the body field unset instead of present and empty.
   if (!record.body.empty())
      out->mutable_body()->set_string_value(record.body);
   for (const OtlpAttribute &attribute : record.attributes)
      AddOtlpAttribute(out->mutable_attributes(), attribute);
}
} // namespace

bool SerializeOtlpLogs(const std::vector<ForwardedLogRecord> &batch, std::string *body)
{
   opentelemetry::proto::collector::logs::v1::ExportLogsServiceRequest request;
   std::unordered_map<std::string, otlp_logs::ScopeLogs *> scopes;
   for (const ForwardedLogRecord &record : batch)
   {
      // Source 12 with recipient "ops" gives "12", the byte 0x1F and "ops". Without the separator,
      // source 1 with recipient "2x" and source 12 with recipient "x" would share a resource.
      std::string key = std::to_string(record.sourceId) + '\x1F' + record.recipient;
      // This is a reference to the map's slot, so the assignment below also stores the new scope
      // for later records of the same key.
      otlp_logs::ScopeLogs *&scope = scopes[key];
      if (scope == nullptr)
         scope = NewResource(&request, record);
      FillRecord(scope->add_log_records(), record);
   }
   return request.SerializeToString(body);
}

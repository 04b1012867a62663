// The "otlp" forwarder driver: events turned into log records with the
// event's identity, severity, tags and parameters as attributes, queued
// for the flush thread.
#include "otlp-event-forwarder.h"

#include <ovversion.h>
#include <ovcore-events-event.h>
#include <ovcore-objects-netobj.h>
#include <ovtime.h>
#include <ovunicode-string.h>

// Turns events into log records and posts them in batches from a flush thread.
// CreateOtlpEventForwarder reads the configuration, builds the driver and starts that thread. From
// then on forward builds a self-contained record from each event it accepts and pushes it to the
// queue, and the queue hands batches back to sendBatch, which serializes and posts them. The queue
// is where the two sides meet; the HTTP sender is used only by sendBatch.
static const wchar_t DEBUG_TAG[] = L"otlp.export";

// The texts are matched to the fields of OtlpFlushTexts by position, so their order counts. Their
// placeholders (%u, %llu) must also keep agreeing with the arguments they are formatted with.
static const OtlpFlushTexts FLUSH_TEXTS = {
    DEBUG_TAG,
    L"OTLP event forwarder flush thread started",
    L"OTLP event forwarder flush thread stopped",
    L"OTLP event forwarder buffer is full (limit=%u), new events will be dropped",
    L"OTLP event forwarder buffer is below limit",
    L"OTLP logs batch of %u records delivered",
    L"Failed to deliver OTLP logs batch (%u records dropped, total dropped=%llu)"};

namespace
{
struct SeverityName
{
   int32_t number;
   const char *text;
};

// The severity is the index into the table: 2 gives 16 and "MINOR". A value outside 0 to 4, such
// as 7, gives 9 and "UNKNOWN", so the table is never read past its end.
SeverityName LogSeverity(int32_t severity)
{
   static const SeverityName names[] = {{9, "NORMAL"}, {13, "WARNING"}, {16, "MINOR"}, {17, "MAJOR"}, {21, "CRITICAL"}};
   return ((severity >= 0) && (severity <= 4)) ? names[severity] : SeverityName{9, "UNKNOWN"};
}

// The names stand in the numeric order of EventOrigin, so code 3 gives "SYSLOG". A new origin
// needs its name at the matching place and a higher upper bound in the check; until then it is
// reported as "UNKNOWN".
const char *OriginName(EventOrigin origin)
{
   static const char *const names[] = {"SYSTEM", "AGENT", "CLIENT", "SYSLOG", "SNMP", "OVSL", "REMOTE_SERVER", "WINDOWS_EVENT", "OPENTELEMETRY"};
   int code = static_cast<int>(origin);
   return ((code >= 0) && (code <= 8)) ? names[code] : "UNKNOWN";
}

void AddParameters(const EventParameters &parameters, std::vector<OtlpAttribute> *attributes)
{
   for (int i = 0; i < parameters.size(); i++)
   {
      const wchar_t *name = parameters.getName(i);
      // Parameters without a name are numbered from 1 by their position among all parameters: an
      // unnamed one at index 2 becomes "param.3", whether or not the ones before it have names.
      std::string key = ((name != nullptr) && (*name != 0)) ? "param." + WideToUTF8(name) : "param." + std::to_string(i + 1);
      attributes->push_back(OtlpTextAttribute(std::move(key), WideToUTF8(parameters.getValue(i))));
   }
}
} // namespace

// The queue is held by a shared_ptr because the module's list of running flush threads refers to
// it weakly, and a stop in progress may need to keep it alive.
OtlpEventForwarderDriver::OtlpEventForwarderDriver(const OtlpForwarderConfig &config)
    : m_serviceName(config.serviceName), m_sender(DEBUG_TAG, "Orvane OTLP Forwarder/" ORVANE_VERSION_STRING_A, L"Sending OTLP logs batch (%u records, %u bytes) to %hs",
                                                  config.http),
      m_queue(std::make_shared<OtlpFlushQueue<ForwardedLogRecord>>(FLUSH_TEXTS, config.flush))
{
}

OtlpEventForwarderDriver::~OtlpEventForwarderDriver()
{
   // The thread sends through this driver: it ends before the driver does.
   m_queue->stop();
}

bool OtlpEventForwarderDriver::start()
{
   // The callback captures the bare driver pointer, which is valid only as long as the destructor
   // stops the queue before the members go away.
   return m_queue->start([this](std::vector<ForwardedLogRecord> &batch) { return sendBatch(batch); });
}

// Copies everything out of the event and the source object as UTF-8 text and numbers, so the flush
// thread needs neither of them later. Without a source object the host is named "orvane-server",
// and hostId is not set, which leaves "host.id" out of the resource.
ForwardedLogRecord OtlpEventForwarderDriver::buildRecord(const Event &event, const wchar_t *recipient,
                                                         const std::shared_ptr<NetObj> &source) const
{
   ForwardedLogRecord record;
   if (source != nullptr)
   {
      record.sourceId = source->getId();
      record.hostName = WideToUTF8(source->getName());
      record.hostId = WideToUTF8(source->getGuid().toString().cstr());
   }
   else
   {
      record.hostName = "orvane-server";
   }
   // This has to follow the choice of hostName above, which stands in when no service name is
   // configured.
   record.serviceName = m_serviceName.empty() ? record.hostName : m_serviceName;
   // Seconds become nanoseconds: 1700000000 gives 1700000000000000000. The cast comes first so
   // that the product is computed in 64 unsigned bits.
   record.time = static_cast<uint64_t>(event.getTimestamp()) * 1000000000ULL;
   // The current time is in milliseconds, hence the smaller factor of one million.
   record.observedTime = static_cast<uint64_t>(GetCurrentTimeMs()) * 1000000ULL;
   SeverityName severity = LogSeverity(event.getSeverity());
   record.severityNumber = severity.number;
   record.severityText = severity.text;
   if (!event.getMessage().isEmpty())
      record.body = WideToUTF8(event.getMessage().cstr());

   record.attributes.push_back(OtlpIntegerAttribute("event.id", static_cast<int64_t>(event.getId())));
   record.attributes.push_back(OtlpIntegerAttribute("event.code", event.getCode()));
   record.attributes.push_back(OtlpTextAttribute("event.name", WideToUTF8(event.getName())));
   record.attributes.push_back(OtlpTextAttribute("event.origin", OriginName(event.getOrigin())));
   if (event.getDciId() != 0)
      record.attributes.push_back(OtlpIntegerAttribute("dci.id", event.getDciId()));
   if (!event.getTags().empty())
      record.attributes.push_back(OtlpTextAttribute("event.tags", WideToUTF8(event.getTagsAsList().cstr())));
   AddParameters(event.getParameters(), &record.attributes);
   if (recipient != nullptr)
      record.recipient = WideToUTF8(recipient);
   return record;
}

// True means that the event has been dealt with, not that it was delivered; delivery happens
// later, in sendBatch.
bool OtlpEventForwarderDriver::forward(const Event *event, const wchar_t *recipient, const std::shared_ptr<NetObj> &source)
{
   // Events made from received OpenTelemetry data would come back as new data.
   if (event->getOrigin() == EventOrigin::OPENTELEMETRY)
      return true;
   m_queue->push(buildRecord(*event, recipient, source));
   return true;
}

// Runs as the queue's callback, and its result tells the queue whether the batch went out. The
// retries are made inside the sender's post.
bool OtlpEventForwarderDriver::sendBatch(std::vector<ForwardedLogRecord> &batch)
{
   std::string body;
   if (!SerializeOtlpLogs(batch, &body))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Failed to serialize OTLP ExportLogsServiceRequest");
      return false;
   }
   std::string response;
   return m_sender.post(body, static_cast<uint32_t>(batch.size()), &response);
}

EventForwarderDriver *CreateOtlpEventForwarder(json_t *configuration)
{
   std::unique_ptr<OtlpForwarderConfig> config = ReadOtlpForwarderConfig(configuration);
   if (config == nullptr)
      return nullptr;
   auto driver = std::make_unique<OtlpEventForwarderDriver>(*config);
   // On failure the unique_ptr destroys the driver, whose destructor calls stop; that returns at
   // once when no thread is running.
   if (!driver->start())
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot start flush thread of OTLP event forwarder (endpoint=%hs)", config->http.endpoint.c_str());
      return nullptr;
   }
   ovlog_debug_tag(DEBUG_TAG, 3, L"OTLP event forwarder created (endpoint=%hs, batchSize=%u, flushInterval=%us)", config->http.endpoint.c_str(),
                   config->flush.batchSize, config->flush.flushInterval);
   // Ownership passes to the caller through the plain pointer.
   return driver.release();
}

// The metric export's settings, the conversion of one stored value into a
// data point and its queueing, the internal metrics and the shutdown.
#include "otlp-metric-export.h"

#include <ovversion.h>
#include <ovconfig.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-owner.h>
#include <ovcore-dc-services-data-types.h>
#include <ovcore-objects-netobj.h>
#include <ovcurl.h>
#include <ovlog.h>
#include <ovpdsd-item-texts.h>
#include <ovpdsd-value-check.h>
#include <ovtext.h>
#include <ovunicode-string.h>

#include <cinttypes>
#include <cwchar>

static const wchar_t DEBUG_TAG[] = L"otlp.metrics";

static const OtlpFlushTexts FLUSH_TEXTS = {
    DEBUG_TAG,
    L"OTLP metric export flush thread started",
    L"OTLP metric export flush thread stopped",
    L"OTLP metric export buffer is full (limit=%u), new values will be dropped",
    L"OTLP metric export buffer is below limit",
    L"OTLP metrics batch of %u data points delivered",
    L"Failed to deliver OTLP metrics batch (%u data points dropped, total dropped=%llu)"};

namespace
{
AttributeRuleOptions ExportRuleOptions()
{
   AttributeRuleOptions options;
   options.ignoreName = L"otel:ignore";
   return options;
}

// The effective data type's number kind; false for types OTLP has no number for.
bool ExportNumberKind(int dataType, NumberKind *kind)
{
   switch (dataType)
   {
   case DCI_DATA_TYPE_UINT32:
   case DCI_DATA_TYPE_UINT64:
   case DCI_DATA_TYPE_COUNTER32:
   case DCI_DATA_TYPE_COUNTER64:
      *kind = NumberKind::UNSIGNED_INTEGER;
      return true;
   case DCI_DATA_TYPE_INT32:
   case DCI_DATA_TYPE_INT64:
      *kind = NumberKind::SIGNED_INTEGER;
      return true;
   case DCI_DATA_TYPE_FLOAT:
      *kind = NumberKind::REAL;
      return true;
   default:
      return false;
   }
}

// An unsigned value above the signed range would read as a negative
// integer on the wire: it goes as a double instead.
void SetPointValue(const ParsedNumber &number, NumberKind kind, ExportDataPoint *point)
{
   if ((kind == NumberKind::UNSIGNED_INTEGER) && (number.unsignedValue > static_cast<uint64_t>(INT64_MAX)))
   {
      point->doubleValue = static_cast<double>(number.unsignedValue);
      return;
   }
   point->isInteger = (kind != NumberKind::REAL);
   if (kind == NumberKind::UNSIGNED_INTEGER)
      point->intValue = static_cast<int64_t>(number.unsignedValue);
   else if (kind == NumberKind::SIGNED_INTEGER)
      point->intValue = number.signedValue;
   else
      point->doubleValue = number.realValue;
}

void SetKind(const DCItem &dci, int dataType, Timestamp prevTimestamp, ExportDataPoint *point)
{
   bool counter = (dataType == DCI_DATA_TYPE_COUNTER32) || (dataType == DCI_DATA_TYPE_COUNTER64);
   switch (dci.getDeltaCalculation())
   {
   case DCM_ORIGINAL_VALUE:
      point->kind = counter ? EXPORT_CUMULATIVE_SUM : EXPORT_GAUGE;
      point->monotonic = counter;
      break;
   case DCM_SIMPLE:
      point->kind = EXPORT_DELTA_SUM;
      point->monotonic = counter;
      if (prevTimestamp.asMilliseconds() != 0)
         point->startTime = static_cast<uint64_t>(prevTimestamp.asMilliseconds()) * 1000000ULL;
      break;
   default:
      point->kind = EXPORT_GAUGE;
      break;
   }
}

void LogIgnored(const DCItem &dci, const ItemAttributeRules &rules)
{
   if (rules.ignoredBy == IgnoredBy::TEMPLATE)
      ovlog_debug_tag(DEBUG_TAG, 7, L"Metric %ls [%u] not sent: ignore flag set on template object %ls", dci.getName().cstr(), dci.getId(),
                      rules.ignoringObjectName.cstr());
   else if (rules.ignoredBy == IgnoredBy::OWNER)
      ovlog_debug_tag(DEBUG_TAG, 7, L"Metric %ls [%u] not sent: ignore flag set on owner object", dci.getName().cstr(), dci.getId());
   else
      ovlog_debug_tag(DEBUG_TAG, 7, L"Metric %ls [%u] not sent: ignore flag set on related object %ls", dci.getName().cstr(), dci.getId(),
                      rules.ignoringObjectName.cstr());
}
} // namespace

OtlpMetricExportDriver::OtlpMetricExportDriver() : m_rules(ExportRuleOptions()) {}

OtlpMetricExportDriver::~OtlpMetricExportDriver()
{
   // The thread sends through this driver: it ends before the driver does.
   if (m_queue != nullptr)
      m_queue->stop();
}

bool OtlpMetricExportDriver::init(Config *config)
{
   OtlpHttpSettings http;
   http.endpoint = WideToUTF8(config->getValue(L"/OpenTelemetry/MetricExport/Endpoint", L""));
   if (http.endpoint.empty())
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"OTLP metric export requires OpenTelemetry/MetricExport/Endpoint in server configuration");
      return false;
   }
   if (!InitializeLibCURL())
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"cURL initialization failed");
      return false;
   }
   http.verifyPeer = config->getValueAsBoolean(L"/OpenTelemetry/MetricExport/VerifyPeer", true);
   m_serviceName = WideToUTF8(config->getValue(L"/OpenTelemetry/MetricExport/ServiceName", L""));
   OtlpFlushSettings flush;
   flush.batchSize = config->getValueAsUInt(L"/OpenTelemetry/MetricExport/BatchSize", 100);
   if (flush.batchSize == 0)
      flush.batchSize = 100;
   flush.flushInterval = config->getValueAsUInt(L"/OpenTelemetry/MetricExport/FlushInterval", 5);
   if (flush.flushInterval == 0)
      flush.flushInterval = 5;
   int32_t timeout = config->getValueAsInt(L"/OpenTelemetry/MetricExport/Timeout", 30);
   http.timeout = (timeout <= 0) ? 30 : timeout;
   flush.limit = config->getValueAsUInt(L"/OpenTelemetry/MetricExport/QueueSizeLimit", 10000);

   http.headers.push_back("Content-Type: application/x-protobuf");
   std::string token = WideToUTF8(config->getValue(L"/OpenTelemetry/MetricExport/AuthToken", L""));
   if (!token.empty())
      http.headers.push_back("Authorization: Bearer " + token);
   if (ConfigEntry *headers = config->getEntry(L"/OpenTelemetry/MetricExport/Header"))
      for (int i = headers->getValueCount() - 1; i >= 0; i--)
         http.headers.push_back(WideToUTF8(headers->getValue(i)));

   m_sender = std::make_unique<OtlpHttpSender>(DEBUG_TAG, "Orvane OTLP Exporter/" ORVANE_VERSION_STRING_A, L"Sending OTLP metrics batch (%u data points, %u bytes) to %hs",
                                               http);
   m_queue = std::make_shared<OtlpFlushQueue<ExportDataPoint>>(FLUSH_TEXTS, flush);
   // Without its thread the driver would take every value and send none.
   if (!m_queue->start([this](std::vector<ExportDataPoint> &batch) { return sendBatch(batch); }))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot start OTLP metric export flush thread");
      return false;
   }
   ovlog_debug_tag(DEBUG_TAG, 3, L"OTLP metric export driver initialized (endpoint=%hs, batchSize=%u, flushInterval=%us)", http.endpoint.c_str(),
                   flush.batchSize, flush.flushInterval);
   return true;
}

void OtlpMetricExportDriver::shutdown()
{
   if (m_queue != nullptr)
      m_queue->stop();
   ovlog_debug_tag(DEBUG_TAG, 1, L"OTLP metric export driver shutdown completed");
}

bool OtlpMetricExportDriver::buildPoint(DCItem *dci, Timestamp timestamp, Timestamp prevTimestamp, const wchar_t *value,
                                        ExportDataPoint *point)
{
   int dataType = dci->getTransformedDataType();
   NumberKind kind;
   if (!ExportNumberKind(dataType, &kind))
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Metric %ls [%u] not sent: data type cannot be represented as OTLP number", dci->getName().cstr(),
                      dci->getId());
      return false;
   }
   ParsedNumber number = ParseNumericValue(value, kind);
   if (number.outcome != ValueCheckOutcome::PASSED)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Metric %ls [%u] not sent: value \"%ls\" did not pass number validation", dci->getName().cstr(),
                      dci->getId(), value);
      return false;
   }
   SetPointValue(number, kind, point);
   SetKind(*dci, dataType, prevTimestamp, point);

   std::shared_ptr<DataCollectionOwner> owner = dci->getOwner();
   if (owner == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Metric %ls [%u] not sent: owner object does not exist", dci->getName().cstr(), dci->getId());
      return false;
   }
   ItemAttributeRules rules = CollectItemRules(m_rules, *dci, *owner, true);
   if (rules.ignoredBy != IgnoredBy::NONE)
   {
      LogIgnored(*dci, rules);
      return false;
   }
   rules.forEachTag([point](const AttributeTag &tag) { point->attributes.push_back(OtlpTextAttribute(tag.name, tag.value)); });
   if (rules.relatedObject != nullptr)
      point->attributes.push_back(OtlpTextAttribute("orvane.related_object", WideToUTF8(rules.relatedObject->getName())));

   std::string name = WideToUTF8(dci->getName().cstr());
   std::string description = WideToUTF8(dci->getDescription().cstr());
   point->metricName = WideToUTF8(StorageMetricName(*dci).cstr());
   if ((point->metricName == name) && (description != name))
      point->description = std::move(description);
   point->unit = WideToUTF8(dci->getUnitName().cstr());
   point->time = static_cast<uint64_t>(timestamp.asMilliseconds()) * 1000000ULL;
   point->ownerId = owner->getId();
   point->hostName = WideToUTF8(owner->getName());
   point->hostId = WideToUTF8(owner->getGuid().toString().cstr());
   point->serviceName = m_serviceName.empty() ? point->hostName : m_serviceName;

   point->attributes.push_back(OtlpIntegerAttribute("orvane.dci.id", dci->getId()));
   point->attributes.push_back(OtlpTextAttribute("orvane.data_source", WideToUTF8(DCObject::getDataProviderName(dci->getOrigin()))));
   SharedString instance = dci->getInstanceName();
   if (!instance.isEmpty())
      point->attributes.push_back(OtlpTextAttribute("orvane.instance", WideToUTF8(instance.cstr())));
   return true;
}

bool OtlpMetricExportDriver::saveDCItemValue(DCItem *dci, Timestamp timestamp, Timestamp prevTimestamp, const wchar_t *value)
{
   if (*value == 0)
      return true;
   ExportDataPoint point;
   if (buildPoint(dci, timestamp, prevTimestamp, value, &point))
      m_queue->push(std::move(point));
   return true;
}

int OtlpMetricExportDriver::getInternalMetric(const wchar_t *metric, wchar_t *value)
{
   uint64_t number;
   if (ov_wcsicmp(metric, L"queueSize") == 0)
      number = m_queue->size();
   else if (ov_wcsicmp(metric, L"messageDrops") == 0)
      number = m_queue->dropped();
   else
   {
      value[0] = 0;
      return 2;
   }
   swprintf(value, PDSDRV_METRIC_VALUE_SIZE, L"%llu", static_cast<unsigned long long>(number));
   return 0;
}

// The InfluxDB driver's settings, lines and internal metrics. Every text of
// a line is escaped, a text holding a line break drops the value, and a
// numeric value is always checked, so no object or value can add a point.
#include "influxdb-driver.h"
#include "influxdb-line.h"

#include <ovconfig.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-owner.h>
#include <ovcore-objects-netobj.h>
#include <ovcurl.h>
#include <ovlog.h>
#include <ovpdsd-item-log.h>
#include <ovpdsd-value-check.h>
#include <ovtext.h>

#include <cstring>
#include <cwchar>

// Turns one item value into one line of text and hands it to a sender. init reads the settings,
// builds the attribute rules and starts the senders, so it has to succeed before saveDCItemValue
// may run. That method filters the value, builds the names and tags, appends the field and
// timestamp, and queues the line. Values lost for their content go through countDroppedValue,
// while lines lost in a buffer are counted by the senders. getInternalMetric reports both, and
// still works after shutdown because the senders stay in the vector until destruction.
#define DEBUG_TAG L"pdsdrv.influxdb"

namespace
{
const wchar_t *EnabledText(bool enabled)
{
   return enabled ? L"enabled" : L"disabled";
}

// Widens char by char without decoding, so it suits plain ASCII texts; the pointer must not be
// null.
std::wstring Wide(const char *text)
{
   return std::wstring(text, text + strlen(text));
}

// Shapes both parts in place and returns false when either ends up empty. A value such as "(none)"
// is cut at its first character, becomes empty and so yields no tag.
bool ShapeInfluxTag(std::wstring *name, std::wstring *value)
{
   *value = NormalizeInfluxName(value->c_str());
   *name = NormalizeInfluxName(name->c_str());
   // A line with an empty tag key is refused whole, and with it its buffer.
   return !value->empty() && !name->empty();
}

// The key is written as it stands and just the value is escaped, so callers pass literal keys that
// hold no comma, space or equals sign.
void AppendTag(std::wstring *line, const wchar_t *key, const std::wstring &value)
{
   line->append(L",").append(key).append(L"=");
   AppendEscapedTagText(line, value);
}
} // namespace

InfluxDBStorageDriver::InfluxDBStorageDriver(const SenderTiming &timing) : m_timing(timing) {}

InfluxDBStorageDriver::~InfluxDBStorageDriver()
{
   // Destroying a sender stops its thread, so the threads end here while the driver's other
   // members still exist.
   m_senders.clear();
}

// UDP is the fallback for every other name, which is why init has to reject unknown protocols
// before it calls this.
std::unique_ptr<InfluxDBSender> InfluxDBStorageDriver::createSender(const std::wstring &protocol, const Config &config) const
{
   if (ov_wcsicmp(protocol.c_str(), L"api-v1") == 0)
      return std::make_unique<APIv1Sender>(config, m_timing);
   if (ov_wcsicmp(protocol.c_str(), L"api-v2") == 0)
      return std::make_unique<APIv2Sender>(config, m_timing);
   return std::make_unique<UDPSender>(config, m_timing);
}

bool InfluxDBStorageDriver::init(Config *config)
{
   std::wstring protocol = config->getValue(L"/InfluxDB/Protocol", L"udp");
   if ((ov_wcsicmp(protocol.c_str(), L"udp") != 0) && (ov_wcsicmp(protocol.c_str(), L"api-v1") != 0) &&
       (ov_wcsicmp(protocol.c_str(), L"api-v2") != 0))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Unknown protocol %ls", protocol.c_str());
      return false;
   }
   // After the check above, just the two HTTP protocols start with "api", so a UDP setup does not
   // depend on cURL.
   if ((wcsncasecmp(protocol.c_str(), L"api", 3) == 0) && !InitializeLibCURL())
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"cURL initialization failed");
      return false;
   }
   // The member's present value serves as the default, so a setting that is absent leaves the
   // switch as it was.
   m_enableUnsignedType = config->getValueAsBoolean(L"/InfluxDB/EnableUnsignedType", m_enableUnsignedType);
   m_validateValues = config->getValueAsBoolean(L"/InfluxDB/ValidateValues", m_validateValues);
   m_correctValues = config->getValueAsBoolean(L"/InfluxDB/CorrectValues", m_correctValues);
   m_useTemplateAttributes = config->getValueAsBoolean(L"/InfluxDB/UseTemplateAttributes", m_useTemplateAttributes);
   ovlog_debug_tag(DEBUG_TAG, 2, L"Unsigned integer data type is %ls", EnabledText(m_enableUnsignedType));
   ovlog_debug_tag(DEBUG_TAG, 2, L"Value validation is %ls", EnabledText(m_validateValues));
   ovlog_debug_tag(DEBUG_TAG, 2, L"Value correction is %ls", EnabledText(m_correctValues));
   ovlog_debug_tag(DEBUG_TAG, 2, L"Template attributes are %ls", EnabledText(m_useTemplateAttributes));
   int queues = config->getValueAsInt(L"/InfluxDB/Queues", 1);
   // Clamps the count to 1 through 32: 0 or a negative number gives one sender, 50 gives 32. At
   // least one is needed because saveDCItemValue divides by the count.
   int senderCount = (queues < 2) ? 1 : ((queues > 32) ? 32 : queues);
   ovlog_debug_tag(DEBUG_TAG, 2, L"Using %d queue%ls", senderCount, (queues >= 2) ? L"s" : L"");

   AttributeRuleOptions options;
   options.ignoreName = L"ignore_influxdb";
   options.debugTag = DEBUG_TAG;
   options.shapeTag = ShapeInfluxTag;
   // The rules must exist before the first value is saved, since saveDCItemValue dereferences them
   // without a check.
   m_rules = std::make_unique<AttributeRuleCache>(std::move(options));

   for (int i = 0; i < senderCount; i++)
   {
      m_senders.push_back(createSender(protocol, *config));
      // The thread calls the virtual send(), so it is started on the finished object here and not
      // from a base constructor, where the derived part would not exist yet.
      m_senders.back()->start();
   }
   return true;
}

void InfluxDBStorageDriver::shutdown()
{
   // Stopping makes each thread do a last pass over its buffer, so lines still queued are offered
   // once more before the thread ends.
   for (auto &sender : m_senders)
      sender->stop();
   ovlog_debug_tag(DEBUG_TAG, 1, L"Shutdown completed");
}

// A value its content keeps off the line would otherwise only show in the
// debug log, so the metric that loses values is named once as a warning.
void InfluxDBStorageDriver::countDroppedValue(const DCItem &dci, const wchar_t *reason, const wchar_t *hint)
{
   // Counted before the check for an earlier warning, so repeated drops of the same item still
   // raise "valueDrops".
   m_droppedValues.fetch_add(1, std::memory_order_relaxed);
   {
      // The lock covers just the set and is released before the log call. insert() reports true
      // for the first drop of an id, so two threads dropping values of one item produce a single
      // warning.
      std::lock_guard<std::mutex> guard(m_warnedItemsLock);
      if (!m_warnedItems.insert(dci.getId()).second)
         return;
   }
   ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Metric %ls [%u]: value dropped (%ls)%ls; further drops are counted in \"valueDrops\"",
                   dci.getName().cstr(), dci.getId(), reason, hint);
}

// Returns true on every path, also for values it ignores or drops; the loss shows in the log and,
// for content, in "valueDrops".
bool InfluxDBStorageDriver::saveDCItemValue(DCItem *dci, Timestamp timestamp, Timestamp, const wchar_t *value)
{
   LogRawItemValue(DEBUG_TAG, dci, timestamp, value);
   // An empty value is skipped without being counted as a drop.
   if (*value == 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Metric %ls [%u] not sent: empty value", dci->getName().cstr(), dci->getId());
      return true;
   }
   // The shared pointer keeps the owner alive while its name and attributes are read below.
   std::shared_ptr<DataCollectionOwner> owner = dci->getOwner();
   if (owner == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Metric %ls [%u] not sent: owner object does not exist", dci->getName().cstr(), dci->getId());
      return true;
   }
   int dataType = dci->getTransformedDataType();
   ItemDataType type = StorageDataType(dataType);
   ItemAttributeRules rules = CollectItemRules(*m_rules, *dci, *owner, m_useTemplateAttributes);
   if (rules.ignoredBy != IgnoredBy::NONE)
   {
      LogIgnoredItemValue(DEBUG_TAG, rules);
      return true;
   }

   LinePrefix prefix;
   prefix.dataSource = Wide(StorageDataSourceText(dci->getOrigin()));
   prefix.measurement = NormalizeInfluxName(StorageMetricName(*dci).cstr());
   prefix.host = InfluxHostName(owner->getName());
   std::wstring text(value);
   // Without validation a text that is not a number is dropped too: its
   // rest would reach the line unchecked.
   auto describe = [&prefix]() { return prefix.dataSource + L":" + prefix.host + L":" + prefix.measurement; };
   NumberKind kind = ValueNumberKind(type.isInteger, type.isUnsigned, m_enableUnsignedType);
   // The check may rewrite the text: with validation and correction both on, "12abc" becomes "12".
   // Correction has no effect without validation. Strings skip the check because they are quoted
   // and escaped later.
   if ((dataType != DCI_DATA_TYPE_STRING) && !ApplyValueCheck(DEBUG_TAG, kind, m_validateValues && m_correctValues, describe, &text))
   {
      // The hint is given just for unsigned integers written as signed ones, where
      // 9223372036854775808 is one past the largest value that fits.
      bool unsignedAsSigned = type.isInteger && type.isUnsigned && !m_enableUnsignedType;
      countDroppedValue(*dci, (std::wstring(L"not a valid ") + NumberKindWords(kind)).c_str(),
                        unsignedAsSigned ? L"; EnableUnsignedType writes unsigned values beyond the signed range" : L"");
      return true;
   }
   // Normalised like the measurement, since otherwise the search below would miss an instance
   // written with capitals or spaces.
   std::wstring instance = NormalizeInfluxName(dci->getInstanceName().cstr());
   if (!instance.empty())
   {
      // Takes each occurrence of the instance out of the measurement, so "interfaceeth0traffic"
      // with "eth0" becomes "interfacetraffic". The text shrinks with each pass and the instance
      // is not empty, so the loop ends. Underscores that now meet are merged afterwards.
      for (size_t position; (position = prefix.measurement.find(instance)) != std::wstring::npos;)
         prefix.measurement.erase(position, instance.size());
      CollapseUnderscores(&prefix.measurement);
   }
   else
   {
      instance = L"none";
   }

   std::wstring line;
   line.reserve(256);
   AppendEscapedMeasurement(&line, prefix.measurement);
   AppendTag(&line, L"host", prefix.host);
   AppendTag(&line, L"instance", instance);
   line.append(L",datasource=").append(prefix.dataSource);
   line.append(L",dataclass=item,datatype=").append(Wide(type.text));
   line.append(L",deltatype=").append(Wide(StorageDeltaTypeText(dci->getDeltaCalculation())));
   line.append(L",relatedobjecttype=")
       .append((rules.relatedObject != nullptr) ? NetObj::getObjectClassNameW(rules.relatedObject->getObjectClass()) : L"none");
   // Normalising trims line breaks at the ends but keeps those inside a name, and escaping does
   // not touch them. The result is collected across all parts, and the finished line is discarded
   // if one was found.
   bool lineBreak = HasLineBreak(prefix.measurement) || HasLineBreak(prefix.host) || HasLineBreak(instance);
   rules.forEachTag(
       [&line, &lineBreak](const AttributeTag &tag)
       {
          lineBreak = lineBreak || HasLineBreak(tag.wideName) || HasLineBreak(tag.wideValue);
          line.append(L",");
          AppendEscapedTagText(&line, tag.wideName);
          line.append(L"=");
          AppendEscapedTagText(&line, tag.wideValue);
       });
   if (dataType == DCI_DATA_TYPE_STRING)
   {
      lineBreak = lineBreak || HasLineBreak(text);
      line.append(L" value=");
      AppendStringField(&line, text.c_str());
      line.append(L" ");
   }
   else
   {
      // A number goes in without quotes or escaping, which is acceptable because it passed the
      // value check above. The suffix sets the field type: 7 becomes "7u" with unsigned types on,
      // "7i" for other integers, and a float gets none.
      line.append(L" value=").append(text);
      if (type.isUnsigned && type.isInteger && m_enableUnsignedType)
         line.append(L"u ");
      else if (type.isInteger)
         line.append(L"i ");
      else
         line.append(L" ");
   }
   if (lineBreak)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Metric %ls [%u] not sent: line break in a name, tag or value", dci->getName().cstr(), dci->getId());
      countDroppedValue(*dci, L"line break in a name, tag or value", L"");
      return true;
   }
   // Milliseconds become nanoseconds: 1798700000123 is written as 1798700000123000000.
   line.append(std::to_wstring(timestamp.asMilliseconds() * 1000000LL));

   // The same item id selects the same sender each time, so the values of one item share one
   // buffer and keep their order. With three senders, id 60 goes to sender 0.
   uint32_t index = dci->getId() % static_cast<uint32_t>(m_senders.size());
   ovlog_debug_tag(DEBUG_TAG, 7, L"Queuing data to sender #%d: %ls", static_cast<int>(index), line.c_str());
   m_senders[index]->enqueue(line.c_str());
   return true;
}

// Returns 0 and the number as text, or 2 and an empty text for an unknown name. The value buffer
// must hold PDSDRV_METRIC_VALUE_SIZE characters. Sums over several senders lock one after another,
// so they are no snapshot of a single moment.
int InfluxDBStorageDriver::getInternalMetric(const wchar_t *metric, wchar_t *value)
{
   int rc = 0;
   uint64_t sum = 0;
   if (ov_wcsicmp(metric, L"senders") == 0)
      sum = m_senders.size();
   else if (ov_wcsicmp(metric, L"overflowQueues") == 0)
      for (auto &sender : m_senders)
         sum += sender->isFull() ? 1 : 0;
   else if (ov_wcsicmp(metric, L"messageDrops") == 0)
      for (auto &sender : m_senders)
         sum += sender->getDroppedLines();
   else if (ov_wcsicmp(metric, L"valueDrops") == 0)
      sum = m_droppedValues.load(std::memory_order_relaxed);
   else if (ov_wcsicmp(metric, L"queueSize.bytes") == 0)
      for (auto &sender : m_senders)
         sum += sender->getQueuedBytes();
   else if (ov_wcsicmp(metric, L"queueSize.messages") == 0)
      for (auto &sender : m_senders)
         sum += sender->getQueuedLines();
   else
      rc = 2;
   if (rc == 0)
      swprintf(value, PDSDRV_METRIC_VALUE_SIZE, L"%llu", static_cast<unsigned long long>(sum));
   else
      value[0] = 0;
   ovlog_debug_tag(DEBUG_TAG, 7, L"getInternalMetric(%ls): rc=%d, value=%ls", metric, rc, value);
   return rc;
}

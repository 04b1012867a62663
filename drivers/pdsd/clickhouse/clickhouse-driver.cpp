// The ClickHouse driver's exports, settings, rows and internal metrics.
#include "clickhouse-driver.h"

#include <ovconfig.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-owner.h>
#include <ovcore-objects-netobj.h>
#include <ovcurl.h>
#include <ovlog.h>
#include <ovpdsd-item-log.h>
#include <ovpdsd-item-texts.h>
#include <ovpdsd-value-check.h>
#include <ovtext.h>

#include <cwchar>

#define DEBUG_TAG L"pdsdrv.clickhouse"

ClickHouseStorageDriver::ClickHouseStorageDriver(const SenderTiming &timing) : m_timing(timing) {}

ClickHouseStorageDriver::~ClickHouseStorageDriver()
{
   m_senders.clear();
}

static const wchar_t *EnabledText(bool enabled)
{
   return enabled ? L"enabled" : L"disabled";
}

bool ClickHouseStorageDriver::init(Config *config)
{
   if (!InitializeLibCURL())
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"cURL initialization failed");
      return false;
   }
   m_ignoreStringMetrics = config->getValueAsBoolean(L"/ClickHouse/IgnoreStringMetics", m_ignoreStringMetrics);
   m_enableUnsignedType = config->getValueAsBoolean(L"/ClickHouse/EnableUnsignedType", m_enableUnsignedType);
   m_validateValues = config->getValueAsBoolean(L"/ClickHouse/ValidateValues", m_validateValues);
   m_correctValues = config->getValueAsBoolean(L"/ClickHouse/CorrectValues", m_correctValues);
   m_useTemplateAttributes = config->getValueAsBoolean(L"/ClickHouse/UseTemplateAttributes", m_useTemplateAttributes);
   ovlog_debug_tag(DEBUG_TAG, 2, L"Values of string metrics are %ls", m_ignoreStringMetrics ? L"ignored" : L"processed");
   ovlog_debug_tag(DEBUG_TAG, 2, L"Unsigned integer data type is %ls", EnabledText(m_enableUnsignedType));
   ovlog_debug_tag(DEBUG_TAG, 2, L"Value validation is %ls", EnabledText(m_validateValues));
   ovlog_debug_tag(DEBUG_TAG, 2, L"Value correction is %ls", EnabledText(m_correctValues));
   ovlog_debug_tag(DEBUG_TAG, 2, L"Template attributes are %ls", EnabledText(m_useTemplateAttributes));

   int queues = config->getValueAsInt(L"/ClickHouse/Queues", 1);
   int senderCount = (queues < 2) ? 1 : ((queues > 32) ? 32 : queues);
   m_dataColumns = ReadDataColumns(*config);
   ovlog_debug_tag(DEBUG_TAG, 2, L"Using %d queue%ls", senderCount, (queues >= 2) ? L"s" : L"");

   AttributeRuleOptions options;
   options.ignoreName = L"ch:ignore";
   options.debugTag = DEBUG_TAG;
   options.columnRule = true;
   for (const DataColumn &column : m_dataColumns)
      options.columnNames.push_back(column.name);
   m_rules = std::make_unique<AttributeRuleCache>(std::move(options));

   for (int i = 0; i < senderCount; i++)
   {
      auto sender = std::make_unique<ClickHouseSender>(*config, m_dataColumns, m_timing);
      if (!sender->isUsable())
      {
         ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG,
                         L"Database or table name holds a backtick or a control character; names must be quotable in the insert");
         m_senders.clear();
         return false;
      }
      sender->start();
      m_senders.push_back(std::move(sender));
   }
   return true;
}

void ClickHouseStorageDriver::shutdown()
{
   for (auto &sender : m_senders)
      sender->stop();
   ovlog_debug_tag(DEBUG_TAG, 1, L"Shutdown completed");
}

bool ClickHouseStorageDriver::saveDCItemValue(DCItem *dci, Timestamp timestamp, Timestamp, const wchar_t *value)
{
   LogRawItemValue(DEBUG_TAG, dci, timestamp, value);
   int dataType = dci->getTransformedDataType();
   if ((dataType == DCI_DATA_TYPE_STRING) && m_ignoreStringMetrics)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Metric %ls [%u] not sent: string data type is ignored", dci->getName().cstr(), dci->getId());
      return true;
   }
   if (*value == 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Metric %ls [%u] not sent: empty value", dci->getName().cstr(), dci->getId());
      return true;
   }
   // The host name and the owner's attributes are gone with the owner.
   std::shared_ptr<DataCollectionOwner> owner = dci->getOwner();
   if (owner == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Metric %ls [%u] not sent: owner object does not exist", dci->getName().cstr(), dci->getId());
      return true;
   }

   ItemDataType type = StorageDataType(dataType);
   MetricRecord record;
   record.timestamp = timestamp.asMilliseconds();
   record.dataSource = StorageDataSourceText(dci->getOrigin());
   record.deltaType = StorageDeltaTypeText(dci->getDeltaCalculation());
   record.dataType = type.text;

   ItemAttributeRules rules = CollectItemRules(*m_rules, *dci, *owner, m_useTemplateAttributes);
   if (rules.ignoredBy != IgnoredBy::NONE)
   {
      LogIgnoredItemValue(DEBUG_TAG, rules);
      return true;
   }
   rules.forEachTag([&record](const AttributeTag &tag) { record.tags.emplace_back(tag.name, tag.value); });
   record.columnValues.resize(m_dataColumns.size());
   rules.forEachColumn([&record](const AttributeColumnValue &column) { record.columnValues[column.column] = column.value; });

   record.name = StorageUtf8(StorageMetricName(*dci).cstr());
   record.host = StorageUtf8(owner->getName());
   std::wstring text(value);
   auto describe = [&record]()
   {
      std::string text = std::string(record.dataSource) + ":" + record.host + ":" + record.name;
      return std::wstring(String(text.c_str()).cstr());
   };
   if (m_validateValues && (dataType != DCI_DATA_TYPE_STRING) &&
       !ApplyValueCheck(DEBUG_TAG, ValueNumberKind(type.isInteger, type.isUnsigned, m_enableUnsignedType), m_correctValues, describe,
                        &text))
      return true;
   record.value = StorageUtf8(text.c_str());
   record.instance = StorageUtf8(dci->getInstanceName().cstr());

   uint32_t index = dci->getId() % static_cast<uint32_t>(m_senders.size());
   ovlog_debug_tag(DEBUG_TAG, 7, L"Queuing metric record to sender #%d: %hs:%hs:%hs", static_cast<int>(index), record.dataSource,
                   record.host.c_str(), record.name.c_str());
   m_senders[index]->enqueue(std::move(record));
   return true;
}

int ClickHouseStorageDriver::getInternalMetric(const wchar_t *metric, wchar_t *value)
{
   int rc = 0;
   if (ov_wcsicmp(metric, L"senders") == 0)
   {
      swprintf(value, PDSDRV_METRIC_VALUE_SIZE, L"%u", static_cast<unsigned>(m_senders.size()));
   }
   else if (ov_wcsicmp(metric, L"overflowQueues") == 0)
   {
      unsigned count = 0;
      for (auto &sender : m_senders)
         count += sender->isQueueOverflow() ? 1 : 0;
      swprintf(value, PDSDRV_METRIC_VALUE_SIZE, L"%u", count);
   }
   else if (ov_wcsicmp(metric, L"messageDrops") == 0)
   {
      uint64_t drops = 0;
      for (auto &sender : m_senders)
         drops += sender->getDroppedRecords();
      swprintf(value, PDSDRV_METRIC_VALUE_SIZE, L"%llu", static_cast<unsigned long long>(drops));
   }
   else if (ov_wcsicmp(metric, L"queueSize") == 0)
   {
      uint32_t size = 0;
      for (auto &sender : m_senders)
         size += sender->getQueueSize();
      swprintf(value, PDSDRV_METRIC_VALUE_SIZE, L"%u", size);
   }
   else
   {
      value[0] = 0;
      rc = 2;
   }
   ovlog_debug_tag(DEBUG_TAG, 7, L"getInternalMetric(%ls): rc=%d, value=%ls", metric, rc, value);
   return rc;
}

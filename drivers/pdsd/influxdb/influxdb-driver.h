// The InfluxDB storage driver: every new value of a single-value item
// becomes one line of line protocol, steered by the objects' custom
// attributes, queued with the sender its item id selects. Table values are
// not stored.
//
// Thread-safety: saveDCItemValue and getInternalMetric run on many threads
// at once; the driver's settings are only read after init, and the record of
// dropped values guards itself.
#pragma once

#include "influxdb-sender.h"

#include <ovcore-dc-services-storage-driver.h>
#include <ovpdsd-attribute-rules.h>
#include <ovpdsd-item-texts.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

class InfluxDBStorageDriver : public PerfDataStorageDriver
{
 public:
   explicit InfluxDBStorageDriver(const SenderTiming &timing = InfluxDBSender::DEFAULT_TIMING);
   ~InfluxDBStorageDriver() override;

   const wchar_t *getName() override { return L"InfluxDB"; }
   bool init(Config *config) override;
   void shutdown() override;
   bool saveDCItemValue(DCItem *dci, Timestamp timestamp, Timestamp prevTimestamp, const wchar_t *value) override;
   int getInternalMetric(const wchar_t *metric, wchar_t *value) override;

   InfluxDBSender *getSender(size_t index) const { return m_senders[index].get(); }

 private:
   struct LinePrefix
   {
      std::wstring dataSource;
      std::wstring host;
      std::wstring measurement;
   };

   std::unique_ptr<InfluxDBSender> createSender(const std::wstring &protocol, const Config &config) const;
   void countDroppedValue(const DCItem &dci, const wchar_t *reason, const wchar_t *hint);

   std::vector<std::unique_ptr<InfluxDBSender>> m_senders;
   std::unique_ptr<AttributeRuleCache> m_rules;
   SenderTiming m_timing;
   bool m_enableUnsignedType = false;
   bool m_validateValues = false;
   bool m_correctValues = false;
   bool m_useTemplateAttributes = false;
   std::atomic<uint64_t> m_droppedValues{0};
   std::mutex m_warnedItemsLock;
   std::unordered_set<uint32_t> m_warnedItems; // items whose first drop was logged as a warning
};

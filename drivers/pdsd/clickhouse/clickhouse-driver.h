// The ClickHouse storage driver: every new value of a single-value item
// becomes one row, steered by the objects' custom attributes, and goes to
// the sender its item id selects. Table values are not stored.
//
// Thread-safety: saveDCItemValue and getInternalMetric run on many threads
// at once; the driver's settings are only read after init.
#pragma once

#include "clickhouse-sender.h"

#include <ovcore-dc-services-storage-driver.h>
#include <ovpdsd-attribute-rules.h>
#include <ovpdsd-item-texts.h>

#include <memory>
#include <vector>

class ClickHouseStorageDriver : public PerfDataStorageDriver
{
 public:
   explicit ClickHouseStorageDriver(const SenderTiming &timing = ClickHouseSender::DEFAULT_TIMING);
   ~ClickHouseStorageDriver() override;

   const wchar_t *getName() override { return L"ClickHouse"; }
   bool init(Config *config) override;
   void shutdown() override;
   bool saveDCItemValue(DCItem *dci, Timestamp timestamp, Timestamp prevTimestamp, const wchar_t *value) override;
   int getInternalMetric(const wchar_t *metric, wchar_t *value) override;

   const std::vector<DataColumn> &getDataColumns() const { return m_dataColumns; }
   ClickHouseSender *getSender(size_t index) const { return m_senders[index].get(); }

 private:
   std::vector<std::unique_ptr<ClickHouseSender>> m_senders;
   std::vector<DataColumn> m_dataColumns;
   std::unique_ptr<AttributeRuleCache> m_rules;
   SenderTiming m_timing;
   bool m_ignoreStringMetrics = true;
   bool m_enableUnsignedType = true;
   bool m_validateValues = false;
   bool m_correctValues = false;
   bool m_useTemplateAttributes = true;
};

// A node in the per-object layout with aggregation switched on and its
// items saved, on a database made by the creation script, with one-minute
// values from EPOCH on at hand: the ground of the aggregation tiers' tests
// and of the history reads over them. The node's tables, the items and the
// backfill marker go when a test ends.
#pragma once

#include "core-db-environment.h"
#include "dc-test-fixture.h"
#include "objects/tests/persist-test-object.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-datacoll-aggregation.h>
#include <ovcore-datacoll-target.h>

#include <string>

inline constexpr int64_t MINUTE = 60000;
inline constexpr int64_t HOUR = AGGREGATE_HOUR_MS;
inline constexpr int64_t DAY = AGGREGATE_DAY_MS;
// 2026-01-01 00:00 UTC.
inline constexpr int64_t EPOCH = 1767225600000;

class TierNode : public Node
{
 public:
   TierNode() : Node(L"tiers", Address(L"10.9.0.1"), 0) {}
   void noteHourlyTable() { m_runtimeFlags |= ODF_HAS_IDATA_1H_TABLE; }
};

class AggregationFixture : public testing::Test
{
 protected:
   void SetUp() override
   {
      ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ConfigWriteStr(L"DataCollection.Aggregation.Enabled", L"1", true);
      node = Insert(std::make_shared<TierNode>());
      id = std::to_wstring(node->getId());
   }
   void TearDown() override
   {
      PooledConnection hdb;
      for (const wchar_t *table : {L"idata_", L"tdata_", L"idata_1h_", L"idata_1d_"})
         DBQuery(hdb, (L"DROP TABLE " + std::wstring(table) + id).c_str());
      ExecuteSQL(L"DELETE FROM items");
      ExecuteSQL(L"DELETE FROM dci_sample_attributes");
      ExecuteSQL(L"DELETE FROM metadata WHERE var_name='DCIAggregationNonTSDBBackfilled'");
      ConfigWriteStr(L"DataCollection.Aggregation.Enabled", L"0", true);
      ResetObjectStore();
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   }

   void addItem(uint32_t itemId, const wchar_t *interval, int dataType = DCI_DATA_TYPE_INT32)
   {
      auto item = new DCItem(itemId, L"Metric", DCI_ORIGIN_AGENT, dataType, DCI_SCHEDULE_CUSTOM, interval, DCI_RETENTION_DEFAULT, nullptr,
                             node, L"metric");
      ASSERT_TRUE(node->addDCObject(item, false, false));
      PooledConnection hdb;
      ASSERT_TRUE(item->saveToDatabase(hdb));
   }

   DCItem &item(uint32_t itemId) { return static_cast<DCItem &>(*node->getDCObjectById(itemId, 0)); }

   // Values at every minute of the days from EPOCH on: the minute of the
   // hour, collected as ten times that.
   void storeMinutes(uint32_t itemId, int days)
   {
      ExecuteSQL((L"WITH RECURSIVE m(n) AS (SELECT CAST(0 AS bigint) UNION ALL SELECT n+1 FROM m WHERE n<" +
                  std::to_wstring(days * 1440 - 1) + L") INSERT INTO idata_" + id +
                  L" (item_id,idata_timestamp,idata_value,raw_value) SELECT " + std::to_wstring(itemId) + L"," + std::to_wstring(EPOCH) +
                  L"+n*60000,CAST(n%60 AS varchar(8)),CAST(n%60*10 AS varchar(8)) FROM m")
                     .c_str());
   }

   void store(uint32_t itemId, int64_t at, const wchar_t *value)
   {
      ExecuteSQL((L"INSERT INTO idata_" + id + L" (item_id,idata_timestamp,idata_value,raw_value) VALUES (" + std::to_wstring(itemId) +
                  L"," + std::to_wstring(at) + L",'" + value + L"','')")
                     .c_str());
   }

   std::shared_ptr<TierNode> node;
   std::wstring id;
};

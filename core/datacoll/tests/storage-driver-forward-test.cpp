// Values on their way through an item's and a table item's new-value
// processing reach every loaded storage driver, counted by the test driver
// files of drivers/pdsd/test.
#include "writer-fixture.h"

#include "lookup-tree.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-dc-services-storage-metrics.h>
#include <ovcore-dc-services.h>
#include <ovcore-kernel-config.h>
#include <ovtable.h>
#include <ovtext.h>

namespace
{
// Sends two item values and one table value through new-value processing with two storage drivers
// loaded, then asks each driver for its counts. The driver settings must be in place before
// loading, and the counts must be read before the drivers are shut down. A count comes back as
// text, and a result other than 0 from the metric call fails the test.
std::wstring Count(const wchar_t *driver, const wchar_t *metric)
{
   wchar_t value[32] = L"";
   EXPECT_EQ(GetPerfDataStorageDriverMetric(driver, metric, value, 32), 0) << Narrow(driver);
   return value;
}
} // namespace

TEST(StorageDriverForward, ItemAndTableValuesReachEveryDriver)
{
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   wcslcpy(g_orvanedLibDir, String(PDSD_TEST_ROOT).cstr(), MAX_PATH);
   // The list holds one driver per line and is an allocated copy, because the test frees it at the
   // end and then clears the pointer. The metrics are asked for under the upper-case names.
   g_perfDataStorageDriverList = MemCopyStringW(L"counter\nabc");
   LoadPerfDataStorageDrivers();
   ASSERT_TRUE(IsServerFlagSet(AF_PERFDATA_STORAGE_DRIVER_LOADED));
   {
      // The block ends the writers' run and releases the test's own references to the node, item
      // and table before the counts are read.
      WriterRun run(true, {});
      auto node = Insert(std::make_shared<Node>(L"host", Address(L"10.9.6.1"), 0));
      auto item = std::make_shared<DCItem>(9001, L"Metric", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node,
                  L"Test metric");
      auto table = std::make_shared<DCTable>(9002, L"Table", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node, L"Test table");
      bool updateStatus;
      EXPECT_EQ(item->processNewValue(Timestamp::fromMilliseconds(4102444800000), L"1", &updateStatus, false), DCE_SUCCESS);
      EXPECT_EQ(item->processNewValue(Timestamp::fromMilliseconds(4102444801000), L"2", &updateStatus, false), DCE_SUCCESS);
      auto value = std::make_shared<Table>();
      value->addColumn(L"name", DCI_DATA_TYPE_STRING, nullptr, true);
      value->addRow();
      value->set(0, L"a");
      EXPECT_EQ(table->processNewValue(Timestamp::fromMilliseconds(4102444800000), value, &updateStatus, false), DCE_SUCCESS);
      run.finish();
   }
   for (const wchar_t *driver : {L"COUNTER", L"ABC"})
   {
      EXPECT_EQ(Count(driver, L"ItemValues"), L"2") << Narrow(driver);
      EXPECT_EQ(Count(driver, L"TableValues"), L"1") << Narrow(driver);
   }
   ShutdownPerfDataStorageDrivers();
   ResetObjectStore();
   MemFree(g_perfDataStorageDriverList);
   g_perfDataStorageDriverList = nullptr;
}

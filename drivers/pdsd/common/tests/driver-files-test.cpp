// The two driver files as the server loads them from its library folder:
// their exports accepted by the loader, their names found by the internal
// metrics, and an item's value fanned out to both and delivered.
#include "pdsd-test-support.h"
#include "wait-until.h"

#include <ovcore-dc-services-storage-driver.h>
#include <ovcore-dc-services-storage-metrics.h>
#include <ovcore-dc-services.h>
#include <ovcore-kernel-config.h>
#include <ovtext.h>

namespace
{
// Loads both storage drivers through the server's own loader and follows one value to two local
// HTTP peers. The loader and the metric lookup work on global state, so the configuration, the
// library folder and the driver list are put in place before loading, and the drivers are shut
// down before the list is freed.
std::string LoadedMetric(const wchar_t *driver, const wchar_t *metric)
{
   wchar_t value[PDSDRV_METRIC_VALUE_SIZE] = L"";
   EXPECT_EQ(GetPerfDataStorageDriverMetric(driver, metric, value, PDSDRV_METRIC_VALUE_SIZE), 0) << Utf8(driver);
   return Utf8(value);
}
} // namespace

class DriverFilesTest : public StorageDriverTest
{
};

TEST_F(DriverFilesTest, BothDriverFilesLoadAndReceiveTheFannedOutValues)
{
   HttpPeer clickhouse, influxdb;
   // The peers must already be running here, since their ports go into the settings.
   std::string settings = "[ClickHouse]\nHostname = 127.0.0.1\nPort = " + std::to_string(clickhouse.port()) +
                          "\nColumn.Tags = none\nQueueFlushThreshold = 1\n[InfluxDB]\nProtocol = api-v1\nHostname = 127.0.0.1\nPort = " +
                          std::to_string(influxdb.port()) + "\nQueueFlushThreshold = 1\n";
   ASSERT_TRUE(g_serverConfig.loadConfigFromMemory(settings.c_str(), settings.size(), L"server", nullptr, true, true));
   wcslcpy(g_orvanedLibDir, String(PDSD_LIBRARY_ROOT).cstr(), MAX_PATH);
   // One entry is a bare name and the other carries the file extension, so both spellings are
   // covered. The list is a heap copy because it is freed with MemFree below.
   g_perfDataStorageDriverList = MemCopyStringW(L"clickhouse\ninfluxdb.pdsd");
   LoadPerfDataStorageDrivers();
   EXPECT_EQ(LoadedMetric(L"clickhouse", L"senders"), "1");
   // The capitals check that a driver is found whatever the case of its name.
   EXPECT_EQ(LoadedMetric(L"INFLUXDB", L"senders"), "1");

   DCItem *item = addItem(700, L"Ping", DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32);
   ForwardToPerfDataStorage(item, Timestamp::fromMilliseconds(1798700000000), Timestamp::fromMilliseconds(0), L"5");
   // Delivery does not happen within the forwarding call, so the test polls both peers.
   EXPECT_TRUE(WaitUntil([&]() { return !clickhouse.records().empty() && !influxdb.records().empty(); }, 20000));
   // The milliseconds given above arrive as nanoseconds, with six zeros added, and 5 becomes "5i",
   // an integer in line protocol.
   EXPECT_EQ(influxdb.records()[0].body,
             "ping,host=web_server_1,instance=none,datasource=internal,dataclass=item,datatype=signed-integer32,deltatype=none,"
             "relatedobjecttype=none value=5i 1798700000000000000\n");
   ShutdownPerfDataStorageDrivers();
   MemFree(g_perfDataStorageDriverList);
   g_perfDataStorageDriverList = nullptr;
}

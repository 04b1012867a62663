// The wireless client counter fed by the core's topology poll of nodes
// whose station lists come from the UniFi and Ruckus stand-ins: addresses
// counted once across polls and nodes, the metric through the core, the
// file's layout, a restart on the same day and on the next, a short file,
// the midnight reset on a test clock, a failed save that keeps the old
// file, and the module as the server loads it.
#include "bridge-fixture.h"
#include "classes-test-fixture.h"
#include "main-pool-run.h"
#include "stacount.h"
#include "station-store.h"
#include "temp-folder.h"
#include "wait-until.h"

#include <ovcore-kernel-modules.h>
#include <ovcore-nodes-node-flags.h>
#include <ovcore-objects-poller-info.h>
#include <ovdirs.h>
#include <ovsrvndd.h>
#include <ovunicode-string.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace
{
time_t s_now = 0;
time_t TestNow()
{
   return s_now;
}

// Local time today at that hour, minute and second.
time_t Today(int hour, int minute, int second)
{
   time_t now = time(nullptr);
   struct tm local;
   localtime_r(&now, &local);
   local.tm_hour = hour;
   local.tm_min = minute;
   local.tm_sec = second;
   local.tm_isdst = -1;
   return mktime(&local);
}

std::string FileBytes(const std::string &path)
{
   std::ifstream in(path, std::ios::binary);
   return std::string(std::istreambuf_iterator<char>(in), {});
}

// A wireless device whose driver reads its stations through a bridge from
// a controller stand-in, at every topology poll.
class BridgeStationsDriver : public NetworkDeviceDriver
{
 public:
   explicit BridgeStationsDriver(std::function<ObjectArray<WirelessStationInfo> *()> read) : m_read(std::move(read)) {}
   ObjectArray<WirelessStationInfo> *getWirelessStations(DeviceContext *, NObject *, DriverData *) override { return m_read(); }

 private:
   std::function<ObjectArray<WirelessStationInfo> *()> m_read;
};

class StationCountTest : public BridgeTest
{
 protected:
   void SetUp() override
   {
      BridgeTest::SetUp();
      SetOrvaneDataDirectory(UTF8ToWide(folder.path().c_str()).c_str());
      s_now = Today(12, 0, 0);
      SetStationCountClock(TestNow);
      clearSet();
      // The entries the module's descriptor gives, so the core's poll and
      // metric reach this process's counter.
      OVMODULE module = {};
      module.size = sizeof(OVMODULE);
      wcsncpy(module.name, L"STACOUNT", MAX_MODULE_NAME - 1);
      module.pfTopologyPollHook = ProcessWirelessNode;
      module.pfGetInternalMetric = GetStationCountMetric;
      g_moduleList.add(module);
   }
   void TearDown() override
   {
      controller.reset();
      accessPoint.reset();
      otherVendor.reset();
      plain.reset();
      g_moduleList.clear();
      SetStationCountClock(nullptr);
      SetOrvaneDataDirectory(nullptr);
      BridgeTest::TearDown();
   }
   static void clearSet()
   {
      std::lock_guard<std::recursive_mutex> guard(g_stationLock);
      g_stations.clear();
   }
   // On loopback: the poll reads stations only once it has an SNMP
   // transport to the node, a socket connected to its address, which needs
   // no route there that the machine may lack.
   std::shared_ptr<Node> wirelessNode(const wchar_t *name, uint64_t capabilities, std::function<ObjectArray<WirelessStationInfo> *()> read)
   {
      auto node = Insert(std::make_shared<Node>(name, InetAddress::LOOPBACK, 0));
      node->setCapabilities(capabilities);
      drivers.push_back(std::make_unique<BridgeStationsDriver>(std::move(read)));
      node->setDriver(drivers.back().get());
      return node;
   }
   static void topologyPoll(const std::shared_ptr<Node> &node)
   {
      PollerInfo poller(PollType::TOPOLOGY, node);
      PollerMessages session;
      node->topologyPoll(&poller, &session, 1);
   }
   static std::wstring metric(const std::shared_ptr<Node> &node, const wchar_t *name, DataCollectionError *result)
   {
      wchar_t value[64] = L"";
      *result = node->getInternalMetric(name, value, 64);
      return value;
   }
   void fillFromFakes()
   {
      WirelessDomain *unifi = makeDomain({{L"unifi.base-url", fakes->tlsUrl("unifi")}, {L"unifi.token", "key-1"}}).get();
      WirelessDomain *ruckus = makeDomain({}).get();
      controller = wirelessNode(L"controller", NC_IS_WIFI_CONTROLLER, [unifi] { return g_unifiBridge.getWirelessStations(unifi); });
      accessPoint = wirelessNode(L"ap", NC_IS_WIFI_AP,
                                 [unifi] {
                                    return g_unifiBridge.getAccessPointWirelessStations(unifi, 1, MacAddress::parse("f0:9f:c2:00:00:01"),
                                                                                        InetAddress(), L"");
                                 });
      otherVendor = wirelessNode(L"ruckus-ap", NC_IS_WIFI_AP, [ruckus] { return g_ruckusBridge.getWirelessStations(ruckus); });
      plain = wirelessNode(L"server", 0, [ruckus] { return g_ruckusBridge.getWirelessStations(ruckus); });
   }

   TempFolder folder{"stacount-tests"};
   std::vector<std::unique_ptr<BridgeStationsDriver>> drivers;
   std::shared_ptr<Node> controller, accessPoint, otherVendor, plain;
};
} // namespace

TEST_F(StationCountTest, StationsOfSeveralPollsAreCountedOnceAndSurviveARestart)
{
   fillFromFakes();
   for (const auto &node : {controller, accessPoint, controller, plain})
      topologyPoll(node);
   DataCollectionError result;
   EXPECT_EQ(metric(plain, L"STACOUNT.UniqueClients", &result), L"2") << "the access point's station is the controller's";
   EXPECT_EQ(result, DCE_SUCCESS);
   topologyPoll(otherVendor);
   EXPECT_EQ(metric(controller, L"stacount.uniqueclients", &result), L"4") << "any object, any case";
   metric(controller, L"STACOUNT.Other", &result);
   EXPECT_NE(result, DCE_SUCCESS);
   wchar_t value[64];
   EXPECT_EQ(GetStationCountMetric(nullptr, L"STACOUNT.Other", value, 64), 2);

   SaveStationData();
   std::string path = folder.file("stacount.data");
   EXPECT_EQ(StationDataPath(), path);
   std::string bytes = FileBytes(path);
   ASSERT_EQ(bytes.size(), 12u + 6 * 4);
   int64_t saved = 0;
   memcpy(&saved, bytes.data(), 8);
   EXPECT_EQ(saved, static_cast<int64_t>(s_now));
   EXPECT_EQ(static_cast<uint8_t>(bytes[8]), 4);

   clearSet();
   s_now = Today(23, 59, 0);
   LoadStationData(nullptr);
   EXPECT_EQ(StationCount(), 4u) << "a restart on the same day keeps the count";
   topologyPoll(controller);
   EXPECT_EQ(StationCount(), 4u);

   clearSet();
   s_now = Today(12, 0, 0) + 86400;
   LoadStationData(nullptr);
   EXPECT_EQ(StationCount(), 0u) << "yesterday's file is discarded";
}

TEST_F(StationCountTest, AShortFileLoadsTheAddressesItHolds)
{
   std::string data(8, 0);
   int64_t now = s_now;
   memcpy(&data[0], &now, 8);
   data += std::string("\x0a\x00\x00\x00", 4);
   for (int i = 1; i <= 7; i++)
      data += std::string("\x02\x00\x00\x00\x00", 5) + static_cast<char>(i);
   data += std::string("\x02\x00", 2);
   std::ofstream(folder.file("stacount.data"), std::ios::binary) << data;
   LoadStationData(nullptr);
   EXPECT_EQ(StationCount(), 7u);

   clearSet();
   std::ofstream(folder.file("stacount.data"), std::ios::binary) << std::string(5, 0);
   EXPECT_TRUE(LoadStationData(nullptr));
   EXPECT_EQ(StationCount(), 0u);
   unlink(folder.file("stacount.data").c_str());
   EXPECT_TRUE(LoadStationData(nullptr)) << "no file never stops the module";
}

TEST_F(StationCountTest, TheSetIsEmptiedAndTheFileRemovedAtMidnight)
{
   MainPoolRun pool;
   fillFromFakes();
   topologyPoll(controller);
   SaveStationData();
   ASSERT_EQ(StationCount(), 2u);
   s_now = Today(23, 59, 59);
   EXPECT_EQ(MillisecondsToMidnight(s_now), 1000u);
   ScheduleStationTasks();
   // The reset reschedules itself from the clock it reads when it runs.
   s_now = Today(0, 0, 1) + 86400;
   EXPECT_TRUE(WaitUntil([] { return StationCount() == 0; }, 10000));
   EXPECT_TRUE(WaitUntil([this] { return access(folder.file("stacount.data").c_str(), F_OK) != 0; }, 10000));
   EXPECT_GT(MillisecondsToMidnight(s_now), 86000u * 1000);
}

TEST_F(StationCountTest, AFailedSaveLeavesTheOldFileIntact)
{
   fillFromFakes();
   topologyPoll(controller);
   SaveStationData();
   std::string before = FileBytes(folder.file("stacount.data"));
   ASSERT_EQ(before.size(), 12u + 6 * 2);
   topologyPoll(otherVendor);

   // A directory where the new file is written makes every write fail, also for root.
   mkdir(folder.file("stacount.data.tmp").c_str(), 0755);
   SaveStationData();
   EXPECT_EQ(FileBytes(folder.file("stacount.data")), before);
   rmdir(folder.file("stacount.data.tmp").c_str());

   if (geteuid() != 0)
   {
      chmod(folder.path().c_str(), 0555);
      SaveStationData();
      chmod(folder.path().c_str(), 0755);
      EXPECT_EQ(FileBytes(folder.file("stacount.data")), before) << "a read-only directory";
   }
}

TEST(StationCountModule, TheServerLoadsItWithItsEntries)
{
   static const OVMODULE *loaded = nullptr;
   const OVMODULE &module = LoadTestModule(loaded, L"" STACOUNT_MODULE, L"STACOUNT");
   EXPECT_NE(module.pfInitialize, nullptr);
   EXPECT_NE(module.pfServerStarted, nullptr);
   EXPECT_NE(module.pfShutdown, nullptr);
   EXPECT_NE(module.pfTopologyPollHook, nullptr);
   EXPECT_NE(module.pfGetInternalMetric, nullptr);
   ASSERT_NE(module.metadata, nullptr);
   EXPECT_STREQ(module.metadata->name, "STACOUNT");
   g_moduleList.clear();
}

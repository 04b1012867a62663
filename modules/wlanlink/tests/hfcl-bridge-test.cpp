// The HFCL bridge against its stand-in: access points with their details,
// stations by serial number, states from one cached device list, metric
// reads merged into batches of at most 64, serial numbers that share a long
// prefix kept apart, one new login on a 401 status, a metric read of a
// controller too slow to answer within the time-out, and caches that stay
// bounded however many serial numbers the answers name.
#include "ap-cache.h"
#include "bridge-fixture.h"
#include "hfcl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
// Works on the global g_hfclBridge, which outlives a test, so TearDown has to undo what a test
// changed in it.
class HfclBridgeTest : public BridgeTest
{
 protected:
   void SetUp() override
   {
      // Must come first: it sets the fakes pointer that the domain's base URL is built from.
      BridgeTest::SetUp();
      useTestClock();
      domain = makeDomain({{L"hfcl.base-url", fakes->tlsUrl("hfcl")},
                           {L"hfcl.login", "operator"},
                           {L"hfcl.password", Encrypted("operator", "secret")}});
   }
   void TearDown() override
   {
      // One test lowers the time-out to a second; later tests must not inherit that.
      SetBridgeRequestTimeout(180);
      HfclShutdown();
      // The fixture's own reference is let go before the base class resets the object store.
      domain.reset();
      BridgeTest::TearDown();
   }
   // Asks with index 0 and empty MAC and IP addresses, so the serial number alone picks the access
   // point. The tests expect 0 for a value, 2 for a path the data does not have and 5 when the
   // controller gave no data.
   int metric(const wchar_t *serial, const wchar_t *name, std::wstring *value)
   {
      wchar_t buffer[256] = L"";
      int result = g_hfclBridge.getAccessPointMetric(domain.get(), 0, MacAddress(), InetAddress(), serial, name, buffer, 256);
      *value = buffer;
      return result;
   }
   // The radio list is required by the call and dropped here; these tests look at the state alone.
   AccessPointState state(const wchar_t *serial)
   {
      StructArray<RadioInterfaceInfo> radios;
      return g_hfclBridge.getAccessPointState(domain.get(), 0, MacAddress(), InetAddress(), serial, radios);
   }
   // Gives the number of serial numbers in each metric request the controller got, so the vector's
   // size is the number of requests.
   std::vector<size_t> batchSizes()
   {
      std::vector<size_t> sizes;
      json_t *records = fakes->records();
      size_t i;
      json_t *record;
      json_array_foreach(records, i, record)
      {
         if (strcmp(json_string_value(json_object_get(record, "path")), "/hfcl/api/devices/get-ap-data/") != 0)
            continue;
         // The kept body is JSON text inside a JSON record, so it is parsed a second time and
         // released on its own.
         json_t *body = json_loads(json_string_value(json_object_get(record, "body")), 0, nullptr);
         sizes.push_back(json_array_size(json_object_get(body, "serial_nos")));
         json_decref(body);
      }
      json_decref(records);
      return sizes;
   }

   std::shared_ptr<WirelessDomain> domain;
};
} // namespace

TEST_F(HfclBridgeTest, AccessPointsStationsAndStatesComeFromTheController)
{
   std::unique_ptr<ObjectArray<AccessPointInfo>> aps(g_hfclBridge.getAccessPoints(domain.get()));
   ASSERT_NE(aps, nullptr);
   // An assertion, not an expectation: the lines below index the array and must not run when it is
   // shorter.
   ASSERT_EQ(aps->size(), 3);
   EXPECT_EQ(aps->get(0)->index, 0u);
   EXPECT_STREQ(aps->get(0)->name, L"lobby");
   EXPECT_STREQ(aps->get(1)->name, L"HFCLSERIAL12345B") << "an empty name gives the serial number";
   EXPECT_STREQ(aps->get(2)->vendor, L"HFCL");
   AccessPointState states[3] = {AP_UP, AP_DOWN, AP_UNKNOWN};
   for (int i = 0; i < 3; i++)
      EXPECT_EQ(aps->get(i)->state, states[i]) << i;
   ASSERT_EQ(aps->get(0)->radioInterfaces.size(), 2);
   EXPECT_STREQ(aps->get(0)->radioInterfaces.get(1)->name, L"radio1");
   EXPECT_EQ(MacText(aps->get(0)->radioInterfaces.get(0)->bssid), "00:1B:00:00:01:01");
   // A radio with an all-zero BSSID is still listed, with its SSID.
   EXPECT_EQ(MacText(aps->get(0)->radioInterfaces.get(1)->bssid), "00:00:00:00:00:00");
   EXPECT_STREQ(aps->get(0)->radioInterfaces.get(1)->ssid, L"Office");

   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(g_hfclBridge.getWirelessStations(domain.get()));
   ASSERT_NE(stations, nullptr);
   ASSERT_EQ(stations->size(), 3);
   EXPECT_EQ(stations->get(0)->apMatchPolicy, AP_MATCH_BY_SERIAL);
   EXPECT_STREQ(stations->get(1)->apSerial, L"HFCLSERIAL12345B");
   EXPECT_EQ(stations->get(0)->rssi, -61);
   EXPECT_EQ(stations->get(0)->rfIndex, 1u);
   EXPECT_EQ(stations->get(0)->vlan, 5);
   std::unique_ptr<ObjectArray<WirelessStationInfo>> ofRoof(
       g_hfclBridge.getAccessPointWirelessStations(domain.get(), 2, MacAddress(), InetAddress(), L"HFCL-ROOF"));
   ASSERT_EQ(ofRoof->size(), 1);
   // The access point is already known from the call, so its stations are matched by radio index,
   // while those of the whole domain are matched by serial number.
   EXPECT_EQ(ofRoof->get(0)->apMatchPolicy, AP_MATCH_BY_RFINDEX);

   // The calls above may have read the list already, so just the increase from here on is checked.
   size_t lists = fakes->paths("/hfcl/api/devices/list/").size();
   EXPECT_EQ(state(L"HFCLSERIAL12345A"), AP_UP);
   EXPECT_EQ(state(L"HFCLSERIAL12345B"), AP_DOWN) << "its own entry, not its neighbour's";
   EXPECT_EQ(state(L"HFCL-ROOF"), AP_UNKNOWN);
   EXPECT_EQ(fakes->paths("/hfcl/api/devices/list/").size(), lists + 1) << "one list read serves every access point";
   // A serial number the cached list does not name causes a new read, hence the second increase,
   // though the clock has not moved.
   EXPECT_EQ(state(L"GONE"), AP_UNKNOWN);
   EXPECT_EQ(fakes->paths("/hfcl/api/devices/list/").size(), lists + 2);
}

// The first two serial numbers differ in their 16th character alone. A key cut to 15 characters
// would answer 7 clients for both, where the second has 2.
TEST_F(HfclBridgeTest, SerialNumbersSharingFifteenCharactersKeepTheirOwnData)
{
   std::wstring value;
   EXPECT_EQ(metric(L"HFCLSERIAL12345A", L"radio/clients", &value), 0);
   EXPECT_EQ(value, L"7");
   EXPECT_EQ(metric(L"HFCLSERIAL12345B", L"radio/clients", &value), 0);
   EXPECT_EQ(value, L"2");
   EXPECT_EQ(metric(L"HFCLSERIAL12345A", L"uptime", &value), 0);
   EXPECT_EQ(value, L"3600");
   EXPECT_EQ(metric(L"HFCL-ROOF", L"load", &value), 0);
   EXPECT_EQ(value, L"0.500000");
   EXPECT_EQ(metric(L"HFCL-ROOF", L"enabled", &value), 0);
   EXPECT_EQ(value, L"true");
   EXPECT_EQ(metric(L"HFCL-ROOF", L"missing/path", &value), 2);
   EXPECT_EQ(metric(L"UNKNOWN-SERIAL", L"uptime", &value), 5) << "the controller returned nothing for it";
   // Seven reads make four requests, one for each serial number asked about. The clock stands
   // still, so nothing expires in between, and the different paths of one access point share its
   // cached data.
   EXPECT_EQ(batchSizes().size(), 4u) << "cached for 30 seconds per access point";
}

TEST_F(HfclBridgeTest, ConcurrentMetricReadsAreMergedIntoBatchesOfAtMost64)
{
   // The controller now answers for serial numbers it does not list, and each reader expects its
   // own back. A mix-up inside a merged batch would therefore show as a wrong value.
   fakes->control(R"({"hfcl": {"echo_unknown": true}})");
   constexpr int READERS = 100;
   // Readers count their successes here, and the main thread checks the total after joining them.
   std::atomic<int> correct{0};
   std::vector<std::thread> threads;
   for (int i = 0; i < READERS; i++)
   {
      // The number is captured by value, as the loop changes it while the threads run. Reader 7
      // asks for BATCH-007.
      threads.emplace_back(
          [&, i]
          {
             wchar_t serial[32];
             swprintf(serial, 32, L"BATCH-%03d", i);
             std::wstring value;
             if ((metric(serial, L"serial", &value) == 0) && (value == serial))
                correct++;
          });
   }
   for (std::thread &t : threads)
      t.join();
   EXPECT_EQ(correct.load(), READERS);
   std::vector<size_t> sizes = batchSizes();
   size_t total = 0;
   for (size_t size : sizes)
   {
      EXPECT_LE(size, 64u);
      total += size;
   }
   // The batches add up to 100, so no serial number was left out or requested twice. With at most
   // 64 in a batch that takes at least two requests.
   EXPECT_EQ(total, static_cast<size_t>(READERS));
   // Fewer than 50 requests means more than two serial numbers in a batch on average.
   EXPECT_LT(sizes.size(), static_cast<size_t>(READERS / 2)) << "requests were merged";
}

TEST_F(HfclBridgeTest, AnExpiredTokenLeadsToOneNewLoginAndOneRepeatedRequest)
{
   // The first read logs in and sends one request. With the token expired, the second read sends a
   // request that is refused, logs in again and repeats it: two logins and three requests in all.
   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(
       g_hfclBridge.getAccessPointWirelessStations(domain.get(), 0, MacAddress(), InetAddress(), L"HFCL-ROOF"));
   ASSERT_NE(stations, nullptr);
   fakes->control(R"({"hfcl": {"expired": true}})");
   stations.reset(g_hfclBridge.getAccessPointWirelessStations(domain.get(), 0, MacAddress(), InetAddress(), L"HFCL-ROOF"));
   ASSERT_NE(stations, nullptr);
   EXPECT_EQ(fakes->paths("/hfcl/api/login/").size(), 2u);
   EXPECT_EQ(fakes->paths("/hfcl/api/sites/ap-client/list/HFCL-ROOF/").size(), 3u);

   // A new domain has a session of its own, so it must log in with the wrong password and cannot
   // use the token obtained above.
   auto wrong = makeDomain({{L"hfcl.base-url", fakes->tlsUrl("hfcl")}, {L"hfcl.login", "operator"}, {L"hfcl.password", "nope"}});
   EXPECT_EQ(g_hfclBridge.getAccessPoints(wrong.get()), nullptr) << "no token in the login answer";
}

TEST_F(HfclBridgeTest, ASlowControllerFailsTheMetricReadWithinTheTimeOut)
{
   // One second against a delay of three. The control requests use their own curl handle, which
   // this time-out does not touch.
   SetBridgeRequestTimeout(1);
   fakes->control(R"({"hfcl": {"delay": 3}})");
   std::wstring value;
   EXPECT_EQ(metric(L"HFCLSERIAL12345A", L"uptime", &value), 5);
   fakes->control(R"({"hfcl": {"delay": 0}})");
   // The failure is cached for 30 seconds like an answer, so without this step the next read would
   // return 5 again.
   advanceClock(31);
   EXPECT_EQ(metric(L"HFCLSERIAL12345A", L"uptime", &value), 0) << "the next read after the cached failure";
   EXPECT_EQ(value, L"3600");
}

TEST_F(HfclBridgeTest, AnswersNamingEverNewSerialNumbersKeepTheCachesBounded)
{
   // The two polled access points stand last, after 5000 new names, so they must still be found
   // when the names before them have filled the cache.
   const std::string polled =
       R"({"serial_no": "HFCLSERIAL12345A", "is_connected": 1}, {"serial_no": "HFCLSERIAL12345B", "is_connected": 0})";
   size_t before = HfclCacheEntryCount();
   for (int round = 0; round < 3; round++)
   {
      std::string devices;
      // Names carry the round, as in NEW-0-0 and NEW-2-4999, so three rounds bring 15000 different
      // ones. Each entry ends with a comma, and the polled entries close the list.
      for (int i = 0; i < 5000; i++)
         devices += R"({"serial_no": "NEW-)" + std::to_string(round) + "-" + std::to_string(i) + R"(", "is_connected": 1}, )";
      fakes->control(R"({"hfcl": {"devices": [)" + devices + polled + "]}}");
      EXPECT_EQ(state(L"HFCLSERIAL12345A"), AP_UP) << "round " << round;
      // Makes the cached state stale, so the next round reads the new device list.
      advanceClock(31);
   }
   EXPECT_EQ(state(L"HFCLSERIAL12345B"), AP_DOWN) << "an access point first asked about when the cache is full";
   // The two polled access points may come on top of the limit for names taken from answers.
   EXPECT_LE(HfclCacheEntryCount(), before + AccessPointCache::ANSWER_ENTRY_LIMIT + 2);

   std::wstring value;
   EXPECT_EQ(metric(L"HFCLSERIAL12345A", L"uptime", &value), 0);
   fakes->control(R"({"hfcl": {"devices": [)" + polled + "]}}");
   // The new names are no longer in the list, and after two lifetimes their entries are old enough
   // to be dropped. The polled ones age as well, so the reads below go to the controller again.
   advanceClock(2 * AccessPointCache::ENTRY_LIFETIME);
   EXPECT_EQ(state(L"HFCLSERIAL12345A"), AP_UP);
   EXPECT_EQ(metric(L"HFCLSERIAL12345A", L"uptime", &value), 0) << "an entry dropped is read again";
   EXPECT_EQ(value, L"3600");
   std::unique_ptr<ObjectArray<AccessPointInfo>> aps(g_hfclBridge.getAccessPoints(domain.get()));
   ASSERT_NE(aps, nullptr);
   EXPECT_EQ(HfclCacheEntryCount(), 5u) << "two states, two details and one metric: the serial numbers named no more are gone";
}

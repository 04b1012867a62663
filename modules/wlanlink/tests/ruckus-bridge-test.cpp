// The Ruckus bridge against the bridge process's stand-in (127.0.0.1:5000
// routed to it): inventory positions, radios per WLAN with power in mW (at
// any power the document names), stations, and the access point document
// cached ten seconds, a failed read included.
#include "bridge-fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class RuckusBridgeTest : public BridgeTest
{
 protected:
   void SetUp() override
   {
      BridgeTest::SetUp();
      useTestClock();
      domain = makeDomain({});
   }
   // The MAC address alone names the access point here; the index is 0 and the serial number is
   // empty.
   AccessPointState state(const char *mac)
   {
      StructArray<RadioInterfaceInfo> radios;
      return g_ruckusBridge.getAccessPointState(domain.get(), 0, MacAddress::parse(mac), InetAddress(), L"", radios);
   }

   std::shared_ptr<WirelessDomain> domain;
};
} // namespace

TEST_F(RuckusBridgeTest, InventoryGivesAccessPointsWithARadioRecordPerWlan)
{
   std::unique_ptr<ObjectArray<AccessPointInfo>> aps(g_ruckusBridge.getAccessPoints(domain.get()));
   ASSERT_NE(aps, nullptr);
   ASSERT_EQ(aps->size(), 2);
   // Indexes are positions in the inventory, not in the result: position 0 is skipped, so the two
   // results carry 1 and 2.
   const AccessPointInfo *atrium = aps->get(0);
   EXPECT_EQ(atrium->index, 1u) << "the skipped all-zero entry keeps its position";
   EXPECT_STREQ(atrium->name, L"atrium");
   EXPECT_STREQ(atrium->vendor, L"Ruckus Networks");
   EXPECT_EQ(atrium->state, AP_UP);
   ASSERT_EQ(atrium->radioInterfaces.size(), 4);
   // Two radios with two WLANs each give four records, and both records of a radio share its index
   // and name. Milliwatts are 10^(dBm/10), so 20 dBm is 100 mW and 0 dBm is 1 mW, not 0. Channel
   // 11 lies at 2407 + 5 * 11 = 2462 MHz.
   struct
   {
      uint32_t index;
      const wchar_t *name;
      const wchar_t *ssid;
      uint16_t frequency;
      int32_t dBm;
      int32_t mW;
   } expected[] = {{0, L"radio0", L"Main", 2462, 20, 100}, {0, L"radio0", L"IoT", 2462, 20, 100},
                   {1, L"radio1", L"Main", 5500, 0, 1},    {1, L"radio1", L"IoT", 5500, 0, 1}};
   for (int i = 0; i < 4; i++)
   {
      const RadioInterfaceInfo *radio = atrium->radioInterfaces.get(i);
      EXPECT_EQ(radio->index, expected[i].index);
      EXPECT_STREQ(radio->name, expected[i].name);
      EXPECT_STREQ(radio->ssid, expected[i].ssid);
      EXPECT_EQ(radio->frequency, expected[i].frequency) << i;
      EXPECT_EQ(radio->powerDBm, expected[i].dBm) << i;
      EXPECT_EQ(radio->powerMW, expected[i].mW) << i;
   }
   const AccessPointInfo *second = aps->get(1);
   EXPECT_EQ(second->index, 2u);
   // The MAC address serves as the name here, and the address without a value reads as 0.0.0.0.
   EXPECT_STREQ(second->name, L"24:79:2A:00:00:02");
   EXPECT_EQ(second->state, AP_DOWN);
   EXPECT_EQ(Utf8(second->ipAddr.toString().cstr()), "0.0.0.0");
   ASSERT_EQ(second->radioInterfaces.size(), 1);
   // An unknown band does not drop the radio; its record stays, with frequency 0.
   EXPECT_EQ(second->radioInterfaces.get(0)->band, RADIO_BAND_UNKNOWN) << "\"6G\" is no band the bridge knows";
   EXPECT_EQ(second->radioInterfaces.get(0)->frequency, 0);
}

TEST_F(RuckusBridgeTest, StationsOfTheDomainAndOfOneAccessPoint)
{
   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(g_ruckusBridge.getWirelessStations(domain.get()));
   ASSERT_NE(stations, nullptr);
   ASSERT_EQ(stations->size(), 2);
   EXPECT_EQ(MacText(stations->get(0)->macAddr), "DD:00:00:00:00:01");
   EXPECT_EQ(stations->get(0)->rssi, -60);
   EXPECT_EQ(stations->get(1)->vlan, 16);
   EXPECT_EQ(stations->get(1)->rfIndex, 1u);
   EXPECT_EQ(stations->get(1)->apMatchPolicy, AP_MATCH_BY_RFINDEX);
   // Asked for in lower case, while the request path below has the MAC address in upper case, as
   // the MacAddress text form writes it.
   std::unique_ptr<ObjectArray<WirelessStationInfo>> ofAtrium(
       g_ruckusBridge.getAccessPointWirelessStations(domain.get(), 1, MacAddress::parse("24:79:2a:00:00:01"), InetAddress(), L""));
   ASSERT_NE(ofAtrium, nullptr);
   EXPECT_EQ(ofAtrium->size(), 2);
   EXPECT_EQ(fakes->paths("/clients/24:79:2A:00:00:01").size(), 1u);
}

TEST_F(RuckusBridgeTest, TheAccessPointDocumentIsCachedTenSecondsEvenWhenItFailed)
{
   wchar_t value[64];
   // This read fetches the document. The state and the second metric read after it are served from
   // the cache, so one inventory request is counted, and a path not in the document gives 2
   // without a new request.
   EXPECT_EQ(g_ruckusBridge.getAccessPointMetric(domain.get(), 0, MacAddress::parse("24:79:2a:00:00:01"), InetAddress(), L"",
                                                 L"radios/0/channel", value, 64),
             0);
   EXPECT_STREQ(value, L"11");
   EXPECT_EQ(state("24:79:2a:00:00:01"), AP_UP);
   EXPECT_EQ(g_ruckusBridge.getAccessPointMetric(domain.get(), 0, MacAddress::parse("24:79:2a:00:00:01"), InetAddress(), L"", L"nothing",
                                                 value, 64),
             2);
   EXPECT_EQ(fakes->paths("/inventory/").size(), 1u);

   fakes->control(R"({"ruckus": {"status": 500}})");
   // The second access point has nothing cached yet, so this read meets the error. The metric read
   // after it gets 5 from the remembered failure and sends no request.
   EXPECT_EQ(state("24:79:2a:00:00:02"), AP_UNKNOWN);
   EXPECT_EQ(g_ruckusBridge.getAccessPointMetric(domain.get(), 0, MacAddress::parse("24:79:2a:00:00:02"), InetAddress(), L"", L"model",
                                                 value, 64),
             5);
   fakes->control(R"({"ruckus": {"status": 200}})");
   // The controller works again, but at an age of exactly ten seconds the failure still holds and
   // the request count stays at 2. One second more makes the entry stale, and the third request
   // succeeds.
   advanceClock(10);
   EXPECT_EQ(state("24:79:2a:00:00:02"), AP_UNKNOWN) << "the failure is remembered for ten seconds";
   EXPECT_EQ(fakes->paths("/inventory/").size(), 2u);
   advanceClock(1);
   EXPECT_EQ(state("24:79:2a:00:00:02"), AP_DOWN);
   EXPECT_EQ(fakes->paths("/inventory/").size(), 3u);
}

// 93 dBm is 10^9.3, about 1995262314.97, cut to a whole number that still fits. 94 dBm would be
// about 2511886431, past the 2147483647 a signed 32-bit number can hold, so it stays at that
// limit. Very low powers round down to 0 mW, and a dBm value too large for 32 bits is itself held
// at the nearest limit.
TEST_F(RuckusBridgeTest, PowersPastWhat32BitsHoldSaturate)
{
   struct
   {
      const char *txPower;
      int32_t dBm;
      int32_t mW;
   } cases[] = {{"93", 93, 1995262314},
                {"94", 94, INT32_MAX},
                {"400", 400, INT32_MAX},
                {"-400", -400, 0},
                {"99999999999", INT32_MAX, INT32_MAX},
                {"-99999999999", INT32_MIN, 0}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.txPower);
      // The power is sent as text, and the WLAN entry is needed because radio records are made per
      // WLAN.
      fakes->control(std::string(R"({"ruckus": {"inventory": [{"ap": "24:79:2a:00:00:01", "radios": {"0": {"txPower": ")") + c.txPower +
                     R"(", "wlans": [{"bssid": "24:79:2a:00:01:01", "ssid": "Main"}]}}}]}})");
      // The clock does not move between the cases, so this relies on the list being read from the
      // controller on each call and not from the ten-second cache.
      std::unique_ptr<ObjectArray<AccessPointInfo>> aps(g_ruckusBridge.getAccessPoints(domain.get()));
      ASSERT_NE(aps, nullptr);
      ASSERT_EQ(aps->size(), 1);
      ASSERT_EQ(aps->get(0)->radioInterfaces.size(), 1);
      EXPECT_EQ(aps->get(0)->radioInterfaces.get(0)->powerDBm, c.dBm);
      EXPECT_EQ(aps->get(0)->radioInterfaces.get(0)->powerMW, c.mW);
   }
}

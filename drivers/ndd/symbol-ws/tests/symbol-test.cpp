// The Symbol driver on recorded switches: rating, cluster roles (and -1
// when the switch does not say), adopted access points with their radios
// and models, those awaiting adoption, the state of one access point, and
// stations; a failed read drops the whole list.
#include "driver-test-context.h"
#include "symbol.h"

#include <memory>

namespace
{
const uint8_t AP1[] = {0x00, 0xa0, 0xf8, 0x00, 0x00, 0x01};
const uint8_t AP7[] = {0x00, 0xa0, 0xf8, 0x00, 0x00, 0x07};
const uint8_t STRANGER[] = {0x00, 0xa0, 0xf8, 0x00, 0x00, 0x99};

TEST(Symbol, RatesAndModels)
{
   SymbolDriver driver;
   EXPECT_EQ(127, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.388.14.1")));
   EXPECT_EQ(127, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.388")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.38")));
   EXPECT_STREQ(L"SYMBOL-WS", driver.getName());
   DriverTestContext none;
   EXPECT_TRUE(driver.isWirelessController(&none, nullptr, nullptr));
   EXPECT_FALSE(driver.isWirelessAccessPoint(&none, nullptr, nullptr));
   EXPECT_STREQ(L"AP100", SymbolModelName(1));
   EXPECT_STREQ(L"AP4131", SymbolModelName(4));
   EXPECT_STREQ(L"UNKNOWN", SymbolModelName(5));
   EXPECT_STREQ(L"UNKNOWN", SymbolModelName(0));
}

TEST(Symbol, ClusterRole)
{
   REQUIRE_SNMP_PEER();
   SymbolDriver driver;
   struct Case
   {
      const char *device;
      int mode;
   } cases[] = {{"symbol-ws", 2}, {"symbol-ws-broken", 0}, {"avaya-ntws", -1}};
   for (const Case &c : cases)
   {
      auto transport = RecordedDevice(c.device);
      DriverTestContext context(transport.get());
      EXPECT_EQ(c.mode, driver.getClusterMode(&context, nullptr, nullptr)) << c.device;
   }
}

TEST(Symbol, AdoptedAndWaitingAccessPoints)
{
   REQUIRE_SNMP_PEER();
   SymbolDriver driver;
   auto transport = RecordedDevice("symbol-ws");
   DriverTestContext context(transport.get());
   EXPECT_TRUE(driver.isDeviceSupported(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.388.14.1")));
   std::unique_ptr<ObjectArray<AccessPointInfo>> aps(driver.getAccessPoints(&context, nullptr, nullptr));
   ASSERT_NE(nullptr, aps);
   ASSERT_EQ(5, aps->size());

   const AccessPointInfo *ap = aps->get(0);
   EXPECT_EQ(1u, ap->index);
   EXPECT_EQ(AP_UP, ap->state);
   EXPECT_STREQ(L"AP200", ap->model);
   EXPECT_STREQ(L"S0001", ap->serial);
   EXPECT_EQ(nullptr, ap->name);
   EXPECT_FALSE(ap->ipAddr.isValid());
   EXPECT_STREQ(L"00:A0:F8:00:00:01", ap->macAddr.toString().cstr());
   ASSERT_EQ(2, ap->radioInterfaces.size());
   const RadioInterfaceInfo *radio = ap->radioInterfaces.get(1);
   EXPECT_EQ(12u, radio->index);
   EXPECT_STREQ(L"radio-12", radio->name);
   EXPECT_STREQ(L"00:A0:F8:10:00:0C", MacAddress(radio->bssid, 6).toString().cstr());
   EXPECT_EQ(149, radio->channel);
   EXPECT_EQ(20, radio->powerDBm);
   EXPECT_EQ(100, radio->powerMW);
   EXPECT_EQ(RADIO_BAND_UNKNOWN, radio->band);
   EXPECT_EQ(0, radio->frequency);

   EXPECT_STREQ(L"UNKNOWN", aps->get(1)->model); // no radios: the model of radio index 0
   EXPECT_EQ(0, aps->get(1)->radioInterfaces.size());
   EXPECT_EQ(0, aps->get(2)->radioInterfaces.size()); // one radio, index 0

   EXPECT_EQ(AP_UNPROVISIONED, aps->get(3)->state);
   EXPECT_EQ(7u, aps->get(3)->index);
   EXPECT_STREQ(L"AP4131", aps->get(3)->model);
   EXPECT_EQ(nullptr, aps->get(3)->serial);
   EXPECT_STREQ(L"UNKNOWN", aps->get(4)->model); // its model does not read

   StructArray<RadioInterfaceInfo> radios(0, 4);
   InetAddress none;
   EXPECT_EQ(AP_UP, driver.getAccessPointState(&context, nullptr, nullptr, 1, MacAddress(AP1, 6), none, radios));
   EXPECT_EQ(AP_UNPROVISIONED, driver.getAccessPointState(&context, nullptr, nullptr, 7, MacAddress(AP7, 6), none, radios));
   EXPECT_EQ(AP_DOWN, driver.getAccessPointState(&context, nullptr, nullptr, 2, MacAddress(STRANGER, 6), none, radios)); // 0 radios
   EXPECT_EQ(AP_DOWN, driver.getAccessPointState(&context, nullptr, nullptr, 40, MacAddress(STRANGER, 6), none, radios));

   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(driver.getWirelessStations(&context, nullptr, nullptr));
   ASSERT_NE(nullptr, stations);
   ASSERT_EQ(1, stations->size());
   const WirelessStationInfo *s = stations->get(0);
   EXPECT_STREQ(L"00:A0:F8:01:02:03", MacAddress(s->macAddr, 6).toString().cstr());
   EXPECT_STREQ(L"192.168.5.20", s->ipAddr.toString().cstr());
   EXPECT_EQ(20, s->vlan);
   EXPECT_EQ(11u, s->rfIndex);
   EXPECT_STREQ(L"guest-network", s->ssid);
}

TEST(Symbol, AFailedReadDropsTheList)
{
   REQUIRE_SNMP_PEER();
   SymbolDriver driver;
   auto transport = RecordedDevice("symbol-ws-broken");
   DriverTestContext context(transport.get());
   EXPECT_EQ(nullptr, driver.getAccessPoints(&context, nullptr, nullptr));
   EXPECT_EQ(nullptr, driver.getWirelessStations(&context, nullptr, nullptr));
}
} // namespace

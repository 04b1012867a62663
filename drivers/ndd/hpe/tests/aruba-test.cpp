// The Aruba drivers on recorded devices: ratings, CX ports named
// member/slot/port, the controller's model probe and hardware description,
// its access points with radios per service set, their state and the
// wireless stations; radio bands by type and channel.
#include "driver-test-context.h"
#include "hpe.h"

#include <ovsrv-wireless.h>
#include <test-object.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
TEST(Aruba, RatesAndRecognisesDevices)
{
   ArubaCXDriver cx;
   ArubaSwitchDriver sw;
   struct Case
   {
      const wchar_t *oid;
      int cx, sw;
   } cases[] = {
       {L".1.3.6.1.4.1.47196.4.1.1.3.11", 255, 0},
       {L".1.3.6.1.4.1.47196.4.1", 0, 0},
       {L".1.3.6.1.4.1.14823.1.1.32", 0, 255},
       {L".1.3.6.1.4.1.14823.1", 0, 0},
   };
   for (const Case &c : cases)
   {
      SNMP_ObjectId oid = SNMP_ObjectId::parse(c.oid);
      EXPECT_EQ(c.cx, cx.isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.sw, sw.isPotentialDevice(oid)) << c.oid;
   }
   REQUIRE_SNMP_PEER();
   auto controller = RecordedDevice("aruba-controller");
   auto cxSwitch = RecordedDevice("aruba-cx");
   DriverTestContext controllerContext(controller.get()), cxContext(cxSwitch.get());
   SNMP_ObjectId oid = SNMP_ObjectId::parse(L".1.3.6.1.4.1.14823.1.1.32");
   EXPECT_TRUE(sw.isDeviceSupported(&controllerContext, oid));
   EXPECT_FALSE(sw.isDeviceSupported(&cxContext, oid));
   EXPECT_TRUE(sw.isWirelessController(&controllerContext, nullptr, nullptr));
   EXPECT_FALSE(sw.isWirelessController(&cxContext, nullptr, nullptr));

   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(sw.getHardwareInformation(&controllerContext, nullptr, nullptr, &hw));
   EXPECT_STREQ(L"HPE Aruba Networking", hw.vendor);
   EXPECT_STREQ(L"Aruba7030", hw.productName);
   EXPECT_STREQ(L"8.10.0.6_123456", hw.productVersion);
   EXPECT_STREQ(L"CV0012345", hw.serialNumber);
}

TEST(Aruba, CxPortsByName)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("aruba-cx");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(9);
   std::unique_ptr<InterfaceList> interfaces(ArubaCXDriver().getInterfaces(&context, node.get(), nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t, uint32_t>> seen;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      seen[f->name] = {f->isPhysicalPort, f->location.chassis, f->location.module, f->location.port};
   }
   EXPECT_EQ((std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t, uint32_t>>{{L"1/1/1", {true, 1, 1, 1}},
                                                                                     {L"1/1/48", {true, 1, 1, 48}},
                                                                                     {L"vlan1", {false, 0, 0, 0}},
                                                                                     {L"loopback0", {false, 0, 0, 0}},
                                                                                     {L"1/1/2", {false, 0, 0, 0}}}),
             seen);
}

TEST(Aruba, RadioBands)
{
   struct Case
   {
      int32_t type;
      uint32_t channel;
      RadioBand band;
   } cases[] = {
       {1, 36, RADIO_BAND_5_GHZ},  {2, 6, RADIO_BAND_2_4_GHZ}, {3, 11, RADIO_BAND_2_4_GHZ}, {4, 36, RADIO_BAND_5_GHZ},
       {4, 6, RADIO_BAND_2_4_GHZ}, {6, 37, RADIO_BAND_6_GHZ},  {5, 36, RADIO_BAND_UNKNOWN},
   };
   for (const Case &c : cases)
      EXPECT_EQ(c.band, ArubaRadioBand(c.type, c.channel)) << c.type << " " << c.channel;
}

TEST(Aruba, AccessPointsWithRadiosPerServiceSet)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("aruba-controller");
   DriverTestContext context(transport.get());
   ArubaSwitchDriver driver;
   std::unique_ptr<ObjectArray<AccessPointInfo>> aps(driver.getAccessPoints(&context, nullptr, nullptr));
   ASSERT_NE(nullptr, aps);
   ASSERT_EQ(2, aps->size());

   const AccessPointInfo *lobby = aps->get(0);
   EXPECT_STREQ(L"ap-lobby", lobby->name);
   EXPECT_STREQ(L"AP-515", lobby->model);
   EXPECT_STREQ(L"CNX0001", lobby->serial);
   EXPECT_STREQ(L"HPE Aruba Networking", lobby->vendor);
   EXPECT_STREQ(L"00:0B:86:01:02:03", lobby->macAddr.toString().cstr());
   EXPECT_STREQ(L"10.0.5.11", lobby->ipAddr.toString().cstr());
   EXPECT_EQ(AP_UP, lobby->state);
   std::vector<std::tuple<std::wstring, std::wstring, int, int, int, int>> radios;
   for (int i = 0; i < lobby->radioInterfaces.size(); i++)
   {
      const RadioInterfaceInfo *r = lobby->radioInterfaces.get(i);
      radios.push_back({r->name, r->ssid, r->band, r->channel, r->powerDBm, r->powerMW});
   }
   EXPECT_EQ((std::vector<std::tuple<std::wstring, std::wstring, int, int, int, int>>{
                 {L"radio1.1", L"corp", RADIO_BAND_5_GHZ, 36, 20, 100},
                 {L"radio1.2", L"guest", RADIO_BAND_5_GHZ, 36, 20, 100},
                 {L"radio1.3", L"iot", RADIO_BAND_5_GHZ, 36, 20, 100},
                 {L"radio2", L"", RADIO_BAND_2_4_GHZ, 6, 0, 0},
             }),
             radios);
   EXPECT_EQ(0x03, lobby->radioInterfaces.get(2)->bssid[5]);
   EXPECT_EQ(5180, lobby->radioInterfaces.get(0)->frequency);

   const AccessPointInfo *attic = aps->get(1);
   EXPECT_STREQ(L"ap-attic", attic->name);
   EXPECT_EQ(AP_DOWN, attic->state); // the list knows up and down only
   EXPECT_EQ(0, attic->radioInterfaces.size());

   StructArray<RadioInterfaceInfo> none;
   EXPECT_EQ(AP_UP, driver.getAccessPointState(&context, nullptr, nullptr, 0, lobby->macAddr, lobby->ipAddr, none));
   EXPECT_EQ(AP_UNKNOWN, driver.getAccessPointState(&context, nullptr, nullptr, 0, attic->macAddr, attic->ipAddr, none));
   const uint8_t absent[] = {0, 0x0b, 0x86, 9, 9, 9};
   EXPECT_EQ(AP_UNKNOWN, driver.getAccessPointState(&context, nullptr, nullptr, 0, MacAddress(absent, 6), InetAddress(), none));
}

TEST(Aruba, WirelessStations)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("aruba-controller");
   DriverTestContext context(transport.get());
   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(ArubaSwitchDriver().getWirelessStations(&context, nullptr, nullptr));
   ASSERT_NE(nullptr, stations);
   std::vector<std::tuple<int, std::wstring, int, int, int>> seen;
   for (int i = 0; i < stations->size(); i++)
   {
      const WirelessStationInfo *s = stations->get(i);
      seen.push_back({s->macAddr[5], s->ipAddr.toString().cstr(), s->bssid[5], s->vlan, s->apMatchPolicy});
   }
   EXPECT_EQ((std::vector<std::tuple<int, std::wstring, int, int, int>>{{1, L"10.0.0.5", 1, 20, AP_MATCH_BY_BSSID},
                                                                        {3, L"10.0.0.0", 3, 30, AP_MATCH_BY_BSSID}}),
             seen);
}
} // namespace

// The Cambium drivers on recorded devices: ratings, hardware with the ePMP
// device type table, the ePMP position, its interface corrections, radios
// of both families and their stations.
#include "cambium.h"
#include "driver-test-context.h"

#include <test-object.h>

#include <memory>
#include <string>

namespace
{
TEST(Cambium, RatesByFamilyPrefix)
{
   CambiumCnPilotDriver cnpilot;
   CambiumEPMPDriver epmp;
   struct Case
   {
      const wchar_t *oid;
      int cnpilot, epmp;
   } cases[] = {
       {L".1.3.6.1.4.1.17713.21", 0, 200},
       {L".1.3.6.1.4.1.17713.21.9.1", 0, 200},
       {L".1.3.6.1.4.1.17713.22.3", 200, 0},
       {L".1.3.6.1.4.1.17713.2", 0, 0},
       {L".1.3.6.1.4.1.17713.23", 0, 0},
   };
   for (const Case &c : cases)
   {
      SNMP_ObjectId oid = SNMP_ObjectId::parse(c.oid);
      EXPECT_EQ(c.cnpilot, cnpilot.isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.epmp, epmp.isPotentialDevice(oid)) << c.oid;
   }
}

TEST(Cambium, EpmpDeviceTypesAsTheVendorListsThem)
{
   int known = 0;
   for (int32_t code = -1; code <= 65535; code++)
      known += (EpmpDeviceTypeName(code) != nullptr) ? 1 : 0;
   EXPECT_EQ(116, known);
   struct Case
   {
      int32_t code;
      const wchar_t *name;
   } cases[] = {
       {0, L"5 GHz Connectorized Radio with Sync"}, {6, L"5 GHz Force 200 (ROW)"}, {7, nullptr},
       {62, L"5 GHz ePMP MP 3000"},                 {183, L"ePMP Elavate NSloco-M2"}, {248, L"ePMP Elevate RM2-V4-XM"},
       {53280, L"5 GHz ePMP4000 8x8 (ROW)"},        {53513, L"5 GHz Force 400 CSM Radio (FCC)"},
   };
   for (const Case &c : cases)
   {
      const wchar_t *name = EpmpDeviceTypeName(c.code);
      EXPECT_EQ(c.name == nullptr, name == nullptr) << c.code;
      EXPECT_STREQ(c.name, name) << c.code;
   }
}

TEST(Cambium, HardwareAndLocation)
{
   REQUIRE_SNMP_PEER();
   struct Case
   {
      const char *device;
      bool epmp;
      const wchar_t *name, *version, *serial;
   } cases[] = {
       {"cambium-cnpilot", false, L"cnPilot e500", L"4.2.3", L"W8PC123"},
       {"cambium-epmp", true, L"ePMP3000 (FCC)", L"4.6.1", L"E1234"},
       {"cambium-epmp-sm", true, L"", L"4.6.1", L"E9999"},  // the type came as text
       {"cambium-epmp-type7", true, L"", L"4.5", L"E7"},    // unknown code
   };
   CambiumCnPilotDriver cnpilot;
   CambiumEPMPDriver epmp;
   for (const Case &c : cases)
   {
      auto transport = RecordedDevice(c.device);
      DriverTestContext context(transport.get());
      DeviceHardwareInfo hw = {};
      NetworkDeviceDriver &driver = c.epmp ? static_cast<NetworkDeviceDriver &>(epmp) : cnpilot;
      EXPECT_TRUE(driver.getHardwareInformation(&context, nullptr, nullptr, &hw)) << c.device;
      EXPECT_STREQ(L"Cambium", hw.vendor) << c.device;
      EXPECT_STREQ(c.name, hw.productName) << c.device;
      EXPECT_STREQ(c.version, hw.productVersion) << c.device;
      EXPECT_STREQ(c.serial, hw.serialNumber) << c.device;
   }

   struct Place
   {
      const char *device;
      bool valid;
      double latitude, longitude;
   } places[] = {{"cambium-epmp", true, 0, 12.5}, {"cambium-epmp-sm", false, 0, 0}, {"cambium-epmp-type7", false, 0, 0}};
   for (const Place &p : places)
   {
      auto transport = RecordedDevice(p.device);
      DriverTestContext context(transport.get());
      GeoLocation location = epmp.getGeoLocation(&context, nullptr, nullptr);
      EXPECT_EQ(p.valid, location.isValid()) << p.device;
      if (p.valid)
      {
         EXPECT_DOUBLE_EQ(p.latitude, location.getLatitude());
         EXPECT_DOUBLE_EQ(p.longitude, location.getLongitude());
         EXPECT_EQ(2, location.getType());
      }
   }
}

TEST(Cambium, EpmpCorrectsSpeedsAndAddsTheLanAddress)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("cambium-epmp");
   DriverTestContext context(transport.get());
   CambiumEPMPDriver driver;
   std::unique_ptr<InterfaceList> interfaces(driver.getInterfaces(&context, TestObject::create(7).get(), nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   const InterfaceInfo *lan1 = interfaces->findByIfIndex(1);
   EXPECT_EQ(100000000u, lan1->speed);
   ASSERT_EQ(1, lan1->ipAddrList.size()); // the second pair: the first address does not parse
   EXPECT_STREQ(L"192.168.0.2", lan1->ipAddrList.get(0).toString().cstr());
   EXPECT_EQ(24, lan1->ipAddrList.get(0).getMaskBits());
   const InterfaceInfo *lan2 = interfaces->findByIfIndex(2);
   EXPECT_EQ(0u, lan2->speed); // 5000 is no speed, and 10 Gbit/s is above 1 Gbit/s
   EXPECT_EQ(0, lan2->ipAddrList.size());
   EXPECT_EQ(300000u, interfaces->findByIfIndex(3)->speed);
   EXPECT_EQ(300000000000u, interfaces->findByIfIndex(4)->speed); // neither Ethernet nor radio
}

TEST(Cambium, CnPilotRadiosAndStations)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("cambium-cnpilot");
   DriverTestContext context(transport.get());
   CambiumCnPilotDriver driver;
   EXPECT_TRUE(driver.isWirelessAccessPoint(&context, nullptr, nullptr));
   std::unique_ptr<StructArray<RadioInterfaceInfo>> radios(driver.getRadioInterfaces(&context, nullptr, nullptr));
   ASSERT_NE(nullptr, radios);
   ASSERT_EQ(2, radios->size());
   const RadioInterfaceInfo *r1 = radios->get(0);
   EXPECT_EQ(1u, r1->index);
   EXPECT_STREQ(L"radio1", r1->name);
   EXPECT_EQ(L"00:04:56:AA:BB:01", MacText(r1->bssid));
   EXPECT_STREQ(L"corp", r1->ssid);
   EXPECT_EQ(RADIO_BAND_5_GHZ, r1->band);
   EXPECT_EQ(36, r1->channel);
   EXPECT_EQ(5180, r1->frequency);
   EXPECT_EQ(100, r1->powerMW);
   EXPECT_EQ(0u, r1->ifIndex);
   const RadioInterfaceInfo *r2 = radios->get(1);
   EXPECT_STREQ(L"guest", r2->ssid);
   EXPECT_EQ(RADIO_BAND_UNKNOWN, r2->band); // "5 GHz"
   EXPECT_EQ(0, r2->frequency);
   EXPECT_EQ(50, r2->powerMW);

   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(driver.getWirelessStations(&context, nullptr, nullptr));
   ASSERT_NE(nullptr, stations);
   ASSERT_EQ(2, stations->size());
   EXPECT_EQ(L"00:11:22:33:44:55", MacText(stations->get(0)->macAddr));
   EXPECT_STREQ(L"10.0.0.9", stations->get(0)->ipAddr.toString().cstr());
   EXPECT_EQ(32, stations->get(0)->ipAddr.getMaskBits());
   EXPECT_EQ(2u, stations->get(0)->rfIndex);
   EXPECT_STREQ(L"0.0.0.0", stations->get(1)->ipAddr.toString().cstr()); // IPv6 is kept as 0.0.0.0
   EXPECT_EQ(AF_INET, stations->get(1)->ipAddr.getFamily());
}

TEST(Cambium, EpmpRadiosAndStations)
{
   REQUIRE_SNMP_PEER();
   CambiumEPMPDriver driver;
   auto ap = RecordedDevice("cambium-epmp");
   DriverTestContext apContext(ap.get());
   EXPECT_TRUE(driver.isWirelessAccessPoint(&apContext, nullptr, nullptr));
   std::unique_ptr<StructArray<RadioInterfaceInfo>> radios(driver.getRadioInterfaces(&apContext, nullptr, nullptr));
   ASSERT_NE(nullptr, radios);
   ASSERT_EQ(1, radios->size()); // radio 2's MAC address is all zero
   const RadioInterfaceInfo *r1 = radios->get(0);
   EXPECT_STREQ(L"radio1", r1->name);
   EXPECT_STREQ(L"epmp-ap", r1->ssid);
   EXPECT_EQ(L"00:04:56:00:00:01", MacText(r1->bssid));
   EXPECT_EQ(5180, r1->frequency);
   EXPECT_EQ(36, r1->channel);
   EXPECT_EQ(RADIO_BAND_5_GHZ, r1->band);
   EXPECT_EQ(20, r1->powerDBm);

   auto sm = RecordedDevice("cambium-epmp-sm");
   DriverTestContext smContext(sm.get());
   EXPECT_FALSE(driver.isWirelessAccessPoint(&smContext, nullptr, nullptr));
   radios.reset(driver.getRadioInterfaces(&smContext, nullptr, nullptr));
   ASSERT_NE(nullptr, radios);
   ASSERT_EQ(2, radios->size());
   EXPECT_EQ(0, radios->get(0)->powerMW); // -3 dBm
   const RadioInterfaceInfo *r2 = radios->get(1);
   EXPECT_EQ(2u, r2->index);
   EXPECT_STREQ(L"radio2", r2->name);
   EXPECT_STREQ(L"uplink", r2->ssid);
   EXPECT_EQ(2437, r2->frequency);
   EXPECT_EQ(6, r2->channel);
   EXPECT_EQ(RADIO_BAND_2_4_GHZ, r2->band);
   EXPECT_EQ(10, r2->powerMW);

   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(driver.getWirelessStations(&apContext, nullptr, nullptr));
   ASSERT_NE(nullptr, stations);
   ASSERT_EQ(3, stations->size());
   EXPECT_EQ(L"AA:BB:CC:00:00:01", MacText(stations->get(0)->macAddr));
   EXPECT_EQ(-60, stations->get(0)->rssi);
   EXPECT_STREQ(L"10.1.1.5", stations->get(0)->ipAddr.toString().cstr());
   EXPECT_EQ(2u, stations->get(0)->rfIndex); // radio value 1
   EXPECT_EQ(1u, stations->get(1)->rfIndex); // 2
   EXPECT_EQ(1u, stations->get(2)->rfIndex); // -1
}
} // namespace

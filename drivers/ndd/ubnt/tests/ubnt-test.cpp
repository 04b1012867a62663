// The Ubiquiti drivers on recorded devices: ratings, the airMAX probe,
// hardware from the IEEE 802.11 MIB and from the EdgeSwitch MIB, airMAX
// radios and stations, and EdgeSwitch ports placed by their names.
#include "driver-test-context.h"
#include "ubnt.h"

#include <test-object.h>

#include <memory>
#include <string>

namespace
{
TEST(Ubiquiti, Ratings)
{
   UbiquitiAirMaxDriver airmax;
   UbiquitiEdgeSwitchDriver edge;
   struct Case
   {
      const wchar_t *oid;
      int airmax, edge;
   } cases[] = {
       {L".1.3.6.1.4.1.41112.1.4.2", 254, 0}, {L".1.3.6.1.4.1.41112.1.4", 254, 0}, {L".1.3.6.1.4.1.10002.1", 254, 0},
       {L".1.3.6.1.4.1.10002.1.5", 0, 0},     {L".1.3.6.1.4.1.4413", 0, 254},      {L".1.3.6.1.4.1.4413.1", 0, 0},
   };
   for (const Case &c : cases)
   {
      SNMP_ObjectId oid = SNMP_ObjectId::parse(c.oid);
      EXPECT_EQ(c.airmax, airmax.isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.edge, edge.isPotentialDevice(oid)) << c.oid;
   }
}

TEST(Ubiquiti, AirMaxProbeAndHardware)
{
   REQUIRE_SNMP_PEER();
   UbiquitiAirMaxDriver driver;
   struct Case
   {
      const char *device;
      bool supported;
   } probes[] = {{"ubnt-airmax", true}, {"ubnt-airmax-legacy", true}, {"ubnt-edgeswitch", false}};
   for (const Case &c : probes)
   {
      auto transport = RecordedDevice(c.device);
      DriverTestContext context(transport.get());
      EXPECT_EQ(c.supported, driver.isDeviceSupported(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.41112.1.4.2"))) << c.device;
   }
   auto transport = RecordedDevice("ubnt-airmax");
   DriverTestContext context(transport.get());
   DeviceHardwareInfo hw = {};
   ASSERT_TRUE(driver.getHardwareInformation(&context, nullptr, nullptr, &hw));
   EXPECT_STREQ(L"Ubiquiti, Inc.", hw.vendor); // the manufacturer name is empty
   EXPECT_STREQ(L"NanoStation 5AC loco", hw.productCode);
   EXPECT_STREQ(L"NanoStation 5AC loco", hw.productName);
   EXPECT_STREQ(L"v8.7.4", hw.productVersion);
   EXPECT_STREQ(L"245A4C112233", hw.serialNumber);
   EXPECT_TRUE(driver.isWirelessAccessPoint(&context, nullptr, nullptr));
}

TEST(Ubiquiti, AirMaxRadiosAndStations)
{
   REQUIRE_SNMP_PEER();
   UbiquitiAirMaxDriver driver;
   auto transport = RecordedDevice("ubnt-airmax");
   DriverTestContext context(transport.get());
   std::unique_ptr<StructArray<RadioInterfaceInfo>> radios(driver.getRadioInterfaces(&context, nullptr, nullptr));
   ASSERT_NE(nullptr, radios);
   ASSERT_EQ(2, radios->size());
   const RadioInterfaceInfo *r1 = radios->get(0);
   EXPECT_EQ(1u, r1->index);
   EXPECT_EQ(5u, r1->ifIndex);
   EXPECT_STREQ(L"ath0", r1->name);
   EXPECT_STREQ(L"wisp-ap", r1->ssid);
   EXPECT_EQ(L"24:5A:4C:11:22:34", MacText(r1->bssid));
   EXPECT_EQ(5745, r1->frequency);
   EXPECT_EQ(149, r1->channel);
   EXPECT_EQ(RADIO_BAND_5_GHZ, r1->band);
   EXPECT_EQ(100, r1->powerMW);
   const RadioInterfaceInfo *r2 = radios->get(1); // nothing more to read: its two indexes only
   EXPECT_EQ(2u, r2->index);
   EXPECT_EQ(6u, r2->ifIndex);
   EXPECT_STREQ(L"", r2->name);
   EXPECT_EQ(0, r2->frequency);

   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(driver.getWirelessStations(&context, nullptr, nullptr));
   ASSERT_NE(nullptr, stations);
   ASSERT_EQ(2, stations->size());
   const WirelessStationInfo *shortRow = stations->get(0);
   EXPECT_EQ(L"24:5A:4C:00:00:00", MacText(shortRow->macAddr)); // missing elements stay 0
   const WirelessStationInfo *s = stations->get(1);
   EXPECT_EQ(L"24:5A:4C:00:00:07", MacText(s->macAddr));
   EXPECT_EQ(1u, s->rfIndex);
   EXPECT_EQ(1, s->vlan);
   EXPECT_EQ(-65, s->rssi);
   EXPECT_EQ(144000u, s->txRate);
   EXPECT_EQ(130000u, s->rxRate);
   EXPECT_STREQ(L"10.20.0.3", s->ipAddr.toString().cstr());
   EXPECT_STREQ(L"", s->ssid);
}

TEST(Ubiquiti, EdgeSwitchHardwareAndPorts)
{
   REQUIRE_SNMP_PEER();
   UbiquitiEdgeSwitchDriver driver;
   auto transport = RecordedDevice("ubnt-edgeswitch");
   DriverTestContext context(transport.get());
   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(driver.getHardwareInformation(&context, nullptr, nullptr, &hw));
   EXPECT_STREQ(L"Ubiquiti", hw.vendor);
   EXPECT_STREQ(L"ES-24-250W", hw.productCode);
   EXPECT_STREQ(L"EdgeSwitch 24-Port 250W", hw.productName);
   EXPECT_STREQ(L"1.9.0", hw.productVersion);
   EXPECT_STREQ(L"F09FC2000001", hw.serialNumber);

   std::unique_ptr<InterfaceList> interfaces(driver.getInterfaces(&context, TestObject::create(7).get(), nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   const InterfaceInfo *port = interfaces->findByIfIndex(12);
   EXPECT_TRUE(port->isPhysicalPort);
   EXPECT_EQ(1u, port->location.chassis);
   EXPECT_EQ(0u, port->location.module);
   EXPECT_EQ(12u, port->location.port);
   for (uint32_t other : {13u, 30u, 40u})
   {
      EXPECT_FALSE(interfaces->findByIfIndex(other)->isPhysicalPort) << other;
      EXPECT_EQ(0u, interfaces->findByIfIndex(other)->location.chassis) << other;
   }
}
} // namespace

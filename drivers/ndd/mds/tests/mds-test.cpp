// The MDS Orbit driver on recorded radios: rating, hardware with the
// active image's version, the position only with a fix and away from 0, 0,
// both module kinds' radios and stations, and the access point test.
#include "driver-test-context.h"
#include "mds.h"

#include <memory>
#include <string>

namespace
{
TEST(MdsOrbit, RatesAndDescribesTheHardware)
{
   MdsOrbitDriver driver;
   EXPECT_EQ(255, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.4130.10.4")));
   EXPECT_EQ(255, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.4130.10")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.4130.1")));
   DriverTestContext none;
   DeviceHardwareInfo unreachable = {};
   EXPECT_TRUE(driver.getHardwareInformation(&none, nullptr, nullptr, &unreachable));
   EXPECT_STREQ(L"GE MDS", unreachable.vendor);
   EXPECT_STREQ(L"Orbit", unreachable.productName);

   REQUIRE_SNMP_PEER();
   struct Case
   {
      const char *device;
      const wchar_t *serial, *code, *version;
   } cases[] = {
       {"mds-orbit", L"1234567", L"MCR-4G-ORBIT-WITH-A-PRODUCT-COD", L"9.0.1"},
       {"mds-orbit-image3", L"", L"MCR-4G", L""}, // an INTEGER serial number, image 3
       {"mds-orbit-nowhere", L"", L"", L""},
   };
   for (const Case &c : cases)
   {
      auto transport = RecordedDevice(c.device);
      DriverTestContext context(transport.get());
      DeviceHardwareInfo hw = {};
      EXPECT_TRUE(driver.getHardwareInformation(&context, nullptr, nullptr, &hw)) << c.device;
      EXPECT_STREQ(L"Orbit", hw.productName) << c.device;
      EXPECT_STREQ(c.serial, hw.serialNumber) << c.device;
      EXPECT_STREQ(c.code, hw.productCode) << c.device;
      EXPECT_STREQ(c.version, hw.productVersion) << c.device;
   }
}

TEST(MdsOrbit, PositionWithAFixOnly)
{
   REQUIRE_SNMP_PEER();
   MdsOrbitDriver driver;
   struct Case
   {
      const char *device;
      bool valid;
   } cases[] = {{"mds-orbit", true}, {"mds-orbit-image3", false}, {"mds-orbit-nowhere", false}};
   for (const Case &c : cases)
   {
      auto transport = RecordedDevice(c.device);
      DriverTestContext context(transport.get());
      time_t before = time(nullptr);
      GeoLocation location = driver.getGeoLocation(&context, nullptr, nullptr);
      EXPECT_EQ(c.valid, location.isValid()) << c.device;
      if (!c.valid)
         continue;
      EXPECT_DOUBLE_EQ(43.5, location.getLatitude());
      EXPECT_DOUBLE_EQ(-79.25, location.getLongitude());
      EXPECT_GE(location.getTimestamp(), before);
   }
}

TEST(MdsOrbit, RadiosAndStationsOfBothModuleKinds)
{
   REQUIRE_SNMP_PEER();
   MdsOrbitDriver driver;
   auto transport = RecordedDevice("mds-orbit");
   DriverTestContext context(transport.get());
   EXPECT_TRUE(driver.isWirelessAccessPoint(&context, nullptr, nullptr));
   std::unique_ptr<StructArray<RadioInterfaceInfo>> radios(driver.getRadioInterfaces(&context, nullptr, nullptr));
   ASSERT_NE(nullptr, radios);
   ASSERT_EQ(2, radios->size());
   const RadioInterfaceInfo *narrowband = radios->get(0);
   EXPECT_EQ(3u, narrowband->index);
   EXPECT_EQ(3u, narrowband->ifIndex);
   EXPECT_STREQ(L"LN1", narrowband->name);
   EXPECT_EQ(L"00:06:3D:00:00:03", MacText(narrowband->bssid));
   EXPECT_EQ(450, narrowband->frequency);
   EXPECT_EQ(0, narrowband->powerDBm);
   const RadioInterfaceInfo *wifi = radios->get(1);
   EXPECT_EQ(4u, wifi->index);
   EXPECT_STREQ(L"Wifi1", wifi->name);
   EXPECT_EQ(RADIO_BAND_2_4_GHZ, wifi->band);
   EXPECT_EQ(11, wifi->channel);
   EXPECT_EQ(2462, wifi->frequency);
   EXPECT_EQ(100, wifi->powerMW);
   EXPECT_EQ(L"00:06:3D:00:00:04", MacText(wifi->bssid));

   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(driver.getWirelessStations(&context, nullptr, nullptr));
   ASSERT_NE(nullptr, stations);
   ASSERT_EQ(3, stations->size());
   const WirelessStationInfo *shortRow = stations->get(0); // the row ends at the radio index
   EXPECT_EQ(3u, shortRow->rfIndex);
   EXPECT_EQ(L"00:00:00:00:00:00", MacText(shortRow->macAddr));
   EXPECT_FALSE(shortRow->ipAddr.isValid());
   EXPECT_EQ(-90, shortRow->rssi);
   const WirelessStationInfo *narrow = stations->get(1);
   EXPECT_EQ(L"00:06:3D:00:00:07", MacText(narrow->macAddr));
   EXPECT_STREQ(L"10.0.0.5", narrow->ipAddr.toString().cstr());
   EXPECT_EQ(-80, narrow->rssi);
   const WirelessStationInfo *wifiStation = stations->get(2);
   EXPECT_EQ(4u, wifiStation->rfIndex);
   EXPECT_EQ(L"02:00:00:00:00:09", MacText(wifiStation->macAddr));
   EXPECT_EQ(-60, wifiStation->rssi);
   EXPECT_FALSE(wifiStation->ipAddr.isValid());

   struct Case
   {
      const char *device;
      bool accessPoint;
   } cases[] = {{"mds-orbit-image3", false}, {"mds-orbit-nowhere", true}}; // a 2.4 GHz module counts
   for (const Case &c : cases)
   {
      auto other = RecordedDevice(c.device);
      DriverTestContext otherContext(other.get());
      EXPECT_EQ(c.accessPoint, driver.isWirelessAccessPoint(&otherContext, nullptr, nullptr)) << c.device;
   }
}
} // namespace

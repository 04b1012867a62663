// The MikroTik driver on a recorded router: rating, driver data and the
// forwarding database's numbering, hardware, Ethernet ports, LLDP names,
// gauge metrics (an OID of over 600 characters, duplicates, Host MIB names)
// refreshed at most once an hour under a test clock, radios, stations, and
// "/export" over the command channel and over the "mikrotik" console.
#include "driver-test-context.h"
#include "mikrotik.h"

#include <ndd-clock.h>
#include <ovsrv-agent-catalogue.h>
#include <ovsrv-link-layer.h>
#include <test-object.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>

namespace
{
std::atomic<time_t> s_now{1000000};

time_t TestNow()
{
   return s_now.load();
}

class MikrotikTest : public DriverConsoleTest
{
 protected:
   void SetUp() override
   {
      DriverConsoleTest::SetUp();
      SetNddClock(TestNow);
   }
   void TearDown() override
   {
      SetNddClock(nullptr);
      DriverConsoleTest::TearDown();
   }
};

TEST(Mikrotik, RatesNamesAndPorts)
{
   MikrotikDriver driver;
   EXPECT_EQ(254, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.14988.1")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.14988.1.1")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.14988")));
   EXPECT_STREQ(L"6.49", MikrotikProductCode(L"routeros 6.49").cstr());
   EXPECT_STREQ(L"6.49", MikrotikProductCode(L"RouterOS 6.49").cstr());
   EXPECT_STREQ(L"RouterOS", MikrotikProductCode(L"RouterOS").cstr());
   EXPECT_STREQ(L"RB750 RouterOS 6", MikrotikProductCode(L"RB750 RouterOS 6").cstr());

   DriverTestContext none;
   InterfaceId id;
   EXPECT_FALSE(driver.lldpNameToInterfaceId(&none, nullptr, nullptr, L"ether1", &id));
   ASSERT_TRUE(driver.lldpNameToInterfaceId(&none, nullptr, nullptr, L"bridge/ether1", &id));
   EXPECT_EQ(InterfaceId::NAME, id.type);
   EXPECT_STREQ(L"ether1", id.name);

   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("mikrotik");
   DriverTestContext context(transport.get());
   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(driver.getHardwareInformation(&context, nullptr, nullptr, &hw));
   EXPECT_STREQ(L"MikroTik", hw.vendor);
   EXPECT_STREQ(L"6.49", hw.productCode);
   EXPECT_STREQ(L"RB4011iGS+", hw.productName);
   EXPECT_STREQ(L"6.49.7", hw.productVersion);
   EXPECT_STREQ(L"D1234567", hw.serialNumber);
   auto later = RecordedDevice("mikrotik-later");
   DriverTestContext laterContext(later.get());
   DeviceHardwareInfo bare = {};
   EXPECT_TRUE(driver.getHardwareInformation(&laterContext, nullptr, nullptr, &bare));
   EXPECT_STREQ(L"", bare.productName); // the product code's copy
   EXPECT_STREQ(L"7.1", bare.productVersion);

   std::unique_ptr<InterfaceList> interfaces(driver.getInterfaces(&context, TestObject::create(7).get(), nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   const InterfaceInfo *ether1 = interfaces->findByIfIndex(1);
   EXPECT_TRUE(ether1->isPhysicalPort);
   EXPECT_EQ(1u, ether1->location.module);
   EXPECT_EQ(1u, ether1->location.port);
   EXPECT_EQ(1u, ether1->bridgePort);
   EXPECT_FALSE(interfaces->findByIfIndex(9)->isPhysicalPort);
}

TEST_F(MikrotikTest, DriverDataAndGaugeMetrics)
{
   REQUIRE_SNMP_PEER();
   MikrotikDriver driver;
   auto transport = RecordedDevice("mikrotik");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(12);
   wchar_t value[256];
   EXPECT_EQ(5u, driver.getMetric(&context, node.get(), nullptr, L"temperature", value, 256));

   DriverData *data = nullptr;
   driver.analyzeDevice(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.14988.1"), node.get(), &data);
   std::unique_ptr<DriverData> owned(data);
   ASSERT_NE(nullptr, data);
   EXPECT_FALSE(driver.isFdbUsingIfIndex(node.get(), data)); // it has bridge ports
   DriverData *same = data;
   driver.analyzeDevice(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.14988.1"), node.get(), &same);
   EXPECT_EQ(data, same);

   std::unique_ptr<ObjectArray<AgentParameterDefinition>> metrics(driver.getAvailableMetrics(&context, node.get(), data));
   ASSERT_NE(nullptr, metrics);
   std::set<std::wstring> names;
   for (int i = 0; i < metrics->size(); i++)
      names.insert(metrics->get(i)->getName());
   EXPECT_EQ(5 + 4, metrics->size()); // the Host MIB five, then each gauge name once
   EXPECT_EQ(1u, names.count(L"long-gauge"));
   EXPECT_STREQ(L"HostMib.Memory.Physical.Free", metrics->get(0)->getName());

   struct Case
   {
      const wchar_t *name;
      uint32_t rc;
      const wchar_t *value;
   } cases[] = {
       {L"temperature", 0, L"47"},        // the last row of that name
       {L"voltage", 0, L"240"},
       {L"long-gauge", 0, L"7"},          // read from its whole OID
       {L"HostMib.Memory.Physical.Total", 0, L"1024000"}, // the Host MIB answers first
       {L"fan", 2, nullptr},
   };
   for (const Case &c : cases)
   {
      value[0] = 0;
      EXPECT_EQ(c.rc, driver.getMetric(&context, node.get(), data, c.name, value, 256)) << c.name;
      if (c.value != nullptr)
      {
         EXPECT_STREQ(c.value, value) << c.name;
      }
   }
   std::wstring oid;
   ASSERT_TRUE(static_cast<MikrotikDriverData *>(data)->findGaugeOid(transport.get(), L"long-gauge", &oid));
   EXPECT_GT(oid.size(), 600u);
}

TEST_F(MikrotikTest, GaugeMapIsReadAtMostOnceAnHour)
{
   REQUIRE_SNMP_PEER();
   MikrotikDriver driver;
   auto transport = RecordedDevice("mikrotik");
   auto later = RecordedDevice("mikrotik-later");
   DriverTestContext context(transport.get()), laterContext(later.get());
   auto node = TestObject::create(13);
   DriverData *data = nullptr;
   driver.analyzeDevice(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.14988.1"), node.get(), &data);
   std::unique_ptr<DriverData> owned(data);
   wchar_t value[64];
   s_now += 3600;
   EXPECT_EQ(2u, driver.getMetric(&laterContext, node.get(), data, L"fan", value, 64)); // the map is not due yet
   s_now += 1;
   EXPECT_EQ(0u, driver.getMetric(&laterContext, node.get(), data, L"fan", value, 64));
   EXPECT_STREQ(L"3000", value);
   EXPECT_EQ(2u, driver.getMetric(&laterContext, node.get(), data, L"voltage", value, 64));

   driver.analyzeDevice(&laterContext, SNMP_ObjectId::parse(L".1.3.6.1.4.1.14988.1"), node.get(), &data);
   EXPECT_TRUE(driver.isFdbUsingIfIndex(node.get(), data)); // no bridge ports any more
}

TEST(Mikrotik, RadiosAndStations)
{
   REQUIRE_SNMP_PEER();
   MikrotikDriver driver;
   auto transport = RecordedDevice("mikrotik");
   DriverTestContext context(transport.get());
   EXPECT_TRUE(driver.isWirelessAccessPoint(&context, nullptr, nullptr));
   std::unique_ptr<StructArray<RadioInterfaceInfo>> radios(driver.getRadioInterfaces(&context, nullptr, nullptr));
   ASSERT_NE(nullptr, radios);
   ASSERT_EQ(2, radios->size());
   const RadioInterfaceInfo *wlan1 = radios->get(0);
   EXPECT_EQ(5u, wlan1->index);
   EXPECT_EQ(5u, wlan1->ifIndex);
   EXPECT_STREQ(L"wlan1", wlan1->name);
   EXPECT_STREQ(L"mt-ap", wlan1->ssid);
   EXPECT_EQ(L"00:0C:42:00:00:05", MacText(wlan1->bssid)); // the interface's own address for a zero BSSID
   EXPECT_EQ(2437, wlan1->frequency);
   EXPECT_EQ(6, wlan1->channel);
   EXPECT_EQ(RADIO_BAND_2_4_GHZ, wlan1->band);
   EXPECT_EQ(L"00:0C:42:10:00:06", MacText(radios->get(1)->bssid));
   EXPECT_EQ(RADIO_BAND_5_GHZ, radios->get(1)->band);

   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(driver.getWirelessStations(&context, nullptr, nullptr));
   ASSERT_NE(nullptr, stations);
   ASSERT_EQ(2, stations->size());
   const WirelessStationInfo *s = stations->get(0);
   EXPECT_EQ(L"AA:BB:CC:00:00:01", MacText(s->macAddr));
   EXPECT_EQ(5u, s->rfIndex);
   EXPECT_EQ(-55, s->rssi);
   EXPECT_EQ(1, s->vlan);
   EXPECT_STREQ(L"mt-ap", s->ssid);
   EXPECT_STREQ(L"", stations->get(1)->ssid); // interface 7 has no SSID

   auto later = RecordedDevice("mikrotik-later");
   DriverTestContext laterContext(later.get());
   EXPECT_FALSE(driver.isWirelessAccessPoint(&laterContext, nullptr, nullptr));
}

TEST_F(MikrotikTest, ExportsOverTheCommandChannelOrTheConsole)
{
   REQUIRE_SSHD_PEER();
   MikrotikDriver driver;
   EXPECT_TRUE(driver.isConfigBackupSupported());
   EXPECT_FALSE(driver.isConfigRestoreSupported());

   DriverTestContext commands;
   attachCommandChannel(&commands, "mikrotik");
   ByteStream exported;
   ASSERT_TRUE(driver.getRunningConfig(&commands, &exported));
   std::string text = ConsoleText(exported);
   EXPECT_EQ(0u, text.find("# dec/01/2026 10:00:00 by RouterOS 6.49.7")) << text;
   EXPECT_NE(std::string::npos, text.find("set name=MikroTik")) << text;

   DriverTestContext console;
   console.attachConsole(openConsoleFor(driver, "mikrotik"));
   ByteStream typed;
   ASSERT_TRUE(driver.getRunningConfig(&console, &typed));
   std::string listing = ConsoleText(typed);
   EXPECT_EQ(std::string::npos, listing.find("/export")) << listing; // the echo is gone
   EXPECT_NE(std::string::npos, listing.find("add name=bridge1")) << listing;
   EXPECT_EQ(std::string::npos, listing.find("[admin@MikroTik]")) << listing;

   DriverTestContext none;
   ByteStream nothing;
   EXPECT_FALSE(driver.getRunningConfig(&none, &nothing));
}
} // namespace

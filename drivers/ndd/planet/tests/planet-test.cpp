// The Planet drivers on recorded switches: ratings and the industrial
// switch's probe, hardware through the shared query, ports placed from
// descriptions, the port table or names, and card metrics served from one
// snapshot for 30 seconds under a test clock.
#include "driver-test-context.h"
#include "planet.h"

#include <ndd-clock.h>
#include <ovsrv-agent-catalogue.h>
#include <test-object.h>

#include <atomic>
#include <memory>
#include <tuple>

namespace
{
std::atomic<time_t> s_now{2000000};

time_t TestNow()
{
   return s_now.load();
}

typedef std::tuple<bool, uint32_t, uint32_t, uint32_t> Place; // physical, module, pic, port

Place PlaceOf(const InterfaceList &interfaces, uint32_t ifIndex)
{
   const InterfaceInfo *f = interfaces.findByIfIndex(ifIndex);
   return (f != nullptr) ? Place{f->isPhysicalPort, f->location.module, f->location.pic, f->location.port} : Place{};
}

TEST(Planet, RatingsAndHardware)
{
   PlanetIndustrialSwDriver isw;
   PlanetLanSwDriver lansw;
   struct Case
   {
      const wchar_t *oid;
      int isw, lansw;
   } cases[] = {{L".1.3.6.1.4.1.10456.9.3", 250, 0}, {L".1.3.6.1.4.1.10456.1", 0, 255}, {L".1.3.6.1.4.1.10456", 0, 0}};
   for (const Case &c : cases)
   {
      SNMP_ObjectId oid = SNMP_ObjectId::parse(c.oid);
      EXPECT_EQ(c.isw, isw.isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.lansw, lansw.isPotentialDevice(oid)) << c.oid;
   }
   REQUIRE_SNMP_PEER();
   auto industrial = RecordedDevice("planet-isw");
   auto lan = RecordedDevice("planet-lansw");
   DriverTestContext industrialContext(industrial.get()), lanContext(lan.get());
   EXPECT_TRUE(isw.isDeviceSupported(&industrialContext, SNMP_ObjectId::parse(L".1.3.6.1.4.1.10456.9.3")));
   EXPECT_FALSE(isw.isDeviceSupported(&lanContext, SNMP_ObjectId::parse(L".1.3.6.1.4.1.10456.9.3")));

   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(isw.getHardwareInformation(&industrialContext, nullptr, nullptr, &hw));
   EXPECT_STREQ(L"Planet Technology Corp.", hw.vendor);
   EXPECT_STREQ(L"IGS-5225-4UP1T2S", hw.productName);
   EXPECT_STREQ(L"2.305b", hw.productVersion);
   EXPECT_STREQ(L"A123", hw.serialNumber);
   DeviceHardwareInfo lanHw = {};
   EXPECT_TRUE(lansw.getHardwareInformation(&lanContext, nullptr, nullptr, &lanHw));
   EXPECT_STREQ(L"GS-4210-24T2S", lanHw.productName);
   EXPECT_STREQ(L"SN0001", lanHw.serialNumber);
   EXPECT_STREQ(L"1.0.0", lanHw.productVersion);
}

TEST(Planet, PlacesPorts)
{
   REQUIRE_SNMP_PEER();
   auto node = TestObject::create(21);
   auto industrial = RecordedDevice("planet-isw");
   DriverTestContext industrialContext(industrial.get());
   std::unique_ptr<InterfaceList> ports(PlanetIndustrialSwDriver().getInterfaces(&industrialContext, node.get(), nullptr, false));
   ASSERT_NE(nullptr, ports);
   EXPECT_EQ((Place{true, 1, 0, 12}), PlaceOf(*ports, 1));
   EXPECT_EQ((Place{true, 0, 0, 0}), PlaceOf(*ports, 2)); // "Port 0"
   EXPECT_EQ((Place{true, 0, 0, 0}), PlaceOf(*ports, 3)); // "Port 12a"
   EXPECT_EQ((Place{false, 0, 0, 0}), PlaceOf(*ports, 4)); // not Ethernet

   auto lan = RecordedDevice("planet-lansw");
   DriverTestContext lanContext(lan.get());
   std::unique_ptr<InterfaceList> lanPorts(PlanetLanSwDriver().getInterfaces(&lanContext, node.get(), nullptr, false));
   ASSERT_NE(nullptr, lanPorts);
   EXPECT_EQ((Place{true, 1, 0, 5}), PlaceOf(*lanPorts, 5));
   EXPECT_EQ(10000000000u, lanPorts->findByIfIndex(5)->maxSpeed);
   EXPECT_EQ((Place{true, 0, 0, 3}), PlaceOf(*lanPorts, 3));
   EXPECT_EQ(1000000000u, lanPorts->findByIfIndex(3)->maxSpeed);
   EXPECT_EQ((Place{true, 2, 2, 7}), PlaceOf(*lanPorts, 7)); // from the port table; the name is not read
   EXPECT_EQ((Place{true, 0, 0, 0}), PlaceOf(*lanPorts, 9));
   EXPECT_EQ(100000000u, lanPorts->findByIfIndex(9)->maxSpeed);
   EXPECT_EQ((Place{false, 0, 0, 0}), PlaceOf(*lanPorts, 20));
}

class PlanetMetricsTest : public ::testing::Test
{
 protected:
   void SetUp() override { SetNddClock(TestNow); }
   void TearDown() override { SetNddClock(nullptr); }
};

TEST_F(PlanetMetricsTest, CardMetricsFromOneSnapshotPer30Seconds)
{
   PlanetLanSwDriver driver;
   EXPECT_TRUE(driver.hasMetrics());
   DriverTestContext none;
   std::unique_ptr<ObjectArray<AgentParameterDefinition>> metrics(driver.getAvailableMetrics(&none, nullptr, nullptr));
   ASSERT_EQ(6, metrics->size());
   EXPECT_STREQ(L"Card.CPUUsage(*)", metrics->get(0)->getName());
   EXPECT_STREQ(L"Card {instance}: voltage", metrics->get(5)->getDescription());
   EXPECT_EQ(0, metrics->get(5)->getDataType());
   wchar_t value[64];
   EXPECT_EQ(5u, driver.getMetric(&none, nullptr, nullptr, L"Card.CPUUsage(2)", value, 64));

   REQUIRE_SNMP_PEER();
   auto node = TestObject::create(22);
   auto lan = RecordedDevice("planet-lansw");
   auto later = RecordedDevice("planet-lansw-later");
   DriverTestContext context(lan.get()), laterContext(later.get());
   DriverData *data = nullptr;
   driver.analyzeDevice(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.10456.1.1"), node.get(), &data);
   std::unique_ptr<DriverData> owned(data);
   ASSERT_NE(nullptr, data);
   DriverData *kept = data;
   driver.analyzeDevice(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.10456.1.1"), node.get(), &kept);
   EXPECT_EQ(data, kept);

   struct Case
   {
      const wchar_t *name;
      uint32_t rc;
      const wchar_t *value;
   } cases[] = {
       {L"card.cpuusage(2)", 0, L"37"},   {L"Card.MemoryUsage(2)", 0, L"55"}, {L"Card.Model(2)", 0, L"GS-CARD"},
       {L"Card.SerialNumber(2)", 0, L"C2SN"}, {L"Card.Temperature(2)", 0, L"41"}, {L"Card.Voltage(2)", 0, L"-12"},
       {L"Card.CPUUsage(9)", 2, nullptr}, {L"Card.CPUUsage(two)", 2, nullptr}, {L"Card.Fan(2)", 2, nullptr},
   };
   for (const Case &c : cases)
   {
      value[0] = 0;
      EXPECT_EQ(c.rc, driver.getMetric(&context, node.get(), data, c.name, value, 64)) << c.name;
      if (c.value != nullptr)
      {
         EXPECT_STREQ(c.value, value) << c.name;
      }
   }
   s_now += 30;
   EXPECT_EQ(0u, driver.getMetric(&laterContext, node.get(), data, L"Card.CPUUsage(2)", value, 64));
   EXPECT_STREQ(L"37", value); // the snapshot still serves
   s_now += 1;
   EXPECT_EQ(0u, driver.getMetric(&laterContext, node.get(), data, L"Card.CPUUsage(2)", value, 64));
   EXPECT_STREQ(L"80", value);
   EXPECT_EQ(2u, driver.getMetric(&laterContext, node.get(), data, L"Card.Model(2)", value, 64)); // not in the new snapshot
}
} // namespace

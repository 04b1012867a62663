// The Rittal driver on recorded controllers: rating, the directory of bus
// devices and their variables as metrics (integers from column 11, texts
// from column 10, names without regard to case), unknown names, and a
// directory read at most once an hour under a test clock.
#include "driver-test-context.h"
#include "rittal.h"

#include <ndd-clock.h>
#include <ovsrv-agent-catalogue.h>
#include <test-object.h>

#include <atomic>
#include <memory>

namespace
{
std::atomic<time_t> s_now{3000000};

time_t TestNow()
{
   return s_now.load();
}

class RittalTest : public ::testing::Test
{
 protected:
   void SetUp() override { SetNddClock(TestNow); }
   void TearDown() override { SetNddClock(nullptr); }
};

TEST(Rittal, RatesTheExactIdentifier)
{
   RittalDriver driver;
   EXPECT_EQ(254, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.2606.7")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.2606.7.1")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.2606")));
   DriverTestContext none;
   wchar_t value[64];
   EXPECT_EQ(5u, driver.getMetric(&none, nullptr, nullptr, L"3/1/Temperature", value, 64));
   std::unique_ptr<ObjectArray<AgentParameterDefinition>> hostOnly(driver.getAvailableMetrics(&none, nullptr, nullptr));
   EXPECT_EQ(5, hostOnly->size());
}

TEST_F(RittalTest, DirectoryAndMetrics)
{
   REQUIRE_SNMP_PEER();
   RittalDriver driver;
   auto transport = RecordedDevice("rittal");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(31);
   DriverData *data = nullptr;
   driver.analyzeDevice(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.2606.7"), node.get(), &data);
   std::unique_ptr<DriverData> owned(data);
   ASSERT_NE(nullptr, data);
   auto rittal = static_cast<RittalDriverData *>(data);
   ASSERT_EQ(2, rittal->devices.size());
   EXPECT_EQ(2, rittal->devices.get(0)->metrics.size());
   EXPECT_STREQ(L"Rack 1 PU", rittal->devices.get(0)->alias);

   std::unique_ptr<ObjectArray<AgentParameterDefinition>> metrics(driver.getAvailableMetrics(&context, node.get(), data));
   ASSERT_EQ(5 + 3, metrics->size()); // the orphan variable is left out
   EXPECT_STREQ(L"3/1/Temperature", metrics->get(5)->getName());
   EXPECT_STREQ(L"Rack 1 PU: Temperature", metrics->get(5)->getDescription());
   EXPECT_EQ(0, metrics->get(5)->getDataType());
   EXPECT_STREQ(L"3/1/Status", metrics->get(6)->getName());
   EXPECT_EQ(4, metrics->get(6)->getDataType());
   EXPECT_STREQ(L"3/2/Humidity", metrics->get(7)->getName());

   struct Case
   {
      const wchar_t *name;
      uint32_t rc;
      const wchar_t *value;
   } cases[] = {
       {L"3/1/Temperature", 0, L"23"}, // column 11
       {L"3/1/temperature", 0, L"23"},
       {L"3/1/Status", 0, L"OK"},      // column 10
       {L"3/2/Humidity", 0, L"45"},
       {L"3/1/Pressure", 2, nullptr},
       {L"5/1/Temperature", 2, nullptr},
       {L"3/Temperature", 2, nullptr},
   };
   for (const Case &c : cases)
   {
      wchar_t value[64] = {};
      EXPECT_EQ(c.rc, driver.getMetric(&context, node.get(), data, c.name, value, 64)) << c.name;
      if (c.value != nullptr)
      {
         EXPECT_STREQ(c.value, value) << c.name;
      }
   }
}

TEST_F(RittalTest, DirectoryIsReadAtMostOnceAnHour)
{
   REQUIRE_SNMP_PEER();
   RittalDriver driver;
   auto transport = RecordedDevice("rittal");
   auto moved = RecordedDevice("rittal-moved");
   DriverTestContext context(transport.get()), movedContext(moved.get());
   auto node = TestObject::create(32);
   DriverData *data = nullptr;
   driver.analyzeDevice(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.2606.7"), node.get(), &data);
   std::unique_ptr<DriverData> owned(data);
   wchar_t value[64];
   s_now += 3600;
   EXPECT_EQ(2u, driver.getMetric(&movedContext, node.get(), data, L"4/1/Temperature", value, 64)); // the old directory
   s_now += 1;
   EXPECT_EQ(0u, driver.getMetric(&movedContext, node.get(), data, L"4/1/Temperature", value, 64));
   EXPECT_STREQ(L"30", value);
   EXPECT_EQ(2u, driver.getMetric(&movedContext, node.get(), data, L"3/1/Temperature", value, 64));
}
} // namespace

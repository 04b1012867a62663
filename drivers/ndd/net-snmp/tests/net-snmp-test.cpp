// The Net-SNMP and Teltonika drivers: ratings (a Teltonika identifier goes
// to the Teltonika driver first, and to the Net-SNMP one when the vendor
// MIB does not answer), Teltonika hardware, and the physical, swap and
// virtual memory metrics of the test snmpd's real Host MIB and of a
// recorded router without swap.
#include "driver-test-context.h"
#include "net-snmp.h"

#include <ovsrv-agent-catalogue.h>
#include <test-object.h>

#include <cwchar>
#include <memory>

namespace
{
// Metric values arrive as text. wcstoull gives 0 for text without leading digits, so the check for
// a total above zero also fails on a value that is not a number.
uint64_t Number(const wchar_t *text)
{
   return wcstoull(text, nullptr, 10);
}

TEST(NetSnmp, RatingsAndTeltonikaHardware)
{
   NetSnmpDriver netsnmp;
   TeltonikaDriver teltonika;
   // Both drivers claim the exact id ending in 3.2.10, and 254 against 250 puts Teltonika first.
   // One arc more leaves only Net-SNMP, 8072.3.2 itself still counts as its own, and 8072.3 is too
   // short for either.
   struct Case
   {
      const wchar_t *oid;
      int netsnmp, teltonika;
   } cases[] = {
       {L".1.3.6.1.4.1.8072.3.2.10", 250, 254}, {L".1.3.6.1.4.1.8072.3.2.10.1", 250, 0}, {L".1.3.6.1.4.1.8072.3.2", 250, 0},
       {L".1.3.6.1.4.1.8072.3", 0, 0},
   };
   for (const Case &c : cases)
   {
      SNMP_ObjectId oid = SNMP_ObjectId::parse(c.oid);
      EXPECT_EQ(c.netsnmp, netsnmp.isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.teltonika, teltonika.isPotentialDevice(oid)) << c.oid;
   }
   // The ratings above depend on the object id alone and need no agent; everything below talks to
   // one.
   REQUIRE_SNMP_PEER();
   SNMP_ObjectId id = SNMP_ObjectId::parse(L".1.3.6.1.4.1.8072.3.2.10");
   auto agent = SnmpPeer::get().community(SNMP_VERSION_2C);
   DriverTestContext agentContext(agent.get());
   EXPECT_FALSE(teltonika.isDeviceSupported(&agentContext, id)); // a plain Net-SNMP agent
   // Both agents are checked with the same id, so it is what the agent answers, not the id, that
   // makes the Teltonika driver decline here and accept the router below.
   EXPECT_TRUE(netsnmp.isDeviceSupported(&agentContext, id));
   auto router = RecordedDevice("teltonika-noswap");
   DriverTestContext routerContext(router.get());
   EXPECT_TRUE(teltonika.isDeviceSupported(&routerContext, id));

   auto node = TestObject::create(41);
   DeviceHardwareInfo hw = {};
   // The driver data is null here because the hardware strings must be readable without the node's
   // storage cache.
   ASSERT_TRUE(teltonika.getHardwareInformation(&routerContext, node.get(), nullptr, &hw));
   EXPECT_STREQ(L"Teltonika", hw.vendor);
   EXPECT_STREQ(L"RUT955", hw.productName);
   EXPECT_STREQ(L"RUT955H7V3B0", hw.productCode);
   EXPECT_STREQ(L"RUT9_R_00.07.04", hw.productVersion);
   EXPECT_STREQ(L"1100123456", hw.serialNumber);
}

TEST(NetSnmp, MemoryMetricsOfTheRealHostMib)
{
   NetSnmpDriver driver;
   DriverTestContext none;
   wchar_t value[64];
   // A known name without driver data gives 5, while an unknown name gives 2 further down. The two
   // codes must stay distinct.
   EXPECT_EQ(5u, driver.getMetric(&none, nullptr, nullptr, L"HostMib.Memory.Swap.Free", value, 64));
   std::unique_ptr<ObjectArray<AgentParameterDefinition>> metrics(driver.getAvailableMetrics(&none, nullptr, nullptr));
   // Three kinds of memory with five metrics each make 15: physical starts at index 0, swap at 5,
   // and the last virtual one is at 14. Adding or reordering metrics shifts these positions.
   ASSERT_EQ(15, metrics->size());
   EXPECT_STREQ(L"HostMib.Memory.Physical.Free", metrics->get(0)->getName());
   EXPECT_STREQ(L"HostMib.Memory.Swap.Free", metrics->get(5)->getName());
   EXPECT_EQ(5, metrics->get(6)->getDataType());
   EXPECT_STREQ(L"Percentage of used virtual memory", metrics->get(14)->getDescription());

   REQUIRE_SNMP_PEER();
   auto agent = SnmpPeer::get().community(SNMP_VERSION_2C);
   DriverTestContext context(agent.get());
   auto node = TestObject::create(42);
   DriverData *data = nullptr;
   driver.analyzeDevice(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.8072.3.2.10"), node.get(), &data);
   // analyzeDevice hands the new object to its caller, which has to delete it.
   std::unique_ptr<DriverData> owned(data);
   ASSERT_NE(nullptr, data);

   // One name is in lower case on purpose: lookup must ignore case.
   for (const wchar_t *name : {L"HostMib.Memory.Physical.Total", L"HostMib.Memory.Swap.Total", L"hostmib.memory.swap.free",
                               L"HostMib.Memory.Swap.UsedPerc", L"HostMib.Memory.Virtual.Total", L"HostMib.Memory.Virtual.FreePerc"})
   {
      // Cleared on each pass, so that text left by the previous metric cannot satisfy the check
      // for a filled buffer.
      value[0] = 0;
      EXPECT_EQ(0u, driver.getMetric(&context, node.get(), data, name, value, 64)) << name;
      EXPECT_NE(0, value[0]) << name;
   }
   wchar_t total[64], used[64];
   ASSERT_EQ(0u, driver.getMetric(&context, node.get(), data, L"HostMib.Memory.Virtual.Total", total, 64));
   ASSERT_EQ(0u, driver.getMetric(&context, node.get(), data, L"HostMib.Memory.Virtual.Used", used, 64));
   EXPECT_GT(Number(total), 0u);
   // The figures come from a live host and differ between runs, so only their relation is checked,
   // not their values.
   EXPECT_LE(Number(used), Number(total));
   // An unknown suffix of a known group and an unknown group are both refused with 2, even though
   // driver data is present.
   EXPECT_EQ(2u, driver.getMetric(&context, node.get(), data, L"HostMib.Memory.Swap.Peak", value, 64));
   EXPECT_EQ(2u, driver.getMetric(&context, node.get(), data, L"HostMib.Disk.Free", value, 64));
}

TEST(NetSnmp, ARouterWithoutSwap)
{
   REQUIRE_SNMP_PEER();
   TeltonikaDriver driver;
   auto router = RecordedDevice("teltonika-noswap");
   DriverTestContext context(router.get());
   auto node = TestObject::create(43);
   DriverData *data = nullptr;
   driver.analyzeDevice(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.8072.3.2.10"), node.get(), &data);
   std::unique_ptr<DriverData> owned(data);
   wchar_t value[64];
   // The name is valid but this router has no swap entry, so the answer is 5, not the 2 of an
   // unknown name.
   EXPECT_EQ(5u, driver.getMetric(&context, node.get(), data, L"HostMib.Memory.Swap.Free", value, 64));
   EXPECT_EQ(0u, driver.getMetric(&context, node.get(), data, L"HostMib.Memory.Virtual.Total", value, 64));
   EXPECT_STREQ(L"2048000", value);
   EXPECT_EQ(0u, driver.getMetric(&context, node.get(), data, L"HostMib.Memory.Virtual.UsedPerc", value, 64));
   // Compared as a number, so the count of decimals printed does not matter. 25 percent of 2048000
   // is 512000, the physical memory in use checked next: without swap, virtual memory is physical
   // memory alone.
   EXPECT_EQ(25.0, wcstod(value, nullptr));
   EXPECT_EQ(0u, driver.getMetric(&context, node.get(), data, L"HostMib.Memory.Physical.Used", value, 64));
   EXPECT_STREQ(L"512000", value);
}
} // namespace

// Physical memory metrics against the test snmpd's hrStorageTable: what the registered metrics
// read, unknown names, storage lookup by name and type, concurrent refreshes, and odd sizes.
#include "ndd-test-fixture.h"

#include <ovsrv-agent-catalogue.h>
#include <ovsrv-hostmib.h>

#include <cwchar>
#include <thread>
#include <vector>

namespace
{
// hrStorageTable row 1 of net-snmp's agent is the physical memory.
uint64_t PhysicalMemoryBytes(const char *column)
{
   // The table counts in allocation units, so bytes are column 4 times the asked column: 1000
   // units of 1024 give 1024000. If a walk returns no row 1, operator[] yields an empty string and
   // stoull throws, so the test fails instead of comparing with zero.
   auto units = Snmpwalk("1.3.6.1.2.1.25.2.3.1.4");
   auto values = Snmpwalk(std::string("1.3.6.1.2.1.25.2.3.1.") + column);
   return std::stoull(values["1"]) * std::stoull(units["1"]);
}
} // namespace

// Wraps one metric read so that tests compare plain strings. Each test gets a new fixture and with
// it its own data, so a cache filled by one test is not seen by the next.
class HostMibTest : public GenericDriverTest
{
 protected:
   HostMibDriverData data;

   std::wstring metric(const wchar_t *name, uint32_t expectedResult = 0)
   {
      // Starts as empty text, so a refused name that writes nothing still returns a terminated
      // string.
      wchar_t buffer[64] = L"";
      // EXPECT rather than ASSERT, because the ASSERT macros need a function that returns void.
      EXPECT_EQ(expectedResult, NetworkDeviceDriver::getHostMibMetric(transport.get(), &data, name, buffer, 64)) << Narrow(name);
      return buffer;
   }
};

TEST_F(HostMibTest, PhysicalMemoryComesFromTheRamStorage)
{
   EXPECT_EQ(std::to_wstring(PhysicalMemoryBytes("5")), metric(L"HostMib.Memory.Physical.Total"));
   // Metric names match without regard to case, unlike the storage names further down.
   EXPECT_EQ(std::to_wstring(PhysicalMemoryBytes("5")), metric(L"hostmib.memory.physical.TOTAL"));
   double usedPerc = wcstod(metric(L"HostMib.Memory.Physical.UsedPerc").c_str(), nullptr);
   double freePerc = wcstod(metric(L"HostMib.Memory.Physical.FreePerc").c_str(), nullptr);
   // The percentages are read as text with a limited number of decimals, so their sum may miss 100
   // by a rounding step; the tolerance covers that.
   EXPECT_NEAR(100.0, usedPerc + freePerc, 0.001);
   // A set timestamp shows that the reads went through the storage cache held in data.
   EXPECT_GT(data.storageCacheTimestamp, 0);
}

// Every registered metric can be read.
TEST_F(HostMibTest, RegisteredMetricsAreTheOnesRead)
{
   ObjectArray<AgentParameterDefinition> list(8, 8);
   NetworkDeviceDriver::registerHostMibMetrics(&list);
   // Compared by position, so the order of registration is checked along with names, descriptions
   // and data types.
   const std::tuple<const wchar_t *, const wchar_t *, int32_t> expected[] = {
       {L"HostMib.Memory.Physical.Free", L"Free physical memory", 3},
       {L"HostMib.Memory.Physical.FreePerc", L"Percentage of free physical memory", 5},
       {L"HostMib.Memory.Physical.Total", L"Total physical memory", 3},
       {L"HostMib.Memory.Physical.Used", L"Used physical memory", 3},
       {L"HostMib.Memory.Physical.UsedPerc", L"Percentage of used physical memory", 5}};
   // Has to stop the test on a mismatch, since the loop runs to the list's size and would index
   // past the five expected rows.
   ASSERT_EQ(5, list.size());
   for (int i = 0; i < list.size(); i++)
   {
      const auto &[name, description, dataType] = expected[i];
      EXPECT_STREQ(name, list.get(i)->getName());
      EXPECT_STREQ(description, list.get(i)->getDescription());
      EXPECT_EQ(dataType, list.get(i)->getDataType());
      EXPECT_FALSE(metric(name).empty());
   }
}

TEST_F(HostMibTest, OtherNamesAreNotSupported)
{
   // Three ways to miss: an unknown last part, an unknown group, and nothing after the last dot.
   // Each has to give result 2.
   for (const wchar_t *name : {L"HostMib.Memory.Physical.Bogus", L"HostMib.Memory.Virtual.Total", L"HostMib.Memory.Physical."})
      metric(name, 2);
}

TEST_F(HostMibTest, StorageIsFoundByExactNameAndType)
{
   HostMibStorageEntry entry;
   EXPECT_TRUE(data.getStorageEntry(transport.get(), L"Physical memory", HOST_MIB_STORAGE_RAM, &entry));
   EXPECT_STREQ(L"Physical memory", entry.name);
   // The OID is 1.3.6.1.2.1.25.2.3.1, then the column, then the row. Element 10 is therefore the
   // column (6, the used units) and element 11 the row (1).
   EXPECT_EQ(1u, entry.oid[11]);
   EXPECT_EQ(6u, entry.oid[10]);
   // The next two lookups each change one thing, first the case of the name and then the type, so
   // both parts of the match are tested alone.
   EXPECT_FALSE(data.getStorageEntry(transport.get(), L"physical memory", HOST_MIB_STORAGE_RAM, &entry));
   EXPECT_FALSE(data.getStorageEntry(transport.get(), L"Physical memory", HOST_MIB_STORAGE_VIRTUAL_MEMORY, &entry));
   EXPECT_TRUE(data.getStorageEntry(transport.get(), L"Virtual memory", HOST_MIB_STORAGE_VIRTUAL_MEMORY, &entry));
}

// Polls of one node read metrics while another poll replaces the cache:
// each reader gets a whole entry of its own, never one being freed.
TEST_F(HostMibTest, ReadersAndRefreshesRunTogether)
{
   const std::wstring total = std::to_wstring(PhysicalMemoryBytes("5"));
   std::vector<std::thread> threads;
   // One slot per reader: no two threads write the same element, so the counts need no lock.
   std::vector<int> mismatches(4, 0);
   for (int t = 0; t < 4; t++)
      threads.emplace_back(
          [this, t, &total, &mismatches]
          {
             // Each thread talks over its own transport, which leaves data as the only driver
             // state the threads share.
             auto own = SnmpPeer::get().community(SNMP_VERSION_2C);
             for (int i = 0; i < 50; i++)
             {
                // Cleared on each round, so a read that fills nothing cannot pass with the text of
                // the round before.
                wchar_t buffer[64] = L"";
                if (NetworkDeviceDriver::getHostMibMetric(own.get(), &data, L"HostMib.Memory.Physical.Total", buffer, 64) != 0 ||
                    total != buffer)
                   mismatches[t]++;
             }
          });
   threads.emplace_back(
       [this]
       {
          auto own = SnmpPeer::get().community(SNMP_VERSION_2C);
          for (int i = 0; i < 20; i++)
             data.updateStorageCache(own.get());
       });
   // Joining comes before mismatches is read, and before the locals that the readers hold by
   // reference go away.
   for (std::thread &t : threads)
      t.join();
   EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), mismatches);
}

TEST(HostMibStorageEntryTest, MetricsOfOddSizes)
{
   // With units of 4 bytes, size 1000 and used 250 leave 750 units, which is 3000 bytes or 75
   // percent. Size 0 must give zeros and not divide by zero. Used 150 of 100 stops free at 0,
   // while the used percentage is still reported as 150.
   struct Case
   {
      uint32_t size, used;
      const wchar_t *free, *freePerc, *total, *usedPerc;
   } cases[] = {
       {1000, 250, L"3000", L"75.000000", L"4000", L"25.000000"},
       {0, 0, L"0", L"0.000000", L"0", L"0.000000"},
       {100, 150, L"0", L"0.000000", L"400", L"150.000000"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.size);
      HostMibStorageEntry entry = {};
      entry.unitSize = 4;
      entry.size = c.size;
      entry.used = c.used;
      wchar_t buffer[64];
      const std::pair<const wchar_t *, const wchar_t *> expected[] = {
          {L"Free", c.free}, {L"freeperc", c.freePerc}, {L"Total", c.total}, {L"UsedPerc", c.usedPerc}};
      for (const auto &[name, value] : expected)
      {
         ASSERT_TRUE(entry.getMetric(name, buffer, 64));
         EXPECT_STREQ(value, buffer) << Narrow(name);
      }
      EXPECT_FALSE(entry.getMetric(L"Unknown", buffer, 64));
   }
}

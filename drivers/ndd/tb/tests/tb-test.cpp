// The TelcoBridges driver: the rating and the interface list built from
// ifTable rows with one- and two-part indexes and from ipAddrTable.
#include "telcobridges.h"
#include "driver-test-context.h"

#include <test-object.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace
{
TEST(TelcoBridges, BuildsItsOwnInterfaceList)
{
   REQUIRE_SNMP_PEER();
   TelcoBridgesDriver driver;
   EXPECT_EQ(254, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.21776")));
   EXPECT_EQ(254, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.21776.1.2")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.21777")));

   auto transport = RecordedDevice("tb");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(101);
   std::unique_ptr<InterfaceList> interfaces(driver.getInterfaces(&context, node.get(), nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   typedef std::tuple<std::wstring, uint32_t, uint32_t, uint64_t, std::wstring, std::wstring, std::wstring> Row;
   std::map<uint32_t, Row> seen;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      std::wstring suffix, addresses;
      for (int s = 0; s < f->ifTableSuffixLength; s++)
         suffix += L"." + std::to_wstring(f->ifTableSuffix[s]);
      for (int a = 0; a < f->ipAddrList.size(); a++)
         addresses += std::wstring(f->ipAddrList.get(a).toString().cstr()) + L"/" + std::to_wstring(f->ipAddrList.get(a).getMaskBits());
      seen[f->index] = {f->name, f->type, f->mtu, f->speed, MacAddress(f->macAddr, 6).toString().cstr(), suffix, addresses};
   }
   EXPECT_EQ((std::map<uint32_t, Row>{
                 {8209, Row{L"trunk 2.17", 18, 1500, 2048000, L"00:10:A4:01:02:03", L".2.17", L"10.0.0.1/24"}},
                 {3, Row{L"", 1, 0, 0, L"00:00:00:00:00:00", L".3", L""}},
                 {5, Row{L"", 1, 0, 0, L"00:00:00:00:00:00", L".5", L""}}, // after the row without ifDescr: not read
                 {40, Row{L"ip40", 126, 0, 0, L"00:00:00:00:00:00", L"", L"192.168.1.1/0"}}}),
             seen);
   EXPECT_STREQ(L"ip40", interfaces->findByIfIndex(40)->description);
}
} // namespace

// The Extreme driver: the rating, "slot:port" names, LLDP names looked up
// as "1:<name>", the layout and the console hints.
#include "extreme.h"
#include "driver-test-context.h"

#include <test-object.h>

namespace
{
TEST(Extreme, PortsLldpNamesAndLayout)
{
   REQUIRE_SNMP_PEER();
   ExtremeDriver driver;
   EXPECT_EQ(255, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.1916.2.197")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.1916.1")));
   auto node = TestObject::create(94);
   EXPECT_EQ((PortPlaces{{L"2:17", {true, 0, 2, 17}},
                         {L"0:5", {false, 0, 0, 0}},
                         {L"2:", {false, 0, 0, 0}},
                         {L"2:17a", {false, 0, 0, 0}},
                         {L"1:1", {false, 0, 0, 0}}}),
             PlacesOf(driver, "extreme", node.get()));

   DriverTestContext none;
   InterfaceId id;
   EXPECT_TRUE(driver.lldpNameToInterfaceId(&none, nullptr, nullptr, L"17", &id));
   EXPECT_EQ(InterfaceId::NAME, id.type);
   EXPECT_STREQ(L"1:17", id.name);
   std::wstring longName(300, L'x');
   EXPECT_TRUE(driver.lldpNameToInterfaceId(&none, nullptr, nullptr, longName.c_str(), &id));
   EXPECT_EQ(191u, wcslen(id.name));

   EXPECT_EQ(0, driver.getModulesOrientation(&none, nullptr, nullptr));
   NDD_MODULE_LAYOUT layout = {};
   driver.getModuleLayout(&none, nullptr, nullptr, 1, &layout);
   EXPECT_EQ(2, layout.rows);
   EXPECT_EQ(4, layout.numberingScheme);
   SSHDriverHints hints;
   driver.getSSHDriverHints(&hints);
   EXPECT_EQ(nullptr, hints.enableCommand);
   EXPECT_STREQ("disable clipaging", hints.paginationDisableCommand);
}
} // namespace

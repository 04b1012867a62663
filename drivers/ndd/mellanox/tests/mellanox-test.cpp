// The Mellanox driver: the rating, ports placed by name (split ports by
// their first lane, names compared in their case) and the layout.
#include "mellanox.h"
#include "driver-test-context.h"

#include <test-object.h>

namespace
{
TEST(Mellanox, PlacesPortsByName)
{
   REQUIRE_SNMP_PEER();
   MellanoxOnyxDriver driver;
   EXPECT_EQ(200, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.33049.2.1")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.33048")));
   auto node = TestObject::create(93);
   EXPECT_EQ((PortPlaces{{L"Eth1/5", {true, 0, 1, 5}},
                         {L"Eth1/6/1", {true, 0, 1, 6}},
                         {L"Eth1/6/2", {false, 0, 0, 0}},
                         {L"eth1/7", {false, 0, 0, 0}},
                         {L"mgmt0", {false, 0, 0, 0}}}),
             PlacesOf(driver, "mellanox", node.get()));
   DriverTestContext none;
   NDD_MODULE_LAYOUT layout = {};
   driver.getModuleLayout(&none, nullptr, nullptr, 1, &layout);
   EXPECT_EQ(2, layout.rows);
   EXPECT_EQ(4, layout.numberingScheme);
}
} // namespace

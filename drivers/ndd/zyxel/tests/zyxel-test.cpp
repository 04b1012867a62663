// The Zyxel driver: the rating, Ethernet ports by ifIndex and the layout.
#include "zyxel.h"
#include "driver-test-context.h"

#include <test-object.h>

namespace
{
TEST(Zyxel, PortsByIfIndexAndLayout)
{
   REQUIRE_SNMP_PEER();
   ZyxelESSwitchDriver driver;
   EXPECT_EQ(127, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.890.1.15.2")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.890.1.5")));
   auto node = TestObject::create(95);
   EXPECT_EQ((PortPlaces{{L"port3", {true, 0, 1, 3}}, {L"vlan1", {false, 0, 0, 0}}}), PlacesOf(driver, "zyxel", node.get()));
   DriverTestContext none;
   NDD_MODULE_LAYOUT layout = {};
   driver.getModuleLayout(&none, nullptr, nullptr, 1, &layout);
   EXPECT_EQ(2, layout.rows);
   EXPECT_EQ(5, layout.numberingScheme);
}
} // namespace

// The Lenovo drivers: ratings, rack ports numbered in order and Flex ports
// numbered per module by ifIndex range, and the Flex layout.
#include "lenovo.h"
#include "driver-test-context.h"

#include <test-object.h>

namespace
{
TEST(Lenovo, NumbersPortsInOrderOrPerModule)
{
   REQUIRE_SNMP_PEER();
   LenovoRackDriver rack;
   LenovoFlexDriver flex;
   EXPECT_EQ(127, rack.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.19046.1.7.30")));
   EXPECT_EQ(0, rack.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.20301.1.18.13")));
   EXPECT_EQ(127, flex.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.20301.1.18.13")));
   EXPECT_EQ(0, flex.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.20301.1")));
   auto node = TestObject::create(92);
   EXPECT_EQ((PortPlaces{{L"INTA1", {true, 1, 0, 1}},
                         {L"INTA2", {true, 1, 0, 2}},
                         {L"EXT1", {true, 1, 1, 1}},
                         {L"MGT1", {true, 1, 2, 1}},
                         {L"lo", {false, 0, 0, 0}}}),
             PlacesOf(flex, "lenovo-flex", node.get(), false));
   EXPECT_EQ((PortPlaces{{L"INTA1", {true, 1, 0, 1}},
                         {L"INTA2", {true, 1, 0, 2}},
                         {L"EXT1", {true, 1, 0, 3}},
                         {L"MGT1", {true, 1, 0, 4}},
                         {L"lo", {false, 0, 0, 0}}}),
             PlacesOf(rack, "lenovo-flex", node.get(), false));
   DriverTestContext none;
   EXPECT_EQ(0, flex.getModulesOrientation(&none, nullptr, nullptr));
   NDD_MODULE_LAYOUT layout = {};
   flex.getModuleLayout(&none, nullptr, nullptr, 1, &layout);
   EXPECT_EQ(1, layout.rows);
   EXPECT_EQ(2, layout.numberingScheme);
}
} // namespace

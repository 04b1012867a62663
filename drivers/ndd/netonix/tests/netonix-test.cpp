// The Netonix driver: the exact rating and every interface by ifIndex.
#include "netonix.h"
#include "driver-test-context.h"

#include <test-object.h>

namespace
{
TEST(Netonix, EveryInterfaceByIfIndex)
{
   REQUIRE_SNMP_PEER();
   NetonixDriver driver;
   EXPECT_EQ(127, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.46242")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.46242.1")));
   auto node = TestObject::create(96);
   EXPECT_EQ((PortPlaces{{L"Port1", {true, 0, 1, 1}}, {L"vlan1", {true, 0, 1, 20}}}), PlacesOf(driver, "netonix", node.get()));
}
} // namespace

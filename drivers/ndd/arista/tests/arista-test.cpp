// The Arista driver: the rating, ports of fixed switches and chassis told
// apart by their names, split ports by their first lane, the layout and
// the console hints.
#include "arista.h"
#include "driver-test-context.h"

#include <test-object.h>

namespace
{
TEST(Arista, PlacesFixedAndModularPorts)
{
   REQUIRE_SNMP_PEER();
   AristaEOSDriver driver;
   EXPECT_EQ(200, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.30065.1.3011.7048")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.30065.2")));
   auto node = TestObject::create(91);
   EXPECT_EQ((PortPlaces{{L"Ethernet1", {true, 0, 1, 1}},
                         {L"Ethernet48", {true, 0, 1, 48}},
                         {L"Ethernet49/1", {true, 0, 1, 49}},
                         {L"Ethernet49/2", {false, 0, 0, 0}},
                         {L"Ethernet49/3", {false, 0, 0, 0}},
                         {L"Ethernet49/4", {false, 0, 0, 0}},
                         {L"Management1", {false, 0, 0, 0}},
                         {L"Vlan1", {false, 0, 0, 0}}}),
             PlacesOf(driver, "arista-fixed", node.get()));
   EXPECT_EQ((PortPlaces{{L"Ethernet3/12", {true, 0, 3, 12}},
                         {L"Ethernet5", {false, 0, 0, 0}},
                         {L"Ethernet3/1/1", {true, 0, 3, 1}},
                         {L"Ethernet3/1/2", {false, 0, 0, 0}}}),
             PlacesOf(driver, "arista-chassis", node.get()));

   DriverTestContext none;
   NDD_MODULE_LAYOUT layout = {};
   driver.getModuleLayout(&none, nullptr, nullptr, 1, &layout);
   EXPECT_EQ(2, layout.rows);
   EXPECT_EQ(4, layout.numberingScheme);
   SSHDriverHints hints;
   uint32_t timeout = hints.commandTimeout;
   driver.getSSHDriverHints(&hints);
   EXPECT_STREQ("enable", hints.enableCommand);
   EXPECT_EQ(timeout, hints.commandTimeout); // the caller's
}
} // namespace

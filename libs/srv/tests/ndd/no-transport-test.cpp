// The generic driver on a node without SNMP: every body reports nothing available and never
// touches the missing transport.
#include "ndd-test-fixture.h"

#include <ovsrv-arp-cache.h>
#include <ovsrv-vlan.h>

// A node without SNMP: every generic body answers "not available" and never
// touches the missing transport.
TEST(NoTransportTest, GenericBodiesReportNothingAvailable)
{
   NetworkDeviceDriver driver;
   SnmpDeviceContext context(nullptr);
   auto node = TestObject::create(7);

   EXPECT_EQ(nullptr, driver.getInterfaces(&context, node.get(), nullptr, true));
   EXPECT_EQ(nullptr, driver.getVlans(&context, node.get(), nullptr));
   EXPECT_EQ(nullptr, driver.getBridgePorts(&context, node.get(), nullptr));
   EXPECT_EQ(nullptr, driver.getForwardingDatabase(&context, node.get(), nullptr));
   EXPECT_EQ(nullptr, driver.getArpCache(&context, nullptr));
   EXPECT_FALSE(driver.is8021xSupported(&context, node.get(), nullptr));

   int paeState = -1, backendState = -1;
   driver.get8021xPortState(&context, node.get(), nullptr, 1, &paeState, &backendState);
   EXPECT_EQ(0, paeState);
   EXPECT_EQ(0, backendState);

   InterfaceAdminState adminState = IF_ADMIN_STATE_UP;
   InterfaceOperState operState = IF_OPER_STATE_UP;
   uint64_t speed = 5;
   driver.getInterfaceState(&context, node.get(), nullptr, 1, nullptr, 0, 0, nullptr, &adminState, &operState, &speed);
   EXPECT_EQ(IF_ADMIN_STATE_UNKNOWN, adminState);
   EXPECT_EQ(IF_OPER_STATE_UNKNOWN, operState);
   EXPECT_EQ(5u, speed);
}

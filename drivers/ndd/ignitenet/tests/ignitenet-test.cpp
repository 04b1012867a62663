// The IgniteNet driver: the exact rating and interface states from the
// admin and oper status objects, by ifIndex or by a two-part suffix.
#include "ignitenet.h"
#include "driver-test-context.h"

namespace
{
TEST(IgniteNet, InterfaceStates)
{
   REQUIRE_SNMP_PEER();
   IgniteNetDriver driver;
   EXPECT_EQ(254, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.47307")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.47307.1")));
   auto transport = RecordedDevice("ignitenet");
   DriverTestContext context(transport.get());
   const uint32_t twoPart[] = {1, 2};
   struct Case
   {
      uint32_t ifIndex;
      int suffixLength;
      InterfaceAdminState admin;
      InterfaceOperState oper;
      uint64_t speed;
   } cases[] = {
       {1, 0, IF_ADMIN_STATE_UP, IF_OPER_STATE_UP, 1000000000}, // admin 0 counts as up
       {2, 0, IF_ADMIN_STATE_UP, IF_OPER_STATE_DOWN, 7},        // no admin status either
       {3, 0, IF_ADMIN_STATE_DOWN, IF_OPER_STATE_DOWN, 7},
       {4, 0, IF_ADMIN_STATE_UNKNOWN, IF_OPER_STATE_UNKNOWN, 7},
       {5, 0, IF_ADMIN_STATE_TESTING, IF_OPER_STATE_UNKNOWN, 7}, // dormant is not told
       {6, 0, IF_ADMIN_STATE_UP, IF_OPER_STATE_DOWN, 7},
       {7, 0, IF_ADMIN_STATE_UP, IF_OPER_STATE_UNKNOWN, 7},
       {99, 2, IF_ADMIN_STATE_UP, IF_OPER_STATE_UP, 7}, // by the suffix 1.2; no speed there
   };
   for (const Case &c : cases)
   {
      InterfaceAdminState admin;
      InterfaceOperState oper;
      uint64_t speed = 7;
      driver.getInterfaceState(&context, nullptr, nullptr, c.ifIndex, L"", 6, c.suffixLength, twoPart, &admin, &oper, &speed);
      EXPECT_EQ(c.admin, admin) << c.ifIndex;
      EXPECT_EQ(c.oper, oper) << c.ifIndex;
      if (c.ifIndex == 1)
         EXPECT_EQ(c.speed, speed);
   }
}
} // namespace

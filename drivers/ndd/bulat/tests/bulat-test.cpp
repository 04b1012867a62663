// The Bulat driver: the rating over two families and Ethernet ports by
// ifIndex.
#include "bulat.h"
#include "driver-test-context.h"

#include <test-object.h>

namespace
{
TEST(Bulat, RatesAndPlacesPorts)
{
   REQUIRE_SNMP_PEER();
   BulatDriver driver;
   struct Case
   {
      const wchar_t *oid;
      int rating;
   } cases[] = {
       {L".1.3.6.1.4.1.47191.1.1.1", 127},
       {L".1.3.6.1.4.1.47191.1.1.1.5", 127},
       {L".1.3.6.1.4.1.47191.7", 127},
       {L".1.3.6.1.4.1.47191.7.2", 127},
       {L".1.3.6.1.4.1.47191.1.1", 0},
       {L".1.3.6.1.4.1.47191.8", 0},
   };
   for (const Case &c : cases)
      EXPECT_EQ(c.rating, driver.isPotentialDevice(SNMP_ObjectId::parse(c.oid))) << c.oid;
   auto node = TestObject::create(97);
   EXPECT_EQ((PortPlaces{{L"ge4", {true, 1, 0, 4}}, {L"lo", {false, 0, 0, 0}}}), PlacesOf(driver, "bulat", node.get(), false));
}
} // namespace

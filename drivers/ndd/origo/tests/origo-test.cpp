// The Origo driver: the rating, hardware identity with the model from the
// system description and a short serial number field, the module layout
// and Ethernet ports numbered by ifIndex.
#include "origo.h"
#include "driver-test-context.h"

#include <test-object.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace
{
TEST(Origo, RatesHardwareAndLayout)
{
   REQUIRE_SNMP_PEER();
   OrigoDriver driver;
   // The prefix itself, one arc below it and one arc short of it: the two edges of the match.
   EXPECT_EQ(127, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.52208.1.1.1")));
   EXPECT_EQ(127, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.52208.1.1.1.4")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.52208.1.1")));
   DriverTestContext none;
   // Zeroed first, so the 2 and 4 below can only come from the driver. The call works with no
   // transport and no node because the layout is constant.
   NDD_MODULE_LAYOUT layout = {};
   driver.getModuleLayout(&none, nullptr, nullptr, 1, &layout);
   EXPECT_EQ(2, layout.rows);
   EXPECT_EQ(4, layout.numberingScheme);

   auto transport = RecordedDevice("origo");
   DriverTestContext context(transport.get());
   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(driver.getHardwareInformation(&context, nullptr, nullptr, &hw));
   EXPECT_STREQ(L"Origo Networks", hw.vendor);
   // Code and name come from different objects: the code from a vendor object, the name from the
   // second word of the system description. That is why one has the "-8P" ending and the other
   // does not.
   EXPECT_STREQ(L"OS-3110-8P", hw.productCode);
   EXPECT_STREQ(L"OS-3110", hw.productName);
   EXPECT_STREQ(L"1.0.7", hw.productVersion);
   // The query allows 32 characters for this field, and the terminator takes one of them.
   EXPECT_STREQ(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", hw.serialNumber); // 31 characters

   // The conversion that picks the second word must still yield a name for this recording, not an
   // empty field.
   auto oneWord = RecordedDevice("origo-oneword");
   DriverTestContext oneWordContext(oneWord.get());
   DeviceHardwareInfo named = {};
   EXPECT_TRUE(driver.getHardwareInformation(&oneWordContext, nullptr, nullptr, &named));
   EXPECT_STREQ(L"OS3210", named.productName);
}

TEST(Origo, EthernetPortsNumberedByIfIndex)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("origo");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(75);
   // The driver is a temporary that is gone after this statement, so the list must not depend on
   // it; the caller owns the list.
   std::unique_ptr<InterfaceList> interfaces(OrigoDriver().getInterfaces(&context, node.get(), nullptr, false));
   ASSERT_NE(nullptr, interfaces);
   // Keyed by name, so the order in which the interfaces are listed does not matter. The tuple
   // holds the physical flag, the chassis and the port.
   std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t>> seen;
   for (int i = 0; i < interfaces->size(); i++)
      seen[interfaces->get(i)->name] = {interfaces->get(i)->isPhysicalPort, interfaces->get(i)->location.chassis,
                                        interfaces->get(i)->location.port};
   // ge5 takes its port from ifIndex 5 and sits in chassis 1, while the bridge br0 must keep its
   // unset values, which shows that the driver filters by type.
   EXPECT_EQ((std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t>>{{L"ge5", {true, 1, 5}}, {L"br0", {false, 0, 0}}}), seen);
}
} // namespace

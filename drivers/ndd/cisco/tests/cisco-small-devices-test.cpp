// The ESW, small-business and Firepower drivers: ratings, ESW speeds by
// name or model, small-business ports from the unit table of a recorded
// stack and the numbering without it, module layouts, and Firepower
// recognised and described from its sysDescr.
#include "cisco.h"
#include "driver-test-context.h"

#include <test-object.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

namespace
{
TEST(CiscoSmallDevices, Ratings)
{
   struct Case
   {
      const wchar_t *oid;
      // The rating expected from each driver. Firepower gives 200 to the three ids under .9.1,
      // including the two that ESW rates 251, so an object id alone does not settle which device
      // it is. The small-business driver depends on the element after its prefix: 83 gives 252,
      // while 93 or nothing gives 0.
      int esw, sb, firepower;
   } cases[] = {
       {L".1.3.6.1.4.1.9.1.1059", 251, 0, 200},  {L".1.3.6.1.4.1.9.1.1176", 251, 0, 200}, {L".1.3.6.1.4.1.9.1.1065", 0, 0, 200},
       {L".1.3.6.1.4.1.9.6.1.83.10", 0, 252, 0}, {L".1.3.6.1.4.1.9.6.1.93.10", 0, 0, 0},  {L".1.3.6.1.4.1.9.6.1", 0, 0, 0},
   };
   for (const Case &c : cases)
   {
      SNMP_ObjectId oid = SNMP_ObjectId::parse(c.oid);
      EXPECT_EQ(c.esw, CiscoEswDriver().isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.sb, CiscoSbDriver().isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.firepower, CiscoFirepowerDriver().isPotentialDevice(oid)) << c.oid;
   }
}

TEST(CiscoSmallDevices, EswSpeeds)
{
   struct Case
   {
      const wchar_t *name;
      uint32_t type, ifIndex, model;
      // A telling name decides by itself: te1 gets 10 Gbit/s and FastEthernet3 gets 100 Mbit/s
      // though both have model 0 and high indexes. For a plain "port" name the index and model
      // decide: on model 1059 index 8 gives 100 Mbit/s, 9 gives 1 Gbit/s and 49 gives 0.
      uint64_t speed;
   } cases[] = {
       {L"Gi9", 6, 9, 1059, 1000000000ULL},        {L"port9", 6, 9, 1059, 1000000000ULL}, {L"port8", 6, 8, 1059, 100000000ULL},
       {L"FastEthernet3", 6, 60, 0, 100000000ULL}, {L"port49", 6, 49, 1059, 0},           {L"vlan1", 53, 3, 1059, 0},
       {L"port25", 6, 25, 1061, 1000000000ULL},    {L"port24", 6, 24, 0, 100000000ULL},   {L"port2", 6, 2, 1176, 1000000000ULL},
       {L"te1", 6, 50, 0, 10000000000ULL},
   };
   for (const Case &c : cases)
      EXPECT_EQ(c.speed, EswMaxSpeed(c.name, c.type, c.ifIndex, c.model)) << c.name << " " << c.model;

   // Placed after the table so that the speed function is checked even where no SNMP peer is
   // available.
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("cisco-esw");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(3);
   std::unique_ptr<InterfaceList> interfaces(CiscoEswDriver().getInterfaces(&context, node.get(), nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   // ifIndex -> (physical, port, maximum speed).
   std::map<uint32_t, std::tuple<bool, uint32_t, uint64_t>> seen;
   for (int i = 0; i < interfaces->size(); i++)
      seen[interfaces->get(i)->index] = {interfaces->get(i)->isPhysicalPort, interfaces->get(i)->location.port,
                                         interfaces->get(i)->maxSpeed};
   EXPECT_EQ((std::map<uint32_t, std::tuple<bool, uint32_t, uint64_t>>{
                 {8, {true, 8, 100000000ULL}}, {9, {true, 9, 1000000000ULL}}, {10, {true, 10, 1000000000ULL}}, {49, {false, 0, 0}}}),
             seen);
}

TEST(CiscoSmallDevices, SmallBusinessStack)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("cisco-sb");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(3);
   CiscoSbDriver driver;
   std::unique_ptr<InterfaceList> interfaces(driver.getInterfaces(&context, node.get(), nullptr, true));
   ASSERT_NE(nullptr, interfaces);
   // ifIndex -> (physical, module, port).
   std::map<uint32_t, std::tuple<bool, uint32_t, uint32_t>> seen;
   for (int i = 0; i < interfaces->size(); i++)
      seen[interfaces->get(i)->index] = {interfaces->get(i)->isPhysicalPort, interfaces->get(i)->location.module,
                                         interfaces->get(i)->location.port};
   // No single offset turns an index into a port: 57 is port 1 of module 2, but 72 is port 17, not
   // 16.
   EXPECT_EQ((std::map<uint32_t, std::tuple<bool, uint32_t, uint32_t>>{
                 {1, {true, 1, 1}}, {2, {true, 1, 2}}, {57, {true, 2, 1}}, {72, {true, 2, 17}}, {100, {false, 0, 0}}}),
             seen);

   // Pairs of module and expected rows. No interface above lies in module 3 or 0, and both are
   // expected with 2 rows.
   for (auto [module, rows] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 2}, std::pair{0, 2}})
   {
      // Starts from zeros, so the values checked below must have been written by the driver.
      NDD_MODULE_LAYOUT layout = {0, 0};
      driver.getModuleLayout(&context, node.get(), nullptr, module, &layout);
      EXPECT_EQ(rows, layout.rows) << module;
      EXPECT_EQ(2, layout.numberingScheme) << module;
   }

   struct Case
   {
      uint32_t ifIndex, first, module, port;
   } cases[] = {{49, 49, 1, 1}, {115, 1, 2, 5}, {1, 1, 1, 1}, {110, 1, 1, 110}};
   // The expected places fit 110 indexes per module, counted from the first one. For index 115 and
   // first 1 the distance is 114: 114 / 110 = 1 gives module 2, and the remainder 4 gives port 5.
   // Index 110 has distance 109 and is still port 110 of module 1.
   for (const Case &c : cases)
   {
      uint32_t module = 0, port = 0;
      SbFallbackPlace(c.ifIndex, c.first, &module, &port);
      EXPECT_EQ(std::make_pair(c.module, c.port), std::make_pair(module, port)) << c.ifIndex;
   }
}

TEST(CiscoSmallDevices, FirepowerFromSysDescr)
{
   REQUIRE_SNMP_PEER();
   CiscoFirepowerDriver driver;
   auto firepower = RecordedDevice("cisco-firepower");
   auto other = RecordedDevice("cisco-vlans");
   DriverTestContext context(firepower.get()), otherContext(other.get());
   // Both devices are asked with the same object id, so only what the recordings answer can make
   // the two results differ.
   SNMP_ObjectId oid = SNMP_ObjectId::parse(L".1.3.6.1.4.1.9.1.2191");
   EXPECT_TRUE(driver.isDeviceSupported(&context, oid));
   EXPECT_FALSE(driver.isDeviceSupported(&otherContext, oid));
   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(driver.getHardwareInformation(&context, nullptr, nullptr, &hw));
   EXPECT_STREQ(L"Cisco Systems Inc.", hw.vendor);
   EXPECT_STREQ(L"Cisco Firepower Threat Defense", hw.productName);
   // The expected text is 15 characters long and ends before any closing parenthesis.
   EXPECT_STREQ(L"6.4.0 (Build 10", hw.productVersion);
   EXPECT_STREQ(L"JAD12345678", hw.serialNumber);
}
} // namespace

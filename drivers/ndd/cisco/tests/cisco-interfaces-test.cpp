// Where the Cisco drivers place front-panel ports and how fast they say a
// port can go, on recorded devices: names for the generic driver, the stack
// MIB's port table for Catalyst, the 2900XL's own table.
#include "cisco.h"
#include "driver-test-context.h"

#include <test-object.h>

#include <map>
#include <memory>
#include <string>

namespace
{
// What the tests compare for one interface. An interface that is not a front-panel port is
// expected with zeros for its place, yet it can still have a speed.
struct Placement
{
   bool physical;
   uint32_t chassis, module, port;
   uint64_t maxSpeed;

   // EXPECT_EQ on two maps compares their values through this operator, so a new field has to be
   // added here too, or differences in it go unnoticed.
   bool operator==(const Placement &o) const
   {
      return physical == o.physical && chassis == o.chassis && module == o.module && port == o.port && maxSpeed == o.maxSpeed;
   }
};

// Lets a failed comparison print readable values, such as "port 1/0/3 max 1000000000".
std::ostream &operator<<(std::ostream &out, const Placement &p)
{
   return out << (p.physical ? "port " : "not a port ") << p.chassis << "/" << p.module << "/" << p.port << " max " << p.maxSpeed;
}

// Runs one driver over one recording and keys the result by interface name. A null list gives an
// empty map, so the caller's comparison fails instead of crashing; of two interfaces with the same
// name the later one stays.
std::map<std::wstring, Placement> Placements(NetworkDeviceDriver &driver, const char *device)
{
   auto transport = RecordedDevice(device);
   DriverTestContext context(transport.get());
   auto node = TestObject::create(7);
   std::unique_ptr<InterfaceList> interfaces(driver.getInterfaces(&context, node.get(), nullptr, true));
   std::map<std::wstring, Placement> placements;
   if (interfaces == nullptr)
      return placements;
   for (int i = 0; i < interfaces->size(); i++)
   {
      const InterfaceInfo *iface = interfaces->get(i);
      placements[iface->name] = {iface->isPhysicalPort, iface->location.chassis, iface->location.module, iface->location.port,
                                 iface->maxSpeed};
   }
   return placements;
}

// One gigabit per second. The 64-bit type matters: 25 * G does not fit in 32 bits.
const uint64_t G = 1000000000ULL;

TEST(CiscoInterfaces, GenericDriverPlacesPortsByName)
{
   REQUIRE_SNMP_PEER();
   GenericCiscoDriver driver;
   // Three-part names give chassis, module and port directly, while Gi1/7 has only module and port
   // and lands in chassis 1. Speed does not depend on placement: TwentyFiveGigE1/0/1 is no port
   // here but keeps 25 * G.
   std::map<std::wstring, Placement> expected = {
       {L"Gi2/0/1", {true, 2, 0, 1, G}},
       {L"Gi1/0/3", {true, 1, 0, 3, G}},
       {L"Gi0/7", {false, 0, 0, 0, G}}, // module 0 of chassis 1 has three-part names
       {L"Gi1/7", {true, 1, 1, 7, G}},
       {L"GigabitEthernet1/0/5", {true, 1, 0, 5, G}},
       {L"Vlan1", {false, 0, 0, 0, 0}},
       {L"TwentyFiveGigE1/0/1", {false, 0, 0, 0, 25 * G}},
       {L"Fa0/1", {false, 0, 0, 0, 100000000ULL}},
       {L"Hu1/0/49", {false, 0, 0, 0, 100 * G}},
   };
   EXPECT_EQ(expected, Placements(driver, "cisco-generic"));
}

TEST(CiscoInterfaces, CatalystPlacesPortsByStackPortTable)
{
   REQUIRE_SNMP_PEER();
   CatalystDriver driver;
   // Places come from the tables and not from the name: Gi1/1 is expected in module 3. The chassis
   // stays 0.
   std::map<std::wstring, Placement> expected = {
       {L"Gi1/1", {true, 0, 3, 1, G}}, // module 1 renumbered by the module table
       {L"Gi2/5", {true, 0, 2, 5, G}}, // module 2 keeps its index
       {L"Vlan1", {false, 0, 0, 0, 0}},
   };
   EXPECT_EQ(expected, Placements(driver, "cisco-catalyst"));
}

TEST(CiscoInterfaces, Cat2900PlacesPortsByItsPortTable)
{
   REQUIRE_SNMP_PEER();
   Cat2900Driver driver;
   std::map<std::wstring, Placement> expected = {
       {L"Fa0/1", {true, 0, 0, 1, 100000000ULL}},
       {L"Fa0/2", {true, 0, 0, 2, 100000000ULL}},
       {L"Gi1", {true, 0, 1, 1, G}},
       {L"Vlan1", {false, 0, 0, 0, 0}},
   };
   EXPECT_EQ(expected, Placements(driver, "cisco-2900"));
}

TEST(CiscoInterfaces, NoInterfacesWithoutSnmp)
{
   DriverTestContext context;
   auto node = TestObject::create(7);
   // Without a transport the answer is null, not an empty list.
   EXPECT_EQ(nullptr, GenericCiscoDriver().getInterfaces(&context, node.get(), nullptr, true));
   EXPECT_EQ(nullptr, CatalystDriver().getInterfaces(&context, node.get(), nullptr, true));
}

TEST(CiscoInterfaces, HardwareVendorIsCisco)
{
   GenericCiscoDriver driver;
   DriverTestContext context;
   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(driver.getHardwareInformation(&context, nullptr, nullptr, &hw));
   EXPECT_STREQ(L"Cisco Systems Inc.", hw.vendor);
   EXPECT_STREQ(L"", hw.productName);
}
} // namespace

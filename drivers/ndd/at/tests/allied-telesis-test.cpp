// The Allied Telesis driver: the rating and device check, the GS950
// attribute and its port rule, ports from the vendor port table, and VLANs
// from the vendor table with port lists, wide ranges cut at their cap.
#include "allied-telesis.h"
#include "driver-test-context.h"

#include <ndd-port-range.h>
#include <ovsrv-vlan.h>
#include <test-object.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
TEST(AlliedTelesis, RatesAndChecksDevices)
{
   REQUIRE_SNMP_PEER();
   AlliedTelesisDriver driver;
   EXPECT_EQ(127, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.207.1")));
   EXPECT_EQ(127, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.207.1.4.167")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.207.8")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.207")));
   for (auto [device, supported] : {std::pair{"at-8000", true}, {"at-gs950", true}, {"at-unknown", false}})
   {
      auto transport = RecordedDevice(device);
      DriverTestContext context(transport.get());
      EXPECT_EQ(supported, driver.isDeviceSupported(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.207.1.4.167"))) << device;
   }
}

typedef std::map<uint32_t, std::tuple<bool, uint32_t, uint32_t>> Ports;

Ports AnalyzedPorts(const char *device, const std::shared_ptr<TestObject> &node)
{
   auto transport = RecordedDevice(device);
   DriverTestContext context(transport.get());
   AlliedTelesisDriver driver;
   DriverData *data = nullptr;
   driver.analyzeDevice(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.207.1.4.167"), node.get(), &data);
   std::unique_ptr<InterfaceList> interfaces(driver.getInterfaces(&context, node.get(), nullptr, false));
   Ports ports;
   for (int i = 0; interfaces != nullptr && i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      ports[f->index] = {f->isPhysicalPort, f->location.module, f->location.port};
   }
   return ports;
}

TEST(AlliedTelesis, PlacesPortsByTheVendorTableOrTheConnector)
{
   REQUIRE_SNMP_PEER();
   auto node = TestObject::create(21);
   EXPECT_EQ((Ports{{1, {true, 1, 5}}, {2, {false, 0, 0}}}), AnalyzedPorts("at-8000", node));
   EXPECT_FALSE(node->getCustomAttributeAsBoolean(L".alliedTelesis.isGS950", false));

   // A GS950 ignores the port table and places ports by ifIndex.
   auto gs950 = TestObject::create(22);
   EXPECT_EQ((Ports{{1, {true, 0, 1}}, {2, {false, 0, 0}}, {3, {false, 0, 0}}}), AnalyzedPorts("at-gs950", gs950));
   EXPECT_TRUE(gs950->getCustomAttributeAsBoolean(L".alliedTelesis.isGS950", false));
   // Once learned, a device that no longer answers the check keeps it.
   DriverTestContext mute;
   DriverData *data = nullptr;
   AlliedTelesisDriver().analyzeDevice(&mute, SNMP_ObjectId::parse(L".1.3.6.1.4.1.207.1"), gs950.get(), &data);
   EXPECT_TRUE(gs950->getCustomAttributeAsBoolean(L".alliedTelesis.isGS950", false));
}

std::vector<uint32_t> ModuleOnePorts(const VlanInfo *vlan)
{
   std::vector<uint32_t> ports;
   for (int p = 0; p < vlan->getNumPorts(); p++)
   {
      const VlanPortInfo *port = vlan->getPort(p);
      EXPECT_EQ(1u, port->location.module);
      ports.push_back(port->location.port);
   }
   return ports;
}

TEST(AlliedTelesis, VlansFromTheVendorTableWithPortLists)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("at-8000");
   DriverTestContext context(transport.get());
   auto node = TestObject::create(21);
   std::unique_ptr<VlanList> vlans(AlliedTelesisDriver().getVlans(&context, node.get(), nullptr));
   ASSERT_NE(nullptr, vlans);
   ASSERT_EQ(3, vlans->size());
   EXPECT_STREQ(L"users", vlans->get(0)->getName());
   EXPECT_EQ(VLAN_PRM_PHYLOC, vlans->get(0)->getPortReferenceMode());
   EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 7, 9, 10, 12, 20, 21}), ModuleOnePorts(vlans->get(0)));
   EXPECT_EQ(0, vlans->get(1)->getNumPorts()); // its second list is missing
   std::vector<uint32_t> huge = ModuleOnePorts(vlans->get(2));
   ASSERT_EQ(MAX_PORTS_IN_RANGE, huge.size());
   EXPECT_EQ(MAX_PORTS_IN_RANGE, huge.back());
}

TEST(AlliedTelesis, PortListTexts)
{
   struct Case
   {
      const wchar_t *list;
      std::vector<uint32_t> ports;
   } cases[] = {
       {L"1-4,7,9..10", {1, 2, 3, 4, 7, 9, 10}},
       {L"5.6", {5, 6}},
       {L"8", {8}},
       {L"", {}},
       {L"6-3", {}},
       {L"2,,3", {2, 3}},
   };
   for (const Case &c : cases)
   {
      VlanInfo vlan(1, VLAN_PRM_PHYLOC);
      AddPortListToVlan(c.list, &vlan);
      EXPECT_EQ(c.ports, ModuleOnePorts(&vlan)) << c.list;
   }
}
} // namespace

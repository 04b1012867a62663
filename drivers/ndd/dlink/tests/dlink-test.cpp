// The D-Link driver: the rating, the ifHighSpeed-in-bit/s quirk and its
// attribute, ports placed by description or in units of 48, and VLANs from
// the standard tables, the DGS-1210 tables and those under the device's own
// object id.
#include "dlink.h"
#include "driver-test-context.h"

#include <ovsrv-vlan.h>
#include <test-object.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace
{
TEST(DLink, RatesObjectIdsUnderItsPrefix)
{
   DLinkDriver driver;
   EXPECT_EQ(127, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.171.10")));
   EXPECT_EQ(127, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.171.10.153.4.1")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.171.11.153")));
   EXPECT_EQ(0, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.171")));
}

typedef std::map<uint32_t, std::tuple<bool, uint32_t, uint32_t, uint64_t>> Ports;

Ports AnalyzedPorts(const char *device, const std::shared_ptr<TestObject> &node)
{
   auto transport = RecordedDevice(device);
   DriverTestContext context(transport.get());
   DLinkDriver driver;
   DriverData *data = nullptr;
   driver.analyzeDevice(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.171.10.153.4.1"), node.get(), &data);
   EXPECT_EQ(nullptr, data);
   std::unique_ptr<InterfaceList> interfaces(driver.getInterfaces(&context, node.get(), nullptr, false));
   Ports ports;
   for (int i = 0; interfaces != nullptr && i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      ports[f->index] = {f->isPhysicalPort, f->location.module, f->location.port, f->speed};
   }
   return ports;
}

TEST(DLink, PlacesPortsAndTakesSpeedsInBitsPerSecond)
{
   REQUIRE_SNMP_PEER();
   auto node = TestObject::create(12);
   Ports ports = AnalyzedPorts("dlink-dgs1210", node);
   EXPECT_TRUE(node->getCustomAttributeAsBoolean(L".dlink.ifHighSpeedInBps", false));
   ASSERT_EQ(4u, ports.size());
   EXPECT_EQ(std::make_tuple(true, 2u, 5u, uint64_t(1000000000)), ports[1]); // "Port 5 on Unit 2" inside the description
   EXPECT_EQ(std::make_tuple(true, 2u, 0u, uint64_t(2500000000)), ports[48]);
   EXPECT_EQ(std::make_tuple(true, 2u, 2u, uint64_t(0)), ports[50]); // "on Unit" without a number
   EXPECT_EQ(std::make_tuple(false, 0u, 0u, uint64_t(0)), ports[1024]);

   auto other = TestObject::create(13);
   EXPECT_EQ(std::make_tuple(true, 1u, 1u, uint64_t(1000000000)), AnalyzedPorts("dlink-des", other)[1]);
   EXPECT_FALSE(other->getCustomAttributeAsBoolean(L".dlink.ifHighSpeedInBps", true)); // written, as false
}

std::map<int, std::pair<std::wstring, std::vector<uint32_t>>> Vlans(const char *device, bool *isNull)
{
   auto transport = RecordedDevice(device);
   DriverTestContext context(transport.get());
   auto node = TestObject::create(12);
   std::unique_ptr<VlanList> vlans(DLinkDriver().getVlans(&context, node.get(), nullptr));
   *isNull = (vlans == nullptr);
   std::map<int, std::pair<std::wstring, std::vector<uint32_t>>> seen;
   for (int i = 0; vlans != nullptr && i < vlans->size(); i++)
   {
      const VlanInfo *vlan = vlans->get(i);
      EXPECT_EQ(VLAN_PRM_BPORT, vlan->getPortReferenceMode()) << device;
      std::vector<uint32_t> ports;
      for (int p = 0; p < vlan->getNumPorts(); p++)
         ports.push_back(vlan->getPort(p)->portId);
      seen[vlan->getVlanId()] = {vlan->getName(), ports};
   }
   return seen;
}

TEST(DLink, VlansFromTheStandardOrTheVendorTables)
{
   REQUIRE_SNMP_PEER();
   typedef std::map<int, std::pair<std::wstring, std::vector<uint32_t>>> Expected;
   bool isNull;
   EXPECT_EQ((Expected{{1, {L"default", {1, 2, 3, 4}}}, {20, {L"cameras", {16, 25}}}}), Vlans("dlink-dgs1210", &isNull));
   EXPECT_EQ((Expected{{5, {L"voice", {2}}}}), Vlans("dlink-des", &isNull));
   Expected standard = Vlans("dlink-dot1q", &isNull);
   ASSERT_EQ(1u, standard.size());
   EXPECT_EQ(7, standard.begin()->first);
   EXPECT_TRUE(Vlans("dlink-novlans", &isNull).empty());
   EXPECT_FALSE(isNull);
   EXPECT_TRUE(Vlans("dlink-mute", &isNull).empty());
   EXPECT_TRUE(isNull);
}
} // namespace

// The Avaya drivers on recorded devices: ratings and the facts each ERS
// family keeps on the node, BayStack and Passport port numbering, names,
// the management interface and derived MAC addresses, VLANs from their
// bitmaps and the routed VLAN interfaces, and the NTWS access points,
// radios and stations.
#include "avaya.h"
#include "driver-test-context.h"

#include <ovsrv-vlan.h>
#include <test-object.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace
{
typedef std::tuple<bool, uint32_t, uint32_t> Place; // physical, module, port

struct Read
{
   std::map<uint32_t, Place> places;
   std::map<uint32_t, std::wstring> names;
   std::map<std::wstring, InterfaceInfo *> byName;
   std::unique_ptr<InterfaceList> list;
};

Read Interfaces(NetworkDeviceDriver &driver, const char *device, NObject *node)
{
   auto transport = RecordedDevice(device);
   DriverTestContext context(transport.get());
   Read read;
   read.list.reset(driver.getInterfaces(&context, node, nullptr, true));
   for (int i = 0; read.list != nullptr && i < read.list->size(); i++)
   {
      InterfaceInfo *f = read.list->get(i);
      read.places[f->index] = {f->isPhysicalPort, f->location.module, f->location.port};
      read.names[f->index] = f->name;
      read.byName[f->name] = f;
   }
   return read;
}

TEST(Avaya, RatesAndRemembersTheModel)
{
   BayStackDriver baystack;
   PassportDriver passport;
   NtwsDriver ntws;
   struct Case
   {
      const wchar_t *oid;
      int baystack, passport, ntws;
   } cases[] = {
       {L".1.3.6.1.4.1.45.3.74.1", 127, 0, 0},
       {L".1.3.6.1.4.1.45.3", 127, 0, 0},
       {L".1.3.6.1.4.1.45", 0, 0, 0},
       {L".1.3.6.1.4.1.2272.30", 0, 127, 0},
       {L".1.3.6.1.4.1.45.6.1.3.1.9", 0, 0, 127},
   };
   for (const Case &c : cases)
   {
      SNMP_ObjectId oid = SNMP_ObjectId::parse(c.oid);
      EXPECT_EQ(c.baystack, baystack.isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.passport, passport.isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.ntws, ntws.isPotentialDevice(oid)) << c.oid;
   }
   EXPECT_STREQ(L"BAYSTACK", baystack.getName());
   EXPECT_STREQ(L"ERS8000", passport.getName());
   EXPECT_STREQ(L"NTWS", ntws.getName());

   DriverTestContext none;
   DriverData *data = nullptr;
   struct SlotCase
   {
      const wchar_t *oid;
      uint32_t slotSize;
   } slots[] = {{L".1.3.6.1.4.1.45.3.74.2", 128}, {L".1.3.6.1.4.1.45.3.65", 128}, {L".1.3.6.1.4.1.45.3.40.1", 32},
                {L".1.3.6.1.4.1.45.3.43", 32},     {L".1.3.6.1.4.1.45.3.71", 64}};
   for (const SlotCase &c : slots)
   {
      auto node = TestObject::create(3);
      baystack.analyzeDevice(&none, SNMP_ObjectId::parse(c.oid), node.get(), &data);
      EXPECT_EQ(c.slotSize, baystack.getSlotSize(node.get())) << c.oid;
      EXPECT_EQ(0u, node->getCustomAttributeAsUInt32(L".baystack.rapidCity.vlan", 9)) << c.oid; // no SNMP: 0
   }
   EXPECT_EQ(64u, static_cast<AvayaERSDriver &>(passport).getSlotSize(TestObject::create(3).get()));

   struct ModelCase
   {
      const wchar_t *oid;
      const wchar_t *is1600, *maxSlot;
   } models[] = {{L".1.3.6.1.4.1.2272.44", L"true", L"1"}, {L".1.3.6.1.4.1.2272.48", nullptr, L"6"},
                 {L".1.3.6.1.4.1.2272.34", nullptr, L"3"},  {L".1.3.6.1.4.1.2272.30", nullptr, nullptr},
                 {L".1.3.6.1.4.1.2272", nullptr, nullptr}};
   for (const ModelCase &c : models)
   {
      auto node = TestObject::create(4);
      passport.analyzeDevice(&none, SNMP_ObjectId::parse(c.oid), node.get(), &data);
      SharedString is1600 = node->getCustomAttribute(L".rapidCity.is1600");
      SharedString maxSlot = node->getCustomAttribute(L".rapidCity.maxSlot");
      EXPECT_STREQ(c.is1600, is1600.cstrOrNull()) << c.oid;
      EXPECT_STREQ(c.maxSlot, maxSlot.cstrOrNull()) << c.oid;
   }
   EXPECT_EQ(nullptr, data);
}

TEST(Avaya, BayStackPortNamesAsOperatorsKnowThem)
{
   struct Case
   {
      const wchar_t *name, *expected;
   } cases[] = {
       {L"BayStack 450-24T - Port 5", L"Port 5"},
       {L"Nortel Ethernet Switch 325-24G Module - 3", L"3"},
       {L"Ethernet Routing Switch - Unit 2 Port 4", L"Unit 2 Port 4"},
       {L"BayStack 470", L"BayStack 470"},
       {L"  uplink  ", L"uplink"},
   };
   for (const Case &c : cases)
      EXPECT_STREQ(c.expected, BayStackPortName(c.name).cstr()) << c.name;
}

TEST(Avaya, BayStackNumbersPortsBySlotSize)
{
   REQUIRE_SNMP_PEER();
   BayStackDriver driver;
   struct Case
   {
      const wchar_t *slotSize;
      std::map<uint32_t, Place> places;
   } cases[] = {
       {L"64", {{1, {true, 1, 1}}, {20, {true, 1, 20}}, {64, {true, 2, 0}}, {511, {true, 8, 63}}, {1000, {false, 0, 0}}}},
       {L"128", {{1, {true, 1, 1}}, {20, {true, 1, 20}}, {64, {true, 1, 64}}, {511, {true, 4, 127}}, {1000, {true, 8, 104}}}},
       {L"0", {{1, {true, 1, 1}}, {20, {true, 1, 20}}, {64, {true, 2, 0}}, {511, {true, 8, 63}}, {1000, {false, 0, 0}}}},
   };
   for (const Case &c : cases)
   {
      auto node = TestObject::create(5);
      node->setCustomAttribute(L".baystack.slotSize", SharedString(c.slotSize), 0, StateChange::IGNORE);
      Read read = Interfaces(driver, "avaya-baystack", node.get());
      for (const auto &expected : c.places)
         EXPECT_EQ(expected.second, read.places[expected.first]) << c.slotSize << L" ifIndex " << expected.first;
   }
}

TEST(Avaya, BayStackNamesManagementAndVlanInterfaces)
{
   REQUIRE_SNMP_PEER();
   BayStackDriver driver;
   auto node = TestObject::create(5);
   Read plain = Interfaces(driver, "avaya-baystack", node.get());
   EXPECT_EQ(L"Port 5", plain.names[1]);
   EXPECT_EQ(L"3", plain.names[20]);
   EXPECT_EQ(L"Unit 8", plain.names[511]);
   EXPECT_EQ(0u, plain.byName.count(L"Sales")); // no routing VLANs recorded yet

   ASSERT_EQ(1u, plain.byName.count(L"MGMT"));
   const InterfaceInfo *mgmt = plain.byName[L"MGMT"];
   EXPECT_EQ(0u, mgmt->index);
   EXPECT_EQ(1u, mgmt->type);
   ASSERT_EQ(1, mgmt->ipAddrList.size());
   EXPECT_STREQ(L"10.0.0.5", mgmt->ipAddrList.get(0).toString().cstr());
   EXPECT_EQ(24, mgmt->ipAddrList.get(0).getMaskBits());
   EXPECT_EQ(L"00:11:22:33:44:F0", MacText(mgmt->macAddr));
   EXPECT_EQ(L"00:11:22:33:44:04", MacText(plain.list->findByIfIndex(20)->macAddr)); // 0xF0 + 20, modulo 256
   EXPECT_EQ(L"02:00:00:00:00:09", MacText(plain.list->findByIfIndex(64)->macAddr)); // its own stays

   auto transport = RecordedDevice("avaya-baystack");
   DriverTestContext context(transport.get());
   DriverData *data = nullptr;
   driver.analyzeDevice(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.45.3.71"), node.get(), &data);
   EXPECT_EQ(1, node->getCustomAttributeAsInt32(L".baystack.rapidCity.vlan", 0));
   Read routed = Interfaces(driver, "avaya-baystack", node.get());
   ASSERT_EQ(1u, routed.byName.count(L"Sales"));
   const InterfaceInfo *sales = routed.byName[L"Sales"];
   EXPECT_EQ(2049u, sales->index);
   EXPECT_EQ(135u, sales->type);
   EXPECT_EQ(L"00:11:22:33:44:AA", MacText(sales->macAddr));
   ASSERT_EQ(1, sales->ipAddrList.size());
   EXPECT_EQ(16, sales->ipAddrList.get(0).getMaskBits());
   EXPECT_EQ(0u, routed.byName.count(L"Voice")); // no address of its ifIndex

   std::unique_ptr<VlanList> vlans(driver.getVlans(&context, node.get(), nullptr));
   ASSERT_NE(nullptr, vlans);
   ASSERT_EQ(2, vlans->size());
   const VlanInfo *vlan10 = vlans->findById(10);
   ASSERT_NE(nullptr, vlan10);
   EXPECT_STREQ(L"Sales", vlan10->getName());
   EXPECT_EQ(0, vlan10->getPortReferenceMode());
   ASSERT_EQ(2, vlan10->getNumPorts()); // 0x40 is port 1, 0x01 of the third byte port 23
   EXPECT_EQ(1u, vlan10->getPort(0)->portId);
   EXPECT_EQ(23u, vlan10->getPort(1)->portId);
   ASSERT_EQ(1, vlans->findById(20)->getNumPorts());
   EXPECT_EQ(0u, vlans->findById(20)->getPort(0)->portId);
}

TEST(Avaya, PassportNumbersSlotsOf64AndAlwaysAddsVlanInterfaces)
{
   REQUIRE_SNMP_PEER();
   PassportDriver driver;
   auto node = TestObject::create(6);
   Read chassis = Interfaces(driver, "avaya-passport", node.get());
   EXPECT_EQ((Place{false, 0, 0}), chassis.places[10]);
   EXPECT_EQ((Place{true, 1, 1}), chassis.places[64]);
   EXPECT_EQ((Place{true, 1, 64}), chassis.places[127]);
   EXPECT_EQ((Place{false, 0, 0}), chassis.places[704]); // slot 11
   // The VLAN walk stopped at its second row; the first row's interface stays.
   ASSERT_EQ(1u, chassis.byName.count(L"Default"));
   const InterfaceInfo *vlan = chassis.byName[L"Default"];
   EXPECT_EQ(2049u, vlan->index);
   ASSERT_EQ(1, vlan->ipAddrList.size());
   EXPECT_EQ(25, vlan->ipAddrList.get(0).getMaskBits());

   node->setCustomAttribute(L".rapidCity.is1600", SharedString(L"true"), 0, StateChange::IGNORE);
   node->setCustomAttribute(L".rapidCity.maxSlot", SharedString(L"1"), 0, StateChange::IGNORE);
   Read small = Interfaces(driver, "avaya-passport", node.get());
   EXPECT_EQ((Place{true, 0, 10}), small.places[10]);
   EXPECT_EQ((Place{true, 1, 1}), small.places[64]);

   auto transport = RecordedDevice("avaya-passport");
   DriverTestContext context(transport.get());
   EXPECT_EQ(nullptr, driver.getVlans(&context, node.get(), nullptr)); // a row without its name fails the list
}

TEST(Avaya, NtwsAccessPointsRadiosAndStations)
{
   NtwsDriver driver;
   DriverTestContext none;
   EXPECT_EQ(-1, driver.getClusterMode(&none, nullptr, nullptr));
   EXPECT_TRUE(driver.isWirelessController(&none, nullptr, nullptr));
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("avaya-ntws");
   DriverTestContext context(transport.get());
   EXPECT_TRUE(driver.isDeviceSupported(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.45.6.1.3.1.1")));
   auto other = RecordedDevice("avaya-passport");
   DriverTestContext otherContext(other.get());
   EXPECT_FALSE(driver.isDeviceSupported(&otherContext, SNMP_ObjectId::parse(L".1.3.6.1.4.1.45.6.1.3.1.1")));

   std::unique_ptr<ObjectArray<AccessPointInfo>> aps(driver.getAccessPoints(&context, nullptr, nullptr));
   ASSERT_NE(nullptr, aps);
   ASSERT_EQ(3, aps->size());
   const AccessPointInfo *bare = aps->get(0); // empty serial: the radio walk's prefix ends in 0
   EXPECT_STREQ(L"", bare->serial);
   EXPECT_EQ(4u, bare->index);
   EXPECT_STREQ(L"lobby", bare->name);
   ASSERT_EQ(1, bare->radioInterfaces.size());
   EXPECT_EQ(17, bare->radioInterfaces.get(0)->powerDBm);
   EXPECT_EQ(50, bare->radioInterfaces.get(0)->powerMW);

   const AccessPointInfo *ap = aps->get(1);
   EXPECT_EQ(9u, ap->index);
   EXPECT_STREQ(L"AB1", ap->serial);
   EXPECT_STREQ(L"hall", ap->name);
   EXPECT_STREQ(L"Avaya", ap->vendor);
   EXPECT_STREQ(L"WLA532", ap->model);
   EXPECT_EQ(AP_UP, ap->state);
   EXPECT_STREQ(L"10.2.0.8", ap->ipAddr.toString().cstr());
   EXPECT_STREQ(L"00:0B:86:00:00:02", ap->macAddr.toString().cstr());
   ASSERT_EQ(2, ap->radioInterfaces.size());
   const RadioInterfaceInfo *r1 = ap->radioInterfaces.get(0);
   const RadioInterfaceInfo *r2 = ap->radioInterfaces.get(1);
   EXPECT_STREQ(L"Radio1", r1->name);
   EXPECT_EQ(L"00:0B:86:20:00:01", MacText(r1->bssid));
   EXPECT_EQ(100, r1->powerMW); // 20 dBm
   EXPECT_EQ(11, r1->channel);
   EXPECT_EQ(0, r1->frequency);
   EXPECT_EQ(RADIO_BAND_UNKNOWN, r1->band);
   EXPECT_EQ(-3, r2->powerDBm);
   EXPECT_EQ(0, r2->powerMW); // 0.5 truncated

   const AccessPointInfo *pending = aps->get(2);
   EXPECT_EQ(AP_UNPROVISIONED, pending->state);
   EXPECT_EQ(0u, pending->index);
   EXPECT_STREQ(L"WLA321-new", pending->model);
   EXPECT_EQ(nullptr, pending->serial);
   EXPECT_FALSE(pending->ipAddr.isValid());

   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(driver.getWirelessStations(&context, nullptr, nullptr));
   ASSERT_NE(nullptr, stations);
   ASSERT_EQ(2, stations->size());
   const WirelessStationInfo *s = stations->get(0);
   EXPECT_EQ(L"02:00:00:00:00:01", MacText(s->macAddr));
   EXPECT_STREQ(L"10.9.0.11", s->ipAddr.toString().cstr());
   EXPECT_EQ(32, s->ipAddr.getMaskBits());
   EXPECT_EQ(100, s->vlan);
   EXPECT_EQ(2u, s->rfIndex);
   EXPECT_STREQ(L"corp", s->ssid);
   EXPECT_EQ(AP_MATCH_BY_RFINDEX, s->apMatchPolicy);
   EXPECT_EQ(1u, stations->get(1)->rfIndex);
}
} // namespace

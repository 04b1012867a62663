// The Cisco wireless controller drivers on recorded controllers: ratings
// and detection, the AireOS inventory, virtualization and cluster roles,
// access points from the 21-object GET with their radios' bands, their
// state, and the clients of both controller kinds.
#include "cisco.h"
#include "driver-test-context.h"

#include <test-object.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
TEST(CiscoWireless, RatesAndRecognisesControllers)
{
   CiscoWirelessControllerDriver wlc;
   CiscoC9800Driver c9800;
   struct Case
   {
      const wchar_t *oid;
      int wlc, c9800;
   } cases[] = {
       {L".1.3.6.1.4.1.14179.1.1.4.3", 128, 0},
       {L".1.3.6.1.4.1.9.1.2170", 128, 200},
       {L".1.3.6.1.4.1.14179", 128, 0},
       {L".1.3.6.1.4.1.1417", 0, 0},
   };
   for (const Case &c : cases)
   {
      SNMP_ObjectId oid = SNMP_ObjectId::parse(c.oid);
      EXPECT_EQ(c.wlc, wlc.isPotentialDevice(oid)) << c.oid;
      EXPECT_EQ(c.c9800, c9800.isPotentialDevice(oid)) << c.oid;
   }
   REQUIRE_SNMP_PEER();
   auto aireos = RecordedDevice("cisco-wlc");
   auto ios = RecordedDevice("cisco-c9800");
   DriverTestContext aireosContext(aireos.get()), iosContext(ios.get());
   SNMP_ObjectId oid = SNMP_ObjectId::parse(L".1.3.6.1.4.1.9.1.2170");
   EXPECT_TRUE(wlc.isDeviceSupported(&aireosContext, oid));
   EXPECT_FALSE(wlc.isDeviceSupported(&iosContext, oid));
   EXPECT_TRUE(c9800.isDeviceSupported(&iosContext, oid));
   EXPECT_FALSE(c9800.isDeviceSupported(&aireosContext, oid));

   VirtualizationType type = VTYPE_VIRTUAL_MACHINE;
   EXPECT_TRUE(wlc.getVirtualizationType(&aireosContext, nullptr, nullptr, &type));
   EXPECT_EQ(VTYPE_NONE, type);
   EXPECT_TRUE(c9800.getVirtualizationType(&iosContext, nullptr, nullptr, &type));
   EXPECT_EQ(VTYPE_VIRTUAL_MACHINE, type);
   EXPECT_EQ(1, wlc.getClusterMode(&aireosContext, nullptr, nullptr));
   EXPECT_EQ(0, c9800.getClusterMode(&iosContext, nullptr, nullptr)); // peer state 2
   EXPECT_EQ(0, wlc.getClusterMode(&iosContext, nullptr, nullptr));

   DeviceHardwareInfo hw = {};
   EXPECT_TRUE(wlc.getHardwareInformation(&aireosContext, nullptr, nullptr, &hw));
   EXPECT_STREQ(L"AIR-CT5520-K9", hw.productCode);
   EXPECT_STREQ(L"Cisco 5520 Wireless Controller", hw.productName);
   EXPECT_STREQ(L"8.10.151.0", hw.productVersion);
   EXPECT_STREQ(L"FCH2110V0AB", hw.serialNumber);
   EXPECT_STREQ(L"Cisco Systems Inc.", hw.vendor);
}

TEST(CiscoWireless, AccessPointsWithRadioBands)
{
   REQUIRE_SNMP_PEER();
   auto transport = RecordedDevice("cisco-wlc");
   DriverTestContext context(transport.get());
   CiscoWirelessControllerDriver driver;
   std::unique_ptr<ObjectArray<AccessPointInfo>> aps(driver.getAccessPoints(&context, nullptr, nullptr));
   ASSERT_NE(nullptr, aps);
   ASSERT_EQ(2, aps->size());
   const AccessPointInfo *ap1 = aps->get(0);
   EXPECT_STREQ(L"ap-1", ap1->name);
   EXPECT_STREQ(L"AIR-AP3802I", ap1->model);
   EXPECT_STREQ(L"FCW2201", ap1->serial);
   EXPECT_STREQ(L"10.3.0.21", ap1->ipAddr.toString().cstr());
   EXPECT_STREQ(L"00:11:22:33:44:00", ap1->macAddr.toString().cstr());
   EXPECT_EQ(AP_UP, ap1->state);
   std::vector<std::tuple<std::wstring, int, int, int>> radios;
   for (int i = 0; i < ap1->radioInterfaces.size(); i++)
   {
      const RadioInterfaceInfo *r = ap1->radioInterfaces.get(i);
      radios.push_back({r->name, r->index, r->band, r->channel});
   }
   EXPECT_EQ((std::vector<std::tuple<std::wstring, int, int, int>>{
                 {L"slot0", 0, RADIO_BAND_2_4_GHZ, 6}, {L"slot1", 1, RADIO_BAND_6_GHZ, 37}, {L"slot3", 3, RADIO_BAND_5_GHZ, 0}}),
             radios);
   EXPECT_EQ(2437, ap1->radioInterfaces.get(0)->frequency);
   EXPECT_EQ(0x55, ap1->radioInterfaces.get(0)->bssid[5]);

   const AccessPointInfo *ap2 = aps->get(1);
   EXPECT_EQ(AP_UNPROVISIONED, ap2->state);
   ASSERT_EQ(1, ap2->radioInterfaces.size());
   EXPECT_EQ(RADIO_BAND_5_GHZ, ap2->radioInterfaces.get(0)->band); // band code 7 without band type: the interface type

   EXPECT_EQ(AP_UP, driver.getAccessPointState(&context, nullptr, nullptr, 1, ap1->macAddr, ap1->ipAddr, ap1->radioInterfaces));
   EXPECT_EQ(AP_UNPROVISIONED, driver.getAccessPointState(&context, nullptr, nullptr, 2, ap2->macAddr, ap2->ipAddr, ap2->radioInterfaces));
   StructArray<RadioInterfaceInfo> none;
   EXPECT_EQ(AP_UNKNOWN, driver.getAccessPointState(&context, nullptr, nullptr, 1, ap1->macAddr, ap1->ipAddr, none));
}

typedef std::tuple<int, std::wstring, uint32_t, int, std::wstring> Client;

std::vector<Client> Clients(const ObjectArray<WirelessStationInfo> &stations)
{
   std::vector<Client> clients;
   for (int i = 0; i < stations.size(); i++)
   {
      const WirelessStationInfo *s = stations.get(i);
      EXPECT_EQ(AP_MATCH_BY_BSSID, s->apMatchPolicy);
      clients.push_back({s->macAddr[5], s->ipAddr.toString().cstr(), s->rfIndex, s->vlan, s->ssid});
   }
   return clients;
}

TEST(CiscoWireless, ClientsOfBothControllers)
{
   REQUIRE_SNMP_PEER();
   auto aireos = RecordedDevice("cisco-wlc");
   DriverTestContext aireosContext(aireos.get());
   std::unique_ptr<ObjectArray<WirelessStationInfo>> wlcClients(
       CiscoWirelessControllerDriver().getWirelessStations(&aireosContext, nullptr, nullptr));
   ASSERT_NE(nullptr, wlcClients);
   EXPECT_EQ((std::vector<Client>{{1, L"10.9.0.5", 1, 20, L"corp"}}), Clients(*wlcClients));
   EXPECT_EQ(0x55, wlcClients->get(0)->bssid[5]);

   auto ios = RecordedDevice("cisco-c9800");
   DriverTestContext iosContext(ios.get());
   auto node = TestObject::create(8);
   std::unique_ptr<ObjectArray<WirelessStationInfo>> c9800Clients(CiscoC9800Driver().getWirelessStations(&iosContext, node.get(), nullptr));
   ASSERT_NE(nullptr, c9800Clients);
   EXPECT_EQ((std::vector<Client>{{1, L"10.8.0.1", 1, 30, L"guest"},
                                  {2, L"10.8.0.2", 0, 30, L"guest"},
                                  {3, L"10.8.0.3", 2, 30, L"guest"},
                                  {5, L"10.8.0.5", 1, 30, L"guest"}}), // an access point without radios in the map
             Clients(*c9800Clients));
   EXPECT_EQ(54000u, c9800Clients->get(0)->txRate);
}
} // namespace

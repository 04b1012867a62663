// Layer-2 bodies against the 16-port switch of the snmpd fixture tables
// (scripts/snmpd-fixtures/bridge.tbl and ieee8021-pae.tbl).
#include "ndd-test-fixture.h"

#include <ovsrv-arp-cache.h>
#include <ovsrv-vlan.h>

#include <vector>

namespace
{
// Makes the driver take the port column of the forwarding table as an interface index; the plain
// driver takes it as a bridge port.
class IfIndexFdbDriver : public NetworkDeviceDriver
{
 public:
   bool isFdbUsingIfIndex(const NObject *, DriverData *) override { return true; }
};

// One line of text per entry lets a whole table be compared at once, and a mismatch prints every
// field.
std::string FdbText(const ForwardingDatabaseEntry &e)
{
   return std::to_string(e.bridgePort) + " " + Narrow(e.macAddr.toString().cstr()) + " vlan " + std::to_string(e.vlanId) + " type " +
          std::to_string(e.type) + " if " + std::to_string(e.ifIndex);
}
} // namespace

using Layer2Test = GenericDriverTest;

// Current egress rows exist, so the static egress lists (VLAN 1: ports 1-4) stay unread.
TEST_F(Layer2Test, VlansTakeCurrentMembership)
{
   std::unique_ptr<VlanList> vlans(driver.getVlans(context.get(), node.get(), nullptr));
   ASSERT_NE(nullptr, vlans);
   // VLAN 1 is expected with ports 1 and 16, which differs from its static list, so the result
   // shows which table was used. Port 16 is the lowest bit of the second octet in a port bitmap,
   // which tests the far end of the decoding.
   struct Expected
   {
      int id;
      const wchar_t *name;
      std::vector<uint32_t> ports;
   } expected[] = {{1, L"default", {1, 16}}, {10, L"users", {2, 3}}, {20, L"voice", {3, 16}}};
   // Stops the test on a mismatch, because the loop uses the list's size to index the expected
   // rows.
   ASSERT_EQ(3, vlans->size());
   for (int i = 0; i < vlans->size(); i++)
   {
      const VlanInfo *vlan = vlans->get(i);
      SCOPED_TRACE(vlan->getVlanId());
      EXPECT_EQ(expected[i].id, vlan->getVlanId());
      EXPECT_STREQ(expected[i].name, vlan->getName());
      // The ports are bridge port numbers such as 16, not interface indexes such as 1016.
      EXPECT_EQ(VLAN_PRM_BPORT, vlan->getPortReferenceMode());
      std::vector<uint32_t> ports;
      for (int p = 0; p < vlan->getNumPorts(); p++)
      {
         ports.push_back(vlan->getPort(p)->portId);
         EXPECT_TRUE(vlan->getPort(p)->flag) << "every current egress port, untagged or not";
      }
      EXPECT_EQ(expected[i].ports, ports);
   }
}

TEST_F(Layer2Test, BridgePortsMapToInterfaces)
{
   std::unique_ptr<StructArray<BridgePort>> ports(driver.getBridgePorts(context.get(), node.get(), nullptr));
   ASSERT_NE(nullptr, ports);
   std::vector<std::pair<uint32_t, uint32_t>> read;
   for (int i = 0; i < ports->size(); i++)
      read.emplace_back(ports->get(i)->portNumber, ports->get(i)->ifIndex);
   // Numbers jump from 3 to 16, so a port number must come from the row itself and cannot be
   // replaced by its position in the list.
   EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{1, 1001}, {2, 1002}, {3, 1003}, {16, 1016}}), read);
}

// Invalid entries, the bridge's own addresses and port 0 are left out.
TEST_F(Layer2Test, ForwardingDatabaseFromBothTables)
{
   IfIndexFdbDriver ifIndexDriver;
   // The cast gives both list elements the same pointer type, which the braced list needs.
   for (NetworkDeviceDriver *d : {&driver, static_cast<NetworkDeviceDriver *>(&ifIndexDriver)})
   {
      bool byIfIndex = (d == &ifIndexDriver);
      SCOPED_TRACE(byIfIndex ? "ifIndex" : "bridge port");
      std::unique_ptr<StructArray<ForwardingDatabaseEntry>> fdb(d->getForwardingDatabase(context.get(), node.get(), nullptr));
      ASSERT_NE(nullptr, fdb);
      std::vector<std::string> read;
      for (int i = 0; i < fdb->size(); i++)
         read.push_back(FdbText(*fdb->get(i)));
      // The port number is the same for both drivers; only the interface differs. Port 3 gives "if
      // 3" when the column is an interface index and "if 0" when it is a bridge port.
      auto row = [byIfIndex](uint32_t port, const char *mac, int vlan, int type)
      {
         return std::to_string(port) + " " + mac + " vlan " + std::to_string(vlan) + " type " + std::to_string(type) + " if " +
                std::to_string(byIfIndex ? port : 0);
      };
      // Order counts as well: the rows from VLANs 1, 10 and 20 come first, followed by three rows
      // that all carry VLAN 1.
      EXPECT_EQ((std::vector<std::string>{row(1, "02:00:00:00:02:01", 1, 3), row(3, "02:00:00:00:02:03", 10, 6),
                                          row(16, "02:00:00:00:02:06", 20, 5), row(1, "02:00:00:00:01:01", 1, 3),
                                          row(2, "02:00:00:00:01:02", 1, 5), row(16, "02:00:00:00:01:05", 1, 1)}),
                read);
   }
}

TEST_F(Layer2Test, PortAccessControlState)
{
   EXPECT_TRUE(driver.is8021xSupported(context.get(), node.get(), nullptr));
   struct
   {
      uint32_t port;
      int pae, backend;
   } cases[] = {{1, 5, 6}, {2, 7, 4}, {3, 9, 6}, {9, 0, 0}};
   for (const auto &c : cases)
   {
      // Starting at -1 shows that the zeros expected for port 9 are written by the driver and not
      // left over.
      int pae = -1, backend = -1;
      driver.get8021xPortState(context.get(), node.get(), nullptr, c.port, &pae, &backend);
      EXPECT_EQ(c.pae, pae) << c.port;
      EXPECT_EQ(c.backend, backend) << c.port;
   }
}

// The agent's own neighbour table: whatever snmpwalk shows, or no cache when it is empty.
TEST_F(Layer2Test, ArpCacheMatchesWhatSnmpwalkShows)
{
   // Hex output is asked for because snmpwalk could otherwise print some addresses as text.
   auto rows = Snmpwalk("1.3.6.1.2.1.4.35.1.4", "-Ox");
   std::shared_ptr<ArpCache> cache = driver.getArpCache(context.get(), nullptr);
   if (rows.empty())
   {
      EXPECT_EQ(nullptr, cache);
      return;
   }
   ASSERT_NE(nullptr, cache);
   std::map<std::string, std::string> read;
   for (int i = 0; i < cache->size(); i++)
   {
      const ArpEntry *e = cache->get(i);
      // Hyphens turn into spaces to match the hex bytes as snmpwalk prints them.
      std::string mac = Narrow(e->macAddr.toString(MacAddressNotation::HYPHEN_SEPARATED).cstr());
      std::replace(mac.begin(), mac.end(), '-', ' ');
      // ipNetToPhysicalTable index: ifIndex, type, length, address bytes.
      std::string address = Narrow(e->ipAddr.toString().cstr());
      std::string key = std::to_string(e->ifIndex) + ((e->ipAddr.getFamily() == AF_INET) ? ".1.4." + address : "");
      read[key] = mac;
   }
   for (const auto &[index, mac] : rows)
   {
      if (index.find(".1.4.") != std::string::npos)
      {
         // A row that the cache lacks reads as empty text through operator[] and so fails here.
         EXPECT_EQ(mac, read[index]) << index;
      }
   }
}

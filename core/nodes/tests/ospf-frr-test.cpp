// OSPF as three routers running Debian's frr report it: each router a
// network namespace with zebra, ospfd and snmpd (ospfd's OSPF-MIB reaching
// snmpd over AgentX), the backbone between r1 and r2, area 1 between r2 and
// r3, and area 2 behind r3 joined to the backbone by a virtual link through
// area 1. The areas and neighbours the topology poll reads over SNMP match
// what vtysh shows, and the OSPF map from r1 joins the three routers.
#include <ovcore-nodes-ospf.h>
#include "topology-fixture.h"

#include <network-namespace.h>

#include <ovcore-topology-map-objects.h>
#include <ovcore-topology-ospf.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

namespace
{
// Started by full path, not looked up in PATH. SetUp checks only OSPFD for being executable; a
// ZEBRA that cannot run shows up as start() returning false.
const char *const OSPFD = "/usr/lib/frr/ospfd";
const char *const ZEBRA = "/usr/lib/frr/zebra";

// The stream is a temporary, so the text is flushed and the file closed before the call returns,
// and a daemon started next reads it whole. An existing file is overwritten.
void WriteFile(const std::string &path, const std::string &text)
{
   std::ofstream(path) << text;
}

// A row of "show ip ospf neighbor": router ID, state, address, interface.
struct VtyNeighbor
{
   std::string routerId;
   std::string state;
   std::string address;
   std::string interfaceName;
   // rfind with position 0 can match only at the start, so this is a prefix test: "VLINK0" is
   // virtual, "o12..." is not.
   bool isVirtual() const { return interfaceName.rfind("VLINK", 0) == 0; }
};

// One router: its namespace, reachable from this host, and its daemons,
// each file in a folder of its own.
class FrrRouter
{
 public:
   // The folder is open to all users because zebra and ospfd run as frr (see start()) and put
   // their sockets, pid files and logs there.
   FrrRouter(int n, const std::string &folder)
       : m_name("r" + std::to_string(n)), m_namespace("or" + std::to_string(n), PeerNetwork(n - 1, 3)), m_folder(folder + "/" + m_name)
   {
      RunQuietly("mkdir -p " + m_folder + " && chmod 777 " + m_folder);
   }
   // Stops the daemons while the namespace member still exists. The pid files must still be there,
   // so the folder may be removed only after the routers are destroyed.
   ~FrrRouter()
   {
      for (const char *daemon : {"ospfd", "zebra", "snmpd"})
      {
         std::ifstream pidFile(m_folder + "/" + daemon + ".pid");
         pid_t pid = 0;
         // A missing or empty pid file fails the extraction and is skipped. The test for a
         // positive number matters because kill() with 0 or a negative pid signals whole process
         // groups.
         if ((pidFile >> pid) && (pid > 0))
            kill(pid, SIGTERM);
      }
   }

   NetworkNamespace &ns() { return m_namespace; }
   const std::string &name() const { return m_name; }

   // ospfConfig: the "router ospf" section's lines.
   bool start(int routerNumber, const std::string &ospfConfig)
   {
      m_namespace.run("ip link set lo up");
      // snmpd opens this socket as AgentX master and ospfd connects to it as subagent, so both
      // configurations must name the same path. Its 0777 permissions let ospfd in although it runs
      // as frr.
      std::string agentx = m_folder + "/agentx";
      char address[64];
      WriteFile(m_folder + "/snmpd.conf",
                "master agentx\nagentXSocket unix:" + agentx +
                    "\nagentXPerms 0777 0777\nrocommunity public\nagentaddress udp:" + m_namespace.farEnd().toStringA(address) + ":161\n");
      // ospfd's AgentX side reads the socket from the net-snmp file named after the daemon suite.
      WriteFile(m_folder + "/frr.conf", "agentXSocket unix:" + agentx + "\n");
      WriteFile(m_folder + "/zebra.conf", "");
      WriteFile(m_folder + "/ospfd.conf",
                "agentx\nrouter ospf\n ospf router-id 10.77.0." + std::to_string(routerNumber) + "\n" + ospfConfig);
      // Both frr daemons get the same -z socket, through which ospfd reaches zebra. The vty socket
      // folder is the one vtysh() passes, and -d puts the daemon in the background so that the
      // command returns.
      std::string common = " -d -u frr -g frr -z " + m_folder + "/zserv.api --vty_socket " + m_folder;
      // The order matters: snmpd provides the AgentX socket and zebra the zserv socket before
      // ospfd looks for them. The first command to fail ends the chain and gives false.
      // SNMPCONFPATH points the SNMP library inside ospfd at this folder, where frr.conf lies.
      return m_namespace.run("snmpd -C -c " + m_folder + "/snmpd.conf -p " + m_folder + "/snmpd.pid -Lf " + m_folder + "/snmpd.log") &&
             m_namespace.run(std::string(ZEBRA) + common + " -f " + m_folder + "/zebra.conf -i " + m_folder +
                             "/zebra.pid --log file:" + m_folder + "/zebra.log") &&
             RunQuietly("SNMPCONFPATH=" + m_folder + " ip netns exec " + m_namespace.name() + " " + OSPFD + common + " -M snmp -f " +
                        m_folder + "/ospfd.conf -i " + m_folder + "/ospfd.pid --log file:" + m_folder + "/ospfd.log");
   }

   // The command is wrapped in single quotes for the shell, so it must not contain one itself.
   std::string vtysh(const std::string &command) const
   {
      return OutputOf("ip netns exec " + m_namespace.name() + " vtysh --vty_socket " + m_folder + " -c '" + command + "'");
   }

   std::vector<VtyNeighbor> neighbors() const
   {
      std::vector<VtyNeighbor> rows;
      std::istringstream lines(vtysh("show ip ospf neighbor"));
      std::string line;
      while (std::getline(lines, line))
      {
         std::istringstream words(line);
         std::vector<std::string> tokens;
         for (std::string word; words >> word;)
            tokens.push_back(word);
         // Drops blank lines, the heading row and anything else too short to be a neighbour.
         if ((tokens.size() < 9) || (tokens[0] == "Neighbor"))
            continue;
         // Address and interface are counted from the end of the row, so an extra time column in
         // the middle does not shift them. With ten words they are words 5 and 6, counting from 0.
         // The interface is printed as "name:address" and cut at the colon; without a colon the
         // whole word stays.
         std::string interfaceName = tokens[tokens.size() - 4];
         rows.push_back(VtyNeighbor{tokens[0], tokens[2], tokens[tokens.size() - 5], interfaceName.substr(0, interfaceName.find(':'))});
      }
      return rows;
   }

   std::set<std::string> areas() const
   {
      std::set<std::string> ids;
      std::istringstream lines(vtysh("show ip ospf"));
      std::string line;
      while (std::getline(lines, line))
      {
         size_t at = line.find("Area ID: ");
         if (at != std::string::npos)
         {
            std::istringstream rest(line.substr(at + 9));
            std::string id;
            rest >> id;
            ids.insert(id);
         }
      }
      return ids;
   }

 private:
   // Members are initialised in this order: m_folder is built from m_name, so the name has to stay
   // ahead of it.
   std::string m_name;
   NetworkNamespace m_namespace;
   std::string m_folder;
};

std::string Dotted(uint32_t value)
{
   char text[64];
   return InetAddress(value).toStringA(text);
}

std::string Dotted(const InetAddress &address)
{
   char text[64];
   return address.toStringA(text);
}

std::wstring Text(const String &text)
{
   return text.isEmpty() ? std::wstring() : std::wstring(text.cstr());
}

const char *const STARTED = "snmpd, zebra or ospfd did not start (they run as the frr user that Debian's frr package makes)";

// Starts with a line break because it is appended straight after "interface <name>". OSPF
// neighbours must agree on both intervals, so each end of a link gets this text, and the virtual
// link repeats the same 1 and 4 seconds. Short intervals bring the adjacencies up sooner than the
// usual 10 and 40.
const char *const FAST_HELLO = "\n ip ospf hello-interval 1\n ip ospf dead-interval 4\n";

class OspfFrrTest : public ReconcileTest
{
 protected:
   void SetUp() override
   {
      ReconcileTest::SetUp();
      // A failed ASSERT in the base SetUp returns only from that function, so this one has to stop
      // by itself.
      if (HasFatalFailure())
         return;
      ASSERT_EQ(access(OSPFD, X_OK), 0) << "frr is not installed (scripts/setup-debian.sh installs frr and frr-snmp)";
      ASSERT_EQ(access("/usr/lib/x86_64-linux-gnu/frr/modules/ospfd_snmp.so", R_OK), 0) << "frr-snmp is not installed";
      // The process ID keeps test processes running at the same time out of each other's folders.
      m_folder = "/tmp/ovospf-" + std::to_string(getpid());
      RunQuietly("rm -rf " + m_folder + " && mkdir -p " + m_folder);
      for (int n = 1; n <= 3; n++)
      {
         routers.push_back(std::make_unique<FrrRouter>(n, m_folder));
         ASSERT_TRUE(routers.back()->ns().unavailable().empty()) << routers.back()->ns().unavailable();
      }
      backbone = std::make_unique<NamespaceLink>(routers[0]->ns(), routers[1]->ns(), "o12", 0x0A4D0C00);
      transit = std::make_unique<NamespaceLink>(routers[1]->ns(), routers[2]->ns(), "o23", 0x0A4D1700);
      ASSERT_TRUE(backbone->unavailable().empty()) << backbone->unavailable();
      ASSERT_TRUE(transit->unavailable().empty()) << transit->unavailable();
      // Area 2 lies on a veth pair inside r3 alone.
      std::string stub = "o3s" + std::to_string(getpid()), stubPeer = "o3t" + std::to_string(getpid());
      // Both ends are brought up because a veth interface has carrier only while its peer is up.
      // No router sits on the other end, so area 2 adds no neighbour to r3's table.
      ASSERT_TRUE(routers[2]->ns().run("ip link add " + stub + " type veth peer name " + stubPeer) &&
                  routers[2]->ns().run("ip addr add 10.77.3.1/24 dev " + stub) && routers[2]->ns().run("ip link set " + stubPeer + " up") &&
                  routers[2]->ns().run("ip link set " + stub + " up"));

      auto hello = [](const std::string &name) { return "interface " + name + FAST_HELLO; };
      const char *vlinkTiming = " hello-interval 1 dead-interval 4\n";
      ASSERT_TRUE(routers[0]->start(1, " network 10.77.12.0/30 area 0\n" + hello(backbone->interfaceInA()))) << STARTED;
      ASSERT_TRUE(routers[1]->start(2, " network 10.77.12.0/30 area 0\n network 10.77.23.0/30 area 1\n area 1 virtual-link 10.77.0.3" +
                                           std::string(vlinkTiming) + hello(backbone->interfaceInB()) + hello(transit->interfaceInA())))
          << STARTED;
      ASSERT_TRUE(routers[2]->start(3, " network 10.77.23.0/30 area 1\n network 10.77.3.0/24 area 2\n area 1 virtual-link 10.77.0.2" +
                                           std::string(vlinkTiming) + hello(transit->interfaceInB())))
          << STARTED;

      r1 = routerNode(*routers[0], {{1, backbone->addressInA()}});
      r2 = routerNode(*routers[1], {{1, backbone->addressInB()}, {2, transit->addressInA()}});
      r3 = routerNode(*routers[2], {{1, transit->addressInB()}, {2, InetAddress(0x0A4D0301, 24)}});
   }

   // The routers go first, since their destructors read the pid files in the folder removed next.
   void TearDown() override
   {
      routers.clear();
      RunQuietly("rm -rf " + m_folder);
      ReconcileTest::TearDown();
   }

   // The node's primary address is the namespace's end facing this host, where snmpd listens on
   // port 161; the OSPF addresses appear only on its interfaces. Capabilities are set by hand, as
   // the test runs topology polls only.
   std::shared_ptr<TopologyNode> routerNode(FrrRouter &router, std::vector<std::pair<uint32_t, InetAddress>> interfaces)
   {
      auto node =
          Insert(std::make_shared<TopologyNode>(std::wstring(router.name().begin(), router.name().end()).c_str(), router.ns().farEnd(), 0));
      node->setSnmpPort(161);
      node->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      node->setCapabilities(NC_IS_SNMP | NC_IS_OSPF | NC_IS_ROUTER);
      for (const auto &[ifIndex, address] : interfaces)
      {
         InetAddressList addresses;
         addresses.add(address);
         std::wstring name = std::wstring(node->getName()) + L"-if" + std::to_wstring(ifIndex);
         auto iface = std::make_shared<Interface>(name.c_str(), name.c_str(), name.c_str(), ifIndex, addresses, 6, 0);
         NetObj::linkObjects(node, iface);
         Insert(iface);
      }
      return node;
   }

   void topologyPoll(const std::shared_ptr<TopologyNode> &node)
   {
      PollerInfo poller(PollType::TOPOLOGY, node);
      node->topologyPoll(&poller, &log, 1);
   }

   // Every adjacency, virtual ones included, has come up, as vtysh shows it.
   bool converged() const
   {
      // r1 sees r2; r2 sees r1, r3 and r3 again over the virtual link; r3 sees r2 twice in the
      // same way. The count is needed because a neighbour not yet heard has no row, and an empty
      // table would otherwise pass as all Full.
      const size_t expected[] = {1, 3, 2};
      for (size_t i = 0; i < routers.size(); i++)
      {
         std::vector<VtyNeighbor> rows = routers[i]->neighbors();
         if (rows.size() != expected[i])
            return false;
         // The state may carry a role, as in "Full/DR", so only its start is compared.
         for (const VtyNeighbor &row : rows)
            if (row.state.rfind("Full", 0) != 0)
               return false;
      }
      return true;
   }

   // The neighbours vtysh lists beside those the node's poll kept, both
   // as "router-id address virtual", over the tables ospfd serves.
   static std::pair<std::multiset<std::string>, std::multiset<std::string>> compare(const FrrRouter &router, const Node &node,
                                                                                    bool withVirtual)
   {
      // Multisets, so a neighbour listed twice on one side and once on the other is a difference.
      // vtysh's rows are not filtered by state here, because converged() has already required Full
      // of them.
      std::multiset<std::string> shown, polled;
      for (const VtyNeighbor &row : router.neighbors())
         if (withVirtual || !row.isVirtual())
            shown.insert(row.routerId + " " + row.address + (row.isVirtual() ? " virtual" : ""));
      for (const OSPFNeighbor &neighbor : node.getOspfNeighbors())
         if (neighbor.state == 8)
            polled.insert(Dotted(neighbor.routerId) + " " + Dotted(neighbor.ipAddress) + (neighbor.isVirtual ? " virtual" : ""));
      return {shown, polled};
   }

   std::string m_folder;
   std::vector<std::unique_ptr<FrrRouter>> routers;
   std::unique_ptr<NamespaceLink> backbone, transit;
   std::shared_ptr<TopologyNode> r1, r2, r3;
};
} // namespace

TEST_F(OspfFrrTest, PolledAreasAndNeighboursMatchTheRoutersAndJoinTheMap)
{
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
   while (!converged() && (std::chrono::steady_clock::now() < deadline))
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
   // Asked once more after the loop, so routers that converge just at the deadline still pass. On
   // failure all three neighbour tables are printed.
   ASSERT_TRUE(converged()) << routers[0]->vtysh("show ip ospf neighbor") << routers[1]->vtysh("show ip ospf neighbor")
                            << routers[2]->vtysh("show ip ospf neighbor");

   // ospfd serves no ospfVirtNbrTable rows: the virtual adjacency is
   // compared only where the agent reports one.
   std::shared_ptr<TopologyNode> nodes[] = {r1, r2, r3};
   for (size_t i = 0; i < 3; i++)
   {
      std::pair<std::multiset<std::string>, std::multiset<std::string>> seen;
      // ospfd's tables may reach snmpd later than vtysh shows them, so the poll is repeated until
      // both sides agree. After 30 seconds the last comparison is left in seen for the EXPECT
      // below to report.
      for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30); std::chrono::steady_clock::now() < until;)
      {
         topologyPoll(nodes[i]);
         bool withVirtual = false;
         for (const OSPFNeighbor &neighbor : nodes[i]->getOspfNeighbors())
            withVirtual = withVirtual || neighbor.isVirtual;
         seen = compare(*routers[i], *nodes[i], withVirtual);
         if (seen.first == seen.second)
            break;
         std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
      EXPECT_EQ(seen.first, seen.second) << routers[i]->name();
      std::set<std::string> polledAreas;
      for (const OSPFArea &area : nodes[i]->getOspfAreas())
         polledAreas.insert(Dotted(area.areaId));
      EXPECT_EQ(polledAreas, routers[i]->areas()) << routers[i]->name();
   }
   // r2 has a neighbour on each link, so this covers finding both r1 and r3 from their polled
   // addresses.
   for (const OSPFNeighbor &neighbor : r2->getOspfNeighbors())
      if (!neighbor.isVirtual)
         EXPECT_NE(neighbor.nodeId, 0u) << Dotted(neighbor.ipAddress) << " belongs to a node";

   std::shared_ptr<NetworkMapObjectList> map = BuildOSPFTopology(r1, nullptr, 5);
   ASSERT_NE(map, nullptr);
   std::set<uint32_t> objects;
   for (int i = 0; i < map->getObjects().size(); i++)
      objects.insert(map->getObjects().get(i));
   // r1 has no link to r3, so r3's presence shows that the walk went on through r2's neighbours.
   EXPECT_EQ(objects, (std::set<uint32_t>{r1->getId(), r2->getId(), r3->getId()}));
   std::set<std::wstring> links;
   for (const ObjLink &link : map->getLinks())
   {
      if (link.type != LINK_TYPE_NORMAL)
         continue;
      // A link may be stored from either end, so its ends are put in order of object ID. The
      // expected texts count on IDs rising in the order SetUp inserted r1, r2 and r3.
      bool forward = link.object1 < link.object2;
      std::wstring port1 = Text(forward ? link.connectorName1 : link.connectorName2);
      std::wstring port2 = Text(forward ? link.connectorName2 : link.connectorName1);
      links.insert(port1 + L" " + port2 + L" " + Text(link.name));
   }
   // Each link is named after its area. The virtual link must add no normal link of its own, or
   // the set would hold a third text.
   EXPECT_EQ(links, (std::set<std::wstring>{L"r1-if1 r2-if1 0.0.0.0", L"r2-if2 r3-if1 0.0.0.1"}));
}

// A device reached through an agent: the generic driver bodies over a proxy
// transport read the same interfaces and layer-2 tables as over a direct one.
#include "agent-test-fixture.h"
#include "snmp-peer.h"
#include <ovsrv-snmp-device-context.h>

#include <ovsrv-nobject.h>
#include <ovsrv-snmp-proxy-transport.h>

#include <set>
#include <string>
#include <vector>

namespace
{
std::vector<std::wstring> InterfaceLines(const InterfaceList &ifList)
{
   std::vector<std::wstring> lines;
   for (int i = 0; i < ifList.size(); i++)
   {
      const InterfaceInfo *iface = ifList.get(i);
      std::wstring line =
          std::to_wstring(iface->index) + L" " + iface->name + L" " + iface->description + L" " + std::to_wstring(iface->speed);
      for (int a = 0; a < iface->ipAddrList.size(); a++)
         line += L" " + std::wstring(iface->ipAddrList.get(a).toString().cstr()) + L"/" +
                 std::to_wstring(iface->ipAddrList.get(a).getMaskBits());
      lines.push_back(line);
   }
   return lines;
}

// The lines of the first list that the second holds too, in the first's order.
std::vector<std::wstring> LinesInBoth(const std::vector<std::wstring> &first, const std::vector<std::wstring> &second)
{
   std::set<std::wstring> held(second.begin(), second.end());
   std::vector<std::wstring> both;
   for (const std::wstring &line : first)
      if (held.count(line) != 0)
         both.push_back(line);
   return both;
}

std::vector<std::wstring> FdbLines(const StructArray<ForwardingDatabaseEntry> &fdb)
{
   std::vector<std::wstring> lines;
   for (int i = 0; i < fdb.size(); i++)
      lines.push_back(std::to_wstring(fdb.get(i)->bridgePort) + L" " + fdb.get(i)->macAddr.toString().cstr() + L" " +
                      std::to_wstring(fdb.get(i)->vlanId));
   return lines;
}
} // namespace

using NddThroughAgentTest = AgentLinkTest;

TEST_F(NddThroughAgentTest, ProxyReadsWhatDirectReads)
{
   REQUIRE_SNMP_PEER();
   startAgent();
   std::shared_ptr<AgentConnection> connection = connectToAgent();
   ASSERT_TRUE(connection->isConnected());
   SNMP_ProxyTransport proxy(connection, InetAddress::LOOPBACK, SnmpPeer::get().agentPort());
   proxy.setSnmpVersion(SNMP_VERSION_2C);
   proxy.setSecurityContext(new SNMP_SecurityContext("public"));
   auto direct = SnmpPeer::get().community(SNMP_VERSION_2C);
   SnmpDeviceContext throughAgent(&proxy), directly(direct.get());
   NetworkDeviceDriver driver;
   auto node = std::make_shared<NObject>();

   // The agent serves the machine's interfaces, which other tests add,
   // address and remove meanwhile: the proxy's read is held to those that
   // stood still from a direct read before it to one after it.
   std::unique_ptr<InterfaceList> before(driver.getInterfaces(&directly, node.get(), nullptr, true));
   std::unique_ptr<InterfaceList> read(driver.getInterfaces(&throughAgent, node.get(), nullptr, true));
   std::unique_ptr<InterfaceList> after(driver.getInterfaces(&directly, node.get(), nullptr, true));
   ASSERT_NE(nullptr, before);
   ASSERT_NE(nullptr, read);
   ASSERT_NE(nullptr, after);
   std::vector<std::wstring> stable = LinesInBoth(InterfaceLines(*before), InterfaceLines(*after));
   ASSERT_FALSE(stable.empty());
   EXPECT_EQ(stable, LinesInBoth(stable, InterfaceLines(*read)));

   std::unique_ptr<StructArray<ForwardingDatabaseEntry>> expectedFdb(driver.getForwardingDatabase(&directly, node.get(), nullptr));
   std::unique_ptr<StructArray<ForwardingDatabaseEntry>> fdb(driver.getForwardingDatabase(&throughAgent, node.get(), nullptr));
   ASSERT_NE(nullptr, expectedFdb);
   ASSERT_NE(nullptr, fdb);
   EXPECT_EQ(FdbLines(*expectedFdb), FdbLines(*fdb));
   EXPECT_TRUE(driver.is8021xSupported(&throughAgent, node.get(), nullptr));
}

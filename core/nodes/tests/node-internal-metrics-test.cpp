// What a node answers of itself and for clients: its internal metrics by
// name and condition, the ICMP collectors the arguments name (and an
// interface reads through its node), the access
// points it controls, the reads a client may make under each right (the
// test agent and snmpd as sources), and instance lists from agent tables.
#include "node-read-fixture.h"
#include "snmp-peer.h"
#include "test-agent.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-classes-wirelessdomain.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-nodes-networkservice.h>

#include <ovcp-codes.h>
#include <ovrcc.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovtable.h>

#include <map>
#include <string>

namespace
{
// Linking makes the child reachable from the node, so a metric argument such as "ssh" or "eth0"
// can be matched against the child's name. The name is set before the child is inserted and
// linked, so nothing sees it under another one.
template <typename T> std::shared_ptr<T> NamedChildOf(const std::shared_ptr<Node> &node, std::shared_ptr<T> child, const wchar_t *name)
{
   child->setName(name);
   Insert(child);
   NetObj::linkObjects(node, child);
   return child;
}

// The node pointers are borrowed: the shared pointers in the test body must outlive the list of
// cases.
struct MetricCase
{
   const char *what;
   Node *node;
   const wchar_t *name;
   DataCollectionError rc;
   const wchar_t *value; // null: any text
};

// Each case gets a fresh buffer, so no text carries over from the case before. A null value leaves
// the text unchecked, which suits refusals and values that vary between runs.
void ExpectMetrics(std::initializer_list<MetricCase> cases)
{
   for (const MetricCase &c : cases)
   {
      // The marker text makes a call that reports success without writing anything fail the
      // comparison below.
      wchar_t buffer[256] = L"untouched";
      EXPECT_EQ(c.node->getInternalMetric(c.name, buffer, 256), c.rc) << c.what;
      if (c.value != nullptr)
         EXPECT_STREQ(buffer, c.value) << c.what;
   }
}
} // namespace

TEST_F(NodeReadTest, InternalMetricsAnswerTheirNamesOnlyWhereTheirConditionHolds)
{
   // With no capabilities, this node shows which metrics depend only on its own counters: two trap
   // increments must read back as 2 and 42 bytes as 42, while syslog, never raised, stays 0.
   auto plain = nodeWith(L"plain", 0);
   plain->incSnmpTrapCount();
   plain->incSnmpTrapCount();
   plain->addAgentBytesSent(42);
   // No poll of the service runs here, so its response time reads 0, and the only service name the
   // node can answer for is "ssh".
   NamedChildOf(plain, std::make_shared<NetworkService>(0, 6, 22, nullptr, nullptr, plain, 0), L"ssh");
   auto agentDown = nodeWith(L"agent-down", NC_IS_NATIVE_AGENT);
   // Only the state bit differs from the proxy node below, which has the same capability. The
   // three AgentStatus answers follow from that: -1 without the capability, 1 with the capability
   // and the bit, 0 with the capability alone.
   agentDown->setStateBits(NSF_AGENT_UNREACHABLE);
   auto router = nodeWith(L"router", NC_IS_SNMP);
   auto management = nodeWith(L"server", NC_IS_LOCAL_MGMT);
   auto zone = Insert(std::make_shared<Zone>(7, L"branch"));
   auto proxy = nodeWith(L"proxy", NC_IS_NATIVE_AGENT);
   // Being a zone proxy comes from this registration and not from a capability. The proxy then
   // answers 7, the zone's number, and 0 assignments, while the plain node is refused
   // ZoneProxy.State.
   zone->addProxy(*proxy);

   // Net.IP.NextHop passes several gates: the node needs SNMP or an agent, the argument must parse
   // as an address, and loopback is refused. Only then does a missing path count as an answer, the
   // text UNREACHABLE with DCE_SUCCESS, so callers must not read success as "a route exists".
   ExpectMetrics({
       {"no agent is not an error", plain.get(), L"AgentStatus", DCE_SUCCESS, L"-1"},
       {"unreachable agent, any case", agentDown.get(), L"agentstatus", DCE_SUCCESS, L"1"},
       {"reachable agent", proxy.get(), L"AgentStatus", DCE_SUCCESS, L"0"},
       {"agent traffic", plain.get(), L"AgentTraffic.BytesSent", DCE_SUCCESS, L"42"},
       {"traps counted", plain.get(), L"ReceivedSNMPTraps", DCE_SUCCESS, L"2"},
       {"syslog counted", plain.get(), L"ReceivedSyslogMessages", DCE_SUCCESS, L"0"},
       {"next hop needs SNMP or an agent", plain.get(), L"Net.IP.NextHop(10.9.9.9)", DCE_NOT_SUPPORTED, nullptr},
       {"next hop of no address", router.get(), L"Net.IP.NextHop(gateway)", DCE_NOT_SUPPORTED, nullptr},
       {"next hop of loopback", router.get(), L"Net.IP.NextHop(127.0.0.1)", DCE_NOT_SUPPORTED, nullptr},
       {"next hop nowhere", router.get(), L"Net.IP.NextHop(10.9.9.9)", DCE_SUCCESS, L"UNREACHABLE"},
       {"service child", plain.get(), L"NetSvc.ResponseTime(ssh)", DCE_SUCCESS, L"0"},
       {"no such service", plain.get(), L"NetSvc.ResponseTime(http)", DCE_NOT_SUPPORTED, nullptr},
       {"zone proxy assignments", proxy.get(), L"ZoneProxy.Assignments", DCE_SUCCESS, L"0"},
       {"zone proxy zone", proxy.get(), L"ZoneProxy.ZoneUIN", DCE_SUCCESS, L"7"},
       {"not a zone proxy", plain.get(), L"ZoneProxy.State", DCE_NOT_SUPPORTED, nullptr},
       {"server metric of an ordinary node", plain.get(), L"Server.ReceivedSNMPTraps", DCE_NOT_SUPPORTED, nullptr},
       {"server metric of the management node", management.get(), L"Server.ReceivedSNMPTraps", DCE_SUCCESS, nullptr},
       {"unknown on the management node", management.get(), L"No.Such.Metric", DCE_NOT_SUPPORTED, nullptr},
       {"the target's own names first", plain.get(), L"Dummy", DCE_SUCCESS, L"0"},
   });
}

TEST_F(NodeReadTest, IcmpStatisticsComeFromTheCollectorTheArgumentNames)
{
   auto node = nodeWith(L"pinged", 0);
   auto eth0 = NamedChildOf(node, std::make_shared<Interface>(L"eth0", node->getId(), 0), L"eth0");
   // Before any ping the metric name is known but has no data behind it, so the answer is
   // DCE_NO_SUCH_INSTANCE and not DCE_NOT_SUPPORTED, even for an interface that does exist.
   ExpectMetrics({
       {"no collection yet", node.get(), L"ICMP.PacketLoss", DCE_NO_SUCH_INSTANCE, nullptr},
       {"collector name without collector", node.get(), L"ICMP.ResponseTime.Average(N:eth0)", DCE_NO_SUCH_INSTANCE, nullptr},
       {"no such child", node.get(), L"ICMP.ResponseTime.Average(eth1)", DCE_NO_SUCH_INSTANCE, nullptr},
   });

   // Without a database only the cache answers the collectors' size.
   ConfigCache().store(L"ICMP.StatisticPeriod", L"60");
   // The three targets are the keys the collectors are kept under: the primary address, an address
   // after "A:" and a name after "N:". All of them ping loopback, so a loss of 0 is expected from
   // each.
   for (const wchar_t *target : {L"PRI", L"A:127.0.0.1", L"N:eth0"})
      node->icmpPollAddress(nullptr, target, InetAddress::LOOPBACK);
   ExpectMetrics({
       {"primary address", node.get(), L"ICMP.PacketLoss", DCE_SUCCESS, L"0"},
       {"address argument", node.get(), L"icmp.packetloss(127.0.0.1)", DCE_SUCCESS, L"0"},
       {"collector name", node.get(), L"ICMP.PacketLoss(N:eth0)", DCE_SUCCESS, L"0"},
       {"interface name", node.get(), L"ICMP.PacketLoss(eth0)", DCE_SUCCESS, L"0"},
       {"an address never pinged", node.get(), L"ICMP.PacketLoss(127.0.0.2)", DCE_NO_SUCH_INSTANCE, nullptr},
   });
   wchar_t buffer[64] = L"untouched";
   // The call succeeds for function number 6 yet leaves the buffer as it was, so a caller cannot
   // take DCE_SUCCESS as proof that text was written.
   EXPECT_EQ(node->getIcmpStatistic(nullptr, static_cast<IcmpStatFunction>(6), buffer, 64), DCE_SUCCESS);
   EXPECT_STREQ(buffer, L"untouched");
   wchar_t loss[64] = L"untouched";
   EXPECT_TRUE(eth0->getIcmpStatistic(ICMP_STAT_LOSS, loss, 64)) << "the interface reads its collector through its node";
   EXPECT_STREQ(loss, L"0");
}

TEST_F(NodeReadTest, AControllerCountsItsOwnAccessPointsInItsDomain)
{
   auto domain = Insert(std::make_shared<WirelessDomain>(L"campus"));
   auto controller = nodeWith(L"controller", NC_IS_WIFI_CONTROLLER);
   auto other = nodeWith(L"other", 0);
   // Both nodes share one domain, so the counts below are right only if access points are filtered
   // by their controller as well as by the domain.
   NetObj::linkObjects(domain, controller);
   NetObj::linkObjects(domain, other);
   uint8_t mac[6] = {0x02, 0, 0, 0, 0, 0};
   auto addAccessPoint = [&](uint32_t index, const Node &owner, AccessPointState state)
   {
      // The index becomes the last byte of the MAC address, which gives each access point an
      // address of its own: 02:00:00:00:00:01 for the first, :04 for the fourth.
      mac[5] = static_cast<uint8_t>(index);
      auto accessPoint = Insert(std::make_shared<AccessPoint>(L"ap", index, MacAddress(mac, 6)));
      accessPoint->attachToDomain(domain->getId(), owner.getId());
      accessPoint->updateState(state);
   };
   // The controller owns two access points that are up and one that is down: 2 operational, 1
   // down, 3 in total. The fourth hangs on the other node, and counting the whole domain would
   // give 3 and 4 instead.
   addAccessPoint(1, *controller, AP_UP);
   addAccessPoint(2, *controller, AP_UP);
   addAccessPoint(3, *controller, AP_DOWN);
   addAccessPoint(4, *other, AP_UP);
   // This node has the controller capability but no domain. It still supports the metric and
   // answers 0, whereas the other node, which owns an access point but lacks the capability, is
   // refused.
   auto outside = nodeWith(L"outside", NC_IS_WIFI_CONTROLLER);

   ExpectMetrics({
       {"operational", controller.get(), L"WirelessController.APCount.Operational", DCE_SUCCESS, L"2"},
       {"down", controller.get(), L"WirelessController.APCount.Down", DCE_SUCCESS, L"1"},
       {"unprovisioned", controller.get(), L"WirelessController.APCount.Unprovisioned", DCE_SUCCESS, L"0"},
       {"total", controller.get(), L"WirelessController.APCount.Total", DCE_SUCCESS, L"3"},
       {"not a controller though named one", other.get(), L"WirelessController.APCount.Total", DCE_NOT_SUPPORTED, nullptr},
       {"no domain", outside.get(), L"WirelessController.APCount.Total", DCE_SUCCESS, L"0"},
   });
}

TEST_F(NodeReadTest, ClientReadsNeedTheRightOfTheirOriginBeforeAnythingIsAsked)
{
   REQUIRE_SNMP_PEER();
   TestAgent agent;
   // The option makes the test agent answer this one metric with an internal error, so the cases
   // can tell a failing agent (RCC_AGENT_ERROR) from a name it does not know (RCC_NOT_SUPPORTED).
   agent.config().options["metric:Test.Broken"] = std::to_string(ERR_INTERNAL_ERROR);
   ASSERT_TRUE(agent.start());
   auto node = agentNode(L"host", agent.port());
   // The node can be read through both sources, so a denial below can only come from the user's
   // rights.
   node->setCapabilities(NC_IS_NATIVE_AGENT | NC_IS_SNMP);
   node->setSnmpPort(SnmpPeer::get().agentPort());
   node->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   // Each user holds exactly one right on the node, so every case shows what that right opens by
   // itself.
   const uint32_t reader = 11, agentReader = 12, snmpReader = 13, viewer = 14, netconfReader = 15;
   node->setUserAccess(reader, ACCESS_READ);
   node->setUserAccess(agentReader, ACCESS_READ_AGENT);
   node->setUserAccess(snmpReader, ACCESS_READ_SNMP);
   node->setUserAccess(viewer, ACCESS_SCREENSHOT);
   node->setUserAccess(netconfReader, ACCESS_READ_NETCONF);

   struct Case
   {
      int origin;
      uint32_t userId;
      const wchar_t *name;
      uint32_t rcc;
   };
   // RCC_NOT_SUPPORTED here means that the right was accepted and the source had no answer. Device
   // driver metrics go with the SNMP right and SM CLP with the agent right, NETCONF has its own,
   // and internal metrics need plain read access, which the agent right does not include.
   const Case metrics[] = {
       {DCI_ORIGIN_AGENT, agentReader, L"Agent.Version", RCC_SUCCESS},
       {DCI_ORIGIN_AGENT, agentReader, L"No.Such.Metric", RCC_NOT_SUPPORTED},
       {DCI_ORIGIN_AGENT, agentReader, L"Test.Broken", RCC_AGENT_ERROR},
       {DCI_ORIGIN_AGENT, snmpReader, L"Agent.Version", RCC_ACCESS_DENIED},
       {DCI_ORIGIN_AGENT, viewer, L"Agent.Version", RCC_ACCESS_DENIED},
       {DCI_ORIGIN_SNMP, snmpReader, L".1.3.6.1.2.1.1.5.0", RCC_SUCCESS},
       {DCI_ORIGIN_SNMP, agentReader, L".1.3.6.1.2.1.1.5.0", RCC_ACCESS_DENIED},
       {DCI_ORIGIN_DEVICE_DRIVER, snmpReader, L"Driver.Metric", RCC_NOT_SUPPORTED},
       {DCI_ORIGIN_DEVICE_DRIVER, agentReader, L"Driver.Metric", RCC_ACCESS_DENIED},
       {DCI_ORIGIN_SMCLP, agentReader, L"system1/name", RCC_NOT_SUPPORTED},
       {DCI_ORIGIN_SMCLP, snmpReader, L"system1/name", RCC_ACCESS_DENIED},
       {DCI_ORIGIN_NETCONF, netconfReader, L"/system", RCC_NOT_SUPPORTED},
       {DCI_ORIGIN_NETCONF, agentReader, L"/system", RCC_ACCESS_DENIED},
       {DCI_ORIGIN_INTERNAL, reader, L"AgentStatus", RCC_SUCCESS},
       {DCI_ORIGIN_INTERNAL, agentReader, L"AgentStatus", RCC_ACCESS_DENIED},
   };
   for (const Case &c : metrics)
   {
      wchar_t buffer[256] = L"";
      EXPECT_EQ(node->getMetricForClient(c.origin, c.userId, c.name, buffer, 256), c.rcc) << c.origin << " " << c.userId;
   }
   // Only the agent reader's three agent metrics may reach the agent: Agent.Version,
   // No.Such.Metric and Test.Broken. A fourth request would mean that a denied user's read was
   // sent before the right was checked.
   EXPECT_EQ(agent.countReceived(CMD_GET_PARAMETER), 3u);

   // The screenshot right opens a single agent table, Agent.SessionAgents, and no other. Plain
   // read access does not open even that one, though it is enough for internal tables.
   const Case tables[] = {
       {DCI_ORIGIN_AGENT, agentReader, L"FileSystem.Volumes", RCC_SUCCESS},
       {DCI_ORIGIN_AGENT, agentReader, L"Agent.SessionAgents", RCC_SUCCESS},
       {DCI_ORIGIN_AGENT, viewer, L"Agent.SessionAgents", RCC_SUCCESS},
       // The right knows the name in any case; the agent does not.
       {DCI_ORIGIN_AGENT, viewer, L"agent.sessionagents", RCC_NOT_SUPPORTED},
       {DCI_ORIGIN_AGENT, viewer, L"FileSystem.Volumes", RCC_ACCESS_DENIED},
       {DCI_ORIGIN_AGENT, reader, L"Agent.SessionAgents", RCC_ACCESS_DENIED},
       {DCI_ORIGIN_INTERNAL, reader, L"Network.Interfaces", RCC_SUCCESS},
   };
   for (const Case &c : tables)
   {
      std::shared_ptr<Table> table;
      EXPECT_EQ(node->getTableForClient(c.origin, c.userId, c.name, &table), c.rcc) << c.name << " " << c.userId;
      // A table is handed out exactly when the read succeeds, so a caller may test either the code
      // or the pointer.
      EXPECT_EQ(table != nullptr, c.rcc == RCC_SUCCESS) << c.name << " " << c.userId;
   }

   for (const auto &[userId, rcc] : {std::pair{agentReader, RCC_SUCCESS}, std::pair{viewer, RCC_ACCESS_DENIED}})
   {
      // The pointer starts as a non-null dummy, so the denied case passes only if the call itself
      // sets it to null. Deleting null afterwards does nothing.
      StringList *list = reinterpret_cast<StringList *>(1);
      EXPECT_EQ(node->getListForClient(DCI_ORIGIN_AGENT, userId, L"Net.ArpCache", &list), static_cast<uint32_t>(rcc)) << userId;
      EXPECT_EQ(list != nullptr, rcc == RCC_SUCCESS) << userId;
      delete list;
   }
}

TEST_F(NodeReadTest, TableInstancesAreNamedByTheirColumnOrTheInstanceItself)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto node = agentNode(L"host", agent.port());
   // The expected map goes from instance to display name.
   struct Case
   {
      int method;
      const wchar_t *data;
      std::map<std::wstring, std::wstring> instances;
   };
   // With LABEL, "/" is named root, while "/var" gets no name from the column and falls back to
   // itself. A column the table lacks, or no column after the colon, gives that fallback for every
   // row and is not an error.
   const Case cases[] = {
       {IDM_AGENT_TABLE, L"FileSystem.Volumes:LABEL", {{L"/", L"root"}, {L"/var", L"/var"}}},
       {IDM_AGENT_TABLE, L"FileSystem.Volumes:NO_SUCH_COLUMN", {{L"/", L"/"}, {L"/var", L"/var"}}},
       {IDM_AGENT_TABLE, L"FileSystem.Volumes", {{L"/", L"/"}, {L"/var", L"/var"}}},
   };
   for (const Case &c : cases)
   {
      // The prototype only carries the discovery settings: its method picks the kind of source and
      // its data names the table and column. The metric itself is not collected.
      auto prototype = std::make_shared<DCItem>(1, L"FileSystem.Free({instance})", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32,
                                                DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node);
      prototype->setInstanceDiscoveryMethod(c.method);
      prototype->setInstanceDiscoveryData(c.data);
      // The caller owns the returned map, hence the unique_ptr.
      std::unique_ptr<StringMap> instances(node->getInstanceList(prototype.get()));
      ASSERT_NE(instances, nullptr) << c.data;
      // Copying into an ordered map lets one comparison catch missing, extra and misnamed
      // instances, whatever order the node lists them in.
      std::map<std::wstring, std::wstring> found;
      for (const auto &[key, value] : *instances)
         found[key] = value;
      EXPECT_EQ(found, c.instances) << c.data;
   }
}

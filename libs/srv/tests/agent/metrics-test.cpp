// Metric, list and table requests against the test agent's canned answers,
// with the agent's refusals, and the parsers of its network lists line by line.
#include "agent-test-fixture.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovjson.h>
#include <ovsrv-agent-catalogue.h>
#include <ovsrv-agent-network.h>
#include <ovsrv-user-session.h>
#include <ovsrvndd.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovtable.h>

#include <map>
#include <memory>
#include <string>

namespace
{
class MetricsTest : public AgentLinkTest
{
 protected:
   std::shared_ptr<AgentConnection> connected()
   {
      startAgent();
      auto connection = connectToAgent();
      EXPECT_TRUE(connection->isConnected());
      return connection;
   }
};

std::wstring Text(const InetAddress &address)
{
   return address.isValid() ? std::wstring(address.toString().cstr()) + L"/" + std::to_wstring(address.getMaskBits()) : L"invalid";
}

StringList Lines(std::initializer_list<const wchar_t *> lines)
{
   StringList list;
   for (const wchar_t *line : lines)
      list.add(line);
   return list;
}
} // namespace

TEST_F(MetricsTest, GetParameterCopiesTheValueOrReturnsTheAgentsCode)
{
   agentConfig().options["metric:System.Hostname"] = "403";
   auto connection = connected();

   wchar_t value[64] = L"unchanged";
   EXPECT_EQ(connection->getParameter(L"Agent.Version", value, 64), ERR_SUCCESS);
   EXPECT_STREQ(value, L"3.1.0");

   wchar_t small[8];
   EXPECT_EQ(connection->getParameter(L"Test.Long", small, 8), ERR_SUCCESS);
   EXPECT_EQ(std::wstring(small), std::wstring(7, L'x')) << "cut to the buffer, terminator included";

   EXPECT_EQ(connection->getParameter(L"No.Such.Metric", value, 64), ERR_UNKNOWN_METRIC);
   EXPECT_EQ(connection->getParameter(L"System.Hostname", value, 64), ERR_ACCESS_DENIED);
   EXPECT_EQ(connection->getParameter(L"Test.NoValue", value, 64), ERR_MALFORMED_RESPONSE);
   EXPECT_TRUE(waitForDebugLine(L"Malformed response to CMD_GET_PARAMETER"));

   connection->disconnect();
   EXPECT_EQ(connection->getParameter(L"Agent.Version", value, 64), ERR_NOT_CONNECTED);
}

TEST_F(MetricsTest, GetListAndGetTableGiveNewObjectsOnlyOnSuccess)
{
   auto connection = connected();

   StringList *list = reinterpret_cast<StringList *>(1);
   ASSERT_EQ(connection->getList(L"Net.InterfaceList", &list), ERR_SUCCESS);
   std::unique_ptr<StringList> listOwner(list);
   ASSERT_EQ(list->size(), 5);
   EXPECT_STREQ(list->get(1), L"3 10.0.0.1/16 6(1500) 0A0B0C0D0E0F eth 0");

   Table *table = reinterpret_cast<Table *>(1);
   ASSERT_EQ(connection->getTable(L"Net.Interfaces", &table), ERR_SUCCESS);
   std::unique_ptr<Table> tableOwner(table);
   ASSERT_EQ(table->getNumRows(), 3);
   EXPECT_STREQ(table->getAsString(2, table->getColumnIndex(L"ALIAS")), L"uplink");

   list = reinterpret_cast<StringList *>(1);
   EXPECT_EQ(connection->getList(L"No.Such.List", &list), ERR_UNKNOWN_METRIC);
   EXPECT_EQ(list, nullptr);
   table = reinterpret_cast<Table *>(1);
   EXPECT_EQ(connection->getTable(L"No.Such.Table", &table), ERR_UNKNOWN_METRIC);
   EXPECT_EQ(table, nullptr);
}

TEST_F(MetricsTest, RoutingTableOverTheLimitIsRefusedWhole)
{
   auto connection = connected();
   EXPECT_EQ(connection->getRoutingTable(10), nullptr) << "11 routes, limit 10";
   auto limited = connection->getRoutingTable(11);
   ASSERT_NE(limited, nullptr);
   EXPECT_EQ(limited->size(), 11);
   auto all = connection->getRoutingTable(0);
   ASSERT_NE(all, nullptr);
   EXPECT_EQ(all->size(), 11);
   EXPECT_EQ(Text(all->get(1)->destination), L"10.1.0.0/16");
}

TEST_F(MetricsTest, ArpCacheSkipsShortLines)
{
   auto connection = connected();
   auto cache = connection->getArpCache();
   ASSERT_NE(cache, nullptr);
   EXPECT_EQ(cache->size(), 3);
   EXPECT_TRUE(waitForDebugLine(L"AgentConnection::getArpCache(): invalid line received from agent (\"0A0B0C0D0E1\")"));

   agentConfig().options["list:Net.ArpCache"] = "404";
   auto refused = connectToAgent();
   EXPECT_EQ(refused->getArpCache(), nullptr);
}

TEST(AgentNetworkParsers, ArpLines)
{
   struct Case
   {
      const wchar_t *line;
      bool kept;
      const wchar_t *ip;
      const wchar_t *mac;
      uint32_t ifIndex;
   };
   const Case cases[] = {
      { L"0A0B0C0D0E0F 10.0.0.1 2", true, L"10.0.0.1", L"0A0B0C0D0E0F", 2 },
      { L"A0B0C0D0E0F1   10.0.0.2", true, L"10.0.0.2", L"A0B0C0D0E0F1", 0 },
      { L"A0B0C0D0E0F2 fe80::2 3 more", true, L"fe80::2", L"A0B0C0D0E0F2", 3 },
      { L"0A0B0C0D0E0F 1.2.3.4", true, L"1.2.3.4", L"0A0B0C0D0E0F", 0 },
      { L"0A0B0C0D0E0F 1.2.3", false, nullptr, nullptr, 0 },
      { L"", false, nullptr, nullptr, 0 },
   };
   for (const Case &c : cases)
   {
      auto cache = ParseAgentArpCache(Lines({ c.line }));
      ASSERT_EQ(cache->size(), c.kept ? 1 : 0) << c.line;
      if (!c.kept)
         continue;
      const ArpEntry *entry = cache->get(0);
      EXPECT_EQ(std::wstring(entry->ipAddr.toString().cstr()), c.ip) << c.line;
      wchar_t mac[64];
      EXPECT_STREQ(entry->macAddr.toStringW(mac, MacAddressNotation::FLAT_STRING), c.mac) << c.line;
      EXPECT_EQ(entry->ifIndex, c.ifIndex) << c.line;
   }
}

TEST(AgentNetworkParsers, RouteLines)
{
   struct Case
   {
      const wchar_t *line;
      const wchar_t *destination;
      const wchar_t *nextHop;
      uint32_t ifIndex, routeType, metric, protocol;
   };
   const Case cases[] = {
      { L"10.1.0.0/16 10.0.0.1 2 4", L"10.1.0.0/16", L"10.0.0.1/32", 2, 4, 0, 0 },
      { L"0.0.0.0/0 10.0.0.254 2 4 100 3", L"0.0.0.0/0", L"10.0.0.254/32", 2, 4, 100, 3 },
      { L"10.3.0.0/16 10.0.0.1 2 3 10 2 99", L"10.3.0.0/16", L"10.0.0.1/32", 2, 3, 10, 2 },
      { L"10.2.0.0 10.0.0.1 3", L"10.2.0.0/24", L"10.0.0.1/32", 0, 3, 0, 0 },
      { L"10.2.0.0 5", L"10.2.0.0/24", L"invalid", 0, 5, 0, 0 },
      { L"7", L"invalid", L"invalid", 0, 7, 0, 0 },
      { L"10.3.0.0/-5 10.0.0.1 2 3", L"10.3.0.0/0", L"10.0.0.1/32", 2, 3, 0, 0 },
      { L"10.4.0.0/40 10.0.0.1 2 3", L"10.4.0.0/32", L"10.0.0.1/32", 2, 3, 0, 0 },
      { L"2001:db8::/200 fe80::1 2 3", L"2001:db8::/128", L"fe80::1/128", 2, 3, 0, 0 },
      { L"", L"invalid", L"invalid", 0, 0, 0, 0 },
   };
   for (const Case &c : cases)
   {
      auto table = ParseAgentRoutingTable(Lines({ c.line }));
      ASSERT_EQ(table->size(), 1) << c.line;
      const ROUTE *route = table->get(0);
      EXPECT_EQ(Text(route->destination), c.destination) << c.line;
      EXPECT_EQ(Text(route->nextHop), c.nextHop) << c.line;
      EXPECT_EQ(route->ifIndex, c.ifIndex) << c.line;
      EXPECT_EQ(route->routeType, c.routeType) << c.line;
      EXPECT_EQ(route->metric, c.metric) << c.line;
      EXPECT_EQ(route->protocol, c.protocol) << c.line;
   }
}

TEST_F(MetricsTest, NetworkServiceCheckSendsTheServiceTypesPort)
{
   auto connection = connected();
   struct Case
   {
      int serviceType;
      uint16_t port;
      uint16_t sentPort;
      uint32_t status;
   };
   const Case cases[] = { { 6, 0, 443, 0 }, { 9, 0, 7, 3 }, { -1, 0, 7, 3 }, { 1, 0, 22, 3 }, { 5, 443, 443, 0 } };
   for (const Case &c : cases)
   {
      uint32_t status = 99, responseTime = 0;
      ASSERT_EQ(connection->checkNetworkService(&status, InetAddress::LOOPBACK, c.serviceType, c.port, 0, nullptr, nullptr, &responseTime),
                ERR_SUCCESS);
      auto sent = agent.lastReceived(CMD_CHECK_NETWORK_SERVICE);
      ASSERT_NE(sent, nullptr);
      EXPECT_EQ(sent->getFieldAsUInt16(VID_IP_PORT), c.sentPort) << "type " << c.serviceType;
      EXPECT_EQ(sent->getFieldAsUInt16(VID_IP_PROTO), 6) << "protocol 0 is TCP";
      EXPECT_FALSE(sent->isFieldExist(VID_SERVICE_REQUEST));
      EXPECT_EQ(status, c.status);
      EXPECT_EQ(responseTime, (c.status == 0) ? 12u : 0u) << "a reply without a time leaves it as it was";
   }

   uint32_t status = 0;
   ASSERT_EQ(connection->checkNetworkService(&status, InetAddress::LOOPBACK, 5, 8080, 17, L"GET /", L"200"), ERR_SUCCESS);
   auto sent = agent.lastReceived(CMD_CHECK_NETWORK_SERVICE);
   EXPECT_EQ(sent->getFieldAsUInt16(VID_IP_PROTO), 17);
   wchar_t text[32];
   EXPECT_STREQ(sent->getFieldAsString(VID_SERVICE_REQUEST, text, 32), L"GET /");
   EXPECT_STREQ(sent->getFieldAsString(VID_SERVICE_RESPONSE, text, 32), L"200");
}

TEST_F(MetricsTest, HostByAddrGivesTheNameOrNull)
{
   auto connection = connected();
   wchar_t buffer[64];
   EXPECT_STREQ(connection->getHostByAddr(InetAddress::LOOPBACK, buffer, 64), L"localhost");
   wchar_t *name = connection->getHostByAddr(InetAddress::LOOPBACK, nullptr, 0);
   EXPECT_STREQ(name, L"localhost");
   MemFree(name);
   EXPECT_EQ(connection->getHostByAddr(InetAddress::parse(L"10.0.0.9"), buffer, 64), nullptr) << "empty name";
   EXPECT_EQ(connection->getHostByAddr(InetAddress::parse(L"10.0.0.9"), nullptr, 0), nullptr) << "empty name";
   EXPECT_EQ(connection->getHostByAddr(InetAddress::parse(L"10.0.0.8"), buffer, 64), nullptr) << "refused";
   connection->disconnect();
   EXPECT_EQ(connection->getHostByAddr(InetAddress::LOOPBACK, buffer, 64), nullptr);
}

TEST_F(MetricsTest, SupportedParametersListsAndTables)
{
   auto connection = connected();
   ObjectArray<AgentParameterDefinition> *parameters;
   ObjectArray<AgentListDefinition> *lists;
   ObjectArray<AgentTableDefinition> *tables;
   ASSERT_EQ(connection->getSupportedParameters(&parameters, &lists, &tables), ERR_SUCCESS);
   std::unique_ptr<ObjectArray<AgentParameterDefinition>> parametersOwner(parameters);
   std::unique_ptr<ObjectArray<AgentListDefinition>> listsOwner(lists);
   std::unique_ptr<ObjectArray<AgentTableDefinition>> tablesOwner(tables);

   ASSERT_EQ(parameters->size(), 2);
   EXPECT_STREQ(parameters->get(0)->getDescription(), L"Agent's version");
   EXPECT_EQ(parameters->get(0)->getDataType(), 4);
   EXPECT_STREQ(parameters->get(1)->getDescription(), L"System.Uptime") << "an empty description reads as the name";
   ASSERT_EQ(lists->size(), 2);
   EXPECT_EQ(lists->get(0)->description, L"ARP cache");
   EXPECT_EQ(lists->get(1)->name, L"Net.InterfaceList");
   ASSERT_EQ(tables->size(), 2);
   EXPECT_STREQ(tables->get(1)->getDescription(), L"User sessions");
   ASSERT_EQ(tables->get(1)->getInstanceColumns().size(), 2);
   EXPECT_STREQ(tables->get(1)->getInstanceColumns().get(1), L"USER_NAME");
   EXPECT_TRUE(waitForDebugLine(L"AgentConnection::getSupportedLists(): 2 lists received from agent"));

   agent.config().unknownCommands.insert(CMD_GET_PARAMETER_LIST);
   auto old = connectToAgent();
   parameters = reinterpret_cast<ObjectArray<AgentParameterDefinition> *>(1);
   tables = reinterpret_cast<ObjectArray<AgentTableDefinition> *>(1);
   EXPECT_EQ(old->getSupportedParameters(&parameters, &lists, &tables), ERR_UNKNOWN_COMMAND);
   EXPECT_EQ(parameters, nullptr);
   EXPECT_EQ(tables, nullptr);
}

TEST(AgentCatalogue, DefinitionsInMessagesAndJson)
{
   AgentParameterDefinition parameter(L"System.Uptime", nullptr, 1);
   EXPECT_STREQ(parameter.getDescription(), L"System.Uptime");
   EXPECT_EQ(AgentParameterDefinition(nullptr, L"", 0).getDescription(), nullptr);
   OVCPMessage msg(1, 1);
   EXPECT_EQ(parameter.fillMessage(&msg, 100), 3u);
   AgentParameterDefinition copy(AgentParameterDefinition(msg, 100));
   EXPECT_STREQ(copy.getName(), L"System.Uptime");
   EXPECT_EQ(copy.getDataType(), 1);
   json_t *json = copy.toJson();
   EXPECT_STREQ(json_string_value(json_object_get(json, "dataType")), "uint32");
   json_decref(json);

   OVCPMessage agentMsg(1, 1);
   agentMsg.setField(200, L"System.Processes");
   agentMsg.setField(201, L"PID|NAME");
   agentMsg.setField(202, L"Processes");
   AgentTableDefinition table(agentMsg, 200);
   table.addColumn(new AgentTableColumnDefinition{L"PID", 1});
   table.addColumn(new AgentTableColumnDefinition{L"NAME", 4});
   AgentTableDefinition tableCopy(table);
   OVCPMessage clientMsg(1, 1);
   EXPECT_EQ(tableCopy.fillMessage(&clientMsg, 300), 8u);
   EXPECT_EQ(clientMsg.getFieldAsInt32(300), 8);
   wchar_t text[64];
   EXPECT_STREQ(clientMsg.getFieldAsString(301, text, 64), L"System.Processes");
   EXPECT_STREQ(clientMsg.getFieldAsString(303, text, 64), L"PID|NAME");
   EXPECT_STREQ(clientMsg.getFieldAsString(306, text, 64), L"NAME");
   EXPECT_EQ(clientMsg.getFieldAsInt16(307), 4);
   json = tableCopy.toJson();
   EXPECT_EQ(json_array_size(json_object_get(json, "instanceColumns")), 2u);
   EXPECT_EQ(json_object_get(json, "columns"), nullptr);
   json_decref(json);

   OVCPMessage bare(1, 1);
   bare.setField(200, L"T");
   OVCPMessage bareOut(1, 1);
   EXPECT_EQ(AgentTableDefinition(bare, 200).fillMessage(&bareOut, 0), 4u);
   EXPECT_FALSE(bareOut.isFieldExist(3)) << "no instance columns, no field";
}

TEST_F(MetricsTest, ActionListFromTheRequestOrTheFallbackList)
{
   agentConfig().unknownCommands.insert(CMD_GET_ACTION_LIST);
   startAgent();
   auto connection = connectToAgent();
   ObjectArray<AgentActionDefinition> *actions;
   ASSERT_EQ(connection->getActionList(&actions), ERR_SUCCESS);
   std::unique_ptr<ObjectArray<AgentActionDefinition>> owner(actions);
   struct Expected
   {
      const wchar_t *name;
      bool isExternal;
      const wchar_t *cmdLine;
   };
   const Expected expected[] = {
      { L"Test.Output", true, L"/bin/echo hello" },
      { L"Test.Hang", false, L"sleep 1" },
      { L"Test.Bare", false, L"" },
      { L"Test.Quote", false, L"\"" },
   };
   ASSERT_EQ(actions->size(), 4) << "the line without a space is skipped";
   for (int i = 0; i < 4; i++)
   {
      EXPECT_EQ(actions->get(i)->name, expected[i].name);
      EXPECT_EQ(actions->get(i)->isExternal, expected[i].isExternal) << expected[i].name;
      EXPECT_EQ(actions->get(i)->cmdLine, expected[i].cmdLine) << expected[i].name;
      EXPECT_TRUE(actions->get(i)->description.isEmpty());
   }
   EXPECT_TRUE(waitForDebugLine(L"AgentConnection::getActionList(): 4 actions received via Agent.ActionList fallback"));

   agentConfig().unknownCommands.clear();
   auto current = connectToAgent();
   ASSERT_EQ(current->getActionList(&actions), ERR_SUCCESS);
   std::unique_ptr<ObjectArray<AgentActionDefinition>> currentOwner(actions);
   ASSERT_EQ(actions->size(), 2);
   EXPECT_EQ(actions->get(0)->description, L"Writes its arguments");
   EXPECT_FALSE(actions->get(0)->isExternal);
   EXPECT_TRUE(actions->get(1)->isExternal);
   EXPECT_EQ(actions->get(1)->cmdLine, L"sleep");
}

namespace
{
// "index name|description|alias|type|mtu|speed|MAC|addresses" of one interface.
std::wstring Describe(const InterfaceInfo &iface)
{
   std::wstring text = std::to_wstring(iface.index) + L" " + iface.name + L"|" + iface.description + L"|" + iface.alias + L"|" +
                       std::to_wstring(iface.type) + L"|" + std::to_wstring(iface.mtu) + L"|" + std::to_wstring(iface.speed) + L"|" +
                       String::toString(iface.macAddr, 6).cstr() + L"|";
   for (int i = 0; i < iface.ipAddrList.size(); i++)
      text += ((i > 0) ? L"," : L"") + Text(iface.ipAddrList.get(i));
   return text;
}

std::vector<std::wstring> Describe(const InterfaceList *list)
{
   std::vector<std::wstring> lines;
   for (int i = 0; (list != nullptr) && (i < list->size()); i++)
      lines.push_back(Describe(*list->get(i)));
   return lines;
}
} // namespace

TEST(AgentNetworkParsers, InterfaceListLines)
{
   struct Case
   {
      std::initializer_list<const wchar_t *> lines;
      std::vector<std::wstring> interfaces;
   };
   const Case cases[] = {
      { { L"3 10.0.0.1/16 6(1500) 0A0B0C0D0E0F eth 0", L"3 10.0.0.2 6(9000) FFFFFFFFFFFF other" },
        { L"3 eth 0|eth 0||6|1500|0|0A0B0C0D0E0F|10.0.0.1/16,10.0.0.2/24" } },
      { { L"4 fe80::1 6 0A0B0C0D0E10 eth1", L"4 2001:db8::5/48 6 0A0B0C0D0E10 eth1" },
        { L"4 eth1|eth1||6|0|0|0A0B0C0D0E10|fe80::1/64,2001:db8::5/48" } },
      { { L"5 0.0.0.0 6 0A0B0C0D0E11 eth2", L"5 :: 6 0A0B0C0D0E11 eth2" }, { L"5 eth2|eth2||6|0|0|0A0B0C0D0E11|::/64" } },
      { { L"6 10.0.0.9/99 6 0A0B0C0D0E12 eth3", L"6 bogus/8 6 x y", L"6 10.0.0.10/-1 1 2 3" },
        { L"6 eth3|eth3||6|0|0|0A0B0C0D0E12|10.0.0.9/32,10.0.0.10/0" } },
      { { L"lonely" }, { L"0 |||0|0|0|000000000000|" } },
   };
   for (const Case &c : cases)
   {
      std::unique_ptr<InterfaceList> list(ParseAgentInterfaceList(Lines(c.lines)));
      EXPECT_EQ(Describe(list.get()), c.interfaces) << *c.lines.begin();
   }
}

TEST(AgentNetworkParsers, InterfaceTableRows)
{
   Table table;
   for (const wchar_t *column : { L"INDEX", L"NAME", L"ALIAS", L"TYPE", L"MTU", L"MAC_ADDRESS", L"IP_ADDRESSES", L"SPEED" })
      table.addColumn(column);
   const std::vector<std::vector<const wchar_t *>> rows = {
      { L"0", L"ghost", L"", L"6", L"1500", L"0A0B0C0D0E11", L"10.9.9.9/24", L"0" },
      { L"3", L"eth0", L"uplink", L"0", L"1500", L"0A0B0C0D0E0F", L"10.0.0.1/16,fe80::1,10.0.0.2,bogus,2001:db8::1/200", L"1000" },
      { L"4", nullptr, nullptr, L"6", nullptr, nullptr, nullptr, nullptr },
   };
   for (const auto &row : rows)
   {
      table.addRow();
      for (size_t c = 0; c < row.size(); c++)
         table.set(static_cast<int>(c), row[c]);
   }
   std::unique_ptr<InterfaceList> list(ParseAgentInterfaceTable(table));
   EXPECT_EQ(Describe(list.get()), (std::vector<std::wstring>{
                                      L"3 eth0||uplink|1|1500|1000|0A0B0C0D0E0F|10.0.0.1/16,fe80::1/64,10.0.0.2/24,2001:db8::1/128",
                                      L"4 |||6|0|0|000000000000|",
                                   }));

   for (const wchar_t *needed : { L"INDEX", L"NAME", L"MAC_ADDRESS", L"IP_ADDRESSES" })
   {
      Table partial;
      for (const wchar_t *column : { L"INDEX", L"NAME", L"MAC_ADDRESS", L"IP_ADDRESSES" })
         if (wcscmp(column, needed) != 0)
            partial.addColumn(column);
      EXPECT_EQ(std::unique_ptr<InterfaceList>(ParseAgentInterfaceTable(partial)), nullptr) << needed;
   }
}

TEST_F(MetricsTest, InterfacesFromTheTableOrElseTheList)
{
   auto connection = connected();
   std::unique_ptr<InterfaceList> fromTable(connection->getInterfaceList());
   EXPECT_EQ(Describe(fromTable.get()), (std::vector<std::wstring>{
                                           L"1 lo|||24|65536|0|000000000000|127.0.0.1/8,::1/128",
                                           L"3 eth0||uplink|1|1500|1000000000|0A0B0C0D0E0F|10.0.0.1/16,fe80::1/64,10.0.0.2/24",
                                        }));

   agentConfig().options["table:Net.Interfaces"] = std::to_string(ERR_INTERNAL_ERROR);
   auto listOnly = connectToAgent();
   std::unique_ptr<InterfaceList> fromList(listOnly->getInterfaceList());
   EXPECT_EQ(Describe(fromList.get()), (std::vector<std::wstring>{
                                          L"1 lo|lo||24|65536|0|000000000000|127.0.0.1/8",
                                          L"3 eth 0|eth 0||6|1500|0|0A0B0C0D0E0F|10.0.0.1/16,10.0.0.2/24,fe80::1/64",
                                          L"4 eth1|eth1||6|0|0|0A0B0C0D0E10|",
                                       }));

   agentConfig().options["list:Net.InterfaceList"] = std::to_string(ERR_UNKNOWN_METRIC);
   auto neither = connectToAgent();
   EXPECT_EQ(std::unique_ptr<InterfaceList>(neither->getInterfaceList()), nullptr);
}

namespace
{
// "id login terminal active|clientName|address|WxHxD|connect/login/idle|sessionName pid type".
std::wstring Describe(const UserSession &s)
{
   return std::to_wstring(s.id) + L" " + s.loginName.cstr() + L" " + s.terminal.cstr() + L" " + (s.active ? L"active" : L"inactive") +
          L"|" + s.clientName.cstr() + L"|" + Text(s.clientAddress) + L"|" + std::to_wstring(s.displayWidth) + L"x" +
          std::to_wstring(s.displayHeight) + L"x" + std::to_wstring(s.displayColorDepth) + L"|" + std::to_wstring(s.connectTime) + L"/" +
          std::to_wstring(s.loginTime) + L"/" + std::to_wstring(s.idleTime) + L"|" + s.sessionName.cstr() + L" " +
          std::to_wstring(s.agentPID) + L" " + std::to_wstring(s.agentType);
}
} // namespace

TEST_F(MetricsTest, UserSessionsFromTableListAndSessionAgents)
{
   struct Case
   {
      std::map<std::string, std::string> options;
      uint32_t rcc;
      std::vector<std::wstring> sessions;
   };
   const Case cases[] = {
      { {},
        ERR_SUCCESS,
        {
           L"1 alice console active||invalid|1920x1080x24|1700000000/1700000100/5|Console 555 0",
           L"2 bob rdp-tcp#1 inactive|bobpc|10.0.0.7/32|1600x900x32|1700000200/1700000300/60|RDP-Tcp#1 777 1",
           L"3 carol pts/0 active||invalid|0x0x0|0/0/0| 0 -1",
        } },
      { { { "sessionAgents", "inline" } }, ERR_SUCCESS, { L"1 alice console active||invalid|0x0x0|0/0/0| 4242 0" } },
      { { { "table:System.ActiveUserSessions", "404" } },
        ERR_SUCCESS,
        {
           L"0 alice console active||invalid|0x0x0|0/0/0| 0 -1",
           L"1 bob rdp active||10.0.0.7/32|0x0x0|0/0/0|Console 555 0",
        } },
      { { { "table:System.ActiveUserSessions", "404" }, { "table:Agent.SessionAgents", "404" } },
        ERR_SUCCESS,
        {
           L"0 alice console active||invalid|0x0x0|0/0/0| 0 -1",
           L"1 bob rdp active||10.0.0.7/32|0x0x0|0/0/0| 0 -1",
        } },
      { { { "table:System.ActiveUserSessions", "404" }, { "list:System.ActiveUserSessions", "500" } }, ERR_INTERNAL_ERROR, {} },
      { { { "table:System.ActiveUserSessions", "403" } }, ERR_ACCESS_DENIED, {} },
   };
   startAgent();
   for (const Case &c : cases)
   {
      agentConfig().options = c.options;
      auto connection = connectToAgent();
      ObjectArray<UserSession> *sessions = reinterpret_cast<ObjectArray<UserSession> *>(1);
      EXPECT_EQ(connection->getUserSessions(&sessions), c.rcc);
      std::unique_ptr<ObjectArray<UserSession>> owner(sessions);
      std::vector<std::wstring> described;
      for (int i = 0; (sessions != nullptr) && (i < sessions->size()); i++)
         described.push_back(Describe(*sessions->get(i)));
      EXPECT_EQ(described, c.sessions);
      if (c.rcc != ERR_SUCCESS)
      {
         EXPECT_EQ(sessions, nullptr);
      }
   }
}

TEST_F(MetricsTest, WebServiceQueriesCarryTheRequestAndReturnTheValues)
{
   auto connection = connected();
   StringMap headers;
   headers.set(L"Accept", L"application/json");

   StringList list;
   list.add(L"kept");
   ASSERT_EQ(connection->queryWebServiceList(L"http://example.test/a", HttpRequestMethod::POST, L"{\"q\":1}", 3000, 60, L"user", L"pw",
                                             WebServiceAuthType::BASIC, headers, L"/items", true, false, true, false, &list),
             ERR_SUCCESS);
   ASSERT_EQ(list.size(), 3) << "the values are added to what the list held";
   EXPECT_STREQ(list.get(1), L"/items");
   EXPECT_STREQ(list.get(2), L"http://example.test/a");

   auto sent = agent.lastReceived(CMD_QUERY_WEB_SERVICE);
   ASSERT_NE(sent, nullptr);
   wchar_t text[64];
   EXPECT_EQ(sent->getFieldAsInt16(VID_HTTP_REQUEST_METHOD), 1);
   EXPECT_STREQ(sent->getFieldAsString(VID_WEBSVC_RESPONSE, text, 64), L"{\"q\":1}") << "the request body";
   EXPECT_EQ(sent->getFieldAsInt32(VID_TIMEOUT), 3000);
   EXPECT_EQ(sent->getFieldAsInt32(VID_RETENTION_TIME), 60);
   EXPECT_EQ(sent->getFieldAsInt16(VID_AUTH_TYPE), 1);
   EXPECT_EQ(sent->getFieldAsInt16(VID_VERIFY_CERT), 1);
   EXPECT_EQ(sent->getFieldAsInt16(VID_VERIFY_HOST), 0);
   EXPECT_EQ(sent->getFieldAsInt16(VID_FOLLOW_LOCATION), 1);
   EXPECT_EQ(sent->getFieldAsInt16(VID_WEBSVC_REQUEST_TYPE), 1);
   EXPECT_EQ(sent->getFieldAsInt32(VID_NUM_HEADERS), 1);
   EXPECT_STREQ(sent->getFieldAsString(0x20000001, text, 64), L"application/json");

   StringList paths;
   paths.add(L"$.a");
   paths.add(L"$.b");
   StringMap values;
   ASSERT_EQ(connection->queryWebServiceParameters(L"http://example.test/b", HttpRequestMethod::GET, nullptr, 1000, 0, nullptr, nullptr,
                                                   WebServiceAuthType::NONE, StringMap(), paths, false, false, false, true, &values),
             ERR_SUCCESS);
   EXPECT_STREQ(values.get(L"$.b"), L"value of $.b");
   EXPECT_EQ(values.size(), 2);

   StringList untouched;
   EXPECT_EQ(connection->queryWebServiceList(L"http://malformed/", HttpRequestMethod::GET, nullptr, 1000, 0, nullptr, nullptr,
                                             WebServiceAuthType::NONE, StringMap(), L"/x", false, false, false, false, &untouched),
             ERR_MALFORMED_RESPONSE);
   EXPECT_TRUE(waitForDebugLine(L"Malformed response to CMD_QUERY_WEB_SERVICE"));
   EXPECT_EQ(untouched.size(), 0);
}

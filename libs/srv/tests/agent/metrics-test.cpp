// Metric, list and table requests against the test agent's canned answers,
// with the agent's refusals, and the parsers of its network lists line by line.
#include "agent-test-fixture.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrv-agent-network.h>
#include <ovstrlist.h>
#include <ovtable.h>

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
   agentConfig().options["System.Hostname"] = "403";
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

   agentConfig().options["Net.ArpCache"] = "404";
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

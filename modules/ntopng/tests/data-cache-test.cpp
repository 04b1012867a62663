// The connector's data side against its stand-in: interface counters and
// host values served from the shared cache on the test clock, a refresh
// made once for concurrent readers, the active host list in pages, the
// tables, and query pieces that cannot change the request.
#include "ntopng-fixture.h"

#include <ovcore-objects-collection-error.h>
#include <ovtable.h>

#include <memory>
#include <thread>

namespace
{
constexpr const char *INTERFACE_DATA = "/lua/rest/v2/get/interface/data.lua";
constexpr const char *ACTIVE_HOSTS = "/lua/rest/v2/get/host/active.lua";
constexpr const char *HOST_DATA = "/lua/rest/v2/get/host/data.lua";

// Turns every cell into UTF-8 text, so one EXPECT_EQ against a nested list checks the row count,
// the row order and each value together.
std::vector<std::vector<std::string>> Rows(const Table &table)
{
   std::vector<std::vector<std::string>> rows;
   for (int r = 0; r < table.getNumRows(); r++)
   {
      std::vector<std::string> row;
      for (int c = 0; c < table.getNumColumns(); c++)
         row.push_back(Text(table.getAsString(r, c, L"")));
      rows.push_back(row);
   }
   return rows;
}
} // namespace

TEST_F(NtopngTest, PointMetricsComeFromOneCachedFetchPerTtl)
{
   // The ttl of 30 sets the scale for the clock steps below: 31 is past one ttl, and 35 + 10 + 16
   // = 61 is past two.
   json_t *access = credentials("{s:s}", "cacheTtl", "30");
   const std::pair<const wchar_t *, const char *> values[] = {
       {L"ThroughputIn", "1234.500000"}, {L"ThroughputOut", "10"}, {L"BytesOut", "3000"}, {L"Drops", "0"},
       {L"TcpRetransmits", "7"},         {L"Uptime", "3600"},      {L"ActiveFlows", "9"},
   };
   wchar_t value[64];
   for (const auto &v : values)
   {
      ASSERT_EQ(s_connector->getPointMetric("0", v.first, value, 64, access), DCE_SUCCESS) << Text(v.first);
      EXPECT_EQ(Text(value), v.second) << Text(v.first);
   }
   EXPECT_EQ(s_connector->getPointMetric("0", L"Flows", value, 64, access), DCE_NOT_SUPPORTED);
   // Seven metrics and one unsupported name cost a single request, so they are all answered from
   // the same cached interface document.
   EXPECT_EQ(requests(INTERFACE_DATA).size(), 1u);

   // Expired: fetched again. Then the analyser fails: the previous value is
   // served until it is two ttls old, with no attempt more than once a ttl.
   advance(31);
   EXPECT_EQ(s_connector->getPointMetric("0", L"BytesOut", value, 64, access), DCE_SUCCESS);
   EXPECT_EQ(requests(INTERFACE_DATA).size(), 2u);
   script("{s:{s:{s:i}}}", "answers", INTERFACE_DATA, "status", 500);
   // The last good value is now 35 seconds old, so a fetch is tried and fails. The count rises to
   // 3, yet the call succeeds with the old value.
   advance(35);
   EXPECT_EQ(s_connector->getPointMetric("0", L"BytesOut", value, 64, access), DCE_SUCCESS);
   EXPECT_EQ(requests(INTERFACE_DATA).size(), 3u);
   // At 45 seconds the value is still under two ttls old and the failed attempt is only 10 seconds
   // back, so the old value is served without a new request.
   advance(10);
   EXPECT_EQ(s_connector->getPointMetric("0", L"BytesOut", value, 64, access), DCE_SUCCESS);
   EXPECT_EQ(Text(value), "3000");
   // At 61 seconds the value is too old to serve, while the failed attempt is 26 seconds back,
   // still inside one ttl. The error therefore comes without a fourth request.
   advance(16);
   EXPECT_EQ(s_connector->getPointMetric("0", L"BytesOut", value, 64, access), DCE_COMM_ERROR);
   EXPECT_EQ(requests(INTERFACE_DATA).size(), 3u);

   // Another analyser at another address shares nothing with this one.
   std::string other = "http://localhost:" + std::to_string(s_peer->number("port"));
   // Removes the scripted 500, which would otherwise fail the fetch for the other address too.
   script("{}");
   EXPECT_EQ(s_connector->getPointMetric("0", L"BytesOut", value, 64, credentials("{s:s}", "url", other.c_str())), DCE_SUCCESS);
   EXPECT_EQ(requests(INTERFACE_DATA).size(), 4u);
}

TEST_F(NtopngTest, ConcurrentReadersOfAColdKeyCauseOneRequest)
{
   // The delay makes the two calls overlap. With an immediate answer the second reader could
   // simply find a filled cache, and the test would prove nothing about a shared fetch.
   script("{s:f}", "delay", 0.5);
   // Made before the thread starts, because credentials appends to m_credentials without a lock;
   // both readers then use the same document.
   json_t *access = credentials();
   uint32_t results[2] = {99, 99};
   wchar_t values[2][64];
   // Each thread writes only its own slot of results and values, and join comes before they are
   // read, so the arrays need no lock.
   std::thread other([&] { results[1] = s_connector->getPointMetric("2", L"Uptime", values[1], 64, access); });
   results[0] = s_connector->getPointMetric("2", L"Uptime", values[0], 64, access);
   other.join();
   for (int i = 0; i < 2; i++)
   {
      EXPECT_EQ(results[i], DCE_SUCCESS) << i;
      EXPECT_EQ(Text(values[i]), "3602") << i;
   }
   EXPECT_EQ(requests(INTERFACE_DATA).size(), 1u);
}

TEST_F(NtopngTest, ObserverMetricsAreAskedEachTime)
{
   wchar_t value[64];
   ASSERT_EQ(s_connector->getObserverMetric(L"Version", value, 64, credentials()), DCE_SUCCESS);
   EXPECT_EQ(Text(value), "6.2.240101");
   ASSERT_EQ(s_connector->getObserverMetric(L"Uptime", value, 64, credentials()), DCE_SUCCESS);
   EXPECT_EQ(Text(value), "3600");
   EXPECT_EQ(s_connector->getObserverMetric(L"Hosts", value, 64, credentials()), DCE_NOT_SUPPORTED);
   // A refused token surfaces as a communication error, not as the version read successfully a
   // moment earlier.
   EXPECT_EQ(s_connector->getObserverMetric(L"Version", value, 64, credentials("{s:s}", "token", "wrong")), DCE_COMM_ERROR);
   // This answer arrives and parses but lists only an interface with ifid -1. That gives a
   // collection error, distinct from the communication error of a refused request.
   script("{s:{s:{s:s}}}", "answers", "/lua/rest/v2/get/ntopng/interfaces.lua", "body", R"({"rc":0,"rsp":[{"ifid":-1}]})");
   EXPECT_EQ(s_connector->getObserverMetric(L"Uptime", value, 64, credentials()), DCE_COLLECTION_ERROR);
}

TEST_F(NtopngTest, ActiveHostsArriveInPagesUpToTheLimit)
{
   // 250 hosts in pages of 100 take three requests: two full pages and a last one of 50, after
   // which no fourth is asked.
   script("{s:i}", "hosts", 250);
   std::unique_ptr<ObjectArray<TrafficHostEntry>> hosts(s_connector->getActiveHosts("0", credentials("{s:i}", "pageSize", 100)));
   ASSERT_NE(hosts, nullptr);
   EXPECT_EQ(hosts->size(), 250);
   // Comparing whole paths also pins the paging parameters and the sort column, which stays the
   // same from page to page.
   EXPECT_EQ(requests(ACTIVE_HOSTS),
             (std::vector<std::string>{
                 "/lua/rest/v2/get/host/active.lua?ifid=0&perPage=100&currentPage=1&sortColumn=column_ip&sortOrder=asc",
                 "/lua/rest/v2/get/host/active.lua?ifid=0&perPage=100&currentPage=2&sortColumn=column_ip&sortOrder=asc",
                 "/lua/rest/v2/get/host/active.lua?ifid=0&perPage=100&currentPage=3&sortColumn=column_ip&sortOrder=asc"}));
   const TrafficHostEntry *first = hosts->get(0);
   EXPECT_STREQ(first->hostKey, "10.0.0.1@0");
   EXPECT_EQ(first->ipAddress.toString(), L"10.0.0.1");
   EXPECT_EQ(first->macAddress.toString(), L"02:00:00:00:00:01");
   EXPECT_STREQ(first->name, L"host-1");
   EXPECT_EQ(first->flags, 1u);
   EXPECT_EQ(first->firstSeen, 1001);
   EXPECT_EQ(first->lastSeen, 2001);
   EXPECT_EQ(hosts->get(1)->flags, 8u);

   advance(1000);
   hosts.reset(s_connector->getActiveHosts("2", credentials("{s:i, s:s}", "pageSize", 100, "maxHosts", "150")));
   ASSERT_NE(hosts, nullptr);
   // The limit is checked between pages, not inside one. With 150 allowed, the first page gives
   // 100, the second is kept whole and makes 200, and no third is asked, so the total is 3 + 2 = 5
   // requests.
   EXPECT_EQ(hosts->size(), 200);
   EXPECT_EQ(requests(ACTIVE_HOSTS).size(), 5u);

   // A page that fails discards the sweep.
   advance(1000);
   script("{s:i, s:{s:{s:i}}}", "hosts", 250, "answers", ACTIVE_HOSTS, "status", 502);
   // Interface 5 is asked for the first time here, so no earlier list can stand in for the failed
   // one. Failure is a null pointer, which callers must tell from the empty array of a sweep that
   // found no hosts.
   EXPECT_EQ(s_connector->getActiveHosts("5", credentials()), nullptr);
}

// Pages that bring no host not collected yet: the server repeats itself
// whatever page is asked, and the sweep ends at the first repeat instead of
// asking page after page.
TEST_F(NtopngTest, AServerRepeatingItsPageEndsTheSweep)
{
   struct Case
   {
      const char *name;
      const char *body;
      int pageSize;
      int hosts;
      // Includes the request that brings the repeat. Two hosts in a page of two look full, so a
      // second page is asked, adds nothing and ends the sweep. In the second case the answer's own
      // perPage of 1 makes one host a full page although 100 were asked for. Entries without an
      // address add no host, so the third sweep ends after one request.
      size_t requests;
   } cases[] = {
       {"a full page as the answer", R"({"rc":0,"rsp":[{"ip":"10.9.0.1"},{"ip":"10.9.0.2"}]})", 2, 2, 2},
       {"a page full by the server's own size", R"({"rc":0,"rsp":{"perPage":1,"data":[{"ip":"10.9.0.1"}]}})", 100, 1, 2},
       {"entries without an address", R"({"rc":0,"rsp":[{"name":"a"},{"name":"b"}]})", 2, 0, 1},
   };
   // A new interface id for each case keeps one case's list from being served to the next.
   int point = 10;
   for (const Case &c : cases)
   {
      advance(1000);
      script("{s:{s:{s:s}}}", "answers", ACTIVE_HOSTS, "body", c.body);
      // Requests accumulate over the test, so each case is judged by the difference from this
      // count.
      size_t before = requests(ACTIVE_HOSTS).size();
      std::unique_ptr<ObjectArray<TrafficHostEntry>> hosts(
          s_connector->getActiveHosts(std::to_string(point++).c_str(), credentials("{s:i}", "pageSize", c.pageSize)));
      ASSERT_NE(hosts, nullptr) << c.name;
      EXPECT_EQ(hosts->size(), c.hosts) << c.name;
      EXPECT_EQ(requests(ACTIVE_HOSTS).size() - before, c.requests) << c.name;
   }
}

TEST_F(NtopngTest, HostMetricsNeedTheHostInTheActiveList)
{
   json_t *access = credentials();
   struct Case
   {
      const char *host;
      const wchar_t *metric;
      uint32_t result;
      const char *value;
   };
   const Case cases[] = {
       {"10.0.0.2@0", L"Present", DCE_SUCCESS, "1"},      {"10.0.0.9@0", L"Present", DCE_SUCCESS, "0"},
       {"10.0.0.9@0", L"BytesIn", DCE_NO_SUCH_INSTANCE, ""}, {"10.0.0.9@0", L"PacketsIn", DCE_NO_SUCH_INSTANCE, ""},
       {"10.0.0.2@0", L"BytesIn", DCE_SUCCESS, "40"},     {"10.0.0.2@0", L"BytesOut", DCE_SUCCESS, "20"},
       {"10.0.0.2@0", L"ActiveFlows", DCE_SUCCESS, "2"},  {"10.0.0.2@0", L"PacketsIn", DCE_SUCCESS, "55"},
       {"10.0.0.2@0", L"PacketsOut", DCE_SUCCESS, "66"},  {"10.0.0.2@0", L"Alerts", DCE_SUCCESS, "2"},
       {"10.0.0.2@0", L"TcpRetransmits", DCE_SUCCESS, "7"}, {"10.0.0.2@0", L"Flows", DCE_NOT_SUPPORTED, ""},
   };
   for (const Case &c : cases)
   {
      wchar_t value[64] = L"";
      EXPECT_EQ(s_connector->getHostMetric("0", c.host, c.metric, value, 64, access), c.result) << c.host << " " << Text(c.metric);
      if (c.result == DCE_SUCCESS)
      {
         EXPECT_EQ(Text(value), c.value) << c.host << " " << Text(c.metric);
      }
   }
   EXPECT_EQ(requests(ACTIVE_HOSTS).size(), 1u);
   EXPECT_EQ(requests(HOST_DATA), (std::vector<std::string>{"/lua/rest/v2/get/host/data.lua?ifid=0&host=10.0.0.2%400"}));

   advance(1000);
   // With the list expired and its refresh failing, Present must report an error. Answering 0
   // would make an outage look like an absent host.
   script("{s:{s:{s:i}}}", "answers", ACTIVE_HOSTS, "status", 500);
   wchar_t value[64];
   EXPECT_EQ(s_connector->getHostMetric("0", "10.0.0.2@0", L"Present", value, 64, access), DCE_COMM_ERROR);
}

TEST_F(NtopngTest, PointTablesAreAskedEachTime)
{
   std::shared_ptr<Table> table;
   ASSERT_EQ(s_connector->getPointTable("0", L"L7Breakdown", &table, credentials()), DCE_SUCCESS);
   EXPECT_EQ(table->getNumColumns(), 6);
   EXPECT_EQ(Text(table->getColumnName(2)), "BYTES_RCVD");
   EXPECT_TRUE(table->getColumnDefinition(0)->isInstanceColumn());
   EXPECT_EQ(Rows(*table), (std::vector<std::vector<std::string>>{{"TLS", "5", "6", "7", "2", "Safe"}, {"QUIC", "9", "0", "0", "0", ""}}));
   ASSERT_EQ(s_connector->getPointTable("0", L"TopTalkers", &table, credentials()), DCE_SUCCESS);
   EXPECT_EQ(Rows(*table), (std::vector<std::vector<std::string>>{{"alpha", "900"}, {"beta", "800"}}));
   ASSERT_EQ(s_connector->getPointTable("0", L"DSCPBreakdown", &table, credentials()), DCE_SUCCESS);
   EXPECT_EQ(Text(table->getColumnDefinition(0)->getDisplayName()), "DSCP class");
   EXPECT_EQ(Rows(*table), (std::vector<std::vector<std::string>>{{"AF41", "32"}}));
   // Peers exists as a table of a host, as the next test shows, but not of an interface.
   EXPECT_EQ(s_connector->getPointTable("0", L"Peers", &table, credentials()), DCE_NOT_SUPPORTED);
   EXPECT_EQ(s_connector->getPointTable("0", L"TopTalkers", &table, credentials("{s:s}", "token", "wrong")), DCE_COMM_ERROR);
}

TEST_F(NtopngTest, HostTablesGiveApplicationsAndPeersWithoutTheHostItself)
{
   json_t *access = credentials();
   std::shared_ptr<Table> table;
   ASSERT_EQ(s_connector->getHostTable("0", "10.0.0.1@0", L"L7Breakdown", &table, access), DCE_SUCCESS);
   EXPECT_EQ(Rows(*table), (std::vector<std::vector<std::string>>{{"HTTP", "100", "200", "7", "5", "Safe"}, {"DNS", "16", "0", "2", "1", ""}}));
   EXPECT_EQ(s_connector->getHostTable("0", "10.9.9.9@0", L"L7Breakdown", &table, access), DCE_NO_SUCH_INSTANCE);

   ASSERT_EQ(s_connector->getHostTable("0", "10.0.0.1@0", L"Peers", &table, access), DCE_SUCCESS);
   EXPECT_EQ(Text(table->getColumnName(1)), "VLAN");
   EXPECT_EQ(table->getColumnDataType(1), 0);
   EXPECT_EQ(Rows(*table), (std::vector<std::vector<std::string>>{{"peer-client", "3", "client", "11", "22", "2"},
                                                                  {"192.0.2.8", "3", "server", "11", "22", "4"}}));
   EXPECT_EQ(s_connector->getHostTable("0", "10.0.0.1@0", L"Talkers", &table, access), DCE_NOT_SUPPORTED);
}

TEST_F(NtopngTest, QueryPiecesCannotChangeTheRequest)
{
   std::shared_ptr<Table> table;
   // The results of these calls are ignored, since only the recorded paths matter. The ids carry
   // &, # and ?, which would add a parameter or cut the query short if sent raw.
   s_connector->getPointTable("0&ifid=9", L"TopTalkers", &table, credentials());
   s_connector->getHostTable("0 #", "10.0.0.1@0&aggregation_criteria=x", L"Peers", &table, credentials());
   wchar_t value[64];
   s_connector->getHostMetric("1?", "10.0.0.1@0", L"Present", value, 64, credentials());
   EXPECT_EQ(requests("/lua/rest/v2/get/interface/top/hosts.lua"),
             (std::vector<std::string>{"/lua/rest/v2/get/interface/top/hosts.lua?ifid=0%26ifid%3D9"}));
   std::vector<std::string> peers = requests("/lua/rest/v2/get/flow/aggregated_live_flows.lua");
   // One Peers table takes two requests; the first aggregates by client.
   ASSERT_EQ(peers.size(), 2u);
   EXPECT_EQ(peers[0], "/lua/rest/v2/get/flow/aggregated_live_flows.lua?ifid=0%20%23&host=10.0.0.1%400%26aggregation_criteria%3Dx"
                       "&aggregation_criteria=client");
   // The first 48 characters end inside perPage, which is enough to show the ? sent as %3F without
   // depending on the default page size.
   EXPECT_EQ(requests(ACTIVE_HOSTS).at(0).substr(0, 48), "/lua/rest/v2/get/host/active.lua?ifid=1%3F&perPa");
}

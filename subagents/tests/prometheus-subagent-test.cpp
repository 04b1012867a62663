// prometheus.ovs in the test agent, against real peers: Prometheus itself
// remote-writing to the receiver, an exposition endpoint serving crafted
// text and the node exporter as scrape targets, queried by the server side
// of the agent link.
#include "agent-test-fixture.h"
#include "peer-process.h"
#include "prometheus.h"
#include "test-agent-subagents.h"

#include <peer-ports.h>
#include <temp-folder.h>
#include <wait-until.h>

#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovtable.h>

#include <curl/curl.h>

#include <fstream>

namespace
{
const char CRAFTED_METRICS[] = "# HELP demo_value A crafted gauge\n"
                               "# TYPE demo_value gauge\n"
                               "demo_value{kind=\"a\",zone=\"north\"} 1.25\n"
                               "demo_value{kind=\"b,c\",zone=\"south\"} 2 1700000000000\n"
                               "demo_value {kind=\"rejected\"} 3\n"
                               "other 7\n";

const char SERVE_FOLDER[] = "import functools, http.server, sys\n"
                            "handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])\n"
                            "handler.func.log_message = lambda *args: None\n"
                            "server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)\n"
                            "print(server.server_address[1], flush=True)\n"
                            "server.serve_forever()\n";

// The HTTP status of a request to the receiver.
long HttpStatus(const std::string &url, const char *method, const std::string &body)
{
   CURL *curl = curl_easy_init();
   curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
   curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
   if (!body.empty())
   {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
   }
   curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char *, size_t size, size_t count, void *) { return size * count; });
   long status = 0;
   if (curl_easy_perform(curl) == CURLE_OK)
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
   curl_easy_cleanup(curl);
   return status;
}

class PrometheusSubagentTest : public AgentLinkTest
{
 protected:
   TempFolder folder{ "prometheus-subagent" };
   TestAgentSubagents subagents{ agent };
   std::unique_ptr<PeerProcess> crafted;
   std::unique_ptr<PeerProcess> exporter;
   std::unique_ptr<PeerProcess> prometheus;
   uint16_t receiverPort = 0;

   PrometheusSubagentTest() : AgentLinkTest(L"prometheus") {}

   void TearDown() override
   {
      subagents.unload();
      AgentLinkTest::TearDown();
   }

   uint16_t startCrafted()
   {
      std::ofstream(folder.file("metrics")) << CRAFTED_METRICS;
      crafted = std::make_unique<PeerProcess>(std::vector<std::string>{ "python3", "-c", SERVE_FOLDER, folder.path() });
      return static_cast<uint16_t>(std::stoi("0" + crafted->readLine()));
   }

   void startAll()
   {
      std::vector<uint16_t> ports = PickLoopbackPorts(SOCK_STREAM, 3);
      ASSERT_EQ(ports.size(), 3u);
      receiverPort = ports[0];
      uint16_t craftedPort = startCrafted();
      ASSERT_NE(craftedPort, 0);
      exporter = std::make_unique<PeerProcess>(std::vector<std::string>{
          "prometheus-node-exporter", "--web.listen-address=127.0.0.1:" + std::to_string(ports[1]), "--collector.disable-defaults",
          "--collector.loadavg", "--collector.time" });

      std::ofstream(folder.file("prometheus.yml"))
          << "global:\n  scrape_interval: 1s\n"
          << "scrape_configs:\n  - job_name: self\n    static_configs:\n      - targets: ['127.0.0.1:" << ports[2] << "']\n"
          << "remote_write:\n  - url: http://127.0.0.1:" << receiverPort << "/api/v1/write\n"
          << "    queue_config:\n      batch_send_deadline: 1s\n";
      prometheus = std::make_unique<PeerProcess>(std::vector<std::string>{
          "prometheus", "--config.file=" + folder.file("prometheus.yml"), "--storage.tsdb.path=" + folder.file("data"),
          "--web.listen-address=127.0.0.1:" + std::to_string(ports[2]) });

      std::string ini = "[Prometheus]\nPort = " + std::to_string(receiverPort) +
                        "\nMetric = up:Prom.Up:job\nMetric = demo_value:Demo.Value:kind,zone\n"
                        "[Prometheus/Targets/crafted]\nURL = http://127.0.0.1:" +
                        std::to_string(craftedPort) +
                        "/metrics\nScrapeInterval = 1\n"
                        "[Prometheus/Targets/exporter]\nURL = http://127.0.0.1:" +
                        std::to_string(ports[1]) +
                        "/metrics\nScrapeInterval = 1\n"
                        "[Prometheus/Targets/prometheus]\nURL = http://127.0.0.1:" +
                        std::to_string(ports[2]) + "/metrics\nScrapeInterval = 1\n";
      std::string error;
      ASSERT_TRUE(subagents.load({ SUBAGENT_DIR "/prometheus.ovs" }, ini, &error)) << error;
      startAgent();
   }

   std::wstring value(AgentConnection &conn, const wchar_t *name, uint32_t *rcc)
   {
      wchar_t buffer[256] = L"";
      *rcc = conn.getParameter(name, buffer, 256);
      return buffer;
   }
};

TEST_F(PrometheusSubagentTest, RemoteWriteAndScrapesReachTheServer)
{
   startAll();
   auto conn = connectToAgent();
   ASSERT_TRUE(conn->isConnected());

   // Prometheus' own scrape of itself arrives through remote write, mapped.
   EXPECT_TRUE(subagents.waitForPush([](const TestAgentPush &p) { return p.name == L"Prom.Up(self)" && p.value == L"1.0"; }, 90000));
   // The crafted target's samples are pushed with quoted arguments.
   EXPECT_TRUE(subagents.waitForPush([](const TestAgentPush &p) { return p.name == L"Demo.Value(\"b,c\",south)" && p.value == L"2.0"; },
                                     10000));

   uint32_t rcc;
   // Real exposition endpoints: the node exporter and Prometheus' own.
   ASSERT_TRUE(WaitUntil([&] { return value(*conn, L"Prometheus.Target.Status(exporter)", &rcc) == L"1"; }, 20000));
   EXPECT_NE(value(*conn, L"Prometheus.Target.SampleCount(exporter)", &rcc), L"0");
   EXPECT_FALSE(value(*conn, L"Prometheus.Value(exporter,node_load1)", &rcc).empty());
   EXPECT_EQ(rcc, ERR_SUCCESS);
   ASSERT_TRUE(WaitUntil([&] { return value(*conn, L"Prometheus.Target.Status(prometheus)", &rcc) == L"1"; }, 20000));
   EXPECT_FALSE(value(*conn, L"Prometheus.LabelValue(prometheus,prometheus_build_info,version)", &rcc).empty());
   EXPECT_EQ(rcc, ERR_SUCCESS);

   ASSERT_TRUE(WaitUntil([&] { return value(*conn, L"Prometheus.Target.SampleCount(CRAFTED)", &rcc) == L"3"; }, 20000));
   struct Query
   {
      const wchar_t *name;
      uint32_t rcc;
      const wchar_t *value;
   };
   const Query queries[] = {
      { L"Prometheus.Value(crafted,demo_value)", ERR_SUCCESS, L"1.25" },
      { L"Prometheus.Value(crafted,demo_value,zone=south)", ERR_SUCCESS, L"2.0" },
      { L"Prometheus.Value(crafted,demo_value,zone=south,)", ERR_SUCCESS, L"2.0" },
      { L"Prometheus.Value(crafted,demo_value,zone=east)", ERR_NO_SUCH_INSTANCE, L"" },
      { L"Prometheus.Value(crafted,demo_value,zone)", ERR_UNSUPPORTED_METRIC, L"" },
      { L"Prometheus.Value(nowhere,demo_value)", ERR_NO_SUCH_INSTANCE, L"" },
      { L"Prometheus.Value(crafted)", ERR_UNSUPPORTED_METRIC, L"" },
      { L"Prometheus.LabelValue(crafted,demo_value,kind,zone=south)", ERR_SUCCESS, L"b,c" },
      { L"Prometheus.LabelValue(crafted,other,kind)", ERR_NO_SUCH_INSTANCE, L"" },
   };
   for (const Query &q : queries)
   {
      SCOPED_TRACE(q.name);
      EXPECT_EQ(value(*conn, q.name, &rcc), q.value);
      EXPECT_EQ(rcc, q.rcc);
   }

   StringList *list = nullptr;
   ASSERT_EQ(conn->getList(L"Prometheus.LabelValues(crafted,demo_value,zone)", &list), ERR_SUCCESS);
   EXPECT_EQ(list->size(), 2);
   EXPECT_STREQ(list->get(1), L"south");
   delete list;
   Table *table = nullptr;
   ASSERT_EQ(conn->getTable(L"Prometheus.Series(crafted,demo_value)", &table), ERR_SUCCESS);
   ASSERT_EQ(table->getNumRows(), 2);
   EXPECT_STREQ(table->getAsString(1, 0), L"kind=\"b,c\",zone=south");
   EXPECT_EQ(table->getNumColumns(), 4);
   delete table;
   ASSERT_EQ(conn->getTable(L"Prometheus.Targets", &table), ERR_SUCCESS);
   EXPECT_EQ(table->getNumRows(), 3);
   delete table;

   // A stopped target's old value is not answered as current.
   crafted->stop();
   ASSERT_TRUE(WaitUntil([&] { return value(*conn, L"Prometheus.Target.Status(crafted)", &rcc) == L"0"; }, 20000));
   value(*conn, L"Prometheus.Value(crafted,demo_value)", &rcc);
   EXPECT_EQ(rcc, ERR_INTERNAL_ERROR);
   EXPECT_EQ(value(*conn, L"Prometheus.Target.SampleCount(crafted)", &rcc), L"3");
}

TEST_F(PrometheusSubagentTest, ReceiverRefusesWhatIsNotARemoteWrite)
{
   startAll();
   std::string endpoint = "http://127.0.0.1:" + std::to_string(receiverPort) + "/api/v1/write";
   EXPECT_EQ(HttpStatus(endpoint, "GET", ""), 405);
   EXPECT_EQ(HttpStatus(endpoint, "PUT", "x"), 405);
   EXPECT_EQ(HttpStatus("http://127.0.0.1:" + std::to_string(receiverPort) + "/other", "POST", "x"), 404);
   EXPECT_EQ(HttpStatus(endpoint, "POST", ""), 400);
   EXPECT_EQ(HttpStatus(endpoint, "POST", "not snappy"), 400);
   // A body past the limit, and a small one that declares almost 4 GiB.
   EXPECT_EQ(HttpStatus(endpoint, "POST", std::string(REMOTE_WRITE_MAX_BODY_SIZE + 1, 'x')), 413);
   EXPECT_EQ(HttpStatus(endpoint, "POST", std::string("\xff\xff\xff\xff\x0f", 5) + std::string(16, '\0')), 413);
}
} // namespace

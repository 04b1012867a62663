// The Docker connector through the table the core registered, against
// stand-in engines: one answering as API 1.41 on a Unix socket, one as API
// 1.47 on TLS that asks for a client certificate of its own CA. Discovery,
// metrics and states over both; the credentials that cannot make a client;
// identifiers that cannot change the request path.
#include "python-peer.h"

#include <ovversion.h>
#include <ovcore-classes-cloud-connector.h>
#include <ovcore-classes.h>
#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-objects-collection-error.h>
#include <ovstrmap.h>
#include <ovunicode-string.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// Runs the connector against two Python engines started once for the suite and shared by the
// tests. SetUpTestSuite registers the module and looks its table up in the core; the tests then
// call through s_connector with credentials the fixture builds and releases. Because the engines
// record requests across tests, path checks compare the tail of the record or its growth, not its
// whole content.
extern "C" bool OVM_Register(OVMODULE *module);

namespace
{
std::string FileText(const std::string &path)
{
   std::ifstream file(path);
   std::stringstream text;
   text << file.rdbuf();
   return text.str();
}

// A folder of its own for each engine, which the engine removes when it ends.
std::string Folder()
{
   // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
   // literal.
   char folder[] = "/tmp/orvane-docker-peer-XXXXXX";
   return mkdtemp(folder);
}

struct Engine
{
   const char *api;
   PythonPeer *peer;
   std::string endpoint;
};

class DockerTest : public testing::Test
{
 protected:
   // When the suite is repeated in one process, s_connector is already set and the module is not
   // registered a second time. The pointer is assigned last, so a failed assertion on the way
   // leaves it null.
   static void SetUpTestSuite()
   {
      if (s_connector != nullptr)
         return;
      s_unix = new PythonPeer(DOCKER_PEER_SCRIPT, {"unix", "1.41", Folder()});
      s_tls = new PythonPeer(DOCKER_PEER_SCRIPT, {"tls", "1.47", Folder()});
      ASSERT_TRUE(s_unix->started());
      ASSERT_TRUE(s_tls->started());
      OVMODULE module{};
      ASSERT_TRUE(OVM_Register(&module));
      g_moduleList.add(module);
      InitCloudConnectors();
      s_connector = FindCloudConnector(L"DOCKER");
   }
   // A fatal failure here skips the test body, so no test dereferences a null connector after a
   // failed suite setup.
   void SetUp() override { ASSERT_NE(s_connector, nullptr); }
   void TearDown() override
   {
      for (json_t *document : m_credentials)
         json_decref(document);
   }

   json_t *unixCredentials() { return keep(json_pack("{s:s}", "endpoint", ("unix://" + s_unix->text("socket")).c_str())); }
   // The TLS engine's address with its CA and the members given (PEM texts
   // from the named files of the engine's start line, or the text itself).
   json_t *tlsCredentials(const char *cert = "cert", const char *key = "key", const char *ca = "ca")
   {
      json_t *document = json_pack("{s:s}", "endpoint", ("tcp://localhost:" + std::to_string(s_tls->number("port"))).c_str());
      const std::pair<const char *, const char *> members[] = {{"tlsCaCert", ca}, {"tlsCert", cert}, {"tlsKey", key}};
      for (const auto &member : members)
      {
         // A null argument leaves its member out: tlsCredentials("cert", nullptr) yields a CA and
         // a certificate without a key.
         if (member.second == nullptr)
            continue;
         // A name in the start line, such as "rogueCert", gives a path whose content is used; for
         // "not a certificate" the text is empty and the argument itself becomes the PEM value.
         std::string file = s_tls->text(member.second);
         json_object_set_new(document, member.first, json_string(file.empty() ? member.second : FileText(file).c_str()));
      }
      return keep(document);
   }
   // The fixture holds the reference until TearDown, which lets tests pass credentials inline and
   // use them for several calls without releasing them.
   json_t *keep(json_t *document)
   {
      m_credentials.push_back(document);
      return document;
   }
   std::vector<Engine> engines() { return {{"1.41", s_unix, "unix"}, {"1.47", s_tls, "tls"}}; }
   json_t *credentialsOf(const Engine &engine) { return (engine.peer == s_unix) ? unixCredentials() : tlsCredentials(); }

   static PythonPeer *s_unix, *s_tls;
   static CloudConnectorInterface *s_connector;
   std::vector<json_t *> m_credentials;
};

PythonPeer *DockerTest::s_unix = nullptr;
PythonPeer *DockerTest::s_tls = nullptr;
CloudConnectorInterface *DockerTest::s_connector = nullptr;

// Flattens a descriptor to one comparable line, such as
// "n2|app|docker.network|1|overlay||project=shop;", where the empty sixth field is the host. A
// null tag map prints "(none)" and an empty one prints nothing, so the two stay distinguishable.
std::string Describe(const ResourceDescriptor *d)
{
   std::string tags;
   if (d->tags != nullptr)
      for (KeyValuePair<const wchar_t> pair : *d->tags)
         tags += WideToUTF8(pair.key) + "=" + WideToUTF8(pair.value) + ";";
   return std::string(d->cloudId) + "|" + d->name + "|" + d->type + "|" + std::to_string(d->state) + "|" + d->providerState + "|" + d->host +
          "|" + (d->tags == nullptr ? "(none)" : tags);
}
} // namespace

TEST_F(DockerTest, DiscoveryListsContainersNetworksAndVolumesOverEachTransport)
{
   // Keyed by Engine::api. The two lists differ in c2def alone, which is created (5) on one engine
   // and exited (3) on the other.
   const std::map<std::string, std::vector<std::string>> expected = {
       {"1.41",
        {"c1abc|web|docker.container|1|running|172.18.0.2|tier=front;", "c2def|batch|docker.container|5|created||(none)",
         "n1|bridge|docker.network|1|bridge||(none)", "n2|app|docker.network|1|overlay||project=shop;",
         "data|data|docker.volume|1|local||(none)"}},
       {"1.47",
        {"c1abc|web|docker.container|1|running|172.18.0.2|tier=front;", "c2def|batch|docker.container|3|exited||(none)",
         "n1|bridge|docker.network|1|bridge||(none)", "n2|app|docker.network|1|overlay||project=shop;",
         "data|data|docker.volume|1|local||(none)"}},
   };
   for (const Engine &engine : engines())
   {
      std::unique_ptr<ResourceDescriptor> list(s_connector->discover(credentialsOf(engine), L""));
      std::vector<std::string> found;
      for (const ResourceDescriptor *d = list.get(); d != nullptr; d = d->next)
         found.push_back(Describe(d));
      EXPECT_EQ(found, expected.at(engine.api)) << engine.endpoint;
      // Both engines must see v1.47 paths, including the one started as 1.41. The record also
      // holds earlier requests, so the last three are compared, and the size check keeps end() - 3
      // inside the vector.
      std::vector<std::string> paths = engine.peer->paths();
      ASSERT_GE(paths.size(), 3u);
      EXPECT_EQ(std::vector<std::string>(paths.end() - 3, paths.end()),
                (std::vector<std::string>{"/v1.47/containers/json?all=true", "/v1.47/networks", "/v1.47/volumes"}))
          << engine.endpoint;
   }
   json_t *records = s_tls->records();
   EXPECT_STREQ(json_string_value(json_object_get(json_object_get(json_array_get(records, 0), "headers"), "User-Agent")),
                "Orvane Docker Connector/" ORVANE_VERSION_STRING_A);
   json_decref(records);
}

TEST_F(DockerTest, ContainerMetricsFromStatisticsAndInspection)
{
   struct Case
   {
      const wchar_t *metric;
      const char *container;
      // The values expected from the Unix engine (old) and from the TLS engine (current).
      const char *old, *current;
   };
   // memory_percent follows from the two metrics before it: 512 of 2048 is 25.00. The idle
   // container expects 0.00 for both percentages. For the huge container the CPU figure is ten
   // times 2^63, beyond a 64-bit integer, while the byte counters are expected at the int64
   // limits.
   const Case cases[] = {
       {L"cpu_percent", "c1abc", "10.00", "40.00"},     {L"cpu_percent", "idle", "0.00", "0.00"},
       {L"memory_usage", "c1abc", "512", "512"},        {L"memory_limit", "c1abc", "2048", "2048"},
       {L"memory_percent", "c1abc", "25.00", "25.00"},  {L"memory_percent", "idle", "0.00", "0.00"},
       {L"network_rx_bytes", "c1abc", "0", "105"},      {L"network_tx_bytes", "c1abc", "0", "11"},
       {L"block_read_bytes", "c1abc", "4100", "4100"},  {L"block_write_bytes", "c1abc", "8192", "8192"},
       {L"pids", "c1abc", "7", "7"},                    {L"restart_count", "c2def", "0", "3"},
       // Counters at the ends of their range: differences and sums that
       // leave it are taken as they are, or held at its ends.
       {L"cpu_percent", "huge", "92233720368547758080.00", "92233720368547758080.00"},
       {L"network_rx_bytes", "huge", "9223372036854775807", "9223372036854775807"},
       {L"block_read_bytes", "huge", "-9223372036854775808", "-9223372036854775808"},
   };
   for (const Engine &engine : engines())
   {
      for (const Case &c : cases)
      {
         wchar_t value[256] = L"";
         std::wstring id = UTF8ToWide(c.container);
         ASSERT_EQ(s_connector->getMetric(id.c_str(), c.metric, nullptr, value, 256, credentialsOf(engine)), DCE_SUCCESS)
             << engine.api << " " << WideToUTF8(c.metric);
         EXPECT_EQ(WideToUTF8(value), (engine.peer == s_unix) ? c.old : c.current) << engine.api << " " << WideToUTF8(c.metric);
      }
      wchar_t value[256];
      // An unknown metric and an unknown container fail differently: "uptime" is refused as
      // unsupported although c1abc exists, while "gone" is a communication error although the
      // metric is valid.
      EXPECT_EQ(s_connector->getMetric(L"c1abc", L"uptime", nullptr, value, 256, credentialsOf(engine)), DCE_NOT_SUPPORTED);
      EXPECT_EQ(s_connector->getMetric(L"gone", L"pids", nullptr, value, 256, credentialsOf(engine)), DCE_COMM_ERROR);
   }
}

TEST_F(DockerTest, StatesOfContainersNetworksAndVolumes)
{
   struct Case
   {
      const wchar_t *id;
      int16_t state;
      const char *providerState;
   };
   // "gone" has to stay last, because the path check after the loop looks at the final three
   // requests.
   const Case cases[] = {
       {L"c2def", RESOURCE_STATE_INACTIVE, "exited"}, {L"c1abc", RESOURCE_STATE_ACTIVE, "running"},
       {L"n2", RESOURCE_STATE_ACTIVE, "active"},      {L"data", RESOURCE_STATE_ACTIVE, "active"},
       {L"gone", RESOURCE_STATE_UNKNOWN, "(kept)"},
   };
   for (const Case &c : cases)
   {
      // The preset shows whether the connector wrote the buffer: for "gone" it must still read
      // "(kept)".
      char providerState[256] = "(kept)";
      EXPECT_EQ(s_connector->getResourceState(c.id, providerState, sizeof(providerState), tlsCredentials()), c.state) << WideToUTF8(c.id);
      EXPECT_STREQ(providerState, c.providerState) << WideToUTF8(c.id);
   }
   std::vector<std::string> paths = s_tls->paths();
   EXPECT_EQ(std::vector<std::string>(paths.end() - 3, paths.end()),
             (std::vector<std::string>{"/v1.47/containers/gone/json", "/v1.47/networks/gone", "/v1.47/volumes/gone"}));
}

TEST_F(DockerTest, CredentialsThatMakeNoClientOrNoTrustedConnection)
{
   std::string tcp = "tcp://localhost:" + std::to_string(s_tls->number("port"));
   // The row for an engine the CA did not sign has the right client pair but gives rogueCert as
   // the CA, so the refusal comes from the client's side. The rows without a client certificate or
   // with the rogue pair have the right CA, so there the engine refuses.
   const std::pair<const char *, json_t *> cases[] = {
       {"no credentials", nullptr},
       {"no endpoint", keep(json_object())},
       {"another scheme", keep(json_pack("{s:s}", "endpoint", "ssh://engine.example"))},
       {"a certificate without a CA", keep(json_pack("{s:s, s:s}", "endpoint", tcp.c_str(), "tlsCert", "x"))},
       {"a CA that is no certificate", tlsCredentials(nullptr, nullptr, "not a certificate")},
       {"a certificate without its key", tlsCredentials("cert", nullptr)},
       {"a key of another certificate", tlsCredentials("cert", "rogueKey")},
       {"no client certificate", tlsCredentials(nullptr, nullptr)},
       {"a certificate outside the CA", tlsCredentials("rogueCert", "rogueKey")},
       {"an engine the CA did not sign", tlsCredentials("cert", "key", "rogueCert")},
       {"plain HTTP to a TLS engine", keep(json_pack("{s:s}", "endpoint", tcp.c_str()))},
   };
   size_t before = s_tls->paths().size();
   for (const auto &c : cases)
   {
      EXPECT_EQ(s_connector->discover(c.second, L""), nullptr) << c.first;
      wchar_t value[256];
      EXPECT_EQ(s_connector->getMetric(L"c1abc", L"pids", nullptr, value, 256, c.second), DCE_COMM_ERROR) << c.first;
      char providerState[256] = "";
      EXPECT_EQ(s_connector->getResourceState(L"c1abc", providerState, 256, c.second), RESOURCE_STATE_UNKNOWN) << c.first;
   }
   // The return values would look the same after an HTTP error, so the unchanged count is what
   // shows that the failures came before any request was recorded.
   EXPECT_EQ(s_tls->paths().size(), before) << "no request got through";
}

TEST_F(DockerTest, IdentifiersCannotChangeTheRequestPath)
{
   wchar_t value[256];
   // The identifier must arrive as a single path segment: "/" becomes %2F, "?" %3F, "=" %3D and
   // "#" %23, so it can neither climb to /version nor start a query.
   EXPECT_EQ(s_connector->getMetric(L"c1abc/../../version?x=", L"pids", nullptr, value, 256, unixCredentials()), DCE_COMM_ERROR);
   EXPECT_EQ(s_connector->getMetric(L"c1abc?all=1#", L"restart_count", nullptr, value, 256, unixCredentials()), DCE_COMM_ERROR);
   char providerState[256] = "";
   EXPECT_EQ(s_connector->getResourceState(L"n1/../../version", providerState, 256, unixCredentials()), RESOURCE_STATE_UNKNOWN);
   std::vector<std::string> paths = s_unix->paths();
   ASSERT_GE(paths.size(), 5u);
   // One stats request for pids, one inspection for restart_count, then three for the state
   // lookup, which moves from container to network to volume as each is not found.
   EXPECT_EQ(std::vector<std::string>(paths.end() - 5, paths.end()),
             (std::vector<std::string>{"/v1.47/containers/c1abc%2F..%2F..%2Fversion%3Fx%3D/stats?stream=false&one-shot=true",
                                       "/v1.47/containers/c1abc%3Fall%3D1%23/json", "/v1.47/containers/n1%2F..%2F..%2Fversion/json",
                                       "/v1.47/networks/n1%2F..%2F..%2Fversion", "/v1.47/volumes/n1%2F..%2F..%2Fversion"}));
}

TEST_F(DockerTest, MetricDefinitionsAreForContainersOnly)
{
   std::unique_ptr<ObjectArray<MetricDefinition>> definitions(s_connector->getAvailableMetrics(L"docker.container"));
   ASSERT_NE(definitions, nullptr);
   ASSERT_EQ(definitions->size(), 10);
   const MetricDefinition *limit = definitions->get(2);
   EXPECT_STREQ(limit->name, L"memory_limit");
   EXPECT_STREQ(limit->description, L"Memory limit assigned to the container");
   EXPECT_EQ(limit->code1, 1);
   EXPECT_EQ(limit->code2, 0);
   EXPECT_EQ(limit->number, 300);
   EXPECT_EQ(definitions->get(9)->number, 60);
   // A type without metrics yields a null pointer, not an empty array.
   EXPECT_EQ(s_connector->getAvailableMetrics(L"docker.network"), nullptr);
}

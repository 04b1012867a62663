// The Oxidized provider: model resolution and Oxidized's time texts as
// tables, the module's settings, the node route with and without the right
// to read credentials, and the interface reached through the core's
// wrappers against the TLS stand-in, which reads its nodes from the route.
#include "db-test-backend.h"
#include "lookup-tree.h"
#include "oxidized-peer.h"
#include "oxidized.h"
#include "restapi-server-fixture.h"

#include <ovcore-comm-device-backup.h>
#include <ovcore-comm.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>

#include <ovcurl.h>
#include <ovsrvndd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{
// These tests run the provider at two levels. Model resolution and time parsing are called
// directly with tables of inputs, while the fixture's tests go through the CfgBackup wrappers to a
// peer process over TLS. That peer reads its nodes back from the test server's own route, so a
// node must exist and a reload must happen before the peer knows it. Settings, peer and provider
// are set up once for the suite. Script, request log and cached node list are renewed before each
// test, and objects are dropped after it.
class NamedDriver : public NetworkDeviceDriver
{
   const wchar_t *m_name;

 public:
   explicit NamedDriver(const wchar_t *name) : m_name(name) {}
   const wchar_t *getName() const override { return m_name; }
};
} // namespace

// The rows set sources against each other: CISCO-NEXUS as driver wins over a description of
// another system, while GENERIC and an unknown driver give nothing and let the description decide.
// Vendors are compared as whole names without regard to case, so "juniper networks" gives junos
// but "Juniper" gives no model, and "Ubiquiti" and "Ubiquiti, Inc." give different ones.
TEST(OxidizedModelResolution, TakesTheFirstSourceThatGivesAModel)
{
   // This test has no fixture to initialise the module, so it builds the lookup tables itself.
   BuildOxidizedModelTables();
   struct Case
   {
      const wchar_t *userModel;
      const wchar_t *driver;
      const wchar_t *sysDescription;
      const wchar_t *vendor;
      const char *defaultModel;
      // The model expected; an empty text means that no source gave one.
      const char *model;
   } cases[] = {
       {L"custom", L"JUNIPER", L"NX-OS", L"Cisco", "", "custom"},
       {L"", L"juniper", L"", L"", "", "junos"},
       {L"", L"CISCO-NEXUS", L"Adaptive Security Appliance", L"", "", "nxos"},
       {L"", L"GENERIC", L"Cisco nx-os(tm) n9000", L"", "", "nxos"},
       {L"", L"", L"Cisco IOS XR Software and NX-OS", L"", "", "iosxr"},
       {L"", L"UNKNOWN-DRIVER", L"Dell EMC Networking OS10 Enterprise", L"", "", "os10"},
       {L"", L"", L"Linux box", L"juniper networks", "", "junos"},
       {L"", L"", L"", L"Ubiquiti", "", "edgeos"},
       {L"", L"", L"", L"Ubiquiti, Inc.", "", "airos"},
       {L"", L"", L"", L"Juniper", "", ""},
       {L"", L"GENERIC", L"", L"", "fallback", "fallback"},
   };
   for (const Case &c : cases)
   {
      // The default is read from the global settings and not from the sources passed in, so it is
      // set for each row.
      strcpy(g_oxidizedSettings.defaultModel, c.defaultModel);
      EXPECT_EQ(c.model, ResolveOxidizedModel(OxidizedModelSources{L"node", 1, c.userModel, c.driver, c.sysDescription, c.vendor}))
          << Narrow(c.driver) << " / " << Narrow(c.sysDescription) << " / " << Narrow(c.vendor);
   }
   // The settings are shared by the whole process. A "fallback" left here could give a model to
   // nodes that later tests expect to have none.
   g_oxidizedSettings.defaultModel[0] = 0;
}

// An offset is taken away from the clock time to reach UTC: 10:00 at -0130 is 11:30 UTC, 5400
// seconds later. Offsets of two or five digits are ignored as a whole, leaving 10:00 UTC, and a
// text in another format or a null gives 0.
TEST(OxidizedTimes, ReadAnOffsetOfFourDigitsAndIgnoreTheRest)
{
   const time_t tenOClock = 1714557600; // 2024-05-01 10:00:00 UTC
   struct Case
   {
      const char *text;
      time_t time;
   } cases[] = {
       {"2024-05-01 10:00:00 +0200", tenOClock - 7200},
       {"2024-05-01 10:00:00 -0130", tenOClock + 5400},
       {"2024-05-01 10:00:00 UTC", tenOClock},
       {"2024-05-01 10:00:00", tenOClock},
       {"2024-05-01 10:00:00 +02", tenOClock},
       {"2024-05-01 10:00:00 +02000", tenOClock},
       {"May 1 2024", 0},
       {nullptr, 0},
   };
   for (const Case &c : cases)
      EXPECT_EQ(c.time, ParseOxidizedTime(c.text)) << ((c.text != nullptr) ? c.text : "(none)");
}

namespace
{
// Follows the path in a logged request, hence the leading space. Appended to an expected path, it
// also checks that the path ends there and that the login set by configure() was sent.
const char *const BASIC_AUTH = " auth=Basic b3h1c2VyOm94cGFzcw=="; // oxuser:oxpass

// The peer is started once and shared by the suite's tests, so each test has to script its own
// answers and count requests from an empty log.
class OxidizedTest : public RestApiServerTest
{
 protected:
   static inline std::unique_ptr<OxidizedPeer> s_peer;
   static inline ApiUser s_sourceUser;

   // The order matters. The server must be up before its port can go into the node source, the
   // peer must run before its port and CA file are known, and the CA must be in place before the
   // module talks to the peer over TLS.
   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      s_sourceUser = NewUser();
      std::string source = "http://127.0.0.1:" + std::to_string(GetRestAPIPort()) + "/oxidized/nodes";
      s_peer = std::make_unique<OxidizedPeer>(source, s_sourceUser.token);
      LibCURLTestRoutes routes;
      routes.caFile = s_peer->caFile();
      SetLibCURLTestRoutes(routes);
      // The slash at the end is deliberate: the test of the base URL checks that it is gone from
      // the settings.
      ASSERT_TRUE(configure(("https://127.0.0.1:" + std::to_string(s_peer->port()) + "/").c_str()));
      // The core's wrappers reach a provider through the module list, so an entry with a name and
      // the interface is filled in before InitDeviceBackupInterface() is called.
      OVMODULE *module = g_moduleList.addPlaceholder();
      wcsncpy(module->name, L"OXIDIZED", MAX_MODULE_NAME - 1);
      module->deviceBackupInterface = &g_oxidizedInterface;
      InitDeviceBackupInterface();
   }

   // Dropping the object ends the peer's process now and not at program exit. The empty routes
   // keep suites that follow from using this CA.
   static void TearDownTestSuite()
   {
      s_peer.reset();
      SetLibCURLTestRoutes(LibCURLTestRoutes());
   }

   // Writes the settings and initialises the module from them. The result is returned, not checked
   // here, because one test needs a URL to be refused.
   static bool configure(const char *baseUrl)
   {
      EXPECT_TRUE(g_serverConfig.setValue(L"/OXIDIZED/BaseURL", String(baseUrl).cstr()));
      EXPECT_TRUE(g_serverConfig.setValue(L"/OXIDIZED/Login", L"oxuser"));
      EXPECT_TRUE(g_serverConfig.setValue(L"/OXIDIZED/Password", L"oxpass"));
      return OxidizedModuleInit(&g_serverConfig);
   }

   // The module caches the node list beyond a single test, so it is invalidated along with the
   // script and the log. Otherwise a test could see the nodes of the one before.
   void SetUp() override
   {
      s_peer->script("{}");
      s_peer->clearRequests();
      InvalidateOxidizedNodeList();
   }

   void TearDown() override { ResetObjectStore(); }

   // A null model leaves the node unregistered. The attributes are set directly, without a reload,
   // so the peer does not know the node until something triggers one. The address is the one the
   // route's test expects.
   static std::shared_ptr<Node> newNode(const wchar_t *name, const wchar_t *model, const wchar_t *group = nullptr)
   {
      auto node = Insert(std::make_shared<Node>(name, Address(L"10.1.2.3"), 0));
      if (model != nullptr)
         node->setCustomAttribute(ATTR_OXIDIZED_MODEL, SharedString(model), 0, StateChange::IGNORE);
      if (group != nullptr)
         node->setCustomAttribute(ATTR_OXIDIZED_GROUP, SharedString(group), 0, StateChange::IGNORE);
      return node;
   }

   // Oxidized knows a node by its object id in decimal, not by its display name; the route, the
   // paths and the scripts all use this text.
   static std::string id(const Node &node) { return std::to_string(node.getId()); }

   // The requests logged whose line begins with the text.
   static size_t requestsTo(const std::string &start)
   {
      std::vector<std::string> lines = s_peer->requests();
      // rfind() from position 0 can match at the beginning only, which makes this a prefix test:
      // "GET /reload.json" counts such lines whatever follows.
      return std::count_if(lines.begin(), lines.end(), [&start](const std::string &line) { return line.rfind(start, 0) == 0; });
   }

   // Uses the stored size, not the terminator, so a wrong size shows up in the comparison. The
   // marker tells a missing configuration from an empty one.
   static std::string text(const DeviceConfigBackup &backup)
   {
      return (backup.runningConfig != nullptr) ? std::string(reinterpret_cast<const char *>(backup.runningConfig), backup.runningConfigSize)
                                               : "<none>";
   }
};
} // namespace

TEST_F(OxidizedTest, TheBaseUrlMustBeHttpAndLosesOneTrailingSlash)
{
   EXPECT_STREQ(g_oxidizedSettings.baseUrl, ("https://127.0.0.1:" + std::to_string(s_peer->port())).c_str());
   // Another scheme, no scheme, and a scheme without its colon. The refused texts stay in the
   // server's configuration, but the active settings keep the peer's address, which later tests
   // rely on because SetUp() does not configure again.
   for (const char *refused : {"ftp://127.0.0.1/", "127.0.0.1:8888", "HTTPS//x"})
      EXPECT_FALSE(configure(refused)) << refused;
   EXPECT_STREQ(g_oxidizedSettings.baseUrl, ("https://127.0.0.1:" + std::to_string(s_peer->port())).c_str())
       << "a refused one changes nothing";
}

// Credentials go only with the right to read them on that node.
TEST_F(OxidizedTest, TheNodeRouteGivesCredentialsOnlyToWhoMayReadThem)
{
   auto allowed = newNode(L"allowed", L"ios", L"core");
   auto withheld = newNode(L"withheld", L"junos");
   auto unregistered = newNode(L"unregistered", nullptr);
   // All three nodes have credentials, so a missing user name in the reply comes from the access
   // rights and not from missing data.
   for (const auto &node : {allowed, withheld, unregistered})
      node->setSshCredentials(L"admin", L"s3cret");
   ApiUser reader = NewUser(), other = NewUser();
   // The reader may read both nodes but the credentials of just one. The other user is granted
   // nothing on either.
   allowed->setUserAccess(reader.id, ACCESS_READ | ACCESS_READ_CREDENTIALS);
   withheld->setUserAccess(reader.id, ACCESS_READ);

   struct Case
   {
      const char *name;
      const ApiUser &user;
      bool allowedCredentials;
   } cases[] = {{"reader", reader, true}, {"other", other, false}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      ApiReply reply = Get(c.user, "/oxidized/nodes");
      ASSERT_EQ(200, reply.status) << reply.body;
      // Both users get the two registered nodes, even the one without rights on them; the node
      // without a model is left out.
      ASSERT_EQ(2u, json_array_size(reply.json.get())) << reply.body;
      for (size_t i = 0; i < 2; i++)
      {
         json_t *entry = json_array_get(reply.json.get(), i);
         std::string name = json_string_value(json_object_get(entry, "name"));
         EXPECT_STREQ("10.1.2.3", json_string_value(json_object_get(entry, "ip")));
         // The order of the entries is not assumed, so each one is recognised by its id.
         bool isAllowed = (name == id(*allowed));
         EXPECT_TRUE(isAllowed || (name == id(*withheld))) << name;
         EXPECT_STREQ(isAllowed ? "ios" : "junos", json_string_value(json_object_get(entry, "model")));
         // A node without a group has no "group" key at all, rather than an empty one.
         EXPECT_EQ(isAllowed, json_object_get(entry, "group") != nullptr);
         bool credentials = isAllowed && c.allowedCredentials;
         // A missing key gives a null string, which must be replaced before std::string is built
         // from it.
         EXPECT_EQ(credentials ? "admin" : "<none>", std::string(json_string_value(json_object_get(entry, "username")) ?: "<none>"));
         EXPECT_EQ(credentials ? "s3cret" : "<none>", std::string(json_string_value(json_object_get(entry, "password")) ?: "<none>"));
      }
   }
   // A user without a token is turned away before any list is built.
   EXPECT_EQ(401, Get(ApiUser{}, "/oxidized/nodes").status);
}

TEST_F(OxidizedTest, RegistrationWritesTheModelAndReloadsOnlyOnAChange)
{
   auto node = newNode(L"router", nullptr);
   // The vendor is the one source this node has, and it maps to junos.
   node->setVendor(L"Juniper Networks");
   EXPECT_FALSE(CfgBackupIsDeviceRegistered(*node));
   EXPECT_EQ(DeviceBackupApiStatus::SUCCESS, CfgBackupRegisterDevice(node.get()));
   EXPECT_STREQ(L"junos", node->getCustomAttribute(ATTR_OXIDIZED_MODEL).cstr());
   EXPECT_TRUE(CfgBackupIsDeviceRegistered(*node));
   // The model is already written, so this second registration succeeds without a reload and the
   // count below stays at one.
   EXPECT_EQ(DeviceBackupApiStatus::SUCCESS, CfgBackupRegisterDevice(node.get()));
   EXPECT_EQ(1u, requestsTo("GET /reload.json" + std::string(BASIC_AUTH)));

   // The reload made the stand-in read the route, so it knows the node now.
   EXPECT_EQ(DeviceBackupApiStatus::SUCCESS, CfgBackupValidateDeviceRegistration(node.get()));
   // A driver ranks above the vendor, so validation now resolves routeros, rewrites the attribute
   // and reloads a second time.
   NamedDriver driver(L"MIKROTIK");
   node->setDriver(&driver);
   EXPECT_EQ(DeviceBackupApiStatus::SUCCESS, CfgBackupValidateDeviceRegistration(node.get()));
   EXPECT_STREQ(L"routeros", node->getCustomAttribute(ATTR_OXIDIZED_MODEL).cstr());
   EXPECT_EQ(2u, requestsTo("GET /reload.json"));
   // The driver is a local object while the node stays in the store until TearDown(), so the
   // pointer must be taken back before the test returns.
   node->setDriver(nullptr);

   // Created after the last reload, so the peer has not read it. Validation then removes both
   // attributes, which leaves the node unregistered.
   auto unknown = newNode(L"unknown", L"ios", L"core");
   EXPECT_EQ(DeviceBackupApiStatus::DEVICE_NOT_REGISTERED, CfgBackupValidateDeviceRegistration(unknown.get()));
   EXPECT_TRUE(unknown->getCustomAttribute(ATTR_OXIDIZED_MODEL).isEmpty());
   EXPECT_TRUE(unknown->getCustomAttribute(ATTR_OXIDIZED_GROUP).isEmpty());

   // With no driver, description, vendor or default there is no model to write, and registration
   // fails without leaving an attribute.
   auto unmapped = newNode(L"unmapped", nullptr);
   EXPECT_EQ(DeviceBackupApiStatus::EXTERNAL_API_ERROR, CfgBackupRegisterDevice(unmapped.get()));
   EXPECT_FALSE(CfgBackupIsDeviceRegistered(*unmapped));

   EXPECT_EQ(DeviceBackupApiStatus::SUCCESS, CfgBackupDeleteDevice(node.get()));
   EXPECT_FALSE(CfgBackupIsDeviceRegistered(*node));
   EXPECT_EQ(DeviceBackupApiStatus::DEVICE_NOT_REGISTERED, CfgBackupDeleteDevice(node.get()));
   // One reload each for the registration, the changed model and the first deletion. The second
   // deletion finds nothing to remove and causes none.
   EXPECT_EQ(3u, requestsTo("GET /reload.json"));
}

TEST_F(OxidizedTest, TheLastJobStatusComesFromTheNodeList)
{
   auto node = newNode(L"switch", L"ios");
   // Makes the peer read the route, so that its node list contains this node.
   TriggerOxidizedReload();
   struct Case
   {
      const char *entry;
      // 0 stands for success, 1 for a failure, whose status text becomes the message, and 2 for a
      // node with no job yet or no status at all.
      int32_t jobStatus;
      const wchar_t *message;
      int64_t time;
   } cases[] = {
       {R"({"last": {"status": "success", "end": "2024-05-01 10:00:00 +0200"}})", 0, L"", 1714557600 - 7200},
       {R"({"last": {"status": "TIMEOUT"}, "status": "success"})", 1, L"TIMEOUT", 0},
       {R"({"last": {"end": "2024-05-01 10:00:00 UTC"}, "status": "no_connection"})", 1, L"no_connection", 1714557600},
       {R"({"status": "never"})", 2, L"", 0},
       {R"({})", 2, L"", 0},
   };
   // The status inside "last" wins over the outer one: TIMEOUT is reported although the outer
   // status says success. Without it the outer status is used, while the time still comes from
   // "last", or is 0 when no end is given.
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.entry);
      s_peer->script(std::string(R"({"nodes": {")") + id(*node) + "\": " + c.entry + "}}");
      // Without this, the list cached for the previous row would answer again.
      InvalidateOxidizedNodeList();
      DeviceBackupJobStatus job = CfgBackupGetLastJobStatus(*node);
      EXPECT_EQ(DeviceBackupApiStatus::SUCCESS, job.status);
      EXPECT_EQ(c.jobStatus, job.jobStatus);
      EXPECT_STREQ(c.message, job.message);
      EXPECT_EQ(c.time, job.time);
   }
   // This node has a model but came after the reload, so it is not in the list; the one below has
   // no model. Both give the same status.
   auto absent = newNode(L"absent", L"ios");
   EXPECT_EQ(DeviceBackupApiStatus::DEVICE_NOT_REGISTERED, CfgBackupGetLastJobStatus(*absent).status);
   EXPECT_EQ(DeviceBackupApiStatus::DEVICE_NOT_REGISTERED, CfgBackupGetLastJobStatus(*newNode(L"none", nullptr)).status);
}

// The group goes into every path and query, "default" into none.
TEST_F(OxidizedTest, VersionsAndConfigurationsComeThroughTheInterface)
{
   struct Case
   {
      const wchar_t *group;
      std::string prefix; // of the node's paths
   } cases[] = {{L"core", "core/"}, {L"default", ""}, {nullptr, ""}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.prefix);
      s_peer->clearRequests();
      // Each round makes a new node with an id of its own, so no versions are cached for it yet
      // and the lookup by id below must fail.
      auto node = newNode(L"switch", L"ios", c.group);
      std::string full = c.prefix + id(*node);
      s_peer->script(R"({"versions": {")" + full +
                     R"(": [{"oid": "b2", "time": "2024-05-02 10:00:00 +0000"}, {"oid": "a1", "time": "2024-05-01 10:00:00 +0000"}]},
                         "configs": {")" +
                     full + R"(": "hostname now\n"}, "views": {"a1": "hostname then\n"}})");
      EXPECT_EQ(DeviceBackupApiStatus::EXTERNAL_API_ERROR, CfgBackupGetBackupById(*node, 1).status) << "no list fetched yet";

      DeviceConfigBackupListResult list = CfgBackupGetBackupList(*node);
      ASSERT_EQ(DeviceBackupApiStatus::SUCCESS, list.status);
      ASSERT_EQ(2u, list.backups.size());
      // The ids follow the order of Oxidized's answer, newest first here, so id 1 is the older
      // version "a1".
      EXPECT_EQ(1, list.backups[1].id);
      EXPECT_EQ(1714557600, list.backups[1].timestamp);
      EXPECT_EQ(nullptr, list.backups[1].runningConfig);

      DeviceConfigBackupResult old = CfgBackupGetBackupById(*node, 1);
      ASSERT_EQ(DeviceBackupApiStatus::SUCCESS, old.status);
      EXPECT_EQ("hostname then\n", text(old.backup));
      EXPECT_EQ(1714557600, old.backup.lastCheckTime);
      // The list has two entries, so the valid ids are 0 and 1.
      EXPECT_EQ(DeviceBackupApiStatus::EXTERNAL_API_ERROR, CfgBackupGetBackupById(*node, 2).status);
      EXPECT_EQ(DeviceBackupApiStatus::EXTERNAL_API_ERROR, CfgBackupGetBackupById(*node, -1).status);

      DeviceConfigBackupResult latest = CfgBackupGetLatestBackup(*node);
      ASSERT_EQ(DeviceBackupApiStatus::SUCCESS, latest.status);
      EXPECT_EQ(0, latest.backup.id);
      EXPECT_EQ("hostname now\n", text(latest.backup));
      // The latest text comes without a time, so it gets that of the first version, "b2", one day
      // after "a1".
      EXPECT_EQ(1714557600 + 86400, latest.backup.timestamp);
      EXPECT_EQ(nullptr, latest.backup.startupConfig);

      EXPECT_EQ(DeviceBackupApiStatus::SUCCESS, CfgBackupStartJob(*node));
      std::string group = c.prefix.empty() ? "" : "&group=core";
      // One request although four lookups by id were made: the refused ones never reached
      // Oxidized.
      EXPECT_EQ(1u, requestsTo("GET /node/version/view.text?node=" + id(*node) + "&oid=a1" + group + BASIC_AUTH));
      EXPECT_EQ(1u, requestsTo("GET /node/fetch/" + full + BASIC_AUTH));
      EXPECT_EQ(1u, requestsTo("GET /node/next/" + full + BASIC_AUTH));
      // Fetching the list and fetching the latest backup each ask for the versions. Here the group
      // is part of the node's name, with its slash escaped.
      EXPECT_EQ(2u, requestsTo("GET /node/version.json?node_full=" + (c.prefix.empty() ? id(*node) : "core%2F" + id(*node))));
   }
}

// Oxidized's refusals reach the caller as its error; the node list falls
// back to the last one Oxidized gave.
TEST_F(OxidizedTest, RefusalsOfOxidizedArePassedOn)
{
   auto node = newNode(L"switch", L"ios");
   TriggerOxidizedReload();
   // Fills the cache with a good list, which the end of this test falls back to.
   EXPECT_EQ(DeviceBackupApiStatus::SUCCESS, CfgBackupGetLastJobStatus(*node).status);
   std::string name = id(*node);
   // Maps paths to the HTTP status the peer answers with, one for each kind of request made below.
   s_peer->script(R"({"errors": {"nodes.json": 503, "node/next/)" + name + R"(": 500, "node/fetch/)" + name +
                  R"(": 404, "node/version.json?node_full=)" + name + R"(": 502}})");
   EXPECT_EQ(DeviceBackupApiStatus::EXTERNAL_API_ERROR, CfgBackupStartJob(*node));
   EXPECT_EQ(DeviceBackupApiStatus::EXTERNAL_API_ERROR, CfgBackupGetLatestBackup(*node).status);
   DeviceConfigBackupListResult list = CfgBackupGetBackupList(*node);
   EXPECT_EQ(DeviceBackupApiStatus::EXTERNAL_API_ERROR, list.status);
   EXPECT_TRUE(list.backups.empty());
   // Forces a new fetch, which the script refuses with 503. The entries fetched earlier must
   // survive the invalidation for the next call to succeed.
   InvalidateOxidizedNodeList();
   EXPECT_EQ(DeviceBackupApiStatus::SUCCESS, CfgBackupGetLastJobStatus(*node).status) << "the older list stands in";
   EXPECT_EQ(2u, requestsTo("GET /nodes.json")) << "one answered, one refused";
}

// The connector against its stand-in through the table the core
// registered: the backend's identity and capabilities, its interfaces as
// observation points, the metric definitions, the answers that are errors
// and the alias push.
#include "ntopng-fixture.h"

#include "ntopng.h"

#include <ovversion.h>
#include <ovstrmap.h>

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
struct PointList
{
   ObservationPointDescriptor *first = nullptr;
   ~PointList()
   {
      while (first != nullptr)
      {
         // The link is read before the point that holds it is deleted.
         ObservationPointDescriptor *next = first->next;
         delete first->localNetworks;
         delete first;
         first = next;
      }
   }
};
} // namespace

TEST_F(NtopngTest, BackendInfoGivesIdentityAndProbedCapabilities)
{
   TrafficBackendInfo info{};
   // The URL ends in three slashes on purpose: the path recorded below has to begin with a single
   // one, which shows that they were dropped.
   ASSERT_EQ(s_connector->testConnection(credentials("{s:s}", "url", ("http://127.0.0.1:" + std::to_string(s_peer->number("port")) + "///").c_str()),
                                         &info),
             TC_SUCCESS);
   EXPECT_STREQ(info.product, "ntopng Community");
   EXPECT_STREQ(info.version, "6.2.240101");
   EXPECT_STREQ(info.edition, "stable");
   // 0xDF is all eight low bits except 0x20. It includes 0x04, 0x08 and 0x10, which the interface
   // tables need, and 0x80 for Host.Present.
   EXPECT_EQ(info.capabilities, 0xDFu);

   json_t *records = s_peer->records();
   // The first request of the test must be the one for the version data. Members fetched from the
   // records are borrowed, so the records are released only after the last check on them.
   json_t *about = json_array_get(records, m_recordsBefore);
   EXPECT_STREQ(json_string_value(json_object_get(about, "path")), "/lua/rest/v2/get/ntopng/about.lua");
   json_t *headers = json_object_get(about, "headers");
   EXPECT_STREQ(json_string_value(json_object_get(headers, "Authorization")), "Token t0ken-for-tests");
   EXPECT_STREQ(json_string_value(json_object_get(headers, "User-Agent")), "Orvane ntopng Connector/" ORVANE_VERSION_STRING_A);
   // The alias endpoint is probed last, with an empty object as its body.
   json_t *aliasProbe = json_array_get(records, json_array_size(records) - 1);
   EXPECT_STREQ(json_string_value(json_object_get(aliasProbe, "method")), "POST");
   EXPECT_STREQ(json_string_value(json_object_get(aliasProbe, "body")), "{}");
   json_decref(records);

   // "not found" in the envelope, and a page that is no envelope at all.
   script("{s:{s:{s:{s:i}}, s:{s:i, s:s}}}", "answers", "/lua/rest/v2/get/interface/top/hosts.lua", "body", "rc", -3,
          "/lua/rest/v2/get/interface/dscp/stats.lua", "status", 404, "body", "<html>gone</html>");
   // The two endpoints that fail take their bits with them: 0xDF without 0x08 (top hosts) and 0x10
   // (DSCP) is 0xC7. The other bits must stay.
   EXPECT_EQ(s_connector->getCapabilities(credentials()), 0xC7u);
}

TEST_F(NtopngTest, InterfacesBecomePointsWithTheirTypesAndNetworks)
{
   PointList points;
   ASSERT_EQ(s_connector->discoverPoints(credentials(), &points.first), TC_SUCCESS);
   struct Expected
   {
      const char *id, *name, *type;
      bool inScope;
      std::vector<std::string> networks;
   };
   // Order matters, as the list is walked in step with this array. The third interface is expected
   // to carry its id as its name and to be out of scope.
   const Expected expected[] = {
       {"0", "eth0", "packet", true, {"10.0.0.0/24", "fd00::/64"}}, {"2", "Mirror", "pcap", true, {}}, {"5", "5", "zmq", false, {}}};
   ObservationPointDescriptor *point = points.first;
   for (const Expected &e : expected)
   {
      ASSERT_NE(point, nullptr) << e.id;
      EXPECT_STREQ(point->externalId, e.id);
      EXPECT_STREQ(point->name, e.name);
      EXPECT_STREQ(point->pointType, e.type);
      EXPECT_EQ(point->inScope, e.inScope) << e.id;
      EXPECT_EQ(point->state, 1);
      EXPECT_STREQ(point->providerState, "active");
      std::vector<std::string> networks;
      for (int i = 0; (point->localNetworks != nullptr) && (i < point->localNetworks->size()); i++)
         networks.push_back(Text(point->localNetworks->get(i)));
      EXPECT_EQ(networks, e.networks) << e.id;
      // A point without networks has a null list, not an empty one, which is why the loop above
      // tests the pointer first.
      EXPECT_EQ(point->localNetworks == nullptr, e.networks.empty()) << e.id;
      point = point->next;
   }
   // Fails when discovery returns more points than expected.
   EXPECT_EQ(point, nullptr);
}

TEST_F(NtopngTest, InterfaceListsWithoutUsablePointsAreTold)
{
   // A list whose entries all lack an integer id is an error, and so is an object in place of the
   // list; 1.5 is no usable id. An empty list is a valid answer with no points.
   const std::pair<const char *, TrafficConnectorStatus> cases[] = {
       {R"({"rc":0,"rsp":[{"name":"a"},{"ifid":1.5}]})", TC_API_ERROR},
       {R"({"rc":0,"rsp":{"ifid":1}})", TC_API_ERROR},
       {R"({"rc":0,"rsp":[]})", TC_SUCCESS},
   };
   for (const auto &c : cases)
   {
      script("{s:{s:{s:s}}}", "answers", "/lua/rest/v2/get/ntopng/interfaces.lua", "body", c.first);
      PointList points;
      EXPECT_EQ(s_connector->discoverPoints(credentials(), &points.first), c.second) << c.first;
      // The output pointer has to stay null in the error cases too.
      EXPECT_EQ(points.first, nullptr) << c.first;
   }
}

TEST_F(NtopngTest, DefinitionsOfEachLevelWithTheCapabilityTheyNeed)
{
   const std::pair<uint32_t, int> counts[] = {{0, 2}, {1, 13}, {2, 10}};
   for (const auto &c : counts)
   {
      // The caller owns the returned array, so the test wraps it to have it freed.
      std::unique_ptr<ObjectArray<TrafficMetricDefinition>> definitions(s_connector->getMetricDefinitions(c.first, nullptr));
      ASSERT_NE(definitions, nullptr);
      EXPECT_EQ(definitions->size(), c.second) << c.first;
   }
   std::unique_ptr<ObjectArray<TrafficMetricDefinition>> hosts(s_connector->getMetricDefinitions(2, nullptr));
   // Positions count from 0 within the level, so 7 is the eighth host row of the definitions and
   // 9, checked below, is the peers table.
   const TrafficMetricDefinition *present = hosts->get(7);
   EXPECT_STREQ(present->name, L"Host.Present({instance})");
   EXPECT_STREQ(present->description, L"1 if host is in the active table, 0 otherwise");
   EXPECT_EQ(present->requiredCapabilities, 0x80u);
   EXPECT_EQ(hosts->get(9)->type, 1);
   EXPECT_EQ(s_connector->getMetricDefinitions(3, nullptr), nullptr);
   EXPECT_EQ(s_connector->credentialFieldCount, 7u);
   EXPECT_STREQ(s_connector->credentialFields[1].name, "token");
   EXPECT_EQ(s_connector->credentialFields[1].type, TRAFFIC_CREDENTIAL_PASSWORD);
}

TEST_F(NtopngTest, ErrorAnswersGiveTheirStatus)
{
   struct Case
   {
      int status;
      const char *body;
      TrafficConnectorStatus expected;
   };
   // Among the redirects only 302 counts as an authentication failure, beside 401 and 403. Status
   // 500 is an error even with a successful envelope. With status 200 the envelope decides: a
   // missing "rc" fails, the string "-1" fails, and "0x0" is read as the number 0 and succeeds.
   const Case cases[] = {
       {301, "", TC_API_ERROR},          {307, "", TC_API_ERROR},
       {302, "", TC_AUTH_ERROR},         {401, "", TC_AUTH_ERROR},
       {403, "", TC_AUTH_ERROR},         {500, R"({"rc":0,"rsp":{}})", TC_API_ERROR},
       {200, "", TC_API_ERROR},          {200, "<html>", TC_API_ERROR},
       {200, R"({"rsp":{}})", TC_API_ERROR}, {200, R"({"rc":"-1","rc_str":"NOT_GRANTED","rsp":{}})", TC_API_ERROR},
       {200, R"({"rc":"0x0","rsp":{}})", TC_SUCCESS},
   };
   for (const Case &c : cases)
   {
      script("{s:{s:{s:i, s:s}}}", "answers", "/lua/rest/v2/get/ntopng/about.lua", "status", c.status, "body", c.body);
      TrafficBackendInfo info{};
      EXPECT_EQ(s_connector->testConnection(credentials(), &info), c.expected) << c.status << " " << c.body;
   }
}

TEST_F(NtopngTest, CredentialsThatCannotMakeARequest)
{
   TrafficBackendInfo info{};
   EXPECT_EQ(s_connector->testConnection(credentials("{s:s}", "token", "wrong"), &info), TC_AUTH_ERROR);
   EXPECT_EQ(s_connector->testConnection(credentials("{s:s}", "token", ""), &info), TC_API_ERROR);
   EXPECT_EQ(s_connector->testConnection(credentials("{s:i}", "url", 5), &info), TC_API_ERROR);
   EXPECT_EQ(s_connector->testConnection(nullptr, &info), TC_API_ERROR);
   // A line break in the token would smuggle a header of its own.
   for (const char *token : {"t0ken-for-tests\r\nX-Admin: 1", "t0ken-for-tests\nX-Admin: 1", "t0ken\r"})
      EXPECT_EQ(s_connector->testConnection(credentials("{s:s}", "token", token), &info), TC_API_ERROR) << token;
   // Seven calls were made up to here and one request may be on record, so the three tokens with
   // line breaks were stopped before sending.
   EXPECT_EQ(requests("/").size(), 1u) << "only the wrong token reached the analyser";

   // A port bound but not listening refuses the connection, and no other
   // program can take it meanwhile.
   int bound = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in address{};
   address.sin_family = AF_INET;
   // The port stays 0 in the zeroed address, so the system picks a free one at bind.
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   socklen_t length = sizeof(address);
   ASSERT_EQ(bind(bound, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
   // Reads back the port that was picked; it is in network byte order, hence the ntohs below.
   ASSERT_EQ(getsockname(bound, reinterpret_cast<sockaddr *>(&address), &length), 0);
   std::string refusing = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
   EXPECT_EQ(s_connector->testConnection(credentials("{s:s}", "url", refusing.c_str()), &info), TC_API_ERROR);
   // Closed only after the call, since the port is held just as long as the socket is open.
   close(bound);
}

TEST_F(NtopngTest, CredentialNumbersAndTheTlsSwitch)
{
   // "0x3c" is 3 * 16 + 12 = 60. The text "0" is a real value and gives 0, not the default, while
   // 2.5 is of a type that does not count and gives the default 30.
   const std::pair<const char *, int64_t> numbers[] = {
       {R"({"timeout":"0x3c"})", 60}, {R"({"timeout":"0"})", 0}, {R"({"timeout":45})", 45},
       {R"({"timeout":true})", 1},    {R"({"timeout":2.5})", 30}, {R"({})", 30},
   };
   for (const auto &c : numbers)
   {
      json_t *document = json_loads(c.first, 0, nullptr);
      EXPECT_EQ(NtopngCredentialNumber(document, "timeout", 30), c.second) << c.first;
      json_decref(document);
   }
   // Text other than "false", such as "no", leaves verification on, as does an absent member.
   const std::pair<const char *, bool> switches[] = {
       {R"({"verifyTls":"FALSE"})", false}, {R"({"verifyTls":false})", false}, {R"({"verifyTls":0})", false},
       {R"({"verifyTls":"no"})", true},     {R"({"verifyTls":1})", true},      {R"({})", true},
   };
   for (const auto &c : switches)
   {
      json_t *document = json_loads(c.first, 0, nullptr);
      EXPECT_EQ(NtopngVerifyTls(document), c.second) << c.first;
      json_decref(document);
   }
}

TEST_F(NtopngTest, AliasesArePushedAndAPushStopsWhereItMust)
{
   StringMap aliases;
   // Keys have the form address@vlan. The last one has no "@" and must be sent with VLAN 0.
   aliases.set(L"10.0.0.1@0", L"printer");
   aliases.set(L"10.0.0.2@12", L"refused one");
   aliases.set(L"fe80::1", L"no vlan");
   // One refused alias makes the whole result an error, yet the alias after it is still sent, as
   // the three bodies below show.
   EXPECT_EQ(s_connector->syncHostAliases(aliases, credentials()), TC_API_ERROR);
   json_t *records = s_peer->records();
   std::vector<std::string> bodies;
   for (size_t i = m_recordsBefore; i < json_array_size(records); i++)
      bodies.push_back(json_string_value(json_object_get(json_array_get(records, i), "body")));
   json_decref(records);
   // Compares the exact text, so the order of the members and the order of the pushes both count.
   EXPECT_EQ(bodies, (std::vector<std::string>{R"({"host":"10.0.0.1","vlan":0,"custom_name":"printer"})",
                                               R"({"host":"10.0.0.2","vlan":12,"custom_name":"refused one"})",
                                               R"({"host":"fe80::1","vlan":0,"custom_name":"no vlan"})"}));

   StringMap refused;
   for (int i = 0; i < 5; i++)
      refused.set((L"10.1.0." + std::to_wstring(i) + L"@0").c_str(), L"refused");
   // Earlier pushes are on record as well, so the count is taken as a difference.
   size_t before = requests("/lua/rest/v2/set/host/alias.lua").size();
   EXPECT_EQ(s_connector->syncHostAliases(refused, credentials()), TC_API_ERROR);
   // Five aliases are all refused, so the last two must not be sent.
   EXPECT_EQ(requests("/lua/rest/v2/set/host/alias.lua").size() - before, 3u) << "the third failure in a row stops";

   // A long alias is cut to 255 bytes between characters.
   StringMap longAlias;
   // Each of the 200 characters takes two bytes in UTF-8, 400 in all. A cut at 255 would split the
   // 128th, so 127 whole characters remain: 254 bytes.
   longAlias.set(L"10.0.0.3@0", std::wstring(200, L'\u00e9').c_str());
   EXPECT_EQ(s_connector->syncHostAliases(longAlias, credentials()), TC_SUCCESS);
   records = s_peer->records();
   // The body is parsed so that the length is measured on the decoded name and not on its JSON
   // form.
   json_t *pushed = json_loads(json_string_value(json_object_get(json_array_get(records, json_array_size(records) - 1), "body")), 0, nullptr);
   EXPECT_EQ(strlen(json_string_value(json_object_get(pushed, "custom_name"))), 254u);
   json_decref(pushed);
   json_decref(records);

   before = requests("/lua/rest/v2/set/host/alias.lua").size();
   EXPECT_EQ(s_connector->syncHostAliases(aliases, credentials("{s:s}", "token", "wrong")), TC_AUTH_ERROR);
   // An authentication failure ends the push at once: of three aliases only the first is sent.
   EXPECT_EQ(requests("/lua/rest/v2/set/host/alias.lua").size() - before, 1u);
}

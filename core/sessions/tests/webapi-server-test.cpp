// The web API server against curl on 127.0.0.1: routes registered by the
// WEBTEST module through RouteBuilder::build, routing and method errors
// with their reasons, media types, body limits and encodings, bearer tokens
// of users on a database made by the creation script, the fixed response
// headers, file bodies read as they are sent, connections kept open between
// answered requests, the refused WebSocket upgrade, the per-address
// connection limit and the warning for a listener beyond the loopback address.
#include "core-db-environment.h"
#include "log-capture.h"
#include "loopback-socket.h"
#include "webapi-curl.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-security-tokens.h>
#include <ovcore-security-users.h>
#include <ovcore-sessions-webapi.h>
#include <ovcore-sessions.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// A file of size bytes of 'a', made once per name.
std::string SizedFile(const char *name, size_t size, bool gzipped)
{
   std::string path = TempPath(name);
   std::string command = "head -c " + std::to_string(size) + " /dev/zero | tr '\\0' a" + (gzipped ? " | gzip -c" : "") + " > " + path;
   EXPECT_EQ(system(command.c_str()), 0);
   return path;
}

void LoadRestAPIConfig(const wchar_t *address)
{
   ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/Port", static_cast<uint32_t>(0)));
   ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/Address", address));
}

int ConnectFrom(const char *source)
{
   int s = ConnectLoopbackFrom(source, GetRestAPIPort());
   EXPECT_GE(s, 0) << source;
   return s;
}

// How many of the connections the server closed, waiting up to 10 s for the
// first; the rest are looked at once it came.
size_t ClosedByServer(const std::vector<int> &sockets)
{
   std::vector<pollfd> polled;
   for (int s : sockets)
      polled.push_back({s, POLLIN, 0});
   if (poll(polled.data(), polled.size(), 10000) <= 0)
      return 0;
   size_t closed = 0;
   char c;
   for (const pollfd &p : polled)
      if (((p.revents & POLLIN) != 0) && (recv(p.fd, &c, 1, 0) == 0))
         closed++;
   return closed;
}
} // namespace

class WebApiServerTest : public testing::Test
{
 protected:
   static inline uint32_t s_userId = 0;

   static void SetUpTestSuite()
   {
      if (s_userId == 0)
      {
         ASSERT_TRUE(InitIdTable());
         ASSERT_EQ(CreateNewUser(L"web-user", false, &s_userId), RCC_SUCCESS);
         // The server's start-up order: the built-in routes first, so that
         // the module's root replaces the built-in one.
         LoadRestAPIConfig(L"localhost");
         ASSERT_TRUE(InitRestAPI());
         g_moduleLoadList.clear();
         g_moduleLoadList.add(L"" WEBAPI_TEST_MODULE);
         ASSERT_TRUE(LoadServerModules());
      }
      LoadRestAPIConfig(L"localhost");
      ASSERT_TRUE(InitRestAPI());
      StartRestAPIServer();
      ASSERT_NE(GetRestAPIPort(), 0);
   }
   static void TearDownTestSuite() { ShutdownRestAPI(); }

   static std::string IssueToken(uint32_t maxLifetime)
   {
      auto descriptor = IssueAuthenticationToken(s_userId, 3600, TOKEN_TYPE_EPHEMERAL, L"web test", maxLifetime);
      EXPECT_NE(descriptor, nullptr);
      char text[AUTH_TOKEN_TEXT_SIZE];
      return (descriptor != nullptr) ? descriptor->token.toStringA(text) : "";
   }
};

struct RouteCase
{
   const char *arguments;
   const char *path;
   int status;
   const char *bodyPart;
};

TEST_F(WebApiServerTest, RoutesMethodsAndMediaTypesDecideTheStatus)
{
   const RouteCase cases[] = {
      {"", "/", 200, "\"route\": \"root\""},
      {"", "/v1/alarms/42?limit=010", 200, "{\"alarmId\": \"42\", \"asNumber\": 42, \"limit\": 10}"},
      {"", "/v1/alarms/0x1a?limit=-", 200, "{\"alarmId\": \"0x1a\", \"asNumber\": 26, \"limit\": -1}"},
      {"", "/v1/alarms/0X1a", 200, "\"asNumber\": 999"},
      {"", "/v1/alarms/12abc", 200, "\"asNumber\": 999"},
      {"", "/v1/alarms/", 200, "{\"alarmId\": \"\", \"asNumber\": 0"},
      // Out of range reads as no number, never as the number it wraps to.
      {"", "/v1/alarms/4294967295?limit=-2147483648", 200, "\"asNumber\": 4294967295, \"limit\": -2147483648}"},
      {"", "/v1/alarms/4294967297?limit=2147483648", 200, "\"asNumber\": 999, \"limit\": -1}"},
      {"", "/v1/alarms/0x100000001?limit=-2147483649", 200, "\"asNumber\": 999, \"limit\": -1}"},
      {"", "/v1/alarms/-1?limit=0x80000000", 200, "\"asNumber\": 999, \"limit\": -1}"},
      {"", "/v1/alarms/00000000000000000000000000000000000000000000000000000000000000001abc", 200, "\"asNumber\": 999"},
      {"", "/v1/objects/17/x", 200, "\"route\": \"object-x\""},
      {"", "/v1/objects/query", 200, "\"route\": \"query\""},
      // No backtracking into the placeholder branch.
      {"", "/v1/objects/query/x", 404, "{\"reason\": \"No such path\"}"},
      {"", "/V1/alarms/1", 404, ""},
      {"", "/nowhere", 404, ""},
      {"", "/v1", 405, "{\"reason\": \"Method not allowed on this path\"}"},
      {"-I", "/", 405, ""},
      {"-X OPTIONS", "/", 405, ""},
      {"", "/v1/replaced", 405, ""},
      {"-X POST", "/v1/replaced", 418, "{\"reason\": \"teapot\"}"},
      {"-H 'Content-Type: application/json; charset=utf-8' -d '{\"a\":1}'", "/v1/echo", 200, "{\"size\": 7, \"document\": {\"a\": 1}}"},
      {"-H 'Content-Type: application/JSON' -d '{}'", "/v1/echo", 415, "{\"reason\": \"Unsupported content type\"}"},
      {"-H 'Content-Type:' -d hello", "/v1/echo", 415, ""},
      {"-X POST", "/v1/echo", 200, "{\"size\": 0, \"document\": null}"},
      {"-H 'Content-Type: application/json' -d 'not json'", "/v1/echo", 200, "{\"size\": 8, \"document\": null}"},
      // A handler's 400 without a body for a body that is not JSON says
      // where it stopped being JSON; for an empty or a valid body it stays
      // empty.
      {"-H 'Content-Type: application/json' -d '{\"username\": \"a\" \"password\": \"b\"}'", "/v1/login", 400,
       "{\"reason\": \"Invalid JSON at line 1, column 27\"}"},
      {"-H 'Content-Type: application/json' -d '{\n\"username\": }'", "/v1/login", 400, "{\"reason\": \"Invalid JSON at line 2, column"},
      {"-H 'Connection: keep-alive, Upgrade' -H 'Upgrade: WebSocket'", "/v1/alarms/1", 400,
       "{\"reason\": \"Upgrade to websocket is not allowed for this endpoint\"}"},
   };
   for (const RouteCase &c : cases)
   {
      Reply reply = Curl(c.arguments, c.path);
      EXPECT_EQ(reply.status, c.status) << c.arguments << " " << c.path;
      EXPECT_NE(reply.body.find(c.bodyPart), std::string::npos) << c.path << ": " << reply.body;
   }
   for (const char *arguments : {"-H 'Content-Type: application/json' -X POST", "-H 'Content-Type: application/json' -d '{\"user\": 1}'"})
   {
      Reply reply = Curl(arguments, "/v1/login");
      EXPECT_EQ(reply.status, 400) << arguments;
      EXPECT_EQ(reply.body, "") << arguments;
   }
}

TEST_F(WebApiServerTest, EveryAnswerCarriesTheFixedHeaders)
{
   for (const char *path : {"/", "/nowhere"})
   {
      Reply reply = Curl("", path);
      EXPECT_NE(reply.headers.find("X-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\nCache-Control: no-store\r\n"),
                std::string::npos)
         << reply.headers;
      EXPECT_NE(reply.headers.find("Content-Type: application/json"), std::string::npos) << reply.headers;
   }
   EXPECT_NE(Curl("", "/nowhere").headers.find("Content-Type: application/json; charset=utf-8\r\n"), std::string::npos);
}

TEST_F(WebApiServerTest, AFileBodyIsSentWholeOrGivesWayToALaterBody)
{
   constexpr uint32_t size = 5 * 1024 * 1024;
   Reply reply = Curl("", "/v1/file?size=" + std::to_string(size));
   ASSERT_EQ(reply.status, 200);
   EXPECT_NE(reply.headers.find("Content-Length: " + std::to_string(size) + "\r\n"), std::string::npos) << reply.headers;
   EXPECT_NE(reply.headers.find("Content-Type: application/octet-stream\r\n"), std::string::npos) << reply.headers;
   ASSERT_EQ(reply.body.size(), size);
   size_t wrong = 0;
   for (uint32_t i = 0; i < size; i++)
      wrong += (static_cast<uint8_t>(reply.body[i]) != i % 251);
   EXPECT_EQ(wrong, 0u);

   EXPECT_EQ(Curl("", "/v1/file?size=0").body, "");
   Reply replaced = Curl("", "/v1/file?size=100&replace=1");
   EXPECT_EQ(replaced.status, 500);
   EXPECT_EQ(replaced.body, "{\"reason\": \"replaced\"}");
}

TEST_F(WebApiServerTest, BodiesAreLimitedBeforeAndAfterDecompression)
{
   const std::string json = "-H 'Content-Type: application/json' ";
   std::string oversized = SizedFile("oversized", WEBAPI_MAX_BODY_SIZE + 1, false);
   std::string bomb = SizedFile("bomb.gz", 11 * 1024 * 1024, true);
   std::string small = SizedFile("small.gz", 1000, true);
   EXPECT_EQ(Curl(json + "--data-binary @" + oversized, "/v1/echo").status, 413);
   EXPECT_EQ(Curl(json + "-H 'Content-Encoding: gzip' --data-binary @" + bomb, "/v1/echo").status, 400);
   Reply undecodable = Curl(json + "-H 'Content-Encoding: br' -d '{}'", "/v1/echo");
   EXPECT_EQ(undecodable.status, 400);
   EXPECT_EQ(undecodable.body, "{\"reason\": \"Request body cannot be decoded\"}");
   Reply decoded = Curl(json + "-H 'Content-Encoding: GZIP' --data-binary @" + small, "/v1/echo");
   EXPECT_EQ(decoded.status, 200);
   EXPECT_NE(decoded.body.find("\"size\": 1000"), std::string::npos) << decoded.body;
   for (const std::string &file : {oversized, bomb, small})
      remove(file.c_str());
}

TEST_F(WebApiServerTest, BearerTokensAdmitTheirUser)
{
   std::string token = IssueToken(0);
   Reply accepted = Curl("-H 'Authorization: bearer " + token + "'", "/v1/secret");
   EXPECT_EQ(accepted.status, 200);
   EXPECT_NE(accepted.body.find("\"user\": " + std::to_string(s_userId) + ", \"login\": \"web-user\", \"workstation\": \"127.0.0.1\""),
             std::string::npos)
       << accepted.body;
   EXPECT_EQ(accepted.headers.find("X-Token-Expires-In"), std::string::npos);

   for (const std::string &header :
        {std::string(), "-H 'Authorization: Basic " + token + "'", std::string("-H 'Authorization: Bearer ") + std::string(32, 'a') + "'",
         std::string("-H 'Authorization: Bearer short'")})
   {
      Reply refused = Curl(header, "/v1/secret");
      EXPECT_EQ(refused.status, 401) << header;
      EXPECT_EQ(refused.body, "{\"reason\": \"Authentication token missing, invalid or expired\"}") << header;
   }

   Reply nearEnd = Curl("-H 'Authorization: Bearer " + IssueToken(600) + "'", "/v1/secret");
   EXPECT_EQ(nearEnd.status, 200);
   EXPECT_NE(nearEnd.headers.find("X-Token-Expires-In: "), std::string::npos) << nearEnd.headers;
   EXPECT_NE(nearEnd.headers.find("X-Token-Refresh-Recommended: true"), std::string::npos) << nearEnd.headers;
}

// The connections curl opened for each of two requests of the path on one
// connection, as "1 0" when the server kept it open for the second.
static std::string ConnectsForTwoRequests(const std::string &arguments, const std::string &path)
{
   std::string url = "'http://127.0.0.1:" + std::to_string(GetRestAPIPort()) + path + "'";
   std::string command = "curl -s -m 30 -o /dev/null -o /dev/null -w '%{num_connects} ' " + arguments + " " + url + " " + url;
   FILE *output = popen(command.c_str(), "r");
   if (output == nullptr)
      return "";
   char text[64] = "";
   size_t length = fread(text, 1, sizeof(text) - 1, output);
   pclose(output);
   return std::string(text, length);
}

TEST_F(WebApiServerTest, AnsweredRequestsLeaveTheConnectionOpenForTheNext)
{
   std::string bearer = "-H 'Authorization: Bearer " + IssueToken(0) + "'";
   const std::pair<std::string, const char *> requests[] = {
      {"", "/"},
      {"", "/v1/alarms/42?limit=10"},
      {bearer, "/v1/secret"},
      {"-X POST", "/v1/echo"},
      {"-H 'Content-Type: application/json' -d '{\"a\":1}'", "/v1/echo"},
   };
   for (const auto &[arguments, path] : requests)
      EXPECT_EQ(ConnectsForTwoRequests(arguments, path), "1 0 ") << arguments << " " << path;
}

TEST_F(WebApiServerTest, IdleConnectionsBeyondTheAddressLimitAreRefusedWhileOthersAreServed)
{
   // The server's accepting threads race, so the one refused need not be
   // the last to connect: one of the 33 is. An address of their own, since
   // the server may not yet have seen the ends of earlier tests' kept-open
   // connections from 127.0.0.1.
   std::vector<int> connections;
   for (int i = 0; i < 33; i++)
      connections.push_back(ConnectFrom("127.0.0.9"));
   EXPECT_EQ(ClosedByServer(connections), 1u);
   EXPECT_EQ(Curl("--interface 127.0.0.2", "/").status, 200);
   for (int s : connections)
      close(s);
}

TEST_F(WebApiServerTest, OnlyAListenerBeyondLoopbackWarnsOfClearTextAndABadListenerIsRefused)
{
   const std::wstring warning = L"Web API listens without TLS on a non-loopback address";
   for (const auto &[address, warns] : {std::pair{L"LOCALHOST", false}, std::pair{L"any", true}})
   {
      ShutdownRestAPI();
      LoadRestAPIConfig(address);
      LogCapture log;
      ASSERT_TRUE(InitRestAPI());
      StartRestAPIServer();
      EXPECT_EQ(log.contains(warning), warns) << address;
      EXPECT_NE(GetRestAPIPort(), 0);
   }
   ShutdownRestAPI();
   LoadRestAPIConfig(L"192.0.2.300");
   EXPECT_FALSE(InitRestAPI());
   // A port past 16 bits is refused, not cut to another one (65536 + 80 was
   // port 80).
   LoadRestAPIConfig(L"localhost");
   for (uint32_t port : {65536u, 65536u + 80u})
   {
      ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/Port", port));
      EXPECT_FALSE(InitRestAPI()) << port;
   }
   LoadRestAPIConfig(L"localhost");
   ASSERT_TRUE(InitRestAPI());
   StartRestAPIServer();
}

TEST_F(WebApiServerTest, AStandbyNodeServesOnlyRoutesMarkedForIt)
{
   LoadClusterMode(true);
   ClearServerFlag(AF_SERVER_INITIALIZED);
   EXPECT_EQ(Curl("", "/").status, 200);
   EXPECT_EQ(Curl("", "/v1/alarms/1").status, 503);
   SetServerFlag(AF_SERVER_INITIALIZED);
   EXPECT_EQ(Curl("", "/v1/alarms/1").status, 200);
   ClearServerFlag(AF_SERVER_INITIALIZED);
   LoadClusterMode(false);
}

TEST(WebApiContextTest, AgentErrorsCarryTheCodeAndItsText)
{
   Context context(nullptr, "/v1/x", Method::Get, nullptr, UserAuthenticationToken(), 0xFFFFFFFF, L"", 0, new StringMap(), nullptr,
                   WEBAPI_MAX_BODY_SIZE);
   context.setAgentErrorResponse(0xFFFF);
   std::string body(reinterpret_cast<const char *>(context.getResponseData()), context.getResponseDataSize());
   EXPECT_EQ(body, "{\"reason\": \"Agent error\", \"agentErrorCode\": 65535, \"agentErrorText\": \"Unknown error code\"}");
   EXPECT_STREQ(context.getResponseContentType(), "application/json");
   EXPECT_FALSE(context.checkSystemAccessRights(1));
}

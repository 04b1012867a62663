// Web service metrics of a target read through the test agent on its proxy
// node: what reaches the agent (the URL with its arguments percent-encoded,
// the headers without line breaks, the definition's settings), the value and
// list answers, every failure's code, and which node is the proxy.
#include "dc-test-fixture.h"
#include "log-capture.h"
#include "test-agent.h"

#include <ovcore-dc-services-websvc.h>
#include <ovcore-objects.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovstrlist.h>

#include <csignal>
#include <string>
#include <vector>

namespace
{
// The base fixture's node reads its metrics through a second node, the proxy, whose agent port is
// that of a test agent in this process. The agent keeps the requests it receives, so a test can
// compare both the answer the target got and what was sent for it.
class WebServiceTest : public DataCollectionTest
{
 protected:
   void SetUp() override
   {
      // A write to an agent that has gone is an error, not the end of the test.
      signal(SIGPIPE, SIG_IGN);
      DataCollectionTest::SetUp();
      // The agent has to run first, because its port is given to the proxy node below.
      ASSERT_TRUE(agent.start());
      proxy = Insert(std::make_shared<Node>(L"proxy", Address(L"127.0.0.1"), 0));
      proxy->setAgentPort(agent.port());
      proxy->updateCapabilities(NC_IS_NATIVE_AGENT, true);
      setProxy(proxy->getId());

      auto definition = std::make_shared<WebServiceDefinition>();
      definition->name = L"Weather";
      definition->url = L"http://example.test/%1/data?city=%2";
      definition->httpRequestMethod = HttpRequestMethod::POST;
      // The placeholder is here to show that request data, unlike the URL and the headers, is not
      // expanded.
      definition->requestData = L"{\"q\":\"%1\"}";
      definition->authType = WebServiceAuthType::BASIC;
      definition->login = L"user";
      definition->password = L"secret";
      definition->cacheRetentionTime = 60;
      definition->requestTimeout = 3000;
      definition->headers.set(L"X-City", L"%2");
      // The certificate check is left out on purpose of the flags, so the request has to show
      // flags that are off as well as on.
      definition->flags = WS_VERIFY_HOST | WS_FOLLOW_LOCATION;
      RegisterWebServiceDefinition(definition);
      registerUrl(L"Empty", L"http://empty/");
      registerUrl(L"Malformed", L"http://malformed/");
   }

   // The agent is stopped last, so it still answers while the base class tears down.
   void TearDown() override
   {
      proxy.reset();
      DataCollectionTest::TearDown();
      agent.stop();
   }

   static void registerUrl(const wchar_t *name, const wchar_t *url)
   {
      auto definition = std::make_shared<WebServiceDefinition>();
      definition->name = name;
      definition->url = url;
      RegisterWebServiceDefinition(definition);
   }

   // The other settings are put back to no location control and no areas.
   void setProxy(uint32_t proxyId) { ModifyTargetSettings(*node, GEOLOCATION_NO_CONTROL, {}, proxyId); }

   // The value, or "rc=<code>" when the read failed.
   std::wstring read(const wchar_t *name)
   {
      wchar_t buffer[256] = L"";
      DataCollectionError rc = node->getMetricFromWebService(name, buffer, 256);
      return (rc == DCE_SUCCESS) ? std::wstring(buffer) : L"rc=" + std::to_wstring(rc);
   }

   std::wstring sent(uint32_t field)
   {
      std::shared_ptr<OVCPMessage> request = agent.lastReceived(CMD_QUERY_WEB_SERVICE);
      // A request that was never sent must not look like one with an empty field.
      if (request == nullptr)
         return L"(nothing sent)";
      wchar_t text[512];
      return request->getFieldAsString(field, text, 512);
   }

   TestAgent agent;
   std::shared_ptr<Node> proxy;
};
} // namespace

TEST_F(WebServiceTest, AValueIsReadThroughTheProxyAgentWithTheDefinitionsSettings)
{
   // The definition is found without regard to case. The arguments fill %1 with berlin and %2 with
   // 3, and what follows the colon is the path of the value to pick from the answer.
   EXPECT_EQ(read(L"weather(berlin, 3):$.current.temp"), L"value of $.current.temp");
   EXPECT_EQ(sent(VID_URL), L"http://example.test/berlin/data?city=3");
   EXPECT_EQ(sent(VID_WEBSVC_RESPONSE), L"{\"q\":\"%1\"}") << "the request data is sent unexpanded";
   EXPECT_EQ(sent(VID_LOGIN_NAME), L"user");
   EXPECT_EQ(sent(VID_PASSWORD), L"secret");
   EXPECT_EQ(sent(0x20000001), L"3") << "the header value";
   std::shared_ptr<OVCPMessage> request = agent.lastReceived(CMD_QUERY_WEB_SERVICE);
   ASSERT_NE(request, nullptr);
   EXPECT_EQ(request->getFieldAsInt16(VID_HTTP_REQUEST_METHOD), static_cast<int16_t>(HttpRequestMethod::POST));
   EXPECT_EQ(request->getFieldAsInt16(VID_AUTH_TYPE), static_cast<int16_t>(WebServiceAuthType::BASIC));
   EXPECT_EQ(request->getFieldAsInt32(VID_TIMEOUT), 3000);
   EXPECT_EQ(request->getFieldAsInt32(VID_RETENTION_TIME), 60);
   // The one flag of the three that the definition does not set.
   EXPECT_EQ(request->getFieldAsInt16(VID_VERIFY_CERT), 0);
   EXPECT_EQ(request->getFieldAsInt16(VID_VERIFY_HOST), 1);
   EXPECT_EQ(request->getFieldAsInt16(VID_FOLLOW_LOCATION), 1);
   EXPECT_EQ(request->getFieldAsInt16(VID_FORCE_PLAIN_TEXT_PARSER), 0);
   EXPECT_EQ(request->getFieldAsInt16(VID_WEBSVC_REQUEST_TYPE), 0);

   StringList *list = nullptr;
   // There is one argument here, so %2 expands to nothing and the URL ends in "city=".
   ASSERT_EQ(node->getListFromWebService(L"Weather(x):/items", &list), DCE_SUCCESS);
   // The list belongs to the caller. The owner takes it before the next assertion, which may leave
   // the test early.
   std::unique_ptr<StringList> owner(list);
   ASSERT_EQ(list->size(), 2);
   EXPECT_STREQ(list->get(0), L"/items");
   EXPECT_STREQ(list->get(1), L"http://example.test/x/data?city=");
   EXPECT_EQ(agent.countReceived(CMD_QUERY_WEB_SERVICE), 2u);
   EXPECT_EQ(agent.sessions().size(), 1u) << "the proxy node keeps its connection";
}

TEST_F(WebServiceTest, ArgumentsCannotChangeWhereTheRequestGoesNorAddHeaders)
{
   // The escapes \r and \n in the quoted argument become a real carriage return and line feed, as
   // %0D%0A in the URL shows. The slash, question mark, at sign, hash, percent sign and space of
   // the first argument are encoded too, so it stays one path segment behind example.test.
   EXPECT_EQ(read(L"Weather(\"evil.test/x?a@b#c%d e\", \"x\\r\\nAuthorization: forged\"):$.v"), L"value of $.v");
   EXPECT_EQ(sent(VID_URL), L"http://example.test/evil.test%2Fx%3Fa%40b%23c%25d%20e/data?city=x%0D%0AAuthorization%3A%20forged");
   // Both line break characters are replaced by a space, hence the two spaces, and the text stays
   // within the value of one header.
   EXPECT_EQ(sent(0x20000001), L"x  Authorization: forged");
   EXPECT_EQ(read(L"Weather(\"caf\u00e9\"):$.v"), L"value of $.v");
   // Text outside ASCII is encoded by its UTF-8 bytes, C3 A9 for this letter.
   EXPECT_EQ(sent(VID_URL), L"http://example.test/caf%C3%A9/data?city=");
}

TEST_F(WebServiceTest, EveryFailureHasItsCode)
{
   LogCapture log;
   EXPECT_EQ(read(L"Empty:$.missing"), L"rc=4");
   wchar_t buffer[64];
   // The client call reports the same failure as a request code, RCC_NO_SUCH_INSTANCE, in place of
   // the collection error.
   EXPECT_EQ(node->getMetricForClient(DCI_ORIGIN_WEB_SERVICE, 0, L"Empty:$.missing", buffer, 64), static_cast<uint32_t>(RCC_NO_SUCH_INSTANCE));
   EXPECT_EQ(read(L"Malformed:$.v"), L"rc=1");
   // The argument list is not closed. In the next call text follows a closing quote.
   EXPECT_EQ(read(L"Weather(a"), L"rc=2");
   EXPECT_EQ(read(L"Weather(\"a\"b):$.v"), L"rc=2");
   EXPECT_TRUE(log.contains(L"DataCollectionTarget(host)->queryWebService(Weather(\"a\"b):$.v): error parsing argument list"));
   EXPECT_EQ(read(L"Unknown:$.v"), L"rc=2");
   EXPECT_TRUE(log.contains(L"DataCollectionTarget(host)->queryWebService(Unknown:$.v): cannot find web service definition"));
   // Starts out as a value that is not null, so the failing call has to clear it itself.
   StringList *list = reinterpret_cast<StringList *>(1);
   EXPECT_EQ(node->getListFromWebService(L"Unknown:/x", &list), DCE_NOT_SUPPORTED);
   EXPECT_EQ(list, nullptr);

   // Compared again at the end: when the chosen proxy cannot be used, the request must not go to
   // the working agent instead.
   size_t sentBefore = agent.countReceived(CMD_QUERY_WEB_SERVICE);
   TestAgent gone;
   ASSERT_TRUE(gone.start());
   // An agent started and stopped again leaves a port number on which nothing listens any more, so
   // the connection to it fails.
   uint16_t closedPort = gone.port();
   gone.stop();
   auto deadProxy = Insert(std::make_shared<Node>(L"dead-proxy", Address(L"127.0.0.1"), 0));
   deadProxy->setAgentPort(closedPort);
   deadProxy->updateCapabilities(NC_IS_NATIVE_AGENT, true);
   setProxy(deadProxy->getId());
   EXPECT_EQ(read(L"Weather:$.v"), L"rc=1");
   EXPECT_TRUE(log.contains(L"DataCollectionTarget(host)->queryWebService(Weather:$.v): cannot acquire proxy connection"));
   // An identifier that belongs to no node made here, so the failure comes from the lookup of the
   // proxy and not from the connection.
   setProxy(deadProxy->getId() + 1000);
   EXPECT_EQ(read(L"Weather:$.v"), L"rc=1");
   EXPECT_TRUE(log.contains(String::format(L"cannot find proxy node [%u]", deadProxy->getId() + 1000).cstr()));
   EXPECT_EQ(agent.countReceived(CMD_QUERY_WEB_SERVICE), sentBefore);
}

TEST_F(WebServiceTest, TheProxyIsTheTargetsOwnElseItsZonesElseTheManagementNode)
{
   // The management node is a global that other tests share, so it is put back at the end, as is
   // the zoning flag.
   uint32_t savedManagementNode = g_dwMgmtNode;
   // No node needs to have this identifier, because the calls below return the identifier alone.
   g_dwMgmtNode = 4711;
   auto zone = Insert(std::make_shared<Zone>(7, L"branch"));
   // Neither of the two nodes in the zone has a proxy of its own, while the base fixture's node
   // got one in SetUp, which comes first.
   auto inZone = Insert(std::make_shared<Node>(L"branch-host", Address(L"10.9.0.1"), 7));
   auto zoneProxy = Insert(std::make_shared<Node>(L"branch-proxy", Address(L"10.9.0.2"), 7));
   EXPECT_EQ(node->getEffectiveWebServiceProxy(), proxy->getId());
   EXPECT_EQ(inZone->getEffectiveWebServiceProxy(), 4711u) << "zoning off";

   // The zone's proxy counts only with this flag on. Turning it on before the zone has a proxy
   // covers the fall back to the management node inside a zone as well.
   SetServerFlag(AF_ENABLE_ZONING);
   EXPECT_EQ(inZone->getEffectiveWebServiceProxy(), 4711u) << "the zone has no proxy";
   zone->addProxy(*zoneProxy);
   EXPECT_EQ(inZone->getEffectiveWebServiceProxy(), zoneProxy->getId());
   EXPECT_EQ(zoneProxy->getEffectiveWebServiceProxy(), zoneProxy->getId()) << "a zone proxy serves itself";
   ClearServerFlag(AF_ENABLE_ZONING);
   g_dwMgmtNode = savedManagementNode;
}

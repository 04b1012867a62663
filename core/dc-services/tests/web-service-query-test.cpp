// A web service definition's own requests through the test agent: a value
// at a path, a path the document lacks, the list form, arguments that
// reach the agent percent-encoded, headers without line breaks, the
// retrieved document, and a custom request where no agent answers.
#include "dc-test-fixture.h"
#include "test-agent.h"

#include <ovcore-comm-agent-connection.h>
#include <ovcore-dc-services-websvc.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>

#include <csignal>
#include <memory>
#include <string>

namespace
{
// Drives a definition over a real loopback connection to the test agent, then looks at both the
// answer and the message the agent received.
class WebServiceQueryTest : public DataCollectionTest
{
 protected:
   void SetUp() override
   {
      // Writing to a connection whose other end has closed raises SIGPIPE, which would end the
      // process by default; one test stops the agent halfway.
      signal(SIGPIPE, SIG_IGN);
      DataCollectionTest::SetUp();
      // The agent has to run before its port is read and before the connection is opened.
      ASSERT_TRUE(agent.start());
      target = Insert(std::make_shared<Node>(L"agent host", Address(L"127.0.0.1"), 0));
      target->setAgentPort(agent.port());
      target->updateCapabilities(NC_IS_NATIVE_AGENT, true);
      definition.name = L"Svc";
      // Arguments replace %1 and %2 by position, in the URL, the body and the header value alike.
      definition.url = L"http://svc.test/%1?q=%2";
      definition.requestData = L"{\"who\":\"%1\"}";
      definition.headers.set(L"X-Who", L"%2");
      definition.httpRequestMethod = HttpRequestMethod::POST;
      connection = target->createAgentConnection(false);
      ASSERT_NE(connection, nullptr);
   }

   // The connection goes first, while the node and the agent still exist, and the agent stops
   // last. After a test that stopped it already, this is a second stop.
   void TearDown() override
   {
      connection.reset();
      target.reset();
      DataCollectionTest::TearDown();
      agent.stop();
   }

   // Reads one field of the last message the agent got for a command. With no such message it
   // returns a readable text, so the comparison fails with an explanation. Text beyond 511
   // characters is cut.
   std::wstring sent(uint32_t command, uint32_t field)
   {
      std::shared_ptr<OVCPMessage> request = agent.lastReceived(command);
      if (request == nullptr)
         return L"(nothing sent)";
      wchar_t text[512];
      return request->getFieldAsString(field, text, 512);
   }

   static StringList Arguments(std::initializer_list<const wchar_t *> values)
   {
      StringList list;
      for (const wchar_t *value : values)
         list.add(value);
      return list;
   }

   TestAgent agent;
   std::shared_ptr<Node> target;
   WebServiceDefinition definition;
   std::shared_ptr<AgentConnectionEx> connection;
};
} // namespace

TEST_F(WebServiceQueryTest, AValueAtAPathAMissingPathAndAList)
{
   wchar_t value[256] = L"";
   StringList arguments = Arguments({L"a b&c/../x", L"line\r\nX-Forged: 1"});
   EXPECT_EQ(definition.query(target.get(), WebServiceRequestType::PARAMETERS, L"$.temp", arguments, connection.get(), value),
             static_cast<uint32_t>(ERR_SUCCESS));
   EXPECT_STREQ(value, L"value of $.temp");
   // The space becomes %20, the ampersand %26 and the slash %2F, so the argument stays one path
   // segment and adds no query parameter. The dots need no encoding.
   EXPECT_EQ(sent(CMD_QUERY_WEB_SERVICE, VID_URL), L"http://svc.test/a%20b%26c%2F..%2Fx?q=line%0D%0AX-Forged%3A%201");
   EXPECT_EQ(sent(CMD_QUERY_WEB_SERVICE, VID_WEBSVC_RESPONSE), L"{\"who\":\"a b&c/../x\"}") << "the body is expanded, not encoded";
   // Carriage return and line feed each turn into a space, hence two spaces.
   EXPECT_EQ(sent(CMD_QUERY_WEB_SERVICE, 0x20000001), L"line  X-Forged: 1") << "a header value loses its line breaks";

   definition.url = L"http://empty/";
   EXPECT_EQ(definition.query(target.get(), WebServiceRequestType::PARAMETERS, L"$.temp", arguments, connection.get(), value),
             static_cast<uint32_t>(ERR_UNKNOWN_METRIC))
       << "the agent answered, but without the path";

   StringList list;
   // The list form fills a StringList where the value form fills a text buffer.
   EXPECT_EQ(definition.query(target.get(), WebServiceRequestType::LIST, L"/items", arguments, connection.get(), &list),
             static_cast<uint32_t>(ERR_SUCCESS));
   ASSERT_EQ(list.size(), 2);
   EXPECT_STREQ(list.get(0), L"/items");
}

TEST_F(WebServiceQueryTest, DocumentsAndCustomRequestsExpandTheirUrlSafely)
{
   // With a single argument %2 has nothing to take, so the URL ends in "q=".
   StringList arguments = Arguments({L"a b&c/../x"});
   WebServiceResponseData document = definition.retrieveDocument(target.get(), arguments, connection.get());
   EXPECT_TRUE(document.success);
   EXPECT_EQ(document.document, String(L"http://svc.test/a%20b%26c%2F..%2Fx?q="));
   EXPECT_EQ(sent(CMD_WEB_SERVICE_CUSTOM_REQUEST, VID_URL), L"http://svc.test/a%20b%26c%2F..%2Fx?q=");

   // This call takes the node and no connection, which is why stopping the agent below shows up as
   // a broken connection.
   WebServiceResponseData custom = definition.makeCustomRequest(target, HttpRequestMethod::PUT, arguments, L"%1 raw", L"text/plain", false);
   EXPECT_TRUE(custom.success) << custom.errorMessage.cstr();
   EXPECT_EQ(custom.document, String(L"http://svc.test/a%20b%26c%2F..%2Fx?q="));

   agent.stop();
   WebServiceResponseData refused = definition.makeCustomRequest(target, HttpRequestMethod::GET, arguments, nullptr, nullptr, false);
   EXPECT_FALSE(refused.success);
   EXPECT_EQ(refused.agentErrorCode, static_cast<uint32_t>(ERR_CONNECTION_BROKEN));
   EXPECT_EQ(refused.errorMessage, String(L"No connection with agent"));
   // A null connection gives an unsuccessful response.
   EXPECT_FALSE(definition.retrieveDocument(target.get(), arguments, nullptr).success);
}

// The script classes "WebService" and "WebServiceResponse" through the test agent on 127.0.0.1:
// each request method with what the agent was sent, the argument errors of the methods with a
// body, the attributes of both classes, and the responses of an agent that refuses and of one
// that is not there.
#include "web-service-fixture.h"

#include <ovcore-dc-services-websvc.h>

#include <ovcp-fields.h>

namespace
{
// A marker for the table only: `SentInt` gives -1 when there is no request, and the loop turns
// this value into that -1 before it compares.
constexpr int NOT_SENT = -2;

// One script and what must follow from it on both sides: the text the script returns, and the
// request found at the agent. For a `NOT_SENT` row the loop stops after the method, so the fields
// from `retention` on are not read.
struct RequestCase
{
   const char *what;
   const wchar_t *source; // run with w bound to the agent node
   // The script's result as text, or `error` and a number when the script fails.
   const wchar_t *expected;
   int method; // the method code the agent received; NOT_SENT when nothing reaches it
   // 30, the retention time of the registered definitions, appears only for a `get` that accepts a
   // cached answer; the other methods send 0 even with `acceptCached`.
   int retention;
   const wchar_t *body; // the body the agent received; null: not checked
   // Compared in every row that sends a request, so it must not be null there; an empty text means
   // that no such header was sent.
   const wchar_t *contentType;
};

// Arguments fill the placeholders in order and are escaped: `get('a/b', 'x')` turns `%1?q=%2` into
// `a%2Fb?q=x`, and with one argument `%2` becomes empty. For methods with a body the first
// argument is the body, the second the content type, and the placeholders start at the third, so
// `put('x', 'text/plain', 7)` ends in `store/7`. The named `acceptCached` takes no place among
// them, which is why a `post` with nothing else gives the same error as an empty one.
const RequestCase s_requestCases[] = {
    {"get with parameters", L"w = $object->getWebService('Echo'); return w->get('a/b', 'x')->body;", L"http://example.test/a%2Fb?q=x", 0, 0,
     nullptr, L""},
    {"get from the cache", L"w = $object->getWebService('Echo'); return w->get(acceptCached: true, 'c')->document;",
     L"http://example.test/c?q=", 0, 30, nullptr, L""},
    {"delete never from the cache", L"w = $object->getWebService('Echo'); return w->delete(acceptCached: true, 'd')->body;",
     L"http://example.test/d?q=", 3, 0, nullptr, L""},
    {"post of a text alone", L"w = $object->getWebService('Echo'); return w->post('{\"a\":1}')->success;", L"true", 1, 0, L"{\"a\":1}",
     L"application/json"},
    {"put with a content type and a parameter", L"w = $object->getWebService('Store'); return w->put('x', 'text/plain', 7)->body;",
     L"http://example.test/store/7", 2, 0, L"x", L"text/plain"},
    {"patch of null sends the request data", L"w = $object->getWebService('Store'); return w->patch(null)->body;",
     L"http://example.test/store/", 4, 0, L"{\"default\":true}", L"application/json"},
    {"post with acceptCached after the body",
     L"w = $object->getWebService('Echo'); return w->post(acceptCached: true, 'b', acceptCached: true, 'text/csv', 'p')->body;",
     L"http://example.test/p?q=", 1, 0, L"b", L"text/csv"},
    {"post without arguments", L"w = $object->getWebService('Echo'); return w->post();", L"error 12", NOT_SENT, 0, nullptr, nullptr},
    {"post with only acceptCached", L"w = $object->getWebService('Echo'); return w->post(acceptCached: true);", L"error 12", NOT_SENT, 0,
     nullptr, nullptr},
    {"put of an array", L"w = $object->getWebService('Store'); return w->put([1]);", L"error 17", NOT_SENT, 0, nullptr, nullptr},
    {"patch with an array content type", L"w = $object->getWebService('Store'); return w->patch('x', [1]);", L"error 17", NOT_SENT, 0,
     nullptr, nullptr},
};

// Sets the id and description that `RegisterTestWebService` leaves alone, and lets the caller
// choose the login, which the test agent returns as the redirect URL.
void RegisterDescribedWebService(const wchar_t *name, const wchar_t *url, const wchar_t *login)
{
   auto definition = std::make_shared<WebServiceDefinition>();
   definition->id = 77;
   definition->name = name;
   definition->description = L"Device status";
   definition->url = url;
   definition->login = login;
   RegisterWebServiceDefinition(definition);
}

// Every attribute of a response, the absent redirect URL as "null".
constexpr wchar_t RESPONSE_LINE[] =
    L"r->success .. ' ' .. r->agentErrorCode .. ' ' .. r->statusCode .. ' ' .. r->httpResponseCode .. ' [' .. "
    L"r->errorMessage .. '] [' .. r->body .. '] [' .. r->document .. '] ' .. "
    L"((r->redirectUrl == null) ? 'null' : r->redirectUrl)";

// Stores the response in `r` first, so that all eight attributes come from one request; `call` is
// script text such as `get(1)`.
std::wstring ResponseOf(const wchar_t *call)
{
   return std::wstring(L"w = $object->getWebService('Status'); r = w->") + call + L"; return " + RESPONSE_LINE + L";";
}
} // namespace

TEST_F(NodeWebServiceTest, EachMethodSendsItsRequestThroughTheNodesAgent)
{
   for (const RequestCase &c : s_requestCases)
   {
      // Without this, a row that sends nothing would still find the request of the row before it.
      agent.clearReceived();
      EXPECT_EQ(Run(c.source, agentNode, ScriptUser::OPERATOR), c.expected) << c.what;
      EXPECT_EQ(SentInt(VID_HTTP_REQUEST_METHOD), (c.method == NOT_SENT) ? -1 : c.method) << c.what;
      if (c.method == NOT_SENT)
         continue;
      EXPECT_EQ(SentInt(VID_RETENTION_TIME), c.retention) << c.what;
      if (c.body != nullptr)
         EXPECT_EQ(Sent(VID_WEBSVC_RESPONSE), c.body) << c.what;
      EXPECT_EQ(SentHeader(L"Content-Type"), c.contentType) << c.what;
   }
}

TEST_F(NodeWebServiceTest, AWebServiceShowsItsDefinition)
{
   RegisterDescribedWebService(L"Status", L"http://example.test/status", L"");
   // Asks for `status` although `Status` is registered: the lookup ignores case, and the name
   // comes back as it was registered.
   EXPECT_EQ(Run(L"w = $object->getWebService('status'); return w->id .. ' ' .. w->name .. ' ' .. w->description;", agentNode),
             L"77 Status Device status");
}

TEST_F(NodeWebServiceTest, ResponsesSayWhatTheAgentReported)
{
   // With an empty login the agent has no redirect URL to report, so the line ends in `null`.
   RegisterDescribedWebService(L"Status", L"http://example.test/status/%1", L"");
   EXPECT_EQ(Run(ResponseOf(L"get(1)").c_str(), agentNode), L"true 0 200 200 [done] [http://example.test/status/1] "
                                                            L"[http://example.test/status/1] null");
   // The same name again takes the place of the definition above; its login `reader` now shows up
   // as the redirect URL.
   RegisterTestWebService(L"Status", L"http://example.test/moved", HttpRequestMethod::GET);
   EXPECT_EQ(Run(ResponseOf(L"get()").c_str(), agentNode), L"true 0 200 200 [done] [http://example.test/moved] "
                                                           L"[http://example.test/moved] reader");
}

// A failed request still gives a response: empty texts, no redirect URL.
TEST_F(NodeWebServiceTest, ARefusingOrMissingAgentGivesAFailedResponse)
{
   // The login is set, yet the redirect URL stays null, because the agent refuses before it
   // reports one. Its error code 403 stands in `agentErrorCode`, while both HTTP codes stay 0.
   RegisterDescribedWebService(L"Status", L"http://refused/%1", L"reader");
   EXPECT_EQ(Run(ResponseOf(L"post('x')").c_str(), agentNode), L"false 403 0 0 [Access denied] [] [] null");
   // `TearDown` stops the agent once more, so `stop` has to bear a second call.
   agent.stop();
   EXPECT_EQ(Run(ResponseOf(L"get()").c_str(), agentNode), L"false 901 0 0 [No connection with agent] [] [] null");
}

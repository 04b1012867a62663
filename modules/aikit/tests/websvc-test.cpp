// The "web-services" skill against a real web service: nginx on 127.0.0.1
// (nginx-peer.h), called through the test agent as the node's web service
// proxy. Live documents and extraction paths in JSON and XML, a long
// document cut, basic authentication, redirects, TLS with a self-signed
// certificate, arguments that must not move the request; definitions
// created and updated with their audit records, never shown with a
// credential, and stored credentials dropped when an update moves the URL
// to another destination.
#include "aikit-fixture.h"
#include "audit-rows.h"
#include "nginx-peer.h"
#include "test-agent.h"
#include "websvc.h"

#include <ovcore-classes-container.h>
#include <ovcore-dc-services-websvc.h>
#include <ovcore-nodes-node-flags.h>
#include <ovcore-security-audit-counter.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovunicode-string.h>

#include <csignal>

namespace
{
typedef std::string (*Handler)(json_t *, uint32_t);

// The handler's answer to arguments built with json_pack; they are released.
std::string Invoke(Handler handler, json_t *arguments, uint32_t userId)
{
   EXPECT_NE(arguments, nullptr);
   std::string result = handler(arguments, userId);
   json_decref(arguments);
   return result;
}

std::string JsonText(json_t *value)
{
   char *text = json_dumps(value, JSON_ENCODE_ANY);
   std::string result = (text != nullptr) ? text : "<none>";
   free(text);
   return result;
}

// As a client's change of the object sets it.
void SetWebServiceProxy(Node &node, uint32_t proxyId)
{
   OVCPMessage change;
   change.setField(VID_WEB_SERVICE_PROXY, proxyId);
   EXPECT_EQ(node.modifyFromMessage(change, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
}

std::string Unique(const std::string &stem)
{
   static int sequence = 0;
   return stem + "-" + std::to_string(++sequence);
}

class WebServicesTest : public AIKitTest
{
 protected:
   static void SetUpTestSuite()
   {
      AIKitTest::SetUpTestSuite();
      s_nginx = new NginxPeer();
      s_nginxStarted = s_nginx->start();
   }
   static void TearDownTestSuite()
   {
      delete s_nginx;
      s_nginx = nullptr;
   }

   void SetUp() override
   {
      AIKitTest::SetUp();
      ASSERT_TRUE(s_nginxStarted) << "nginx did not start";
      signal(SIGPIPE, SIG_IGN);
      agent.config().options["web.fetch"] = "1";
      ASSERT_TRUE(agent.start());
      manager = NewUser(SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_WEB_SERVICE_DEFINITIONS);
      host = AgentNode(L"websvc-host", agent.port());
   }
   void TearDown() override
   {
      agent.stop();
      AIKitTest::TearDown();
   }

   // A node whose agent listens on the port and which is its own web
   // service proxy; the manager may query web services on it.
   std::shared_ptr<Node> AgentNode(const wchar_t *name, uint16_t port)
   {
      auto node = Insert(std::make_shared<Node>(name, InetAddress::LOOPBACK, 0));
      node->setCapabilities(NC_IS_NATIVE_AGENT);
      node->setAgentPort(port);
      SetWebServiceProxy(*node, node->getId());
      node->setUserAccess(manager, OBJECT_ACCESS_READ | OBJECT_ACCESS_WEB_SERVICE_QUERY);
      return node;
   }

   // The ID of a definition that create-web-service made from the arguments.
   uint32_t Define(json_t *arguments)
   {
      JsonDocument created = Parse(Invoke(F_CreateWebService, arguments, manager));
      EXPECT_TRUE(json_is_integer(json_object_get(created.get(), "id"))) << JsonText(created.get());
      return static_cast<uint32_t>(json_integer_value(json_object_get(created.get(), "id")));
   }
   std::string DefineAt(const std::string &url)
   {
      std::string name = Unique("svc");
      Define(json_pack("{s:s,s:s}", "name", name.c_str(), "url", url.c_str()));
      return name;
   }

   JsonDocument Query(const std::string &service, json_t *args = nullptr)
   {
      json_t *arguments = json_pack("{s:s,s:s}", "object", "websvc-host", "service", service.c_str());
      if (args != nullptr)
         json_object_set_new(arguments, "args", args);
      return Parse(Invoke(F_QueryWebService, arguments, manager));
   }

   static NginxPeer &Nginx() { return *s_nginx; }

   TestAgent agent;
   uint32_t manager = 0;
   std::shared_ptr<Node> host;

 private:
   static NginxPeer *s_nginx;
   static bool s_nginxStarted;
};

NginxPeer *WebServicesTest::s_nginx = nullptr;
bool WebServicesTest::s_nginxStarted = false;

TEST_F(WebServicesTest, AQueryReturnsTheLiveDocumentAndPathsResolveInJsonAndXml)
{
   std::string json = DefineAt(Nginx().url("/data.json"));
   std::string xml = DefineAt(Nginx().url("/data.xml"));

   JsonDocument live = Query(json);
   EXPECT_EQ(Text(live.get(), "service"), json);
   EXPECT_EQ(Text(live.get(), "object"), "websvc-host");
   EXPECT_EQ(Text(live.get(), "proxyNode"), "websvc-host");
   EXPECT_EQ(Text(live.get(), "url"), Nginx().url("/data.json"));
   EXPECT_EQ(Text(live.get(), "httpRequestMethod"), "GET");
   EXPECT_TRUE(json_is_true(json_object_get(live.get(), "success"))) << JsonText(live.get());
   EXPECT_EQ(json_integer_value(json_object_get(live.get(), "httpResponseCode")), 200);
   EXPECT_EQ(json_object_get(live.get(), "redirectUrl"), nullptr);
   EXPECT_EQ(Text(live.get(), "document"), Nginx().document("data.json"));
   EXPECT_EQ(json_integer_value(json_object_get(live.get(), "documentSize")),
             static_cast<json_int_t>(Nginx().document("data.json").size()));
   EXPECT_TRUE(json_is_false(json_object_get(live.get(), "truncated")));

   const struct
   {
      std::string service;
      const char *path;
      const char *type;
      const char *found; // the "value" or "values" member as JSON; null: no match
   } cases[] = {
       {json, "/data/cpu/load", nullptr, R"("0.42")"},
       {json, "$.data.cpu.load", "value", R"("0.42")"},
       {json, "$.data.disks", "LIST", R"(["sda", "sdb"])"},
       {json, "/data/none", "value", nullptr},
       {json, "/data/none", "list", nullptr},
       {xml, "//sensor[@id='1']/value", "Value", R"("21.5")"},
       {xml, "//sensor/value", "list", R"(["21.5", "19.0"])"},
       {xml, "//sensor[@id='9']/value", "value", nullptr},
   };
   for (const auto &c : cases)
   {
      json_t *arguments = json_pack("{s:s,s:s,s:s}", "object", "websvc-host", "service", c.service.c_str(), "path", c.path);
      if (c.type != nullptr)
         json_object_set_new(arguments, "type", json_string(c.type));
      JsonDocument result = Parse(Invoke(F_TestWebServicePath, arguments, manager));
      std::string what = c.service + " " + c.path;
      bool list = (c.type != nullptr) && (strcasecmp(c.type, "list") == 0);
      EXPECT_EQ(Text(result.get(), "type"), list ? "list" : "value") << what;
      EXPECT_EQ(Text(result.get(), "path"), c.path) << what;
      if (c.found == nullptr)
      {
         EXPECT_TRUE(json_is_false(json_object_get(result.get(), "success"))) << what;
         EXPECT_EQ(Text(result.get(), "error"), "Path did not match anything in web service response document") << what;
         continue;
      }
      EXPECT_TRUE(json_is_true(json_object_get(result.get(), "success"))) << what << ": " << JsonText(result.get());
      JsonDocument expected = Parse(c.found);
      EXPECT_EQ(JsonText(json_object_get(result.get(), list ? "values" : "value")), JsonText(expected.get())) << what;
      EXPECT_EQ(Text(result.get(), "dciMetricName"), c.service + ":" + c.path) << what;
   }
}

TEST_F(WebServicesTest, ALongDocumentIsCutAtItsFirst65536Characters)
{
   JsonDocument live = Query(DefineAt(Nginx().url("/long.txt")));
   EXPECT_TRUE(json_is_true(json_object_get(live.get(), "success"))) << JsonText(live.get());
   EXPECT_EQ(json_integer_value(json_object_get(live.get(), "documentSize")), 70000);
   EXPECT_TRUE(json_is_true(json_object_get(live.get(), "truncated")));
   std::wstring document = UTF8ToWide(Text(live.get(), "document").c_str());
   EXPECT_EQ(document.size(), 65536u);
   EXPECT_EQ(document.substr(0, 2), L"\u00E9x");
}

TEST_F(WebServicesTest, BasicAuthenticationAndRedirectsAsTheDefinitionSays)
{
   const struct
   {
      const char *what;
      const char *path;
      const char *login;
      const char *password;
      bool follow;
      int status;
      const char *document;   // served file, or null
      const char *redirectTo; // path, or null for no "redirectUrl"
   } cases[] = {
       {"no credentials", "/private/secret.json", nullptr, nullptr, false, 401, nullptr, nullptr},
       {"wrong password", "/private/secret.json", "alice", "mirror", false, 401, nullptr, nullptr},
       {"basic", "/private/secret.json", "alice", "wonderland", false, 200, "private/secret.json", nullptr},
       {"redirect not followed", "/moved", nullptr, nullptr, false, 302, nullptr, "/data.json"},
       {"redirect followed", "/moved", nullptr, nullptr, true, 200, "data.json", nullptr},
   };
   for (const auto &c : cases)
   {
      std::string name = Unique("auth");
      json_t *arguments = json_pack("{s:s,s:s,s:b}", "name", name.c_str(), "url", Nginx().url(c.path).c_str(), "follow_location", c.follow);
      if (c.login != nullptr)
         json_object_update_new(arguments, json_pack("{s:s,s:s,s:s}", "auth_type", "basic", "login", c.login, "password", c.password));
      Define(arguments);
      JsonDocument live = Query(name);
      EXPECT_TRUE(json_is_true(json_object_get(live.get(), "success"))) << c.what << ": " << JsonText(live.get());
      EXPECT_EQ(json_integer_value(json_object_get(live.get(), "httpResponseCode")), c.status) << c.what;
      if (c.document != nullptr)
      {
         EXPECT_EQ(Text(live.get(), "document"), Nginx().document(c.document)) << c.what;
      }
      if (c.redirectTo != nullptr)
         EXPECT_EQ(Text(live.get(), "redirectUrl"), Nginx().url(c.redirectTo)) << c.what;
      else
         EXPECT_EQ(json_object_get(live.get(), "redirectUrl"), nullptr) << c.what;
   }
}

TEST_F(WebServicesTest, ASelfSignedCertificateIsRefusedWhenVerifiedAndTakenByDefault)
{
   std::string checked = Unique("tls");
   Define(json_pack("{s:s,s:s,s:b,s:b}", "name", checked.c_str(), "url", Nginx().tlsUrl("/data.json").c_str(), "verify_certificate", true,
                    "verify_host", true));
   JsonDocument refused = Query(checked);
   EXPECT_TRUE(json_is_false(json_object_get(refused.get(), "success"))) << JsonText(refused.get());
   EXPECT_EQ(Text(refused.get(), "agentError"), "Connect failed");
   EXPECT_EQ(json_object_get(refused.get(), "document"), nullptr);

   // Both checks are off unless asked for.
   std::string unchecked = DefineAt(Nginx().tlsUrl("/data.json"));
   JsonDocument taken = Query(unchecked);
   EXPECT_TRUE(json_is_true(json_object_get(taken.get(), "success"))) << JsonText(taken.get());
   EXPECT_EQ(Text(taken.get(), "document"), Nginx().document("data.json"));
   JsonDocument path = Parse(Invoke(
       F_TestWebServicePath, json_pack("{s:s,s:s,s:s}", "object", "websvc-host", "service", unchecked.c_str(), "path", "/name"), manager));
   EXPECT_EQ(Text(path.get(), "value"), "box");
}

TEST_F(WebServicesTest, ArgumentsMoveNeitherTheHostNorTheHeaders)
{
   std::string name = Unique("echo");
   Define(json_pack("{s:s,s:s,s:{s:s}}", "name", name.c_str(), "url", (Nginx().url("/echo/") + "%1").c_str(), "headers", "X-Tag", "%2"));
   const struct
   {
      const char *path;
      const char *tag;
   } cases[] = {
       {"a/b", "plain"},
       {"x?y=1&z=2", "plain"},
       {"@evil.example:81/x", "plain"},
       {"x\r\nHost: evil.example", "plain"},
       {"x", "t\r\nX-Injected: yes"},
       {"x", "t\nX-Injected: yes"},
   };
   for (const auto &c : cases)
   {
      JsonDocument live = Query(name, json_pack("[s,s]", c.path, c.tag));
      std::string document = Text(live.get(), "document");
      EXPECT_EQ(json_integer_value(json_object_get(live.get(), "httpResponseCode")), 200) << c.path << ": " << JsonText(live.get());
      EXPECT_NE(document.find(" host=127.0.0.1 "), std::string::npos) << document;
      EXPECT_EQ(document.substr(document.size() - 10), " injected=") << document;
      EXPECT_EQ(document.find('\r'), std::string::npos) << document;
      EXPECT_EQ(Text(live.get(), "url").rfind(Nginx().url("/echo/"), 0), 0u) << Text(live.get(), "url");
   }
   // One text is the one argument.
   JsonDocument single = Query(name, json_string("solo"));
   EXPECT_EQ(Text(single.get(), "document"), "uri=/echo/solo host=127.0.0.1 tag= injected=");
}

TEST_F(WebServicesTest, NoAnswerShowsAPasswordTokenOrSecretValue)
{
   // Every secret below begins with "sec-"; none may reach the model.
   std::string basic = Unique("secret-basic"), bearer = Unique("secret-bearer");
   std::string url = "https://bob:sec-userinfo@127.0.0.1:1/x?api_key=sec-key&access%5Ftoken=sec-token&city=Oslo&Auth=sec-auth";
   uint32_t basicId =
       Define(json_pack("{s:s,s:s,s:s,s:s,s:s,s:s,s:{s:s,s:s,s:s,s:s}}", "name", basic.c_str(), "url", url.c_str(), "http_request_method",
                        "post", "auth_type", "BASIC", "login", "bob-login", "password", "sec-password", "headers", "X-Api-Key",
                        "sec-header", "Cookie", "sec-cookie", "Accept", "application/json", "X-SESSION-TOKEN", "sec-session"));
   Define(json_pack("{s:s,s:s,s:s,s:s}", "name", bearer.c_str(), "url", Nginx().url("/data.json").c_str(), "auth_type", "bearer", "login",
                    "sec-bearer"));
   std::shared_ptr<WebServiceDefinition> stored = FindWebServiceDefinition(basicId);
   ASSERT_NE(stored, nullptr);
   EXPECT_EQ(stored->password, String(L"sec-password"));

   std::vector<std::string> answers = {
       Invoke(F_ListWebServices, json_pack("{}"), manager),
       Invoke(F_ListWebServices, json_pack("{s:s}", "filter", "SECRET-"), manager),
       Invoke(F_GetWebService, json_pack("{s:s}", "service", basic.c_str()), manager),
       Invoke(F_GetWebService, json_pack("{s:s}", "service", bearer.c_str()), manager),
       Invoke(F_UpdateWebService, json_pack("{s:s,s:b}", "service", basic.c_str(), "verify_host", true), manager),
       Invoke(F_UpdateWebService, json_pack("{s:s,s:s}", "service", bearer.c_str(), "description", "token kept"), manager),
       Invoke(F_QueryWebService, json_pack("{s:s,s:s}", "object", "websvc-host", "service", basic.c_str()), manager),
   };
   for (const std::string &answer : answers)
   {
      EXPECT_EQ(answer.find("sec-"), std::string::npos) << answer;
      EXPECT_EQ(answer.find("\"password\""), std::string::npos) << answer;
   }

   JsonDocument shown = Parse(answers[2]);
   EXPECT_EQ(Text(shown.get(), "url"), "https://bob:***@127.0.0.1:1/x?api_key=***&access%5Ftoken=***&city=Oslo&Auth=***");
   EXPECT_EQ(Text(shown.get(), "authType"), "basic");
   EXPECT_EQ(Text(shown.get(), "login"), "bob-login");
   EXPECT_EQ(Text(shown.get(), "httpRequestMethod"), "POST");
   EXPECT_EQ(Text(shown.get(), "dciMetricNameTemplate"), basic + ":<path>");
   EXPECT_TRUE(json_is_true(json_object_get(shown.get(), "passwordConfigured")));
   for (const char *hidden : {"flags", "passwordSet"})
      EXPECT_EQ(json_object_get(shown.get(), hidden), nullptr) << hidden;
   EXPECT_EQ(JsonText(json_object_get(shown.get(), "headers")),
             JsonText(JsonDocument(json_pack("[{s:s,s:s},{s:s,s:s},{s:s,s:s},{s:s,s:s}]", "name", "X-Api-Key", "value", "***", "name",
                                             "Cookie", "value", "***", "name", "Accept", "value", "application/json", "name",
                                             "X-SESSION-TOKEN", "value", "***"))
                          .get()));
   // Members keep their places; the added ones come last, in this order.
   std::string members;
   const char *key;
   json_t *value;
   json_object_foreach(shown.get(), key, value) members += std::string(members.empty() ? "" : ",") + key;
   EXPECT_EQ(members, "id,guid,name,description,url,httpRequestMethod,requestData,authType,login,cacheRetentionTime,requestTimeout,headers,"
                      "passwordConfigured,verifyCertificate,verifyHost,followLocation,forcePlainTextParser,dciMetricNameTemplate");

   JsonDocument token = Parse(answers[3]);
   EXPECT_EQ(Text(token.get(), "authType"), "bearer");
   EXPECT_EQ(Text(token.get(), "login"), "***");
   EXPECT_TRUE(json_is_false(json_object_get(token.get(), "passwordConfigured")));
   EXPECT_EQ(FindWebServiceDefinition(UTF8ToWide(bearer.c_str()).c_str())->login, String(L"sec-bearer"));
}

TEST_F(WebServicesTest, AnUpdateKeepsWhatItLeavesOutButNoCredentialFollowsTheUrlElsewhere)
{
   const char *storedUrl = "http://a.example:8080/status";
   const struct
   {
      const char *what;
      const char *url;      // null: the update gives no URL
      const char *login;    // given by the update, or null
      const char *password; // given by the update, or null
      const char *expectedLogin;
      const char *expectedPassword;
   } cases[] = {
       {"flag only", nullptr, nullptr, nullptr, "keeper", "pw-keep"},
       {"same host, other path and letter case", "HTTP://A.Example:8080/other?x=1", nullptr, nullptr, "keeper", "pw-keep"},
       {"other host", "http://b.example:8080/status", nullptr, nullptr, "", ""},
       {"other port", "http://a.example:9090/status", nullptr, nullptr, "", ""},
       {"default port", "http://a.example/status", nullptr, nullptr, "", ""},
       {"other scheme", "https://a.example:8080/status", nullptr, nullptr, "", ""},
       {"host behind userinfo", "http://a.example:8080@b.example/status", nullptr, nullptr, "", ""},
       {"other host, password given", "http://b.example:8080/status", nullptr, "pw-new", "", "pw-new"},
       {"other host, both given", "http://b.example:8080/status", "other", "pw-new", "other", "pw-new"},
   };
   for (const auto &c : cases)
   {
      std::string name = Unique("update");
      uint32_t id = Define(json_pack("{s:s,s:s,s:s,s:s,s:s,s:b,s:b,s:{s:s}}", "name", name.c_str(), "url", storedUrl, "auth_type", "basic",
                                     "login", "keeper", "password", "pw-keep", "verify_certificate", true, "follow_location", true,
                                     "headers", "Accept", "text/plain"));
      json_t *change = json_pack("{s:I,s:b}", "service", static_cast<json_int_t>(id), "verify_host", true);
      if (c.url != nullptr)
         json_object_set_new(change, "url", json_string(c.url));
      if (c.login != nullptr)
         json_object_set_new(change, "login", json_string(c.login));
      if (c.password != nullptr)
         json_object_set_new(change, "password", json_string(c.password));
      JsonDocument updated = Parse(Invoke(F_UpdateWebService, change, manager));
      EXPECT_EQ(json_integer_value(json_object_get(updated.get(), "id")), id) << c.what << ": " << JsonText(updated.get());

      std::shared_ptr<WebServiceDefinition> stored = FindWebServiceDefinition(id);
      ASSERT_NE(stored, nullptr) << c.what;
      EXPECT_EQ(WideToUTF8(stored->login.cstr()), c.expectedLogin) << c.what;
      EXPECT_EQ(WideToUTF8(stored->password.cstr()), c.expectedPassword) << c.what;
      EXPECT_EQ(stored->flags, WS_VERIFY_CERTIFICATE | WS_VERIFY_HOST | WS_FOLLOW_LOCATION) << c.what;
      EXPECT_EQ(stored->authType, WebServiceAuthType::BASIC) << c.what;
      EXPECT_EQ(stored->requestTimeout, 30000u) << c.what;
      EXPECT_STREQ(stored->headers.get(L"Accept"), L"text/plain") << c.what;
      EXPECT_EQ(WideToUTF8(stored->url.cstr()), (c.url != nullptr) ? c.url : storedUrl) << c.what;
   }
}

TEST_F(WebServicesTest, ChangesAreAuditedAndOneTheDatabaseRefusesIsReportedAndAuditedAsAFailure)
{
   std::string name = Unique("audited");
   int32_t mark = GetLastAuditRecordId();
   uint32_t id = Define(json_pack("{s:s,s:s}", "name", name.c_str(), "url", Nginx().url("/data.json").c_str()));
   Invoke(F_UpdateWebService, json_pack("{s:s,s:s}", "service", name.c_str(), "description", "changed"), manager);
   Query(name);
   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 3u);
   std::wstring wideName = UTF8ToWide(name.c_str());
   EXPECT_EQ(rows[0].subsystem, L"SYSCFG");
   EXPECT_TRUE(rows[0].success);
   EXPECT_EQ(rows[0].userId, manager);
   EXPECT_EQ(rows[0].message, L"AI assistant created web service definition \"" + wideName + L"\" [" + std::to_wstring(id) + L"]");
   EXPECT_EQ(rows[1].message, L"AI assistant modified web service definition \"" + wideName + L"\" [" + std::to_wstring(id) + L"]");
   EXPECT_EQ(rows[2].subsystem, L"OBJECTS");
   EXPECT_TRUE(rows[2].success);
   EXPECT_EQ(rows[2].objectId, host->getId());
   EXPECT_EQ(rows[2].message,
             L"AI assistant queried web service \"" + wideName + L"\" on object \"websvc-host\" [" + std::to_wstring(host->getId()) + L"]");
   EXPECT_EQ(FindWebServiceDefinition(id)->description, String(L"changed"));

   // The database refuses a header whose value is "poison".
   if (CurrentBackend() == Backend::PostgreSQL)
      ExecuteSQL(L"ALTER TABLE websvc_headers ADD CONSTRAINT websvc_no_poison CHECK (value <> 'poison')");
   else
      ExecuteSQL(L"CREATE TRIGGER websvc_no_poison BEFORE INSERT ON websvc_headers WHEN NEW.value='poison' "
                 L"BEGIN SELECT RAISE(ABORT,'poison refused'); END");
   std::string refused = Unique("refused");
   mark = GetLastAuditRecordId();
   EXPECT_EQ(Invoke(F_CreateWebService,
                    json_pack("{s:s,s:s,s:{s:s}}", "name", refused.c_str(), "url", "http://x/", "headers", "X", "poison"), manager),
             "Error: Cannot save web service definition (error 6)");
   EXPECT_EQ(Invoke(F_UpdateWebService, json_pack("{s:s,s:{s:s}}", "service", name.c_str(), "headers", "X", "poison"), manager),
             "Error: Cannot save web service definition (error 6)");
   ExecuteSQL((CurrentBackend() == Backend::PostgreSQL) ? L"ALTER TABLE websvc_headers DROP CONSTRAINT websvc_no_poison"
                                                        : L"DROP TRIGGER websvc_no_poison");
   EXPECT_EQ(FindWebServiceDefinition(UTF8ToWide(refused.c_str()).c_str()), nullptr);
   EXPECT_EQ(FindWebServiceDefinition(id)->headers.size(), 0);
   rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 2u);
   EXPECT_FALSE(rows[0].success);
   EXPECT_EQ(rows[0].message, L"AI assistant failed to modify web service definition \"" + UTF8ToWide(refused.c_str()) + L"\"");
   EXPECT_EQ(rows[1].message, L"AI assistant failed to modify web service definition \"" + wideName + L"\"");
}

TEST_F(WebServicesTest, DefinitionsAreFoundByIdOrNameAndListedByFilter)
{
   std::string stem = Unique("Lookup");
   uint32_t first = Define(
       json_pack("{s:s,s:s,s:s}", "name", (stem + "-alpha").c_str(), "url", "http://gamma.example/one", "description", "the BETA one"));
   // Named as the first one's ID, and as a number no definition has.
   uint32_t namedAsId = Define(json_pack("{s:s,s:s}", "name", std::to_string(first).c_str(), "url", "http://x/"));
   uint32_t numeric = Define(json_pack("{s:s,s:s}", "name", "4000000001", "url", "http://x/"));
   auto found = [&](json_t *service)
   {
      JsonDocument definition = Parse(Invoke(F_GetWebService, json_pack("{s:o}", "service", service), manager));
      return static_cast<uint32_t>(json_integer_value(json_object_get(definition.get(), "id")));
   };
   EXPECT_EQ(found(json_string(std::to_string(first).c_str())), first);
   EXPECT_EQ(found(json_integer(first)), first);
   EXPECT_EQ(found(json_string((stem + "-ALPHA").c_str())), first);
   EXPECT_EQ(found(json_string(std::to_string(namedAsId).c_str())), namedAsId);
   EXPECT_EQ(found(json_string("4000000001")), numeric);
   EXPECT_EQ(Invoke(F_GetWebService, json_pack("{s:I}", "service", static_cast<json_int_t>(4000000001LL)), manager),
             "Error: Web service definition not found");

   auto listed = [&](const char *filter)
   {
      JsonDocument list = Parse(Invoke(F_ListWebServices, json_pack("{s:s}", "filter", filter), manager));
      std::vector<uint32_t> ids;
      size_t index;
      json_t *definition;
      json_array_foreach(list.get(), index, definition)
          ids.push_back(static_cast<uint32_t>(json_integer_value(json_object_get(definition, "id"))));
      return ids;
   };
   for (const char *filter : {"LOOKUP-", "beta one", "GAMMA.example"})
      EXPECT_EQ(listed(filter), std::vector<uint32_t>{first}) << filter;
   EXPECT_EQ(listed("").size(), GetWebServiceDefinitions().size());
   EXPECT_EQ(Invoke(F_ListWebServices, json_pack("{s:s}", "filter", "no-definition-has-this"), manager), "[]");
}

TEST_F(WebServicesTest, RefusalsComeInTheOrderOfTheChecksAndChangeNothing)
{
   std::string service = DefineAt(Nginx().url("/data.json"));
   std::string other = DefineAt(Nginx().url("/data.xml"));
   uint32_t nobody = NewUser();
   uint32_t reader = NewUser(SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_WEB_SERVICE_DEFINITIONS);
   host->setUserAccess(reader, OBJECT_ACCESS_READ);
   auto group = Insert(std::make_shared<Container>(L"websvc-group"));
   group->setUserAccess(manager, OBJECT_ACCESS_READ | OBJECT_ACCESS_WEB_SERVICE_QUERY);
   SetWebServiceProxy(*AgentNode(L"websvc-orphan", agent.port()), 0x7FFFFFF0);
   AgentNode(L"websvc-deaf", 1);
   size_t definitions = GetWebServiceDefinitions().size();
   int32_t mark = GetLastAuditRecordId();

   const char *s = service.c_str();
   std::string otherInCapitals = other;
   for (char &c : otherInCapitals)
      c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
   const struct
   {
      Handler handler;
      json_t *arguments;
      uint32_t user;
      const char *expected;
   } cases[] = {
       {F_ListWebServices, json_pack("{}"), nobody, "User does not have rights to read web service definitions"},
       {F_GetWebService, json_pack("{s:s}", "service", s), nobody, "User does not have rights to read web service definitions"},
       {F_CreateWebService, json_pack("{s:s,s:s}", "name", "n", "url", "u"), nobody,
        "User does not have rights to configure web service definitions"},
       {F_UpdateWebService, json_pack("{s:s}", "service", s), nobody, "User does not have rights to configure web service definitions"},
       {F_GetWebService, json_pack("{s:s}", "service", "no-such-definition"), manager, "Web service definition not found"},
       {F_GetWebService, json_pack("{s:b}", "service", true), manager, "Web service definition not found"},
       {F_UpdateWebService, json_pack("{s:s}", "service", ""), manager, "Web service definition not found"},
       {F_QueryWebService, json_pack("{s:s,s:s}", "object", "no-such-object", "service", s), manager, "Object not found"},
       {F_QueryWebService, json_pack("{s:s,s:s}", "object", "websvc-group", "service", s), manager,
        "Object cannot be used as web service query target"},
       {F_QueryWebService, json_pack("{s:s,s:s}", "object", "websvc-host", "service", s), reader, "Access denied"},
       {F_TestWebServicePath, json_pack("{s:s,s:s,s:s}", "object", "websvc-host", "service", s, "path", "/a"), reader, "Access denied"},
       {F_QueryWebService, json_pack("{s:s,s:s}", "object", "websvc-host", "service", "no-such-definition"), manager,
        "Web service definition not found"},
       {F_QueryWebService, json_pack("{s:s,s:s}", "object", "websvc-orphan", "service", s), manager,
        "Web service proxy node configured for this object does not exist"},
       {F_QueryWebService, json_pack("{s:s,s:s}", "object", "websvc-deaf", "service", s), manager,
        "Cannot establish connection with agent on web service proxy node"},
       {F_TestWebServicePath, json_pack("{s:s,s:s}", "object", "websvc-orphan", "service", s), manager,
        "Data extraction path must be provided"},
       {F_TestWebServicePath, json_pack("{s:s,s:s,s:s}", "object", "websvc-host", "service", s, "path", ""), manager,
        "Data extraction path must be provided"},
       {F_TestWebServicePath, json_pack("{s:s,s:s,s:s,s:s}", "object", "websvc-orphan", "service", s, "path", "/a", "type", "table"),
        manager, "Invalid request type specified. Supported: value, list"},
       {F_TestWebServicePath, json_pack("{s:s,s:s,s:s}", "object", "websvc-orphan", "service", s, "path", "/a"), manager,
        "Web service proxy node configured for this object does not exist"},
       {F_TestWebServicePath, json_pack("{s:s,s:s,s:s}", "object", "websvc-deaf", "service", s, "path", "/a"), manager,
        "Cannot establish connection with agent on web service proxy node"},
       {F_CreateWebService, json_pack("{s:s}", "name", "no-url"), manager, "Web service URL must be provided"},
       {F_CreateWebService, json_pack("{s:s,s:i}", "name", "no-url", "url", 5), manager, "Web service URL must be provided"},
       {F_CreateWebService, json_pack("{s:s}", "url", "http://x/"), manager,
        "Web service definition name must be provided and cannot be empty"},
       {F_CreateWebService, json_pack("{s:s,s:s}", "name", "", "url", "http://x/"), manager,
        "Web service definition name must be provided and cannot be empty"},
       {F_CreateWebService, json_pack("{s:s,s:s,s:s}", "name", "bad-auth", "url", "http://x/", "auth_type", "kerberos"), manager,
        "Invalid authentication type specified. Supported: none, basic, digest, ntlm, bearer, any, anysafe"},
       {F_CreateWebService, json_pack("{s:s,s:s,s:s}", "name", "bad-method", "url", "http://x/", "http_request_method", "TRACE"), manager,
        "Invalid HTTP request method specified. Supported: GET, POST, PUT, DELETE, PATCH"},
       {F_CreateWebService, json_pack("{s:s,s:s}", "name", otherInCapitals.c_str(), "url", "http://x/"), manager,
        "Web service definition with this name already exists"},
       {F_UpdateWebService, json_pack("{s:s,s:s}", "service", s, "name", otherInCapitals.c_str()), manager,
        "Web service definition with this name already exists"},
       {F_UpdateWebService, json_pack("{s:s,s:s}", "service", s, "name", ""), manager,
        "Web service definition name must be provided and cannot be empty"},
       {F_UpdateWebService, json_pack("{s:s,s:s,s:s}", "service", s, "url", "http://elsewhere.example/", "auth_type", "magic"), manager,
        "Invalid authentication type specified. Supported: none, basic, digest, ntlm, bearer, any, anysafe"},
   };
   for (const auto &c : cases)
   {
      std::string arguments = JsonText(c.arguments);
      EXPECT_EQ(Invoke(c.handler, c.arguments, c.user), std::string("Error: ") + c.expected) << arguments;
   }
   EXPECT_EQ(GetWebServiceDefinitions().size(), definitions);
   EXPECT_EQ(WideToUTF8(FindWebServiceDefinition(UTF8ToWide(s).c_str())->url.cstr()), Nginx().url("/data.json"));
   EXPECT_TRUE(ReadAuditRowsAfter(mark).empty());
}
} // namespace

namespace
{
TEST(WebServiceUrlTest, CredentialsInAUrlAreMaskedWhereverTheyStand)
{
   const struct
   {
      const char *url;
      const char *masked;
   } cases[] = {
       {"https://user:pw@host/", "https://user:***@host/"},
       {"user:pw@host/path", "user:***@host/path"},
       {"https://user@host/", "https://user@host/"},
       {"https://user:@host/", "https://user:@host/"},
       {"http://host/a@b:c/d", "http://host/a@b:c/d"},
       {"https://u:p@h:8443/p?token=t#frag", "https://u:***@h:8443/p?token=***#frag"},
       {"http://h/p?a=1;session_key=k&b", "http://h/p?a=1;session_key=***&b"},
       {"http://h/p?PASSWORD=x&Cookie=y&city=z&SECRET_ID=s", "http://h/p?PASSWORD=***&Cookie=***&city=z&SECRET_ID=***"},
       {"http://h/p?api+key=x&x-auth%2Dtoken=y", "http://h/p?api+key=***&x-auth%2Dtoken=***"},
       {"http://h/p?token&keyless", "http://h/p?token&keyless"},
       {"http://h/p#?token=x", "http://h/p#?token=x"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(MaskUrlCredentials(c.url), c.masked) << c.url;
}

TEST(WebServiceUrlTest, ADestinationIsTheSchemeHostAndPort)
{
   const struct
   {
      const char *first;
      const char *second;
      bool same;
   } cases[] = {
       {"http://a.example/x", "HTTP://A.EXAMPLE/y?z=1", true}, {"http://a.example/", "http://a.example:80/", true},
       {"https://a.example/", "https://a.example:443/", true}, {"http://u:p@a.example/", "http://a.example/", true},
       {"http://[::1]:8080/", "http://[::1]:8080/x", true},    {"http://a.example/", "https://a.example/", false},
       {"http://a.example/", "http://b.example/", false},      {"http://a.example:8080/", "http://a.example:8081/", false},
       {"http://[::1]:8080/", "http://[::1]:8081/", false},    {"http://a.example:8080/", "http://a.example:8080@b.example/", false},
       {"http://a.example/", "http://a.example.evil/", false},
   };
   for (const auto &c : cases)
   {
      EXPECT_EQ(IsSameUrlDestination(c.first, c.second), c.same) << c.first << " " << c.second;
      EXPECT_EQ(IsSameUrlDestination(c.second, c.first), c.same) << c.second << " " << c.first;
   }
}
} // namespace

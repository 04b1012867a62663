// The HTTP SMS gateway drivers against the local web peer, the fixed service hosts routed
// to it: each gateway's request as it leaves (credentials with "&" escaped, numbers in
// the gateway's form) and which answers mean accepted, with no credential in the log;
// Kannel also against a real bearerbox and smsbox with the fake SMS centre.
#include "ncd-peers.h"

#include "log-capture.h"

#include <ovcurl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
// The HTTP status and body that the peer is to give, and what send() must return for them: 0 for
// accepted, -1 for failed.
struct AnswerCase
{
   int status;
   const char *body;
   int result;
};

class SmsGatewayTest : public ::testing::Test
{
 protected:
   void SetUp() override
   {
      // A fatal failure in SetUp() keeps the test body from running against a peer that is not
      // there.
      ASSERT_TRUE(m_peer.started());
      std::string http = ":127.0.0.1:" + std::to_string(m_peer.port("http"));
      std::string https = ":127.0.0.1:" + std::to_string(m_peer.port("https"));
      LibCURLTestRoutes routes;
      routes.caFile = GetTestCertificates().caFile;
      routes.connectToEntries = {"api.twilio.com:443" + https,      "rest.nexmo.com:443" + https,    "api.websms.com:443" + https,
                                 "api.text2reach.com:80" + http,    "gateway.any-sms.biz:80" + http, "www.mymobileapi.com:80" + http};
      SetLibCURLTestRoutes(routes);
   }
   // The routes are not part of the fixture and would outlive it, so empty ones are set for
   // whatever test runs next.
   void TearDown() override { SetLibCURLTestRoutes(LibCURLTestRoutes()); }

   std::string peerHost() const { return "Host = 127.0.0.1\nPort = " + std::to_string(m_peer.port("http")) + "\n"; }

   std::string last(const char *member) const
   {
      // The records belong to the caller, so the member is copied into a string before they are
      // freed. Without a record the result is "", which then fails the comparison in the test.
      auto records = m_peer.records();
      std::string value = records.empty() ? "" : RecordText(records.back(), member);
      FreeRecords(&records);
      return value;
   }

   // Each answer given to one send of the driver; the request of the last send.
   void expectAnswers(NCDriver *driver, const char *recipient, const std::vector<AnswerCase> &answers, const char *type = "text/plain")
   {
      for (const AnswerCase &a : answers)
      {
         // The answer stays in force until it is changed, so it has to be set before the send it
         // is meant for.
         m_peer.setAnswer(a.status, a.body, type);
         // The "&" in the text would split a query or a form if it were not escaped; the requests
         // must show it as %26. The subject is there to show that it does not get into the
         // request.
         TestMessage message(recipient, "unused subject", "hi & bye");
         EXPECT_EQ(driver->send(message.record), a.result) << a.status << " " << a.body;
      }
   }

   // GoogleTest makes a new fixture for each test, so every test starts with a peer and records of
   // its own.
   PeerProcess m_peer{"http-peer.py"};
};
} // namespace

TEST_F(SmsGatewayTest, KannelSendsInternationalNumbersWithZerosAndTakesOnly202)
{
   auto driver = MakeDriver(L"Kannel", "[Kannel]\n" + peerHost() + "Login = ops\nPassword = p&ss=1\n");
   ASSERT_NE(driver, nullptr);
   LogCapture log(9);
   // A 200 with the same "Sent." body counts as a failure, so the status decides and not the text.
   // The request compared next is the one that got the 403, as last() reads the newest record.
   expectAnswers(driver.get(), "+4912345", {{202, "Sent.", 0}, {200, "Sent.", -1}, {403, "Denied", -1}});
   EXPECT_EQ(last("target"), "/cgi-bin/sendsms?username=ops&password=p%26ss%3D1&to=004912345&text=hi%20%26%20bye");
   // A number without "+" is passed on unchanged, and a 202 with an empty body is still a success.
   expectAnswers(driver.get(), "012345", {{202, "", 0}});
   EXPECT_EQ(last("target"), "/cgi-bin/sendsms?username=ops&password=p%26ss%3D1&to=012345&text=hi%20%26%20bye");
   EXPECT_TRUE(log.contains(L"password=***&to=012345")) << log.dump();
   // Both spellings are searched for, because the password could reach the log escaped in a URL or
   // as it was configured.
   EXPECT_EQ(log.dump().find("p%26ss"), std::string::npos);
   EXPECT_EQ(log.dump().find("p&ss"), std::string::npos);
}

TEST(KannelGatewayTest, TheRealGatewayAcceptsAndDeliversToTheSmsCentre)
{
   PeerProcess kannel("kannel-peer.py");
   ASSERT_TRUE(kannel.started());
   ASSERT_NE(kannel.port("sendsms"), 0) << "the Kannel send-SMS service did not start";
   auto driver = MakeDriver(L"Kannel", "[Kannel]\nHost = 127.0.0.1\nPort = " + std::to_string(kannel.port("sendsms")) +
                                           "\nLogin = ops\nPassword = p&ss=1\n");
   TestMessage message("+4912345", nullptr, "hi & bye");
   EXPECT_EQ(driver->send(message.record), 0);
   // The fake SMSC is connected when the peer reports its port, so the
   // message goes on at once; the bound only tells a gateway that hangs.
   auto delivered = std::chrono::steady_clock::now() + std::chrono::seconds(60);
   // A successful send means that the gateway took the message; the delivery to the SMS centre
   // follows on its own, so the test polls for the record.
   while (kannel.recordCount() == 0 && std::chrono::steady_clock::now() < delivered)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
   auto records = kannel.records();
   ASSERT_EQ(records.size(), 1u);
   // On this side the text has its plain "&" and blanks again, so the escaping survived the way
   // through the gateway.
   EXPECT_NE(RecordText(records[0], "line").find("<100 004912345 text hi & bye>"), std::string::npos) << RecordText(records[0], "line");
   FreeRecords(&records);

   auto refused = MakeDriver(L"Kannel", "[Kannel]\nHost = 127.0.0.1\nPort = " + std::to_string(kannel.port("sendsms")) +
                                            "\nLogin = ops\nPassword = wrong\n");
   // The gateway and the message are the same as before and only the password differs, so the
   // failure comes from the login.
   EXPECT_EQ(refused->send(message.record), -1);
}

TEST_F(SmsGatewayTest, SMSEagleSendsToNumbersOrGroupsAndBuildsItsBaseUrl)
{
   // The base URL ends in a slash, yet the expected path has a single one before "send_sms", so
   // the driver must not simply add another.
   std::string base = "http://127.0.0.1:" + std::to_string(m_peer.port("http")) + "/eagle/";
   auto driver = MakeDriver(L"SMSEagle", "[SMSEagle]\nBaseURL = " + base + "\nLogin = ops\nPassword = a&b\n");
   ASSERT_NE(driver, nullptr);
   LogCapture log(9);
   expectAnswers(driver.get(), "+15551234", {{200, "OK", 0}, {500, "", -1}});
   EXPECT_EQ(last("target"), "/eagle/send_sms?login=ops&pass=a%26b&to=%2B15551234&message=hi%20%26%20bye");
   // A recipient that is not a number is taken as a group: both the path and the parameter name
   // change, from "to" to "groupname".
   expectAnswers(driver.get(), "support", {{200, "OK", 0}});
   EXPECT_EQ(last("target"), "/eagle/send_togroup?login=ops&pass=a%26b&groupname=support&message=hi%20%26%20bye");
   EXPECT_TRUE(log.contains(L"login=ops&pass=***&groupname=support")) << log.dump();
   EXPECT_EQ(log.dump().find("a%26b"), std::string::npos);

   // Built from its parts: https to the host's certificate name, or http on port 80.
   driver = MakeDriver(L"SMSEagle", "[SMSEagle]\nHost = localhost\nPort = " + std::to_string(m_peer.port("https")) + "\n");
   // HTTPS is used although the configuration does not ask for it. The host is "localhost", a name
   // in the test certificate, whose CA the routes supply.
   expectAnswers(driver.get(), "+1", {{200, "OK", 0}});
   EXPECT_EQ(last("path"), "/index.php/http_api/send_sms");
   // Emptied so that the base URL found below can only come from the driver made next.
   log.clear();
   // No port is given, so 80 has to be filled in. Nothing is sent here; the logged URL is enough.
   driver = MakeDriver(L"SMSEagle", "[SMSEagle]\nHTTPS = no\nHost = 127.0.0.1\n");
   EXPECT_TRUE(log.contains(L"Base URL set to \"http://127.0.0.1:80/index.php/http_api\"")) << log.dump();
}

TEST_F(SmsGatewayTest, TwilioPostsTheFormWithBasicAuthenticationAndReadsTheStatus)
{
   // Without a CallerId the factory refuses the configuration, and no driver is made.
   EXPECT_EQ(MakeDriver(L"Twilio", "[Twilio]\nSID = AC1\nToken = t\n"), nullptr);
   const NCConfigurationTemplate *configurationTemplate = nullptr;
   auto driver = MakeDriver(L"Twilio", "[Twilio]\nSID = AC1\nToken = t&k\nCallerId = +100\n", &configurationTemplate);
   ASSERT_NE(driver, nullptr);
   ASSERT_NE(configurationTemplate, nullptr);
   EXPECT_FALSE(configurationTemplate->needSubject);
   EXPECT_TRUE(configurationTemplate->needRecipient);
   LogCapture log(9);
   // The "status" member may be a text or a number, and the explanation may come as "message" or
   // "error_message"; the log lines checked below cover both forms. An empty or non-JSON body is a
   // failure even with status 200.
   expectAnswers(driver.get(), "+200",
                 {{201, "{\"status\":\"queued\"}", 0},
                  {200, "{\"status\":\"sent\"}", 0},
                  {400, "{\"status\":\"failed\",\"message\":\"bad number\"}", -1},
                  {400, "{\"status\":400,\"error_message\":\"no\"}", -1},
                  {200, "", -1},
                  {200, "<html>", -1}},
                 "application/json");
   EXPECT_EQ(last("path"), "/2010-04-01/Accounts/AC1/Messages.json");
   EXPECT_EQ(last("body"), "From=%2B100&To=%2B200&Body=hi%20%26%20bye");
   // The Base64 form of "AC1:t&k". The token goes in as configured, not URL-escaped as the form
   // fields are.
   EXPECT_EQ(last("headers/Authorization"), "Basic QUMxOnQmaw==");
   // rfind() with position 0 compares only the start of the text, so the version after the slash
   // may change.
   EXPECT_EQ(last("headers/User-Agent").rfind("Orvane Twilio Driver/", 0), 0u);
   EXPECT_TRUE(log.contains(L"API server responsed with error (status=failed message=\"bad number\")")) << log.dump();
   EXPECT_TRUE(log.contains(L"API server responsed with error (status=400 message=\"no\")"));

   driver = MakeDriver(L"Twilio", "[Twilio]\nSID = AC1\nToken = t\nCallerId = +100\nUseTTS = yes\nVoice = alice\n");
   // Sent as text/plain, the default type, and still read as JSON, so the driver does not depend
   // on the content type here.
   m_peer.setAnswer(201, "{\"status\":\"queued\"}");
   // The "<" shows two escapes in the right order: first for XML, a&lt;b, then for the form,
   // a%26lt%3Bb. In the other order, the XML would hold the wrong text once the form was decoded.
   TestMessage message("+200", nullptr, "a<b");
   EXPECT_EQ(driver->send(message.record), 0);
   EXPECT_EQ(last("path"), "/2010-04-01/Accounts/AC1/Calls.json");
   // <Response><Say voice="alice">a&lt;b</Say></Response>, form-escaped.
   EXPECT_EQ(last("body"), "From=%2B100&To=%2B200&Twiml=%3CResponse%3E%3CSay%20voice%3D%22alice%22%3Ea%26lt%3Bb%3C%2FSay%3E%3C%2FResponse%3E");
}

TEST_F(SmsGatewayTest, NexmoWantsStatusZeroForEveryPart)
{
   auto driver = MakeDriver(L"Nexmo", "[Nexmo]\napiKey = k1\napiSecret = s&t\nfrom = Ops Desk\n");
   ASSERT_NE(driver, nullptr);
   LogCapture log(9);
   // The status has to be the text "0" in all parts: the number 0, "0x", an empty list and a
   // missing list all fail. The last case shows that a good body does not make up for HTTP status
   // 401.
   expectAnswers(driver.get(), "+4410",
                 {{200, "{\"messages\":[{\"status\":\"0\"},{\"status\":\"0\"}]}", 0},
                  {200, "{\"messages\":[{\"status\":\"0\"},{\"status\":\"9\"}]}", -1},
                  {200, "{\"messages\":[{\"status\":\"0x\"}]}", -1},
                  {200, "{\"messages\":[{\"status\":0}]}", -1},
                  {200, "{\"messages\":[]}", -1},
                  {200, "{}", -1},
                  {200, "not json", -1},
                  {401, "{\"messages\":[{\"status\":\"0\"}]}", -1}},
                 "application/json");
   EXPECT_EQ(last("target"), "/sms/json?api_key=k1&api_secret=s%26t&to=%2B4410&from=Ops%20Desk&text=hi%20%26%20bye");
   // Parts are counted from 0, so the second entry of the list, the one with status 9, is reported
   // as part 1.
   EXPECT_TRUE(log.contains(L"message sending error (status code 9 for part 1)")) << log.dump();
   EXPECT_TRUE(log.contains(L"Invalid response (\"status\" is not an integer for \"messages\"[0])"));
   EXPECT_TRUE(log.contains(L"URL set to \"https://rest.nexmo.com/sms/json?api_key=***&api_secret=***&to=%2B4410"));
   EXPECT_EQ(log.dump().find("s%26t"), std::string::npos);
}

TEST_F(SmsGatewayTest, Text2ReachReadsTheAnswerAsAMessageNumber)
{
   auto driver = MakeDriver(L"Text2Reach", "[Text2Reach]\napikey = k&y\nfrom = Ops\nblacklist = yes\n");
   ASSERT_NE(driver, nullptr);
   LogCapture log(9);
   // A positive number is a message number and means success, a negative one is an error code, and
   // other text is malformed. With status 503 even "12345" fails.
   expectAnswers(driver.get(), "+371",
                 {{200, "12345", 0}, {200, "-3", -1}, {200, "abc", -1}, {200, "", -1}, {503, "12345", -1}});
   // "blacklist = yes" in the configuration becomes "blacklist=true" in the request, and
   // "unicode=true" is there without being configured.
   EXPECT_EQ(last("target"), "/api/1.1/sms/bulk/?api_key=k%26y&phone=%2B371&from=Ops&message=hi%20%26%20bye&unicode=true&blacklist=true");
   EXPECT_TRUE(log.contains(L"Sending error -3")) << log.dump();
   EXPECT_TRUE(log.contains(L"Malformed response abc"));
   EXPECT_TRUE(log.contains(L"Request cannot be fulfilled, HTTP response code 503"));
   EXPECT_EQ(log.dump().find("k%26y"), std::string::npos);
}

TEST_F(SmsGatewayTest, AnySMSTakesErrZeroWhateverTheStatus)
{
   auto driver = MakeDriver(L"AnySMS", "[AnySMS]\nlogin = 77\npassword = p&w\nsender = Ops\n");
   ASSERT_NE(driver, nullptr);
   LogCapture log(9);
   // The body alone decides: "Err:0" is a success even with status 500, and "OK" with status 200
   // is a failure because it is not in the expected form.
   expectAnswers(driver.get(), "+43", {{200, "Err:0", 0}, {500, "Err:0", 0}, {200, "Err:17", -1}, {200, "OK", -1}, {200, "", -1}});
   // The configured login goes out as "id" and the sender as "absender". The gateway number is not
   // in this configuration, so the driver supplies it.
   EXPECT_EQ(last("target"), "/send_sms.php?id=77&pass=p%26w&text=hi%20%26%20bye&nummer=%2B43&gateway=28&absender=Ops");
   EXPECT_TRUE(log.contains(L"Error response (17)")) << log.dump();
   EXPECT_TRUE(log.contains(L"Unexpected response (OK)"));
   EXPECT_TRUE(log.contains(L"?id=77&pass=***&text="));
}

TEST_F(SmsGatewayTest, MyMobileReadsTheXmlResult)
{
   auto driver = MakeDriver(L"MyMobile", "[MyMobile]\nUsername = ops\nPassword = x&y\n");
   ASSERT_NE(driver, nullptr);
   LogCapture log(9);
   // Both conditions must hold: the result element says True and the HTTP status is good. The last
   // case has the accepted body again, with a 404, and fails.
   expectAnswers(driver.get(), "+27",
                 {{200, "<api_result><call_result><result>True</result></call_result></api_result>", 0},
                  {200, "<api_result><call_result><result>False</result><error>No credit</error></call_result></api_result>", -1},
                  {200, "garbage <", -1},
                  {404, "<api_result><call_result><result>True</result></call_result></api_result>", -1}},
                 "text/xml");
   EXPECT_EQ(last("target"), "/api5/http5.aspx?Type=sendparam&username=ops&password=x%26y&numto=%2B27&data1=hi%20%26%20bye");
   // The result and its explanation are logged separately, so an operator can see why the service
   // turned the message down.
   EXPECT_TRUE(log.contains(L"Sending result: False")) << log.dump();
   EXPECT_TRUE(log.contains(L"Sending error details: No credit"));
   EXPECT_TRUE(log.contains(L"Cannot parse response XML"));
   EXPECT_EQ(log.dump().find("x%26y"), std::string::npos);
}

TEST_F(SmsGatewayTest, WebSMSReadsTheErrorNumberOfTheXmlAnswer)
{
   auto driver = MakeDriver(L"WebSMS", "[WebSMS]\nlogin = ops\npassword = q&r\nfromPhone = +4300\n");
   ASSERT_NE(driver, nullptr);
   LogCapture log(9);
   // Only an explicit error number of 0 is a success. A missing attribute, a missing element and
   // an empty answer are failures and are not read as zero.
   expectAnswers(driver.get(), "+43",
                 {{200, "<XML><httpIn error_num=\"0\"/></XML>", 0},
                  {200, "<XML><httpIn error_num=\"5\"/></XML>", -1},
                  {200, "<XML><httpIn/></XML>", -1},
                  {200, "<XML><other/></XML>", -1},
                  {200, "", -1}},
                 "text/xml");
   EXPECT_EQ(last("target"), "/http_in5.asp?http_username=ops&http_password=q%26r&phone_list=%2B43&fromPhone=%2B4300&format=xml&message=hi%20%26%20bye");
   EXPECT_TRUE(log.contains(L"Send error 5")) << log.dump();
   EXPECT_TRUE(log.contains(L"http_password=***&phone_list="));
   // The password is searched for in its escaped form, the way it stands in the request URL.
   EXPECT_EQ(log.dump().find("q%26r"), std::string::npos);
}

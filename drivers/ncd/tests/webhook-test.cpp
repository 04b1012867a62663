// The webhook driver against the local web peer: code lists and macros as tables, the
// status and JSON answer judged, the body escaped for JSON and the URL for URLs, and
// certificate checks that only VerifyPeer or a trusted CA get past.
#include "ncd-peers.h"

#include "../webhook/webhook-driver.h"
#include "log-capture.h"

#include <ovcurl.h>

#include <gtest/gtest.h>

namespace
{
// The extra text comes last in the configuration, so it may open a section of its own, as the
// [Headers] case does.
std::string WebhookConfig(const std::string &url, const std::string &extra = "")
{
   // Being static, the template is written on the first call and shared by later ones. It holds
   // two known macros and an unknown one, which has to come through unchanged.
   static std::string templateFile = WriteTestFile("webhook-template.json", "{\"to\":\"${recipient}\",\"text\":\"${body}\",\"x\":\"${other}\"}");
   return "URL = " + url + "\nTemplateFile = " + templateFile + "\n" + extra;
}

std::string Base(const PeerProcess &peer)
{
   return "http://127.0.0.1:" + std::to_string(peer.port("http"));
}
} // namespace

TEST(WebhookText, ReadsHttpCodeLists)
{
   // One comma at the end is accepted, but an empty entry between two commas is not. A list
   // without any code is malformed too, whether empty or just blanks.
   struct
   {
      const char *text;
      bool valid;
      std::vector<int> codes;
   } cases[] = {
       {" 200 ,\t201 ,", true, {200, 201}},
       {"204", true, {204}},
       {"-5,+7", true, {-5, 7}},
       {"200;201", false, {}},
       {"200,,201", false, {}},
       {"   ", false, {}},
       {"", false, {}},
       {"200 x", false, {}},
   };
   for (const auto &c : cases)
   {
      IntegerArray<int> codes;
      // The value put in beforehand shows that the parser replaces the contents: a valid list must
      // not keep the 999, and a malformed one must leave the array empty.
      codes.add(999);
      EXPECT_EQ(ParseHttpCodeList(c.text, &codes), c.valid) << c.text;
      EXPECT_EQ(std::vector<int>(codes.begin(), codes.end()), c.codes) << c.text;
   }
}

TEST(WebhookText, ExpandsOnlyItsOwnMacros)
{
   // Text that merely looks like a macro stays as it is: an unknown name, a missing closing brace,
   // or a dollar sign without braces.
   struct
   {
      const char *text;
      const char *expanded;
   } cases[] = {
       {"${recipient}|${subject}|${body}", "r|s|b"},
       {"a ${other} b", "a ${other} b"},
       {"open ${body", "open ${body"},
       {"${body}${body}", "bb"},
       {"$body {x}", "$body {x}"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(ExpandMacros(c.text, "r", "s", "b"), c.expanded) << c.text;
   // A null subject leaves its macro in the text instead of replacing it with nothing.
   EXPECT_EQ(ExpandMacros("[${subject}]", "r", nullptr, "b"), "[${subject}]");
}

TEST(WebhookDriver, RefusesBadConfigurationAndWarnsOfFallbacks)
{
   struct
   {
      // Lines starting with E go with a refused configuration and a null driver; those starting
      // with W go with a driver that was created in spite of the setting. No message is sent, so
      // nothing has to listen at the URL.
      std::string configuration;
      const wchar_t *line;
      bool created;
   } cases[] = {
       {"TemplateFile = /etc/hostname\n", L"E [ncd.webhook] Required configuration parameter URL is missing", false},
       {"URL = http://127.0.0.1:1/\n", L"E [ncd.webhook] Required configuration parameter TemplateFile is missing", false},
       {WebhookConfig("http://127.0.0.1:1/", "Method = GET\n"), L"E [ncd.webhook] Unsupported HTTP method \"GET\" (must be POST, PUT, or PATCH)",
        false},
       {"URL = http://127.0.0.1:1/\nTemplateFile = /nonexistent/t.json\n",
        L"E [ncd.webhook] Template file \"/nonexistent/t.json\" is not readable", false},
       {WebhookConfig("http://127.0.0.1:1/", "SuccessJsonPath = a/b\n"), L"E [ncd.webhook] SuccessValue must be set when SuccessJsonPath is configured",
        false},
       {WebhookConfig("http://127.0.0.1:1/", "Timeout = 301\n"),
        L"W [ncd.webhook] Configured timeout 301 is out of range (1-300s), using default of 10s", true},
       {WebhookConfig("http://127.0.0.1:1/", "SuccessHttpCodes = 200;201\n"),
        L"W [ncd.webhook] Malformed HTTP code list \"200;201\" for /Webhook/SuccessHttpCodes, falling back to defaults", true},
       {WebhookConfig("http://127.0.0.1:1/", "RetryHttpCodes = \"  \"\n"),
        L"W [ncd.webhook] Malformed HTTP code list \"  \" for /Webhook/RetryHttpCodes, falling back to defaults", true},
       {WebhookConfig("http://127.0.0.1:1/", "VerifyPeer = false\n"),
        L"W [ncd.webhook] Server certificate verification is turned off (VerifyPeer = false)", true},
   };
   for (const auto &c : cases)
   {
      // A new capture for each case keeps a line logged by an earlier one from satisfying this
      // one.
      LogCapture log(5);
      auto driver = MakeDriver(L"Webhook", c.configuration);
      EXPECT_EQ(driver != nullptr, c.created) << c.configuration;
      auto messages = log.messages();
      // The whole line has to match, including the level letter and the tag, so a changed wording
      // in the driver fails here.
      EXPECT_NE(std::find(messages.begin(), messages.end(), c.line), messages.end()) << c.configuration << log.dump();
   }
}

TEST(WebhookDriver, JudgesStatusesAndJsonAnswers)
{
   PeerProcess peer("http-peer.py");
   ASSERT_TRUE(peer.started());
   const std::string base = Base(peer);
   // A result of 10 is a retry delay and -1 a final failure. The configured lists replace the
   // usual judgement: 404 succeeds when listed, and 200 asks for a retry when it stands in
   // RetryHttpCodes. With a JSON path, a different or absent value asks for a retry, but an answer
   // that is not JSON fails for good.
   struct
   {
      std::string path;
      std::string extra;
      int result;
   } cases[] = {
       {"/reply/201", "", 0},
       {"/reply/503", "", 10},
       {"/reply/404", "", -1},
       {"/reply/404", "SuccessHttpCodes = 404\n", 0},
       {"/reply/200", "RetryHttpCodes = 200\nSuccessHttpCodes = 201\n", 10},
       {"/reply/200/status-ok", "SuccessJsonPath = result/status\nSuccessValue = ok\n", 0},
       {"/reply/200/status-queued", "SuccessJsonPath = result/status\nSuccessValue = ok\n", 10},
       {"/reply/200/status-missing", "SuccessJsonPath = result/status\nSuccessValue = ok\n", 10},
       {"/reply/200/notjson", "SuccessJsonPath = result/status\nSuccessValue = ok\n", -1},
       {"/reply/200/status-one", "SuccessJsonPath = result/status\nSuccessValue = 1\n", 0},
       {"/reply/200/status-true", "SuccessJsonPath = result/status\nSuccessValue = true\n", 0},
   };
   for (const auto &c : cases)
   {
      // The path and the settings are part of the configuration, so each case needs a driver of
      // its own.
      auto driver = MakeDriver(L"Webhook", WebhookConfig(base + c.path, c.extra));
      ASSERT_NE(driver, nullptr) << c.path;
      TestMessage message("ops", "subject", "body");
      EXPECT_EQ(driver->send(message.record), c.result) << c.path << " " << c.extra;
   }

   auto stopped = MakeDriver(L"Webhook", WebhookConfig("http://127.0.0.1:1/reply/200"));
   TestMessage message("ops", "subject", "body");
   // A failed connection is final for this driver, unlike Telegram's, which returns a retry delay.
   EXPECT_EQ(stopped->send(message.record), -1);
}

TEST(WebhookDriver, EscapesMacrosForTheUrlAndForJson)
{
   PeerProcess peer("http-peer.py");
   ASSERT_TRUE(peer.started());
   // Method must stand before [Headers], or it would be read as part of that section. It is given
   // in lower case and expected as PUT in the request.
   auto driver = MakeDriver(L"Webhook", WebhookConfig(Base(peer) + "/reply/200?to=${recipient}&s=${subject}", "Method = put\n[Headers]\nX-Token = t1\nX-Empty\n"));
   ASSERT_NE(driver, nullptr);
   TestMessage message("team a&b", "x", "say \"hi\"\nnow");
   EXPECT_EQ(driver->send(message.record), 0);
   auto records = peer.records();
   // The checks below index the first record, so the test has to stop here if there is none.
   ASSERT_EQ(records.size(), 1u);
   EXPECT_EQ(RecordText(records[0], "method"), "PUT");
   // The macro's value is escaped, not the URL around it: the space becomes %20 and the ampersand
   // %26, while the & written in the configuration still separates the parameters. Left as it is,
   // the ampersand in the recipient would end the value at "team a".
   EXPECT_EQ(RecordText(records[0], "target"), "/reply/200?to=team%20a%26b&s=x");
   // The same recipient keeps its ampersand here, as JSON needs no escape for it, while the quotes
   // and the line break in the message text do get one.
   EXPECT_EQ(RecordText(records[0], "body"), "{\"to\":\"team a&b\",\"text\":\"say \\\"hi\\\"\\nnow\",\"x\":\"${other}\"}");
   EXPECT_EQ(RecordText(records[0], "headers/Content-Type"), "application/json");
   EXPECT_EQ(RecordText(records[0], "headers/X-Token"), "t1");
   // Only the start is compared, so the version after the slash may change.
   EXPECT_EQ(RecordText(records[0], "headers/User-Agent").rfind("Orvane Webhook Driver/", 0), 0u);
   FreeRecords(&records);
}

TEST(WebhookDriver, TrustsTheTestCAOnlyWhenToldOrWhenVerificationIsOff)
{
   PeerProcess peer("http-peer.py");
   ASSERT_TRUE(peer.started());
   std::string url = "https://localhost:" + std::to_string(peer.port("https")) + "/reply/200";
   TestMessage message("ops", "subject", "body");
   EXPECT_EQ(MakeDriver(L"Webhook", WebhookConfig(url))->send(message.record), -1);
   EXPECT_EQ(MakeDriver(L"Webhook", WebhookConfig(url, "VerifyPeer = false\n"))->send(message.record), 0);
   LibCURLTestRoutes routes;
   routes.caFile = GetTestCertificates().caFile;
   // The CA file comes in through the test routes, with VerifyPeer left at its default, so this
   // send succeeds by trust in the certificate and not by skipping the check.
   SetLibCURLTestRoutes(routes);
   EXPECT_EQ(MakeDriver(L"Webhook", WebhookConfig(url))->send(message.record), 0);
   // The routes are global and would otherwise make later tests trust the test CA.
   SetLibCURLTestRoutes(LibCURLTestRoutes());
   // Three messages were sent but two requests arrived: the first one ended at the certificate
   // check, before any HTTP was spoken.
   EXPECT_EQ(peer.recordCount(), 2u);
}

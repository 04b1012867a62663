// The Slack, Google Chat and Teams drivers against the local web peer: the payload each
// service expects, which answers mean delivered, retry or failure, and targets named in
// the configuration; the HTTPS-only drivers reach the peer through the test routes.
#include "ncd-peers.h"

#include <ovcore-events-event.h>
#include <ovcurl.h>

#include <gtest/gtest.h>

namespace
{
class MessagingWebhookTest : public ::testing::Test
{
 protected:
   void SetUp() override
   {
      ASSERT_TRUE(m_peer.started());
      LibCURLTestRoutes routes;
      routes.caFile = GetTestCertificates().caFile;
      routes.resolveEntries.push_back("hooks.example.test:" + std::to_string(m_peer.port("https")) + ":127.0.0.1");
      SetLibCURLTestRoutes(routes);
   }
   void TearDown() override { SetLibCURLTestRoutes(LibCURLTestRoutes()); }

   std::string http(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(m_peer.port("http")) + path; }
   std::string https(const std::string &path) const { return "https://hooks.example.test:" + std::to_string(m_peer.port("https")) + path; }

   // The body of the last request the peer kept.
   std::string lastBody() const
   {
      auto records = m_peer.records();
      std::string body = records.empty() ? "" : RecordText(records.back(), "body");
      FreeRecords(&records);
      return body;
   }
   std::string lastHeader(const char *name) const
   {
      auto records = m_peer.records();
      std::string value = records.empty() ? "" : RecordText(records.back(), (std::string("headers/") + name).c_str());
      FreeRecords(&records);
      return value;
   }

   PeerProcess m_peer{"http-peer.py"};
};

std::string Unescaped(const std::string &form)
{
   char *text = curl_unescape(form.c_str(), static_cast<int>(form.size()));
   std::string out(text);
   curl_free(text);
   return out;
}
} // namespace

TEST_F(MessagingWebhookTest, SlackPostsTheJsonFormFieldEscapedAndWholeAndWantsOk)
{
   struct
   {
      const char *path;
      int result;
   } cases[] = {{"/reply/200/ok", 0}, {"/reply/200/notok", -1}, {"/reply/200/none", -1}, {"/reply/429", 10},
                {"/reply/502", 10},   {"/reply/503", -1},       {"/reply/404", -1}};
   for (const auto &c : cases)
   {
      auto driver = MakeDriver(L"Slack", "url = " + http(c.path) + "\nusername = orvane\n");
      TestMessage message("#ops", nullptr, "a&b+c 100%");
      EXPECT_EQ(driver->send(message.record), c.result) << c.path;
   }
   std::string longText(6000, 'x');
   auto driver = MakeDriver(L"Slack", "url = " + http("/reply/200/ok") + "\n");
   TestMessage message("", nullptr, longText.c_str(), "**r1** is [down](https://x.test/a?b=1&c=2)");
   EXPECT_EQ(driver->send(message.record), 0);
   std::string body = lastBody();
   ASSERT_EQ(body.compare(0, 8, "payload="), 0) << body;
   EXPECT_EQ(body.find_first_of("&+", 8), std::string::npos) << body;
   EXPECT_EQ(Unescaped(body.substr(8)), "{\"text\":\"*r1* is <https://x.test/a?b=1&amp;c=2|down>\"}");

   const std::string longPlain = longText + " a&b+c";
   TestMessage plain("#ops", nullptr, longPlain.c_str());
   EXPECT_EQ(MakeDriver(L"Slack", "url = " + http("/reply/200/ok") + "\nusername = orvane\n")->send(plain.record), 0);
   EXPECT_TRUE(Unescaped(lastBody().substr(8)) == "{\"channel\":\"#ops\",\"username\":\"orvane\",\"text\":\"" + longPlain + "\"}");
}

TEST_F(MessagingWebhookTest, GoogleChatPostsSubjectAndTextToTheRoom)
{
   auto driver = MakeDriver(L"GoogleChat", "[Rooms]\nnoc = " + https("/reply/200") + "\n");
   ASSERT_NE(driver, nullptr);
   struct
   {
      const char *recipient;
      const char *subject;
      const char *body;
      int result;
      const char *payload;
   } cases[] = {
       {"noc", "Down", "r1 \"core\"", 0, "{ \"text\":\"Down\\n\\nr1 \\\"core\\\"\" }"},
       {"noc", "", "only text", 0, "{ \"text\":\"only text\" }"},
   };
   for (const auto &c : cases)
   {
      TestMessage message(c.recipient, c.subject, c.body);
      EXPECT_EQ(driver->send(message.record), c.result) << c.body;
      EXPECT_EQ(lastBody(), c.payload);
   }
   EXPECT_EQ(lastHeader("User-Agent").rfind("Orvane Google Chat Driver/", 0), 0u);
   EXPECT_EQ(lastHeader("Content-Type"), "application/json");

   struct
   {
      std::string url;
      int result;
   } answers[] = {{https("/reply/429"), 10}, {https("/reply/504"), 10}, {https("/reply/503"), -1}, {http("/reply/200"), -1}};
   for (const auto &a : answers)
   {
      TestMessage message(a.url.c_str(), "s", "b");
      EXPECT_EQ(driver->send(message.record), a.result) << a.url;
   }
}

TEST_F(MessagingWebhookTest, TeamsPostsAnAdaptiveCardStyledBySeverity)
{
   auto driver = MakeDriver(L"MicrosoftTeams", "EventSeverityMapping = yes\n[Channels]\nnoc = " + https("/reply/202") + "\n");
   ASSERT_NE(driver, nullptr);
   TestMessage message("noc", "Down", "r1 down", "**r1** down");
   EXPECT_EQ(driver->send(message.record), 0);
   const std::string card = "{\"type\":\"message\",\"attachments\":[{\"contentType\":\"application/vnd.microsoft.card.adaptive\","
                            "\"contentUrl\":null,\"content\":{\"$schema\":\"http://adaptivecards.io/schemas/adaptive-card.json\","
                            "\"type\":\"AdaptiveCard\",\"version\":\"1.4\",\"msteams\":{\"width\":\"Full\"},\"body\":";
   const std::string subjectBlock = "{\"type\":\"TextBlock\",\"size\":\"Large\",\"weight\":\"Bolder\",\"wrap\":true,\"text\":\"Down\"}";
   EXPECT_EQ(lastBody(), card + "[" + subjectBlock + ",{\"type\":\"TextBlock\",\"wrap\":true,\"text\":\"**r1** down\"}]}}]}");
   EXPECT_EQ(lastHeader("User-Agent").rfind("Orvane Microsoft Teams Driver/", 0), 0u);

   Event event;
   event.setSeverity(3);
   TestMessage severe("noc", "", "r1 down");
   severe.record.event = &event;
   EXPECT_EQ(driver->send(severe.record), 0);
   EXPECT_EQ(lastBody(), card + "[{\"type\":\"Container\",\"style\":\"attention\",\"bleed\":true,\"items\":[{\"type\":\"TextBlock\","
                                "\"wrap\":true,\"text\":\"r1 down\"}]}]}}]}");

   struct
   {
      std::string url;
      int result;
   } answers[] = {{https("/reply/503"), 10}, {https("/reply/429"), 10}, {https("/reply/400"), -1}, {https("/reply/204"), 0}};
   for (const auto &a : answers)
   {
      TestMessage plain(a.url.c_str(), "s", "b");
      EXPECT_EQ(driver->send(plain.record), a.result) << a.url;
   }
}

// The Matrix driver against a local homeserver stand-in: aliases resolved
// once and served from the cache for their lifetime, the transaction counter
// continued after a restart, rate limits with and without a delay, rejected
// and unanswered messages, the HTML rendering with its subject, and a token
// that is refused at creation.
#include "ncd-peers.h"

#include <ovconfig.h>

#include <gtest/gtest.h>

#include <climits>

namespace
{
// Drives the Matrix driver through its library's factory, so that each test controls the storage
// the driver is given. Settings text goes in through driver(), messages go to matrix-peer.py, and
// calls() reads back what the peer recorded for a path. m_storage outlives the drivers made in a
// test, which is how a restart is imitated. The peer chooses its answer by room name, so the names
// in the tests select the case.
class MatrixTest : public ::testing::Test
{
 protected:
   void SetUp() override
   {
      ASSERT_TRUE(m_peer.started());
      m_create = reinterpret_cast<NCDriverFactory>(DriverLibraryEntry("matrix", "NcdCreateInstance"));
      ASSERT_NE(m_create, nullptr);
   }

   std::unique_ptr<NCDriver> driver(const std::string &extra = "", const char *token = "tok")
   {
      Config config;
      std::string text = "[Matrix]\nServerURL = http://127.0.0.1:" + std::to_string(m_peer.port("http")) + "/\nAccessToken = " + token +
                         "\n" + extra;
      config.loadConfigFromMemory(text.c_str(), text.size(), L"Matrix");
      // The Config ends with this function, so a driver must take what it needs from it during
      // creation; the storage stays valid as long as the fixture.
      return std::unique_ptr<NCDriver>(m_create(&config, &m_storage));
   }

   // The targets of the calls whose path begins so, oldest first.
   std::vector<std::string> calls(const std::string &prefix, const char *member = "target")
   {
      std::vector<std::string> found;
      auto records = m_peer.records();
      for (json_t *record : records)
         if (RecordText(record, "path").rfind(prefix, 0) == 0)
            found.push_back(RecordText(record, member));
      // The strings were copied out above, so the JSON records can go.
      FreeRecords(&records);
      return found;
   }

   PeerProcess m_peer{"matrix-peer.py"};
   MemoryStorage m_storage;
   NCDriverFactory m_create = nullptr;
};
} // namespace

TEST_F(MatrixTest, AliasesAreCachedForTheirLifetime)
{
   for (int ttl : {3600, 0})
   {
      // Clears the records of the previous lifetime, so the counts below belong to this pass.
      m_peer.clearRecords();
      auto matrix = driver("AliasCacheTTL = " + std::to_string(ttl) + "\n");
      ASSERT_NE(matrix, nullptr);
      for (const char *recipient : {"#ops:local", "#ops:local", "!direct:local"})
      {
         TestMessage message(recipient, nullptr, "disk full");
         EXPECT_EQ(matrix->send(message.record), 0) << recipient;
      }
      // Two messages go to the same alias. With a lifetime of 3600 seconds the second is served
      // from the cache, one lookup in all; with 0 each message looks it up again. "!direct:local"
      // is a room ID already and adds no lookup.
      EXPECT_EQ(calls("/_matrix/client/v3/directory/").size(), (ttl == 0) ? 2u : 1u) << ttl;
      auto sent = calls("/_matrix/client/v3/rooms/");
      ASSERT_EQ(sent.size(), 3u);
      // The room ID is percent-encoded as one path segment: "!" becomes %21 and ":" becomes %3A.
      EXPECT_EQ(sent[0].rfind("/_matrix/client/v3/rooms/%21ops%3Alocal/send/m.room.message/ovms", 0), 0u) << sent[0];
      EXPECT_EQ(sent[2].rfind("/_matrix/client/v3/rooms/%21direct%3Alocal/send/", 0), 0u) << sent[2];
   }
   // An alias the server does not know fails for good instead of asking for a retry.
   TestMessage unknown("#nobody:local", nullptr, "x");
   EXPECT_EQ(driver()->send(unknown.record), -1);
}

TEST_F(MatrixTest, TheTransactionCounterContinuesAfterARestart)
{
   // The stored value is the last number used, so the first message takes 42.
   m_storage.set("TxnId", "41");
   auto matrix = driver();
   ASSERT_NE(matrix, nullptr);
   TestMessage message("!ops:local", nullptr, "one");
   EXPECT_EQ(matrix->send(message.record), 0);
   // The new driver is made before the assignment destroys the old one, so the counter must
   // already be in storage after the first send; saving it on destruction would be too late.
   matrix = driver();
   EXPECT_EQ(matrix->send(message.record), 0);
   auto sent = calls("/_matrix/client/v3/rooms/");
   ASSERT_EQ(sent.size(), 2u);
   EXPECT_EQ(sent[0].substr(sent[0].rfind('/')), "/ovms42");
   EXPECT_EQ(sent[1].substr(sent[1].rfind('/')), "/ovms43");
   EXPECT_EQ(m_storage.entries()["TxnId"], "43");
}

TEST_F(MatrixTest, AnswersGiveDelaysOrPermanentFailures)
{
   auto matrix = driver();
   ASSERT_NE(matrix, nullptr);
   struct Case
   {
      const char *room;
      // A positive result is the delay before another attempt, and -1 is a failure that is not
      // retried. Delays too large for an int end at INT_MAX rather than turning negative, which
      // would read as a failure.
      int result;
   } cases[] = {{"!limited:local", 3},          {"!limited2:local", 30},  {"!limited-long:local", INT_MAX},
                {"!limited-wrap:local", INT_MAX}, {"!forbidden:local", -1}, {"!down:local", -1}};
   for (const Case &c : cases)
   {
      TestMessage message(c.room, nullptr, "x");
      EXPECT_EQ(matrix->send(message.record), c.result) << c.room;
   }
   // Failed sends to single rooms do not make the driver unhealthy.
   EXPECT_TRUE(matrix->checkHealth());
   EXPECT_EQ(driver("", "bad"), nullptr);
}

TEST_F(MatrixTest, SubjectsAndHtmlRenderings)
{
   auto matrix = driver("HtmlFormatting = yes\n");
   ASSERT_NE(matrix, nullptr);
   // The subject holds a "<" to show that it is escaped in formatted_body but left as it is in the
   // plain body.
   TestMessage plain("!ops:local", "A<B", "disk full");
   EXPECT_EQ(matrix->send(plain.record), 0);
   TestMessage markdown("!ops:local", nullptr, "disk full", "**disk** full");
   EXPECT_EQ(matrix->send(markdown.record), 0);
   // Each recorded body is itself JSON text and has to be parsed before its members can be
   // compared.
   auto bodies = calls("/_matrix/client/v3/rooms/", "body");
   ASSERT_EQ(bodies.size(), 2u);
   json_t *first = json_loads(bodies[0].c_str(), 0, nullptr);
   EXPECT_EQ(RecordText(first, "body"), "A<B\n\ndisk full");
   EXPECT_EQ(RecordText(first, "formatted_body"), "<strong>A&lt;B</strong><br/><br/>disk full");
   EXPECT_EQ(RecordText(first, "format"), "org.matrix.custom.html");
   json_decref(first);
   json_t *second = json_loads(bodies[1].c_str(), 0, nullptr);
   // Looks for the rendered fragment alone, so the markup around it may change.
   EXPECT_NE(RecordText(second, "formatted_body").find("<strong>disk</strong>"), std::string::npos) << bodies[1];
   json_decref(second);
}

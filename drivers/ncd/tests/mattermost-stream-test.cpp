// The Mattermost chat bot's event stream against a local WebSocket stand-in,
// plain and over TLS: direct messages of other users reach the sink intact,
// the authentication challenge carries the token (which no log line does),
// stopping closes the stream as "going away", and the reconnection back-off
// runs under the test's clock.
#include "ncd-peers.h"

#include "log-capture.h"
#include "mattermost-chatbot.h"
#include "wait-until.h"

#include <ovconfig.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

namespace
{
constexpr const char *STREAM_TOKEN = "mm-stream-secret-token-value";

// A "posted" event of a channel of that type; the post as the server sends
// it, a JSON text inside the event.
json_t *PostedEvent(const char *channelType, const char *sender, const char *userId, const char *message, const char *type = "")
{
   json_t *post = json_pack("{s:s, s:s, s:s, s:s}", "user_id", userId, "channel_id", (std::string("dm-") + userId).c_str(), "message",
                            message, "type", type);
   char *text = json_dumps(post, JSON_COMPACT);
   json_decref(post);
   json_t *event = json_pack("{s:s, s:{s:s, s:s, s:s}}", "event", "posted", "data", "channel_type", channelType, "sender_name", sender,
                             "post", text);
   free(text);
   return event;
}

class MattermostStreamTest : public ::testing::Test
{
 protected:
   void SetUp() override
   {
      ASSERT_TRUE(m_peer.started());
      m_createBot = reinterpret_cast<ChatBotDriverFactory>(DriverLibraryEntry("mattermost", "NcdCreateChatBotInstance"));
      ASSERT_NE(m_createBot, nullptr);
   }
   // The REST scheme of the port: "http" for "ws", "https" for "wss".
   std::unique_ptr<ChatBotDriver> bot(const char *port = "ws")
   {
      std::string scheme = (strcmp(port, "wss") == 0) ? "https" : "http";
      std::string text = "[Mattermost]\nServerURL = " + scheme + "://127.0.0.1:" + std::to_string(m_peer.port(port)) +
                         "/\nAuthToken = " + STREAM_TOKEN + "\n";
      Config config;
      config.loadConfigFromMemory(text.c_str(), text.size(), L"Mattermost");
      return std::unique_ptr<ChatBotDriver>(m_createBot(&config, nullptr));
   }

   void setEvents(json_t *events)
   {
      std::string path = m_peer.folder() + "/events.list";
      json_dump_file(events, (path + ".tmp").c_str(), JSON_COMPACT);
      json_decref(events);
      std::rename((path + ".tmp").c_str(), path.c_str());
   }

   // The records of the stream's connections, oldest first (the caller frees them).
   std::vector<json_t *> connections()
   {
      auto records = m_peer.records();
      std::vector<json_t *> found;
      for (json_t *record : records)
      {
         if (RecordText(record, "path") == "/api/v4/websocket")
            found.push_back(record);
         else
            json_decref(record);
      }
      return found;
   }

   // The codes of the closes the bot started, as the peer kept them.
   std::vector<std::string> closeCodes()
   {
      std::vector<std::string> codes;
      for (const auto &entry : std::filesystem::directory_iterator(m_peer.folder()))
      {
         if (entry.path().extension() != ".closed")
            continue;
         std::ifstream file(entry.path());
         codes.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      }
      return codes;
   }

   TrustedTestCA m_trust;
   PeerProcess m_peer{"mattermost-stream-peer.py"};
   ChatBotDriverFactory m_createBot = nullptr;
};
} // namespace

TEST_F(MattermostStreamTest, DirectMessagesFromOthersReachTheSinkIntact)
{
   for (const char *port : {"ws", "wss"})
   {
      m_peer.clearRecords();
      setEvents(json_pack("[o, o, o, o, o, o]", PostedEvent("D", "@alice", "alice-id", "say \"hi\"\nline 2"),
                          PostedEvent("D", "@opsbot", "bot-id", "my own answer"), PostedEvent("D", "@alice", "alice-id", "joined", "system_join_channel"),
                          PostedEvent("D", "@alice", "alice-id", ""), PostedEvent("O", "@alice", "alice-id", "in public"),
                          PostedEvent("D", "carol", "carol-id", "second")));
      LogCapture log(9);
      auto chatBot = bot(port);
      ASSERT_NE(chatBot, nullptr);
      RecordingChatSink sink;
      EXPECT_TRUE(chatBot->setMessageSink(&sink));
      ASSERT_TRUE(WaitUntil([&] { return sink.messages().size() >= 2; }, 20000)) << port;
      EXPECT_EQ(sink.messages(), (std::vector<std::string>{"alice-id|alice|say \"hi\"\nline 2", "carol-id|carol|second"})) << port;
      EXPECT_TRUE(chatBot->checkHealth()) << port;

      auto streams = connections();
      ASSERT_EQ(streams.size(), 1u) << port;
      EXPECT_EQ(RecordText(streams[0], "headers/Authorization"), std::string("Bearer ") + STREAM_TOKEN);
      json_t *challenge = json_loads(RecordText(streams[0], "frame").c_str(), 0, nullptr);
      EXPECT_EQ(RecordText(challenge, "action"), "authentication_challenge");
      EXPECT_EQ(RecordText(challenge, "seq"), "1");
      EXPECT_EQ(RecordText(challenge, "data/token"), STREAM_TOKEN);
      json_decref(challenge);
      FreeRecords(&streams);

      chatBot->stop();
      EXPECT_FALSE(chatBot->checkHealth());
      EXPECT_TRUE(WaitUntil([&] { return !closeCodes().empty(); }, 20000)) << port;
      EXPECT_EQ(closeCodes(), std::vector<std::string>{"{\"code\": 1001}"}) << port;
      chatBot.reset();
      EXPECT_EQ(log.dump().find("stream-secret-token-value"), std::string::npos) << port;
   }
}

TEST_F(MattermostStreamTest, ReconnectsAfterFiveSecondsThenBacksOffWhileRefused)
{
   setEvents(json_pack("[{s:i}]", "close", 4000));
   auto chatBot = bot();
   ASSERT_NE(chatBot, nullptr);
   std::mutex lock;
   std::vector<uint32_t> waits;
   std::string reject = m_peer.folder() + "/reject";
   // The test's clock: every wait passes at once; after the first session
   // the stream refuses the connection.
   static_cast<MattermostChatBot *>(chatBot.get())->setReconnectWait([&](uint32_t milliseconds) {
      std::lock_guard<std::mutex> guard(lock);
      waits.push_back(milliseconds);
      std::ofstream(reject).put('\n');
      return waits.size() >= 9;
   });
   RecordingChatSink sink;
   chatBot->setMessageSink(&sink);
   ASSERT_TRUE(WaitUntil(
      [&] {
         std::lock_guard<std::mutex> guard(lock);
         return waits.size() >= 9;
      },
      20000));
   chatBot->stop();
   EXPECT_EQ(waits, (std::vector<uint32_t>{5000, 5000, 10000, 20000, 40000, 80000, 160000, 300000, 300000}));
   // Nine sessions, the bot's identity asked for once.
   auto streams = connections();
   EXPECT_EQ(streams.size(), 9u);
   FreeRecords(&streams);
   EXPECT_EQ(m_peer.recordCount(), 10u);
}

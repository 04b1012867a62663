// The Telegram driver and chat bot against a local Bot API stand-in (the
// service's host routed to it, its certificate trusted through the test CA):
// sending with its fallbacks and delays, chats and topics learned from
// updates and restored after a restart, the offset after the largest update
// id, a chat titled like a known one kept out, migrations, the chat bot's
// messages, choices and keyboards, and no token in the log.
#include "ncd-peers.h"

#include "log-capture.h"
#include "loopback-socket.h"

#include <ovconfig.h>
#include <ovcurl.h>
#include <ovjson.h>
#include <ovstrlist.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

namespace
{
// The token goes into the configuration in driver() and into the request paths that calls()
// matches. The log test searches for the part after the colon as a literal of its own, so a change
// here has to be repeated there.
constexpr const char *TOKEN = "123456:secret-token-value";

// The lock guards both lists because callbacks may come from a thread other than the test's. The
// chat bot test reads the lists without the lock, which holds just because it calls stop() first.
class RecordingSink : public ChatBotMessageSink
{
 public:
   std::mutex lock;
   std::vector<std::string> messages; // "peer|name|text"
   std::vector<std::string> choices;  // "peer|question|option"

   void onMessage(const char *peerId, const char *peerName, const char *text) override
   {
      std::lock_guard<std::mutex> guard(lock);
      // A null name becomes an empty field, so the entry would read "777||hello". The peer ID and
      // the text must not be null, as both go straight into a std::string.
      messages.push_back(std::string(peerId) + "|" + (peerName != nullptr ? peerName : "") + "|" + text);
   }
   void onChoiceResponse(const char *peerId, uint64_t questionId, int option) override
   {
      std::lock_guard<std::mutex> guard(lock);
      choices.push_back(std::string(peerId) + "|" + std::to_string(questionId) + "|" + std::to_string(option));
   }
};

// Polls up to 400 times with 50 ms between checks, so a condition that stays false costs about 20
// seconds plus its own run time. The condition runs many times and should not change what it looks
// at.
bool WaitFor(const std::function<bool()> &condition)
{
   for (int i = 0; i < 400; i++)
   {
      if (condition())
         return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
   }
   // One more check, for a condition that came true during the last sleep.
   return condition();
}

class TelegramTest : public ::testing::Test
{
 protected:
   // The routes are in place before a test can create a driver, so even the first request goes to
   // the local peer. A failed assertion here keeps the test body from running.
   void SetUp() override
   {
      ASSERT_TRUE(m_peer.started());
      LibCURLTestRoutes routes;
      routes.caFile = GetTestCertificates().caFile;
      // The entry has curl's connect-to form, host:port:connect-host:connect-port. The URL and the
      // certificate check keep the service's name while the connection goes to the peer's loopback
      // port.
      routes.connectToEntries = {"api.telegram.org:443:127.0.0.1:" + std::to_string(m_peer.port("https"))};
      SetLibCURLTestRoutes(routes);
      m_createDriver = reinterpret_cast<NCDriverFactory>(DriverLibraryEntry("telegram", "NcdCreateInstance"));
      m_createBot = reinterpret_cast<ChatBotDriverFactory>(DriverLibraryEntry("telegram", "NcdCreateChatBotInstance"));
      ASSERT_NE(m_createDriver, nullptr);
      ASSERT_NE(m_createBot, nullptr);
      // A test that sets no updates of its own starts with an empty list, so its driver learns no
      // chats from the peer.
      setUpdates("[]");
   }
   // The routes are set through a global function and outlive the fixture. Without this reset a
   // later test would still be sent to the port of a peer that has ended.
   void TearDown() override { SetLibCURLTestRoutes(LibCURLTestRoutes()); }

   // The default settings turn long polling off, which shows up as timeout=0 in the getUpdates
   // queries. Drivers made within one test share m_storage, which is how a restart can be played
   // through by creating a second one.
   std::unique_ptr<NCDriver> driver(const std::string &extra = "LongPolling = false\nPollingInterval = 1\n")
   {
      Config config;
      std::string text = std::string("[Telegram]\nAuthToken = ") + TOKEN + "\n" + extra;
      config.loadConfigFromMemory(text.c_str(), text.size(), L"Telegram");
      return std::unique_ptr<NCDriver>(m_createDriver(&config, &m_storage));
   }

   void setUpdates(const std::string &updates)
   {
      std::string path = m_peer.folder() + "/updates.json";
      // The temporary stream is closed at the end of this statement, so the text is completely
      // written before the rename. The rename then swaps the file in one step, and a reader gets
      // the old list or the new one but no half of either.
      std::ofstream(path + ".tmp") << updates;
      std::rename((path + ".tmp").c_str(), path.c_str());
   }

   // The bodies of the calls of that method, oldest first.
   std::vector<std::string> calls(const char *method, const char *member = "body")
   {
      // The member argument picks the field to return: the body by default, or "query" for
      // getUpdates, whose parameters travel in the URL.
      std::vector<std::string> found;
      std::string path = "/bot";
      path.append(TOKEN).append("/").append(method);
      auto records = m_peer.records();
      for (json_t *record : records)
         if (RecordText(record, "path") == path)
            found.push_back(RecordText(record, member));
      // The strings in the result are copies, so the records can be freed before returning.
      FreeRecords(&records);
      return found;
   }

   // Gives the caller a new reference to release with json_decref. The result is null when nothing
   // was sent yet or the last body does not parse as JSON.
   json_t *lastSent()
   {
      auto sent = calls("sendMessage");
      return sent.empty() ? nullptr : json_loads(sent.back().c_str(), 0, nullptr);
   }

   PeerProcess m_peer{"telegram-peer.py"};
   // GoogleTest builds a new fixture for each test, so entries pass between the drivers of one
   // test but not from one test to the next.
   MemoryStorage m_storage;
   NCDriverFactory m_createDriver = nullptr;
   ChatBotDriverFactory m_createBot = nullptr;
};

// The larger update ID comes first on purpose, to show that the offset follows the maximum and not
// the last entry. The topic's name sits in the message replied to, while its ID, 17, is the thread
// ID of the reply; together they give the entry Topic.-100.17.
const char *GROUP_UPDATES = R"([
 {"update_id": 100, "message": {"message_id": 1, "text": "hi", "chat": {"id": -100, "type": "supergroup", "title": "Ops 🚀"}}},
 {"update_id": 50, "message": {"message_id": 2, "message_thread_id": 17, "text": "first",
   "chat": {"id": -100, "type": "supergroup", "title": "Ops 🚀"},
   "reply_to_message": {"forum_topic_created": {"name": "alerts"}}}}
])";
} // namespace

TEST_F(TelegramTest, SendsWithFallbacksDelaysAndNoTokenInTheLog)
{
   // Capturing starts before the driver exists, so lines logged during its creation are searched
   // for the token as well.
   LogCapture log(9);
   auto telegram = driver();
   ASSERT_NE(telegram, nullptr);
   // The result is 0 for a sent message, -1 for a final failure and a positive number for a retry
   // delay. The requests member counts the sendMessage calls made by one send(): for -401 the HTML
   // form is refused and the plain repeat accepted, giving 2 requests, result 0 and no parse mode
   // in the last one. For -400 the repeat fails too, and without markdown there is nothing to fall
   // back to, so one request is made.
   struct Case
   {
      const char *recipient;
      const char *subject;
      const char *markdown;
      int result;
      size_t requests;
      const char *lastParseMode;
   } cases[] = {{"-1001234567890", "17", nullptr, 0, 1, ""},
                {"@ops", nullptr, "**hi**", 0, 1, "HTML"},
                {"-401", nullptr, "**hi**", 0, 2, ""},
                {"-400", nullptr, "**hi**", -1, 2, ""},
                {"-400", nullptr, nullptr, -1, 1, ""},
                {"-429", nullptr, nullptr, 25, 1, ""},
                {"-430", nullptr, nullptr, 15, 1, ""},
                {"-431", nullptr, nullptr, INT_MAX, 1, ""},
                {"-432", nullptr, nullptr, 15, 1, ""},
                {"-433", nullptr, nullptr, 15, 1, ""},
                {"unknown chat", nullptr, nullptr, -1, 0, ""}};
   for (const Case &c : cases)
   {
      // The peer's records add up over the whole loop, so a case is judged by the difference and
      // not by the total.
      size_t before = calls("sendMessage").size();
      TestMessage message(c.recipient, c.subject, "hi", c.markdown);
      EXPECT_EQ(telegram->send(message.record), c.result) << c.recipient;
      EXPECT_EQ(calls("sendMessage").size() - before, c.requests) << c.recipient;
      // When no request was expected, lastSent() would return the body of an earlier case, so the
      // body checks are skipped.
      json_t *body = (c.requests > 0) ? lastSent() : nullptr;
      if (body == nullptr)
         continue;
      // A recipient given as an ID or @name goes out as a JSON string, unlike a chat found by its
      // title, whose ID is sent as an integer in the tests below.
      EXPECT_STREQ(json_string_value(json_object_get(body, "chat_id")), c.recipient);
      EXPECT_EQ(RecordText(body, "parse_mode"), c.lastParseMode) << c.recipient;
      json_decref(body);
   }
   // This is the request of the first table row, whose numeric subject "17" is used directly as
   // the thread ID. Another row put in front would break the check.
   json_t *first = json_loads(calls("sendMessage").front().c_str(), 0, nullptr);
   EXPECT_EQ(json_integer_value(json_object_get(first, "message_thread_id")), 17);
   json_decref(first);
   EXPECT_TRUE(telegram->checkHealth());
   // Ending the driver before the dump brings its shutdown lines into the search.
   telegram.reset();
   EXPECT_EQ(log.dump().find("secret-token-value"), std::string::npos);
}

TEST_F(TelegramTest, AnUnreachableApiAsksForARetryAndStoppingEndsTheWait)
{
   auto telegram = driver();
   ASSERT_NE(telegram, nullptr);
   RefusingLoopbackPort refusing;
   LibCURLTestRoutes routes = GetLibCURLTestRoutes();
   // Only the connection target changes; the CA file set up by the fixture stays in the copied
   // routes.
   routes.connectToEntries = {"api.telegram.org:443:127.0.0.1:" + std::to_string(refusing.port())};
   SetLibCURLTestRoutes(routes);
   TestMessage message("-1001234567890", nullptr, "disk full");
   // No connection at all gives a retry delay, where a refusal by the service such as the -400
   // case gives -1.
   EXPECT_EQ(telegram->send(message.record), 60);
   EXPECT_FALSE(telegram->checkHealth());
   // The update thread now waits 30 seconds before its next pass; the
   // driver's end wakes it.
   telegram.reset();
}

TEST_F(TelegramTest, ChatsAndTopicsAreLearnedAndSurviveARestart)
{
   setUpdates(GROUP_UPDATES);
   // LongPolling is left out here, and the interval of 2 then appears as timeout=2 in the queries.
   auto telegram = driver("PollingInterval = 2\n");
   ASSERT_NE(telegram, nullptr);
   ASSERT_TRUE(WaitFor([&] { return m_storage.entries().count("Topic.-100.17") == 1; }));
   // 100 raised the offset; the older 50 did not lower it.
   ASSERT_TRUE(WaitFor([&] { return calls("getUpdates", "query").size() >= 2; }));
   // Only the first two polls are compared, because the number of later ones depends on timing.
   EXPECT_EQ(calls("getUpdates", "query")[0], "timeout=2&offset=0");
   EXPECT_EQ(calls("getUpdates", "query")[1], "timeout=2&offset=101");
   EXPECT_EQ(m_storage.entries()["Chat.-100"], "0/0/6/Ops 🚀");
   EXPECT_EQ(m_storage.entries()["Topic.-100.17"], "alerts");
   telegram.reset();

   // With the updates gone, the second driver can know the chat's title and the topic's name only
   // from m_storage.
   setUpdates("[]");
   telegram = driver();
   ASSERT_NE(telegram, nullptr);
   // An unknown topic does not stop the message: it goes to the chat without a thread. Jansson
   // returns 0 for an absent integer, hence the 0 expected below.
   for (const char *subject : {"alerts", "unknown topic"})
   {
      TestMessage message("Ops 🚀", subject, "disk full");
      EXPECT_EQ(telegram->send(message.record), 0);
      json_t *body = lastSent();
      ASSERT_NE(body, nullptr);
      EXPECT_EQ(json_integer_value(json_object_get(body, "chat_id")), -100);
      EXPECT_EQ(json_integer_value(json_object_get(body, "message_thread_id")), strcmp(subject, "alerts") == 0 ? 17 : 0);
      json_decref(body);
   }
}

TEST_F(TelegramTest, TheLargestUpdateIdLeavesTheOffsetAtTheTopOfTheRange)
{
   // A wrapped offset would be negative, which asks the service for the
   // newest updates again instead of confirming this one.
   setUpdates(R"([{"update_id": 9223372036854775807, "message": {"text": "last", "chat": {"id": -300, "type": "group", "title": "top"}}}])");
   auto telegram = driver();
   ASSERT_NE(telegram, nullptr);
   // The first poll fetches the update, and the second one shows the offset made from it.
   ASSERT_TRUE(WaitFor([&] { return calls("getUpdates", "query").size() >= 2; }));
   // The usual step past the update, from 100 to 101 in the test above, has no room at the maximum
   // of a signed 64-bit integer, so the offset stays at the ID itself.
   EXPECT_EQ(calls("getUpdates", "query")[1], "timeout=0&offset=9223372036854775807");
}

TEST_F(TelegramTest, AChatTitledLikeAKnownOneTakesNothingAndAMigrationReKeys)
{
   // These entries stand for an earlier run and must be stored before the driver is created. The
   // last two, a chat with ID 0 and a topic without its chat, are ones the driver should not take
   // over.
   m_storage.set("Chat.-100", "0/0/3/ops");
   m_storage.set("Topic.-100.5", "alerts");
   m_storage.set("Chat.0", "0/0/5/empty");
   m_storage.set("Topic.-999.3", "orphan");
   // The first two updates come from chat -200, which bears the known chat's title and offers a
   // topic of the same name with thread 9. The third moves the real chat from -100 to -1009.
   setUpdates(R"([
 {"update_id": 1, "message": {"text": "mine now", "chat": {"id": -200, "type": "group", "title": "ops"}}},
 {"update_id": 2, "message": {"message_thread_id": 9, "chat": {"id": -200, "type": "group", "title": "ops"},
   "reply_to_message": {"forum_topic_created": {"name": "alerts"}}}},
 {"update_id": 3, "message": {"migrate_to_chat_id": -1009, "chat": {"id": -100, "type": "group", "title": "ops"}}}
])");
   auto telegram = driver();
   ASSERT_NE(telegram, nullptr);
   // The migration is the last of the three updates, so its new entry is taken as the sign that
   // the two before it have been handled.
   ASSERT_TRUE(WaitFor([&] { return m_storage.entries().count("Chat.-1009") == 1; }));
   // This is a copy, so the lookups with [] below cannot add entries to the storage itself.
   auto entries = m_storage.entries();
   EXPECT_EQ(entries.count("Chat.-100"), 0u);
   EXPECT_EQ(entries.count("Chat.-200"), 0u);
   EXPECT_EQ(entries.count("Topic.-100.5"), 0u);
   EXPECT_EQ(entries["Topic.-1009.5"], "alerts");
   TestMessage message("ops", "alerts", "disk full");
   EXPECT_EQ(telegram->send(message.record), 0);
   json_t *body = lastSent();
   ASSERT_NE(body, nullptr);
   EXPECT_EQ(json_integer_value(json_object_get(body, "chat_id")), -1009);
   // The stored thread 5 moved along with the chat; a 9 here would mean that the chat with the
   // borrowed title had replaced the topic.
   EXPECT_EQ(json_integer_value(json_object_get(body, "message_thread_id")), 5);
   json_decref(body);
   // Neither an empty ID nor an orphaned topic came back.
   TestMessage empty("empty", nullptr, "x");
   EXPECT_EQ(telegram->send(empty.record), -1);
}

TEST_F(TelegramTest, TheChatBotPassesMessagesAndChoicesAndAsksWithButtons)
{
   // The callback data has the form question:option. "42:1" is a choice, while "42" has no option
   // and must not reach the sink.
   setUpdates(R"([
 {"update_id": 1, "message": {"text": "hello", "chat": {"id": 777, "type": "private", "first_name": "Ann"}}},
 {"update_id": 2, "callback_query": {"id": "cb1", "data": "42:1", "message": {"chat": {"id": 555}}}},
 {"update_id": 3, "callback_query": {"id": "cb2", "data": "42", "message": {"chat": {"id": 555}}}}
])");
   Config config;
   std::string text = std::string("[Telegram]\nAuthToken = ") + TOKEN + "\nLongPolling = false\nPollingInterval = 1\n";
   config.loadConfigFromMemory(text.c_str(), text.size(), L"Telegram");
   std::unique_ptr<ChatBotDriver> bot(m_createBot(&config, &m_storage));
   ASSERT_NE(bot, nullptr);
   RecordingSink sink;
   ASSERT_TRUE(bot->setMessageSink(&sink));
   // Both button presses are answered, the unusable one included. The second answer belongs to the
   // last update, so the message before it has been passed on by then.
   ASSERT_TRUE(WaitFor([&] { return calls("answerCallbackQuery").size() == 2; }));
   // The sink is declared after the bot and destroyed before it, so callbacks have to end here. It
   // also makes the reads below possible without the lock.
   bot->stop();
   EXPECT_EQ(sink.messages, std::vector<std::string>{"777|Ann|hello"});
   EXPECT_EQ(sink.choices, std::vector<std::string>{"555|42|1"});
   EXPECT_EQ(calls("answerCallbackQuery")[0], R"({"callback_query_id":"cb1"})");
   // A search with rfind from position 0 matches just at the start, so this tests a prefix and
   // leaves the offset open.
   for (const std::string &query : calls("getUpdates", "query"))
      EXPECT_EQ(query.rfind("timeout=0&", 0), 0u) << query;
   // A private chat without a user name is not registered.
   EXPECT_TRUE(m_storage.entries().empty());

   StringList choices;
   for (const wchar_t *choice : {L"Restart", L"Ignore", L"Später"})
      choices.add(choice);
   // Sending still works after stop(), which ended the receiving side.
   EXPECT_TRUE(bot->sendMessageWithChoices("777", "Restart **now**?", &choices, 42));
   json_t *body = lastSent();
   ASSERT_NE(body, nullptr);
   EXPECT_EQ(RecordText(body, "parse_mode"), "HTML");
   // ENSURE_ASCII turns the umlaut into an escape, so the comparison does not depend on the
   // encoding of the source file. The string belongs to the caller and is released with free().
   char *keyboard = json_dumps(json_object_get_by_path_a(body, "reply_markup/inline_keyboard"), JSON_COMPACT | JSON_ENSURE_ASCII);
   // Each choice gets a row of its own, and its data is the question ID and the index from 0. This
   // is the form the bot reads back from a pressed button, as with "42:1" above.
   EXPECT_STREQ(keyboard, R"([[{"text":"Restart","callback_data":"42:0"}],[{"text":"Ignore","callback_data":"42:1"}],)"
                          R"([{"text":"Sp\u00E4ter","callback_data":"42:2"}]])");
   free(keyboard);
   json_decref(body);
   EXPECT_TRUE(bot->sendMessage("777", "**done**", true, GeoLocation()));
   body = lastSent();
   ASSERT_NE(body, nullptr);
   EXPECT_EQ(RecordText(body, "parse_mode"), "HTML");
   json_decref(body);
}

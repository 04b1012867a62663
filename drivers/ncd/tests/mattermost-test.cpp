// The Mattermost driver and chat bot against a local REST stand-in: posts as
// attachments and as plain messages, texts and recipients that hold quotes
// and newlines kept inside their strings, the settings refused at creation,
// the token decrypted and kept out of the log, the chat bot's answers to
// users named by ID or "@" name with their direct channel looked up once,
// and the library through the server's loader.
#include "ncd-peers.h"

#include "log-capture.h"
#include "loopback-socket.h"

#include <ovconfig.h>
#include <ovcurl.h>
#include <ovsecret.h>

#include <gtest/gtest.h>


namespace
{
// Exercises the two products of the Mattermost library, the notification driver and the chat bot,
// against mattermost-peer.py. Most tests write a configuration, make an object through the
// library's factories, send, and then inspect the requests the peer recorded; the last one also
// goes through the server's loader. Posts are parsed as JSON before they are compared, so a value
// that broke out of its string shows up as a parse error or an extra member. The token is a
// distinctive text because one test searches the whole log for it.
constexpr const char *MATTERMOST_TOKEN = "mm-secret-token-value";

class MattermostTest : public ::testing::Test
{
 protected:
   void SetUp() override
   {
      // These assertions end a test early: without the peer or the factories the helpers below
      // would have nothing to call.
      ASSERT_TRUE(m_peer.started());
      m_createDriver = reinterpret_cast<NCDriverFactory>(DriverLibraryEntry("mattermost", "NcdCreateInstance"));
      m_createBot = reinterpret_cast<ChatBotDriverFactory>(DriverLibraryEntry("mattermost", "NcdCreateChatBotInstance"));
      ASSERT_NE(m_createDriver, nullptr);
      ASSERT_NE(m_createBot, nullptr);
   }
   // The scheme is also the name under which the peer publishes its port. The URL has no trailing
   // slash, which leaves adding one to the driver.
   std::string serverUrl(const char *scheme = "http") const
   {
      return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_peer.port(scheme));
   }

   // The extra text comes last, so it can add settings to [Mattermost] and then open sections of
   // its own, such as [Channels].
   std::string configuration(const std::string &extra, const char *token = MATTERMOST_TOKEN) const
   {
      return "[Mattermost]\nServerURL = " + serverUrl() + "\nAuthToken = " + token + "\n" + extra;
   }

   // Works for both factories, the return type following the one passed in. The result is a raw
   // pointer that the caller must own; it may be null when the settings are refused. The Config is
   // destroyed on return, while the storage is shared by all objects of the test.
   template <typename Factory> auto make(Factory factory, const std::string &text)
   {
      Config config;
      config.loadConfigFromMemory(text.c_str(), text.size(), L"Mattermost");
      return factory(&config, &m_storage);
   }

   std::unique_ptr<NCDriver> driver(const std::string &extra = "", const char *token = MATTERMOST_TOKEN)
   {
      return std::unique_ptr<NCDriver>(make(m_createDriver, configuration(extra, token)));
   }
   std::unique_ptr<ChatBotDriver> bot(const std::string &extra = "")
   {
      return std::unique_ptr<ChatBotDriver>(make(m_createBot, configuration(extra)));
   }

   // The member is a path into the record: "body" gives what was posted, "headers/Authorization" a
   // request header.
   std::vector<std::string> calls(const std::string &path, const char *member = "body") { return m_peer.calls(path, member); }

   // The last post as JSON (the caller frees it); it must parse.
   json_t *lastPost()
   {
      auto posts = calls("/api/v4/posts");
      // Null when nothing has been posted, so a caller that goes on to use the post should check
      // for it.
      if (posts.empty())
         return nullptr;
      json_error_t error;
      json_t *post = json_loads(posts.back().c_str(), 0, &error);
      EXPECT_NE(post, nullptr) << posts.back() << ": " << error.text;
      return post;
   }

   // Members are constructed in this order and destroyed in reverse, so the test CA is in place
   // before the peer starts and until it has ended.
   TrustedTestCA m_trust;
   PeerProcess m_peer{"mattermost-peer.py"};
   MemoryStorage m_storage;
   NCDriverFactory m_createDriver = nullptr;
   ChatBotDriverFactory m_createBot = nullptr;
};

// Reads a member of the first attachment. Jansson's getters return null when given null, so a post
// without props or attachments runs through the chain without a crash; the tests then expect an
// empty string.
std::string AttachmentMember(json_t *post, const char *member)
{
   return RecordText(json_array_get(json_object_get(json_object_get(post, "props"), "attachments"), 0), member);
}
} // namespace

TEST_F(MattermostTest, PostsAsAttachmentsOrAsPlainMessages)
{
   // "ops" is an alias for the channel ID "chan-ops"; a recipient without an entry, such as
   // "raw-id", is used as the ID itself. The quotes in the footer must come back unchanged.
   auto attached = driver("Footer = Orvane \"ops\"\nColor = Red\n[Channels]\nops = chan-ops\n");
   auto plain = driver("UseAttachments = no\n");
   ASSERT_NE(attached, nullptr);
   ASSERT_NE(plain, nullptr);
   struct Case
   {
      // Borrowed from attached and plain above, which must outlive the table.
      NCDriver *driver;
      // Markdown takes the place of the body where it is given: "plain" with "**bold**" sends
      // "**bold**".
      const char *recipient, *subject, *body, *markdown;
      // An attachment leaves message empty, and its fallback is the subject or, without one, the
      // text. A plain message joins subject and body with an empty line, but only if both hold
      // something: "Disk" with an empty body stays "Disk".
      const char *channel, *message, *fallback, *title, *text;
   } cases[] = {
      {attached.get(), "ops", "Disk", "disk \"C:\" full\nnow", nullptr, "chan-ops", "", "Disk", "Disk", "disk \"C:\" full\nnow"},
      {attached.get(), "raw-id", nullptr, "plain", "**bold**", "raw-id", "", "**bold**", "", "**bold**"},
      {plain.get(), "raw-id", "Disk", "full\t\\", nullptr, "raw-id", "Disk\n\nfull\t\\", "", "", ""},
      {plain.get(), "raw-id", "", "full", nullptr, "raw-id", "full", "", "", ""},
      {plain.get(), "raw-id", "Disk", "", nullptr, "raw-id", "Disk", "", "", ""},
   };
   for (const Case &c : cases)
   {
      TestMessage message(c.recipient, c.subject, c.body, c.markdown);
      EXPECT_EQ(c.driver->send(message.record), 0) << c.body;
      json_t *post = lastPost();
      EXPECT_EQ(RecordText(post, "channel_id"), c.channel);
      EXPECT_EQ(RecordText(post, "message"), c.message) << c.body;
      EXPECT_EQ(AttachmentMember(post, "fallback"), c.fallback) << c.body;
      EXPECT_EQ(AttachmentMember(post, "title"), c.title) << c.body;
      EXPECT_EQ(AttachmentMember(post, "text"), c.text) << c.body;
      if (c.driver == attached.get())
      {
         EXPECT_EQ(AttachmentMember(post, "footer"), "Orvane \"ops\"");
         // The colour name is matched whatever its case and sent as a hexadecimal value.
         EXPECT_EQ(AttachmentMember(post, "color"), "#ff0000");
         // Fallback, text, color and footer make four members, and a subject adds the title as the
         // fifth. No empty title is sent.
         EXPECT_EQ(json_object_size(json_array_get(json_object_get(json_object_get(post, "props"), "attachments"), 0)),
                   (c.subject != nullptr) ? 5u : 4u);
      }
      json_decref(post);
   }
   auto agents = calls("/api/v4/posts", "headers/User-Agent");
   EXPECT_EQ(agents.back().rfind("Orvane Mattermost Driver/", 0), 0u) << agents.back();
}

TEST_F(MattermostTest, ARecipientWithAQuoteAddsNoField)
{
   // The setting tries to close its string and add a member "x"; as it names no colour, black is
   // sent instead.
   auto mattermost = driver("Color = red\", \"x\":\"1\n");
   ASSERT_NE(mattermost, nullptr);
   // Pasted into JSON text unescaped, this would end channel_id and bring in a message of its own.
   const char *recipient = "chan\", \"message\":\"injected\", \"x\":\"";
   TestMessage message(recipient, "s", "t");
   EXPECT_EQ(mattermost->send(message.record), 0);
   json_t *post = lastPost();
   ASSERT_NE(post, nullptr);
   EXPECT_EQ(RecordText(post, "channel_id"), recipient);
   // channel_id, message and props, and nothing that came from the recipient.
   EXPECT_EQ(json_object_size(post), 3u);
   EXPECT_EQ(RecordText(post, "message"), "");
   // fallback, title, text and color, the colour no CSS colour
   EXPECT_EQ(json_object_size(json_array_get(json_object_get(json_object_get(post, "props"), "attachments"), 0)), 4u);
   EXPECT_EQ(AttachmentMember(post, "color"), "#000000");
   json_decref(post);
}

TEST_F(MattermostTest, RefusedAndUnansweredPostsFailForGood)
{
   auto mattermost = driver();
   ASSERT_NE(mattermost, nullptr);
   TestMessage refused("refused", "s", "t");
   EXPECT_EQ(mattermost->send(refused.record), -1);
   // The server turned down one post but still accepts the token, so the driver stays healthy. A
   // token it does not accept leaves the driver creatable and shows up in checkHealth.
   EXPECT_TRUE(mattermost->checkHealth());
   EXPECT_FALSE(driver("", "bad")->checkHealth());

   RefusingLoopbackPort closed;
   std::string text = "[Mattermost]\nServerURL = http://127.0.0.1:" + std::to_string(closed.port()) + "\nAuthToken = x\n";
   auto unreachable = std::unique_ptr<NCDriver>(make(m_createDriver, text));
   // Creation succeeds although no server answers at that address; the send and the health check
   // are what fail.
   ASSERT_NE(unreachable, nullptr);
   EXPECT_EQ(unreachable->send(refused.record), -1);
   EXPECT_FALSE(unreachable->checkHealth());
}

TEST_F(MattermostTest, SettingsAreCheckedAndTheTokenIsDecryptedAndNeverLogged)
{
   struct Case
   {
      std::string text;
      const wchar_t *error;
   } cases[] = {{"[Mattermost]\nAuthToken = x\n", L"Mattermost server URL is mandatory but not provided"},
                {"[Mattermost]\nServerURL = ftp://host/\nAuthToken = x\n", L"Mattermost server URL must start with http:// or https://"},
                {"[Mattermost]\nServerURL = http://host/\n", L"Mattermost authentication token is mandatory but not provided"}};
   for (const Case &c : cases)
   {
      LogCapture log(1);
      // Both factories have to refuse the same settings, which is why the message is counted twice
      // below. Each call is expected to return null, so there is nothing to free.
      EXPECT_EQ(make(m_createDriver, c.text), nullptr) << c.text;
      EXPECT_EQ(make(m_createBot, c.text), nullptr) << c.text;
      EXPECT_EQ(log.count(c.error), 2u) << c.text;
   }

   // Captures at level 9 from before the first object is made, so that detailed output of creation
   // and sending is searched as well.
   LogCapture log(9);
   char encrypted[256];
   ASSERT_TRUE(EncryptPasswordA("", MATTERMOST_TOKEN, encrypted, sizeof(encrypted)));
   // The configuration carries the encrypted form while the requests below must carry the plain
   // token, which shows that it was decrypted on the way. This also sends both objects over TLS.
   std::string https = "[Mattermost]\nServerURL = " + serverUrl("https") + "\nAuthToken = " + encrypted + "\n";
   auto mattermost = std::unique_ptr<NCDriver>(make(m_createDriver, https));
   ASSERT_NE(mattermost, nullptr);
   TestMessage message("chan", "s", "t");
   EXPECT_EQ(mattermost->send(message.record), 0);
   EXPECT_TRUE(mattermost->checkHealth());
   auto chatBot = std::unique_ptr<ChatBotDriver>(make(m_createBot, https));
   ASSERT_NE(chatBot, nullptr);
   EXPECT_TRUE(chatBot->sendMessage("@alice", "hi", false, GeoLocation()));
   auto tokens = calls("/api/v4/posts", "headers/Authorization");
   // One post from the driver and one from the chat bot.
   ASSERT_EQ(tokens.size(), 2u);
   EXPECT_EQ(tokens[0], std::string("Bearer ") + MATTERMOST_TOKEN);
   EXPECT_EQ(tokens[1], std::string("Bearer ") + MATTERMOST_TOKEN);
   // A URL without its trailing slash gets one, and no doubled one.
   EXPECT_EQ(calls("/api/v4/users/me").size(), 2u);
   // The chat bot is destroyed before the log is searched, so that lines written while it shuts
   // down are included.
   chatBot.reset();
   EXPECT_EQ(log.dump().find("secret-token-value"), std::string::npos);
}

TEST_F(MattermostTest, TheChatBotAnswersInDirectChannelsFoundOnce)
{
   // "bad" leads to the channel "refused", whose posts the peer rejects.
   auto chatBot = bot("[Channels]\nops = chan-ops\nbad = refused\n");
   ASSERT_NE(chatBot, nullptr);
   struct Case
   {
      const char *recipient, *text;
      // Text not marked as Markdown has its special characters escaped, so "*not bold*" is posted
      // as "\*not bold\*" and displayed as written.
      bool markdown, sent;
      const char *channel, *message;
   } cases[] = {{"@alice", "*not bold*", false, true, "dm-alice-id", "\\*not bold\\*"},
                {"@alice", "**bold**", true, true, "dm-alice-id", "**bold**"},
                {"carol-id", "line \"1\"\nline 2", true, true, "dm-carol-id", "line \"1\"\nline 2"},
                {"ops", "to the channel", true, true, "chan-ops", "to the channel"},
                {"@bob", "nobody", true, false, nullptr, nullptr},
                {"bad", "x", true, false, nullptr, nullptr}};
   for (const Case &c : cases)
   {
      // Counting before the call shows that a successful message makes exactly one post, and that
      // lastPost below returns this one.
      size_t before = calls("/api/v4/posts").size();
      EXPECT_EQ(chatBot->sendMessage(c.recipient, c.text, c.markdown, GeoLocation()), c.sent) << c.recipient;
      if (!c.sent)
         continue;
      ASSERT_EQ(calls("/api/v4/posts").size(), before + 1) << c.recipient;
      json_t *post = lastPost();
      EXPECT_EQ(RecordText(post, "channel_id"), c.channel);
      EXPECT_EQ(RecordText(post, "message"), c.message);
      json_decref(post);
   }
   auto direct = calls("/api/v4/channels/direct");
   // Three messages went to two users, but alice's second one reused her channel. The channel
   // alias "ops" needs no direct channel, and "@bob" fails without one being requested.
   ASSERT_EQ(direct.size(), 2u);
   EXPECT_EQ(direct[0], "[\"bot-id\",\"alice-id\"]");
   EXPECT_EQ(direct[1], "[\"bot-id\",\"carol-id\"]");
   // The bot's own ID is part of both requests above, yet it was fetched once and kept.
   EXPECT_EQ(calls("/api/v4/users/me").size(), 1u);
   // The name is resolved to an ID for each message; what is remembered is the direct channel of
   // that ID.
   EXPECT_EQ(calls("/api/v4/users/username/alice").size(), 2u);
   EXPECT_FALSE(chatBot->sendMessageWithChoices("@alice", "?", nullptr, 1));
   // No message sink was set, so no event stream is connected, and the bot reports itself
   // unhealthy even though its posts went through.
   EXPECT_FALSE(chatBot->checkHealth());
}

TEST_F(MattermostTest, TheLoaderRegistersTheLibraryAndNothingIsMadeWithoutTheHttpClient)
{
   const NCConfigurationTemplate *channelTemplate = nullptr;
   EXPECT_NE(MakeDriver(L"Mattermost", configuration(""), &channelTemplate), nullptr);
   // Asserted before the flags are read, since the pointer stays null if the loader supplies no
   // template.
   ASSERT_NE(channelTemplate, nullptr);
   EXPECT_TRUE(channelTemplate->needSubject);
   EXPECT_TRUE(channelTemplate->needRecipient);

   LibCURLTestRoutes routes;
   routes.failInitialization = true;
   SetLibCURLTestRoutes(routes);
   LogCapture log(1);
   EXPECT_EQ(driver(), nullptr);
   EXPECT_EQ(bot(), nullptr);
   // One failure from the driver and one from the chat bot, each of which starts the HTTP client
   // for itself.
   EXPECT_EQ(log.count(L"cURL initialization failed"), 2u);
}

// The chat bot registry over the test notification driver's chat bots: the
// names bots share with notification channels, starts that fail and say
// why, updates that restart the driver only when they must, renames the
// database refuses, a restart from the tables, the health check, the
// notification channel each bot provides, and a configuration no log line
// shows.
#include "chat-bot-test-support.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "nc-test-support.h"

#include <ovcore-ai-chat-bots.h>
#include <ovcore-ai.h>
#include <ovcore-events-nc.h>
#include <ovjson.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
ChatBotSettings Settings(const std::string &configuration, const wchar_t *driver = L"TEST")
{
   ChatBotSettings settings;
   settings.description = L"a bot";
   settings.driverName = driver;
   settings.configuration = configuration;
   settings.idleTimeout = 300;
   return settings;
}

std::string Member(json_t *json, const char *member)
{
   json_t *value = json_object_get(json, member);
   if (json_is_string(value))
      return json_string_value(value);
   if (value == nullptr)
      return "<absent>";
   char *text = json_dumps(value, JSON_COMPACT | JSON_ENCODE_ANY);
   std::string result = text;
   free(text);
   return result;
}

std::string BotMember(const wchar_t *name, const char *member)
{
   json_t *json = BotJson(name);
   std::string value = (json != nullptr) ? Member(json, member) : "<no bot>";
   json_decref(json);
   return value;
}

class ChatBotRegistryTest : public testing::Test
{
 protected:
   static void SetUpTestSuite() { StartChatBotTestDrivers(); }

   void SetUp() override
   {
      FlushNotificationLog();
      ClearTables({L"chat_bots", L"chat_bot_users", L"nc_persistent_storage", L"notification_log"});
      ClearChatCalls();
      ClearDriverCalls();
   }
   void TearDown() override { DeleteAllChatBots(); }
};
} // namespace

TEST_F(ChatBotRegistryTest, BotsAndChannelsShareOneNameSpace)
{
   std::wstring channel = L"mail-" + std::to_wstring(getpid());
   CreateTestChannel(channel.c_str(), "");
   EXPECT_EQ(CreateChatBot(channel.c_str(), Settings("Key=shared")), static_cast<uint32_t>(RCC_INVALID_2FA_METHOD_NAME));
   EXPECT_TRUE(ChatCalls("shared").empty()) << "no driver was started for the refused bot";

   ASSERT_EQ(CreateChatBot(L"alpha", Settings("Key=alpha")), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(CreateChatBot(L"beta", Settings("Key=beta")), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(CreateChatBot(L"alpha", Settings("Key=other")), static_cast<uint32_t>(RCC_INVALID_2FA_METHOD_NAME));
   EXPECT_EQ(RenameChatBot(L"alpha", L"beta"), static_cast<uint32_t>(RCC_INVALID_2FA_METHOD_NAME));
   EXPECT_EQ(RenameChatBot(L"alpha", channel.c_str()), static_cast<uint32_t>(RCC_INVALID_2FA_METHOD_NAME));
   EXPECT_EQ(RenameChatBot(L"absent", L"gamma"), static_cast<uint32_t>(RCC_NO_SUCH_NOTIFICATION_CHANNEL));
   EXPECT_EQ(BotMember(L"alpha", "configuration"), "Key=alpha");
   EXPECT_EQ(BotMember(L"beta", "configuration"), "Key=beta");
   EXPECT_TRUE(IsNotificationChannelProvidedByChatBot(L"alpha"));
   EXPECT_FALSE(IsNotificationChannelProvidedByChatBot(channel.c_str()));

   // The channel of a bot is the bot's alone.
   EXPECT_EQ(UpdateNotificationChannel(L"alpha", L"", L"TEST", ""), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(RenameNotificationChannel(L"alpha", L"delta"), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(DeleteNotificationChannel(L"alpha"), static_cast<uint32_t>(RCC_ACCESS_DENIED));

   ASSERT_EQ(RenameChatBot(L"alpha", L"gamma"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(IsNotificationChannelProvidedByChatBot(L"gamma"));
   EXPECT_FALSE(IsNotificationChannelExists(L"alpha"));
   EXPECT_EQ(ChatCalls("alpha"), std::vector<std::string>{"start"}) << "a rename leaves the driver running";

   ASSERT_EQ(DeleteChatBot(L"gamma"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_FALSE(IsNotificationChannelExists(L"gamma"));
   EXPECT_EQ(ChatCalls("alpha").back(), "stop");
   EXPECT_EQ(DeleteChatBot(L"gamma"), static_cast<uint32_t>(RCC_NO_SUCH_NOTIFICATION_CHANNEL));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM chat_bots WHERE name='gamma'"), L"0");
   EXPECT_EQ(DeleteNotificationChannel(channel.c_str()), static_cast<uint32_t>(RCC_SUCCESS));
}

TEST_F(ChatBotRegistryTest, ABotWhoseDriverCannotStartExistsWithTheReason)
{
   struct
   {
      const wchar_t *driver;
      const char *configuration;
      const char *error;
      const wchar_t *logLine;
   } cases[] = {
       {L"NOSUCH", "Key=a", "Cannot find driver", L"Cannot find chat bot driver NOSUCH for chat bot failing"},
       {L"TEST", "Key=b\nRefuse=yes", "Unable to create driver instance", L"Unable to create instance of chat bot driver TEST for chat bot failing"},
       {L"TEST", "Key=c\nStart=no", "Unable to start driver", L"Unable to start chat bot driver TEST for chat bot failing"},
   };
   for (const auto &c : cases)
   {
      LogCapture log;
      ASSERT_EQ(CreateChatBot(L"failing", Settings(c.configuration, c.driver)), static_cast<uint32_t>(RCC_SUCCESS)) << c.error;
      EXPECT_EQ(BotMember(L"failing", "driverInitialized"), "false") << c.error;
      EXPECT_EQ(BotMember(L"failing", "healthCheckStatus"), "false") << c.error;
      EXPECT_EQ(BotMember(L"failing", "errorMessage"), c.error);
      EXPECT_TRUE(log.contains(c.logLine)) << log.dump();
      EXPECT_TRUE(IsNotificationChannelProvidedByChatBot(L"failing")) << c.error;
      ASSERT_EQ(DeleteChatBot(L"failing"), static_cast<uint32_t>(RCC_SUCCESS));
   }

   // A change of the configuration tries again, and a successful start
   // clears the reason.
   ASSERT_EQ(CreateChatBot(L"retried", Settings("Key=r\nStart=no")), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(UpdateChatBot(L"retried", Settings("Key=r")), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(BotMember(L"retried", "driverInitialized"), "true");
   EXPECT_EQ(BotMember(L"retried", "errorMessage"), "");
}

TEST_F(ChatBotRegistryTest, UpdatesRestartTheDriverOnlyForANewDriverOrConfiguration)
{
   ChatBotSettings settings = Settings("Key=u\nX=1");
   settings.idleTimeout = 0;
   ASSERT_EQ(CreateChatBot(L"updated", settings), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(BotMember(L"updated", "idleTimeout"), "1800");
   EXPECT_EQ(QueryValue(L"SELECT idle_timeout FROM chat_bots WHERE name='updated'"), L"1800");

   settings.description = L"changed";
   settings.idleTimeout = 60;
   settings.userMappings = {{"peer", 7}};
   ASSERT_EQ(UpdateChatBot(L"updated", settings), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(ChatCalls("u"), std::vector<std::string>{"start"});
   EXPECT_EQ(BotMember(L"updated", "description"), "changed");
   EXPECT_EQ(BotMember(L"updated", "idleTimeout"), "60");

   settings.configuration = "Key=u\nX=2";
   settings.idleTimeout = 0;
   ASSERT_EQ(UpdateChatBot(L"updated", settings), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(ChatCalls("u"), (std::vector<std::string>{"start", "stop", "start"}));
   EXPECT_EQ(BotMember(L"updated", "idleTimeout"), "1800");
   EXPECT_EQ(QueryValue(L"SELECT configuration FROM chat_bots WHERE name='updated'"), L"Key=u\nX=2");
   EXPECT_EQ(UpdateChatBot(L"absent", settings), static_cast<uint32_t>(RCC_NO_SUCH_NOTIFICATION_CHANNEL));
}

TEST_F(ChatBotRegistryTest, ARenameTheDatabaseRefusesIsUndoneAndReported)
{
   ASSERT_EQ(CreateChatBot(L"kept", Settings("Key=k")), static_cast<uint32_t>(RCC_SUCCESS));
   // Entries left under the new name that the moved ones collide with.
   ExecuteSQL(L"INSERT INTO nc_persistent_storage (channel_name,entry_name,entry_value) VALUES ('kept','offset','1')");
   ExecuteSQL(L"INSERT INTO nc_persistent_storage (channel_name,entry_name,entry_value) VALUES ('moved','offset','2')");
   EXPECT_EQ(RenameChatBot(L"kept", L"moved"), static_cast<uint32_t>(RCC_DB_FAILURE));
   EXPECT_TRUE(IsChatBotExists(L"kept"));
   EXPECT_FALSE(IsChatBotExists(L"moved"));
   EXPECT_TRUE(IsNotificationChannelProvidedByChatBot(L"kept"));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM chat_bots WHERE name='kept'"), L"1");

   ShutdownChatBots();
   LoadChatBots();
   EXPECT_TRUE(IsChatBotExists(L"kept")) << "the bot comes back under the name it kept";
   EXPECT_FALSE(IsChatBotExists(L"moved"));
}

TEST_F(ChatBotRegistryTest, ARestartReloadsBotsWithTheirMappings)
{
   ChatBotSettings settings = Settings("Key=re");
   settings.providerSlot = "fast";
   settings.userMappings = {{"peer-b", 8}, {"peer-a", 7}, {"peer-b", 9}};
   ASSERT_EQ(CreateChatBot(L"restarted", settings), static_cast<uint32_t>(RCC_SUCCESS));
   json_t *before = BotJson(L"restarted");
   ASSERT_EQ(Member(before, "userMappings"), R"([{"peerId":"peer-a","userId":7},{"peerId":"peer-b","userId":9}])")
       << "a peer listed twice keeps its last user";

   ShutdownChatBots();
   EXPECT_FALSE(IsChatBotExists(L"restarted"));
   EXPECT_FALSE(IsNotificationChannelExists(L"restarted"));
   LoadChatBots();
   json_t *after = BotJson(L"restarted");
   ASSERT_NE(after, nullptr);
   EXPECT_EQ(json_document_text(after), json_document_text(before));
   EXPECT_EQ(ChatCalls("re"), (std::vector<std::string>{"start", "stop", "start"}));
   EXPECT_TRUE(IsNotificationChannelProvidedByChatBot(L"restarted"));
   json_decref(before);
   json_decref(after);
}

TEST_F(ChatBotRegistryTest, TheHealthCheckFollowsTheDriverAndReachesTheChannel)
{
   ASSERT_EQ(CreateChatBot(L"watched", Settings("Key=w")), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(BotMember(L"watched", "healthCheckStatus"), "true");
   ASSERT_TRUE(SetBotHealthy("w", false));
   CheckChatBots(time(nullptr));
   EXPECT_EQ(BotMember(L"watched", "healthCheckStatus"), "false");
   ASSERT_TRUE(SetBotHealthy("w", true));
   CheckChatBots(time(nullptr));
   EXPECT_EQ(BotMember(L"watched", "healthCheckStatus"), "true");
}

TEST_F(ChatBotRegistryTest, ANotificationThroughABotReachesThePeerInOneMessage)
{
   ASSERT_EQ(CreateChatBot(L"notifier", Settings("Key=n")), static_cast<uint32_t>(RCC_SUCCESS));
   Send(L"notifier", L"peer-1", L"Disk full", L"on server A");
   Send(L"notifier", L"peer-2", L"", L"no subject");
   Send(L"notifier", L"", L"Lost", L"no recipient");
   ASSERT_TRUE(WaitForChatCalls("n", 3));
   EXPECT_EQ(ChatCalls("n"), (std::vector<std::string>{"start", "send|peer-1|Disk full\n\non server A|0", "send|peer-2|no subject|0"}));

   // A stopped bot fails the notification.
   ASSERT_EQ(UpdateChatBot(L"notifier", Settings("Key=n\nStart=no")), static_cast<uint32_t>(RCC_SUCCESS));
   Send(L"notifier", L"peer-1", L"", L"dropped");
   ASSERT_TRUE(WaitForLogRows(L"notifier", 3));
   EXPECT_EQ(LogRows(L"notifier", L"success=0"), 1) << "the stopped bot's send failed";
   EXPECT_EQ(ChatCalls("n").size(), 5u) << "stop and the refused start; nothing sent";
}

TEST_F(ChatBotRegistryTest, TheConfigurationNeverReachesTheLog)
{
   LogCapture log(9);
   ChatBotSettings settings = Settings("Key=s\nToken=SECRET-7731");
   ASSERT_EQ(CreateChatBot(L"secretive", settings), static_cast<uint32_t>(RCC_SUCCESS));
   settings.configuration = "Key=s\nToken=SECRET-7732\nStart=no";
   ASSERT_EQ(UpdateChatBot(L"secretive", settings), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(CreateChatBot(L"unparsed", Settings("<broken SECRET-7733", L"TEST")), static_cast<uint32_t>(RCC_SUCCESS));
   ShutdownChatBots();
   LoadChatBots();
   EXPECT_FALSE(log.contains(L"SECRET-77")) << log.dump();
   EXPECT_TRUE(log.contains(L"Chat bot \"secretive\" started (driver TEST)")) << "the capture saw the bot's lines";
}

TEST_F(ChatBotRegistryTest, TheJsonFormsCreateAndMergeBots)
{
   const char *refused[] = {R"({"driverName": "TEST"})", R"({"name": "", "driverName": "TEST"})", R"({"name": "j", "driverName": 5})"};
   for (const char *text : refused)
   {
      json_t *json = json_loads(text, 0, nullptr);
      EXPECT_EQ(CreateChatBotFromJson(json), static_cast<uint32_t>(RCC_INVALID_ARGUMENT)) << text;
      json_decref(json);
   }
   json_t *json = json_loads(R"({"name": "j", "driverName": "TEST", "configuration": "Key=j", "idleTimeout": "0x3c",
                                 "userMappings": [{"peerId": "a", "userId": "7"}, {"peerId": ""}, 3, {"peerId": "b", "userId": true}]})",
                             0, nullptr);
   ASSERT_EQ(CreateChatBotFromJson(json), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(json);
   EXPECT_EQ(BotMember(L"j", "idleTimeout"), "60");
   EXPECT_EQ(BotMember(L"j", "userMappings"), R"([{"peerId":"a","userId":7},{"peerId":"b","userId":1}])");

   json = json_loads(R"({"description": "merged", "providerSlot": 7})", 0, nullptr);
   ASSERT_EQ(UpdateChatBotFromJson(L"j", json), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(UpdateChatBotFromJson(L"absent", json), static_cast<uint32_t>(RCC_NO_SUCH_NOTIFICATION_CHANNEL));
   json_decref(json);
   EXPECT_EQ(BotMember(L"j", "description"), "merged");
   EXPECT_EQ(BotMember(L"j", "providerSlot"), "") << "a non-string where a string belongs becomes empty";
   EXPECT_EQ(BotMember(L"j", "configuration"), "Key=j") << "members left out keep their values";
   EXPECT_EQ(ChatCalls("j"), std::vector<std::string>{"start"});

   json_t *summary = GetChatBotByName(L"j", false);
   EXPECT_EQ(json_object_get(summary, "configuration"), nullptr);
   json_decref(summary);
   json_t *drivers = GetChatBotDriversAsJson();
   EXPECT_NE(json_document_text(drivers).find("\"TEST\""), std::string::npos);
   json_decref(drivers);
}

// The notification functions on channels of the test driver library: two
// recipients in one text give two messages, a held channel's queue
// cleared, the channel list in brief and full form, and each refusal.
#include "aikit-fixture.h"
#include "device-operations.h"
#include "nc-test-support.h"

#include <ovcore-kernel-configvars.h>

#include <cstring>

namespace
{
// Both masks carry the AI assistant right and differ in the second one, so a refusal given to
// either user comes from the missing send or configuration right and not from lack of assistant
// access.
constexpr uint64_t SENDER = SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_SEND_NOTIFICATION;
constexpr uint64_t CONFIGURER = SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_SERVER_CONFIG;

// Gives a borrowed reference into the list, so the JsonDocument that owns the list must outlive
// the result. A list that is no array has size 0 and gives nullptr, as does a name that is not in
// it.
json_t *ChannelNamed(json_t *list, const char *name)
{
   for (size_t i = 0; i < json_array_size(list); i++)
      if (strcmp(json_string_value(json_object_get(json_array_get(list, i), "name")), name) == 0)
         return json_array_get(list, i);
   return nullptr;
}
} // namespace

class NotificationFunctionsTest : public AIKitTest
{
 protected:
   void SetUp() override
   {
      AIKitTest::SetUp();
      StartNotificationSubsystem();
      ClearDriverCalls();
      ClearRetryWaits();
      // Both settings are written before a test creates its channel, so the channel meets the same
      // retry and rate values in each test.
      ConfigWriteInt(L"NotificationChannels.MaxRetryCount", 30, true);
      ConfigWriteInt(L"NotificationChannels.RateLimit.ChannelBurst", 0, true);
   }
   void TearDown() override
   {
      // A worker may still sit in a held retry wait, also when a failed ASSERT left the test body
      // early, so the waits are released before the channels are deleted.
      HoldRetryWaits(false);
      for (const std::wstring &name : m_channels)
         DeleteNotificationChannel(name.c_str());
      AIKitTest::TearDown();
   }
   void Channel(const wchar_t *name, const char *configuration)
   {
      CreateTestChannel(name, configuration);
      m_channels.push_back(name);
   }

 private:
   std::vector<std::wstring> m_channels;
};

TEST_F(NotificationFunctionsTest, TwoRecipientsGiveTwoMessages)
{
   Channel(L"ai-mail", "");
   uint32_t sender = NewUser(SENDER);
   // The recipient text is split at the semicolon and the blank after it is dropped: the second
   // call below starts with "b", not with a space.
   EXPECT_EQ(Call(F_SendNotification,
                  R"({"channel": "ai-mail", "recipient": "a@example.org; b@example.org", "subject": "Disk", "message": "Disk full"})",
                  sender),
             "Notification sent");
   // Delivery may still be under way when the answer comes back, so the calls are polled for
   // before they are compared.
   ASSERT_TRUE(WaitFor([] { return CallsOfChannel("ai-mail").size() == 2; }));
   EXPECT_EQ(CallsOfChannel("ai-mail"),
             (std::vector<std::string>{"a@example.org|Disk|Disk full|(null)", "b@example.org|Disk|Disk full|(null)"}));
   // A subject that is no text is no subject.
   EXPECT_EQ(Call(F_SendNotification, R"({"channel": "ai-mail", "recipient": "c@example.org", "subject": 5, "message": "m"})", sender),
             "Notification sent");
   // This has to be an ASSERT: index 2 is read next and exists only once the third call is
   // recorded.
   ASSERT_TRUE(WaitFor([] { return CallsOfChannel("ai-mail").size() == 3; }));
   EXPECT_EQ(CallsOfChannel("ai-mail")[2], "c@example.org|(null)|m|(null)");
}

TEST_F(NotificationFunctionsTest, SendingIsRefusedBeforeAnythingIsQueued)
{
   Channel(L"ai-refusals", "");
   uint32_t sender = NewUser(SENDER);
   uint32_t configurer = NewUser(CONFIGURER);
   struct Case
   {
      const char *arguments;
      uint32_t user;
      const char *answer;
   };
   // Each case spoils one thing and keeps the rest valid, so the answer shows which check refused.
   // The number 7 as recipient is refused, unlike the number 5 as subject above, because a
   // recipient is required and a subject is not.
   const Case cases[] = {
       {R"({"channel": "ai-refusals", "recipient": "a", "message": "m"})", configurer, "Error: User does not have rights to send notifications"},
       {R"({"channel": "", "recipient": "a", "message": "m"})", sender, "Error: Channel must be provided"},
       {R"({"channel": "ai-refusals", "recipient": 7, "message": "m"})", sender, "Error: Recipient must be provided"},
       {R"({"channel": "ai-refusals", "recipient": "a", "message": ""})", sender, "Error: Message must be provided"},
       {R"({"channel": "no-such-channel", "recipient": "a", "message": "m"})", sender, "Error: Invalid notification channel name"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(Call(F_SendNotification, c.arguments, c.user), c.answer) << c.arguments;
   EXPECT_TRUE(CallsOfChannel("ai-refusals").empty());
}

TEST_F(NotificationFunctionsTest, AHeldChannelsQueueIsCleared)
{
   // Every delivery asks for a retry, and the retry wait is held: the first
   // message stays with the worker, the others wait in the queue.
   Channel(L"ai-held", "Result=5");
   uint32_t sender = NewUser(SENDER);
   uint32_t configurer = NewUser(CONFIGURER);
   HoldRetryWaits(true);
   for (int i = 0; i < 3; i++)
      EXPECT_EQ(Call(F_SendNotification, R"({"channel": "ai-held", "recipient": "a", "message": "m"})", sender), "Notification sent");
   // The first recorded retry wait shows that the worker has taken its message out of the queue.
   // Of three messages sent, two are then left; without this wait the size could still be read as
   // 3.
   ASSERT_TRUE(WaitFor([] { return !RetryWaits().empty(); }));
   JsonDocument before = CallJson(F_GetNotificationChannels, nullptr, configurer);
   EXPECT_EQ(json_integer_value(json_object_get(ChannelNamed(before.get(), "ai-held"), "queueSize")), 2);

   // The three refused calls run while the queue still holds messages. The right to send does not
   // include the right to clear.
   EXPECT_EQ(Call(F_ClearNotificationQueue, R"({"channel": "ai-held"})", sender),
             "Error: User does not have rights to clear notification channel queues");
   EXPECT_EQ(Call(F_ClearNotificationQueue, R"({"channel": "no-such-channel"})", configurer), "Error: Invalid notification channel name");
   EXPECT_EQ(Call(F_ClearNotificationQueue, R"({})", configurer), "Error: Channel must be provided");
   EXPECT_EQ(Call(F_ClearNotificationQueue, R"({"channel": "ai-held"})", configurer), "Notification channel queue cleared");
   JsonDocument after = CallJson(F_GetNotificationChannels, nullptr, configurer);
   EXPECT_EQ(json_integer_value(json_object_get(ChannelNamed(after.get(), "ai-held"), "queueSize")), 0);
}

TEST_F(NotificationFunctionsTest, TheListIsBriefWithoutTheConfigurationRight)
{
   Channel(L"ai-listed", "Secret=hidden");
   JsonDocument brief = CallJson(F_GetNotificationChannels, nullptr, NewUser(SENDER));
   json_t *entry = ChannelNamed(brief.get(), "ai-listed");
   ASSERT_NE(entry, nullptr);
   // The brief entry is exactly three keys, so a key added to it for users without the
   // configuration right fails here.
   EXPECT_EQ(json_object_size(entry), 3u);
   EXPECT_EQ(Text(entry, "driverName"), "TEST");
   JsonDocument full = CallJson(F_GetNotificationChannels, nullptr, NewUser(CONFIGURER));
   entry = ChannelNamed(full.get(), "ai-listed");
   ASSERT_NE(entry, nullptr);
   EXPECT_TRUE(json_is_integer(json_object_get(entry, "queueSize")));
   EXPECT_EQ(json_object_get(entry, "configuration"), nullptr);
   // The raw answer is searched as well, so the configuration text is noticed under whatever key
   // it might appear.
   EXPECT_EQ(Call(F_GetNotificationChannels, nullptr, NewUser(CONFIGURER)).find("hidden"), std::string::npos);
}

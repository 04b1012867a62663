// Delivery through channels of the test driver: what each driver answer
// leads to, recipient lists, the queue limit, health changes, the failure
// event that must not loop back into its own channel, and the lists.
#include "core-db-environment.h"
#include "log-capture.h"
#include "nc-test-support.h"
#include "registry-test-support.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-events-action-execution.h>
#include <ovcore-events-actions.h>
#include <ovcore-events-event.h>
#include <ovcore-events-channel-status.h>
#include <ovcore-events-log-counters.h>

#include <ovjson.h>
#include <ovrcc.h>
#include <ovtable.h>
#include <ovunicode-string.h>

#include <gtest/gtest.h>

namespace
{
// The subsystem lives as long as the process, so the fixture resets what tests share: recordings,
// settings and channels. A test that changes other settings or tables has to restore them itself.
class NotificationChannelTest : public testing::Test
{
 protected:
   // Names of the channels to delete in TearDown, filled by channel().
   std::vector<std::wstring> m_channels;

   void SetUp() override
   {
      StartNotificationSubsystem();
      ClearPostedEvents();
      ClearRetryWaits();
      ClearDriverCalls();
      ConfigWriteInt(L"NotificationChannels.MaxRetryCount", 30, true);
      ConfigWriteInt(L"NotificationChannels.MaxQueueSize", 500, true);
      // With a burst of 0 messages go out unthrottled. The rate limit tests raise it just while
      // they create their channel.
      ConfigWriteInt(L"NotificationChannels.RateLimit.ChannelBurst", 0, true);
   }

   void TearDown() override
   {
      // Comes before the deletions: a worker still blocked in a held retry wait could not finish,
      // and its channel could not be stopped.
      HoldRetryWaits(false);
      for (const std::wstring &name : m_channels)
         DeleteNotificationChannel(name.c_str());
      ClearPostedEvents();
   }

   // Write the settings a channel depends on before calling this, as the rate limit is taken over
   // when the channel is created.
   void channel(const wchar_t *name, const char *configuration, const wchar_t *driver = L"TEST")
   {
      CreateTestChannel(name, configuration, driver);
      m_channels.push_back(name);
   }
};

} // namespace

// A positive driver result asks for another attempt after that many seconds, -1 fails at once and
// 0 is success. With Result=5 and a maximum of 3 there are three calls and two waits, {5, 5}, as
// no wait follows the last attempt. With Result=7 and a maximum of 1 the first answer is already
// final.
TEST_F(NotificationChannelTest, DriverAnswersDecideCallsWaitsAndFailure)
{
   struct
   {
      const wchar_t *channel;
      const char *configuration;
      int maxRetryCount;
      size_t calls;
      std::vector<uint32_t> waits;
      bool failed;
   } cases[] = {
       {L"results-retry", "Result=5", 3, 3, {5, 5}, true},
       {L"results-fail", "Result=-1", 3, 1, {}, true},
       {L"results-ok", "Result=0", 3, 1, {}, false},
       {L"results-single", "Result=7", 1, 1, {}, true},
   };
   for (const auto &c : cases)
   {
      ClearPostedEvents();
      ClearRetryWaits();
      ConfigWriteInt(L"NotificationChannels.MaxRetryCount", c.maxRetryCount, true);
      // Every case has a channel of its own, so the calls, log rows and status counters checked
      // below start from zero.
      channel(c.channel, c.configuration);
      // Taken before sending: a message uses up one id however many attempts it needs, so the last
      // id grows by exactly one even in the retry case.
      int64_t lastId = GetLastNotificationId();
      Send(c.channel, L"alice", L"disk full", L"on host 1");
      ASSERT_TRUE(WaitForLogRows(c.channel, 1)) << WideToUTF8(c.channel);

      EXPECT_EQ(CallsOfChannel(WideToUTF8(c.channel)).size(), c.calls) << WideToUTF8(c.channel);
      EXPECT_EQ(RetryWaits(), c.waits) << WideToUTF8(c.channel);
      EXPECT_EQ(LogRows(c.channel, c.failed ? L"success=0" : L"success=1"), 1) << WideToUTF8(c.channel);
      EXPECT_EQ(GetLastNotificationId(), lastId + 1);
      EXPECT_EQ(
          QueryValue((L"SELECT recipient FROM notification_log WHERE notification_channel='" + std::wstring(c.channel) + L"'").c_str()),
          L"alice");

      NotificationChannelStatus status;
      ASSERT_TRUE(GetNotificationChannelStatus(c.channel, &status));
      EXPECT_EQ(status.messageCount, 1u);
      EXPECT_EQ(status.failedSendCount, c.failed ? 1u : 0u);
      EXPECT_EQ(status.lastSendSuccessful, !c.failed);

      // Read without polling, since the log row awaited above comes after the failure event.
      std::vector<PostedEvent> failures = PostedEvents(SYS_NOTIFICATION_FAILURE);
      ASSERT_EQ(failures.size(), c.failed ? 1u : 0u) << WideToUTF8(c.channel);
      if (c.failed)
      {
         EXPECT_EQ(failures[0].sourceObjectId, SERVER_NODE_ID);
         EXPECT_EQ(EventParameter(failures[0], L"notificationChannelName"), c.channel);
         EXPECT_EQ(EventParameter(failures[0], L"recipientAddress"), L"alice");
         EXPECT_EQ(EventParameter(failures[0], L"notificationSubject"), L"disk full");
         EXPECT_EQ(EventParameter(failures[0], L"notificationMessage"), L"on host 1");
      }
   }
}

// A driver that refuses its configuration still leaves a channel behind. It accepts messages, and
// each one ends as a failed log row and a failure event instead of vanishing.
TEST_F(NotificationChannelTest, AChannelWithoutDriverFailsEveryMessage)
{
   // Has to exist before the channel does, because the refusal is logged during creation. That log
   // must not contain the password from the configuration.
   LogCapture log(4);
   channel(L"no-driver", "Refuse=yes\nPassword=s3cret");
   EXPECT_TRUE(log.contains(L"Unable to create instance of driver TEST"));
   EXPECT_FALSE(log.contains(L"s3cret"));
   json_t *json = GetNotificationChannelByName(L"no-driver", false);
   EXPECT_STREQ(json_string_value(json_object_get(json, "errorMessage")), "Unable to create instance of driver TEST");
   json_decref(json);

   Send(L"no-driver", L"alice");
   ASSERT_TRUE(WaitForLogRows(L"no-driver", 1));
   EXPECT_TRUE(log.contains(L"No driver for channel \"no-driver\", message dropped"));
   // Fetched again because the first message replaces the creation error with the send error.
   json = GetNotificationChannelByName(L"no-driver", false);
   EXPECT_EQ(json_integer_value(json_object_get(json, "sendStatus")), 2);
   EXPECT_STREQ(json_string_value(json_object_get(json, "errorMessage")), "Driver not initialized");
   json_decref(json);
   EXPECT_EQ(PostedEvents(SYS_NOTIFICATION_FAILURE).size(), 1u);
}

// The four entries of "a; b;;c" give three messages: the blank before b is trimmed, and the empty
// entry is dropped with a log line. As c stands behind the empty entry, its row shows that the
// whole list was worked through.
TEST_F(NotificationChannelTest, RecipientListsGiveOneMessagePerRecipient)
{
   LogCapture log(4);
   channel(L"recipients", "");
   Send(L"recipients", L"a; b;;c");
   ASSERT_TRUE(WaitForLogRows(L"recipients", 3));
   EXPECT_EQ(CallsOfChannel("recipients"),
             (std::vector<std::string>{"a|subject|body|(null)", "b|subject|body|(null)", "c|subject|body|(null)"}));
   EXPECT_EQ(log.count(L"Driver for channel recipients requires recipient, but message has no recipient (message dropped)"), 1u);

   // A driver that needs no recipient gets the message without one.
   channel(L"no-recipient", "", L"ANYRCPT");
   // SetUp clears the records of the default driver library only.
   ClearDriverCalls("test-any.ncd");
   SendNotification(L"no-recipient", nullptr, L"s", L"**bold** text", 0, 0, uuid::NULL_UUID, nullptr, true, GeoLocation());
   ASSERT_TRUE(WaitForLogRows(L"no-recipient", 1));
   // For a markdown message the driver gets both forms, the body with its markers stripped and the
   // source text as the last field. That field is "(null)" for plain messages.
   EXPECT_EQ(CallsOfChannel("no-recipient", "test-any.ncd"), (std::vector<std::string>{"(null)|s|bold text|**bold** text"}));
}

TEST_F(NotificationChannelTest, ALogRowTheDatabaseRefusesIsTheOnlyOneLost)
{
   LogCapture log(2);
   // The value is an SQL literal, hence the inner quotes. Rows for this recipient are refused as
   // long as the object lives.
   RefusedValue refused(L"notification_log", L"recipient", L"'poison'");
   channel(L"refusing", "");
   Send(L"refusing", L"alice;poison;bob");
   // Three messages, two rows. The refused one stands in the middle, so a writer that gave up at
   // the first error, or lost a whole batch, would fail to save bob.
   ASSERT_TRUE(WaitForLogRows(L"refusing", 2));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM notification_log WHERE notification_channel='refusing' AND recipient<>'poison'"), L"2");
   EXPECT_EQ(log.count(L"refused by the database"), 1u);
}

// An episode lasts from the queue reaching its limit until a send finds room again. However many
// messages are dropped in between, it raises one event.
TEST_F(NotificationChannelTest, AFullQueueRaisesOverflowOncePerEpisode)
{
   LogCapture log(4);
   ConfigWriteInt(L"NotificationChannels.MaxQueueSize", 2, true);
   HoldRetryWaits(true);
   channel(L"stalled", "Result=5");
   Send(L"stalled", L"first");
   // The worker must have taken the first message off the queue and be stuck in its retry wait.
   // Otherwise that message could still count towards the limit of 2 and shift the numbers below.
   ASSERT_TRUE(WaitFor([] { return !RetryWaits().empty(); }));

   // Two of the five fill the queue; the others are dropped and must not raise the event again.
   for (int i = 0; i < 5; i++)
      Send(L"stalled", L"more");
   std::vector<PostedEvent> overflows = PostedEvents(SYS_NC_QUEUE_OVERFLOW);
   ASSERT_EQ(overflows.size(), 1u);
   EXPECT_EQ(EventParameter(overflows[0], L"channelName"), L"stalled");
   EXPECT_EQ(EventParameter(overflows[0], L"queueSize"), L"2");
   EXPECT_EQ(EventParameter(overflows[0], L"maxQueueSize"), L"2");
   EXPECT_EQ(log.count(L"Notification channel \"stalled\" queue size exceeds threshold (size=2, max=2), new messages will be dropped"), 1u);

   // Room again ends the episode; the next full queue is a new one.
   EXPECT_TRUE(ClearNotificationChannelQueue(L"stalled"));
   // The first send after clearing notices the room and logs the end of the episode. The two after
   // it bring the queue to its limit again, which makes the second overflow event.
   Send(L"stalled", L"again");
   EXPECT_EQ(log.count(L"Notification channel \"stalled\" queue size is below threshold"), 1u);
   Send(L"stalled", L"again");
   Send(L"stalled", L"again");
   EXPECT_EQ(PostedEvents(SYS_NC_QUEUE_OVERFLOW).size(), 2u);
   EXPECT_FALSE(ClearNotificationChannelQueue(L"no-such-channel"));
}

// Events mark a change of health and not each check: the first check raises the up event, the
// second finds nothing new. The counts cover all channels, so one left over from another test
// could spoil them.
TEST_F(NotificationChannelTest, HealthChangesRaiseUpAndDownEvents)
{
   channel(L"health", "Healthy=yes");
   CheckNotificationChannelsHealth();
   CheckNotificationChannelsHealth();
   std::vector<PostedEvent> up = PostedEvents(SYS_NOTIFICATION_CHANNEL_UP);
   ASSERT_EQ(up.size(), 1u);
   EXPECT_EQ(EventParameter(up[0], L"channelName"), L"health");
   EXPECT_EQ(EventParameter(up[0], L"channelDriverName"), L"TEST");

   ASSERT_EQ(UpdateNotificationChannel(L"health", L"test channel", L"TEST", "Healthy=no"), static_cast<uint32_t>(RCC_SUCCESS));
   CheckNotificationChannelsHealth();
   // The recordings were not cleared after the update, so the up count of 1 shows that going down
   // added no further up event.
   EXPECT_EQ(PostedEvents(SYS_NOTIFICATION_CHANNEL_DOWN).size(), 1u);
   EXPECT_EQ(PostedEvents(SYS_NOTIFICATION_CHANNEL_UP).size(), 1u);
}

// Sending the failure event's notice back to the failing channel would fail again and raise the
// next event, without end. The same event goes to both channels here, and only the one it is about
// must refuse it.
TEST_F(NotificationChannelTest, AFailureNoticeIsNeverQueuedOnTheChannelItIsAbout)
{
   channel(L"failing", "Result=-1");
   channel(L"operators", "");
   Send(L"failing", L"alice");
   ASSERT_TRUE(WaitForLogRows(L"failing", 1));
   // Taken from the real queue, because SendNotification needs the event itself and not the
   // recorded copy. The test owns it from then on and deletes it after the last use.
   Event *failure = nullptr;
   ASSERT_TRUE(WaitFor(
       [&]
       {
          failure = g_eventQueue.get();
          return failure != nullptr;
       }));
   ASSERT_EQ(failure->getCode(), static_cast<uint32_t>(SYS_NOTIFICATION_FAILURE));
   std::shared_ptr<NetObj> source;

   for (const wchar_t *target : {L"failing", L"operators"})
   {
      wchar_t recipients[] = L"admin";
      SendNotification(target, recipients, L"Notification failed", L"", failure, source, uuid::NULL_UUID, nullptr, false, GeoLocation());
   }
   ASSERT_TRUE(WaitForLogRows(L"operators", 1));
   EXPECT_EQ(CallsOfChannel("operators"), (std::vector<std::string>{"admin|Notification failed||(null)"}));
   // Brings out any row still waiting to be written, so the count of 1 really means that the
   // notice left no trace on the failing channel.
   FlushNotificationLog();
   EXPECT_EQ(LogRows(L"failing"), 1);
   EXPECT_EQ(CallsOfChannel("failing").size(), 1u);
   // The row carries the code of the event handed to the send, here that of the failure event.
   EXPECT_EQ(QueryValue(L"SELECT event_code FROM notification_log WHERE notification_channel='operators'"), L"22");
   delete failure;
}

// The second argument of GetNotificationChannelByName decides whether the configuration is
// included. Left out, the member is missing altogether, whereas an unset time is present as a JSON
// null.
TEST_F(NotificationChannelTest, ListsShowTheChannelsState)
{
   channel(L"listed", "");
   json_t *json = GetNotificationChannelByName(L"listed", true);
   ASSERT_NE(json, nullptr);
   EXPECT_STREQ(json_string_value(json_object_get(json, "driverName")), "TEST");
   EXPECT_STREQ(json_string_value(json_object_get(json, "configuration")), "");
   EXPECT_TRUE(json_is_true(json_object_get(json, "driverInitialized")));
   EXPECT_TRUE(json_is_true(json_object_get(json, "needSubject")));
   EXPECT_TRUE(json_is_null(json_object_get(json, "lastMessageTime")));
   json_decref(json);
   EXPECT_EQ(GetNotificationChannelByName(L"no-such-channel", false), nullptr);

   // A driver without template shows needSubject false and needRecipient true.
   channel(L"no-template", "", L"NULLTPL");
   json = GetNotificationChannelByName(L"no-template", false);
   EXPECT_TRUE(json_is_false(json_object_get(json, "needSubject")));
   EXPECT_TRUE(json_is_true(json_object_get(json, "needRecipient")));
   EXPECT_EQ(json_object_get(json, "configuration"), nullptr);
   json_decref(json);

   Table table;
   GetNotificationChannels(&table);
   // The row is looked up by name in column 0, since other channels can be in the table too and
   // its order is not relied on.
   int row = -1;
   for (int i = 0; i < table.getNumRows(); i++)
   {
      if (wcscmp(table.getAsString(i, 0), L"listed") == 0)
         row = i;
   }
   ASSERT_GE(row, 0);
   EXPECT_STREQ(table.getAsString(row, 7), L"NA");
   EXPECT_STREQ(table.getAsString(row, 3), L"FAILED");

   json_t *drivers = GetNotificationDriversAsJson();
   std::vector<std::string> names;
   for (size_t i = 0; i < json_array_size(drivers); i++)
      names.push_back(json_string_value(json_array_get(drivers, i)));
   json_decref(drivers);
   // Compared as a whole and in order, so a driver added to the test folder must be added here as
   // well.
   EXPECT_EQ(names, (std::vector<std::string>{"ANYRCPT", "NULLTPL", "OVSL", "TEST"}));
}

TEST_F(NotificationChannelTest, MessagesHeldBackByTheRateLimitArriveAsOneDigest)
{
   // One message an hour for this channel only, digests from one queued
   // message on, flushed every three seconds. The flush clock runs from the channel's creation, and a
   // worker that finds the second message alone in the queue holds it back
   // for up to a second before the rest arrive: a shorter interval lets a
   // slow disk split the digest in two.
   ConfigWriteInt(L"NotificationChannels.RateLimit.ChannelBurst", 1, true);
   ConfigWriteInt(L"NotificationChannels.RateLimit.ChannelRate", 1, true);
   ConfigWriteStr(L"NotificationChannels.RateLimit.ChannelRateUnit", L"hour", true);
   ConfigWriteInt(L"NotificationChannels.RateLimit.DigestThreshold", 1, true);
   ConfigWriteInt(L"NotificationChannels.RateLimit.DigestInterval", 3, true);
   channel(L"limited", "");
   // The channel keeps the limit it was created with; resetting the setting now spares the
   // channels created later.
   ConfigWriteInt(L"NotificationChannels.RateLimit.ChannelBurst", 0, true);

   // The first message uses up the burst of 1, and the other 60 wait for the digest. The queue
   // limit of 500 from SetUp leaves room for them all.
   for (int i = 1; i <= 61; i++)
      Send(L"limited", L"ops", (L"Node " + std::to_wstring(i) + L" down").c_str());
   ASSERT_TRUE(WaitForLogRows(L"limited", 2));
   std::vector<std::string> calls = CallsOfChannel("limited");
   ASSERT_EQ(calls.size(), 2u);
   EXPECT_EQ(calls[0], "ops|Node 1 down|body|(null)");
   // A find result of 0 means that the call starts with this text. Digest numbering starts at the
   // first message held back, so entry 1 is Node 2 and entry 60 is Node 61.
   EXPECT_EQ(calls[1].find("ops|[Digest] Notification summary|Digest of 60 suppressed notifications on channel \"limited\":\n\n"
                           "  1. Node 2 down\n  2. Node 3 down\n"),
             0u)
       << calls[1];
   // The field separator right after the last entry shows that all 60 are listed and nothing
   // follows them.
   EXPECT_NE(calls[1].find("  60. Node 61 down\n|(null)"), std::string::npos);
   NotificationChannelStatus status;
   ASSERT_TRUE(GetNotificationChannelStatus(L"limited", &status));
   EXPECT_EQ(status.digestedCount, 60u);
   // The digest counts as one message, next to the one sent directly.
   EXPECT_EQ(status.messageCount, 2u);
}

// The burst lets the first message out and the second would be due an hour later. With a digest
// threshold of 0 it is not summarized either, so the worker sits on it when the deletion comes.
TEST_F(NotificationChannelTest, AChannelHoldingBackAMessageStopsWithoutWaitingOutItsRateLimit)
{
   ConfigWriteInt(L"NotificationChannels.RateLimit.ChannelBurst", 1, true);
   ConfigWriteInt(L"NotificationChannels.RateLimit.ChannelRate", 1, true);
   ConfigWriteStr(L"NotificationChannels.RateLimit.ChannelRateUnit", L"hour", true);
   ConfigWriteInt(L"NotificationChannels.RateLimit.DigestThreshold", 0, true);
   // Created without the fixture's channel(), because the test deletes the channel itself.
   CreateTestChannel(L"held", "");
   ConfigWriteInt(L"NotificationChannels.RateLimit.ChannelBurst", 0, true);

   Send(L"held", L"ops", L"first");
   Send(L"held", L"ops", L"second");
   ASSERT_TRUE(WaitForLogRows(L"held", 1));
   // A hang here ends the test program by its time-out.
   EXPECT_EQ(DeleteNotificationChannel(L"held"), static_cast<uint32_t>(RCC_SUCCESS));
   // The held message is discarded with the channel and not pushed out at the last moment.
   EXPECT_EQ(CallsOfChannel("held").size(), 1u);
}

// A notification action hands its expanded texts to the channel, which
// delivers them; the execution log shows the action queued.
TEST_F(NotificationChannelTest, ANotificationActionQueuesItsExpandedTextsOnTheChannel)
{
   // The stored action refers to the channel by this name, so the channel has to exist before the
   // action runs.
   channel(L"action-channel", "Result=0");
   ExecuteSQL(L"INSERT INTO actions (action_id,guid,action_name,action_type,is_disabled,rcpt_addr,email_subject,action_data,channel_name,"
              L"is_markdown,send_geolocation) VALUES (7,'8f5d7b52-0d5c-4f7c-9a57-3a1e0c4b6d01','notify',3,0,' ops ','Object %i',"
              L"' event %i ','action-channel',0,0)");
   // Loads the actions from the table, so it has to follow the insert.
   ASSERT_TRUE(InitActions());
   json_t *definition = json_pack("{s:s,s:i}", "name", "ACTION_NOTIFY", "severity", 2);
   EventTemplate t(100500, definition);
   json_decref(definition);
   Event event;
   event.initFromTemplate(t, 4242);
   event.setSource(SERVER_NODE_ID);
   // The expected texts use the event's own expansion of %i, so the test does not depend on a
   // fixed value. The blanks around the stored recipient and body are expected to be trimmed: '
   // ops ' arrives as "ops".
   std::string id = WideToUTF8(event.expandText(L"%i", nullptr).cstr());

   ExecuteAction(7, &event, nullptr, uuid::generate(), L"rule");
   ASSERT_TRUE(WaitForLogRows(L"action-channel", 1));
   EXPECT_EQ(CallsOfChannel("action-channel"), (std::vector<std::string>{"ops|Object " + id + "|event " + id + "|(null)"}));
   // Execution log rows are written later as well, so they are flushed before the query.
   FlushActionExecutionLog();
   EXPECT_EQ(QueryValue(L"SELECT success FROM server_action_execution_log WHERE action_id=7"), L"1");
   // The fixture knows nothing of actions. Without this cleanup action 7 would still be there for
   // later tests.
   ExecuteSQL(L"DELETE FROM actions");
   ExecuteSQL(L"DELETE FROM server_action_execution_log");
   ShutdownActions();
}

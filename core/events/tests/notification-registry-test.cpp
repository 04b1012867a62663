// The channel registry and the drivers' storage on the database: the stored
// entries of a channel follow its rename and go with its deletion, stored
// channels load again, and a change the database refuses changes nothing.
#include "core-db-environment.h"
#include "log-capture.h"
#include "nc-test-support.h"

#include <ovjson.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <map>

namespace
{
// SetUp runs before every test, so the calls recorded by the test driver start empty each time.
// Rows in the database are not cleared here; the tests remove their own channels and entries.
class NotificationRegistryTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      StartNotificationSubsystem();
      ClearDriverCalls();
   }
};

// Counts the rows in the table itself instead of asking a storage manager, so it also sees entries
// left behind under a name that no channel has any more. The count comes back as text, hence
// comparisons such as L"2".
std::wstring StoredEntries(const wchar_t *channel)
{
   return QueryValue((std::wstring(L"SELECT count(*) FROM nc_persistent_storage WHERE channel_name='") + channel + L"'").c_str());
}

// Copies names and values into strings, so the result does not depend on the buffers passed to the
// callback. A name reported twice would collapse into one entry here; the row count from
// StoredEntries is what shows duplicates.
std::map<std::string, std::string> AllEntries(NCDriverStorageManager *storage)
{
   std::map<std::string, std::string> entries;
   storage->getAll([&](const char *name, const char *value) { entries[name] = value; });
   return entries;
}
} // namespace

TEST_F(NotificationRegistryTest, StorageKeepsOneValuePerNameAndChannel)
{
   std::unique_ptr<NCDriverStorageManager> storage(CreateNCDriverStorageManager(L"storage-a"));
   std::unique_ptr<NCDriverStorageManager> other(CreateNCDriverStorageManager(L"storage-b"));
   EXPECT_EQ(storage->get("chat"), nullptr);
   EXPECT_TRUE(AllEntries(storage.get()).empty());

   storage->set("chat", "1");
   storage->set("chat", "2");
   // Two-byte UTF-8 characters around a plain "t", to show that text beyond ASCII comes back byte
   // for byte. The hex escape ends at "t" because that is not a hex digit.
   storage->set("user", "\xc3\xa9t\xc3\xa9");
   other->set("chat", "9");
   // Three calls to set() on this storage leave two rows, since the second "chat" replaced the
   // first; the "chat" of storage-b is not counted.
   EXPECT_EQ(StoredEntries(L"storage-a"), L"2");
   char *value = storage->get("chat");
   EXPECT_STREQ(value, "2");
   // get() returns a heap string that the caller frees, or null when there is no such entry.
   MemFree(value);
   EXPECT_EQ(AllEntries(storage.get()), (std::map<std::string, std::string>{{"chat", "2"}, {"user", "\xc3\xa9t\xc3\xa9"}}));

   storage->clear("chat");
   EXPECT_EQ(storage->get("chat"), nullptr);
   // Both storages hold the name "chat", so this shows that clear() is limited to its own channel.
   value = other->get("chat");
   EXPECT_STREQ(value, "9");
   MemFree(value);
   // Removes the "user" entry and the storage-b entry, which are still in the table at this point.
   ClearTables({L"nc_persistent_storage"});
}

TEST_F(NotificationRegistryTest, RenameMovesTheStoredEntriesAndDeleteRemovesThem)
{
   // With this configuration the test driver keeps an entry "sent" in its storage: 1 after the
   // first message and 2 after the second, which lets the test follow one entry through the
   // rename.
   CreateTestChannel(L"before", "Store=yes");
   Send(L"before", L"alice");
   // Delivery goes on after Send returns, so the stored entry may be checked only once the message
   // has its row in the log.
   ASSERT_TRUE(WaitForLogRows(L"before", 1));
   EXPECT_EQ(StoredEntries(L"before"), L"1");

   ASSERT_EQ(RenameNotificationChannel(L"before", L"after"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_FALSE(IsNotificationChannelExists(L"before"));
   EXPECT_TRUE(IsNotificationChannelExists(L"after"));
   EXPECT_EQ(StoredEntries(L"before"), L"0");
   // The value is still 1, so the entry was moved with its content and not dropped and made anew.
   EXPECT_EQ(QueryValue(L"SELECT entry_value FROM nc_persistent_storage WHERE channel_name='after' AND entry_name='sent'"), L"1");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM notification_channels WHERE name='after'"), L"1");

   // The driver goes on storing under the new name.
   Send(L"after", L"alice");
   // One row is enough although this is the second message, because the first was logged under the
   // old name.
   ASSERT_TRUE(WaitForLogRows(L"after", 1));
   // The driver counted on from the moved 1. Had it lost its entry this would be 1, and had it
   // kept the old name a row would turn up under "before".
   EXPECT_EQ(QueryValue(L"SELECT entry_value FROM nc_persistent_storage WHERE channel_name='after' AND entry_name='sent'"), L"2");
   EXPECT_EQ(StoredEntries(L"before"), L"0");

   // A new channel of the old name starts empty.
   std::unique_ptr<NCDriverStorageManager> storage(CreateNCDriverStorageManager(L"before"));
   EXPECT_EQ(storage->get("sent"), nullptr);

   ASSERT_EQ(DeleteNotificationChannel(L"after"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_FALSE(IsNotificationChannelExists(L"after"));
   EXPECT_EQ(StoredEntries(L"after"), L"0");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM notification_channels WHERE name='after'"), L"0");
   // Deleting again is an error of its own and not a silent success.
   EXPECT_EQ(DeleteNotificationChannel(L"after"), static_cast<uint32_t>(RCC_NO_SUCH_NOTIFICATION_CHANNEL));
}

TEST_F(NotificationRegistryTest, ChangesTheDatabaseRefusesLeaveMemoryUnchanged)
{
   CreateTestChannel(L"kept", "");
   // With the table under another name, statements on notification_channels fail while the
   // connection and the other tables go on working.
   ExecuteSQL(L"ALTER TABLE notification_channels RENAME TO notification_channels_away");

   EXPECT_EQ(CreateNotificationChannel(L"refused", L"", L"TEST", MemCopyStringA("")), static_cast<uint32_t>(RCC_DB_FAILURE));
   EXPECT_FALSE(IsNotificationChannelExists(L"refused"));
   EXPECT_EQ(RenameNotificationChannel(L"kept", L"moved"), static_cast<uint32_t>(RCC_DB_FAILURE));
   // Result=-1 would make deliveries fail, so the successful message further down shows that the
   // old driver and its configuration are still in use.
   EXPECT_EQ(UpdateNotificationChannel(L"kept", L"new description", L"TEST", "Result=-1"), static_cast<uint32_t>(RCC_DB_FAILURE));
   EXPECT_EQ(DeleteNotificationChannel(L"kept"), static_cast<uint32_t>(RCC_DB_FAILURE));

   // The table must be back before the checks below and before any later test. The checks above
   // are EXPECT and not ASSERT, so a failing one still lets this line run.
   ExecuteSQL(L"ALTER TABLE notification_channels_away RENAME TO notification_channels");
   EXPECT_TRUE(IsNotificationChannelExists(L"kept"));
   EXPECT_FALSE(IsNotificationChannelExists(L"moved"));
   char *configuration = GetNotificationChannelConfiguration(L"kept");
   EXPECT_STREQ(configuration, "");
   MemFree(configuration);
   Send(L"kept", L"alice");
   ASSERT_TRUE(WaitForLogRows(L"kept", 1));
   EXPECT_EQ(LogRows(L"kept", L"success=1"), 1);
   EXPECT_EQ(DeleteNotificationChannel(L"kept"), static_cast<uint32_t>(RCC_SUCCESS));
}

TEST_F(NotificationRegistryTest, UpdateReplacesTheDriverOnlyWhenItsConfigurationChanges)
{
   CreateTestChannel(L"updated", "Result=0");
   // Same driver and configuration as before, so the description is the one thing this update
   // changes.
   ASSERT_EQ(UpdateNotificationChannel(L"updated", L"described", L"TEST", "Result=0"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(QueryValue(L"SELECT description FROM notification_channels WHERE name='updated'"), L"described");

   ASSERT_EQ(UpdateNotificationChannel(L"updated", L"described", L"TEST", "Result=-1"), static_cast<uint32_t>(RCC_SUCCESS));
   Send(L"updated", L"alice");
   ASSERT_TRUE(WaitForLogRows(L"updated", 1));
   // The channel was created with Result=0; a message logged as failed shows that the new
   // configuration reached the driver and not just the table.
   EXPECT_EQ(LogRows(L"updated", L"success=0"), 1);
   EXPECT_EQ(QueryValue(L"SELECT configuration FROM notification_channels WHERE name='updated'"), L"Result=-1");

   // An unknown driver name is no error for the update. The channel stays, without a driver, and
   // reports that through sendStatus 2 and its error message.
   ASSERT_EQ(UpdateNotificationChannel(L"updated", L"described", L"NO-SUCH-DRIVER", ""), static_cast<uint32_t>(RCC_SUCCESS));
   json_t *json = GetNotificationChannelByName(L"updated", false);
   EXPECT_EQ(json_integer_value(json_object_get(json, "sendStatus")), 2);
   EXPECT_STREQ(json_string_value(json_object_get(json, "errorMessage")), "Driver not initialized");
   EXPECT_TRUE(json_is_false(json_object_get(json, "driverInitialized")));
   // Released only after the checks, because the error message read above belongs to this object.
   json_decref(json);
   EXPECT_EQ(UpdateNotificationChannel(L"no-such-channel", L"", L"TEST", ""), static_cast<uint32_t>(RCC_NO_SUCH_NOTIFICATION_CHANNEL));
   DeleteNotificationChannel(L"updated");
}

TEST_F(NotificationRegistryTest, ChatBotChannelsAreTheirBotsAlone)
{
   CreateTestChannel(L"standalone", "");
   LogCapture log(4);
   // The least a driver needs to be registered: both overrides report success, and no message is
   // sent through it in this test.
   struct BotDriver : NCDriver
   {
      int send(const NCMessage &) override { return 0; }
      bool checkHealth() override { return true; }
   };
   // The name is already held by a standalone channel, so the registration is refused and that
   // channel stays as it was.
   EXPECT_FALSE(RegisterChatBotNotificationChannel(L"standalone", L"", new BotDriver()));
   ASSERT_TRUE(RegisterChatBotNotificationChannel(L"bot", L"bot channel", new BotDriver()));
   EXPECT_TRUE(IsNotificationChannelProvidedByChatBot(L"bot"));
   // A channel of a chat bot exists in memory alone; no row is written for it.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM notification_channels WHERE name='bot'"), L"0");

   // The three general functions refuse a bot's channel, while the chat bot functions below can
   // rename and remove the same one.
   EXPECT_EQ(DeleteNotificationChannel(L"bot"), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(UpdateNotificationChannel(L"bot", L"", L"TEST", ""), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(RenameNotificationChannel(L"bot", L"bot2"), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   // This call returns no result, so the log line is what shows that it left the standalone
   // channel alone.
   RenameChatBotNotificationChannel(L"standalone", L"taken");
   EXPECT_TRUE(log.contains(L"Standalone notification channel \"standalone\" not renamed by chat bot rename"));
   RenameChatBotNotificationChannel(L"bot", L"bot2");
   EXPECT_TRUE(IsNotificationChannelProvidedByChatBot(L"bot2"));

   // Has no effect on a standalone channel, which is still there afterwards; the same call does
   // remove bot2.
   UnregisterChatBotNotificationChannel(L"standalone");
   EXPECT_TRUE(IsNotificationChannelExists(L"standalone"));
   UnregisterChatBotNotificationChannel(L"bot2");
   EXPECT_FALSE(IsNotificationChannelExists(L"bot2"));
   DeleteNotificationChannel(L"standalone");
}

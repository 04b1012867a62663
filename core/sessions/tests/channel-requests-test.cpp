// Notification channels, event forwarders and chat bots configured by
// clients over a real connection, on a database made by the creation
// script: every request refused and audited without the server
// configuration right, the checks in their order with the codes of this
// server, changes audited and announced, renames the database refuses
// audited as failures with nothing renamed, and forwarder secrets listed
// masked and kept when written back masked.
#include "audit-recorder.h"
#include "../../events/event-forwarder.h"
#include "object-session-fixture.h"

#include <ovcore-ai-chat-bots.h>
#include <ovcore-ai.h>
#include <ovcore-events-actions.h>
#include <ovcore-events-forwarders.h>
#include <ovcore-events-nc.h>
#include <ovcore-events.h>
#include <ovcore-security-system-rights.h>

#include <ovcp-notify-codes.h>
#include <ovunicode-string.h>

namespace
{
// The name, driver and description of a change request, with the
// configuration when given.
std::function<void(OVCPMessage &)> Named(const wchar_t *name, const wchar_t *driver = L"", const char *configuration = nullptr)
{
   return [=](OVCPMessage &msg)
   {
      msg.setField(VID_NAME, name);
      msg.setField(VID_DRIVER_NAME, driver);
      msg.setField(VID_DESCRIPTION, L"described");
      if (configuration != nullptr)
         msg.setFieldFromUtf8String(VID_DRIVER_CONFIGURATION, configuration);
   };
}

std::function<void(OVCPMessage &)> Renamed(const wchar_t *name, const wchar_t *newName)
{
   return [=](OVCPMessage &msg)
   {
      msg.setField(VID_NAME, name);
      msg.setField(VID_NEW_NAME, newName);
   };
}

std::wstring Text(const OVCPMessage &msg, uint32_t field)
{
   wchar_t text[1024];
   return msg.getFieldAsString(field, text, 1024);
}

// The registry whose store a test makes refuse its writes.
struct Registry
{
   const wchar_t *kind;
   const wchar_t *table;
   uint16_t create;
   uint16_t rename;
   uint16_t remove;
   std::function<bool(const wchar_t *)> exists;
};

const Registry REGISTRIES[] = {
    {L"Notification channel", L"notification_channels", CMD_ADD_NOTIFICATION_CHANNEL, CMD_RENAME_NOTIFICATION_CHANNEL,
     CMD_REMOVE_NOTIFICATION_CHANNEL, IsNotificationChannelExists},
    {L"Event forwarder", L"event_forwarders", CMD_ADD_EVENT_FORWARDER, CMD_RENAME_EVENT_FORWARDER, CMD_REMOVE_EVENT_FORWARDER,
     IsEventForwarderExists},
    {L"Chat bot", L"chat_bots", CMD_CREATE_CHAT_BOT, CMD_RENAME_CHAT_BOT, CMD_DELETE_CHAT_BOT, IsChatBotExists},
};
} // namespace

class ChannelRequestTest : public ObjectSessionTest
{
 protected:
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      ASSERT_TRUE(InitActions());
   }

   LoggedInClient &configurator() { return connectAs(NewUser(L"configurator"), SYSTEM_ACCESS_SERVER_CONFIG); }

   // The notification the client got for a change, or 0 when none came.
   static uint32_t NotificationCode(LoggedInClient &c)
   {
      std::unique_ptr<OVCPMessage> notice = c.client.waitForUnsolicited(CMD_NOTIFY, 5000);
      return (notice != nullptr) ? notice->getFieldAsUInt32(VID_NOTIFICATION_CODE) : 0;
   }
};

TEST_F(ChannelRequestTest, EveryRequestNeedsTheServerConfigurationRightAndRefusalsAreAudited)
{
   struct
   {
      uint16_t code;
      const wchar_t *audit;
   } refused[] = {
       {CMD_GET_NOTIFICATION_CHANNELS, L"Access denied on reading notification channel list"},
       {CMD_ADD_NOTIFICATION_CHANNEL, L"Access denied on new notification channel creation"},
       {CMD_UPDATE_NOTIFICATION_CHANNEL, L"Access denied on notification channel update"},
       {CMD_REMOVE_NOTIFICATION_CHANNEL, L"Access denied on notification channel deletion"},
       {CMD_RENAME_NOTIFICATION_CHANNEL, L"Access denied on notification channel rename"},
       {CMD_CLEAR_NOTIFICATION_CHANNEL_QUEUE, L"Access denied on clearing notification channel queue"},
       {CMD_GET_NOTIFICATION_DRIVERS, L"Access denied on reading notification driver list"},
       {CMD_GET_EVENT_FORWARDERS, L"Access denied on reading event forwarder list"},
       {CMD_ADD_EVENT_FORWARDER, L"Access denied on new event forwarder creation"},
       {CMD_UPDATE_EVENT_FORWARDER, L"Access denied on event forwarder update"},
       {CMD_REMOVE_EVENT_FORWARDER, L"Access denied on event forwarder deletion"},
       {CMD_RENAME_EVENT_FORWARDER, L"Access denied on event forwarder rename"},
       {CMD_GET_EVENT_FORWARDER_DRIVERS, L"Access denied on reading event forwarder driver list"},
       {CMD_GET_CHAT_BOTS, L"Access denied on reading chat bot list"},
       {CMD_CREATE_CHAT_BOT, L"Access denied on new chat bot creation"},
       {CMD_UPDATE_CHAT_BOT, L"Access denied on chat bot update"},
       {CMD_DELETE_CHAT_BOT, L"Access denied on chat bot deletion"},
       {CMD_RENAME_CHAT_BOT, L"Access denied on chat bot rename"},
       {CMD_GET_CHAT_BOT_DRIVERS, L"Access denied on reading chat bot driver list"},
   };
   LoggedInClient &plain = connectAs(NewUser(L"plain"), SYSTEM_ACCESS_MANAGE_ACTIONS);
   for (const auto &r : refused)
   {
      AuditRecorder audit;
      EXPECT_EQ(plain.rcc(r.code, 0, Named(L"refused", L"TEST", "{}")), RCC_ACCESS_DENIED) << "code " << r.code;
      ASSERT_EQ(audit.records().size(), 1u) << "code " << r.code;
      EXPECT_EQ(AuditRecorder::line(*audit.last()), L"[SYSCFG] failure user " + std::to_wstring(plain.userId) + L": " + r.audit);
   }
   EXPECT_FALSE(IsNotificationChannelExists(L"refused"));
   EXPECT_FALSE(IsEventForwarderExists(L"refused"));
   EXPECT_FALSE(IsChatBotExists(L"refused"));
}

TEST_F(ChannelRequestTest, AChannelIsCheckedCreatedChangedRenamedClearedAndDeleted)
{
   LoggedInClient &c = configurator();
   AuditRecorder audit;
   EXPECT_EQ(c.rcc(CMD_ADD_NOTIFICATION_CHANNEL, 0, Named(L"", L"TEST")), RCC_INVALID_OBJECT_NAME);
   EXPECT_EQ(c.rcc(CMD_ADD_NOTIFICATION_CHANNEL, 0, Named(L"mail")), RCC_INVALID_DRIVER_NAME);
   EXPECT_TRUE(audit.records().empty()) << audit.dump();
   EXPECT_FALSE(IsNotificationChannelExists(L"mail"));

   EXPECT_EQ(c.rcc(CMD_ADD_NOTIFICATION_CHANNEL, 0, Named(L"mail", L"TEST", "Key=1")), RCC_SUCCESS);
   EXPECT_EQ(NotificationCode(c), static_cast<uint32_t>(NOTIFY_CHANNELS_CHANGED));
   EXPECT_TRUE(audit.contains(L"[SYSCFG] success user " + std::to_wstring(c.userId) + L": Created new notification channel mail"))
       << audit.dump();
   EXPECT_EQ(c.rcc(CMD_ADD_NOTIFICATION_CHANNEL, 0, Named(L"mail", L"TEST")), RCC_OBJECT_ALREADY_EXISTS);
   EXPECT_EQ(c.rcc(CMD_ADD_NOTIFICATION_CHANNEL, 0, Named(L"pager", L"TEST")), RCC_SUCCESS);

   std::unique_ptr<OVCPMessage> list = c.request(CMD_GET_NOTIFICATION_CHANNELS, 0);
   ASSERT_NE(list, nullptr);
   EXPECT_EQ(list->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(list->getFieldAsUInt32(VID_CHANNEL_COUNT), 2u);

   EXPECT_EQ(c.rcc(CMD_UPDATE_NOTIFICATION_CHANNEL, 0, Named(L"absent", L"TEST")), RCC_NO_SUCH_NOTIFICATION_CHANNEL);
   EXPECT_EQ(c.rcc(CMD_UPDATE_NOTIFICATION_CHANNEL, 0, Named(L"mail", L"TEST", "Key=2")), RCC_SUCCESS);
   char *configuration = GetNotificationChannelConfiguration(L"mail");
   EXPECT_STREQ(configuration, "Key=2");
   MemFree(configuration);
   EXPECT_TRUE(audit.contains(L"Updated configuration of notification channel mail")) << audit.dump();

   size_t before = audit.records().size();
   struct
   {
      const wchar_t *from;
      const wchar_t *to;
      uint32_t rcc;
   } refusedRenames[] = {
       {L"", L"other", RCC_INVALID_OBJECT_NAME},
       {L"mail", L"", RCC_INVALID_OBJECT_NAME},
       {L"absent", L"other", RCC_NO_SUCH_NOTIFICATION_CHANNEL},
       {L"mail", L"pager", RCC_OBJECT_ALREADY_EXISTS},
   };
   for (const auto &r : refusedRenames)
      EXPECT_EQ(c.rcc(CMD_RENAME_NOTIFICATION_CHANNEL, 0, Renamed(r.from, r.to)), r.rcc) << "\"" << r.from << "\" to \"" << r.to << "\"";
   EXPECT_EQ(c.rcc(CMD_CLEAR_NOTIFICATION_CHANNEL_QUEUE, 0, Named(L"absent")), RCC_NO_SUCH_NOTIFICATION_CHANNEL);
   EXPECT_EQ(audit.records().size(), before) << "refused requests are not audited: " << audit.dump();

   EXPECT_EQ(c.rcc(CMD_RENAME_NOTIFICATION_CHANNEL, 0, Renamed(L"mail", L"email")), RCC_SUCCESS);
   EXPECT_TRUE(IsNotificationChannelExists(L"email"));
   EXPECT_FALSE(IsNotificationChannelExists(L"mail"));
   EXPECT_TRUE(audit.contains(L"success user " + std::to_wstring(c.userId) + L": Notification channel mail renamed to email"));
   EXPECT_EQ(c.rcc(CMD_CLEAR_NOTIFICATION_CHANNEL_QUEUE, 0, Named(L"email")), RCC_SUCCESS);
   EXPECT_TRUE(audit.contains(L"Cleared notification channel \"email\" queue"));

   uint32_t actionId = 0;
   ASSERT_EQ(CreateAction(L"uses email", &actionId), RCC_SUCCESS);
   OVCPMessage action;
   action.setField(VID_ACTION_ID, actionId);
   action.setField(VID_ACTION_NAME, L"uses email");
   action.setField(VID_ACTION_TYPE, static_cast<uint16_t>(ACTION_NOTIFICATION));
   action.setField(VID_CHANNEL_NAME, L"email");
   ASSERT_EQ(UpdateActionFromMessage(action), RCC_SUCCESS);
   EXPECT_EQ(c.rcc(CMD_REMOVE_NOTIFICATION_CHANNEL, 0, Named(L"email")), RCC_CHANNEL_IN_USE);
   EXPECT_TRUE(IsNotificationChannelExists(L"email"));
   EXPECT_EQ(DeleteAction(actionId), RCC_SUCCESS);

   for (const wchar_t *name : {L"email", L"pager"})
      EXPECT_EQ(c.rcc(CMD_REMOVE_NOTIFICATION_CHANNEL, 0, Named(name)), RCC_SUCCESS) << name;
   EXPECT_FALSE(IsNotificationChannelExists(L"email"));
   EXPECT_TRUE(audit.contains(L"Notification channel pager deleted"));
   EXPECT_EQ(c.rcc(CMD_REMOVE_NOTIFICATION_CHANNEL, 0, Named(L"email")), RCC_NO_SUCH_NOTIFICATION_CHANNEL);
}

TEST_F(ChannelRequestTest, AForwarderTakesJsonAndIsCheckedRenamedAndDeleted)
{
   LoggedInClient &c = configurator();
   AuditRecorder audit;
   EXPECT_EQ(c.rcc(CMD_ADD_EVENT_FORWARDER, 0, Named(L"", L"isc")), RCC_INVALID_OBJECT_NAME);
   EXPECT_EQ(c.rcc(CMD_ADD_EVENT_FORWARDER, 0, Named(L"peer")), RCC_INVALID_DRIVER_NAME);
   EXPECT_EQ(c.rcc(CMD_ADD_EVENT_FORWARDER, 0, Named(L"peer", L"isc", "{not json")), RCC_INVALID_ARGUMENT);
   EXPECT_FALSE(IsEventForwarderExists(L"peer"));
   EXPECT_TRUE(audit.records().empty()) << audit.dump();

   EXPECT_EQ(c.rcc(CMD_ADD_EVENT_FORWARDER, 0, Named(L"peer", L"isc", R"({"hostname":"127.0.0.1"})")), RCC_SUCCESS);
   EXPECT_EQ(NotificationCode(c), static_cast<uint32_t>(NOTIFY_EVENT_FORWARDERS_CHANGED));
   EXPECT_EQ(c.rcc(CMD_ADD_EVENT_FORWARDER, 0, Named(L"peer", L"isc")), RCC_OBJECT_ALREADY_EXISTS);
   EXPECT_EQ(c.rcc(CMD_ADD_EVENT_FORWARDER, 0, Named(L"trap", L"snmptrap")), RCC_SUCCESS);
   json_t *stored = GetEventForwarderByName(L"peer", true);
   ASSERT_NE(stored, nullptr);
   EXPECT_STREQ(json_string_value(json_object_get(json_object_get(stored, "configuration"), "hostname")), "127.0.0.1");
   json_decref(stored);

   EXPECT_EQ(c.rcc(CMD_UPDATE_EVENT_FORWARDER, 0, Named(L"absent", L"isc")), RCC_NO_SUCH_NOTIFICATION_CHANNEL);
   EXPECT_EQ(c.rcc(CMD_UPDATE_EVENT_FORWARDER, 0, Named(L"peer", L"isc", R"({"hostname":"::1"})")), RCC_SUCCESS);
   EXPECT_TRUE(audit.contains(L"Updated configuration of event forwarder peer")) << audit.dump();

   size_t before = audit.records().size();
   EXPECT_EQ(c.rcc(CMD_RENAME_EVENT_FORWARDER, 0, Renamed(L"peer", L"trap")), RCC_OBJECT_ALREADY_EXISTS);
   EXPECT_EQ(c.rcc(CMD_RENAME_EVENT_FORWARDER, 0, Renamed(L"peer", L"")), RCC_INVALID_OBJECT_NAME);
   EXPECT_EQ(c.rcc(CMD_RENAME_EVENT_FORWARDER, 0, Renamed(L"absent", L"x")), RCC_NO_SUCH_NOTIFICATION_CHANNEL);
   EXPECT_EQ(audit.records().size(), before) << audit.dump();
   EXPECT_EQ(c.rcc(CMD_RENAME_EVENT_FORWARDER, 0, Renamed(L"peer", L"upstream")), RCC_SUCCESS);
   EXPECT_TRUE(IsEventForwarderExists(L"upstream"));
   EXPECT_TRUE(audit.contains(L"success user " + std::to_wstring(c.userId) + L": Event forwarder peer renamed to upstream"));

   for (const wchar_t *name : {L"upstream", L"trap"})
      EXPECT_EQ(c.rcc(CMD_REMOVE_EVENT_FORWARDER, 0, Named(name)), RCC_SUCCESS) << name;
   EXPECT_TRUE(audit.contains(L"Event forwarder trap deleted"));
   EXPECT_EQ(c.rcc(CMD_REMOVE_EVENT_FORWARDER, 0, Named(L"trap")), RCC_NO_SUCH_NOTIFICATION_CHANNEL);
}

// The client's list shows secrets masked; the update a client sends back
// with the masks keeps them and leaves the driver be, another value
// replaces them.
TEST_F(ChannelRequestTest, AForwarderSecretIsListedMaskedAndKeptWhenWrittenBackMasked)
{
   LoggedInClient &c = configurator();
   const char *configuration =
       R"({"hostname":"127.0.0.1","version":"3","userName":"trapper","authPassword":"auth-pw","privPassword":"priv-pw"})";
   ASSERT_EQ(c.rcc(CMD_ADD_EVENT_FORWARDER, 0, Named(L"trap-v3", L"snmptrap", configuration)), RCC_SUCCESS);
   auto listed = [&c]() -> std::string
   {
      std::unique_ptr<OVCPMessage> list = c.request(CMD_GET_EVENT_FORWARDERS, 0);
      if (list == nullptr)
         return "<no reply>";
      for (int32_t i = 0; i < list->getFieldAsInt32(VID_CHANNEL_COUNT); i++)
      {
         if (Text(*list, VID_LIST_BASE + 20 * i) == L"trap-v3")
            return WideToUTF8(Text(*list, VID_LIST_BASE + 20 * i + 3).c_str());
      }
      return "<not listed>";
   };
   auto row = []() { return WideToUTF8(QueryValue(L"SELECT configuration FROM event_forwarders WHERE name='trap-v3'").c_str()); };
   auto stored = [&row]() { return ForwarderConfigurationFromStore(row().c_str()); };
   auto sendStatus = []()
   {
      json_t *json = GetEventForwarderByName(L"trap-v3", false);
      json_int_t status = json_integer_value(json_object_get(json, "sendStatus"));
      json_decref(json);
      return status;
   };

   std::string shown = listed();
   for (const char *secret : {"auth-pw", "priv-pw"})
      EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
   EXPECT_NE(shown.find(R"("authPassword":"********")"), std::string::npos) << shown;
   EXPECT_NE(shown.find(R"("userName":"trapper")"), std::string::npos) << shown;

   EXPECT_EQ(c.rcc(CMD_UPDATE_EVENT_FORWARDER, 0, Named(L"trap-v3", L"snmptrap", shown.c_str())), RCC_SUCCESS);
   json_t *expected = json_loads(configuration, 0, nullptr);
   json_t *kept = stored();
   EXPECT_TRUE(json_equal(kept, expected)) << row();
   EXPECT_EQ(row().find("auth-pw"), std::string::npos) << row();
   json_decref(kept);
   json_decref(expected);
   EXPECT_EQ(sendStatus(), 0) << "a new driver would have set the status";

   std::string changed = shown;
   changed.replace(changed.find(R"("authPassword":"********")"), strlen(R"("authPassword":"********")"), R"("authPassword":"new-pw")");
   EXPECT_EQ(c.rcc(CMD_UPDATE_EVENT_FORWARDER, 0, Named(L"trap-v3", L"snmptrap", changed.c_str())), RCC_SUCCESS);
   json_t *replaced = stored();
   EXPECT_STREQ(json_string_value(json_object_get(replaced, "authPassword")), "new-pw");
   EXPECT_STREQ(json_string_value(json_object_get(replaced, "privPassword")), "priv-pw");
   json_decref(replaced);
   EXPECT_NE(sendStatus(), 0);
   EXPECT_EQ(listed().find("new-pw"), std::string::npos);
   EXPECT_EQ(c.rcc(CMD_REMOVE_EVENT_FORWARDER, 0, Named(L"trap-v3")), RCC_SUCCESS);
}

TEST_F(ChannelRequestTest, AChatBotKeepsItsSettingsAndMappingsThroughTheStore)
{
   LoggedInClient &c = configurator();
   AuditRecorder audit;
   auto bot = [](const wchar_t *name, const wchar_t *driver, uint32_t timeout)
   {
      return [=](OVCPMessage &msg)
      {
         Named(name, driver, "Token=t")(msg);
         msg.setField(VID_TIMEOUT, timeout);
         msg.setFieldFromUtf8String(VID_MODEL_SLOT, "fast");
         msg.setField(VID_NUM_RECORDS, static_cast<uint32_t>(2));
         msg.setFieldFromUtf8String(VID_LIST_BASE, "@al\xc3\xaf"
                                                   "ce");
         msg.setField(VID_LIST_BASE + 1, static_cast<uint32_t>(7));
         msg.setFieldFromUtf8String(VID_LIST_BASE + 2, "@bob");
         msg.setField(VID_LIST_BASE + 3, static_cast<uint32_t>(8));
      };
   };
   EXPECT_EQ(c.rcc(CMD_CREATE_CHAT_BOT, 0, bot(L"", L"Chat", 0)), RCC_INVALID_CHAT_BOT_NAME);
   EXPECT_EQ(c.rcc(CMD_CREATE_CHAT_BOT, 0, bot(L"helper", L"", 0)), RCC_INVALID_DRIVER_NAME);
   EXPECT_EQ(c.rcc(CMD_ADD_NOTIFICATION_CHANNEL, 0, Named(L"taken", L"TEST")), RCC_SUCCESS);
   EXPECT_EQ(c.rcc(CMD_CREATE_CHAT_BOT, 0, bot(L"taken", L"Chat", 0)), RCC_INVALID_2FA_METHOD_NAME) << "channels and bots share names";
   EXPECT_EQ(c.rcc(CMD_CREATE_CHAT_BOT, 0, bot(L"helper", L"Chat", 0)), RCC_SUCCESS);
   EXPECT_EQ(c.rcc(CMD_CREATE_CHAT_BOT, 0, bot(L"helper", L"Chat", 0)), RCC_INVALID_2FA_METHOD_NAME);
   EXPECT_EQ(c.rcc(CMD_ADD_NOTIFICATION_CHANNEL, 0, Named(L"helper", L"TEST")), RCC_OBJECT_ALREADY_EXISTS);
   EXPECT_TRUE(audit.contains(L"Created new chat bot helper")) << audit.dump();
   EXPECT_EQ(c.rcc(CMD_UPDATE_CHAT_BOT, 0, bot(L"absent", L"Chat", 60)), RCC_NO_SUCH_NOTIFICATION_CHANNEL);
   EXPECT_EQ(c.rcc(CMD_UPDATE_CHAT_BOT, 0, bot(L"helper", L"Chat", 60)), RCC_SUCCESS);
   EXPECT_TRUE(audit.contains(L"Updated configuration of chat bot helper"));
   EXPECT_EQ(c.rcc(CMD_RENAME_CHAT_BOT, 0, Renamed(L"helper", L"taken")), RCC_INVALID_2FA_METHOD_NAME);
   EXPECT_EQ(c.rcc(CMD_RENAME_CHAT_BOT, 0, Renamed(L"helper", L"assistant")), RCC_SUCCESS);
   EXPECT_TRUE(audit.contains(L"success user " + std::to_wstring(c.userId) + L": Chat bot helper renamed to assistant"));

   ShutdownChatBots();
   LoadChatBots();
   std::unique_ptr<OVCPMessage> list = c.request(CMD_GET_CHAT_BOTS, 0);
   ASSERT_NE(list, nullptr);
   ASSERT_EQ(list->getFieldAsUInt32(VID_NUM_ELEMENTS), 1u) << "the renamed bot came back from the store";
   EXPECT_EQ(Text(*list, VID_LIST_BASE), L"assistant");
   EXPECT_EQ(Text(*list, VID_LIST_BASE + 2), L"Chat");
   EXPECT_EQ(Text(*list, VID_LIST_BASE + 3), L"Token=t");
   EXPECT_EQ(list->getFieldAsUInt32(VID_LIST_BASE + 6), 60u);
   EXPECT_EQ(Text(*list, VID_LIST_BASE + 7), L"fast");
   ASSERT_EQ(list->getFieldAsUInt32(VID_LIST_BASE + 11), 2u);
   EXPECT_EQ(Text(*list, VID_LIST_BASE + 12), L"@al\u00efce");
   EXPECT_EQ(list->getFieldAsUInt32(VID_LIST_BASE + 13), 7u);
   EXPECT_EQ(Text(*list, VID_LIST_BASE + 14), L"@bob");
   EXPECT_EQ(list->getFieldAsUInt32(VID_LIST_BASE + 15), 8u);

   EXPECT_EQ(c.rcc(CMD_DELETE_CHAT_BOT, 0, Named(L"assistant")), RCC_SUCCESS);
   EXPECT_TRUE(audit.contains(L"Chat bot assistant deleted"));
   EXPECT_EQ(c.rcc(CMD_DELETE_CHAT_BOT, 0, Named(L"assistant")), RCC_NO_SUCH_NOTIFICATION_CHANNEL);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM chat_bot_users"), L"0");
   EXPECT_EQ(c.rcc(CMD_REMOVE_NOTIFICATION_CHANNEL, 0, Named(L"taken")), RCC_SUCCESS);
}

TEST_F(ChannelRequestTest, ARenameTheStoreRefusesIsAuditedAsAFailureAndRenamesNothing)
{
   LoggedInClient &c = configurator();
   for (const Registry &r : REGISTRIES)
   {
      ASSERT_EQ(c.rcc(r.create, 0, Named(L"first", L"isc")), RCC_SUCCESS) << r.table;
      std::wstring table = r.table;
      ExecuteSQL((L"ALTER TABLE " + table + L" RENAME TO " + table + L"_away").c_str());
      AuditRecorder audit;
      EXPECT_EQ(c.rcc(r.rename, 0, Renamed(L"first", L"second")), RCC_DB_FAILURE) << r.table;
      ExecuteSQL((L"ALTER TABLE " + table + L"_away RENAME TO " + table).c_str());
      ASSERT_EQ(audit.records().size(), 1u) << r.table;
      EXPECT_EQ(AuditRecorder::line(*audit.last()),
                L"[SYSCFG] failure user " + std::to_wstring(c.userId) + L": " + r.kind + L" first renamed to second");
      EXPECT_TRUE(r.exists(L"first")) << r.table;
      EXPECT_FALSE(r.exists(L"second")) << r.table;
      EXPECT_EQ(c.rcc(r.remove, 0, Named(L"first")), RCC_SUCCESS) << r.table;
   }
}

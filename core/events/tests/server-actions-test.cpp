// Server actions on a database made by the creation script: 300 actions
// read back from the table, the client messages, JSON and export records,
// name rules, refused writes that must leave memory as it was, and channel
// and forwarder renames.
#include "json-dump.h"
#include "registry-test-support.h"

#include <ovcore-events-actions.h>
#include <ovcore-events-import.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
struct ActionFields
{
   std::wstring name;
   int32_t type;
   bool disabled;
   bool markdown;
   bool geolocation;
   std::wstring recipient;
   std::wstring subject;
   bool hasData;
   std::wstring data;
   std::wstring channel;
};

// Varied fields for action i: every type with an unknown one, flags in
// every mix, missing and long data, texts beyond their limits.
ActionFields FieldsOf(int i)
{
   ActionFields f;
   f.name = L"Action " + std::to_wstring(i) + ((i % 7 == 0) ? L" \u00fcber \u2713" : L"");
   if (i == 2)
      f.name = std::wstring(70, L'N');
   f.type = i % 7;
   f.disabled = (i % 2) != 0;
   f.markdown = (i % 3) == 0;
   f.geolocation = (i % 5) == 0;
   f.recipient = (i == 1) ? std::wstring(300, L'r') : ((i % 4 == 0) ? L"" : L"@node-" + std::to_wstring(i));
   f.subject = L"Subject %n \u2709 " + std::to_wstring(i);
   f.hasData = (i % 6) != 0;
   f.data = (i % 6 == 1) ? std::wstring(5000, L'd') : L"run --id=" + std::to_wstring(i) + L" 'quoted' \"double\"";
   f.channel = (i == 3) ? std::wstring(70, L'c') : L"channel-" + std::to_wstring(i % 10);
   return f;
}

OVCPMessage UpdateRequest(uint32_t id, const ActionFields &f)
{
   OVCPMessage msg;
   msg.setField(VID_ACTION_ID, id);
   msg.setField(VID_ACTION_NAME, f.name.c_str());
   msg.setField(VID_ACTION_TYPE, static_cast<uint16_t>(f.type));
   msg.setField(VID_IS_DISABLED, static_cast<uint16_t>(f.disabled));
   msg.setField(VID_IS_MARKDOWN, static_cast<uint16_t>(f.markdown));
   msg.setField(VID_SEND_GEOLOCATION, static_cast<uint16_t>(f.geolocation));
   msg.setField(VID_RCPT_ADDR, f.recipient.c_str());
   msg.setField(VID_EMAIL_SUBJECT, f.subject.c_str());
   if (f.hasData)
      msg.setField(VID_ACTION_DATA, f.data.c_str());
   msg.setField(VID_CHANNEL_NAME, f.channel.c_str());
   return msg;
}

std::string Utf8(const std::wstring &text, size_t limit)
{
   return Narrow(text.substr(0, limit).c_str());
}

// The live JSON form as the documentation gives it, built apart from the code.
std::string ExpectedJson(uint32_t id, const ActionFields &f)
{
   static const char *const descriptions[] = {"execute command on server",
                                              "execute command on remote node via agent",
                                              "execute command on remote node via SSH",
                                              "send notification",
                                              "forward event to another server",
                                              "execute server-side script",
                                              ""};
   static const char *const dataKeys[] = {"command", "command", "command", "message", "data", "scriptName", "data"};
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(id));
   json_object_set_new(json, "guid", json_string(Narrow(GetActionGUID(id).toString().cstr()).c_str()));
   json_object_set_new(json, "name", json_string(Utf8(f.name, 63).c_str()));
   json_object_set_new(json, "type", json_integer(f.type));
   json_object_set_new(json, "typeDescription", json_string(descriptions[f.type]));
   json_object_set_new(json, "isDisabled", json_boolean(f.disabled));
   json_object_set_new(json, "isMarkdown", json_boolean(f.markdown));
   json_object_set_new(json, "sendGeoLocation", json_boolean(f.geolocation));
   json_object_set_new(json, "recipientAddress", json_string(Utf8(f.recipient, 255).c_str()));
   json_object_set_new(json, "emailSubject", json_string(Utf8(f.subject, 255).c_str()));
   json_object_set_new(json, dataKeys[f.type], json_string(f.hasData ? Narrow(f.data.c_str()).c_str() : ""));
   json_object_set_new(json, "notificationChannelName", json_string(Utf8(f.channel, 63).c_str()));
   return Dump(json);
}

std::vector<std::string> KeysInOrder(json_t *json)
{
   std::vector<std::string> keys;
   for (void *it = json_object_iter(json); it != nullptr; it = json_object_iter_next(json, it))
      keys.push_back(json_object_iter_key(it));
   json_decref(json);
   return keys;
}

// The JSON form without what differs between two records of the same fields.
std::string WithoutIdentity(json_t *json, bool keepGuid = false)
{
   json_object_del(json, "id");
   if (!keepGuid)
      json_object_del(json, "guid");
   return Dump(json);
}

uint32_t CreateNamed(const wchar_t *name)
{
   uint32_t id = 0;
   EXPECT_EQ(CreateAction(name, &id), RCC_SUCCESS) << Narrow(name);
   return id;
}

uint32_t ModifyFromJson(uint32_t id, const char *text, std::string *oldValue = nullptr, std::string *newValue = nullptr)
{
   json_t *json = json_loads(text, 0, nullptr);
   json_t *before = nullptr;
   json_t *after = nullptr;
   uint32_t rcc = ModifyActionFromJson(id, json, &before, &after);
   json_decref(json);
   EXPECT_EQ(before == nullptr, rcc != RCC_SUCCESS) << text;
   EXPECT_EQ(after == nullptr, rcc != RCC_SUCCESS) << text;
   std::string beforeText = Dump(before);
   std::string afterText = Dump(after);
   if (oldValue != nullptr)
      *oldValue = beforeText;
   if (newValue != nullptr)
      *newValue = afterText;
   return rcc;
}

std::wstring StoredColumn(const wchar_t *column, uint32_t id)
{
   return QueryValue((std::wstring(L"SELECT ") + column + L" FROM actions WHERE action_id=" + std::to_wstring(id)).c_str());
}

using ServerActions = EmptyActionRegistry;

TEST_F(ServerActions, ThreeHundredActionsRoundTripThroughTableMessagesJsonAndExport)
{
   constexpr int COUNT = 300;
   std::map<uint32_t, ActionFields> fields;
   for (int i = 0; i < COUNT; i++)
   {
      ActionFields f = FieldsOf(i);
      uint32_t id = CreateNamed(f.name.c_str());
      ASSERT_NE(id, 0u);
      ASSERT_EQ(UpdateActionFromMessage(UpdateRequest(id, f)), RCC_SUCCESS) << i;
      fields[id] = f;
   }
   EXPECT_EQ(m_client.actionNotices().size(), 2u * COUNT);

   std::map<uint32_t, std::string> live;
   for (const auto &entry : fields)
   {
      live[entry.first] = Dump(GetActionById(entry.first));
      EXPECT_EQ(live[entry.first], ExpectedJson(entry.first, entry.second)) << Narrow(entry.second.name.c_str());
   }
   for (uint32_t id : {fields.begin()->first, std::next(fields.begin(), 3)->first, std::next(fields.begin(), 5)->first})
   {
      const char *dataKey = (fields[id].type == 3) ? "message" : (fields[id].type == 5) ? "scriptName" : "command";
      EXPECT_EQ(KeysInOrder(GetActionById(id)),
                (std::vector<std::string>{"id", "guid", "name", "type", "typeDescription", "isDisabled", "isMarkdown", "sendGeoLocation",
                                          "recipientAddress", "emailSubject", dataKey, "notificationChannelName"}));
   }
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM actions WHERE action_data IS NULL"), std::to_wstring(COUNT / 6));

   ShutdownActions();
   ASSERT_TRUE(InitActions());
   for (const auto &entry : live)
      EXPECT_EQ(Dump(GetActionById(entry.first)), entry.second) << "read back from the table";

   // Each record sent to a client, applied to another action, gives that
   // action the same fields.
   uint32_t target = CreateNamed(L"Target");
   m_client.clear();
   SendActionsToClient([this](const OVCPMessage &msg) { m_client.sendMessage(msg); }, 77);
   std::vector<std::shared_ptr<OVCPMessage>> sent = m_client.messages();
   ASSERT_EQ(sent.size(), static_cast<size_t>(COUNT + 2));
   for (const std::shared_ptr<OVCPMessage> &msg : sent)
   {
      EXPECT_EQ(msg->getCode(), CMD_ACTION_DATA);
      EXPECT_EQ(msg->getId(), 77u);
   }
   EXPECT_EQ(sent.back()->getFieldAsUInt32(VID_ACTION_ID), 0u);
   EXPECT_EQ(sent.back()->getFieldCount(), 1u);
   sent.pop_back();
   size_t applied = 0;
   for (const std::shared_ptr<OVCPMessage> &msg : sent)
   {
      uint32_t id = msg->getFieldAsUInt32(VID_ACTION_ID);
      if (id == target)
         continue;
      EXPECT_EQ(msg->getFieldAsGUID(VID_GUID), GetActionGUID(id));
      msg->setField(VID_ACTION_ID, target);
      ASSERT_EQ(UpdateActionFromMessage(*msg), RCC_SUCCESS);
      json_t *source = json_loads(live[id].c_str(), 0, nullptr);
      EXPECT_EQ(WithoutIdentity(GetActionById(target)), WithoutIdentity(source)) << Narrow(fields[id].name.c_str());
      applied++;
   }
   EXPECT_EQ(applied, static_cast<size_t>(COUNT));
   ASSERT_EQ(DeleteAction(target), RCC_SUCCESS);

   // Exported, deleted and imported again: the same actions under new
   // identifiers, found by their GUIDs, after a reload too.
   std::vector<json_t *> exported;
   for (const auto &entry : live)
      exported.push_back(CreateActionExportRecord(entry.first));
   for (const auto &entry : live)
      ASSERT_EQ(DeleteAction(entry.first), RCC_SUCCESS);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM actions"), L"0");
   ImportContext context;
   for (json_t *record : exported)
   {
      EXPECT_TRUE(ImportAction(record, false, &context));
      json_decref(record);
   }
   EXPECT_EQ(context.getLog().length(), 0u) << Narrow(context.getLog().cstr());
   ShutdownActions();
   ASSERT_TRUE(InitActions());
   for (const auto &entry : live)
   {
      json_t *original = json_loads(entry.second.c_str(), 0, nullptr);
      uint32_t imported = FindActionByGUID(uuid::parseA(json_string_value(json_object_get(original, "guid"))));
      ASSERT_NE(imported, 0u);
      EXPECT_NE(imported, entry.first);
      EXPECT_EQ(WithoutIdentity(GetActionById(imported), true), WithoutIdentity(original, true));
   }
}

TEST_F(ServerActions, NamesStayUniqueIgnoringCaseAndJsonChangesTakeOnlyFittingMembers)
{
   uint32_t id = CreateNamed(L"Mail Admin");
   uint32_t other = CreateNamed(L"Page Admin");
   uint32_t unused = 0;
   EXPECT_EQ(CreateAction(L"MAIL admin", &unused), RCC_OBJECT_ALREADY_EXISTS);
   EXPECT_EQ(unused, 0u);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM actions"), L"2");
   std::shared_ptr<Action> created = GetAction(id);
   EXPECT_TRUE(created->isDisabled) << "a new action waits to be enabled";
   EXPECT_EQ(created->type, ACTION_EXEC);
   EXPECT_TRUE(created->data.isNull());

   const std::string longText(300, 'x');
   const std::string subjectChange = R"({"emailSubject": ")" + longText + R"(", "notificationChannelName": ")" + longText + R"("})";
   struct
   {
      const char *change;
      uint32_t rcc;
      const wchar_t *column;
      const wchar_t *stored;
   } cases[] = {
       {R"({"name": "mail admin"})", RCC_OBJECT_ALREADY_EXISTS, L"action_name", L"Mail Admin"},
       {R"({"name": "PAGE ADMIN"})", RCC_OBJECT_ALREADY_EXISTS, L"action_name", L"Mail Admin"},
       {R"({"name": "Mail Admin", "type": 3})", RCC_SUCCESS, L"action_type", L"3"},
       {R"({"type": "4"})", RCC_SUCCESS, L"action_type", L"3"},
       {R"({"type": 6, "data": "never stored"})", RCC_INVALID_ARGUMENT, L"action_type", L"3"},
       {R"({"type": -1})", RCC_INVALID_ARGUMENT, L"action_type", L"3"},
       {R"({"isDisabled": 0})", RCC_SUCCESS, L"is_disabled", L"1"},
       {R"({"isDisabled": false, "isMarkdown": true})", RCC_SUCCESS, L"is_disabled", L"0"},
       {R"({"data": "Alarm on %n", "recipientAddress": 5})", RCC_SUCCESS, L"action_data", L"Alarm on %n"},
       {subjectChange.c_str(), RCC_SUCCESS, L"length(email_subject)", L"255"},
       {subjectChange.c_str(), RCC_SUCCESS, L"length(channel_name)", L"63"},
       {R"({"name": "Mail Administrator"})", RCC_SUCCESS, L"action_name", L"Mail Administrator"},
   };
   for (const auto &c : cases)
   {
      std::string before = Dump(GetActionById(id));
      std::string oldValue, newValue;
      EXPECT_EQ(ModifyFromJson(id, c.change, &oldValue, &newValue), c.rcc) << c.change;
      EXPECT_EQ(StoredColumn(c.column, id), c.stored) << c.change;
      EXPECT_EQ(Dump(GetActionById(id)), (c.rcc == RCC_SUCCESS) ? newValue : before) << c.change;
      EXPECT_EQ(oldValue, (c.rcc == RCC_SUCCESS) ? before : "null") << c.change;
   }
   EXPECT_TRUE(GetAction(id)->isMarkdown);
   EXPECT_EQ(created->type, ACTION_EXEC) << "a holder keeps the record it got";

   OVCPMessage rename = UpdateRequest(other, FieldsOf(10));
   rename.setField(VID_ACTION_NAME, L"Mail Administrator");
   EXPECT_EQ(UpdateActionFromMessage(rename), RCC_SUCCESS) << "client updates do not check names";
   EXPECT_EQ(GetActionName(other), String(L"Mail Administrator"));

   std::string untouched;
   EXPECT_EQ(ModifyFromJson(4242, R"({"type": 1})", &untouched), RCC_INVALID_ACTION_ID);
   rename.setField(VID_ACTION_ID, 4242u);
   EXPECT_EQ(UpdateActionFromMessage(rename), RCC_INVALID_ACTION_ID);
   EXPECT_EQ(DeleteAction(4242), RCC_INVALID_ACTION_ID);

   m_client.clear();
   ASSERT_EQ(DeleteAction(id), RCC_SUCCESS);
   EXPECT_EQ(m_client.actionNotices(), (std::vector<ActionNotice>{{ACTION_DELETED, id, L"Mail Administrator"}}));
   EXPECT_EQ(StoredColumn(L"action_name", id), L"<none>");
   EXPECT_FALSE(IsValidActionId(id));
   EXPECT_TRUE(GetActionGUID(id).isNull());
   EXPECT_TRUE(GetActionName(id).isEmpty());
   EXPECT_EQ(GetActionById(id), nullptr);
   EXPECT_EQ(CreateActionExportRecord(id), nullptr);
   EXPECT_EQ(FindActionByGUID(uuid::generate()), 0u);
   EXPECT_EQ(FindActionByGUID(GetActionGUID(other)), other);
}

TEST_F(ServerActions, RefusedWritesLeaveTheRegistryAsItWas)
{
   uint32_t id = CreateNamed(L"Kept");
   std::string kept = Dump(GetActionById(id));
   const uuid guid = uuid::generate();
   m_client.clear();
   {
      RefusedValue refused(L"actions", L"action_name", L"'Refused'");
      uint32_t newId = 0;
      EXPECT_EQ(CreateAction(L"Refused", &newId), RCC_DB_FAILURE);
      EXPECT_EQ(newId, 0u);

      OVCPMessage rename = UpdateRequest(id, FieldsOf(4));
      rename.setField(VID_ACTION_NAME, L"Refused");
      EXPECT_EQ(UpdateActionFromMessage(rename), RCC_DB_FAILURE);
      EXPECT_EQ(ModifyFromJson(id, R"({"name": "Refused", "type": 2})"), RCC_DB_FAILURE);

      ImportContext context;
      json_t *record = json_pack("{s:s, s:s, s:i}", "name", "Refused", "guid", Narrow(guid.toString().cstr()).c_str(), "type", 3);
      EXPECT_FALSE(ImportAction(record, false, &context));
      json_decref(record);
      EXPECT_NE(std::wstring(context.getLog().cstr()).find(L"[ERROR] "), std::wstring::npos) << Narrow(context.getLog().cstr());
   }
   {
      RefusedDeletion refused(L"actions");
      EXPECT_EQ(DeleteAction(id), RCC_DB_FAILURE);
   }
   json_t *list = GetActions();
   EXPECT_EQ(json_array_size(list), 1u) << "no refused action entered memory";
   json_decref(list);
   EXPECT_EQ(Dump(GetActionById(id)), kept);
   EXPECT_EQ(FindActionByGUID(guid), 0u);
   EXPECT_TRUE(m_client.actionNotices().empty());
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM actions"), L"1");
   EXPECT_EQ(StoredColumn(L"action_name", id), L"Kept");

   {
      TableAway away(L"actions");
      EXPECT_FALSE(InitActions());
   }
   EXPECT_EQ(Dump(GetActionById(id)), kept) << "a failed load keeps the registry";
}

TEST_F(ServerActions, ChannelAndForwarderRenamesChangeOnlyTheirTypeInMemory)
{
   auto make = [](const wchar_t *name, int type, const wchar_t *channel)
   {
      uint32_t id = CreateNamed(name);
      ActionFields f = FieldsOf(0);
      f.name = name;
      f.type = type;
      f.channel = channel;
      EXPECT_EQ(UpdateActionFromMessage(UpdateRequest(id, f)), RCC_SUCCESS);
      return id;
   };
   uint32_t notification = make(L"Notify", ACTION_NOTIFICATION, L"Mail");
   uint32_t forward = make(L"Forward", ACTION_FORWARD_EVENT, L"Mail");
   uint32_t command = make(L"Command", ACTION_EXEC, L"Mail");
   make(L"Other channel", ACTION_NOTIFICATION, L"Mailbox");

   m_client.clear();
   UpdateChannelNameInActions(L"Mail", L"SMTP");
   EXPECT_EQ(m_client.actionNotices(), (std::vector<ActionNotice>{{ACTION_MODIFIED, notification, L"Notify"}}));
   EXPECT_STREQ(GetAction(notification)->channelName, L"SMTP");
   EXPECT_EQ(StoredColumn(L"channel_name", notification), L"Mail") << "the caller writes the column";
   EXPECT_TRUE(CheckChannelIsUsedInAction(L"Mail")) << "a forwarder or stale channel name counts";
   EXPECT_TRUE(CheckForwarderIsUsedInAction(L"Mail"));

   UpdateForwarderNameInActions(L"Mail", L"Peer server");
   EXPECT_STREQ(GetAction(forward)->channelName, L"Peer server");
   EXPECT_STREQ(GetAction(command)->channelName, L"Mail");
   EXPECT_FALSE(CheckForwarderIsUsedInAction(L"Mail"));
   EXPECT_TRUE(CheckChannelIsUsedInAction(L"Mail"));
   EXPECT_TRUE(CheckChannelIsUsedInAction(L"Peer server"));
   EXPECT_FALSE(CheckForwarderIsUsedInAction(L"SMTP"));

   ShutdownActions();
   m_client.clear();
   SendActionsToClient([this](const OVCPMessage &msg) { m_client.sendMessage(msg); }, 5);
   ASSERT_EQ(m_client.messages().size(), 1u) << "an empty registry sends only the end marker";
   EXPECT_EQ(m_client.messages()[0]->getFieldAsUInt32(VID_ACTION_ID), 0u);
}
} // namespace

// The configuration import of actions from XML and from export records:
// found again by GUID (kept or overwritten), refused under a name in use,
// and the fields each form reads.
#include "json-dump.h"
#include "registry-test-support.h"

#include <ovcore-events-actions.h>
#include <ovcore-events-import.h>

#include <ovconfig.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
bool ImportXml(const std::string &body, bool overwrite, ImportContext *context)
{
   std::string xml = "<action>" + body + "</action>";
   Config config;
   EXPECT_TRUE(config.loadXmlConfigFromMemory(xml.c_str(), xml.size(), nullptr, "action", true)) << xml;
   return ImportAction(*config.getEntry(L"/"), overwrite, context);
}

bool ImportJson(const char *text, bool overwrite, ImportContext *context)
{
   json_t *json = json_loads(text, 0, nullptr);
   EXPECT_NE(json, nullptr) << text;
   bool imported = ImportAction(json, overwrite, context);
   json_decref(json);
   return imported;
}

std::string Log(const ImportContext &context)
{
   return Narrow(context.getLog().cstr());
}

using ActionImport = EmptyActionRegistry;

constexpr const char *GUID = "7a3e4c1d-2b5f-4e8a-9c0d-1f2e3d4c5b6a";

TEST_F(ActionImport, XmlMakesEnabledActionsAndFindsThemAgainByGuid)
{
   ImportContext context;
   ASSERT_TRUE(ImportXml(std::string("<guid>") + GUID +
                             "</guid><name>Page on-call</name><type>3</type><emailSubject>Down: %n</emailSubject>"
                             "<recipientAddress>oncall</recipientAddress><channelName>SMS</channelName><isMarkdown>true</isMarkdown>"
                             "<data>%m</data><isDisabled>true</isDisabled>",
                         false, &context));
   uint32_t id = FindActionByGUID(uuid::parseA(GUID));
   ASSERT_NE(id, 0u);
   std::shared_ptr<Action> imported = GetAction(id);
   EXPECT_FALSE(imported->isDisabled) << "XML carries no disabled flag";
   EXPECT_EQ(imported->type, ACTION_NOTIFICATION);
   EXPECT_STREQ(imported->emailSubject, L"Down: %n");
   EXPECT_STREQ(imported->rcptAddr, L"oncall");
   EXPECT_STREQ(imported->channelName, L"SMS");
   EXPECT_TRUE(imported->isMarkdown);
   EXPECT_FALSE(imported->sendGeolocation);
   EXPECT_STREQ(imported->data.cstr(), L"%m");
   EXPECT_EQ(m_client.actionNotices(), (std::vector<ActionNotice>{{ACTION_CREATED, id, L"Page on-call"}}));

   json_t *disable = json_pack("{s:b}", "isDisabled", 1);
   json_t *before = nullptr;
   json_t *after = nullptr;
   ASSERT_EQ(ModifyActionFromJson(id, disable, &before, &after), RCC_SUCCESS);
   json_decref(disable);
   json_decref(before);
   json_decref(after);
   const std::string again = std::string("<guid>") + GUID + "</guid><name>Renamed</name><type>0</type>";
   ASSERT_TRUE(ImportXml(again, false, &context));
   EXPECT_STREQ(GetAction(id)->name, L"Page on-call");
   ASSERT_TRUE(ImportXml(again, true, &context));
   std::shared_ptr<Action> overwritten = GetAction(id);
   EXPECT_STREQ(overwritten->name, L"Renamed");
   EXPECT_EQ(overwritten->type, ACTION_EXEC);
   EXPECT_TRUE(overwritten->isDisabled) << "an overwritten action keeps its flag";
   EXPECT_STREQ(overwritten->channelName, L"");
   EXPECT_STREQ(overwritten->data.cstr(), L"");
   EXPECT_EQ(m_client.actionNotices().back(), (ActionNotice{ACTION_MODIFIED, id, L"Renamed"}));
   EXPECT_EQ(Log(context), std::string("[INFO] Found existing action \"Page on-call\" with GUID ") + GUID +
                               " (skipping)\n[INFO] Found existing action \"Page on-call\" with GUID " + GUID + "\n");

   ShutdownActions();
   ASSERT_TRUE(InitActions());
   EXPECT_STREQ(GetAction(id)->name, L"Renamed") << "the import saved its action";
}

TEST_F(ActionImport, RefusesMissingNamesAndNamesInUse)
{
   ImportContext first;
   ASSERT_TRUE(ImportJson(R"({"name": "Restart service", "type": 0})", false, &first));
   struct
   {
      bool xml;
      const char *record;
      const char *logLine;
   } cases[] = {
       {false, R"({"type": 0})", "[ERROR] Missing action name\n"},
       {false, R"({"name": ""})", "[ERROR] Missing action name\n"},
       {false, R"({"name": 7})", "[ERROR] Missing action name\n"},
       {true, "<type>0</type>", "[ERROR] Missing action name\n"},
       {false, R"({"name": "RESTART service", "guid": "not a guid"})", "[ERROR] Action with name \"RESTART service\" already exists\n"},
       {true, "<name>restart SERVICE</name>", "[ERROR] Action with name \"restart SERVICE\" already exists\n"},
   };
   for (const auto &c : cases)
   {
      ImportContext context;
      EXPECT_FALSE(c.xml ? ImportXml(c.record, false, &context) : ImportJson(c.record, false, &context)) << c.record;
      EXPECT_EQ(Log(context), c.logLine) << c.record;
   }
   json_t *list = GetActions();
   EXPECT_EQ(json_array_size(list), 1u);
   json_decref(list);

   ImportContext context;
   EXPECT_TRUE(ImportXml("<name/>", false, &context)) << "an empty XML name is accepted";
}

TEST_F(ActionImport, JsonReadsTypesFlagsAndTexts)
{
   struct
   {
      const char *type;
      int32_t expected;
   } types[] = {{"3", 3}, {"\"4\"", 4}, {"\"0x5\"", 5}, {"true", 1}, {"false", 0}, {"\"abc\"", 0}, {"null", 0}, {"2.5", 0}};
   int n = 0;
   for (const auto &t : types)
   {
      const std::string name = "Typed " + std::to_string(n++);
      const std::string record = R"({"name": ")" + name + R"(", "type": )" + t.type + "}";
      ImportContext context;
      ASSERT_TRUE(ImportJson(record.c_str(), false, &context)) << record;
      json_t *list = GetActions();
      std::shared_ptr<Action> action;
      size_t index;
      json_t *entry;
      json_array_foreach(list, index, entry)
      {
         if (json_string_value(json_object_get(entry, "name")) == name)
            action = GetAction(static_cast<uint32_t>(json_integer_value(json_object_get(entry, "id"))));
      }
      json_decref(list);
      ASSERT_NE(action, nullptr) << record;
      EXPECT_EQ(action->type, t.expected) << record;
      EXPECT_FALSE(action->isDisabled) << record;
   }

   const std::string longText(300, 'x');
   const std::string record = std::string(R"({"name": "Flags", "guid": ")") + GUID +
                              R"(", "isDisabled": true, "isMarkdown": 1, "sendGeoLocation": true, "recipientAddress": ")" + longText +
                              R"(", "channelName": ")" + longText + R"(", "emailSubject": "Über", "data": "line 1\nline 2"})";
   ImportContext context;
   ASSERT_TRUE(ImportJson(record.c_str(), false, &context));
   std::shared_ptr<Action> action = GetAction(FindActionByGUID(uuid::parseA(GUID)));
   ASSERT_NE(action, nullptr);
   EXPECT_TRUE(action->isDisabled);
   EXPECT_FALSE(action->isMarkdown) << "only JSON true sets a flag";
   EXPECT_TRUE(action->sendGeolocation);
   EXPECT_EQ(wcslen(action->rcptAddr), 255u);
   EXPECT_EQ(wcslen(action->channelName), 63u);
   EXPECT_STREQ(action->emailSubject, L"\u00dcber");
   EXPECT_STREQ(action->data.cstr(), L"line 1\nline 2");
}
} // namespace

// The function tables of six skills against their golden copy
// (skill-tables.json): what the model sees once a chat has loaded each of
// them, the handler behind every function, and which functions a chat the
// server starts on its own may call.
#include "aikit-fixture.h"
#include "alarms.h"
#include "dashboards.h"
#include "datacoll-functions.h"
#include "device-backups.h"
#include "event-policy.h"
#include "event-templates.h"
#include "registration.h"
#include "server-actions.h"
#include "websvc.h"

#include <ovcore-ai-skills.h>

#include <map>
#include <set>

namespace
{
// The exact function pointer type asked of std::function::target in the handler test. A handler
// stored as a lambda or bound object would give null there, even with the same signature.
typedef std::string (*PlainHandler)(json_t *, uint32_t);

// Takes the key from the identifier itself, so text and pointer cannot drift apart:
// HANDLER(F_StartBackup) becomes {"F_StartBackup", F_StartBackup}.
#define HANDLER(name)                                                                                                                      \
   {                                                                                                                                       \
#name, name                                                                                                                          \
   }
// Turns the handler name in the golden file into a function to compare with. A function added to a
// skill needs an entry here as well as in the golden file, since the last check of the handler
// test wants both to cover the same set.
const std::map<std::string, PlainHandler> HANDLERS = {
    HANDLER(F_GetAlarmDetails),
    HANDLER(F_AcknowledgeAlarm),
    HANDLER(F_ResolveAlarm),
    HANDLER(F_TerminateAlarm),
    HANDLER(F_AddAlarmComment),
    HANDLER(F_CreateMetric),
    HANDLER(F_EditMetric),
    HANDLER(F_DeleteMetric),
    HANDLER(F_GetMetricDetails),
    HANDLER(F_GetMetrics),
    HANDLER(F_GetHistoricalData),
    HANDLER(F_GetThresholds),
    HANDLER(F_GetObjectThresholds),
    HANDLER(F_AddThreshold),
    HANDLER(F_EditThreshold),
    HANDLER(F_DeleteThreshold),
    HANDLER(F_CreateEventTemplate),
    HANDLER(F_ModifyEventTemplate),
    HANDLER(F_DeleteEventTemplate),
    HANDLER(F_GetEventProcessingAction),
    HANDLER(F_GetEventProcessingActions),
    HANDLER(F_GetEventTemplate),
    HANDLER(F_GetEventProcessingPolicy),
    HANDLER(F_CreateEppRule),
    HANDLER(F_ModifyEppRule),
    HANDLER(F_DeleteEppRule),
    HANDLER(F_EnableEppRule),
    HANDLER(F_DisableEppRule),
    HANDLER(F_MoveEppRule),
    HANDLER(F_CreateServerAction),
    HANDLER(F_ModifyServerAction),
    HANDLER(F_DeleteServerAction),
    HANDLER(F_GetBackupStatus),
    HANDLER(F_GetBackupList),
    HANDLER(F_GetBackupContent),
    HANDLER(F_StartBackup),
    HANDLER(F_CompareBackups),
    HANDLER(F_ListDashboardElementTypes),
    HANDLER(F_DescribeDashboardElementType),
    HANDLER(F_CreateDashboard),
    HANDLER(F_GetDashboard),
    HANDLER(F_UpdateDashboard),
    HANDLER(F_AddDashboardElement),
    HANDLER(F_UpdateDashboardElement),
    HANDLER(F_RemoveDashboardElement),
    HANDLER(F_MoveDashboardElement),
    HANDLER(F_ListWebServices),
    HANDLER(F_GetWebService),
    HANDLER(F_QueryWebService),
    HANDLER(F_TestWebServicePath),
    HANDLER(F_CreateWebService),
    HANDLER(F_UpdateWebService),
};
#undef HANDLER

// A file that cannot be loaded fails the expectation but still returns null, as a Google Test
// ASSERT cannot be used in a function that returns a value. Loops over the null document then
// simply run zero times.
JsonDocument Golden()
{
   json_error_t error;
   JsonDocument golden(json_load_file(AIKIT_SKILL_TABLES, 0, &error));
   EXPECT_NE(golden, nullptr) << error.text;
   return golden;
}

std::string Member(json_t *object, const char *name)
{
   const char *text = json_string_value(json_object_get(object, name));
   return (text != nullptr) ? text : "<none>";
}

// The tool definition of the golden function as the model reads it.
json_t *ExpectedTool(json_t *function)
{
   // Filled in the order of the golden parameters. That order survives into the dumped text, so it
   // is part of what the test compares.
   json_t *properties = json_object();
   size_t index;
   json_t *parameter;
   json_array_foreach(json_object_get(function, "parameters"), index, parameter)
   {
      json_t *property =
          json_pack("{s:O,s:O}", "type", json_object_get(parameter, "type"), "description", json_object_get(parameter, "description"));
      // An array parameter also states the type of its elements: with "items" given as "string",
      // the property gains "items": {"type": "string"}.
      if (Member(parameter, "type") == "array")
         json_object_set_new(property, "items", json_pack("{s:O}", "type", json_object_get(parameter, "items")));
      json_object_set_new(properties, Member(parameter, "name").c_str(), property);
   }
   // The upper-case O takes a further reference to members the golden document still owns, while
   // the lower-case o hands over the properties object built here. The caller owns the result and
   // must release it.
   return json_pack("{s:O,s:O,s:o}", "name", json_object_get(function, "name"), "description", json_object_get(function, "description"),
                    "properties", properties);
}

// The same parts of a tool the chat offered.
json_t *OfferedTool(json_t *tool)
{
   // Packs the same members in the same order as ExpectedTool, because the two are compared as
   // text. Other parts of the offered tool are left out of the comparison.
   json_t *function = json_object_get(tool, "function");
   return json_pack("{s:O,s:O,s:O}", "name", json_object_get(function, "name"), "description", json_object_get(function, "description"),
                    "properties", json_object_get(json_object_get(function, "parameters"), "properties"));
}

class SkillTablesTest : public AIKitTest
{
};

TEST_F(SkillTablesTest, AChatThatLoadsEachSkillOffersItsFunctionsAsTheGoldenTablesHaveThem)
{
   JsonDocument golden = Golden();
   // One load-skill call for each golden skill, all in a single chat, so the functions of every
   // skill are on offer together at the end.
   std::vector<std::pair<std::string, std::string>> loads;
   size_t index;
   json_t *skill;
   json_array_foreach(golden.get(), index, skill) loads.emplace_back("load-skill", "{\"name\": \"" + Member(skill, "name") + "\"}");
   Conversation talk = Converse(NewUser(), loads, "Ready");
   EXPECT_EQ(talk.answer, "Ready");

   // Only the last request is sure to follow all the loads, so its tool list is the one that must
   // be complete.
   const FakeLLMRequest &last = Service().requests().back();
   JsonDocument body = Parse(last.body);
   // The map borrows its pointers from body, which has to outlive it.
   std::map<std::string, json_t *> offered;
   size_t toolIndex;
   json_t *tool;
   json_array_foreach(json_object_get(body.get(), "tools"), toolIndex, tool) offered[Member(json_object_get(tool, "function"), "name")] =
       tool;

   size_t count = 0;
   json_array_foreach(golden.get(), index, skill)
   {
      std::shared_ptr<AssistantSkill> registered = FindAISkill(Member(skill, "name").c_str());
      ASSERT_NE(registered, nullptr) << Member(skill, "name");
      EXPECT_EQ(registered->description, Member(skill, "description")) << Member(skill, "name");
      size_t functionIndex;
      json_t *function;
      json_array_foreach(json_object_get(skill, "functions"), functionIndex, function)
      {
         count++;
         std::string name = Member(function, "name");
         // Guards the lookup below: operator[] would quietly insert a null tool for a function
         // that was not offered.
         ASSERT_EQ(offered.count(name), 1u) << name;
         JsonDocument expected(ExpectedTool(function));
         JsonDocument seen(OfferedTool(offered[name]));
         // Compared as text with the order kept, because json_equal would accept parameters in a
         // different order. json_dumps allocates both strings, so they are freed by hand.
         char *expectedText = json_dumps(expected.get(), JSON_PRESERVE_ORDER);
         char *seenText = json_dumps(seen.get(), JSON_PRESERVE_ORDER);
         EXPECT_STREQ(seenText, expectedText) << name;
         free(expectedText);
         free(seenText);
      }
   }
   // Keeps the test from passing on an empty or shortened golden file, for which the loops would
   // compare little or nothing.
   EXPECT_EQ(count, 52u);
}

// The loaded module has its own copy of the handlers; the tables this
// program builds point at the program's.
TEST_F(SkillTablesTest, EveryFunctionRunsItsOwnHandlerAndOnlyTheReadingOnesServeBackgroundChats)
{
   const std::map<std::string, std::vector<AssistantFunction> (*)()> tables = {
       {"alarm-management", AlarmManagementFunctions},     {"data-collection", DataCollectionFunctions},
       {"event-processing", EventProcessingFunctions},     {"device-backup", DeviceBackupFunctions},
       {"dashboard-building", DashboardBuildingFunctions}, {"web-services", WebServicesFunctions}};
   JsonDocument golden = Golden();
   // Shared by all the skills, so a handler used twice is noticed even when the two functions are
   // in different tables.
   std::set<std::string> handlersSeen;
   size_t index;
   json_t *skill;
   json_array_foreach(golden.get(), index, skill)
   {
      std::string name = Member(skill, "name");
      std::shared_ptr<AssistantSkill> registered = FindAISkill(name.c_str());
      ASSERT_NE(registered, nullptr) << name;
      ASSERT_EQ(tables.count(name), 1u) << name;
      std::vector<AssistantFunction> table = tables.at(name)();
      json_t *functions = json_object_get(skill, "functions");
      // The golden list, the built table and the registered skill are read below with one index,
      // so their lengths must agree first.
      ASSERT_EQ(table.size(), json_array_size(functions)) << name;
      ASSERT_EQ(registered->functions.size(), table.size()) << name;
      for (size_t i = 0; i < table.size(); i++)
      {
         json_t *expected = json_array_get(functions, i);
         EXPECT_EQ(table[i].name, Member(expected, "name"));
         std::string handler = Member(expected, "handler");
         EXPECT_TRUE(handlersSeen.insert(handler).second) << handler << " serves two functions";
         ASSERT_EQ(HANDLERS.count(handler), 1u) << handler;
         // Gives a pointer to the stored function pointer, or null when the handler is of another
         // type, so it is checked before being dereferenced.
         const PlainHandler *target = table[i].handler.target<PlainHandler>();
         ASSERT_NE(target, nullptr) << table[i].name;
         EXPECT_EQ(*target, HANDLERS.at(handler)) << table[i].name;
         const AssistantFunction &function = registered->functions[i];
         EXPECT_EQ(function.name, table[i].name);
         // The golden "reads" flag decides: a function marked as reading may serve background
         // chats, and one without the mark must not.
         EXPECT_EQ(function.safeForBackground, json_is_true(json_object_get(expected, "reads"))) << function.name;
         EXPECT_FALSE(function.chatBound) << function.name;
      }
   }
   // Every handler seen was unique and found in HANDLERS, so equal sizes mean that none of its
   // entries is left without a function.
   EXPECT_EQ(handlersSeen.size(), HANDLERS.size());
}
} // namespace

// The module as the server loads it: its descriptor and metadata record,
// the thirteen global functions as MCP clients see them, the skills and
// their prompt files, and what a chat the server starts on its own
// (user 0) may call. Built twice: as the server starts (module first, every
// prompt file there) and with the assistant's own functions registered
// before the module, "overview.md" and the "inventory" prompt missing.
#include "aikit-fixture.h"
#include "aikit.h"

#include <ovcore-ai-skills.h>
#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-module-metadata.h>
#include <ovversion.h>

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <set>

namespace
{
// Adds nothing to the common fixture; it gives these tests a suite name of their own.
class RegistrationTest : public AIKitTest
{
};

TEST_F(RegistrationTest, ModuleRegistersAsAIKITWithTheServersVersionInItsRecord)
{
   // RTLD_NOLOAD gives a handle only if the module is already in the process, so this cannot load
   // it by accident. The handle still counts as a reference, which dlclose gives back at the end.
   void *handle = dlopen(AIKIT_MODULE, RTLD_NOW | RTLD_NOLOAD);
   ASSERT_NE(handle, nullptr) << "the module is loaded";
   auto registerModule = reinterpret_cast<bool (*)(OVMODULE *)>(dlsym(handle, "OVM_Register"));
   ASSERT_NE(registerModule, nullptr);
   OVMODULE descriptor;
   // Zeroed first, so that a member the module leaves alone reads as null, as pfShutdown must. The
   // registration fills this local descriptor, and the initialization it names is not called.
   memset(&descriptor, 0, sizeof(descriptor));
   EXPECT_TRUE(registerModule(&descriptor));
   EXPECT_EQ(descriptor.size, sizeof(OVMODULE));
   EXPECT_STREQ(descriptor.name, L"AIKIT");
   EXPECT_NE(descriptor.pfInitialize, nullptr);
   EXPECT_EQ(descriptor.pfShutdown, nullptr);

   auto metadata = static_cast<const OVM_METADATA *>(dlsym(handle, "OVM_metadata"));
   ASSERT_NE(metadata, nullptr);
   // A literal and not sizeof, so that a change in the record's layout fails here even when module
   // and test are built from the same header.
   EXPECT_EQ(metadata->size, 584u);
   EXPECT_STREQ(metadata->startMarker, OVM_METADATA_START_MARKER);
   EXPECT_STREQ(metadata->endMarker, OVM_METADATA_END_MARKER);
   EXPECT_STREQ(metadata->name, "AIKIT");
   EXPECT_STREQ(metadata->vendor, "Tovik");
   // Compared with the macros this test was built with, so a module left over from another build
   // is noticed.
   EXPECT_STREQ(metadata->coreVersion, ORVANE_VERSION_STRING_A);
   EXPECT_STREQ(metadata->moduleVersion, ORVANE_VERSION_STRING_A);
   EXPECT_STREQ(metadata->moduleBuildTag, ORVANE_BUILD_TAG_A);
   dlclose(handle);
}

// "name:type" per parameter, "[items]" after an array's type.
std::string Signature(json_t *tool)
{
   // Parameters come in the order the schema holds them, so the text fixes their order too. An
   // array of strings called "classes" gives "classes:array[string]", and a function without
   // parameters an empty text.
   std::string signature;
   const char *name;
   json_t *property;
   json_object_foreach(json_object_get(json_object_get(tool, "inputSchema"), "properties"), name, property)
   {
      signature += (signature.empty() ? "" : ",") + std::string(name) + ":" + json_string_value(json_object_get(property, "type"));
      json_t *items = json_object_get(property, "items");
      if (items != nullptr)
         signature += "[" + std::string(json_string_value(json_object_get(items, "type"))) + "]";
   }
   return signature;
}

// Where the assistant's own functions come first, a name they share with
// the module would keep theirs: the opening of each description tells.
TEST_F(RegistrationTest, MCPListsTheThirteenGlobalFunctionsWithTheirParameterTypes)
{
   struct Expected
   {
      const char *name;
      const char *opening;
      const char *signature;
   };
   const Expected expected[] = {
       {"alarm-list", "Get list of active alarms (alerts)", "object:string,state:string"},
       {"clear-notification-queue", "Clear notification channel's queue", "channel:string"},
       {"explain-object-status", "Get detailed list of factors", "object:string"},
       {"find-objects", "Find objects by name, IP address",
        "name:string,ipAddress:string,classes:array[string],parentId:integer,zoneUIN:integer"},
       {"force-poll", "Trigger an immediate poll", "object:string,pollType:string,wait:boolean,timeoutSeconds:integer"},
       {"get-notification-channels", "Get list of configured notification channels", ""},
       {"get-object", "Find object by its name or ID", "object:string"},
       {"get-node-health", "Get one-call OS-level health snapshot", "object:string,top:integer"},
       {"send-notification", "Send notification to given recipient", "channel:string,message:string,recipient:string,subject:string"},
       {"operational-status", "Composite triage view",
        "detail:string,min_severity:string,scope:string,since:string,event_window_minutes:integer,dci_tag:string,include_quiet:boolean"},
       {"server-stats", "Get stats (basic internal performance metrics", ""},
       {"snmp-read", "Read SNMP variable from given node", "object:string,oid:string"},
       {"snmp-walk", "Walk SNMP MIB from given node", "object:string,oid:string,limit:integer"},
   };
   // Owns the whole list; the map below only borrows its entries, so it must not outlive this
   // document.
   JsonDocument tools(GetMCPToolsAsJson());
   std::map<std::string, json_t *> listed;
   size_t index;
   json_t *tool;
   // A name listed twice would keep its last entry. Names outside the table are not looked at.
   json_array_foreach(tools.get(), index, tool) listed[Text(tool, "name")] = tool;
   for (const Expected &function : expected)
   {
      // Has to end the test on a missing name, since the operator[] used next would insert a null
      // entry for it.
      ASSERT_EQ(listed.count(function.name), 1u) << function.name;
      // rfind with position 0 tries the start of the text only, which makes it a prefix test.
      EXPECT_EQ(Text(listed[function.name], "description").rfind(function.opening, 0), 0u) << function.name;
      EXPECT_EQ(Signature(listed[function.name]), function.signature) << function.name;
   }
}

TEST_F(RegistrationTest, EverySkillWithAPromptFileIsRegisteredAndOnlyThose)
{
   std::unordered_set<std::string> expected(SKILL_PROMPTS.begin(), SKILL_PROMPTS.end());
   // Erasing a name that is not in the set changes nothing, so the same line serves whether or not
   // a prompt was left out.
   expected.erase(LEFT_OUT_SKILL);
   EXPECT_EQ(GetAISkillNames(), expected);
   std::shared_ptr<AssistantSkill> skill = FindAISkill("alarm-management");
   ASSERT_NE(skill, nullptr);
   // The text comes from the prompt file, while description and mode come from the registration.
   EXPECT_EQ(skill->prompt, "Prompt of the alarm-management skill.");
   EXPECT_EQ(skill->description.rfind("Provides alarm lifecycle management for Orvane.", 0), 0u);
   EXPECT_TRUE(skill->supportsDelegation);
   EXPECT_EQ(skill->defaultMode, SKILL_MODE_LOADED);
   // No global function is a skill's as well.
   for (const std::string &name : GetAISkillNames())
      for (const AssistantFunction &function : FindAISkill(name.c_str())->functions)
         EXPECT_EQ(FindAIFunction(function.name.c_str()), nullptr) << name << ": " << function.name;
}

TEST_F(RegistrationTest, ServerStatsAnswerAlikeWhateverTheArgumentsAndTheUser)
{
   // Makes sure that at least one node exists for node_object_count.
   AddNode(L"stats-1");
   // The uptime may move on between two calls, so its form is checked and the member removed
   // before the texts are compared.
   auto withoutUptime = [](const std::string &text)
   {
      JsonDocument stats = Parse(text);
      EXPECT_NE(stats, nullptr) << text;
      EXPECT_NE(Text(stats.get(), "uptime").find(" days, "), std::string::npos) << text;
      json_object_del(stats.get(), "uptime");
      return JsonResult(json_incref(stats.get()));
   };
   std::shared_ptr<AssistantFunction> stats = FindAIFunction("server-stats");
   ASSERT_NE(stats, nullptr);
   std::string first = withoutUptime(Call(stats->handler, "{}", NewUser()));
   // Unknown arguments, user 0 and, in the next call, no arguments at all must make no difference.
   EXPECT_EQ(withoutUptime(Call(stats->handler, R"({"object": "x", "limit": 3})", 0)), first);
   EXPECT_EQ(withoutUptime(Call(stats->handler, nullptr, NewUser())), first);
   JsonDocument counts = Parse(first);
   // A lower bound, as the server may hold other nodes as well.
   EXPECT_GE(json_integer_value(json_object_get(counts.get(), "node_object_count")), 1);
   EXPECT_NE(json_object_get(counts.get(), "metric_count"), nullptr);
}

// Chats the server starts on its own have no user to answer for a poll.
TEST_F(RegistrationTest, ChatOfUserZeroMayReadAnObjectButNotForceAPoll)
{
   AddNode(L"web-1");
   // The scripted model asks for both functions, although one of them is not offered to it.
   // get-object finds web-1, so the refusal of force-poll is not due to the object.
   Conversation talk =
       Converse(0, {{"get-object", R"({"object": "web-1"})"}, {"force-poll", R"({"object": "web-1", "pollType": "status"})"}}, "Done");
   EXPECT_EQ(talk.answer, "Done");
   ASSERT_EQ(talk.toolResults.size(), 2u);
   JsonDocument object = Parse(talk.toolResults[0]);
   EXPECT_EQ(Text(object.get(), "name"), "web-1") << talk.toolResults[0];
   // The call itself is refused too; leaving a function out of the offer would not stop a model
   // that names it anyway.
   EXPECT_EQ(talk.toolResults[1], "Error: function is not available in background sessions without a user");

   std::vector<FakeLLMRequest> requests = Service().requests();
   // back() on an empty vector is undefined, so the test has to stop here if no request was
   // recorded.
   ASSERT_FALSE(requests.empty());
   JsonDocument body = Parse(requests.back().body);
   std::set<std::string> offered;
   size_t index;
   json_t *tool;
   // Gathers the names offered in the last request. A set is enough, as only presence matters.
   json_array_foreach(json_object_get(body.get(), "tools"), index, tool) offered.insert(Text(json_object_get(tool, "function"), "name"));
   EXPECT_EQ(offered.count("get-object"), 1u);
   EXPECT_EQ(offered.count("find-objects"), 1u);
   EXPECT_EQ(offered.count("force-poll"), 0u);
   // Kept from such a chat as well, though the model did not ask for it.
   EXPECT_EQ(offered.count("send-notification"), 0u);
}
} // namespace

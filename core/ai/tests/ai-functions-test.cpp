// The function registry: first registration wins, arguments sent as text,
// the disabled lists in the database, the MCP list and call, library
// scripts offered as "ovsl-" functions, and references to objects.
#include "core-db-environment.h"
#include "fake-llm-server.h"
#include "log-capture.h"

#include <ovcore-ai-functions.h>
#include <ovcore-classes-container.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>

#include <ovsl-library.h>

#include <gtest/gtest.h>

namespace
{
// Uses up the caller's reference, so a function's new value can be passed straight in. A borrowed
// value needs json_incref first.
std::string TakeJsonText(json_t *value)
{
   std::string text = SortedJsonText(value);
   json_decref(value);
   return text;
}

// Also uses up its argument. The loop runs to the end instead of returning at a match, so the list
// is released on one path.
bool Listed(json_t *list, const char *name)
{
   bool found = false;
   for (size_t i = 0; i < json_array_size(list); i++)
      found = found || (strcmp(json_string_value(json_object_get(json_array_get(list, i), "name")), name) == 0);
   json_decref(list);
   return found;
}

class AIFunctionRegistryTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      // A parameter given without a type becomes a string in the schema, while "ids" names both
      // its own type and that of its items.
      RegisterAIAssistantFunction("test-args", "Shows its arguments", {{"filter", "A filter"}, {"ids", "Identifiers", "array", "integer"}},
                                  [](json_t *arguments, uint32_t userId)
                                  {
                                     // Returns the arguments and the user's id in one text, for
                                     // example {"filter":"x"}/3, so a single comparison shows what
                                     // reached the handler. Null arguments appear as "null", and
                                     // the text from json_dumps must be freed.
                                     char *text = (arguments != nullptr) ? json_dumps(arguments, JSON_COMPACT) : nullptr;
                                     std::string result = std::string((text != nullptr) ? text : "null") + "/" + std::to_string(userId);
                                     free(text);
                                     return result;
                                  });
   }
   // The table is emptied before the lists are loaded from it, so items disabled by one test are
   // gone from memory as well in the next.
   void SetUp() override { ClearTables({L"ai_disabled_items"}); ASSERT_TRUE(LoadAIDisabledItems()); }
};

TEST_F(AIFunctionRegistryTest, FirstRegistrationWinsAndArgumentsMayComeAsText)
{
   LogCapture log;
   // The refusal is logged and the first entry stays, as the unchanged description shows.
   RegisterAIAssistantFunction("test-args", "Second", {}, [](json_t *, uint32_t) { return std::string("second"); });
   EXPECT_EQ(log.count(L"Global AI assistant function \"test-args\" already registered"), 1u);
   std::shared_ptr<AssistantFunction> function = FindAIFunction("test-args");
   ASSERT_NE(function, nullptr);
   EXPECT_EQ(function->description, "Shows its arguments");

   // Some models send the arguments as a text that holds JSON. It must reach the handler as an
   // object, not as a string.
   json_t *text = json_string(R"({"filter": "srv"})");
   EXPECT_EQ(CallAIFunction(*function, "test-args", text, 7), R"({"filter":"srv"}/7)");
   json_decref(text);
   // Text that cannot be parsed does not stop the call: the handler still runs, with null
   // arguments.
   json_t *broken = json_string("{filter");
   EXPECT_EQ(CallAIFunction(*function, "test-args", broken, 7), "null/7");
   json_decref(broken);
   EXPECT_EQ(CallAIFunction(*function, "test-args", nullptr, 0), "null/0");

   json_t *schema = BuildAIToolSchema({function});
   json_t *parameters = json_object_get(json_object_get(json_array_get(schema, 0), "function"), "parameters");
   // The parameters are borrowed from the schema, so the extra reference balances the one
   // TakeJsonText releases. Without it the later release of the schema would touch freed memory.
   EXPECT_EQ(TakeJsonText(json_incref(parameters)),
             R"({"properties":{"filter":{"description":"A filter","type":"string"},"ids":{"description":"Identifiers","items":{"type":"integer"},"type":"array"}},"required":[],"type":"object"})");
   json_decref(schema);
}

TEST_F(AIFunctionRegistryTest, DisabledItemsAreStoredAndHideFunctions)
{
   // 'F' stands for a function and 'S' for a skill. The name need not be registered, so of the
   // four calls only the duplicate fails and three rows remain.
   EXPECT_TRUE(AddAIDisabledItem('F', "test-args"));
   EXPECT_FALSE(AddAIDisabledItem('F', "test-args")) << "a duplicate is refused";
   EXPECT_TRUE(AddAIDisabledItem('S', "no-such-skill"));
   EXPECT_TRUE(AddAIDisabledItem('F', "no-such-function"));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM ai_disabled_items"), L"3");

   // Loading again shows that the rows alone are enough to restore the lists.
   ASSERT_TRUE(LoadAIDisabledItems());
   EXPECT_TRUE(IsAIFunctionDisabled("test-args"));
   EXPECT_TRUE(IsAISkillDisabled("no-such-skill"));
   EXPECT_FALSE(Listed(GetMCPToolsAsJson(), "test-args"));
   // Starts as true so that the false expected below must have been written by the call.
   bool found = true;
   EXPECT_EQ(CallMCPTool("test-args", nullptr, 0, &found), "Error: function not found");
   EXPECT_FALSE(found);
   // Only names without a registered counterpart are extras, so the disabled "test-args" is
   // missing here. It is in the full listing instead, marked as disabled.
   EXPECT_EQ(TakeJsonText(GetAIDisabledExtrasAsJson()), R"([{"name":"no-such-skill","type":"S"},{"name":"no-such-function","type":"F"}])");
   json_t *listing = GetAIFunctionsAsJson();
   bool markedDisabled = false;
   for (size_t i = 0; i < json_array_size(listing); i++)
      if (strcmp(json_string_value(json_object_get(json_array_get(listing, i), "name")), "test-args") == 0)
         markedDisabled = json_is_true(json_object_get(json_array_get(listing, i), "disabled"));
   json_decref(listing);
   EXPECT_TRUE(markedDisabled);

   // Removal takes effect at once, without another load.
   EXPECT_TRUE(RemoveAIDisabledItem('F', "test-args"));
   EXPECT_FALSE(IsAIFunctionDisabled("test-args"));
   EXPECT_TRUE(Listed(GetMCPToolsAsJson(), "test-args"));
   json_t *arguments = json_pack("{s:s}", "filter", "x");
   EXPECT_EQ(CallMCPTool("test-args", arguments, 3, &found), R"({"filter":"x"}/3)");
   EXPECT_TRUE(found);
   json_decref(arguments);
   EXPECT_EQ(CallMCPTool("no-such-function", nullptr, 3, &found), "Error: function not found");
   EXPECT_FALSE(found);
}

TEST_F(AIFunctionRegistryTest, LibraryScriptsBecomeOvslFunctions)
{
   OVSL_ServerEnv env;
   // The name becomes "ovsl-Ops__Restart", with "::" turned into "__". The metadata values "Yes",
   // "yes" and "TRUE" are all accepted, whatever their case.
   auto script = new OVSL_LibraryScript(
       9101, uuid::generate(), L"Ops::Restart",
       MemCopyStringW(L"@meta(ai_tool = \"Yes\") @meta(object_context = \"TRUE\") @meta(description = \"Restarts\")\n"
                      L"return \"ran with \" .. $1 .. \" on \" .. $object->name;"),
       &env);
   auto plain = new OVSL_LibraryScript(9102, uuid::generate(), L"Ops::Plain", MemCopyStringW(L"@meta(ai_tool = \"yes\")\nreturn;"), &env);
   OVSL_Library *library = GetServerScriptLibrary();
   // The library stays locked from adding the scripts until their handlers are registered, so no
   // one can change it in between.
   library->lock();
   library->addScript(script);
   library->addScript(plain);
   RegisterAIFunctionScriptHandler(script, true);
   RegisterAIFunctionScriptHandler(plain, true);
   library->unlock();

   std::shared_ptr<AssistantFunction> restart = FindAIFunction("ovsl-Ops__Restart");
   ASSERT_NE(restart, nullptr);
   EXPECT_EQ(restart->description, "Restarts This function requires object context; provide object ID or name using 'object' parameter.");
   // The arguments come first and the object second. Without object context in the metadata the
   // script would not ask for an object.
   ASSERT_EQ(restart->parameters.size(), 2u);
   EXPECT_EQ(restart->parameters[1].name, "object");
   EXPECT_FALSE(restart->safeForBackground);

   const char *contextError = "Error: invalid or missing object context; valid object must be provided for this tool";
   EXPECT_EQ(CallAIFunction(*restart, restart->name.c_str(), nullptr, 0), contextError);
   // The name has to be unlike any object's, because the lookup also accepts near names.
   json_t *unknown = json_pack("{s:s}", "object", "zzqq-nothing-like-it");
   EXPECT_EQ(CallAIFunction(*restart, restart->name.c_str(), unknown, 0), contextError);
   json_decref(unknown);

   auto container = std::make_shared<Container>(L"ai-restart-target");
   NetObjInsert(container, true, false);
   // "args" is one text holding a list as a script would write it. It is split into "fast" and 2,
   // and the script prints the first as $1.
   json_t *call = json_pack("{s:s,s:s}", "object", "ai-restart-target", "args", "\"fast\", 2");
   EXPECT_EQ(CallAIFunction(*restart, restart->name.c_str(), call, 0), "ran with fast on ai-restart-target");
   json_decref(call);
   // This time the object is named by its id written as text, so the call gets past the object
   // check and fails on the open quote.
   json_t *badArgs = json_pack("{s:s,s:s}", "object", std::to_string(container->getId()).c_str(), "args", "\"unclosed");
   EXPECT_EQ(CallAIFunction(*restart, restart->name.c_str(), badArgs, 0), "Error: cannot parse argument list");
   json_decref(badArgs);

   std::shared_ptr<AssistantFunction> quiet = FindAIFunction("ovsl-Ops__Plain");
   ASSERT_NE(quiet, nullptr);
   EXPECT_EQ(quiet->description, "No description provided.");
   EXPECT_EQ(CallAIFunction(*quiet, quiet->name.c_str(), nullptr, 0), "Script executed successfully but did not provide any output");

   // The handlers go before the scripts they were made from. Both scripts must be gone before the
   // environment on this function's stack is destroyed.
   library->lock();
   UnregisterAIFunctionScriptHandler(script);
   UnregisterAIFunctionScriptHandler(plain);
   library->deleteScript(9101u);
   library->deleteScript(9102u);
   library->unlock();
   EXPECT_EQ(FindAIFunction("ovsl-Ops__Restart"), nullptr);
}

TEST_F(AIFunctionRegistryTest, ReferencesNameObjectsByIdInAnyBaseOrByName)
{
   auto container = std::make_shared<Container>(L"ai-lookup-subject");
   NetObjInsert(container, true, false);
   uint32_t id = container->getId();
   char hex[32], octal[32];
   // An id of 100, for example, gives "0x64" and "0144", and both must lead back to the same
   // object.
   snprintf(hex, sizeof(hex), "0x%X", id);
   snprintf(octal, sizeof(octal), "0%o", id);
   EXPECT_EQ(FindObjectByNameOrId(hex, -1), container);
   EXPECT_EQ(FindObjectByNameOrId(octal, -1), container);
   EXPECT_EQ(FindObjectByNameOrId("ai-lookup-subjekt", -1), container) << "a near name";
   // The "n" in the format writes a JSON null and takes no argument, which is why "none" ends the
   // list without a value.
   json_t *arguments = json_pack("{s:i,s:s,s:s,s:n}", "id", static_cast<int>(id), "name", "ai-lookup-subject", "empty", "", "none");
   EXPECT_EQ(FindObjectByNameOrId(arguments, "id", -1), container);
   EXPECT_EQ(FindObjectByNameOrId(arguments, "name", -1), container);
   // Empty, null and missing values must find nothing. The near-name search may not turn them into
   // some object.
   EXPECT_EQ(FindObjectByNameOrId(arguments, "empty", -1), nullptr);
   EXPECT_EQ(FindObjectByNameOrId(arguments, "none", -1), nullptr);
   EXPECT_EQ(FindObjectByNameOrId(arguments, "missing", -1), nullptr);
   json_decref(arguments);
}
} // namespace

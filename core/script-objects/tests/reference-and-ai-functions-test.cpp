// The library functions over reference tables, settings, the package store,
// the server's node, poll output and the AI assistant: codes matched as the
// tables hold them, the rights each asks and what a refusal answers, and
// the user on whose behalf the assistant is asked.
#include "fake-llm-server.h"
#include "audit-recorder.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "netobj-script-fixture.h"
#include "system-rights-user.h"
#include "object-script-run.h"

#include <ovcore-ai-operators.h>
#include <ovcore-ai-tasks.h>
#include <ovcore-ai.h>
#include <ovcore-events-event-script.h>
#include <ovcore-events-event.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-countries.h>
#include <ovcore-objects.h>
#include <ovcore-script-objects.h>
#include <ovcore-script-objects-security.h>
#include <ovcore-script-env-server.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-topology.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovrcc.h>
#include <ovsl-library.h>
#include <ovsl-vm.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
// What the rows of reference data answer without a security context.
const ScriptCase s_referenceCases[] = {
    {"CountryAlphaCode of a three-letter code", "switch", nullptr, ScriptUser::NONE, L"return CountryAlphaCode('dZa');", L"DZ", nullptr},
    {"CountryAlphaCode of a numeric code", "switch", nullptr, ScriptUser::NONE, L"return CountryAlphaCode('012');", L"DZ", nullptr},
    {"CountryAlphaCode of a two-letter code", "switch", nullptr, ScriptUser::NONE, L"return CountryAlphaCode('DZ');", L"null", nullptr},
    {"CountryAlphaCode of an object", "switch", nullptr, ScriptUser::NONE, L"return CountryAlphaCode($object);", L"error 17", nullptr},
    {"CountryName of a two-letter code", "switch", nullptr, ScriptUser::NONE, L"return CountryName('dz');", L"Algeria", nullptr},
    {"CurrencyAlphaCode of a number", "switch", nullptr, ScriptUser::NONE, L"return CurrencyAlphaCode(784);", L"AED", nullptr},
    {"CurrencyAlphaCode of a letter code", "switch", nullptr, ScriptUser::NONE, L"return CurrencyAlphaCode('AED');", L"null", nullptr},
    {"CurrencyExponent", "switch", nullptr, ScriptUser::NONE, L"return CurrencyExponent('aed');", L"2", nullptr},
    {"CurrencyExponent of none", "switch", nullptr, ScriptUser::NONE, L"e = CurrencyExponent('QQQ'); return typeof(e) .. e;", L"int320",
     nullptr},
    {"CurrencyName", "switch", nullptr, ScriptUser::NONE, L"return CurrencyName('784');", L"UAE Dirham", nullptr},
    {"FindVendorByMACAddress", "switch", nullptr, ScriptUser::NONE, L"return FindVendorByMACAddress('02:ab:cd:00:00:01');", L"Lab Devices",
     nullptr},
    {"FindVendorByMACAddress of no vendor", "switch", nullptr, ScriptUser::NONE,
     L"return '[' .. FindVendorByMACAddress('0E:00:00:00:00:01') .. ']';", L"[]", nullptr},
    {"FindVendorByMACAddress of no address", "switch", nullptr, ScriptUser::NONE, L"return FindVendorByMACAddress('not a mac');", L"null",
     nullptr},
    {"FindVendorByMACAddress of zeros", "switch", nullptr, ScriptUser::NONE, L"return FindVendorByMACAddress('00:00:00:00:00:00');",
     L"null", nullptr},
    {"GetConfigurationVariable", "switch", nullptr, ScriptUser::NONE, L"return GetConfigurationVariable('Test.Script.Site');", L"north",
     nullptr},
    {"GetConfigurationVariable of none with a number", "switch", nullptr, ScriptUser::NONE,
     L"return typeof(GetConfigurationVariable('Test.Script.None', 42));", L"int32", nullptr},
    {"GetConfigurationVariable of none", "switch", nullptr, ScriptUser::NONE, L"return GetConfigurationVariable('Test.Script.None');",
     L"null", nullptr},
    {"GetConfigurationVariable refused without default", "switch", nullptr, ScriptUser::VIEWER,
     L"return GetConfigurationVariable('Test.Script.Site');", L"null", nullptr},
    {"GetConfigurationVariable count", "switch", nullptr, ScriptUser::NONE, L"return GetConfigurationVariable('a', 1, 2);", L"error 12",
     nullptr},
    {"GetAvailablePackages", "switch", nullptr, ScriptUser::NONE,
     L"a = GetAvailablePackages(); return a->size .. '|' .. a[0]->name .. '|' .. a[0]->fileName .. '|' .. a[0]->type;",
     L"2|agent|agent.tgz|agent-installer", nullptr},
    {"GetAvailablePackages by platform", "switch", nullptr, ScriptUser::NONE,
     L"a = GetAvailablePackages('linux-x64'); return a->size .. '|' .. a[0]->version .. '|' .. a[0]->platform;", L"1|17.2|linux-x64",
     nullptr},
    {"GetAvailablePackages by type", "switch", nullptr, ScriptUser::NONE, L"return GetAvailablePackages(null, 'policy')[0]->command;",
     L"install.sh", nullptr},
    {"GetAvailablePackages by number", "switch", nullptr, ScriptUser::NONE, L"return GetAvailablePackages(64)->size;", L"0", nullptr},
    {"GetAvailablePackages of an array", "switch", nullptr, ScriptUser::NONE, L"return GetAvailablePackages(%(1, 2));", L"error 17",
     nullptr},
    {"GetAvailablePackages refused before arguments", "switch", nullptr, ScriptUser::VIEWER, L"return GetAvailablePackages(%(1, 2));",
     L"null", nullptr},
    {"GetAvailablePackages count", "switch", nullptr, ScriptUser::NONE, L"return GetAvailablePackages(1, 2, 3);", L"error 12", nullptr},
};

// Rows that need no reference data. The marker in the IsMarkdownComment rows must stand at the
// very start: one space before it, or a text that ends too early, gives false, and so does null,
// while an array is error 17. In the literals the escape \x7F ends at the brace or quote after it;
// a following hex digit would be read as part of the escape. The viewer's rows answer null for
// each AI function, and the rows without a user show the argument errors.
const ScriptCase s_serverCases[] = {
    {"IsMarkdownComment", "switch", nullptr, ScriptUser::NONE, L"return IsMarkdownComment('{\x7F}# title');", L"true", nullptr},
    {"IsMarkdownComment after a space", "switch", nullptr, ScriptUser::NONE, L"return IsMarkdownComment(' {\x7F}# title');", L"false",
     nullptr},
    {"IsMarkdownComment of a short text", "switch", nullptr, ScriptUser::NONE, L"return IsMarkdownComment('{\x7F');", L"false", nullptr},
    {"IsMarkdownComment of null", "switch", nullptr, ScriptUser::NONE, L"return IsMarkdownComment(null);", L"false", nullptr},
    {"IsMarkdownComment of an array", "switch", nullptr, ScriptUser::NONE, L"return IsMarkdownComment(%(1));", L"error 17", nullptr},
    {"PollerTrace outside a poll", "switch", nullptr, ScriptUser::NONE, L"return PollerTrace('step');", L"null", nullptr},
    {"QueryAIAssistant of a text object", "switch", nullptr, ScriptUser::NONE, L"return QueryAIAssistant('why?', 'switch');", L"error 14",
     nullptr},
    {"QueryAIAssistant count", "switch", nullptr, ScriptUser::NONE, L"return QueryAIAssistant();", L"error 12", nullptr},
    {"QueryAIAssistant refused", "switch", nullptr, ScriptUser::VIEWER, L"return QueryAIAssistant('why?', $object);", L"null", nullptr},
    {"RegisterAITask of an object", "switch", nullptr, ScriptUser::NONE, L"return RegisterAITask($object, 'p');", L"error 17", nullptr},
    {"RegisterAITask refused", "switch", nullptr, ScriptUser::VIEWER, L"return RegisterAITask('nightly', 'p');", L"null", nullptr},
    {"GetAIOperator of a text", "switch", nullptr, ScriptUser::NONE, L"return GetAIOperator('one');", L"error 19", nullptr},
    {"GetAIOperator refused", "switch", nullptr, ScriptUser::VIEWER, L"return GetAIOperator(1);", L"null", nullptr},
};

// The owner of the AI task with that identifier; 0xFFFFFFFF when there is none.
uint32_t AITaskOwner(uint32_t taskId)
{
   OVCPMessage message;
   FillAIAgentTaskListMessage(&message, 0);
   uint32_t count = message.getFieldAsUInt32(VID_NUM_ELEMENTS);
   // Each task takes a block of 20 field identifiers, with the task's identifier first and its
   // owner next. For the third task, i = 2, these are VID_LIST_BASE + 40 and + 41. Both counters
   // must advance together.
   for (uint32_t i = 0, fieldId = VID_LIST_BASE; i < count; i++, fieldId += 20)
      if (message.getFieldAsUInt32(fieldId) == taskId)
         return message.getFieldAsUInt32(fieldId + 1);
   // Zero cannot stand for "not found", because a task registered without a user has owner 0.
   return 0xFFFFFFFF;
}
} // namespace

// Loads the reference tables once for the suite and sets up the variable and the packages anew for
// each test.
class ReferenceAndAIFunctionTest : public NetObjScriptTest
{
 protected:
   // The base suite comes first. The vendor file and the environment variable must both be in
   // place before LoadOUIDatabase is called, as it looks for the file in that directory.
   static void SetUpTestSuite()
   {
      NetObjScriptTest::SetUpTestSuite();
      // The process identifier in the name keeps test programs that run at the same time out of
      // each other's directory.
      s_shared = fs::temp_directory_path() / ("script-oui-" + std::to_string(getpid()));
      fs::create_directories(s_shared / "oui");
      // The stream is a temporary, so it is closed and its text written out at the end of this
      // statement, before the file is loaded. The prefix 02ABCD is what makes '02:ab:cd:00:00:01'
      // answer "Lab Devices".
      std::ofstream(s_shared / "oui" / "custom-oui.csv") << "Registry,Assignment,Organization Name,Organization Address\n"
                                                          << "MA-L,02ABCD,Lab Devices,\n";
      setenv("ORVANE_SHAREDIR", s_shared.c_str(), 1);
      LoadOUIDatabase();
      LoadCountryCodes();
      LoadCurrencyCodes();
   }
   static void TearDownTestSuite()
   {
      // The variable goes before the directory it points to, and the base suite is closed last, in
      // reverse of the setup.
      unsetenv("ORVANE_SHAREDIR");
      fs::remove_all(s_shared);
      NetObjScriptTest::TearDownTestSuite();
   }
   void SetUp() override
   {
      NetObjScriptTest::SetUp();
      // This value lets a table row tell a refusal from a missing variable: without a user the
      // script reads "north", the viewer gets null.
      ASSERT_TRUE(ConfigWriteStr(L"Test.Script.Site", L"north", true));
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      // The two packages differ in platform and in type, so each filter must pick exactly one:
      // 'linux-x64' finds version 17.2, 'policy' finds the command install.sh, and no filter gives
      // 2.
      ASSERT_TRUE(DBQuery(hdb, L"INSERT INTO agent_pkg (pkg_id,pkg_name,version,description,platform,pkg_file,pkg_type,command) "
                               L"VALUES (1,'agent','17.2','Agent','linux-x64','agent.tgz','agent-installer','')"));
      ASSERT_TRUE(DBQuery(hdb, L"INSERT INTO agent_pkg (pkg_id,pkg_name,version,description,platform,pkg_file,pkg_type,command) "
                               L"VALUES (2,'policy','1.0','Policy','windows-x64','policy.zip','policy','install.sh')"));
      DBConnectionPoolReleaseConnection(hdb);
   }
   void TearDown() override
   {
      ClearTables({L"agent_pkg"});
      NetObjScriptTest::TearDown();
   }

   // A user with every system right these functions ask.
   static uint32_t Administrator()
   {
      // A static local, so the user is created at the first call and later calls return the same
      // identifier. The tests rely on that when they compare the user recorded by the assistant
      // with this one.
      static uint32_t id = CreateUserWithSystemRights(L"script-administrator", SYSTEM_ACCESS_MANAGE_AI_TASKS);
      return id;
   }

   // Runs a script on the fixture's node under a given context; null means without one. Callers
   // create a new context for each run and do not keep the pointer.
   std::wstring RunWith(OVSL_SecurityContext *context, const wchar_t *source) { return RunObjectScript(source, node, context); }

   static inline fs::path s_shared;
   // Library scripts get the address of this object, so it must outlive them. The tests that add a
   // script delete it again before they end.
   OVSL_ServerEnv env;
};

TEST_F(ReferenceAndAIFunctionTest, ReferenceDataSettingsAndPackages)
{
   // The rows also show where the right is asked. GetAvailablePackages with an array is error 17
   // without a user but null for the viewer, so the right comes before the arguments. The "int320"
   // expected of CurrencyExponent is the type int32 followed by the value 0, which sets an unknown
   // currency apart from null.
   for (const ScriptCase &c : s_referenceCases)
      CheckCase(c);
}

TEST_F(ReferenceAndAIFunctionTest, ServerNodeMarkdownPollerTraceAndAIArguments)
{
   for (const ScriptCase &c : s_serverCases)
      CheckCase(c);
}

// Refusals that answer a value: the default the script gave, as for a variable that does not
// exist, and an empty list of AI operators.
TEST_F(ReferenceAndAIFunctionTest, RefusalsThatAnswerAValue)
{
   // The mask is the access the log must name, as 16 hex digits, so it shows which system right
   // each function asked for and not merely that something was refused.
   const struct
   {
      const wchar_t *source;
      const wchar_t *expected;
      const wchar_t *mask;
   } cases[] = {
       {L"return GetConfigurationVariable('Test.Script.Site', 'guess');", L"guess", L"0000000000000002"},
       {L"return GetAIOperators()->size;", L"0", L"0400000000000000"},
   };
   for (const auto &c : cases)
   {
      // A new capture per row, so that one row's refusal cannot satisfy the next.
      LogCapture log(7);
      EXPECT_EQ(Run(c.source, node, ScriptUser::VIEWER), c.expected) << c.source;
      // Subsystem 1 marks a check of system rights; the checks on objects elsewhere in these tests
      // log subsystem 0.
      EXPECT_TRUE(log.contains(std::wstring(L"OVSL access validation failed (subsystem=1 requiredAccess=") + c.mask + L")")) << log.dump();
   }
}

TEST_F(ReferenceAndAIFunctionTest, ServerNodeIdIsZeroUntilTheServerHasANode)
{
   // The identifier is a global of the server, so it is saved and put back. The checks between are
   // EXPECTs, which do not leave the function, so the last line is reached even after a failure.
   uint32_t saved = g_dwMgmtNode;
   g_dwMgmtNode = 0;
   EXPECT_EQ(Run(L"return GetServerNodeId();", node), L"0");
   g_dwMgmtNode = node->getId();
   EXPECT_EQ(Run(L"return GetServerNodeId() == $object->id;", node), L"true");
   g_dwMgmtNode = saved;
}

// A hook runs for its object, so the line reaches that object's poll output and the log; a
// script no poll runs writes nowhere.
TEST_F(ReferenceAndAIFunctionTest, PollerTraceWritesOnlyWithinAPoll)
{
   // The library name has the prefix "Hook::", while the node is asked for the hook as "TraceStep"
   // alone. The source is passed as a heap copy, not as the literal.
   GetServerScriptLibrary()->addScript(new OVSL_LibraryScript(8100, uuid::generate(), L"Hook::TraceStep",
                                                              MemCopyStringW(L"PollerTrace('step ' .. $object->name);"), &env));
   {
      // Each half has its own capture; with a shared one the line from the hook would still be
      // there when its absence is checked.
      LogCapture log(4);
      EXPECT_TRUE(node->executeHookScript(L"TraceStep"));
      EXPECT_TRUE(log.contains(L"step switch")) << log.dump();
   }
   {
      LogCapture log(4);
      // The same script text as in the hook, run directly: it completes with null and writes no
      // line.
      EXPECT_EQ(Run(L"PollerTrace('step ' .. $object->name);", node), L"null");
      EXPECT_FALSE(log.contains(L"step switch")) << log.dump();
   }
   GetServerScriptLibrary()->deleteScript(L"Hook::TraceStep");
}

// The assistant is asked for the script's user, not the system user, under the right to manage
// AI tasks; read-only scripts may not ask it at all.
TEST_F(ReferenceAndAIFunctionTest, TheAssistantIsAskedForTheScriptsUser)
{
   // The test server gives this fixed answer, so the result shows that the question really went
   // out.
   SetTestLLMAnswer("all quiet");
   EXPECT_EQ(RunWith(new OVSL_UserSecurityContext(Administrator(), L"test", 0), L"return QueryAIAssistant('why?', $object);"),
             L"all quiet");
   // Read directly after the query, as it tells the user of the last query only.
   EXPECT_EQ(GetLastAIAssistantQueryUser(), Administrator());
   {
      LogCapture log(7);
      // The read-only context has no user and is refused by the same check of system rights, so
      // the script gets null and the fixed answer does not reach it.
      EXPECT_EQ(RunWith(new OVSL_ReadOnlySecurityContext(), L"return QueryAIAssistant('why?');"), L"null");
      EXPECT_TRUE(log.contains(L"OVSL access validation failed (subsystem=1 requiredAccess=0000000004000000)")) << log.dump();
   }
   // Without a context nothing is refused, and the user recorded is 0.
   EXPECT_EQ(RunWith(nullptr, L"return QueryAIAssistant('why?');"), L"all quiet");
   EXPECT_EQ(GetLastAIAssistantQueryUser(), 0u);
   // With no answer from the model an allowed call gives null too, so scripts cannot tell this
   // from a refusal by the result. It also takes the fixed answer away from later tests.
   SetTestLLMAnswer(nullptr);
   EXPECT_EQ(RunWith(nullptr, L"return QueryAIAssistant('why?');"), L"null");
}

TEST_F(ReferenceAndAIFunctionTest, AITasksAreRegisteredForTheScriptsUserWithAnAuditRecord)
{
   {
      // The recorder is limited to this block, so the second half starts with no records and can
      // expect none.
      AuditRecorder recorder;
      std::wstring id = RunWith(new OVSL_UserSecurityContext(Administrator(), L"test", 0), L"return RegisterAITask('nightly', 'check');");
      // The result must be digits only before it is converted, since stoul throws on other text,
      // such as an error or a null.
      ASSERT_TRUE(!id.empty() && (id.find_first_not_of(L"0123456789") == std::wstring::npos)) << id;
      EXPECT_EQ(AITaskOwner(std::stoul(id)), Administrator());
      EXPECT_TRUE(recorder.contains(L"AI task \"nightly\" [" + id + L"] registered by script")) << recorder.dump();
   }
   {
      AuditRecorder recorder;
      // Without a context the task belongs to user 0, and no audit record is written although the
      // registration succeeds.
      std::wstring id = RunWith(nullptr, L"return RegisterAITask('unattended', 'check');");
      EXPECT_EQ(AITaskOwner(std::stoul(id)), 0u);
      EXPECT_TRUE(recorder.records().empty()) << recorder.dump();
   }
   EXPECT_EQ(RunWith(new OVSL_ReadOnlySecurityContext(), L"return RegisterAITask('read-only', 'check');"), L"null");
}

// Script macros run a library script without a security context, so a script runs them only
// where its user could run library scripts on the object; the other macros expand regardless.
TEST_F(ReferenceAndAIFunctionTest, ExpandStringRunsScriptMacrosOnlyForUsersWhoMayRunScripts)
{
   GetServerScriptLibrary()->addScript(
       new OVSL_LibraryScript(8101, uuid::generate(), L"MacroProbe", MemCopyStringW(L"return 'ran';"), &env));
   // The text mixes a plain macro with a script macro, so the result shows what happened to each:
   // "switch:ran" when both expand, "switch:" when only the script was held back.
   const wchar_t *source = L"return ExpandString('%n:%[MacroProbe]', $object);";
   EXPECT_EQ(Run(source, node), L"switch:ran");
   EXPECT_EQ(Run(source, node, ScriptUser::OPERATOR), L"switch:ran");
   {
      LogCapture log(7);
      EXPECT_EQ(Run(source, node, ScriptUser::VIEWER), L"switch:");
      // Subsystem 0 shows that the right is asked on the object and is not a system right.
      EXPECT_TRUE(log.contains(L"OVSL access validation failed (subsystem=0 requiredAccess=0000000000000100)")) << log.dump();
   }
   // A custom attribute macro expands for the same viewer, so the rule concerns script macros
   // alone.
   EXPECT_EQ(Run(L"return ExpandString('%n at %{site}', $object);", node, ScriptUser::VIEWER), L"switch at north");
   GetServerScriptLibrary()->deleteScript(L"MacroProbe");
}

// The methods of objects and events hold to the same rule as the function, in either spelling
// of a script macro and under a read-only context too.
TEST_F(ReferenceAndAIFunctionTest, ExpandStringMethodsRunScriptMacrosOnlyForUsersWhoMayRunScripts)
{
   // The same script name as in the test before, which deletes its own copy at the end.
   GetServerScriptLibrary()->addScript(
       new OVSL_LibraryScript(8102, uuid::generate(), L"MacroProbe", MemCopyStringW(L"return 'ran';"), &env));
   Event event;
   // The event points to the node, so that %n in an event's text gives "switch" as it does for the
   // object, and one expected result serves for each of the spellings.
   event.setSource(node->getId());
   // Makes the event known to the script as $event. It is captured by reference, so the runs after
   // setSource(0) below see the changed event.
   auto withEvent = [&event](OVSL_VM *vm) { SetEventScriptGlobal(vm, &event); };
   // Each call makes a new context, because every script run is given one of its own.
   auto operatorContext = [] { return new OVSL_UserSecurityContext(s_operator, L"test", 0); };
   auto viewerContext = [] { return new OVSL_UserSecurityContext(s_viewer, L"test", 0); };
   auto readOnlyContext = [] { return new OVSL_ReadOnlySecurityContext(); };
   // Function, object method and event method, the methods with both %[...] and %~[...]. A path
   // that expanded the macro without asking for the right would show "ran" for the viewer or the
   // read-only context.
   for (const wchar_t *source : {L"return ExpandString('%n:%[MacroProbe]', $object);", L"return $object->expandString('%n:%[MacroProbe]');",
                                 L"return $object->expandString('%n:%~[MacroProbe]');", L"return $event->expandString('%n:%[MacroProbe]');",
                                 L"return $event->expandString('%n:%~[MacroProbe]');"})
   {
      SCOPED_TRACE(source);
      EXPECT_EQ(RunObjectScript(source, node, nullptr, withEvent), L"switch:ran");
      EXPECT_EQ(RunObjectScript(source, node, operatorContext(), withEvent), L"switch:ran");
      EXPECT_EQ(RunObjectScript(source, node, viewerContext(), withEvent), L"switch:");
      EXPECT_EQ(RunObjectScript(source, node, readOnlyContext(), withEvent), L"switch:");
   }
   // With source 0 the event has no object on which the viewer could hold a right, and the script
   // macro must still not run.
   event.setSource(0);
   // The angle brackets prove that the rest of the text was expanded and that only the macro
   // became empty.
   EXPECT_EQ(RunObjectScript(L"return $event->expandString('<%[MacroProbe]>');", node, viewerContext(), withEvent), L"<>");
   GetServerScriptLibrary()->deleteScript(L"MacroProbe");
}

// The functions hand out objects of the registered "AIOperator" class, each holding its
// operator, under the right to read AI operators.
TEST_F(ReferenceAndAIFunctionTest, OperatorsReachScriptsAsObjectsOfTheirClass)
{
   uint32_t owner = CreateUserWithSystemRights(L"script-ai-owner", SYSTEM_ACCESS_AI_ASSISTANT);
   // The format "I" takes a json_int_t from the variable arguments, where no conversion takes
   // place, hence the cast of the 32-bit identifier.
   json_t *request = json_pack("{s:s,s:I}", "name", "watcher", "ownerUserId", static_cast<json_int_t>(owner));
   uint32_t id = 0;
   ASSERT_EQ(CreateAIOperatorInstance(request, owner, &id), static_cast<uint32_t>(RCC_SUCCESS));
   // Gives up the test's reference to the request once the operator has been created.
   json_decref(request);
   std::wstring source = L"return GetAIOperator(" + std::to_wstring(id) + L")->name .. '|' .. GetAIOperators()->size;";
   // The expected size is taken from the server's own list, so operators that exist besides this
   // one do not disturb the test.
   EXPECT_EQ(Run(source.c_str(), node), L"watcher|" + std::to_wstring(GetAIOperatorInstances().size()));
   // An identifier above the signed 32-bit range that no operator has: the answer is null and not
   // an argument error.
   EXPECT_EQ(Run(L"return GetAIOperator(4000000000);", node), L"null");
   // Operators are not tied to the fixture's objects, so the test removes its own.
   DeleteAIOperatorInstance(id);
}

// Metrics, tables and lists from library scripts run for a target: how the
// name selects script, entry point and arguments, how each kind of result
// reads for each form, the DataCollection:: markers, failing, aborted and
// missing scripts, and how often a failing script is reported.
#include "abort-function.h"
#include "dc-test-fixture.h"
#include "kernel/config-internal.h"
#include "log-capture.h"

#include <ovcore-kernel-modules.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>

#include <ovsl-errors.h>
#include <ovsl-library.h>
#include <ovstrmap.h>
#include <ovtable.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Scripts are added to the server's script library under names a test chooses, and metric, map and
// table run them through the node's three script calls. The first two turn value and error code
// into one string, so that a single comparison covers both outcomes.
class TargetScriptTest : public DataCollectionTest
{
 protected:
   // No database: the report interval comes from the configuration cache.
   void SetUp() override
   {
      DataCollectionTest::SetUp();
      ConfigCache().store(L"DataCollection.ScriptErrorReportInterval", L"86400");
   }

   // The script library and the module list are global and outlive a test. Identifiers start at
   // 2000 again in the next test, so scripts left behind would collide with its own.
   void TearDown() override
   {
      for (uint32_t id : m_scripts)
         GetServerScriptLibrary()->deleteScript(id);
      g_moduleList.clear();
      DataCollectionTest::TearDown();
   }

   void addLibraryScript(const wchar_t *name, const wchar_t *source)
   {
      // The identifier follows from the number of scripts added so far: 2000 for the first, 2001
      // for the second. It must be recorded afterwards, or the next script would get the same one
      // and TearDown would miss this one.
      uint32_t id = 2000 + static_cast<uint32_t>(m_scripts.size());
      GetServerScriptLibrary()->addScript(new OVSL_LibraryScript(id, uuid::generate(), name, MemCopyStringW(source), &m_env));
      m_scripts.push_back(id);
   }

   // The value, or "rc=<code>" when the metric failed.
   std::wstring metric(const wchar_t *name)
   {
      wchar_t buffer[256] = L"";
      DataCollectionError rc = node->getMetricFromScript(name, buffer, 256, nullptr, nullptr);
      // The codes that occur below are 2 for DCE_NOT_SUPPORTED, 4 for DCE_NO_SUCH_INSTANCE, 5 for
      // DCE_COLLECTION_ERROR and 7 for DCE_INVALID_DATA.
      return (rc == DCE_SUCCESS) ? std::wstring(buffer) : L"rc=" + std::to_wstring(rc);
   }

   // Keys and values joined as "k=v;..." in key order, or "rc=<code>".
   std::wstring map(const wchar_t *name)
   {
      // The pointer starts out neither null nor usable, so a failing call has to write null
      // itself. If it leaves the pointer alone, the result reads "map left set" and the comparison
      // fails.
      StringMap *result = reinterpret_cast<StringMap *>(1);
      DataCollectionError rc = node->getStringMapFromScript(name, &result, nullptr);
      if (rc != DCE_SUCCESS)
         return (result == nullptr) ? L"rc=" + std::to_wstring(rc) : L"map left set";
      // On success the map belongs to the caller.
      std::unique_ptr<StringMap> owner(result);
      std::vector<std::wstring> entries;
      for (auto entry : *result)
         entries.push_back(std::wstring(entry.key) + L"=" + entry.value);
      // Sorting makes the text independent of the order in which the map is walked.
      std::sort(entries.begin(), entries.end());
      std::wstring text;
      for (const std::wstring &entry : entries)
         text += entry + L";";
      return text;
   }

   // Callers interested in the code alone leave the result out, and the table then goes to a local
   // that is dropped on return.
   DataCollectionError table(const wchar_t *name, std::shared_ptr<Table> *result = nullptr)
   {
      std::shared_ptr<Table> ignored;
      return node->getTableFromScript(name, (result != nullptr) ? result : &ignored, nullptr, nullptr);
   }

   EventRecorder events;

 private:
   OVSL_ServerEnv m_env;
   std::vector<uint32_t> m_scripts;
};
} // namespace

TEST_F(TargetScriptTest, TheNameSelectsScriptEntryPointAndArguments)
{
   // The script shows what it was called with: check joins its arguments with a bar and adds the
   // type of the first one, so a number and a quoted string can be told apart.
   addLibraryScript(L"lib", L"function main() { return \"main\"; } function check(a, b) { return a .. \"|\" .. b .. \"|\" .. typeof(a); }");
   LogCapture log;
   EXPECT_EQ(metric(L"lib"), L"main");
   // Spaces around the name are ignored, and a comma inside quotes does not split the arguments.
   // The first argument is the number 1, the second the text a,b.
   EXPECT_EQ(metric(L" lib.check(1, \"a,b\") "), L"1|a,b|int32");
   EXPECT_EQ(metric(L"lib/check(\"x\", 2.5)"), L"x|2.5|string");
   // The array literal is one argument although it holds a comma, and it reads as [2, 3] in text.
   EXPECT_EQ(metric(L"lib/check(\"x\", %(2, 3))"), L"x|[2, 3]|string");

   // The calls above ran scripts, and their log lines would spoil the checks below that nothing
   // ran.
   log.clear();
   // The closing parenthesis is missing here. In the next call there is text after a closing
   // quote. Both are refused before a script is run.
   EXPECT_EQ(metric(L"lib.check(1, \"a,b\""), L"rc=2");
   EXPECT_EQ(metric(L"lib.check(\"a\" b, 1)"), L"rc=2");
   EXPECT_TRUE(log.contains(L"DataCollectionTarget(host)->runDataCollectionScript(lib.check(\"a\" b, 1)): Argument parsing error"));
   EXPECT_FALSE(log.contains(L"): success")) << "nothing ran";
   EXPECT_FALSE(log.contains(L"): failure"));
}

TEST_F(TargetScriptTest, EachKindOfResultReadsAsItsFormSays)
{
   struct Case
   {
      const wchar_t *source;
      // Empty means that the read has to succeed while its text is left open, as for arrays, maps
      // and tables.
      std::wstring metric;
      DataCollectionError table;
      // A single value becomes an entry whose key and value are both that value, so 42 reads
      // "42=42;". Array elements do the same, but the nested array and map are left out, which
      // leaves "2=2;a=a;" of four elements. A table gives an empty map, which is still a success.
      std::wstring map;
   } cases[] = {
       {L"return null;", L"rc=5", DCE_COLLECTION_ERROR, L"rc=5"},
       {L"return \"text\";", L"text", DCE_COLLECTION_ERROR, L"text=text;"},
       {L"return 42;", L"42", DCE_COLLECTION_ERROR, L"42=42;"},
       {L"return [\"a\", 2, [3], %{\"k\": 1}];", L"", DCE_COLLECTION_ERROR, L"2=2;a=a;"},
       {L"return %{\"k\": \"v\", \"n\": 1};", L"", DCE_COLLECTION_ERROR, L"k=v;n=1;"},
       {L"t = new Table(); t.addColumn(\"NAME\"); return t;", L"", DCE_SUCCESS, L""},
       {L"return DataCollection::NO_SUCH_INSTANCE;", L"rc=4", DCE_NO_SUCH_INSTANCE, L"rc=4"},
       {L"return DataCollection::NOT_SUPPORTED;", L"rc=2", DCE_NOT_SUPPORTED, L"rc=2"},
       {L"return DataCollection::ERROR;", L"rc=5", DCE_COLLECTION_ERROR, L"rc=5"},
       {L"return DataCollection::INVALID_DATA;", L"rc=7", DCE_INVALID_DATA, L"rc=7"},
   };
   int n = 0;
   for (const Case &c : cases)
   {
      // A name of its own per case, result0, result1 and so on, keeps a lookup from finding an
      // earlier case's script.
      std::wstring name = L"result" + std::to_wstring(n++);
      addLibraryScript(name.c_str(), c.source);
      if (!c.metric.empty())
         EXPECT_EQ(metric(name.c_str()), c.metric) << c.source;
      else
         EXPECT_EQ(metric(name.c_str()).rfind(L"rc=", 0), std::wstring::npos) << c.source << ": its text form";
      EXPECT_EQ(table(name.c_str()), c.table) << c.source;
      EXPECT_EQ(map(name.c_str()), c.map) << c.source;
   }
}

TEST_F(TargetScriptTest, ATableResultIsTheScriptsOwnTable)
{
   addLibraryScript(L"maketable", L"t = new Table(); t.addColumn(\"NAME\"); t.addRow(); t.set(0, 0, \"eth0\"); return t;");
   std::shared_ptr<Table> result;
   ASSERT_EQ(table(L"maketable", &result), DCE_SUCCESS);
   ASSERT_NE(result, nullptr);
   EXPECT_EQ(result->getNumRows(), 1);
   EXPECT_STREQ(result->getAsString(0, 0), L"eth0");
}

TEST_F(TargetScriptTest, TheTargetObjectIsGivenToTheScript)
{
   addLibraryScript(L"peer", L"return ($targetObject != null) ? \"given\" : \"none\";");
   wchar_t buffer[64];
   ASSERT_EQ(node->getMetricFromScript(L"peer", buffer, 64, node.get(), nullptr), DCE_SUCCESS);
   EXPECT_STREQ(buffer, L"given");
   // The metric helper passes no target object, and the script then reads the variable as null.
   EXPECT_EQ(metric(L"peer"), L"none");
}

TEST_F(TargetScriptTest, MissingFailingAndAbortedScripts)
{
   // The script itself loads, and the unknown function fails it when it runs. That gives code 5,
   // where a script that cannot be loaded gives 2.
   addLibraryScript(L"failing", L"return no_such_function();");
   LogCapture log;
   EXPECT_EQ(metric(L"no_such_script"), L"rc=2");
   EXPECT_EQ(table(L"no_such_script"), DCE_NOT_SUPPORTED);
   EXPECT_EQ(map(L"no_such_script"), L"rc=2");
   EXPECT_TRUE(log.contains(L"DataCollectionTarget(host)::runDataCollectionScript(no_such_script): VM load error"));

   // With its argument this is another metric name than the plain "failing" of the two calls
   // below. Those two share one name and so one report, which makes two events in all.
   EXPECT_EQ(metric(L"failing(1)"), L"rc=5");
   EXPECT_EQ(table(L"failing"), DCE_COLLECTION_ERROR);
   EXPECT_EQ(map(L"failing"), L"rc=5");
   EXPECT_TRUE(log.contains(L"DataCollectionTarget(host)::runDataCollectionScript(failing(1)): Script execution error: "));
   EXPECT_TRUE(log.contains(L"DataCollectionTarget(host)::getMetricFromScript(failing(1)): rc=5"));

   // The placeholder module's environment hook supplies abortRun to scripts. TearDown clears the
   // module list again.
   OVMODULE *module = g_moduleList.addPlaceholder();
   module->pfOVSLServerEnvConfig = AddAbortFunction;
   addLibraryScript(L"aborting", L"abortRun(); return 1;");
   // An abort reads like a failure, code 5, and differs in the log line and in posting no event.
   EXPECT_EQ(metric(L"aborting"), L"rc=5");
   EXPECT_TRUE(log.contains(L"DataCollectionTarget(host)::runDataCollectionScript(aborting): Script execution aborted"));

   std::vector<PostedEvent> posted = events.events();
   // The missing script, tried three times above, adds no event either.
   ASSERT_EQ(posted.size(), 2u) << "one report per metric name and interval, none for an abort";
   EXPECT_EQ(posted[0].code, 33u);
   EXPECT_EQ(posted[0].parameterValues[0], L"failing") << "the script's name, without arguments";
   EXPECT_EQ(posted[1].parameterValues[0], L"failing");
}

TEST_F(TargetScriptTest, AFailingScriptIsReportedAgainOnlyAfterTheInterval)
{
   addLibraryScript(L"failing", L"function check() { return no_such_function(); }");
   // Three failures under two names: the second one falls within the first one's interval of 86400
   // seconds and is not reported, the third has a different argument and is.
   metric(L"failing.check(1)");
   metric(L"failing.check(1)");
   metric(L"failing.check(2)");
   ASSERT_EQ(events.events().size(), 2u) << "each metric name has its own interval";
   EXPECT_EQ(events.events()[1].parameterValues[0], L"failing");

   // With a negative interval even a failure in the same second counts as later than the interval,
   // so the test need not wait.
   ConfigCache().store(L"DataCollection.ScriptErrorReportInterval", L"-1");
   metric(L"failing.check(1)");
   EXPECT_EQ(events.events().size(), 3u);
}

// The server's script function sets: every row against the list beside
// this test (name, argument count, deprecation, in order), the sets a new
// environment gets as the container setting and the SQL choice say, the
// compiler's deprecation warnings, the argument count checks, and the
// answers of the functions whose subsystems are not built yet.
#include "vm-test-helpers.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-server-script-functions.h>
#include <ovcore-script-env-server.h>
#include <ovcore-server-statcoll.h>
#include <server/stat-collector.h>

#include <ovsl-array.h>
#include <ovsl-compiler.h>
#include <ovsl-errors.h>
#include <ovstrlist.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Holds one row of the list file, the reference that the function tables and the environments are
// compared with. ReadList parses the file afresh for each test that needs it. The behaviour tests
// go through Compile and RunCall, which build a new server environment for every script, so a
// script sees the container setting as it stands at that moment. That setting is state of the
// whole process: ContainerFunctionsSetting changes it for a scope and leaves it on, which the
// tests that expect container functions depend on.
struct ListedFunction
{
   std::string set;
   std::string name;
   int argc;
   bool deprecated;
};

// Fields are separated by white space. A count of "any" becomes OVSL_ANY_ARGUMENT_COUNT and other
// text must be a number, or std::stoi throws. A row without a fourth field counts as not
// deprecated. A file that cannot be opened gives an empty list, not an error, so loops over the
// list would then check nothing; the row count in EveryRowStandsAsListed catches that.
std::vector<ListedFunction> ReadList()
{
   std::ifstream file(FUNCTION_LIST);
   std::vector<ListedFunction> rows;
   std::string line;
   while (std::getline(file, line))
   {
      if (line.empty() || line[0] == '#')
         continue;
      std::istringstream fields(line);
      std::string set, name, argc, deprecated;
      fields >> set >> name >> argc >> deprecated;
      rows.push_back({set, name, (argc == "any") ? OVSL_ANY_ARGUMENT_COUNT : std::stoi(argc), deprecated == "deprecated"});
   }
   return rows;
}


// Only looks the name up; the function is not called and its argument count plays no part.
bool Offers(OVSL_Environment &env, const char *name)
{
   return env.findFunction(OVSL_Identifier(name)) != nullptr;
}

// A script that does not compile is recorded as a failure here but still comes back as null, so
// callers must check before they use the VM.
std::unique_ptr<OVSL_VM> Compile(const std::string &source)
{
   OVSL_CompilationDiagnostic diag;
   std::unique_ptr<OVSL_VM> vm(OVSLCompileAndCreateVM(source.c_str(), new OVSL_ServerEnv(), &diag));
   EXPECT_NE(vm, nullptr) << source << ": " << Narrow(diag.errorText.cstr());
   return vm;
}

// Runs "return CALL;". With an error code, checks that the run fails with it
// and gives null; otherwise gives the VM that ran, holding the result.
std::unique_ptr<OVSL_VM> RunCall(const std::string &call, int errorCode = 0)
{
   std::unique_ptr<OVSL_VM> vm = Compile("return " + call + ";\n");
   if (vm == nullptr)
      return nullptr;
   bool ran = vm->run();
   if (errorCode != 0)
   {
      EXPECT_FALSE(ran) << call;
      EXPECT_EQ(vm->getErrorCode(), errorCode) << call;
      // Null also stands for a failure already recorded, so callers with mixed tables of good and
      // failing calls only check the result when they get a VM.
      return nullptr;
   }
   EXPECT_TRUE(ran) << call << ": " << Narrow(vm->getErrorText());
   return ran ? std::move(vm) : nullptr;
}

// The destructor turns the setting on whatever it was before, so these objects should not be
// nested: an inner one would end with the functions on inside an outer scope that wants them off.
class ContainerFunctionsSetting
{
 public:
   // Calls the handler of configuration changes directly, so the server flag follows without a
   // stored setting.
   explicit ContainerFunctionsSetting(bool on) { OnConfigVariableChange(false, L"OVSL.EnableContainerFunctions", on ? L"1" : L"0"); }
   ~ContainerFunctionsSetting() { OnConfigVariableChange(false, L"OVSL.EnableContainerFunctions", L"1"); }
};
} // namespace

// One index runs through the list while the three tables are walked in turn, so the file must hold
// the general rows first, then container, then sql, each in table order. A row inserted in only
// one of the two places shifts all the comparisons after it.
TEST(ServerFunctionTable, EveryRowStandsAsListed)
{
   struct Set
   {
      const char *name;
      const OVSL_ExtFunction *table;
      uint64_t count;
   };
   const Set sets[] = {{"general", g_serverScriptFunctions, g_serverScriptFunctionCount},
                       {"container", g_containerScriptFunctions, g_containerScriptFunctionCount},
                       {"sql", g_sqlScriptFunctions, g_sqlScriptFunctionCount}};
   std::vector<ListedFunction> listed = ReadList();
   // Adding or removing a function means changing this number together with the table and the
   // list.
   ASSERT_EQ(listed.size(), 83u);
   size_t next = 0;
   for (const Set &set : sets)
   {
      for (uint64_t i = 0; i < set.count; i++, next++)
      {
         // Must stop the test, as the next lines would read past the end of the list.
         ASSERT_LT(next, listed.size()) << set.name << " has more rows than listed";
         const OVSL_ExtFunction &row = set.table[i];
         const ListedFunction &expected = listed[next];
         EXPECT_EQ(expected.set, set.name) << expected.name;
         // The length is passed along, so the comparison does not depend on a terminating zero.
         EXPECT_EQ(std::string(row.name.value, row.name.length), expected.name) << set.name << " row " << i + 1;
         EXPECT_EQ(row.argc, expected.argc) << expected.name;
         EXPECT_EQ(row.deprecated, expected.deprecated) << expected.name;
         EXPECT_NE(row.handler, nullptr) << expected.name;
      }
   }
   // Catches the opposite case, rows left in the list after the last table has ended.
   EXPECT_EQ(next, listed.size());
}

// The compiler warns at each call of a deprecated name and the script still
// runs; other names compile silently.
TEST(ServerFunctionTable, DeprecatedNamesWarnAtEveryCall)
{
   // The list includes the container rows, so their functions must be in the environments built
   // below.
   ContainerFunctionsSetting on(true);
   for (const ListedFunction &function : ReadList())
   {
      // SQLQuery is absent from a default environment, and the source below writes each name as a
      // plain call, which does not suit the "__new@" names.
      if (function.set == "sql" || function.name.rfind("__new@", 0) == 0)
         continue;
      OVSL_CompilationDiagnostic diag;
      // Neither function is called and the calls pass no arguments: the warnings come from
      // compiling alone, before a count could matter.
      std::string source = "function f() { return " + function.name + "(); }\nfunction g() { return " + function.name + "(); }\nreturn 1;\n";
      std::unique_ptr<OVSL_VM> vm(OVSLCompileAndCreateVM(source.c_str(), new OVSL_ServerEnv(), &diag));
      ASSERT_NE(vm, nullptr) << function.name << ": " << Narrow(diag.errorText.cstr());
      if (!function.deprecated)
      {
         EXPECT_EQ(diag.warnings.size(), 0) << function.name;
         continue;
      }
      ASSERT_EQ(diag.warnings.size(), 2) << function.name;
      EXPECT_EQ(Narrow(diag.warnings.get(0)->message.cstr()), "Function \"" + function.name + "\" is deprecated");
      // The second warning lies on the line of g(), which shows that a name is reported again at
      // its next call and not just once per script.
      EXPECT_EQ(diag.warnings.get(1)->lineNumber, 2);
   }

   std::unique_ptr<OVSL_VM> vm = RunCall("SendMail(\"\", \"subject\", \"text\")");
   ASSERT_NE(vm, nullptr);
   EXPECT_TRUE(vm->getResult()->isNull());
}

// A fixed count is checked before the handler runs; "any" leaves it to the
// handler (PostEvent refuses fewer than two arguments itself).
TEST(ServerFunctionTable, ArgumentCountsAreCheckedBeforeTheHandler)
{
   struct Case
   {
      const char *call;
      int errorCode; // 0: runs, giving null
   };
   // AgentReadParameter is refused with one argument and with three, which pins its count at two.
   // PostEvent() gets its 12 from the handler, while PostEvent with five arguments passes the
   // count and fails with 14 on a later check.
   const Case cases[] = {
       {"AgentReadParameter(1, 2, 3)", 12}, {"AgentReadParameter(1)", 12}, {"GetServerNodeId(1)", 12},
       {"CalculateDowntime(1, 2, 3, 4)", 0}, {"PostEvent()", 12},          {"PostEvent(1, 2, 3, 4, 5)", 14},
       {"FindObject(\"x\")", 0},             {"FindAlarmById()", 12},      {"GetDCIValue(1)", 12},
       {"FindDCIById(7)", 0},                {"GetServerQueueNames(1)", 12},
   };
   for (const Case &c : cases)
   {
      std::unique_ptr<OVSL_VM> vm = RunCall(c.call, c.errorCode);
      if (vm != nullptr)
         EXPECT_TRUE(vm->getResult()->isNull()) << c.call;
   }
}

// The container and SQL rows are passed over, since their presence depends on the setting and the
// constructor argument. The data collection functions are named here because the list has no set
// for them.
TEST(ServerFunctionTable, EveryEnvironmentHasTheGeneralAndDataCollectionSets)
{
   OVSL_ServerEnv env;
   for (const ListedFunction &function : ReadList())
   {
      if (function.set == "general")
         EXPECT_TRUE(Offers(env, function.name.c_str())) << function.name;
   }
   for (const char *name : {"CreateDCI", "DetectAnomalies", "FindAllDCIs", "FindDCIById", "FindDCIByName", "FindDCIByDescription",
                            "FindDCIByTag", "FindDCIByTagPattern", "GetAvgDCIValue", "GetDCIObject", "GetDCIRawValue", "GetDCIValue",
                            "GetDCIValues", "GetDCIValuesEx", "GetDCIValueByDescription", "GetDCIValueByName", "GetDCIValueByTag",
                            "GetDCIValueByTagPattern", "GetMaxDCIValue", "GetMinDCIValue", "GetSumDCIValue", "Instance", "PushDCIData"})
      EXPECT_TRUE(Offers(env, name)) << name;
}

// The setting changes the next environment at once; one already built keeps
// the functions it was built with.
TEST(ServerFunctionTable, ContainerFunctionsFollowTheSettingWithoutARestart)
{
   const char *const names[] = {"BindObject", "CreateContainer", "CreateNode", "DeleteObject", "UnbindObject"};
   // Built while the setting is still on, as the destructor of ContainerFunctionsSetting leaves
   // it.
   OVSL_ServerEnv before;
   {
      // The block matters: its end turns the setting on again before the last environment is
      // built.
      ContainerFunctionsSetting off(false);
      EXPECT_FALSE(IsServerFlagSet(AF_ENABLE_OVSL_CONTAINER_FUNCTIONS));
      OVSL_ServerEnv without;
      for (const char *name : names)
      {
         EXPECT_FALSE(Offers(without, name)) << name;
         EXPECT_TRUE(Offers(before, name)) << name;
      }
      // A call to an absent function still compiles; the error comes only when the script runs.
      RunCall("BindObject(1, 2)", OVSL_ERR_NO_FUNCTION);
   }
   OVSL_ServerEnv with;
   for (const char *name : names)
      EXPECT_TRUE(Offers(with, name)) << name;
}

// FindObject is checked as well, to show that the constructor argument adds SQLQuery to the usual
// functions instead of replacing them.
TEST(ServerFunctionTable, SQLQueryOnlyWhereAsked)
{
   OVSL_ServerEnv plain;
   OVSL_ServerEnv housekeeping(true);
   EXPECT_FALSE(Offers(plain, "SQLQuery"));
   EXPECT_TRUE(Offers(housekeeping, "SQLQuery"));
   EXPECT_TRUE(Offers(housekeeping, "FindObject"));
}

// Without tables to reach, a lookup answers as for a missing table, after
// the argument checks of the real lookups.
TEST(ServerFunctionTable, MappingLookupsAnswerAsForAMissingTable)
{
   struct Case
   {
      const char *call;
      int errorCode;
      const char *result; // null: the null value
   };
   // With no table, map gives its third argument, or null without one: map(7, 3, "none") gives
   // "none", and the numbers are accepted as table and key. mapList gives its input back
   // unchanged, even when a default "?" is passed. An array or null where text is needed fails
   // with 17.
   const Case cases[] = {
       {"map(\"units\", \"k\")", 0, nullptr},
       {"map(7, 3, \"none\")", 0, "none"},
       {"map(\"units\")", 12, nullptr},
       {"map(\"units\", 1, 2, 3)", 12, nullptr},
       {"map(\"units\", [1])", 17, nullptr},
       {"mapList(\"units\", \"a,b\", \",\")", 0, "a,b"},
       {"mapList(\"units\", \"a,b\", \",\", \"?\")", 0, "a,b"},
       {"mapList(\"units\", \"a,b\")", 12, nullptr},
       {"mapList(\"units\", null, \",\")", 17, nullptr},
       {"GetMappingTableKeys(\"units\")", 0, nullptr},
       {"GetMappingTableKeys(null)", 17, nullptr},
   };
   for (const Case &c : cases)
   {
      std::unique_ptr<OVSL_VM> vm = RunCall(c.call, c.errorCode);
      if (vm == nullptr)
         continue;
      if (c.result == nullptr)
         EXPECT_TRUE(vm->getResult()->isNull()) << c.call;
      else
         EXPECT_EQ(Narrow(vm->getResult()->getValueAsCString()), c.result) << c.call;
   }
}

TEST(ServerFunctionTable, QueueNamesAreTheStatisticsCollectorsGauges)
{
   // Must come before the script runs, because the names are those of the registered gauges.
   RegisterServerQueueGauges();
   std::unique_ptr<OVSL_VM> vm = RunCall("GetServerQueueNames()");
   ASSERT_NE(vm, nullptr);
   OVSL_Array *names = vm->getResult()->getValueAsArray();
   ASSERT_NE(names, nullptr);
   StringList expected = GetServerQueueNames();
   // Without this, two empty lists would compare as equal and the test would show nothing.
   ASSERT_GT(expected.size(), 0);
   ASSERT_EQ(names->size(), expected.size());
   for (int i = 0; i < expected.size(); i++)
      EXPECT_STREQ(names->get(i)->getValueAsCString(), expected.get(i));
}

// Without a syslog parser every rule counts -1; the arguments are checked
// all the same.
TEST(ServerFunctionTable, SyslogRuleCountersWithoutAParser)
{
   struct Case
   {
      const char *call;
      int errorCode;
   };
   // The second argument is optional and must be a number: 7 is accepted and "node" fails with 19,
   // while an array as the rule name fails with 17.
   const Case cases[] = {
       {"GetSyslogRuleCheckCount(\"failures\")", 0}, {"GetSyslogRuleMatchCount(\"failures\", 7)", 0},
       {"GetSyslogRuleCheckCount()", 12},           {"GetSyslogRuleMatchCount(\"a\", 1, 2)", 12},
       {"GetSyslogRuleCheckCount([])", 17},         {"GetSyslogRuleMatchCount(\"a\", \"node\")", 19},
   };
   for (const Case &c : cases)
   {
      std::unique_ptr<OVSL_VM> vm = RunCall(c.call, c.errorCode);
      if (vm != nullptr)
         EXPECT_EQ(vm->getResult()->getValueAsInt32(), -1) << c.call;
   }
}

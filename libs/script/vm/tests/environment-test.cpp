// The script environment: core functions with their argument counts and deprecation flags,
// modules, selectors, constants, print, and functions set later hiding core ones.
#include <ovsl-environment.h>
#include <ovsl-errors.h>
#include <ovsl-value.h>
#include <ovsl-value-manager.h>
#include <ovstrset.h>
#include <ovversion.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// One expected row of the core function table. An argc of -1 stands where the environment records
// no fixed count, as for print and format; such a handler has to judge the number of arguments
// itself, as __invoke does when it is called with none.
struct FunctionRow
{
   const char *name;
   int32_t argc;
   bool deprecated;
};

// What the environment's print writes to standard output.
std::string PrintedText(OVSL_Environment &env, const wchar_t *text)
{
   // Text still buffered from earlier output has to reach the real stdout first, or it would end
   // up in the capture file.
   fflush(stdout);
   // dup2 below closes what the descriptor referred to, so this duplicate is what keeps the
   // original stdout open until it is put back.
   int saved = dup(fileno(stdout));
   FILE *capture = tmpfile();
   dup2(fileno(capture), fileno(stdout));
   env.print(text);
   // Flushed while the descriptor still points at the temporary file. After the switch back,
   // buffered text would go to the real stdout and the capture would stay empty.
   fflush(stdout);
   dup2(saved, fileno(stdout));
   close(saved);

   // Room for 63 bytes and a terminator; longer output would be cut, so callers keep their texts
   // short.
   char buffer[64] = {};
   // The duplicated descriptors share one file offset, which stands behind the printed text, so
   // reading must start from the front again.
   rewind(capture);
   size_t size = fread(buffer, 1, sizeof(buffer) - 1, capture);
   // A tmpfile is deleted when it is closed, so nothing is left on disk.
   fclose(capture);
   return std::string(buffer, size);
}

// Counts the module functions in a listing: they appear as "Module::Function", while core
// functions carry no "::".
int CountQualifiedNames(const StringSet &names)
{
   int count = 0;
   for (const wchar_t *name : names)
   {
      if (wcsstr(name, L"::") != nullptr)
         count++;
   }
   return count;
}
} // namespace

TEST(ScriptEnvironment, CoreFunctionsHaveTheirArgumentCountsAndDeprecationFlags)
{
   static const FunctionRow rows[] = {
      {"__invoke", -1, false}, {"__new@ByteStream", 0, false}, {"__new@Table", 0, false}, {"_exit", -1, false},
      {"abs", 1, true},        {"format", -1, true},           {"inList", 3, true},      {"print", -1, false},
      {"time", 0, false},      {"trace", 2, false},            {"x2d", 1, false},        {"SplitString", 2, true},
      {"FormatNumber", -1, false}, {"WritePersistentStorage", 2, false},
   };
   OVSL_Environment env;
   for (const FunctionRow &row : rows)
   {
      const OVSL_ExtFunction *function = env.findFunction(OVSL_Identifier(row.name));
      // ASSERT rather than EXPECT, because the pointer is dereferenced right after.
      ASSERT_NE(function, nullptr) << row.name;
      EXPECT_EQ(function->argc, row.argc) << row.name;
      EXPECT_EQ(function->deprecated, row.deprecated) << row.name;
   }
   // "Abs" differs from "abs" only in case, so the lookup is exact. It does not resolve
   // module-qualified names either: those go through findModule.
   EXPECT_EQ(env.findFunction(OVSL_Identifier("Abs")), nullptr);
   EXPECT_EQ(env.findFunction(OVSL_Identifier("Math::Abs")), nullptr);
   EXPECT_EQ(env.findFunction(OVSL_Identifier("nosuchfunction")), nullptr);
}

TEST(ScriptEnvironment, AllFunctionNamesAreListedOnce)
{
   OVSL_Environment env;
   // The set belongs to the caller, so it is held in a unique_ptr.
   std::unique_ptr<StringSet> names(env.getAllFunctions());
   // 72 core functions and 37 module functions. The 37 is the sum of the module sizes tested in
   // ModulesAndSelectors: 2 + 3 + 29 + 3. A function added to the core set or to a module changes
   // these totals.
   EXPECT_EQ(names->size(), 72 + 37);
   EXPECT_EQ(CountQualifiedNames(*names), 37);
   EXPECT_TRUE(names->contains(L"Math::Weierstrass"));
   EXPECT_TRUE(names->contains(L"Base64::Decode"));
   EXPECT_FALSE(names->contains(L"IO::OpenFile"));

   // The IO module joins only on request and brings 7 functions. The earlier set was built before
   // that, so a new one is fetched.
   env.registerIOFunctions();
   names.reset(env.getAllFunctions());
   EXPECT_EQ(names->size(), 72 + 37 + 7);
   EXPECT_TRUE(names->contains(L"IO::OpenFile"));
}

TEST(ScriptEnvironment, ModulesAndSelectors)
{
   static const struct
   {
      const char *name;
      int32_t functionCount;
   } modules[] = {{"Base64", 2}, {"Crypto", 3}, {"Math", 29}, {"Net", 3}};

   OVSL_Environment env;
   for (const auto &expected : modules)
   {
      // The module is found by its bare name, and its functions are then walked through the
      // functions array up to functionCount.
      const OVSL_ExtModule *module = env.findModule(OVSL_Identifier(expected.name));
      ASSERT_NE(module, nullptr) << expected.name;
      EXPECT_EQ(module->functionCount, expected.functionCount) << expected.name;
      for (int32_t i = 0; i < module->functionCount; i++)
         EXPECT_FALSE(module->functions[i].deprecated) << expected.name;
   }
   // Module names are matched with case too, and IO is unknown until it is registered.
   EXPECT_EQ(env.findModule(OVSL_Identifier("math")), nullptr);
   EXPECT_EQ(env.findModule(OVSL_Identifier("IO")), nullptr);
   env.registerIOFunctions();
   const OVSL_ExtModule *io = env.findModule(OVSL_Identifier("IO"));
   ASSERT_NE(io, nullptr);
   EXPECT_EQ(io->functionCount, 7);

   EXPECT_NE(env.findSelector(OVSL_Identifier("max")), nullptr);
   EXPECT_NE(env.findSelector(OVSL_Identifier("min")), nullptr);
   // "Max" fails on case and "ma" is a mere prefix, so only the whole exact name finds a selector.
   EXPECT_EQ(env.findSelector(OVSL_Identifier("Max")), nullptr);
   EXPECT_EQ(env.findSelector(OVSL_Identifier("ma")), nullptr);
}

TEST(ScriptEnvironment, LaterSetHidesCoreFunctionOfTheSameName)
{
   // The null handler is harmless here because the function is looked up and never called.
   static const OVSL_ExtFunction ownSet[] = {{"abs", nullptr, 2, false}};
   OVSL_Environment env;
   env.registerFunctionSet(1, ownSet);
   // Comparing addresses shows two things: the set registered last wins over the core one, and the
   // result points into the registered table itself, which must therefore outlive the environment.
   EXPECT_EQ(env.findFunction(OVSL_Identifier("abs")), &ownSet[0]);

   std::unique_ptr<StringSet> names(env.getAllFunctions());
   // The name "abs" is now in two function sets but is listed once, so the total does not grow to
   // 110.
   EXPECT_EQ(names->size(), 72 + 37);
}

TEST(ScriptEnvironment, BuiltinConstants)
{
   OVSL_Environment env;
   OVSL_ValueManager manager;

   // The constant is built as a new value in the given manager, and the caller has to release it.
   // The live count at the end of the test would show one that was forgotten.
   OVSL_Value *end = env.getConstantValue(OVSL_Identifier("SeekOrigin::End"), &manager);
   ASSERT_NE(end, nullptr);
   EXPECT_EQ(end->getDataType(), OVSL_VALUE_INT32);
   EXPECT_EQ(end->getValueAsInt32(), 2);
   manager.releaseValue(end);

   OVSL_Value *notation = env.getConstantValue(OVSL_Identifier("MacAddressNotation::DECIMAL_DOT_SEPARATED"), &manager);
   ASSERT_NE(notation, nullptr);
   EXPECT_EQ(notation->getValueAsInt32(), 6);
   manager.releaseValue(notation);

   OVSL_Value *bigEndian = env.getConstantValue(OVSL_Identifier("OVSL::SystemIsBigEndian"), &manager);
   ASSERT_NE(bigEndian, nullptr);
   EXPECT_EQ(bigEndian->getDataType(), OVSL_VALUE_BOOLEAN);
   // False is the answer for a little-endian host.
   EXPECT_TRUE(bigEndian->isFalse());
   manager.releaseValue(bigEndian);

   OVSL_Value *version = env.getConstantValue(OVSL_Identifier("OVSL::Version"), &manager);
   ASSERT_NE(version, nullptr);
   EXPECT_EQ(version->getDataType(), OVSL_VALUE_STRING);
   EXPECT_STREQ(version->getValueAsMBString(), ORVANE_VERSION_STRING_A);
   manager.releaseValue(version);

   // Version, commit count and revision (from git, or "unknown" without it).
   OVSL_Value *buildTag = env.getConstantValue(OVSL_Identifier("OVSL::BuildTag"), &manager);
   ASSERT_NE(buildTag, nullptr);
   std::string tag = buildTag->getValueAsMBString();
   std::string versionPrefix = ORVANE_VERSION_STRING_A "-";
   // ASSERT guards the substr below, which throws when the tag is shorter than the prefix.
   ASSERT_TRUE(tag.starts_with(versionPrefix)) << tag;
   // The pattern must match the whole rest of the tag: "1234-0a1b2c3d4e5f" and "0-unknown" pass,
   // while a shorter hash or anything trailing fails.
   EXPECT_TRUE(std::regex_match(tag.substr(versionPrefix.size()), std::regex("[0-9]+-([0-9a-f]{12}|unknown)"))) << tag;
   manager.releaseValue(buildTag);

   // Near misses: a member in the wrong case, a group without a member, names absent from a known
   // group, and a member without its group. Each yields a null pointer, not a null value, so there
   // is nothing to release.
   for (const char *unknown : {"SeekOrigin::end", "SeekOrigin::", "OVSL::Classes", "OVSL::Functions", "End"})
      EXPECT_EQ(env.getConstantValue(OVSL_Identifier(unknown), &manager), nullptr) << unknown;
   // Zero only if the values above were released and the failed lookups created none.
   EXPECT_EQ(manager.getLiveValueCount(), 0);
}

TEST(ScriptEnvironment, PrintWritesTextAndNullMarker)
{
   OVSL_Environment env;
   // The text comes out exactly as given; print adds no line end of its own, as the second case
   // shows.
   EXPECT_EQ(PrintedText(env, L"line\n"), "line\n");
   EXPECT_EQ(PrintedText(env, nullptr), "(null)");
}

// Whole numbers become integers, others reals, so the cases mix both.
static OVSL_Value *NumberValue(OVSL_ValueManager *manager, double number)
{
   // A number equal to its truncated self takes the int64 overload, any other the double one: 3
   // becomes an integer, 2.9 a real.
   return (number == static_cast<int64_t>(number)) ? manager->createValue(static_cast<int64_t>(number)) : manager->createValue(number);
}

static int Select(OVSL_Environment *env, const char *name, const std::vector<OVSL_Value *> &entries, int32_t *selected)
{
   const OVSL_ExtSelector *selector = env->findSelector(OVSL_Identifier(name));
   // The ASSERT macros need a function returning void, so this helper has to use EXPECT.
   EXPECT_NE(selector, nullptr);
   // The handler reports the winner's zero-based index through selected and returns an error code;
   // it is called directly, without a VM.
   return selector->handler(OVSL_Identifier(name), nullptr, static_cast<int>(entries.size()),
                            const_cast<OVSL_Value **>(entries.data()), selected, nullptr);
}

TEST(ScriptEnvironment, MaxAndMinSelectorsPreferTheEarliestOfEqualEntries)
{
   // In {1, 7, 3, 7} the 7 at index 1 wins, and the equal 7 at index 3 does not replace it. {0.25,
   // 0.75, 0.7} must give 1: compared as integers all three would be 0 and index 0 would win. {-1,
   // -3, 0, -3.5} sets a real against integers and gives 3.
   static const struct
   {
      const char *selector;
      std::vector<double> entries;
      int32_t expected;
   } cases[] = {
      {"max", {1, 7, 3, 7}, 1},    {"min", {4, 2, 2, 9}, 1},   {"max", {5, 5, 5}, 0},    {"min", {-1, -3, 0, -3.5}, 3},
      {"max", {2.5, 3, 2.9, 3}, 1}, {"max", {0.25, 0.75, 0.7}, 1}, {"min", {42}, 0},
   };
   OVSL_Environment env;
   OVSL_ValueManager manager;
   for (const auto &c : cases)
   {
      std::vector<OVSL_Value *> entries;
      for (double number : c.entries)
         entries.push_back(NumberValue(&manager, number));
      // No case expects -1, so a handler that succeeds without setting the index is noticed.
      int32_t selected = -1;
      EXPECT_EQ(Select(&env, c.selector, entries, &selected), OVSL_ERR_SUCCESS);
      EXPECT_EQ(selected, c.expected) << c.selector << " case starting " << c.entries[0];
      for (OVSL_Value *entry : entries)
         manager.releaseValue(entry);
   }
}

TEST(ScriptEnvironment, SelectorsRefuseEntriesThatAreNotNumbers)
{
   OVSL_Environment env;
   OVSL_ValueManager manager;
   // A string that is no number, a null value and a boolean. All three are created before the
   // first round, and each is released in its own round together with its neighbour.
   for (OVSL_Value *bad : {manager.createValue("twelve"), manager.createValue(), manager.createValue(true)})
   {
      // The bad entry stands second, behind a valid number, so the selector has to check more than
      // the first entry.
      std::vector<OVSL_Value *> entries = {manager.createValue(static_cast<int32_t>(1)), bad};
      int32_t selected;
      EXPECT_EQ(Select(&env, "max", entries, &selected), OVSL_ERR_BAD_ARITHMETIC_CONVERSION) << "type " << bad->getDataType();
      EXPECT_EQ(Select(&env, "min", entries, &selected), OVSL_ERR_BAD_ARITHMETIC_CONVERSION);
      for (OVSL_Value *entry : entries)
         manager.releaseValue(entry);
   }
}

// Reached as a plain native function, __invoke must not recurse.
TEST(ScriptEnvironment, InvokeReachedByNameFails)
{
   OVSL_Environment env;
   OVSL_ValueManager manager;
   const OVSL_ExtFunction *invoke = env.findFunction(OVSL_Identifier("__invoke"));
   OVSL_Value *argument = manager.createValue(static_cast<int32_t>(1));
   OVSL_Value *result = nullptr;
   // The argument count is checked first: with no arguments the count is the error, and only with
   // one does the call reach the refusal to nest.
   EXPECT_EQ(invoke->handler(0, nullptr, &result, nullptr), OVSL_ERR_INVALID_ARGUMENT_COUNT);
   EXPECT_EQ(invoke->handler(1, &argument, &result, nullptr), OVSL_ERR_TOO_MANY_NESTED_CALLS);
   // Neither failure may leave a value behind in result, since nobody would release it.
   EXPECT_EQ(result, nullptr);
   manager.releaseValue(argument);
}

// Sources far larger than hand-written ones: single tokens of megabytes, as
// generated scripts and data tables have them.
#include "vm-test-helpers.h"

#include <memory>
#include <string>

namespace
{

const size_t TOKEN_SIZE = 8 * 1024 * 1024;

struct RunCase
{
   std::string source;
   std::string outcome;
};

// "value" after a successful run, or the compilation or run error.
std::string RunOutcome(const std::string &source)
{
   OVSL_CompilationDiagnostic diag;
   std::unique_ptr<OVSL_VM> vm(OVSLCompileAndCreateVM(source.c_str(), new OVSL_Environment(), &diag));
   if (vm == nullptr)
      return Narrow(diag.errorText.cstr());
   bool success = vm->run();
   return Outcome(vm.get(), success);
}

} // namespace

TEST(LargeSourceTest, LongTokensAreScannedWhole)
{
   const std::string filler(TOKEN_SIZE, 'c');
   const RunCase cases[] = {
      {"/* " + filler + " */ return 1;", "1"},
      {"// " + filler + "\nreturn 2;", "2"},
      {"s = \"\"\"" + filler + "\"\"\"; return length(s);", std::to_string(TOKEN_SIZE)},
      {filler + " = 3; return " + filler.substr(0, 126) + ";", "3"},
      {"return " + std::string(TOKEN_SIZE, '0') + "4;", "4"},
      {"return " + std::string(TOKEN_SIZE, '9') + ";", "9223372036854775807"},
      {"x = 1;\ny = \"" + filler + "\";", "Error in line 2: String constant is too long"},
      {"x = '" + filler + "';", "Error in line 1: String constant is too long"},
   };
   for (const RunCase &c : cases)
      EXPECT_EQ(RunOutcome(c.source), c.outcome) << c.source.substr(0, 10);
}

TEST(LargeSourceTest, ConversionCopiesLongTokens)
{
   const std::string filler(TOKEN_SIZE / 2, 'c');
   std::string tail = " // " + filler + "\n/* " + filler + " */ x = '" + filler + "' . \"\"\"" + filler + "\"\"\" . \"" + filler + "\";";
   char *converted = OVSLConvertToV5(("sub f() { return a . b; }" + tail).c_str());
   ASSERT_NE(converted, nullptr);
   std::string expected = "function f() { return a .. b; }" + tail;
   expected.replace(expected.find("' . "), 4, "' .. ");
   expected.replace(expected.find("\"\"\" . "), 6, "\"\"\" .. ");
   EXPECT_TRUE(expected == converted) << std::string(converted).substr(0, 40);
   MemFree(converted);
}

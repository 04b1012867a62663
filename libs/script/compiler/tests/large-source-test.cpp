// Sources far larger than hand-written ones: single tokens of megabytes and
// lists of a hundred thousand entries, as generated scripts and data tables
// have them.
#include "vm-test-helpers.h"

#include <memory>
#include <string>

namespace
{

// 4194304 bytes, far above the lexer's limits of 8192 for quoted strings and 126 for identifiers.
const size_t TOKEN_SIZE = 4 * 1024 * 1024;
// Above 65535, so a list count or code address cut to 16 bits would show up as a wrong result.
const int LIST_SIZE = 100000;

// The outcome is a result or a full error message, so one table can mix accepted and refused
// sources.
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

// "0, 1, ..., count - 1", each entry written by the given function.
template <typename Entry> std::string Entries(int count, Entry entry)
{
   // The separator goes before every entry but the first: three entries of Number give "0, 1, 2".
   // The entry function must return a std::string, since two character pointers cannot be added.
   std::string text;
   for (int i = 0; i < count; i++)
      text += (i > 0 ? ", " : "") + entry(i);
   return text;
}

// With x starting at 0, its final value equals the number of statements that ran.
std::string Statements(int count)
{
   std::string text;
   for (int i = 0; i < count; i++)
      text += "x++;\n";
   return text;
}

std::string Number(int i)
{
   return std::to_string(i);
}

std::string Expression(int)
{
   return "{x}";
}

} // namespace

TEST(LargeSourceTest, LongTokensAreScannedWhole)
{
   const std::string filler(TOKEN_SIZE, 'c');
   // The long identifier is assigned and then read by its first 126 characters, so the two must
   // name one variable. The zeros before 4 leave a decimal 4, and the nines stop at the largest
   // signed 64-bit value. A text block may be this long; quoted strings may not.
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
   // The filler has no quotes, so the first match of each pattern is the operator after a closing
   // quote, not text inside a token.
   expected.replace(expected.find("' . "), 4, "' .. ");
   expected.replace(expected.find("\"\"\" . "), 6, "\"\"\" .. ");
   // A plain comparison keeps megabytes of text out of the failure message, which shows 40
   // characters.
   EXPECT_TRUE(expected == converted) << std::string(converted).substr(0, 40);
   MemFree(converted);
}

TEST(LargeSourceTest, LongListsHaveNoLimit)
{
   // Reading the first or an early entry together with the last shows that both ends survive: 7 +
   // 99999 gives 100006 for the map.
   const RunCase cases[] = {
      {"x = 0;\n" + Statements(LIST_SIZE) + "return x;", std::to_string(LIST_SIZE)},
      {"function f() { x = 0;\n" + Statements(LIST_SIZE) + "return x; }\nreturn f();", std::to_string(LIST_SIZE)},
      {"a = [" + Entries(LIST_SIZE, Number) + "];\nreturn a[0] .. '/' .. a[" + Number(LIST_SIZE - 1) + "];",
       "0/" + Number(LIST_SIZE - 1)},
      {"m = {" + Entries(LIST_SIZE, [](int i) { return "'k" + Number(i) + "': " + Number(i); }) + "};\nreturn m['k7'] + m['k" +
          Number(LIST_SIZE - 1) + "'];",
       Number(LIST_SIZE - 1 + 7)},
   };
   for (const RunCase &c : cases)
      EXPECT_EQ(RunOutcome(c.source), c.outcome) << c.source.substr(0, 20);
}

// Call and format-string instructions hold their counts in 16 bits: a count
// beyond that is refused, never cut.
TEST(LargeSourceTest, CountsBeyondSixteenBitsAreRefused)
{
   // 32767 is the largest signed 16-bit value; its entries run from 0, so max gives 32766. In the
   // format string 16384 expressions and 16383 separators make 32767 parts, and at two characters
   // each the length is 65534. One more expression makes 32769 parts, which is refused.
   const RunCase cases[] = {
      {"return max(" + Entries(32767, Number) + ");", "32766"},
      {"return max(" + Entries(32768, Number) + ");", "Error in line 1: Too many arguments in function call"},
      {"x = 'ab'; return length(F\"" + Entries(16384, Expression) + "\");", "65534"},
      {"x = 'ab'; return length(F\"" + Entries(16385, Expression) + "\");", "Error in line 1: Too many expressions in format string"},
   };
   for (const RunCase &c : cases)
      EXPECT_EQ(RunOutcome(c.source), c.outcome) << c.source.substr(0, 20);
}

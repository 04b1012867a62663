// The instruction loop run end to end: scripts compiled and run in a VM whose
// environment records what the script prints through "out".
#include <gtest/gtest.h>
#include <ovsl.h>
#include <ovsl-vm.h>
#include <ovsl-compiler.h>
#include <ovstring.h>
#include <string>

namespace
{

// Collects what scripts print: Out() reaches print() through the VM's environment, and the text
// gathers in output until the test reads it. A null text is recorded as "(null)" instead of being
// appended, which would be undefined for a wide string.
class RecordingEnvironment : public OVSL_Environment
{
 public:
   std::wstring output;

   RecordingEnvironment();
   void print(const wchar_t *text) override { output += (text != nullptr) ? text : L"(null)"; }
};

// out(a, b, ...): the string forms separated by blanks, then a line feed.
int Out(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   std::wstring line;
   for (int i = 0; i < argc; i++)
   {
      if (i > 0)
         line += L" ";
      line += argv[i]->getValueAsCString();
   }
   line += L"\n";
   vm->getEnvironment()->print(line.c_str());
   // The return value steers the VM: 0 goes on with the script, a positive code as from Fail()
   // raises that error, and -1 as from Finish() ends the run successfully.
   return 0;
}

// fail(code): the handler reports that error code.
int Fail(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return argv[0]->getValueAsInt32();
}

// finish(value): ends the script with the value as its result.
int Finish(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   *result = vm->createValue(static_cast<const OVSL_Value *>(argv[0]));
   // The value in *result becomes the result of the whole run, and no statement after the call is
   // executed.
   return -1;
}

// Chooses the first entry whose value equals the selection.
int SelectEqual(const OVSL_Identifier &name, OVSL_Value *selection, int argc, OVSL_Value **argv, int32_t *selected, OVSL_VM *vm)
{
   // Without a match *selected stays as the VM passed it and the return value is still 0, so no
   // entry runs and no error arises: "select equal (5)" with only "when 1" prints nothing.
   for (int i = 0; i < argc; i++)
   {
      if (argv[i]->equals(selection))
      {
         *selected = i;
         break;
      }
   }
   return 0;
}

// The number in each row is the argument count, with -1 for any count. "__new@Thing" is reached by
// calling Thing(): Thing(1, 2) runs Out(), while Thing(1) fails with error 38 because the row asks
// for exactly two arguments.
const OVSL_ExtFunction s_functions[] = {
    {"out", Out, -1, false},
    {"fail", Fail, 1, false},
    {"finish", Finish, 1, false},
    {"__new@Thing", Out, 2, false},
};

const OVSL_ExtSelector s_selectors[] = {{"equal", SelectEqual}};

RecordingEnvironment::RecordingEnvironment()
{
   // The constructor is defined below the tables because this count needs the complete array.
   registerFunctionSet(sizeof(s_functions) / sizeof(s_functions[0]), s_functions);
   registerSelectorSet(1, s_selectors);
}

// Holds copies of all texts, so an outcome stays valid after RunScript() has deleted the VM.
struct RunOutcome
{
   bool success;
   std::wstring output;
   std::wstring result;
   int errorCode;
   int errorLine;
   std::wstring errorText;
};

RunOutcome RunScript(const char *source)
{
   auto *env = new RecordingEnvironment();
   OVSL_CompilationDiagnostic diag;
   OVSL_VM *vm = OVSLCompileAndCreateVM(source, env, &diag);
   EXPECT_NE(vm, nullptr) << "compilation failed: " << String(diag.errorText).getUTF8String() << " in line " << diag.errorLineNumber;
   // An ASSERT macro cannot be used in a function that returns a value, so the failed expectation
   // above is followed by an explicit return. Error code -1 matches no row of the script tables.
   if (vm == nullptr)
      return RunOutcome{false, L"", L"", -1, -1, L""};
   RunOutcome outcome;
   outcome.success = vm->run();
   outcome.output = env->output;
   // The result counts only after a successful run; a failed run and a missing result object both
   // give an empty string.
   outcome.result = (outcome.success && vm->getResult() != nullptr) ? vm->getResult()->getValueAsCString() : L"";
   outcome.errorCode = vm->getErrorCode();
   outcome.errorLine = vm->getErrorLine();
   outcome.errorText = vm->getErrorText();
   // Deleted last: the output, result and error text above are copied from objects that must still
   // be alive at that point.
   delete vm;
   return outcome;
}

struct ScriptCase
{
   // Shown through PrintTo() when googletest prints the parameter, which tells the rows apart; the
   // test body does not read it.
   const char *name;
   const char *source;
   const wchar_t *output; // what "out" printed
   int errorCode;         // 0: the run succeeds
   int errorLine;
};

// googletest finds this overload by its name and argument type. Without it a failing row would be
// printed as the raw bytes of the struct.
void PrintTo(const ScriptCase &c, std::ostream *os)
{
   *os << c.name;
}

class Script : public ::testing::TestWithParam<ScriptCase>
{
};

TEST_P(Script, PrintsAndFailsAsExpected)
{
   const ScriptCase &c = GetParam();
   RunOutcome outcome = RunScript(c.source);
   EXPECT_EQ(outcome.output, std::wstring(c.output));
   // A caught error stays recorded after a successful run.
   EXPECT_EQ(outcome.success ? 0 : outcome.errorCode, c.errorCode) << String(outcome.errorText.c_str()).getUTF8String();
   // The line is compared only for an expected failure. TryCatchUnwindsCall succeeds with its
   // caught error still recorded, so its line would not match the 0 in the row.
   if (c.errorCode != 0)
   {
      EXPECT_EQ(outcome.errorLine, c.errorLine);
   }
   // A run that failed with code 0 would pass the comparison of codes, so success is checked by
   // itself.
   EXPECT_EQ(outcome.success, c.errorCode == 0);
}

// The smallest 64-bit number is built by a subtraction because its positive counterpart does not
// fit. Dividing it by -1 overflows, and the script must get the same number back with remainder 0
// instead of crashing the process. The 32-bit case gives 2147483648, which needs a wider type. In
// the increment case b keeps 5 while a reaches 7; a-- then yields 7 and leaves 6, and --a yields
// 5, hence "7 5 7 5".
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, Script,
    ::testing::Values(ScriptCase{"Operators", "out(1 + 2, 7 - 10, 3 * 4, 7 % 3, 2 << 3, 7 \\ 2, 1 < 2, 2 <= 1, \"a\" .. 1);",
                                 L"3 -3 12 1 16 3 true false a1\n", 0, 0},
                      ScriptCase{"SmallestDividedByMinusOne",
                                 "x = -9223372036854775807 - 1;\nout(x \\ -1, x % -1);\ny = int32(-2147483647) - 1;\nout(int32(y) \\ -1);",
                                 L"-9223372036854775808 0\n2147483648\n", 0, 0},
                      ScriptCase{"DivideByZero", "a = 1;\nb = 0;\nout(a \\ b);", L"", 9, 3},
                      ScriptCase{"IncrementLeavesSharedValueAlone", "a = 5; b = a; a++; ++a; out(a, b, a--, --a);", L"7 5 7 5\n", 0, 0},
                      ScriptCase{"ConcatAssign", "s = \"x\"; t = s; for (i = 0; i < 3; i++) s ..= i; out(s, t);", L"x012 x\n", 0, 0},
                      ScriptCase{"Casts", "out(int32(\"12\") + 1, string(5) .. \"!\", boolean(0), -(3), ~0, !true);",
                                 L"13 5! false -3 -1 false\n", 0, 0},
                      ScriptCase{"NullArithmetic", "a = null;\nout(a + 1);", L"", 5, 2}));

INSTANTIATE_TEST_SUITE_P(
    Calls, Script,
    ::testing::Values(
        ScriptCase{"Recursion", "function fib(n) { return (n < 2) ? n : fib(n - 1) + fib(n - 2); }\nout(fib(20));", L"6765\n", 0, 0},
        ScriptCase{"NamedArguments", "function f(a) { return $size .. \":\" .. a; }\nout(f(size: 3));", L"3:3\n", 0, 0},
        ScriptCase{"MissingFunction", "a = 1;\n\nout(nothere(a));", L"", 11, 3},
        ScriptCase{"OptionalCallInLoop", "for (i = 0; i < 2000; i++) x = @optional nothere(i, 2);\ny = @optional nothere();\nout(x, y, i);",
                   L"  2000\n", 0, 0},
        ScriptCase{"SpreadEmptyArray", "function one(a) { return a; }\nempty = [];\nout(one(7, ...empty), one(...[8]));", L"7 8\n", 0, 0},
        ScriptCase{"IndirectCall", "function twice(x) { return x * 2; }\nout(__invoke(\"twice\", 4));", L"8\n", 0, 0},
        ScriptCase{"NativeErrorCode", "out(1);\nfail(21);", L"1\n", 21, 2},
        ScriptCase{"NativeEndsScript", "finish(42);\nout(\"not reached\");", L"", 0, 0},
        ScriptCase{"ConstructorThroughCall", "Thing(1, 2);\nThing(1);", L"1 2\n", 38, 2},
        ScriptCase{"MethodOnNull", "a = null;\nout(a?.size(), 1);\na.size();", L" 1\n", 14, 3},
        ScriptCase{"DeepRecursionFails", "function down(n) { return down(n + 1); }\ndown(1);", L"", 8, 1}));

// In the first row the error strikes while an array is half built, and the catch block must still
// run normally; $errormodule is empty, hence the two blanks in "9 1  Divide". A slice excludes its
// end, so a[1:3] is [2, 3], and a start behind the end of a string gives empty text. Writing
// g["a"] leaves h["a"] at 1, so assigned maps behave as separate values. An optional group that
// took no part in a match keeps its place as an empty element: [a, , a].
INSTANTIATE_TEST_SUITE_P(
    Control, Script,
    ::testing::Values(
        ScriptCase{"TryCatchUnwindsCall",
                   "function f() { return 1 \\ 0; }\ntry {\n   x = [1, 2, f()];\n} catch {\n   out($errorcode, $errorline, $errormodule, "
                   "$errormsg);\n   out($errortext);\n}",
                   L"9 1  Divide by zero\nError 9 in line 1: Divide by zero\n", 0, 0},
        ScriptCase{"AbortWithText", "abort \"custom\";", L"", 32, 1}, ScriptCase{"AbortWithCode", "x = 1;\nabort 12;", L"", 12, 2},
        ScriptCase{
            "SelectChoosesEntry",
            "select equal (2) { when 1: out(\"one\"); when 2: out(\"two\"); }\nselect equal (5) { when 1: out(\"one\"); }\nout(\"end\");",
            L"two\nend\n", 0, 0},
        ScriptCase{"SwitchOnStrings", "x = \"1\";\nswitch (x) { case 1: out(\"one\"); break; default: out(\"other\"); }", L"one\n", 0, 0},
        ScriptCase{"ForeachAndElements", "a = [1, 2, 3]; s = 0; foreach (x : a) s += x; a[1]++; b = a[1]--; out(s, a, b, a[5] == null);",
                   L"6 [1, 2, 3] 3 true\n", 0, 0},
        ScriptCase{"Slices", "a = [1, 2, 3, 4];\nout(a[1:3], a[:], [][:], \"abc\"[1:], \"abc\"[5:]);", L"[2, 3] [1, 2, 3, 4] [] bc \n", 0,
                   0},
        ScriptCase{"HashMaps", "h = {\"a\": 1}; h[\"b\"] = 2; g = h; g[\"a\"] = 9; out(h[\"a\"], g[\"a\"], h[\"b\"], h[\"zz\"] == null);",
                   L"1 9 2 true\n", 0, 0},
        ScriptCase{"ArrayIndexNotInteger", "a = [1];\nout(a[\"x\"]);", L"", 23, 2},
        ScriptCase{"Regexp", "m = \"a\" match \"(x)?(a)\";\nout(m, $2);\nout(\"abc\" imatch \"B\", \"abc\" match \"x\");",
                   L"[a, , a] a\n[b] false\n", 0, 0},
        ScriptCase{"BadRegexp", "x = 1;\nout(\"a\" match \"(\");", L"", 18, 2},
        ScriptCase{"GlobalsAndArrays", "global g = 3;\nfunction f() { return g; }\narray a;\na[1] = 2;\nout(f(), a);", L"3 [2]\n", 0, 0},
        ScriptCase{"Storage", "#counter = 5;\n#counter++;\nout(#counter, #missing == null);", L"6 true\n", 0, 0}));

TEST(ScriptRun, ErrorTextNamesLineAndStandardText)
{
   RunOutcome outcome = RunScript("a = 1;\n\n\n\n\n\n\n\n\n\n\nmissing();");
   EXPECT_EQ(outcome.errorText, L"Error 11 in line 12: Function not found");
}

TEST(ScriptRun, NativeResultEndsRun)
{
   // If the script went on after finish(), the result would be 1.
   RunOutcome outcome = RunScript("finish(42);\nreturn 1;");
   EXPECT_TRUE(outcome.success);
   EXPECT_EQ(outcome.result, L"42");
}

TEST(ScriptRun, WithBlockComputesEachVariableOnce)
{
   // The condition uses va and vb twice each, yet each block may print only once. With 2 and 3 all
   // parts hold: 2 > 1, 3 < 5 and 2 + 3 == 5.
   RunOutcome outcome =
       RunScript("with va = { out(\"va\"); return 2; }, vb = { out(\"vb\"); return 3; }\n   va > 1 and vb < 5 and va + vb == 5");
   EXPECT_EQ(outcome.output, L"va\nvb\n");
   EXPECT_EQ(outcome.result, L"true");
}

// Runs the source traced: the trace, and the result's text (empty when the
// script did not compile or the run failed).
static std::string TracedRun(const char *source, std::string *result)
{
   char *trace = nullptr;
   size_t size = 0;
   FILE *stream = open_memstream(&trace, &size);
   OVSL_CompilationDiagnostic diag;
   OVSL_VM *vm = OVSLCompileAndCreateVM(source, new RecordingEnvironment(), &diag);
   if (vm != nullptr)
   {
      vm->setTraceStream(stream);
      // *result is written only after a successful run, so the caller has to pass an empty string
      // to recognize a failure.
      if (vm->run())
         *result = vm->getResult()->getValueAsMBString();
   }
   // The buffer and its size are certain only once the stream is flushed or closed, so this comes
   // before the listing is built. The buffer was allocated by open_memstream() and belongs to this
   // function.
   fclose(stream);
   std::string listing(trace, size);
   free(trace);
   delete vm;
   return listing;
}

// Counts occurrences, not lines, so the two agree only if the mnemonic appears once per line. The
// callers pass leading blanks to keep the match at the start of the mnemonic column.
static size_t CountLines(const std::string &listing, const char *mnemonic)
{
   size_t count = 0;
   for (size_t at = listing.find(mnemonic); at != std::string::npos; at = listing.find(mnemonic, at + 1))
      count++;
   return count;
}

// The first execution of a push by name rewrites it into a push by
// reference; the trace lists every executed instruction with its opcode.
TEST(ScriptRun, LoopPushesRunByReferenceAfterTheFirst)
{
   std::string result;
   std::string listing = TracedRun("s = 0;\nfor (i = 0; i < 3; i++)\n   s = s + i;\nreturn s;", &result);
   EXPECT_EQ(result, "3");
   // Both forms print as PUSH and differ in the opcode in front: 0006 is the push by name, 0053
   // the push by reference. Finding both shows that the rewriting took place within this run.
   EXPECT_NE(listing.find("0006  PUSH    s"), std::string::npos) << listing;
   EXPECT_NE(listing.find("0053  PUSH"), std::string::npos) << listing;
}

// Untraced, a push and the operator that consumes it run as one step, and so
// do a loop test, its branch and the jump into the body; a traced run still
// lists each of them every time it runs.
TEST(ScriptRun, TraceListsEveryInstructionOfFusedSteps)
{
   std::string result;
   std::string listing = TracedRun("s = 0;\nfor (i = 0; i < 3; i++)\n   s = s + i * 7 % 5;\nreturn s;", &result);
   // The passes add 0, then 7 % 5 = 2, then 14 % 5 = 4, which makes 6.
   EXPECT_EQ(result, "6");
   EXPECT_EQ(CountLines(listing, "  MUL"), 3u) << listing;
   EXPECT_EQ(CountLines(listing, "  REM"), 3u) << listing;
   // Three passes need four tests, as the last one fails and leaves the loop; the branch after
   // each test therefore also runs four times.
   EXPECT_EQ(CountLines(listing, "  LT"), 4u) << listing;
   EXPECT_EQ(CountLines(listing, "  JZ"), 4u) << listing;
   EXPECT_EQ(CountLines(listing, "  JMP"), 9u) << listing;
   EXPECT_EQ(CountLines(listing, "  PUSH    7"), 3u) << listing;
}

TEST(ScriptRun, RecursionLimitIsExact)
{
   // The main program is not a call: 32768 nested calls are allowed.
   RunOutcome allowed = RunScript("function down(n) { return (n < 32768) ? down(n + 1) : n; }\nreturn down(1);");
   EXPECT_TRUE(allowed.success) << String(allowed.errorText.c_str()).getUTF8String();
   // down(1) to down(32768) are exactly 32768 nested calls, so the deepest permitted call returns
   // its own number.
   EXPECT_EQ(allowed.result, L"32768");
   // One more level, down(32769), is call 32769 and must fail with error 8.
   RunOutcome beyond = RunScript("function down(n) { return (n < 32769) ? down(n + 1) : n; }\nreturn down(1);");
   EXPECT_EQ(beyond.errorCode, 8);
}

} // namespace

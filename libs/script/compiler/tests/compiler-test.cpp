// The compiler: the text and line of each kind of error, the statement forms, warnings and their
// JSON, local calls, loop jumps, the conversion to the current syntax, and concurrent runs.
#include <ovsl-compiler.h>
#include <ovsl-environment.h>
#include <ovsl-program.h>
#include <ovunicode.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The conversion returns a heap buffer, so its bytes are copied into the string and the buffer is
// released with MemFree here. A null result becomes an empty string, because a std::string cannot
// be built from a null pointer.
std::string Narrow(const wchar_t *text)
{
   char *utf8 = UTF8StringFromWideString(text);
   std::string result = (utf8 != nullptr) ? utf8 : "";
   MemFree(utf8);
   return result;
}

// Outcome of one compilation: program is null when the source was refused, while diag holds the
// error and also any warnings gathered on the way.
struct Compilation
{
   std::unique_ptr<OVSL_Program> program;
   OVSL_CompilationDiagnostic diag;
};

// The environment lives only as long as this call, so the returned program outlives it. The tests
// below only dump or query such a program and never run it.
std::unique_ptr<Compilation> Compile(const char *source)
{
   OVSL_Environment env;
   auto result = std::make_unique<Compilation>();
   result->program.reset(OVSLCompile(source, &env, &result->diag));
   return result;
}

// For sources that must fail. EXPECT rather than ASSERT is used because the function returns a
// value, which a fatal gtest assertion does not allow.
std::string ErrorOf(const char *source)
{
   auto c = Compile(source);
   EXPECT_EQ(c->program, nullptr) << source;
   return Narrow(c->diag.errorText);
}

// The listing of a compiled program, as ovscript -c -d prints it.
std::string Listing(const OVSL_Program &program)
{
   char *text = nullptr;
   size_t size = 0;
   FILE *fp = open_memstream(&text, &size);
   program.dump(fp);
   // The stream has to be closed before text and size are read: open_memstream brings them up to
   // date only on a flush or close. The buffer comes from malloc, hence free() and not MemFree().
   fclose(fp);
   std::string listing(text, size);
   free(text);
   return listing;
}

// One table row. The conversion test reuses it, and there error holds the expected converted
// source instead of a message.
struct ErrorCase
{
   const char *source;
   const char *error;
};

} // namespace

TEST(CompilerTest, ErrorTexts)
{
   const ErrorCase cases[] = {
      {"if x", "Error in line 1: syntax error, unexpected T_IDENTIFIER, expecting '('"},
      {"x = ;", "Error in line 1: syntax error, unexpected ';'"},
      {"x = 1;\n\ny = (2", "Error in line 3: syntax error, unexpected $end"},
      {"x = 1 }", "Error in line 1: syntax error, unexpected '}', expecting $end"},
      {"x = [1, 2;", "Error in line 1: syntax error, unexpected ';', expecting ',' or ']'"},
      {"break;", "Error in line 1: \"break\" statement can be used only within loops, \"switch\", and \"select\" statements"},
      {"switch (x) { case 1: continue; }", "Error in line 1: \"continue\" statement can be used only within loops"},
      {"function f() {}\nfunction f() {}", "Error in line 2: Duplicate function name: \"f\""},
      {"function $main() {}", "Error in line 1: Duplicate function name: \"$main\""},
      {"const a = 1, a = 2;", "Error in line 1: Constant already defined"},
      {"x = 1;\ny = \"a\nb\";\nz = ;", "Error in line 2: Newline in string constant"},
      {"s = F\"a{x_b\" .. \"\";", "Error in line 1: Double-quoted strings within format string are forbidden"},
      {"x = 1 ` 2;", "Error in line 1: Invalid character '`' (0x60)"},
      {"x = 1;\ny = 2 3;", "Error in line 2: syntax error, unexpected T_INT32, expecting ';'"},
   };
   for (const ErrorCase &c : cases)
      EXPECT_EQ(ErrorOf(c.source), c.error) << c.source;
}

// A source read from a file has its length: a zero byte anywhere in it is an
// error at its line, not the end of the script.
TEST(CompilerTest, ZeroByteInSourceIsAnError)
{
   using namespace std::string_literals;
   const std::string cases[] = {
      "x = 1;\n\0return 2;"s,
      "x = 1;\n/* a\0b */"s,
      "x = 1;\n// a\0b\nreturn 2;"s,
      "x = 1;\ns = \"a\0b\";"s,
      "x = 1;\ns = 'a\0b';"s,
      "x = 1;\ns = \"\"\"a\0b\"\"\";"s,
      "x = 1;\ns = F\"{a\0}\";"s,
      "x = 1;\nimport a\0;"s,
   };
   for (const std::string &source : cases)
   {
      OVSL_Environment env;
      OVSL_CompilationDiagnostic diag;
      // The overload with a length is needed here, since a zero-terminated source would simply end
      // at the byte under test.
      std::unique_ptr<OVSL_Program> program(OVSLCompile(source.data(), source.size(), &env, &diag));
      EXPECT_EQ(program, nullptr) << source;
      EXPECT_EQ(Narrow(diag.errorText), "Error in line 2: Invalid character '\\0' (0x00)") << source;
      EXPECT_EQ(diag.errorLineNumber, 2) << source;
   }
}

TEST(CompilerTest, ErrorLineIsKept)
{
   auto c = Compile("a = 1;\nb = 2;\nif x");
   EXPECT_EQ(c->diag.errorLineNumber, 3);
}

TEST(CompilerTest, ValidStatementForms)
{
   // These sources are compiled but not run, so names such as M, lib or A::f need no definition.
   const char *sources[] = {
      "",
      "@meta(a = 1) @meta(b = \"x\")",
      "1 + 2",
      "while (1) { switch (x) { case 1: continue; case 2...5: break; case A::B: ; default: x++; } }",
      "for (x : list) { for (i = 0; i < 3; i++) { if (i) continue; else break; } }",
      "foreach (x : y) { do { continue; } while (x); }",
      "try { abort 1; } catch { exit; }",
      "select max (x) { when 1: a; when 2: b; }",
      "with a (k = 1) = { return 1; }, b = { a + 1 } a + b;",
      "global array g; array a, b; global x (k = 1) = 5, y; local l = 1, m;",
      "import a, b as c from M; import N::*; use lib;",
      "x = y = 5; x += 1; x ..= \"a\"; #k = 1; #(k) += 2; ++#k; a[1] -= 2; ++(a[1]); a[1]--; a[1:]; a[:2]; a[1:2];",
      "o.x = 1; o?.x; o.m(1, ...b, n: 2); o?.m(); x@o; new T; new T(); new T(1); @optional f(); @optional g(1); A::f(1);",
      "s = F\"a{x}b{y}\" .. F\"\" .. F\"{z}\"; t = string(1) .. int32(x) .. %(1, 2) .. %{} .. {} .. {1: 2} .. [...a];",
      "c ? a : b ? d : e; __invoke(f, 1, 2); not a in b; -a * b; ~x; x has y; a .. b or c; a && b || c;",
   };
   for (const char *source : sources)
   {
      auto c = Compile(source);
      // gtest evaluates the streamed text only when the expectation fails, so Narrow is not called
      // for a source that compiles.
      EXPECT_NE(c->program, nullptr) << source << ": " << Narrow(c->diag.errorText);
   }
}

TEST(CompilerTest, EmptyScriptIsEmpty)
{
   auto c = Compile("@meta(a = 1)");
   // ASSERT stops the test here, before a null program would be dereferenced on the next line.
   ASSERT_NE(c->program, nullptr);
   EXPECT_TRUE(c->program->isEmpty());
}

// A "continue" in a do-while loop goes to the loop's condition, so the
// condition is tested before the body runs again.
TEST(CompilerTest, ContinueInDoWhileJumpsToCondition)
{
   auto c = Compile("do { if (a) continue; b(); } while (c);");
   ASSERT_NE(c->program, nullptr);
   // When a is true, JZ at 0001 falls through and JMP at 0002 goes to 0005, where c is pushed and
   // tested; JNZ returns to 0000 only if c holds. A JMP to 0000 instead would repeat the loop
   // without testing c.
   EXPECT_EQ(Listing(*c->program), "0000  0006  PUSH    a\n"
                                   "0001  001D  JZ      0003\n"
                                   "0002  0002  JMP     0005\n"
                                   "0003  0004  CALL    b, 0\n"
                                   "0004  0008  POP     1\n"
                                   "0005  0006  PUSH    c\n"
                                   "0006  002A  JNZ     0000\n"
                                   "0007  001C  NRET    \n");
}

TEST(CompilerTest, SingleExpressionReturnsItsValue)
{
   auto c = Compile("1 + 2");
   ASSERT_NE(c->program, nullptr);
   // A lone expression without a semicolon ends in RET, which hands back the sum, not in NRET. The
   // optimizer folds a negated constant but not an addition, so both pushes and the ADD remain.
   EXPECT_EQ(Listing(*c->program), "0000  0065  PUSH    1\n"
                                   "0001  0065  PUSH    2\n"
                                   "0002  000A  ADD     \n"
                                   "0003  0001  RET     \n");
}

TEST(CompilerTest, WarningsAndJson)
{
   // Each of the first four lines gives one warning and the fifth an error, which shows that
   // warnings found before a failed compilation are kept, in source order.
   auto c = Compile("x = %(1, 2);\ny = length(x);\nz = a@b;\nw = %{};\nq = ;");
   EXPECT_EQ(c->program, nullptr);
   ASSERT_EQ(c->diag.warnings.size(), 4);
   EXPECT_EQ(Narrow(c->diag.warnings.get(0)->message), "Array initialization with \"%()\" is deprecated, use \"[]\" instead");
   EXPECT_EQ(c->diag.warnings.get(0)->lineNumber, 1);
   EXPECT_EQ(Narrow(c->diag.warnings.get(1)->message), "Function \"length\" is deprecated");
   EXPECT_EQ(c->diag.warnings.get(1)->lineNumber, 2);
   EXPECT_EQ(Narrow(c->diag.warnings.get(2)->message),
             "Operation \"@\" is deprecated (safe dereference operation \"?.\" should be used instead)");
   EXPECT_EQ(Narrow(c->diag.warnings.get(3)->message), "Hash map initialization with \"%{}\" is deprecated, use \"{}\" instead");

   json_t *json = c->diag.toJson();
   // Sorted keys put "error" before "warnings" and "lineNumber" before "message", so the text can
   // be compared as a string. The dumped text is released with free() and the JSON object with
   // json_decref().
   char *text = json_dumps(json, JSON_SORT_KEYS | JSON_COMPACT);
   std::string dumped = text;
   free(text);
   json_decref(json);
   // rfind with position 0 can match only at the start, so this is a prefix test; the messages of
   // the warnings were already checked above.
   EXPECT_EQ(dumped.rfind("{\"error\":{\"lineNumber\":5,\"message\":\"Error in line 5: syntax error, unexpected ';'\"},"
                          "\"warnings\":[{\"lineNumber\":1,",
                          0),
             0u)
      << dumped;

   // A diagnostic that no compilation has touched gives a null message and an empty array, so
   // readers of the JSON find both keys even without errors.
   OVSL_CompilationDiagnostic clean;
   json = clean.toJson();
   text = json_dumps(json, JSON_SORT_KEYS | JSON_COMPACT);
   EXPECT_STREQ(text, "{\"error\":{\"lineNumber\":0,\"message\":null},\"warnings\":[]}");
   free(text);
   json_decref(json);
}

TEST(CompilerTest, LocalCallsAreResolved)
{
   auto c = Compile("f(); g(); function f() { }");
   ASSERT_NE(c->program, nullptr);
   // f is declared after its call, yet the call holds its address, 0005, while the unknown g stays
   // a call by name with another opcode. JMP at 0004 leads the main code around the body of f,
   // which would otherwise be entered by falling into it.
   EXPECT_EQ(Listing(*c->program), "0000  0003  CALL    0005, 0\n"
                                   "0001  0008  POP     1\n"
                                   "0002  0004  CALL    g, 0\n"
                                   "0003  0008  POP     1\n"
                                   "0004  0002  JMP     0006\n"
                                   "0005  001C  NRET    \n"
                                   "0006  001C  NRET    \n");
}

TEST(CompilerTest, ReturnDropsValuesOfEnclosingLoops)
{
   auto c = Compile("foreach (a : x) { foreach (b : y) { return 1; } }");
   ASSERT_NE(c->program, nullptr);
   std::string listing = Listing(*c->program);
   // Both loops hold a value on the stack, so POP 2 must come before the result is pushed. The
   // addresses are part of the searched text: a change in the length of the loop code moves them
   // and fails this test.
   EXPECT_NE(listing.find("000A  0008  POP     2\n000B  0065  PUSH    1\n000C  0001  RET"), std::string::npos) << listing;
}

TEST(CompilerTest, ConversionToCurrentSyntax)
{
   // Old keywords count only as whole words, so "subnet" and "user" stay. Dots in strings,
   // comments and the number 1.5 stay too, and spacing is kept: "a.b" becomes "a..b".
   const ErrorCase cases[] = {
      {"sub f() { return a . b; }", "function f() { return a .. b; }"},
      {"s = x->name;", "s = x.name;"},
      {"use lib;", "import lib;"},
      {"a .= \"x\";", "a ..= \"x\";"},
      {"a.b", "a..b"},
      {"x = \"a.b\"; // c.d\n/* e.f */ y = 1.5;", "x = \"a.b\"; // c.d\n/* e.f */ y = 1.5;"},
      {"subnet = user;", "subnet = user;"},
      {"x = $\x01 . y", "x = $\x01 .. y"},
   };
   for (const ErrorCase &c : cases)
   {
      char *converted = OVSLConvertToV5(c.source);
      EXPECT_STREQ(converted, c.error) << c.source;
      MemFree(converted);
   }
}

// Scanner and parser keep no global state: compilations on several threads
// at once give the same programs and the same errors as one alone.
TEST(CompilerTest, ConcurrentCompilations)
{
   const char *source = "function f(a) { return F\"{a} /* x */\" .. \"\"\"t\"\"\"; }\n"
                        "for (i = 0; i < 10; i++) { s = s .. f(i); }\n"
                        "x = ;";
   // Computed before any thread starts, as the result of a compilation running alone.
   std::string expected = ErrorOf(source);
   std::vector<std::thread> threads;
   // Sized once and never resized, so each thread can write its own element without a lock.
   std::vector<std::string> errors(4);
   for (size_t t = 0; t < errors.size(); t++)
   {
      // t is captured by value because the loop changes it while threads run; errors is captured
      // by reference and outlives them through the joins below.
      threads.emplace_back([&errors, t, source]() {
         std::string last;
         for (int i = 0; i < 200; i++)
            last = ErrorOf(source);
         errors[t] = last;
      });
   }
   for (std::thread &thread : threads)
      thread.join();
   for (const std::string &error : errors)
      EXPECT_EQ(error, expected);
   // Checks the reference text itself, since the threads could otherwise all agree on a wrong
   // message.
   EXPECT_EQ(expected, "Error in line 3: syntax error, unexpected ';'");
}

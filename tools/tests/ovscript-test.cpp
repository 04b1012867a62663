// The script host's command line, messages and exit codes; what it prints
// for scripts is covered by the script fixtures.
#include "child-process.h"
#include <gtest/gtest.h>
#include <ovversion.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/stat.h>

namespace fs = std::filesystem;

// An array and not a pointer, because afterBanner takes its length with sizeof. The version is
// joined in at compile time, so the test has to be built with the same version header as the tool.
static const char BANNER[] = "Orvane Scripting Host  Version " ORVANE_VERSION_STRING_A "\nCopyright (c) the Orvane developers\n\n";

namespace
{
class ScriptHost : public testing::Test
{
protected:
   fs::path m_folder;

   void SetUp() override
   {
      // The process id keeps parallel test processes out of each other's folder; tests of one
      // process reuse the path after TearDown has removed it.
      m_folder = fs::path(testing::TempDir()) / ("ovscript-" + std::to_string(getpid()));
      fs::create_directories(m_folder);
   }

   void TearDown() override { fs::remove_all(m_folder); }

   // The text is a std::string, so a script may contain zero bytes. The unnamed stream closes the
   // file before the path is returned, so a child started afterwards reads it complete. Writing a
   // name again replaces its content.
   fs::path writeScript(const char *name, const std::string &text)
   {
      fs::path path = m_folder / name;
      std::ofstream(path) << text;
      return path;
   }

   static ChildResult run(const std::vector<std::string> &args) { return RunChild(ProgramPath("OVSCRIPT_PROGRAM"), args); }

   // Output after the banner; the banner itself must be there.
   static std::string afterBanner(const ChildResult &result)
   {
      EXPECT_EQ(result.output.rfind(BANNER, 0), 0u) << result.output;
      // substr throws when the start lies beyond the end, and the check above does not stop the
      // test. With just 10 characters of output the start becomes 10 and the result is empty. The
      // subtraction leaves out the terminating zero that sizeof counts.
      return result.output.substr(std::min(result.output.size(), sizeof(BANNER) - 1));
   }
};
} // namespace

TEST_F(ScriptHost, NoScriptPrintsUsage)
{
   ChildResult result = run({});
   // A command line without a script ends with 127, which sets it apart from the 1 given for a
   // script that cannot be loaded or compiled.
   EXPECT_EQ(result.exitCode, 127);
   EXPECT_EQ(afterBanner(result), "Usage: ovscript [options] script [arg1 [... argN]]\n"
                                  "\n"
                                  "Valid options are:\n"
                                  "   -5         Convert given script to OVSL version 5\n"
                                  "   -b         Input is a binary file\n"
                                  "   -c         Compile only\n"
                                  "   -C count   Run script multiple times\n"
                                  "   -d         Dump compiled script code\n"
                                  "   -e name    Entry point\n"
                                  "   -E         Show expression variables on exit\n"
                                  "   -m         Show memory usage information\n"
                                  "   -M         Show program metadata\n"
                                  "   -o file    Write compiled script\n"
                                  "   -r         Print script return value\n"
                                  "   -R         Show list of required modules\n"
                                  "   -t         Enable instruction trace\n"
                                  "\n");
}

TEST_F(ScriptHost, UnknownOptionEndsWith127)
{
   ChildResult result = run({"-x", writeScript("a.ovsl", "return 1;").string()});
   EXPECT_EQ(result.exitCode, 127);
   EXPECT_EQ(afterBanner(result), "");
}

TEST_F(ScriptHost, OptionsAfterTheScriptNameBelongToTheScript)
{
   // Read as options, "-x" would end the run with 127 and "-5" would ask for a conversion. Exit
   // code 0 with nothing after the banner shows that neither was taken that way.
   ChildResult result = run({"-c", writeScript("a.ovsl", "return 1;").string(), "-x", "-5"});
   EXPECT_EQ(result.exitCode, 0) << result.output;
   EXPECT_EQ(afterBanner(result), "");
}

TEST_F(ScriptHost, MissingInputFile)
{
   std::string missing = (m_folder / "missing.ovsl").string();
   // The first list names its type so that the element type can be deduced; the second is then
   // converted to it. Source and binary input must give the same message.
   for (const std::vector<std::string> &args : {std::vector<std::string>{"-c", missing}, {"-b", "-c", missing}})
   {
      ChildResult result = run(args);
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_EQ(afterBanner(result), "Error: cannot load input file \"" + missing + "\"\n");
   }

   // Conversion words the same failure differently: it adds the system's error text in
   // parentheses.
   ChildResult conversion = run({"-5", missing});
   EXPECT_EQ(conversion.exitCode, 1);
   EXPECT_EQ(afterBanner(conversion), "Error: cannot load input file \"" + missing + "\" (No such file or directory)\n");
}

TEST_F(ScriptHost, CompilationErrorEndsBeforeAnyRun)
{
   ChildResult broken = run({writeScript("b.ovsl", "if x").string()});
   EXPECT_EQ(broken.exitCode, 1);
   EXPECT_EQ(afterBanner(broken), "Error in line 1: syntax error, unexpected T_IDENTIFIER, expecting '('\n");

   // A zero byte does not end the script early: the file is refused.
   ChildResult zero = run({writeScript("z.ovsl", std::string("println(1);\nprintln(2);\0println(3);", 35)).string()});
   EXPECT_EQ(zero.exitCode, 1);
   EXPECT_EQ(afterBanner(zero), "Error in line 2: Invalid character '\\0' (0x00)\n");
}

TEST_F(ScriptHost, CompiledFileIsPrivateToItsOwner)
{
   fs::path output = m_folder / "a.ovo";
   ChildResult result = run({"-c", "-o", output.string(), writeScript("a.ovsl", "return 1;").string()});
   EXPECT_EQ(result.exitCode, 0) << result.output;
   EXPECT_EQ(afterBanner(result), "");
   struct stat st;
   ASSERT_EQ(stat(output.c_str(), &st), 0);
   // The mask drops the file type bits and keeps the permissions. A file created with the usual
   // 0666 under a umask of 022 would show 0644 here, so the tool has to restrict the mode itself.
   EXPECT_EQ(st.st_mode & 0777, 0600u);
   EXPECT_GE(st.st_size, 32);
}

// Written without -c, the program also runs; read back with -b it runs the same.
TEST_F(ScriptHost, CompiledFileRunsLikeItsSource)
{
   fs::path output = m_folder / "a.ovo";
   std::string source = writeScript("a.ovsl", "println(\"argument \" .. $1); return $1 * 2;").string();
   // The argument 21 appears as text in the printed line and as a number in the result, 21 * 2 =
   // 42. That value is printed because of -r and does not become the exit code, which stays 0.
   ChildResult fromSource = run({"-r", "-o", output.string(), source, "21"});
   EXPECT_EQ(fromSource.exitCode, 0) << fromSource.output;
   EXPECT_EQ(afterBanner(fromSource), "argument 21\nResult = 42\n");

   ChildResult fromFile = run({"-b", "-r", output.string(), "21"});
   EXPECT_EQ(fromFile.exitCode, 0) << fromFile.output;
   EXPECT_EQ(afterBanner(fromFile), afterBanner(fromSource));
}

TEST_F(ScriptHost, UnwritableOutputStillDumpsButFails)
{
   // The folder in the middle of the path is never created, so opening the output file fails while
   // the script itself compiles.
   std::string output = (m_folder / "no-such-folder" / "a.ovo").string();
   ChildResult result = run({"-c", "-d", "-o", output, writeScript("a.ovsl", "return 1;").string()});
   EXPECT_EQ(result.exitCode, 1);
   std::string text = afterBanner(result);
   std::string message = "ERROR: cannot open output file \"" + output + "\": No such file or directory\n";
   EXPECT_EQ(text.rfind(message, 0), 0u) << text;
   // The error message comes first and the listing still follows; a RET instruction in the text is
   // taken as proof of the dump.
   EXPECT_NE(text.find("RET"), std::string::npos) << text;
}

TEST_F(ScriptHost, DamagedCompiledFileIsRefused)
{
   // The file holds four bytes, and the refusal is about its size. Exit code 1 is the same as for
   // a script that does not compile.
   ChildResult result = run({"-b", "-c", writeScript("bad.ovo", "OVSL").string()});
   EXPECT_EQ(result.exitCode, 1);
   EXPECT_EQ(afterBanner(result), "Binary file is too small\n");
}

TEST_F(ScriptHost, MemoryUsageLine)
{
   ChildResult result = run({"-c", "-m", writeScript("a.ovsl", "return 1;").string()});
   EXPECT_EQ(result.exitCode, 0);
   // regex_match has to cover the whole text, so further output would fail. The amount is left
   // open because it may differ between builds.
   EXPECT_TRUE(std::regex_match(afterBanner(result), std::regex("Compiled object memory usage: [0-9]+ KBytes\n\n"))) << result.output;
}

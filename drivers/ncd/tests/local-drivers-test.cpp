// The shell and flat-file drivers: message values reach a command as literal text wherever
// the template puts them (no quote, expansion or separator of theirs is read by the shell),
// the template's own pipes still work, and a file gets one line per message.
#include "ncd-peers.h"

#include "../shell/shell-driver.h"
#include "log-capture.h"

#include <gtest/gtest.h>

#include <regex>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{
// Tests how the shell driver builds its script, then what that script does when it really runs,
// and last the flat-file driver. BuildShellInvocation is checked without running anything: the
// script must refer to environment variables in place of the values. The driver tests write below
// one folder shared by the whole process and read the results back with ReadWhenPresent. Each
// shell run has a target file of its own, so no result can be mistaken for an earlier one.
std::string Folder()
{
   static std::string folder = [] {
      std::string path = TestFolder() + "/local";
      std::filesystem::create_directories(path);
      return path;
   }();
   return folder;
}

// Polls for up to 20 seconds, since a command's output may appear after send has returned. A file
// that does not turn up reads as an empty string, so the caller's comparison fails.
std::string ReadWhenPresent(const std::string &path)
{
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
   while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   std::ifstream in(path);
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}
} // namespace

TEST(ShellCommand, TheScriptHoldsReferencesNeverValues)
{
   struct
   {
      // Macro names match in either case. An unknown macro becomes nothing, an unterminated one is
      // dropped with the rest of the line, and a backslash before the dollar sign leaves the text
      // as it stands.
      const wchar_t *command;
      // A reference gets the quoting its place needs: double quotes where it stands bare, none
      // inside double quotes. Inside single quotes, which would stop the expansion, the string is
      // closed before the reference and reopened after it, hence the '' on both sides.
      const wchar_t *script;
   } cases[] = {
       {L"notify ${TEXT} '${Recipient}' \"${subject}\"",
        L"notify \"${OV_MESSAGE_TEXT}\" ''\"${OV_MESSAGE_RECIPIENT}\"'' \"${OV_MESSAGE_SUBJECT}\""},
       {L"notify ${other}.", L"notify ."},
       {L"notify \\${text} \"\\${text}\"", L"notify \\${text} \"\\${text}\""},
       {L"notify ${text", L"notify "},
       {L"notify plain 'text' \"without\" $(macros)", L"notify plain 'text' \"without\" $(macros)"},
   };
   for (const auto &c : cases)
   {
      ShellInvocation invocation;
      ASSERT_TRUE(BuildShellInvocation(c.command, {L"<r>", L"<s>", L"<t>"}, &invocation));
      ASSERT_EQ(invocation.arguments.size(), 3);
      EXPECT_STREQ(invocation.arguments.get(0), L"/bin/sh");
      EXPECT_STREQ(invocation.arguments.get(2), c.script) << c.command;
   }
}

TEST(ShellDriver, RunsNothingAValueSaysAndKeepsTheTemplatesPipes)
{
   const std::string pwned = Folder() + "/pwned";
   const std::string out = Folder() + "/out";
   struct
   {
      const char *text;
   } cases[] = {{"'; touch PWNED; '"}, {"$(touch PWNED)"}, {"`touch PWNED` \"; touch PWNED; \""}};
   // printf repeats its format for each argument, so a value split into words would give more than
   // the three fields expected. The second command puts the value inside command substitutions,
   // backticks and eval.
   const char *commands[] = {"printf '%s|' '${text}' \"${text}\" ${text}",
                             "printf '%s|' \"$(printf %s ${text} | cut -c1-200)\" \"`printf %s ${text}`\" \"$(eval 'printf %s ${text}')\""};
   int n = 0;
   for (const char *command : commands)
   {
      for (const auto &c : cases)
      {
         std::string text = std::regex_replace(c.text, std::regex("PWNED"), pwned);
         std::string target = out + std::to_string(++n);
         // The output is written under another name and then renamed, so the target shows up
         // complete. The tr stage proves that the template's own pipe ran.
         auto driver = MakeDriver(L"Shell", std::string("Command = ") + command + " | tr a-z A-Z > " + target + ".tmp && mv " +
                                                target + ".tmp " + target + "\n");
         ASSERT_NE(driver, nullptr);
         TestMessage message("r", "s", text.c_str());
         EXPECT_EQ(driver->send(message.record), 0);
         std::string upper = text;
         for (char &ch : upper)
            ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
         EXPECT_EQ(ReadWhenPresent(target), upper + "|" + upper + "|" + upper + "|") << text;
         // Checked after the output was awaited; any earlier, the command might not have run yet.
         EXPECT_FALSE(std::filesystem::exists(pwned)) << text;
      }
   }
   LogCapture log(1);
   TestMessage notANumber("r", "s", "1 + x");
   // Inside arithmetic the shell would evaluate the value itself, so text that is not a number
   // makes the send fail and the command is not run.
   EXPECT_EQ(MakeDriver(L"Shell", "Command = exit $((${text}))\n")->send(notANumber.record), -1);
   EXPECT_TRUE(log.contains(L"Command not run"));
   EXPECT_EQ(MakeDriver(L"Shell", "Other = 1\n"), nullptr);
   EXPECT_TRUE(log.contains(L"Driver configuration not found"));
}

TEST(FlatFileDriver, AppendsOneLinePerMessage)
{
   const std::string file = Folder() + "/lines.txt";
   auto driver = MakeDriver(L"FlatFile", "OutputFile = " + file + "\n");
   ASSERT_NE(driver, nullptr);
   // The driver adds its newline even where the text ends in one, so "second\n" leaves an empty
   // line behind it.
   for (const char *text : {"first", "second\n", "Störung"})
   {
      TestMessage message(nullptr, nullptr, text);
      EXPECT_EQ(driver->send(message.record), 0);
   }
   EXPECT_EQ(ReadWhenPresent(file), "first\nsecond\n\nStörung\n");
   TestMessage message(nullptr, nullptr, "x");
   // A folder that does not exist shows up at send, not at creation.
   EXPECT_EQ(MakeDriver(L"FlatFile", "OutputFile = " + Folder() + "/missing/lines.txt\n")->send(message.record), -1);
   LogCapture log(1);
   EXPECT_EQ(MakeDriver(L"FlatFile", ""), nullptr);
   EXPECT_TRUE(log.contains(L"Cannot create driver instance (output file name not set)"));
}

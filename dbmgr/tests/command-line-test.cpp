// The manager's command line and configuration: each usage error and unusable setting ends with
// its own exit code and message, help lists every command and option, log names pick tables.
// A usable configuration lets a batch of one select through, which succeeds on any database.
#include "tool-runner.h"
#include <dbmgr.h>

namespace
{
// Plain substring search, case and line ends included. An empty part is found in any text, so a
// row whose message is "" checks its exit code only.
bool Contains(const std::string &text, const std::string &part)
{
   return text.find(part) != std::string::npos;
}

struct ExitCase
{
   // Becomes the last part of the test's name through the lambda given to
   // INSTANTIATE_TEST_SUITE_P, so it must be unique in its table and hold letters, digits or
   // underscores only.
   const char *name;
   std::vector<std::string> args;
   int exitCode;
   const char *message;
};

class ExitCodeTest : public testing::TestWithParam<ExitCase>
{
};

TEST_P(ExitCodeTest, EndsWithCodeAndMessage)
{
   ToolResult result = RunTool(GetParam().args);
   EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.output;
   EXPECT_TRUE(Contains(result.output, GetParam().message)) << result.output;
}

// A warning does not end the run by itself: the rows with -j and -T add -v, whose own exit code is
// 1, as the Version row shows. Help names the file given by an earlier -c as its default, and -q
// does not silence its banner. PauseMeetsClosedInput expects the same 2 as NoConfigFile, so
// waiting for a key on ended input must neither hang nor change the exit code.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ExitCodeTest,
    testing::Values(
        ExitCase{"Help", {"-c", "/etc/elsewhere.conf", "-h"}, 1, "Default is /etc/elsewhere.conf\n"},
        ExitCase{"HelpWhenQuiet", {"-q", "-h"}, 1, "Orvane Database Manager Version "},
        ExitCase{"Version", {"-v"}, 1, "Orvane Database Manager Version 7.0.6 Build "},
        ExitCase{"UnknownOption", {"-k", "get", "%"}, 1, "invalid option"},
        ExitCase{"CommandMissing", {"-q"}, 1, "Command missing. Type ovdbmgr -h for command line syntax.\n"},
        ExitCase{"InvalidCommand", {"-q", "frobnicate"}, 1, "Invalid command \"frobnicate\". Type ovdbmgr -h"},
        ExitCase{"ArgumentMissing", {"-q", "set", "name"}, 1, "Required command argument(s) missing\n"},
        ExitCase{"NoConfigFile", {"-q", "-c", "/nonexistent/orvaned.conf", "get", "%"}, 2, "Error loading configuration file\n"},
        ExitCase{"WorkersOutOfRange", {"-j", "65", "-v"}, 1, "WARNING: invalid number of migration workers, reset to default\n"},
        ExitCase{"WorkersNotANumber", {"-j", "many", "-v"}, 1, "WARNING: invalid number of migration workers, reset to default\n"},
        ExitCase{"TransactionSizeOutOfRange", {"-T", "100001", "-v"}, 1, "WARNING: invalid transaction size, reset to defaultOrvane"},
        ExitCase{
            "PauseMeetsClosedInput", {"-q", "-P", "-c", "/nonexistent/x.conf", "get", "%"}, 2, "***** PRESS ANY KEY TO CONTINUE *****"}),
    [](const testing::TestParamInfo<ExitCase> &info) { return std::string(info.param.name); });

TEST(CommandLineTest, UsageListsEveryCommandAndOption)
{
   // One run serves all the lines; each is checked on its own, so a failure names the line that is
   // absent and the rest are still checked.
   ToolResult result = RunTool({"-h"});
   for (const char *line :
        {"   batch <file>         : Run SQL batch file\n", "   set-user-password <login> : Set password for the given user\n",
         "   -Z <log>    : Exclude specific log from export, import, or migration.\n",
         "   * Configuration variable name pattern can include character % to match any number of characters\n",
         "   * Use -Z all to exclude all logs\n\n"})
      EXPECT_TRUE(Contains(result.output, line)) << line;
}

struct ConfigCase
{
   const char *name;
   // Configuration text handed to FreshDatabase. Each setting needs its own line end, and a
   // section header such as [VAULT] may come first.
   std::string serverLines;
   int exitCode;
   const char *message;
};

class ConfigurationTest : public testing::TestWithParam<ConfigCase>
{
};

TEST_P(ConfigurationTest, RefusesWhatCannotBeUsed)
{
   // The database itself is usable, so a nonzero exit code can only come from the lines the case
   // adds.
   FreshDatabase db(Engine::SQLite, GetParam().serverLines);
   // From a file, so that standard input stays at its end for the password prompt.
   std::string script = MakeTempFolder() + "/select.sql";
   WriteTextFile(script, "SELECT 1;");
   ToolResult result = RunTool({"-q", "-c", db.config(), "batch", script});
   EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.output;
   EXPECT_TRUE(Contains(result.output, GetParam().message)) << result.output;
}

// The exit code tells how far the start got: 2 for a file that cannot be parsed, 3 for the
// password prompt or the driver, 6 for a module. The same absent module ends with 6 when named
// alone and with 0 when ",0" follows it. A password command that fails or prints nothing is only
// reported, and the batch still runs. In PasswordCommandAnswers the doubled backslash puts \n into
// the file as two characters, which printf turns into a line end.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigurationTest,
    testing::Values(
        ConfigCase{"LineWithoutEquals", "this is not a setting\n", 2, "Error loading configuration file\n"},
        ConfigCase{"BadNumber", "[VAULT]\nTimeout = soon\n", 2, "Error loading configuration file\n"},
        ConfigCase{"PasswordPromptAtEndOfInput", "DBPassword = ?\n", 3, "Cannot read password from terminal\n"},
        ConfigCase{"UnknownDriver", "DBDriver = nosuchdriver\n", 3, "Unable to load and initialize database driver \"nosuchdriver\"\n"},
        ConfigCase{"MandatoryModuleMissing", "Module = nosuchmodule\n", 6, "ERROR: Cannot load server module nosuchmodule"},
        ConfigCase{"OptionalModuleMissing", "Module = nosuchmodule,0\n", 0, ""},
        ConfigCase{"PasswordCommandFails", "DBPasswordCommand = exit 3\n", 0, "ERROR: Database password command failed with exit code 3\n"},
        ConfigCase{"PasswordCommandSilent", "DBPasswordCommand = true\n", 0, "WARNING: Database password command returned empty output\n"},
        ConfigCase{"PasswordCommandAnswers", "DBPasswordCommand = printf 'pw \\n'\n", 0,
                   "Database password successfully retrieved from command\n"}),
    [](const testing::TestParamInfo<ConfigCase> &info) { return std::string(info.param.name); });
TEST(LogTablesTest, NamesSelectTheirTables)
{
   StringList all, otel, unknown;
   // The help text spells this name "all"; the capital form must pick the full set too.
   AddLogTables(&all, "ALL");
   AddLogTables(&otel, "OpenTelemetry");
   AddLogTables(&unknown, "nosuchlog");
   // The size of the full set: a log table added to or removed from it changes this number.
   EXPECT_EQ(all.size(), 21);
   // Fatal, because the next line reads element 0, which an empty list does not have.
   ASSERT_EQ(otel.size(), 1);
   // Wrapped in a wstring so that the characters are compared and not the pointers.
   EXPECT_EQ(std::wstring(otel.get(0)), L"otel_log");
   EXPECT_EQ(unknown.size(), 0);
}
} // namespace

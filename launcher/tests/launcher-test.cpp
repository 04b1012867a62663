// The server executable's options as operators give them: help, version, configuration checks and
// generation, debug levels and tags, the database check, and starts that fail with their codes.
#include "orvaned-process.h"

#include <gtest/gtest.h>
#include <ovversion.h>

#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// GoogleTest makes a new fixture object for each test, so each one has its own folder and no file
// of one test is seen by another. Tests that need environment variables hand them to run(), which
// leaves the environment of the test process alone.
class LauncherTest : public testing::Test
{
 protected:
   TestFolder m_folder;

   std::string path(const std::string &name) const { return m_folder.path(name); }
   std::string writeFile(const std::string &name, const std::string &content) const { return m_folder.writeFile(name, content); }
   static std::string readFile(const std::string &file) { return ReadFile(file); }
   RunResult run(const std::vector<std::string> &arguments, const Environment &environment = {}) const
   {
      return RunOrvaned(arguments, m_folder, environment);
   }
};

// Built from the version macros, so the help and version tests follow a new version or build tag
// without an edit.
const std::string BANNER = std::string("Orvane Server Version ") + ORVANE_VERSION_STRING_A + " Build " + ORVANE_BUILD_TAG_A;

// The whole output is compared, down to the blank line at its end, so an added, removed or
// reworded option needs the same change here.
TEST_F(LauncherTest, HelpPrintsTheUsageTextAndExitsWithOne)
{
   RunResult r = run({"-h"});
   EXPECT_EQ(r.exitCode, 1);
   const std::string expected = BANNER + "\n\nUsage: orvaned [<options>]\n\nValid options are:\n"
                                         "   -A <entry>       : Add configuration file entry\n"
                                         "   -e               : Run database check on startup\n"
                                         "   -c <file>        : Set non-default configuration file\n"
                                         "   -C               : Check configuration and exit\n"
                                         "   -d               : Run as daemon/service\n"
                                         "   -D <level>       : Set debug level (valid levels are 0..9)\n"
                                         "   -G               : Generate configuration file and exit\n"
                                         "   -h               : Display help and exit\n"
                                         "   -I               : Install systemd service\n"
                                         "   -L <user>        : Login name for service account\n"
                                         "   -l               : Show log file location\n"
                                         "   -m               : Ignore service start command if service is configured for manual start\n"
                                         "   -M               : Create service with manual start\n"
                                         "   -P <passwd>      : Password for service account\n"
                                         "   -q               : Disable interactive console\n"
                                         "   -R               : Remove systemd service\n"
                                         "   -s               : Start systemd service\n"
                                         "   -S               : Stop systemd service\n"
                                         "   -t <tag>:<level> : Set debug level for specific tag\n"
                                         "   -T               : Enable SQL query trace\n"
                                         "   -v               : Display version and exit\n\n";
   EXPECT_EQ(r.output, expected);
}

TEST_F(LauncherTest, VersionPrintsThreeLinesAndExitsWithOne)
{
   RunResult r = run({"--version"});
   EXPECT_EQ(r.exitCode, 1);
   std::istringstream lines(r.output);
   std::string line;
   std::getline(lines, line);
   EXPECT_EQ(line, BANNER + " (UNICODE)");
   std::getline(lines, line);
   // This version is a literal, unlike the banner, and has to be changed together with the
   // library's. The text after the bracket is left open except for the cipher that must be named
   // in it.
   EXPECT_TRUE(line.starts_with("OVCP: 5.62.1.60 (")) << line;
   EXPECT_NE(line.find("AES-256-GCM"), std::string::npos) << line;
   std::getline(lines, line);
   EXPECT_TRUE(line.starts_with("Built with: ")) << line;
}

TEST_F(LauncherTest, OptionsAfterAnImmediateActionAreNotRead)
{
   // If parsing went on after -v, the usage text of -h would show up in the output.
   EXPECT_EQ(run({"-v", "-h"}).output.find("Usage:"), std::string::npos);
}

TEST_F(LauncherTest, CheckConfigExitsWithOneEvenForAValidFile)
{
   std::string conf = writeFile("good.conf", "DBDriver = sqlite\nDBName = /tmp/x.db\n");
   RunResult r = run({"-c", conf, "-C"});
   // A valid file gives 1 as well, so the code alone proves little and the text below has to show
   // that the file was really read.
   EXPECT_EQ(r.exitCode, 1);
   EXPECT_NE(r.output.find("Checking configuration file (" + conf + "):\n\nUsing configuration file \"" + conf + "\"\n"), std::string::npos)
       << r.output;
}

TEST_F(LauncherTest, InstalledSampleConfigurationLoadsCleanly)
{
   // With -l the server loads the configuration, prints the log location and exits without
   // starting. The exact comparison makes the test fail on any warning the sample would cause.
   RunResult r = run({"-c", SAMPLE_CONFIG, "-l"});
   EXPECT_EQ(r.exitCode, 1);
   EXPECT_EQ(r.output, std::string("Using configuration file \"") + SAMPLE_CONFIG + "\"\n/var/log/orvaned.log\n");
}

TEST_F(LauncherTest, ShowLogLocationPrintsTheConfiguredLogFile)
{
   std::string conf = writeFile("log.conf", "LogFile = /var/log/elsewhere.log\n");
   RunResult r = run({"-c", conf, "-l"});
   EXPECT_EQ(r.exitCode, 1);
   // The line breaks on both sides make sure that the path stands alone on its line.
   EXPECT_NE(r.output.find("\n/var/log/elsewhere.log\n"), std::string::npos) << r.output;
}

TEST_F(LauncherTest, ConfigurationFileIsFoundThroughEnvironmentThenConfigurationFolder)
{
   std::string fromEnvironment = writeFile("env.conf", "LogFile = {syslog}\n");
   writeFile("orvaned.conf", "LogFile = /from/folder.log\n");
   // Both files exist by now, so this run shows that the variable wins over the folder. The second
   // run leaves the variable out and must fall back to orvaned.conf.
   EXPECT_NE(run({"-l"}, {"ORVANED_CONFIG=" + fromEnvironment}).output.find("Using configuration file \"" + fromEnvironment + "\""),
             std::string::npos);
   RunResult r = run({"-l"});
   EXPECT_NE(r.output.find("Using configuration file \"" + path("orvaned.conf") + "\""), std::string::npos) << r.output;
   EXPECT_NE(r.output.find("/from/folder.log"), std::string::npos) << r.output;
}

TEST_F(LauncherTest, InvalidDebugLevelsAreReportedAndParsingGoesOn)
{
   std::string conf = writeFile("good.conf", "LogFile = /tmp/a.log\n");
   // One level above the range, one that is no number, one below the range, one with a digit first
   // that must not pass as 3, and an empty one. "-1" must also be taken as the value of -D and not
   // as an option.
   for (const char *level : {"12", "x", "-1", "3x", ""})
   {
      // The bad level comes first on purpose: the log path can only be printed if -c and -l after
      // it were still read.
      RunResult r = run({"-D", level, "-c", conf, "-l"});
      EXPECT_EQ(r.exitCode, 1) << level;
      EXPECT_NE(r.output.find(std::string("Invalid debug level \"") + level + "\" - should be in range 0..9\n"), std::string::npos)
          << r.output;
      EXPECT_NE(r.output.find("/tmp/a.log"), std::string::npos) << "parsing must go on after -D " << level;
   }
   // 9 is the upper end of the range and must pass without a complaint.
   EXPECT_EQ(run({"-D", "9", "-c", conf, "-l"}).output.find("Invalid"), std::string::npos);
}

TEST_F(LauncherTest, InvalidDebugTagIsReportedAndParsingGoesOn)
{
   std::string conf = writeFile("good.conf", "LogFile = /tmp/a.log\n");
   // In turn: no colon, no level, no tag, a level above 9 and a level that is no number.
   for (const char *tag : {"nocolon", "db:", ":5", "db:12", "db:x"})
   {
      RunResult r = run({"-t", tag, "-c", conf, "-l"});
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_NE(r.output.find(std::string("Invalid debug tag level \"") + tag + "\""), std::string::npos) << r.output;
      EXPECT_NE(r.output.find("/tmp/a.log"), std::string::npos) << r.output;
   }
   // A dot is allowed in a tag; only the part after the colon is the level.
   EXPECT_EQ(run({"-t", "db.query:7", "-c", conf, "-l"}).output.find("Invalid"), std::string::npos);
}

TEST_F(LauncherTest, GenerateConfigWritesHeaderAndEntriesInOrderAndTheFileLoads)
{
   std::string conf = path("generated.conf");
   RunResult r = run({"-c", conf, "-G", "-A", "LogFile=/tmp/generated.log", "-A", "DebugLevel=1"});
   EXPECT_EQ(r.exitCode, 0) << r.output;
   EXPECT_EQ(r.output, "Using configuration file \"" + conf + "\"\n");
   std::string text = readFile(conf);
   // The header goes on with the time of the run, so only its fixed beginning and the end of the
   // file can be compared. The end also shows that the entries keep the order of their -A options.
   EXPECT_TRUE(text.starts_with("#\n# Configuration file generated on ")) << text;
   std::string tail = "#\n\nLogFile=/tmp/generated.log\nDebugLevel=1\n";
   // Must stop the test before the next line: with a file of 40 characters and a tail of 43, the
   // unsigned difference would wrap to a huge position and substr() would throw.
   ASSERT_GE(text.size(), tail.size());
   EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

   // Reading the file back shows that the generated text is also valid as a configuration.
   RunResult load = run({"-c", conf, "-l"});
   EXPECT_NE(load.output.find("\n/tmp/generated.log\n"), std::string::npos) << load.output;
}

// The entries may hold a database password in clear.
TEST_F(LauncherTest, GeneratedConfigIsReadableByItsOwnerOnly)
{
   std::string conf = path("generated.conf");
   // An assertion, because without the file there are no permissions to look at.
   ASSERT_EQ(run({"-c", conf, "-G", "-A", "DBPassword=secret"}).exitCode, 0);
   struct stat st;
   ASSERT_EQ(stat(conf.c_str(), &st), 0);
   // The mask removes the file type bits that st_mode also holds. 0600 means read and write for
   // the owner and nothing for group and others.
   EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LauncherTest, GenerateConfigIntoAFolderThatDoesNotExistFails)
{
   // The folder "missing" is never made, and the server must not make it either. The reason after
   // the bracket is not compared.
   RunResult r = run({"-c", path("missing/orvaned.conf"), "-G"});
   EXPECT_EQ(r.exitCode, 1);
   EXPECT_NE(r.output.find("Cannot create file \"" + path("missing/orvaned.conf") + "\" ("), std::string::npos) << r.output;
}

TEST_F(LauncherTest, ConfigurationThatDoesNotParseStopsTheStartWithOne)
{
   // A word where a number belongs, a number with a letter behind it, a section header that is not
   // closed, and a size that is no number.
   for (const char *content : {"DebugLevel = abc\n", "MaxClientSessions = 12x\n", "[server\n", "MaxLogSize = lots\n"})
   {
      std::string conf = writeFile("bad.conf", content);
      // Neither -C nor -l is given, so this is a real start. It must end with 1 while the
      // configuration is loaded, and not with the 3 of a later failure.
      RunResult r = run({"-c", conf});
      EXPECT_EQ(r.exitCode, 1) << content;
      EXPECT_NE(r.output.find("Error loading configuration file\n"), std::string::npos) << content << r.output;
   }
   // A file named with -c that does not exist stops the start with the same code.
   RunResult missing = run({"-c", path("none.conf")});
   EXPECT_EQ(missing.exitCode, 1);
}

TEST_F(LauncherTest, ConfigurationWithoutDatabaseFailsTheStartWithThree)
{
   std::string conf = writeFile("good.conf", "LogFile = " + path("orvaned.log") + "\nCreateCrashDumps = no\n");
   // The file is valid and -D and -T are accepted, so the start gets past the options and the
   // configuration, and the 3 comes from the initialization of the core.
   RunResult r = run({"-c", conf, "-D", "2", "-T"});
   EXPECT_EQ(r.exitCode, 3);
   EXPECT_NE(r.output.find("Orvane Core initialization failed\n"), std::string::npos) << r.output;
}

TEST_F(LauncherTest, LogFileThatCannotBeOpenedIsNamedWithTheReason)
{
   // The log's folder does not exist, so opening fails with ENOENT, whose system text is the
   // reason expected below. The message has to reach the console, as there is no log to hold it.
   std::string log = path("missing/orvaned.log");
   std::string conf = writeFile("good.conf", "LogFile = " + log + "\nCreateCrashDumps = no\n");
   RunResult r = run({"-c", conf});
   EXPECT_EQ(r.exitCode, 3);
   EXPECT_NE(r.output.find("FATAL ERROR: Cannot open log file \"" + log + "\" (No such file or directory)\n"), std::string::npos)
       << r.output;
}

TEST_F(LauncherTest, DatabaseCheckRunsTheManagerWithAnArgumentVector)
{
   // A configuration path with quotes and shell syntax must arrive as one
   // argument and run nothing.
   std::string conf = writeFile("a \"b\" $(touch pwned); c.conf", "LogFile = " + path("orvaned.log") + "\nCreateCrashDumps = no\n");
   std::string bin = path("bin");
   mkdir(bin.c_str(), 0755);
   // Stands in for the database manager and writes each argument in brackets on its own line into
   // the file "args" beside itself. An argument split at a blank would show as two pairs of
   // brackets.
   writeFile("bin/ovdbmgr", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$(dirname \"$0\")/args\"\n");
   // The script is started as a program, so it needs the execute permission.
   chmod(path("bin/ovdbmgr").c_str(), 0755);

   RunResult r = run({"-c", conf, "-e"}, {"ORVANE_BINDIR=" + bin});
   // The check itself succeeds; the 3 comes from the missing database settings, as in the test
   // without a database, and shows that the start went on after the check.
   EXPECT_EQ(r.exitCode, 3) << r.output;
   EXPECT_EQ(readFile(path("bin/args")), "[-c]\n[" + conf + "]\n[-f]\n[check]\n");
   // The command in the file name would create "pwned" in whatever folder it ran in, so both the
   // test's folder and the current one are looked at.
   EXPECT_NE(access(path("pwned").c_str(), F_OK), 0);
   EXPECT_NE(access("pwned", F_OK), 0);
}

TEST_F(LauncherTest, MissingDatabaseManagerIsReportedAndTheStartGoesOn)
{
   std::string conf = writeFile("good.conf", "LogFile = " + path("orvaned.log") + "\nCreateCrashDumps = no\n");
   RunResult r = run({"-c", conf, "-e"}, {"ORVANE_BINDIR=" + path("nothing")});
   // The message shows the command as one line, with quotes around the configuration path for the
   // reader.
   EXPECT_NE(r.output.find("ERROR: Failed to execute command \"" + path("nothing") + "/ovdbmgr -c \"" + conf + "\" -f check\"\n"),
             std::string::npos)
       << r.output;
   // The same code as without -e: the failed check did not end the start, the missing database
   // did.
   EXPECT_EQ(r.exitCode, 3);
}

TEST_F(LauncherTest, QuietTakesNoArgument)
{
   std::string conf = writeFile("good.conf", "LogFile = " + path("orvaned.log") + "\nCreateCrashDumps = no\n");
   // If --quiet took an argument it would swallow the -c, and the configuration would not be read
   // from this file. The 3 is what a start with this file gives.
   RunResult r = run({"--quiet", "-c", conf});
   EXPECT_EQ(r.exitCode, 3) << r.output;
}
} // namespace

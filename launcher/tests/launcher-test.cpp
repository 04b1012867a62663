#include <gtest/gtest.h>
#include <ovversion.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
struct RunResult
{
   int exitCode;
   std::string output; // standard output and standard error together
};

class LauncherTest : public testing::Test
{
 protected:
   std::string m_folder;

   void SetUp() override
   {
      char folder[] = "/tmp/orvaned-test.XXXXXX";
      m_folder = mkdtemp(folder);
   }

   void TearDown() override { std::system(("rm -rf '" + m_folder + "'").c_str()); }

   std::string path(const std::string &name) const { return m_folder + "/" + name; }

   std::string writeFile(const std::string &name, const std::string &content) const
   {
      std::ofstream(path(name)) << content;
      return path(name);
   }

   static std::string readFile(const std::string &file)
   {
      std::ifstream in(file);
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
   }

   // Runs orvaned with the arguments; the configuration folder is the test's
   // own, so no file of the machine is read.
   RunResult run(const std::vector<std::string> &arguments, const std::vector<std::string> &environment = {}) const
   {
      int pipeFds[2];
      EXPECT_EQ(pipe(pipeFds), 0);
      pid_t pid = fork();
      if (pid == 0)
      {
         dup2(pipeFds[1], STDOUT_FILENO);
         dup2(pipeFds[1], STDERR_FILENO);
         close(pipeFds[0]);
         unsetenv("ORVANED_CONFIG");
         setenv("ORVANE_CONFDIR", m_folder.c_str(), 1);
         for (const std::string &e : environment)
            putenv(const_cast<char *>(e.c_str()));
         std::vector<char *> argv{const_cast<char *>(ORVANED_PATH)};
         for (const std::string &a : arguments)
            argv.push_back(const_cast<char *>(a.c_str()));
         argv.push_back(nullptr);
         execv(ORVANED_PATH, argv.data());
         _exit(127);
      }
      close(pipeFds[1]);
      RunResult result{-1, ""};
      char buffer[4096];
      ssize_t n;
      while ((n = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
         result.output.append(buffer, static_cast<size_t>(n));
      close(pipeFds[0]);
      int status;
      waitpid(pid, &status, 0);
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return result;
   }
};

const std::string BANNER = std::string("Orvane Server Version ") + ORVANE_VERSION_STRING_A + " Build " + ORVANE_BUILD_TAG_A;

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
                                         "   -I               : Install Windows service\n"
                                         "   -L <user>        : Login name for service account\n"
                                         "   -l               : Show log file location\n"
                                         "   -m               : Ignore service start command if service is configured for manual start\n"
                                         "   -M               : Create service with manual start\n"
                                         "   -P <passwd>      : Password for service account\n"
                                         "   -q               : Disable interactive console\n"
                                         "   -R               : Remove Windows service\n"
                                         "   -s               : Start Windows service\n"
                                         "   -S               : Stop Windows service\n"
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
   EXPECT_TRUE(line.starts_with("OVCP: 5.62.1.60 (")) << line;
   EXPECT_NE(line.find("AES-256-GCM"), std::string::npos) << line;
   std::getline(lines, line);
   EXPECT_TRUE(line.starts_with("Built with: ")) << line;
}

TEST_F(LauncherTest, OptionsAfterAnImmediateActionAreNotRead)
{
   EXPECT_EQ(run({"-v", "-h"}).output.find("Usage:"), std::string::npos);
}

TEST_F(LauncherTest, CheckConfigExitsWithOneEvenForAValidFile)
{
   std::string conf = writeFile("good.conf", "DBDriver = sqlite\nDBName = /tmp/x.db\n");
   RunResult r = run({"-c", conf, "-C"});
   EXPECT_EQ(r.exitCode, 1);
   EXPECT_NE(r.output.find("Checking configuration file (" + conf + "):\n\nUsing configuration file \"" + conf + "\"\n"), std::string::npos)
       << r.output;
}

TEST_F(LauncherTest, InstalledSampleConfigurationLoadsCleanly)
{
   RunResult r = run({"-c", SAMPLE_CONFIG, "-l"});
   EXPECT_EQ(r.exitCode, 1);
   EXPECT_EQ(r.output, std::string("Using configuration file \"") + SAMPLE_CONFIG + "\"\n/var/log/orvaned.log\n");
}

TEST_F(LauncherTest, ShowLogLocationPrintsTheConfiguredLogFile)
{
   std::string conf = writeFile("log.conf", "LogFile = /var/log/elsewhere.log\n");
   RunResult r = run({"-c", conf, "-l"});
   EXPECT_EQ(r.exitCode, 1);
   EXPECT_NE(r.output.find("\n/var/log/elsewhere.log\n"), std::string::npos) << r.output;
}

TEST_F(LauncherTest, ConfigurationFileIsFoundThroughEnvironmentThenConfigurationFolder)
{
   std::string fromEnvironment = writeFile("env.conf", "LogFile = {syslog}\n");
   writeFile("orvaned.conf", "LogFile = /from/folder.log\n");
   EXPECT_NE(run({"-l"}, {"ORVANED_CONFIG=" + fromEnvironment}).output.find("Using configuration file \"" + fromEnvironment + "\""),
             std::string::npos);
   RunResult r = run({"-l"});
   EXPECT_NE(r.output.find("Using configuration file \"" + path("orvaned.conf") + "\""), std::string::npos) << r.output;
   EXPECT_NE(r.output.find("/from/folder.log"), std::string::npos) << r.output;
}

TEST_F(LauncherTest, InvalidDebugLevelsAreReportedAndParsingGoesOn)
{
   std::string conf = writeFile("good.conf", "LogFile = /tmp/a.log\n");
   for (const char *level : {"12", "x", "-1", "3x", ""})
   {
      RunResult r = run({"-D", level, "-c", conf, "-l"});
      EXPECT_EQ(r.exitCode, 1) << level;
      EXPECT_NE(r.output.find(std::string("Invalid debug level \"") + level + "\" - should be in range 0..9\n"), std::string::npos)
          << r.output;
      EXPECT_NE(r.output.find("/tmp/a.log"), std::string::npos) << "parsing must go on after -D " << level;
   }
   EXPECT_EQ(run({"-D", "9", "-c", conf, "-l"}).output.find("Invalid"), std::string::npos);
}

TEST_F(LauncherTest, InvalidDebugTagIsReportedAndParsingGoesOn)
{
   std::string conf = writeFile("good.conf", "LogFile = /tmp/a.log\n");
   for (const char *tag : {"nocolon", "db:", ":5", "db:12", "db:x"})
   {
      RunResult r = run({"-t", tag, "-c", conf, "-l"});
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_NE(r.output.find(std::string("Invalid debug tag level \"") + tag + "\""), std::string::npos) << r.output;
      EXPECT_NE(r.output.find("/tmp/a.log"), std::string::npos) << r.output;
   }
   EXPECT_EQ(run({"-t", "db.query:7", "-c", conf, "-l"}).output.find("Invalid"), std::string::npos);
}

TEST_F(LauncherTest, GenerateConfigWritesHeaderAndEntriesInOrderAndTheFileLoads)
{
   std::string conf = path("generated.conf");
   RunResult r = run({"-c", conf, "-G", "-A", "LogFile=/tmp/generated.log", "-A", "DebugLevel=1"});
   EXPECT_EQ(r.exitCode, 0) << r.output;
   EXPECT_EQ(r.output, "Using configuration file \"" + conf + "\"\n");
   std::string text = readFile(conf);
   EXPECT_TRUE(text.starts_with("#\n# Configuration file generated on ")) << text;
   std::string tail = "#\n\nLogFile=/tmp/generated.log\nDebugLevel=1\n";
   ASSERT_GE(text.size(), tail.size());
   EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

   RunResult load = run({"-c", conf, "-l"});
   EXPECT_NE(load.output.find("\n/tmp/generated.log\n"), std::string::npos) << load.output;
}

TEST_F(LauncherTest, GenerateConfigIntoAFolderThatDoesNotExistFails)
{
   RunResult r = run({"-c", path("missing/orvaned.conf"), "-G"});
   EXPECT_EQ(r.exitCode, 1);
   EXPECT_NE(r.output.find("Cannot create file \"" + path("missing/orvaned.conf") + "\" ("), std::string::npos) << r.output;
}

TEST_F(LauncherTest, ConfigurationThatDoesNotParseStopsTheStartWithOne)
{
   for (const char *content : {"DebugLevel = abc\n", "MaxClientSessions = 12x\n", "[server\n", "MaxLogSize = lots\n"})
   {
      std::string conf = writeFile("bad.conf", content);
      RunResult r = run({"-c", conf});
      EXPECT_EQ(r.exitCode, 1) << content;
      EXPECT_NE(r.output.find("Error loading configuration file\n"), std::string::npos) << content << r.output;
   }
   RunResult missing = run({"-c", path("none.conf")});
   EXPECT_EQ(missing.exitCode, 1);
}

TEST_F(LauncherTest, ValidConfigurationReachesTheCoreStart)
{
   std::string conf = writeFile("good.conf", "LogFile = {stdout}\nCreateCrashDumps = no\n");
   RunResult r = run({"-c", conf, "-D", "2", "-T"});
   EXPECT_EQ(r.exitCode, 3);
   EXPECT_NE(r.output.find("Orvane Core initialization failed"), std::string::npos) << r.output;
}

TEST_F(LauncherTest, DatabaseCheckRunsTheManagerWithAnArgumentVector)
{
   // A configuration path with quotes and shell syntax must arrive as one
   // argument and run nothing.
   std::string conf = writeFile("a \"b\" $(touch pwned); c.conf", "CreateCrashDumps = no\n");
   std::string bin = path("bin");
   mkdir(bin.c_str(), 0755);
   writeFile("bin/ovdbmgr", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$(dirname \"$0\")/args\"\n");
   chmod(path("bin/ovdbmgr").c_str(), 0755);

   RunResult r = run({"-c", conf, "-e"}, {"ORVANE_BINDIR=" + bin});
   EXPECT_EQ(r.exitCode, 3) << r.output;
   EXPECT_EQ(readFile(path("bin/args")), "[-c]\n[" + conf + "]\n[-f]\n[check]\n");
   EXPECT_NE(access(path("pwned").c_str(), F_OK), 0);
   EXPECT_NE(access("pwned", F_OK), 0);
}

TEST_F(LauncherTest, MissingDatabaseManagerIsReportedAndTheStartGoesOn)
{
   std::string conf = writeFile("good.conf", "CreateCrashDumps = no\n");
   RunResult r = run({"-c", conf, "-e"}, {"ORVANE_BINDIR=" + path("nothing")});
   EXPECT_NE(r.output.find("ERROR: Failed to execute command \"" + path("nothing") + "/ovdbmgr -c \"" + conf + "\" -f check\"\n"),
             std::string::npos)
       << r.output;
   EXPECT_EQ(r.exitCode, 3);
}

TEST_F(LauncherTest, ServiceManagerFunctionsSayTheyAreNotSupported)
{
   for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
            {"-I"}, {"-s"}, {"-R"}, {"-S"}, {"--check-service"}, {"--dump", "1234"}, {"-I", "-L", "user", "-P", "secret"}})
   {
      RunResult r = run(args);
      EXPECT_EQ(r.exitCode, 1) << args[0];
      EXPECT_NE(r.output.find("is not supported on this platform"), std::string::npos) << r.output;
   }
}

TEST_F(LauncherTest, QuietTakesNoArgument)
{
   std::string conf = writeFile("good.conf", "CreateCrashDumps = no\n");
   RunResult r = run({"--quiet", "-c", conf});
   EXPECT_EQ(r.exitCode, 3) << r.output;
}
} // namespace

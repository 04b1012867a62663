// The systemd service with a unit folder and systemctl of the test's own: install, reinstall,
// remove, start and stop, unit command lines that no path can change, and the daemon check.
#include "orvaned-process.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The unit folder and systemctl are the test's own: systemctl is a script
// that records each call as one line and answers as the test asks through
// FAKE_SYSTEMCTL_FAIL (a verb that fails with code 5) and FAKE_UNIT_STATE
// (what is-enabled prints).
class ServiceTest : public testing::Test
{
 protected:
   TestFolder m_folder;
   std::string m_units;
   std::string m_unitFile;
   std::string m_config;

   // Leaves an empty unit folder, so a test starts without an installed unit unless it installs or
   // writes one itself.
   void SetUp() override
   {
      m_units = m_folder.path("units");
      mkdir(m_units.c_str(), 0755);
      m_unitFile = m_units + "/orvanecore.service";
      m_config = m_folder.writeFile("orvaned.conf", "LogFile = " + m_folder.path("orvaned.log") + "\n");
      // The script logs beside itself through $0, whatever folder it is called from, and it logs
      // first, so a call that then fails is recorded too. Any state but "enabled" makes is-enabled
      // exit with 1 after printing it.
      m_folder.writeScript("systemctl", "echo \"$*\" >> \"$(dirname \"$0\")/systemctl.log\"\n"
                                        "if [ \"$1\" = is-enabled ]; then\n"
                                        "  state=${FAKE_UNIT_STATE:-enabled}\n"
                                        "  echo \"$state\"\n"
                                        "  [ \"$state\" = enabled ] || exit 1\n"
                                        "fi\n"
                                        "if [ \"$1\" = \"${FAKE_SYSTEMCTL_FAIL:-}\" ]; then echo 'fake failure' >&2; exit 5; fi\n");
   }

   // Appends the two overrides to the variables a test passes in. A test that needs another
   // systemctl has to call RunOrvaned itself.
   RunResult run(std::vector<std::string> arguments, Environment environment = {}) const
   {
      environment.push_back("ORVANE_SYSTEMD_UNIT_DIR=" + m_units);
      environment.push_back("ORVANE_SYSTEMCTL=" + m_folder.path("systemctl"));
      return RunOrvaned(arguments, m_folder, environment);
   }

   // The log grows over all runs of one test and reads as empty when no call was made, so tests
   // delete it where they want to see the calls of a single run.
   std::string systemctlCalls() const { return ReadFile(m_folder.path("systemctl.log")); }
   std::string unit() const { return ReadFile(m_unitFile); }
   bool unitExists() const { return access(m_unitFile.c_str(), F_OK) == 0; }

   // The unit is expected to name the daemon by its resolved path, so links and relative parts of
   // ORVANED_PATH are resolved before the comparison.
   static std::string executable()
   {
      char path[PATH_MAX];
      return realpath(ORVANED_PATH, path);
   }

   // CheckServiceFindsTheDaemonOptionOutsideQuotes spells out this same frame in its expected
   // text, so the two must change together.
   void writeUnitWithCommandLine(const std::string &commandLine) const
   {
      m_folder.writeFile("units/orvanecore.service",
                         "[Unit]\nDescription=Orvane Core\n\n[Service]\nExecStart=" + commandLine + "\nRestart=on-failure\n");
   }
};

TEST_F(ServiceTest, InstallWritesAnEnabledUnitThatRestartsOnFailure)
{
   RunResult r = run({"-c", m_config, "-I"});
   // The daemon exits with 1 after a successful install as well, so only the output tells success
   // from failure.
   EXPECT_EQ(r.exitCode, 1);
   EXPECT_NE(r.output.find("Orvane Core service created successfully\n"), std::string::npos) << r.output;
   EXPECT_EQ(r.output.find("Event source"), std::string::npos) << "no event source exists here";
   // The whole text is compared: a changed key, order or blank line fails here. With no further
   // options there is neither a User= line nor --check-db.
   EXPECT_EQ(unit(), "# This service provides core functionality of Orvane management server\n"
                     "[Unit]\n"
                     "Description=Orvane Core\n"
                     "Wants=network-online.target\n"
                     "After=network-online.target\n"
                     "\n"
                     "[Service]\n"
                     "Type=simple\n"
                     "ExecStart=\"" +
                         executable() + "\" -d --config \"" + m_config +
                         "\"\n"
                         "Restart=on-failure\n"
                         "RestartSec=30\n"
                         "\n"
                         "[Install]\n"
                         "WantedBy=multi-user.target\n");
   // The reload comes first, so that systemd has read the new unit before its start type is set.
   EXPECT_EQ(systemctlCalls(), "daemon-reload\nenable orvanecore.service\n");
}

TEST_F(ServiceTest, InstallOptionsReachTheUnitButNeverThePassword)
{
   RunResult r = run({"-c", m_config, "-e", "-M", "-L", "orvane", "-P", "TopSecret", "-I"});
   EXPECT_NE(r.output.find("Orvane Core service created successfully\n"), std::string::npos) << r.output;
   std::string text = unit();
   // The newline at the end of the searched text pins --check-db as the last option of the command
   // line.
   EXPECT_NE(text.find("ExecStart=\"" + executable() + "\" -d --config \"" + m_config + "\" --check-db\n"), std::string::npos) << text;
   EXPECT_NE(text.find("\nUser=orvane\n"), std::string::npos) << text;
   EXPECT_EQ(text.find("TopSecret"), std::string::npos);
   EXPECT_EQ(systemctlCalls(), "daemon-reload\ndisable orvanecore.service\n");

   // Without a login the password is ignored and the service runs as root.
   unlink(m_unitFile.c_str());
   // This shows the new unit only because the old one was deleted: an install over an existing
   // unit keeps its text, and User=orvane would still be there.
   run({"-c", m_config, "-P", "TopSecret", "-I"});
   EXPECT_EQ(unit().find("User="), std::string::npos);
}

TEST_F(ServiceTest, ReinstallWarnsAndChangesOnlyTheStartType)
{
   run({"-c", m_config, "-I"});
   // The added line makes the text differ from what an install writes, so a rewrite could not go
   // unnoticed.
   std::string before = unit() + "# edited by the operator\n";
   m_folder.writeFile("units/orvanecore.service", before);

   // The path, login and start type all differ from the first install, but only -M may have an
   // effect.
   RunResult r = run({"-c", m_folder.path("other.conf"), "-L", "nobody", "-M", "-I"});
   EXPECT_EQ(r.exitCode, 1);
   EXPECT_NE(r.output.find("WARNING: Service named 'OrvaneCore' already exist\nOrvane Core service updated successfully\n"),
             std::string::npos)
       << r.output;
   EXPECT_EQ(unit(), before);
   // The log was not cleared, so it holds both installs: the first enables the unit, the second
   // disables it.
   EXPECT_EQ(systemctlCalls(), "daemon-reload\nenable orvanecore.service\ndaemon-reload\ndisable orvanecore.service\n");
}

TEST_F(ServiceTest, StartTypeFailureIsAWarning)
{
   RunResult r = run({"-c", m_config, "-I"}, {"FAKE_SYSTEMCTL_FAIL=enable"});
   EXPECT_NE(r.output.find("WARNING: cannot set service start type (" + m_folder.path("systemctl") +
                           " exited with code 5)\nOrvane Core service created with warnings\n"),
             std::string::npos)
       << r.output;
   // The unit is written before the start type is set, and a failure of the second step does not
   // take it back.
   EXPECT_TRUE(unitExists());
}

// Paths go into the unit's command line: systemd's specifiers and variables
// are escaped, and characters that would end the quoting are refused.
TEST_F(ServiceTest, ConfigurationPathCannotChangeTheUnit)
{
   struct Case
   {
      std::string configName;
      std::string expected; // in the unit, or empty when refused
   };
   // systemd reads %% as % and $$ as $, so the daemon gets the name 100%$HOME.conf back. A quote
   // would end the quoted argument, a backslash would begin an escape, and the line break would
   // turn the rest of the name into a setting of its own.
   for (const Case &c : {Case{"100%$HOME.conf", "--config \"" + m_folder.path("100%%$$HOME.conf") + "\"\n"}, Case{"a\"b.conf", ""},
                         Case{"a\\b.conf", ""}, Case{"a\nExecStartPre=/bin/evil.conf", ""}})
   {
      // The first case leaves a unit behind. Without this, the check that a refused path creates
      // none would find the old one.
      unlink(m_unitFile.c_str());
      RunResult r = run({"-c", m_folder.path(c.configName), "-I"});
      if (c.expected.empty())
      {
         EXPECT_NE(r.output.find("ERROR: Cannot create service (unsupported character in configuration file path)\n"), std::string::npos)
             << r.output;
         EXPECT_FALSE(unitExists()) << c.configName;
      }
      else
      {
         EXPECT_NE(unit().find(c.expected), std::string::npos) << unit();
      }
   }
}

TEST_F(ServiceTest, RelativeConfigurationPathBecomesAbsoluteAndBadLoginsAreRefused)
{
   char here[PATH_MAX];
   ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
   // A service does not start in the folder where it was installed, so the unit has to hold the
   // path resolved against the installer's working folder.
   run({"-c", "relative.conf", "-I"});
   EXPECT_NE(unit().find("--config \"" + std::string(here) + "/relative.conf\"\n"), std::string::npos) << unit();

   unlink(m_unitFile.c_str());
   // A leading dash, a blank, a line break that would add a second User= line, and a backslash:
   // each is refused before a unit is written.
   for (const char *login : {"-root", "a b", "x\nUser=root", "dom\\user"})
   {
      RunResult r = run({"-c", m_config, "-L", login, "-I"});
      EXPECT_NE(r.output.find("ERROR: Cannot create service (invalid login name)\n"), std::string::npos) << login << r.output;
      EXPECT_FALSE(unitExists()) << login;
   }
}

TEST_F(ServiceTest, MissingUnitFolderMeansNoServiceManager)
{
   // rmdir removes only an empty folder, which it still is here because nothing has been
   // installed.
   rmdir(m_units.c_str());
   for (std::vector<std::string> args : std::vector<std::vector<std::string>>{{"-I"}, {"-R"}, {"--check-service"}})
   {
      RunResult r = run(args);
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_NE(r.output.find("ERROR: Cannot connect to Service Manager (" + m_units + ": No such file or directory)\n"), std::string::npos)
          << r.output;
   }
   // The folder is checked before anything else is done, so none of the three commands gets as far
   // as systemctl.
   EXPECT_EQ(systemctlCalls(), "");
}

TEST_F(ServiceTest, RemoveDisablesAndDeletesTheUnit)
{
   RunResult missing = run({"-R"});
   EXPECT_EQ(missing.exitCode, 1);
   EXPECT_NE(missing.output.find("ERROR: Cannot open service named 'OrvaneCore' (No such file or directory)\n"), std::string::npos)
       << missing.output;

   run({"-c", m_config, "-I"});
   // The unit is disabled before it is deleted, so a failure at this step leaves the file in place
   // and the removal can be repeated.
   RunResult refused = run({"-R"}, {"FAKE_SYSTEMCTL_FAIL=disable"});
   EXPECT_NE(
       refused.output.find("ERROR: Cannot remove service named 'OrvaneCore' (" + m_folder.path("systemctl") + " exited with code 5)\n"),
       std::string::npos)
       << refused.output;
   EXPECT_TRUE(unitExists());

   // Drops the calls of the install and of the refused removal, so that the order below is that of
   // the successful one alone.
   unlink(m_folder.path("systemctl.log").c_str());
   RunResult r = run({"-R", "-I"});
   EXPECT_EQ(r.exitCode, 1);
   EXPECT_EQ(r.output, "Orvane Core service deleted successfully\n") << "options after -R are not read";
   EXPECT_FALSE(unitExists());
   // systemctl needs the unit's [Install] section to disable it, so the file goes only afterwards,
   // and the reload then makes systemd forget it.
   EXPECT_EQ(systemctlCalls(), "disable orvanecore.service\ndaemon-reload\n");
}

TEST_F(ServiceTest, StartAndStopGoThroughSystemctl)
{
   // No unit is installed in this test: start and stop leave it to systemctl to know the service
   // and do not look for the file.
   EXPECT_EQ(run({"-s"}).output, "Orvane Core service started successfully\n");
   EXPECT_EQ(run({"-S"}).output, "Orvane Core service stopped successfully\n");
   EXPECT_EQ(systemctlCalls(), "start orvanecore.service\nstop orvanecore.service\n");

   std::string failure = " (" + m_folder.path("systemctl") + " exited with code 5)\n";
   EXPECT_NE(run({"-s"}, {"FAKE_SYSTEMCTL_FAIL=start"}).output.find("ERROR: Cannot start service named 'OrvaneCore'" + failure),
             std::string::npos);
   EXPECT_NE(run({"-S"}, {"FAKE_SYSTEMCTL_FAIL=stop"}).output.find("ERROR: Cannot stop service named 'OrvaneCore'" + failure),
             std::string::npos);

   // Calls RunOrvaned directly because run() would append the working script. A program that
   // cannot be run is reported differently from one that exits with a code.
   RunResult noSystemctl = RunOrvaned({"-S"}, m_folder, {"ORVANE_SYSTEMCTL=" + m_folder.path("none")});
   EXPECT_EQ(noSystemctl.output, "ERROR: Cannot stop service named 'OrvaneCore' (cannot run " + m_folder.path("none") + ")\n");
}

TEST_F(ServiceTest, IgnoreManualStartAsksForTheStartType)
{
   struct Case
   {
      const char *state;
      std::string output;
      bool started;
   };
   // The script exits with 1 for both "disabled" and "masked", so the daemon has to go by the
   // printed word. Only "disabled" holds the start back; an unexpected state is reported and the
   // service is started all the same.
   for (const Case &c :
        {Case{"enabled", "Orvane Core service started successfully\n", true},
         Case{"disabled", "Orvane Core service configured for manual startup - not starting\n", false},
         Case{"masked", "ERROR: Cannot query configuration for service 'OrvaneCore' (masked)\nOrvane Core service started successfully\n",
              true}})
   {
      unlink(m_folder.path("systemctl.log").c_str());
      RunResult r = run({"-m", "-s"}, {std::string("FAKE_UNIT_STATE=") + c.state});
      EXPECT_EQ(r.output, c.output) << c.state;
      EXPECT_EQ(systemctlCalls(), std::string("is-enabled orvanecore.service\n") + (c.started ? "start orvanecore.service\n" : ""))
          << c.state;
   }
   // Without -m the start type is not asked.
   unlink(m_folder.path("systemctl.log").c_str());
   // The state is "disabled" on purpose: had it been asked for, the service would not have been
   // started.
   run({"-s"}, {"FAKE_UNIT_STATE=disabled"});
   EXPECT_EQ(systemctlCalls(), "start orvanecore.service\n");
}

TEST_F(ServiceTest, CheckServiceFindsTheDaemonOptionOutsideQuotes)
{
   struct Case
   {
      const char *commandLine;
      bool valid;
   };
   // The option counts when an unquoted word begins with -d, so -debug passes and x-d does not.
   // Quotes may also open in the middle of a word: in /opt/my" -d "x/orvaned the option lies
   // inside them and does not count.
   for (const Case &c :
        {Case{"\"/usr/bin/orvaned\" -d --config \"/etc/orvaned.conf\"", true},
         Case{"/usr/bin/orvaned --config /etc/orvaned.conf -debug", true}, Case{"/usr/bin/orvaned   -d", true},
         Case{"\"/usr/bin/orvaned\" --config \"/etc/my -d folder/orvaned.conf\"", false},
         Case{"\"/opt/my -d/orvaned\" --config /etc/orvaned.conf", false},
         Case{"/opt/my\" -d \"x/orvaned --config /etc/orvaned.conf", false}, Case{"/usr/bin/orvaned --config=/etc/a\" -d \"b.conf", false},
         Case{"/usr/bin/orvaned x-d --config /etc/orvaned.conf", false}, Case{"/usr/bin/orvaned", false}})
   {
      writeUnitWithCommandLine(c.commandLine);
      unlink(m_folder.path("systemctl.log").c_str());
      RunResult r = run({"--check-service"});
      EXPECT_EQ(r.exitCode, 1);
      if (c.valid)
      {
         EXPECT_EQ(r.output, "INFO: Service configuration is valid\n") << c.commandLine;
         // A valid unit is not rewritten, so there is nothing for systemd to reload.
         EXPECT_EQ(systemctlCalls(), "") << c.commandLine;
      }
      else
      {
         EXPECT_EQ(r.output, "INFO: Service configuration successfully updated\n") << c.commandLine;
         // The option is appended to the end of the ExecStart line and the other lines stay:
         // /usr/bin/orvaned becomes /usr/bin/orvaned -d.
         EXPECT_EQ(unit(),
                   "[Unit]\nDescription=Orvane Core\n\n[Service]\nExecStart=" + std::string(c.commandLine) + " -d\nRestart=on-failure\n");
         EXPECT_EQ(systemctlCalls(), "daemon-reload\n") << c.commandLine;
         // The second check must accept what the first one wrote, or each run would append another
         // -d.
         EXPECT_EQ(run({"--check-service"}).output, "INFO: Service configuration is valid\n") << c.commandLine;
      }
   }
}

TEST_F(ServiceTest, CheckServiceReportsAMissingOrIncompleteUnit)
{
   EXPECT_EQ(run({"--check-service"}).output, "ERROR: Cannot open service named 'OrvaneCore' (No such file or directory)\n");
   // The unit can be opened now but has no command line to examine, which is an error of its own
   // and not a case for appending -d.
   m_folder.writeFile("units/orvanecore.service", "[Service]\nType=simple\n");
   EXPECT_EQ(run({"--check-service"}).output, "ERROR: Cannot query configuration for service 'OrvaneCore' (no ExecStart setting)\n");
}
} // namespace

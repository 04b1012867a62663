// The local administration channel as operators use it: ovadm against a real
// server on the fixed port, and against a peer that never answers. Tests
// that bind the port hold the CTest resource lock "localadmin-port".
#include "orvaned-process.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace
{
constexpr uint16_t LOCAL_ADMIN_PORT = 21784;

Environment ToolEnvironment(const std::string &replyTimeout = "")
{
   Environment environment = {std::string("ORVANE_LIBDIR=") + ORVANE_LIB_DIR};
   if (!replyTimeout.empty())
      environment.push_back("OVADM_REPLY_TIMEOUT=" + replyTimeout);
   return environment;
}

RunResult RunOvadm(const std::vector<std::string> &arguments, const TestFolder &folder, const Environment &environment = ToolEnvironment())
{
   return RunOrvaned(arguments, folder, environment, OVADM_PATH);
}

// A server on a fresh SQLite database with the local administration
// interface on; a test may rewrite the configuration to leave the database
// password to be typed in ("?").
class LocalAdminTest : public testing::Test
{
 protected:
   TestFolder m_folder;
   std::string m_config;

   void SetUp() override
   {
      m_config = writeConfig("\"\"");
      RunResult init = RunOrvaned({"-c", m_config, "init", "sqlite"}, m_folder, ToolEnvironment(), OVDBMGR_PATH);
      ASSERT_EQ(init.exitCode, 0) << init.output;
   }

   std::string writeConfig(const std::string &password)
   {
      std::string config = m_folder.writeFile(
          "orvaned.conf", "[server]\nDBDriver = sqlite\nDBName = " + m_folder.path("orvane.db") + "\nDBPassword = " + password +
                              "\nLogFile = " + m_folder.path("orvaned.log") + "\nDataDirectory = " + m_folder.path("data") +
                              "\nDumpDirectory = " + m_folder.path() + "\nLocalAdminInterface = yes\nCreateCrashDumps = no\n");
      return config;
   }

   void setVariable(const std::string &name, const std::string &value)
   {
      RunResult set = RunOrvaned({"-c", m_config, "set", name, value}, m_folder, ToolEnvironment(), OVDBMGR_PATH);
      ASSERT_EQ(set.exitCode, 0) << set.output;
   }

   std::unique_ptr<OrvanedProcess> startServer()
   {
      auto server = std::make_unique<OrvanedProcess>(std::vector<std::string>{"-c", m_config, "-D", "5"}, m_folder, ToolEnvironment());
      EXPECT_TRUE(server->waitForOutput("orvaned: ")) << server->output();
      EXPECT_TRUE(WaitForFileText(m_folder.path("orvaned.log"), "Local administration interface listener initialized"))
          << ReadFile(m_folder.path("orvaned.log"));
      return server;
   }

   static void stopServer(OrvanedProcess *server)
   {
      server->sendLine("down");
      EXPECT_NE(server->waitForExit(), -1) << server->output();
   }
};

TEST_F(LocalAdminTest, RunningServerAnswersStatusAndRefusesUnauthenticatedConsole)
{
   auto server = startServer();

   RunResult status = RunOvadm({"-R"}, m_folder);
   EXPECT_EQ(status.exitCode, 0) << status.output;
   EXPECT_EQ(status.output, "Server is running\n");

   RunResult command = RunOvadm({"-c", "help"}, m_folder);
   EXPECT_EQ(command.exitCode, 5) << command.output;
   EXPECT_EQ(command.output, "Server error 2 (Access denied)\n");

   // No user database exists yet, so every login is refused.
   RunResult login = RunOvadm({"-u", "admin", "-p", "wrong", "-c", "help"}, m_folder);
   EXPECT_EQ(login.exitCode, 5) << login.output;
   EXPECT_EQ(login.output, "Authentication failed (server error 2: Access denied)\n");

   RunResult script = RunOvadm({"-u", "admin", "-p", "wrong", "-s", "test"}, m_folder);
   EXPECT_EQ(script.exitCode, 2) << script.output;

   stopServer(server.get());
}

TEST_F(LocalAdminTest, UnrestrictedConsoleRunsCommandsAndGatesScripts)
{
   setVariable("Server.Security.RestrictLocalConsoleAccess", "0");
   setVariable("DebugConsole.AllowedScriptLocations", m_folder.path());
   m_folder.writeFile("outside.ovsl", "return 7;\n");
   auto server = startServer();

   RunResult command = RunOvadm({"-c", "help"}, m_folder);
   EXPECT_EQ(command.exitCode, 0) << command.output;
   EXPECT_NE(command.output.find("Valid commands are:\n"), std::string::npos) << command.output;

   // A path, even to a file inside an allowed folder, is refused as EXEC refuses it.
   RunResult byPath = RunOvadm({"-s", m_folder.path("outside.ovsl")}, m_folder);
   EXPECT_EQ(byPath.exitCode, 57) << byPath.output;
   EXPECT_EQ(byPath.output, "ERROR: Script name must not contain path separators\n\nServer error 57 (Invalid script name)\n");

   RunResult missing = RunOvadm({"-s", "missing"}, m_folder);
   EXPECT_EQ(missing.exitCode, 57) << missing.output;
   EXPECT_EQ(missing.output, "ERROR: Script \"missing\" not found\n\nServer error 57 (Invalid script name)\n");

   stopServer(server.get());
}

TEST_F(LocalAdminTest, InteractiveConsoleSkipsCommentsAndEndsWithExit)
{
   setVariable("Server.Security.RestrictLocalConsoleAccess", "0");
   auto server = startServer();

   OrvanedProcess tool({"-i"}, m_folder, ToolEnvironment(), OVADM_PATH);
   tool.sendLine("!help");
   tool.sendLine("log marker from ovadm");
   tool.sendLine("exit");
   EXPECT_EQ(tool.waitForExit(), 0) << tool.output();
   EXPECT_NE(tool.output().find("Remote Console V"), std::string::npos) << tool.output();
   EXPECT_EQ(tool.output().find("Valid commands"), std::string::npos) << tool.output();
   EXPECT_NE(tool.output().find("Connection closed\n"), std::string::npos) << tool.output();
   EXPECT_TRUE(WaitForFileText(m_folder.path("orvaned.log"), "marker from ovadm"));

   stopServer(server.get());
}

TEST_F(LocalAdminTest, DownStopsTheServer)
{
   setVariable("Server.Security.RestrictLocalConsoleAccess", "0");
   auto server = startServer();

   RunResult down = RunOvadm({"-c", "down"}, m_folder);
   EXPECT_EQ(down.exitCode, 0) << down.output;
   EXPECT_NE(server->waitForExit(), -1) << server->output();
   EXPECT_TRUE(WaitForFileText(m_folder.path("orvaned.log"), "from remote console"));
}

TEST_F(LocalAdminTest, DatabasePasswordIsTakenOnlyWhileStartupWaitsAndOnlyOnce)
{
   m_config = writeConfig("?");
   OrvanedProcess server({"-c", m_config, "-D", "5"}, m_folder, ToolEnvironment());
   ASSERT_TRUE(WaitForFileText(m_folder.path("orvaned.log"), "Server is waiting for database password to be supplied"));
   ASSERT_TRUE(WaitForFileText(m_folder.path("orvaned.log"), "Local administration interface listener initialized"));

   RunResult starting = RunOvadm({"-R"}, m_folder);
   EXPECT_EQ(starting.exitCode, 1) << starting.output;
   EXPECT_EQ(starting.output, "Server is starting\n");

   OrvanedProcess typed({"-P"}, m_folder, ToolEnvironment(), OVADM_PATH);
   typed.sendLine("secret");
   typed.closeInput();
   EXPECT_EQ(typed.waitForExit(), 0) << typed.output();
   EXPECT_EQ(typed.output(), "Database password: ");
   ASSERT_TRUE(server.waitForOutput("orvaned: ")) << server.output();

   RunResult again = RunOvadm({"-p", "other"}, m_folder);
   EXPECT_EQ(again.exitCode, 3) << again.output;
   EXPECT_EQ(again.output, "ERROR: server error 2 (Access denied)\n");

   stopServer(&server);
}

TEST_F(LocalAdminTest, RunningServerRefusesDatabasePassword)
{
   auto server = startServer();
   RunResult refused = RunOvadm({"-p", "secret"}, m_folder);
   EXPECT_EQ(refused.exitCode, 3) << refused.output;
   EXPECT_EQ(refused.output, "ERROR: server error 2 (Access denied)\n");
   stopServer(server.get());
}

// Accepts connections on the administration port and never answers.
class SilentServer
{
   int m_listener;

 public:
   SilentServer()
   {
      m_listener = socket(AF_INET, SOCK_STREAM, 0);
      int on = 1;
      setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
      sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(LOCAL_ADMIN_PORT);
      EXPECT_EQ(bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
      EXPECT_EQ(listen(m_listener, 8), 0);
   }
   ~SilentServer() { close(m_listener); }
};

TEST(LocalAdminToolTest, SilentServerTimesOut)
{
   TestFolder folder;
   SilentServer server;
   struct Case
   {
      std::vector<std::string> arguments;
      int exitCode;
      std::string lastLine;
   };
   const Case cases[] = {
       {{"-R"}, 2, "ERROR: no response from server\n"},
       {{"-p", "secret"}, 3, "ERROR: no response from server\n"},
       {{"-c", "help"}, 0, "Connection closed\n"},
       {{"-s", "test"}, 9, "Connection closed\n"},
   };
   for (const Case &c : cases)
   {
      RunResult result = RunOvadm(c.arguments, folder, ToolEnvironment("1"));
      EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments[0] << ": " << result.output;
      EXPECT_EQ(result.output, "No response from server within 1 seconds\n" + c.lastLine) << c.arguments[0];
   }
}

TEST(LocalAdminToolTest, NoServerMeansNoConnection)
{
   TestFolder folder;
   for (const char *action : {"-R", "-c"})
   {
      std::vector<std::string> arguments = {action};
      if (std::string(action) == "-c")
         arguments.push_back("help");
      RunResult result = RunOvadm(arguments, folder);
      EXPECT_EQ(result.exitCode, 2) << result.output;
      EXPECT_EQ(result.output, "Cannot establish connection with server\n");
   }
}

TEST(LocalAdminToolTest, OptionsThatEndBeforeConnecting)
{
   TestFolder folder;
   struct Case
   {
      std::vector<std::string> arguments;
      int exitCode;
      std::string outputStart;
   };
   const Case cases[] = {
       {{}, 1, "Orvane Server Administration Tool  Version "},
       {{"-u", "admin"}, 1, "Orvane Server Administration Tool  Version "},
       {{"-h", "-c", "help"}, 0, "Orvane Server Administration Tool  Version "},
       {{"-v"}, 0, "Orvane Server Local Administration Tool Version "},
       {{"-x"}, 1, ""},
   };
   for (const Case &c : cases)
   {
      RunResult result = RunOvadm(c.arguments, folder);
      EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
      EXPECT_EQ(result.output.compare(0, c.outputStart.size(), c.outputStart), 0) << result.output;
      EXPECT_EQ(result.output.find("Cannot establish connection"), std::string::npos) << result.output;
   }
}
} // namespace

// The local administration channel as operators use it: ovadm against a real
// server on the fixed port, a raw client where ovadm cannot say what a test
// needs, and peers that hold the port instead of the server. As root the
// program has a loopback of its own (own-loopback.cpp); elsewhere the tests
// that bind the port hold the CTest resource lock "localadmin-port".
#include "orvaned-process.h"

#include <db-test-backend.h>
#include <gtest/gtest.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-receiver.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovstrlist.h>

#include <arpa/inet.h>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace
{
// A server that ended early must fail the test that writes to it, not kill
// the whole program.
const bool s_brokenPipesIgnored = signal(SIGPIPE, SIG_IGN) != SIG_ERR;

constexpr uint16_t LOCAL_ADMIN_PORT = 21784;
// The server's cap on concurrent administration sessions.
constexpr int SESSION_CAP = 16;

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

size_t CountOccurrences(const std::string &text, const std::string &what)
{
   size_t count = 0;
   for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      count++;
   return count;
}

// The first line of the text that holds what, or empty.
std::string LogLine(const std::string &text, const std::string &what)
{
   size_t at = text.find(what);
   if (at == std::string::npos)
      return std::string();
   size_t start = text.rfind('\n', at);
   start = (start == std::string::npos) ? 0 : start + 1;
   return text.substr(start, text.find('\n', at) - start);
}

sockaddr_in AdminPortAddress()
{
   sockaddr_in address = {};
   address.sin_family = AF_INET;
   address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   address.sin_port = htons(LOCAL_ADMIN_PORT);
   return address;
}

// Every case needs the administration port to itself, for the server, for a
// stand-in or for nobody. Where another program holds it (without root the
// program has no loopback of its own), one failure says so and no case runs.
class AdminPortFree : public testing::Environment
{
 public:
   void SetUp() override
   {
      int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      int on = 1;
      setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
      sockaddr_in address = AdminPortAddress();
      bool free = bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
      close(s);
      ASSERT_TRUE(free) << "127.0.0.1:" << LOCAL_ADMIN_PORT << ", the local administration port, is held by another program: "
                        << "these tests need it free (run as root, they get a loopback of their own)";
   }
};
testing::Environment *const s_adminPortFree = testing::AddGlobalTestEnvironment(new AdminPortFree);

int ConnectToAdminPort()
{
   int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
   sockaddr_in address = AdminPortAddress();
   EXPECT_EQ(connect(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
   return s;
}

// True when the server closes the connection within the guard time.
bool ClosedByPeer(int s, int timeoutSeconds = 30)
{
   pollfd fd = {s, POLLIN, 0};
   char byte;
   return poll(&fd, 1, timeoutSeconds * 1000) == 1 && recv(s, &byte, 1, 0) == 0;
}

// Speaks the protocol itself, for requests ovadm cannot make (script
// arguments) and replies it does not show (the execution result).
class AdminClient
{
   int m_socket;
   SocketMessageReceiver m_receiver;
   uint32_t m_requestId = 1;

 public:
   AdminClient() : m_socket(ConnectToAdminPort()), m_receiver(m_socket, 4096, 4194304) {}
   ~AdminClient() { close(m_socket); }

   // The final reply, console output skipped; null when none comes.
   std::unique_ptr<OVCPMessage> request(OVCPMessage *message)
   {
      message->setId(m_requestId++);
      OVCP_MESSAGE *raw = message->serialize(false);
      EXPECT_EQ(send(m_socket, raw, ntohl(raw->size), 0), static_cast<ssize_t>(ntohl(raw->size)));
      MemFree(raw);
      while (true)
      {
         MessageReceiverResult result;
         std::unique_ptr<OVCPMessage> reply(m_receiver.readMessage(PROCESS_TIMEOUT_SECONDS * 1000, &result));
         if (reply == nullptr || reply->getCode() == CMD_REQUEST_COMPLETED)
            return reply;
      }
   }
};

// The sum of user and system time a thread has used, in clock ticks.
long ThreadCpuTicks(pid_t pid, const std::string &threadName)
{
   std::string taskFolder = "/proc/" + std::to_string(pid) + "/task";
   DIR *tasks = opendir(taskFolder.c_str());
   long ticks = -1;
   while (dirent *task = (tasks != nullptr) ? readdir(tasks) : nullptr)
   {
      std::string folder = taskFolder + "/" + task->d_name;
      std::string name = ReadFile(folder + "/comm");
      if (name != threadName + "\n")
         continue;
      // The fields after the name in parentheses: utime and stime are the 12th and 13th.
      std::string stat = ReadFile(folder + "/stat");
      std::istringstream fields(stat.substr(stat.rfind(')') + 2));
      std::string field;
      for (int i = 0; i < 11; i++)
         fields >> field;
      long utime, stime;
      fields >> utime >> stime;
      ticks = utime + stime;
   }
   if (tasks != nullptr)
      closedir(tasks);
   return ticks;
}

// The lowest descriptor number the process has free: a descriptor limit at
// that number makes every new descriptor fail.
int LowestFreeDescriptor(pid_t pid)
{
   std::set<int> open;
   std::string folder = "/proc/" + std::to_string(pid) + "/fd";
   DIR *fds = opendir(folder.c_str());
   while (dirent *fd = (fds != nullptr) ? readdir(fds) : nullptr)
   {
      if (fd->d_name[0] != '.')
         open.insert(atoi(fd->d_name));
   }
   if (fds != nullptr)
      closedir(fds);
   int lowest = 0;
   while (open.count(lowest) > 0)
      lowest++;
   return lowest;
}

// A server on a fresh SQLite database with the local administration
// interface on; a test may rewrite the configuration to leave the database
// password to be typed in ("?").
class LocalAdminTest : public testing::Test
{
 protected:
   TestFolder m_folder;
   std::string m_config;
   // What "init" printed for the admin.
   std::string m_adminPassword;

   void SetUp() override
   {
      m_config = writeConfig("\"\"");
      RunResult init = RunOrvaned({"-c", m_config, "init", "sqlite"}, m_folder, ToolEnvironment(), OVDBMGR_PATH);
      ASSERT_EQ(init.exitCode, 0) << init.output;
      std::string line = LogLine(init.output, "Password: ");
      m_adminPassword = line.substr(line.find("Password: ") + 10);
   }

   virtual std::string databaseSettings(const std::string &password)
   {
      return "DBDriver = sqlite\nDBName = " + m_folder.path("orvane.db") + "\nDBPassword = " + password + "\n";
   }

   std::string writeConfig(const std::string &password)
   {
      return m_folder.writeFile("orvaned.conf", "[server]\n" + databaseSettings(password) + "LogFile = " + m_folder.path("orvaned.log") +
                                                    "\nDataDirectory = " + m_folder.path("data") + "\nDumpDirectory = " + m_folder.path() +
                                                    "\nLocalAdminInterface = yes\nCreateCrashDumps = no\n");
   }

   std::string log() const { return ReadFile(m_folder.path("orvaned.log")); }

   // A user with the password (stored in the oldest hash form) and no
   // system right, neither its own nor through Everyone.
   void addUserWithoutRights(const std::string &name, const std::string &password)
   {
      FILE *digest = popen(("printf %s '" + password + "' | sha1sum").c_str(), "r");
      char hash[41] = {};
      ASSERT_EQ(fread(hash, 1, 40, digest), 40u);
      pclose(digest);
      std::string batch = m_folder.writeFile(
          "user.sql", "INSERT INTO users (id,guid,name,password,system_access,flags,grace_logins,auth_method,cert_mapping_method,"
                      "auth_failures,last_passwd_change,min_passwd_length,disabled_until,last_login,created,tfa_grace_logins) VALUES "
                      "(10,'6f1c5a3e-2b1d-4c8e-9f00-000000000010','" + name + "','" + hash + "',0,0,5,0,0,0," +
                      std::to_string(time(nullptr)) + ",-1,0,0,0,5);\nUPDATE user_groups SET system_access=0 WHERE id=1073741824;\n");
      RunResult run = RunOrvaned({"-c", m_config, "batch", batch}, m_folder, ToolEnvironment(), OVDBMGR_PATH);
      ASSERT_EQ(run.exitCode, 0) << run.output;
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
      EXPECT_TRUE(WaitForFileText(m_folder.path("orvaned.log"), "Local administration interface listener initialized")) << log();
      return server;
   }

   // Start-up stopped at its wait for the database password.
   std::unique_ptr<OrvanedProcess> startWaitingForPassword()
   {
      m_config = writeConfig("?");
      auto server = std::make_unique<OrvanedProcess>(std::vector<std::string>{"-c", m_config, "-D", "5"}, m_folder, ToolEnvironment());
      EXPECT_TRUE(WaitForFileText(m_folder.path("orvaned.log"), "Server is waiting for database password to be supplied")) << log();
      EXPECT_TRUE(WaitForFileText(m_folder.path("orvaned.log"), "Local administration interface listener initialized")) << log();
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

   // A wrong password is refused.
   RunResult login = RunOvadm({"-u", "admin", "-p", "wrong", "-c", "help"}, m_folder);
   EXPECT_EQ(login.exitCode, 5) << login.output;
   EXPECT_EQ(login.output, "Authentication failed (server error 2: Access denied)\n");

   RunResult script = RunOvadm({"-u", "admin", "-p", "wrong", "-s", "test"}, m_folder);
   EXPECT_EQ(script.exitCode, 2) << script.output;

   stopServer(server.get());
}

// Library scripts and files of the allowed folders run; what they return
// becomes the execution result, and every outcome has its result code and
// its debug line, with nothing printed on the tool's console.
TEST_F(LocalAdminTest, ScriptsAnswerWithResultCodesAndExecutionResults)
{
   setVariable("Server.Security.RestrictLocalConsoleAccess", "0");
   setVariable("DebugConsole.AllowedScriptLocations", m_folder.path());
   m_folder.writeFile("true.ovsl", "return true;\n");
   m_folder.writeFile("real.ovsl", "return 3.9;\n");
   m_folder.writeFile("text.ovsl", "return \"abc\";\n");
   m_folder.writeFile("args.ovsl", "return $ARGS.size;\n");
   m_folder.writeFile("broken.ovsl", "return (;\n");
   m_folder.writeFile("failing.ovsl", "x = null;\nreturn x.y();\n");
   auto server = startServer();

   struct Case
   {
      std::string name;
      int arguments;
      uint32_t rcc;
      int32_t result;
      std::string logLine;
   };
   const Case cases[] = {
       {"true", 0, RCC_SUCCESS, 1, "ExecuteServerScript: Script finished with return value "},
       {"real", 0, RCC_SUCCESS, 3, "ExecuteServerScript: Script finished with return value 3.9"},
       {"text", 0, RCC_SUCCESS, 0, "ExecuteServerScript: Script finished with return value abc"},
       {"args", 40, RCC_SUCCESS, 32, "ExecuteServerScript: Script finished with return value 32"},
       {"broken", 0, RCC_SCRIPT_COMPILATION_ERROR, 0, "ExecuteServerScript: Script compilation error: "},
       {"failing", 0, RCC_SCRIPT_EXECUTION_ERROR, 0, "ExecuteServerScript: Script finished with error: "},
       {"missing", 0, RCC_INVALID_SCRIPT_NAME, 0, "ExecuteServerScript: Script \"missing\" not found"},
       // Files are found only by name in the allowed folders, never by path.
       {m_folder.path("true.ovsl"), 0, RCC_INVALID_SCRIPT_NAME, 0,
        "ExecuteServerScript: Script \"" + m_folder.path("true.ovsl") + "\" not found"},
   };
   AdminClient client;
   for (const Case &c : cases)
   {
      OVCPMessage request(CMD_CONSOLE_COMMAND, 0, 5);
      wchar_t *name = WideStringFromUTF8String(c.name.c_str());
      request.setField(VID_SCRIPT, name);
      MemFree(name);
      StringList arguments;
      for (int i = 1; i <= c.arguments; i++)
         arguments.add(std::to_wstring(i).c_str());
      arguments.fillMessage(&request, VID_LIST_BASE, VID_NUM_ARGS);

      std::unique_ptr<OVCPMessage> reply = client.request(&request);
      ASSERT_NE(reply, nullptr) << c.name;
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), c.rcc) << c.name;
      EXPECT_EQ(reply->getFieldAsInt32(VID_EXECUTION_RESULT), c.result) << c.name;
      EXPECT_TRUE(WaitForFileText(m_folder.path("orvaned.log"), c.logLine)) << c.name << ": " << log();
   }

   RunResult missing = RunOvadm({"-s", "missing"}, m_folder);
   EXPECT_EQ(missing.exitCode, 57) << missing.output;
   EXPECT_EQ(missing.output, "Server error 57 (Invalid script name)\n");
   RunResult real = RunOvadm({"-r", "-s", "real"}, m_folder);
   EXPECT_EQ(real.exitCode, 3) << real.output;
   EXPECT_EQ(real.output, "");

   RunResult command = RunOvadm({"-c", "help"}, m_folder);
   EXPECT_EQ(command.exitCode, 0) << command.output;
   EXPECT_NE(command.output.find("Valid commands are:\n"), std::string::npos) << command.output;

   stopServer(server.get());
}

// A script that takes all the memory the server may have ends its own
// request, not the server.
TEST_F(LocalAdminTest, ScriptThatExhaustsMemoryLeavesTheServerRunning)
{
   setVariable("Server.Security.RestrictLocalConsoleAccess", "0");
   setVariable("DebugConsole.AllowedScriptLocations", m_folder.path());
   m_folder.writeFile("hog.ovsl", "s = \"x\";\nwhile (true)\n   s = s .. s;\n");
   auto server = startServer();

   std::string status = ReadFile("/proc/" + std::to_string(server->pid()) + "/status");
   size_t at = status.find("VmSize:");
   ASSERT_NE(at, std::string::npos);
   rlim_t used = std::stoull(status.substr(at + 7)) * 1024;
   rlimit memoryCap = {used + 512 * 1024 * 1024, RLIM_INFINITY};
   rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
   ASSERT_EQ(prlimit(server->pid(), RLIMIT_AS, &memoryCap, nullptr), 0);
   RunResult hog = RunOvadm({"-s", "hog"}, m_folder);
   ASSERT_EQ(prlimit(server->pid(), RLIMIT_AS, &unlimited, nullptr), 0);

   EXPECT_NE(hog.exitCode, 0) << hog.output;
   EXPECT_EQ(hog.output.find("Connection closed"), std::string::npos) << hog.output;
   RunResult status2 = RunOvadm({"-R"}, m_folder);
   EXPECT_EQ(status2.exitCode, 0) << status2.output << server->output();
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

// With the console restricted (the default), a user with the console right
// gets the console and one without it is refused, whatever the password.
TEST_F(LocalAdminTest, InteractiveConsoleOpensForAUserWithTheConsoleRight)
{
   ASSERT_FALSE(m_adminPassword.empty());
   addUserWithoutRights("viewer", "viewer-pw");
   auto server = startServer();

   OrvanedProcess admin({"-u", "admin", "-p", m_adminPassword, "-i"}, m_folder, ToolEnvironment(), OVADM_PATH);
   admin.sendLine("exit");
   EXPECT_EQ(admin.waitForExit(), 0) << admin.output();
   EXPECT_NE(admin.output().find("Remote Console V"), std::string::npos) << admin.output();

   RunResult viewer = RunOvadm({"-u", "viewer", "-p", "viewer-pw", "-i"}, m_folder);
   EXPECT_EQ(viewer.exitCode, 5) << viewer.output;
   EXPECT_EQ(viewer.output, "Authentication failed (server error 2: Access denied)\n");
   RunResult wrong = RunOvadm({"-u", "admin", "-p", m_adminPassword + "x", "-c", "help"}, m_folder);
   EXPECT_EQ(wrong.exitCode, 5) << wrong.output;

   stopServer(server.get());
}

// A refused login is shown with its result code's own text: the admin who
// spent the grace logins of the printed password.
TEST_F(LocalAdminTest, RefusedLoginShowsTheResultCodesOwnText)
{
   ASSERT_FALSE(m_adminPassword.empty());
   std::string batch = m_folder.writeFile("spent.sql", "UPDATE users SET grace_logins=0 WHERE name='admin';\n");
   RunResult spend = RunOrvaned({"-c", m_config, "batch", batch}, m_folder, ToolEnvironment(), OVDBMGR_PATH);
   ASSERT_EQ(spend.exitCode, 0) << spend.output;
   auto server = startServer();

   RunResult refused = RunOvadm({"-u", "admin", "-p", m_adminPassword, "-c", "help"}, m_folder);
   EXPECT_EQ(refused.exitCode, 5) << refused.output;
   EXPECT_EQ(refused.output, "Authentication failed (server error 61: No grace logins left)\n");

   stopServer(server.get());
}

TEST_F(LocalAdminTest, DownIsAnsweredAndStopsTheServer)
{
   setVariable("Server.Security.RestrictLocalConsoleAccess", "0");
   auto server = startServer();

   RunResult down = RunOvadm({"-c", "down"}, m_folder);
   EXPECT_EQ(down.exitCode, 0) << down.output;
   EXPECT_EQ(down.output.find("Connection closed"), std::string::npos) << down.output;
   EXPECT_NE(server->waitForExit(), -1) << server->output();
   EXPECT_TRUE(WaitForFileText(m_folder.path("orvaned.log"), "from remote console"));
}

// Sessions beyond the cap are closed at once and logged once per run of
// refusals; a session that ends makes room again.
TEST_F(LocalAdminTest, SessionsBeyondTheCapAreRefused)
{
   auto server = startServer();
   std::vector<int> sessions;
   for (int i = 1; i < SESSION_CAP; i++)
      sessions.push_back(ConnectToAdminPort());
   // Connections are taken in order, so an answer on the last one shows
   // that every one of them holds a session.
   AdminClient last;
   OVCPMessage request(CMD_GET_SERVER_INFO, 0, 5);
   ASSERT_NE(last.request(&request), nullptr);

   for (int i = 0; i < 3; i++)
   {
      int refused = ConnectToAdminPort();
      EXPECT_TRUE(ClosedByPeer(refused)) << "connection " << i << " beyond the cap";
      close(refused);
   }
   EXPECT_EQ(CountOccurrences(log(), "Local administration interface refuses new connections"), 1u) << log();
   EXPECT_NE(LogLine(log(), "Local administration interface refuses new connections").find(" *W* "), std::string::npos) << log();

   close(sessions.back());
   sessions.pop_back();
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(PROCESS_TIMEOUT_SECONDS);
   RunResult status;
   do
      status = RunOvadm({"-R"}, m_folder, ToolEnvironment("5"));
   while (status.exitCode != 0 && std::chrono::steady_clock::now() < deadline);
   EXPECT_EQ(status.exitCode, 0) << status.output;

   for (int s : sessions)
      close(s);
   stopServer(server.get());
}

// With no descriptor left for a waiting connection the listener pauses
// between attempts instead of spinning on the failing accept.
TEST_F(LocalAdminTest, FailingAcceptDoesNotSpin)
{
   auto server = startServer();
   rlimit original;
   ASSERT_EQ(prlimit(server->pid(), RLIMIT_NOFILE, nullptr, &original), 0);
   rlimit exhausted = {static_cast<rlim_t>(LowestFreeDescriptor(server->pid())), original.rlim_max};
   ASSERT_EQ(prlimit(server->pid(), RLIMIT_NOFILE, &exhausted, nullptr), 0);
   int waiting = ConnectToAdminPort();

   long before = ThreadCpuTicks(server->pid(), "LocalAdminLsnr");
   std::this_thread::sleep_for(std::chrono::seconds(2));
   long after = ThreadCpuTicks(server->pid(), "LocalAdminLsnr");
   ASSERT_EQ(prlimit(server->pid(), RLIMIT_NOFILE, &original, nullptr), 0);
   close(waiting);

   ASSERT_GE(before, 0) << "no listener thread";
   // A spinning thread uses most of the 2 s (200 ticks) even on a busy machine.
   EXPECT_LT(after - before, 20);
   RunResult status = RunOvadm({"-R"}, m_folder);
   EXPECT_EQ(status.exitCode, 0) << status.output;
   stopServer(server.get());
}

TEST_F(LocalAdminTest, DatabasePasswordIsTakenOnlyWhileStartupWaitsAndOnlyOnce)
{
   auto server = startWaitingForPassword();

   RunResult starting = RunOvadm({"-R"}, m_folder);
   EXPECT_EQ(starting.exitCode, 1) << starting.output;
   EXPECT_EQ(starting.output, "Server is starting\n");
   RunResult refused = RunOvadm({"-c", "help"}, m_folder);
   EXPECT_EQ(refused.exitCode, 3) << refused.output;
   EXPECT_EQ(refused.output, "Server error 82 (Server initialization is not completed yet)\n");

   OrvanedProcess typed({"-P"}, m_folder, ToolEnvironment(), OVADM_PATH);
   typed.sendLine("secret");
   typed.closeInput();
   EXPECT_EQ(typed.waitForExit(), 0) << typed.output();
   EXPECT_EQ(typed.output(), "Database password: ");
   ASSERT_TRUE(server->waitForOutput("orvaned: ")) << server->output();

   RunResult again = RunOvadm({"-p", "other"}, m_folder);
   EXPECT_EQ(again.exitCode, 3) << again.output;
   EXPECT_EQ(again.output, "ERROR: server error 2 (Access denied)\n");

   stopServer(server.get());
}

TEST_F(LocalAdminTest, RunningServerRefusesDatabasePassword)
{
   auto server = startServer();
   RunResult refused = RunOvadm({"-p", "secret"}, m_folder);
   EXPECT_EQ(refused.exitCode, 3) << refused.output;
   EXPECT_EQ(refused.output, "ERROR: server error 2 (Access denied)\n");
   stopServer(server.get());
}

TEST_F(LocalAdminTest, StopSignalEndsTheWaitForTheDatabasePassword)
{
   for (int signal : {SIGTERM, SIGINT})
   {
      unlink(m_folder.path("orvaned.log").c_str());
      auto server = startWaitingForPassword();
      server->sendSignal(signal);
      // Without a password the start-up cannot finish: the server stops.
      EXPECT_EQ(server->waitForExit(30), 3) << "signal " << signal << ": " << server->output();
      EXPECT_NE(log().find("Server start-up cancelled while waiting for database password"), std::string::npos) << log();
   }
}

// Holds the administration port as the test's own user and never answers.
class SilentServer
{
 protected:
   int m_listener;

 public:
   SilentServer()
   {
      m_listener = socket(AF_INET, SOCK_STREAM, 0);
      int on = 1;
      setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
      sockaddr_in address = AdminPortAddress();
      EXPECT_EQ(bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
      EXPECT_EQ(listen(m_listener, 8), 0);
   }
   ~SilentServer() { close(m_listener); }
};

// Whoever holds the port gets what ovadm sends, so a server that cannot
// bind it says so at error level, on the console as in the log.
TEST_F(LocalAdminTest, PortHeldByAnotherProcessIsAnErrorOnTheConsole)
{
   SilentServer holder;
   OrvanedProcess server({"-c", m_config}, m_folder, ToolEnvironment());
   ASSERT_TRUE(server.waitForOutput("orvaned: ")) << server.output();
   std::string output = server.output();
   ASSERT_NE(output.find("Cannot listen on 127.0.0.1:21784 for local administration interface"), std::string::npos) << output;
   EXPECT_NE(LogLine(output, "Cannot listen on 127.0.0.1:21784").find(" *E* "), std::string::npos) << output;
   stopServer(&server);
}

// What every action ends with when no answer comes, after what the tool or
// the server said first: a failure, except for a console once it is open.
void ExpectEveryActionToFailUnanswered(const std::string &firstLine, const std::string &replyTimeout)
{
   TestFolder folder;
   struct Case
   {
      std::vector<std::string> arguments;
      int exitCode;
      std::string lastLine;
   };
   const Case cases[] = {
       {{"-R"}, 2, "ERROR: no response from server\n"},
       {{"-p", "secret"}, 3, "ERROR: no response from server\n"},
       {{"-c", "help"}, 9, "Connection closed\n"},
       {{"-u", "admin", "-p", "secret", "-c", "help"}, 5, "Authentication failed (no response from server)\n"},
       {{"-s", "test"}, 9, "Connection closed\n"},
       {{"-i"}, 9, "Connection closed\n"},
   };
   for (const Case &c : cases)
   {
      RunResult result = RunOvadm(c.arguments, folder, ToolEnvironment(replyTimeout));
      EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.back() << ": " << result.output;
      EXPECT_EQ(result.output, firstLine + c.lastLine) << c.arguments.back();
   }
}

TEST(LocalAdminToolTest, SilentServerTimesOut)
{
   SilentServer server;
   ExpectEveryActionToFailUnanswered("No response from server within 1 seconds\n", "1");
}

// Takes one request on each connection and closes it with a notice instead
// of an answer, as the server ends a session that sent nothing for too long.
class ClosingServer : public SilentServer
{
   int m_stop[2] = {-1, -1};
   std::thread m_thread;

   void serve()
   {
      pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
      while (poll(fds, 2, -1) > 0 && fds[1].revents == 0)
      {
         int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
         SocketMessageReceiver receiver(connection, 4096, 65536);
         MessageReceiverResult result;
         delete receiver.readMessage(PROCESS_TIMEOUT_SECONDS * 1000, &result);
         OVCPMessage notice(CMD_ADM_MESSAGE, 0, 5);
         notice.setFieldFromUtf8String(VID_MESSAGE, NOTICE);
         OVCP_MESSAGE *raw = notice.serialize(false);
         (void)!send(connection, raw, ntohl(raw->size), MSG_NOSIGNAL);
         MemFree(raw);
         close(connection);
      }
   }

 public:
   static constexpr const char *NOTICE = "Session closed: no request within 300 seconds\n";

   ClosingServer()
   {
      EXPECT_EQ(pipe2(m_stop, O_CLOEXEC), 0);
      m_thread = std::thread(&ClosingServer::serve, this);
   }
   ~ClosingServer()
   {
      close(m_stop[1]);
      m_thread.join();
      close(m_stop[0]);
   }
};

TEST(LocalAdminToolTest, ConnectionClosedBeforeTheAnswerFails)
{
   ClosingServer server;
   ExpectEveryActionToFailUnanswered(ClosingServer::NOTICE, "30");
}

// Holds the administration port as user "nobody" in a child process and
// counts the bytes that connections bring, until the holder is dropped.
class ForeignListener
{
   pid_t m_pid = -1;
   int m_finish = -1; // closed to end the child
   int m_report = -1; // the child's byte count

 public:
   static constexpr uid_t NOBODY = 65534;

   ForeignListener()
   {
      int started[2], finish[2], report[2];
      if (pipe2(started, O_CLOEXEC) != 0 || pipe2(finish, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0)
         return;
      m_pid = fork();
      if (m_pid == 0)
      {
         close(finish[1]);
         serve(started[1], finish[0], report[1]);
      }
      close(started[1]);
      close(finish[0]);
      close(report[1]);
      m_finish = finish[1];
      m_report = report[0];
      char byte;
      if (read(started[0], &byte, 1) != 1)
         ADD_FAILURE() << "the child cannot hold the port as user " << NOBODY;
      close(started[0]);
   }

   // The bytes received in all; ends the child.
   long finish()
   {
      close(m_finish);
      long bytes = -1;
      EXPECT_EQ(read(m_report, &bytes, sizeof(bytes)), static_cast<ssize_t>(sizeof(bytes)));
      close(m_report);
      waitpid(m_pid, nullptr, 0);
      return bytes;
   }

 private:
   [[noreturn]] static void serve(int started, int finish, int report)
   {
      // A socket belongs to the user who makes it.
      if (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)
         _exit(1);
      int listener = socket(AF_INET, SOCK_STREAM, 0);
      int on = 1;
      setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
      sockaddr_in address = AdminPortAddress();
      if (bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || listen(listener, 8) != 0)
         _exit(1);
      (void)!write(started, "r", 1);
      long bytes = 0;
      pollfd fds[2] = {{listener, POLLIN, 0}, {finish, POLLIN, 0}};
      while (poll(fds, 2, -1) > 0 && fds[1].revents == 0)
      {
         int connection = accept(listener, nullptr, nullptr);
         char buffer[4096];
         ssize_t n;
         pollfd in = {connection, POLLIN, 0};
         while (poll(&in, 1, 500) == 1 && (n = read(connection, buffer, sizeof(buffer))) > 0)
            bytes += n;
         close(connection);
      }
      (void)!write(report, &bytes, sizeof(bytes));
      _exit(0);
   }
};

// ovadm sends no password and no login to a listener of another user, and
// says why.
TEST(LocalAdminToolTest, SecretsGoOnlyToAListenerOfRootOrTheUser)
{
   if (geteuid() != 0)
      GTEST_SKIP() << "only root can hold a socket as another user";
   ForeignListener holder;
   TestFolder folder;
   struct Case
   {
      std::vector<std::string> arguments;
      int exitCode;
   };
   const Case cases[] = {
       {{"-p", "secret"}, 3},
       {{"-u", "admin", "-p", "secret", "-c", "help"}, 5},
       {{"-u", "admin", "-p", "secret", "-s", "test"}, 2},
   };
   for (const Case &c : cases)
   {
      RunResult result = RunOvadm(c.arguments, folder, ToolEnvironment("1"));
      EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments[0] << ": " << result.output;
      EXPECT_EQ(result.output, "ERROR: the administration port is held by a process of user 65534, not by root or by you; "
                               "password and login not sent\n")
          << c.arguments[0];
   }
   EXPECT_EQ(holder.finish(), 0);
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

// Where a password matters: a PostgreSQL role that must give its password.
// A wrong password typed in during the start-up's wait is refused and the
// wait goes on until the right one comes.
class LocalAdminPostgresTest : public LocalAdminTest
{
 protected:
   std::string m_database;

   void SetUp() override
   {
      auto facts = PostgresFacts();
      ASSERT_FALSE(facts["ORVANE_TEST_PG_PASSWORD_USER"].empty()) << "no PostgreSQL test server (run through ctest)";
      m_database = "localadmin_" + std::to_string(getpid());
      db_handle_t *db = ConnectTestDatabase(Backend::PostgreSQL);
      ASSERT_NE(db, nullptr);
      // A database of this live process's name is a leftover of a run that
      // was killed under the same process number.
      std::string create = "CREATE DATABASE " + m_database + " OWNER " + facts["ORVANE_TEST_PG_PASSWORD_USER"];
      for (const std::string &statement : {"DROP DATABASE IF EXISTS " + m_database, create})
      {
         wchar_t *sql = WideStringFromUTF8String(statement.c_str());
         EXPECT_TRUE(DBQuery(db, sql));
         MemFree(sql);
      }
      DBDisconnect(db);
      m_config = writeConfig(facts["ORVANE_TEST_PG_PASSWORD"]);
      RunResult init = RunOrvaned({"-c", m_config, "init", "pgsql"}, m_folder, ToolEnvironment(), OVDBMGR_PATH);
      ASSERT_EQ(init.exitCode, 0) << init.output;
   }

   std::string databaseSettings(const std::string &password) override
   {
      auto facts = PostgresFacts();
      return "DBDriver = pgsql\nDBServer = " + facts["ORVANE_TEST_PG_HOST"] + ":" + facts["ORVANE_TEST_PG_PORT"] +
             "\nDBName = " + m_database + "\nDBLogin = " + facts["ORVANE_TEST_PG_PASSWORD_USER"] + "\nDBPassword = " + password + "\n";
   }
};

TEST_F(LocalAdminPostgresTest, WrongDatabasePasswordIsRefusedAndTheWaitGoesOn)
{
   auto server = startWaitingForPassword();

   RunResult wrong = RunOvadm({"-p", "wrong-password"}, m_folder);
   EXPECT_EQ(wrong.exitCode, 3) << wrong.output;
   EXPECT_EQ(wrong.output, "ERROR: server error 2 (Access denied)\n");

   RunResult right = RunOvadm({"-p", PostgresFacts()["ORVANE_TEST_PG_PASSWORD"]}, m_folder);
   EXPECT_EQ(right.exitCode, 0) << right.output;
   ASSERT_TRUE(server->waitForOutput("orvaned: ")) << server->output();
   stopServer(server.get());
}
} // namespace

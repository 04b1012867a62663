// The agent tools (ovget, ovupload, ovdownload, ovwsget, ovap, ovaction) run
// as an operator runs them, against the test agent on 127.0.0.1: a table of
// command lines with their exit codes and output for each tool.
#include "child-process.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// The test agent program, serving until the object goes.
class TestAgentProcess
{
   pid_t m_pid = -1;
   std::string m_port;

 public:
   explicit TestAgentProcess(const std::vector<std::string> &args)
   {
      int out[2];
      EXPECT_EQ(pipe(out), 0);
      m_pid = fork();
      if (m_pid == 0)
      {
         dup2(out[1], 1);
         close(out[0]);
         std::string program = ProgramPath("OVTESTAGENT_PROGRAM");
         std::vector<char *> argv{ const_cast<char *>(program.c_str()) };
         for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
         argv.push_back(nullptr);
         execv(program.c_str(), argv.data());
         _exit(127);
      }
      close(out[1]);
      char c;
      while ((read(out[0], &c, 1) == 1) && (c != '\n'))
         m_port.push_back(c);
      close(out[0]);
   }
   ~TestAgentProcess()
   {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
   }
   const std::string &port() const { return m_port; }
};

struct ToolCase
{
   const char *program; // environment variable naming the tool
   std::vector<std::string> args;
   int exitCode;
   std::string output; // the whole standard output, or a regular expression when it starts with "~"
};

class AgentToolsTest : public testing::Test
{
 protected:
   std::string m_root;
   std::string m_work;

   void SetUp() override
   {
      char root[] = "/tmp/ovagent-tools.XXXXXX";
      m_root = mkdtemp(root);
      m_work = m_root + "/work";
      std::filesystem::create_directory(m_root + "/files");
      std::filesystem::create_directory(m_work);
      write("files/agent.conf", "MasterServers=10.0.0.1\r\nLogFile=/tmp/x");
      write("files/data.txt", "hello world, this is twenty");
      write("files/dir/nested.bin", std::string("\x01\x02\x7F", 3));
      write("local.pkg", "package bytes");
   }

   void TearDown() override { std::filesystem::remove_all(m_root); }

   void write(const std::string &name, const std::string &content)
   {
      std::filesystem::create_directories(std::filesystem::path(m_root + "/" + name).parent_path());
      std::ofstream(m_root + "/" + name, std::ios::binary) << content;
   }

   std::string read(const std::string &name)
   {
      std::ifstream file(m_root + "/" + name, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
   }

   // "{root}" in an argument is the temporary folder.
   ChildResult run(const TestAgentProcess &agent, const char *program, std::vector<std::string> args,
                   const std::map<std::string, std::string> &environment = {})
   {
      std::vector<std::string> all = { "-e", "0", "-p", agent.port() };
      for (std::string &arg : args)
      {
         size_t at = arg.find("{root}");
         if (at != std::string::npos)
            arg.replace(at, 6, m_root);
         all.push_back(arg);
      }
      std::map<std::string, std::string> env = environment;
      env["TZ"] = "UTC";
      return RunChild(ProgramPath(program), all, "", env, m_work);
   }

   void runCases(const TestAgentProcess &agent, const std::vector<ToolCase> &cases)
   {
      for (const ToolCase &c : cases)
      {
         std::string line = c.program;
         for (const std::string &arg : c.args)
            line += " " + arg;
         SCOPED_TRACE(line);
         ChildResult result = run(agent, c.program, c.args);
         EXPECT_EQ(result.exitCode, c.exitCode) << result.output << result.errors;
         if (!c.output.empty() && (c.output[0] == '~'))
            EXPECT_TRUE(std::regex_match(result.output, std::regex(c.output.substr(1)))) << result.output;
         else
            EXPECT_EQ(result.output, c.output);
      }
   }
};

time_t ModificationTime(const std::string &path)
{
   struct stat info;
   return (stat(path.c_str(), &info) == 0) ? info.st_mtime : 0;
}

// The progress line, cleared, and the report, as a regular expression; the
// rate is a number even for a file that moves within a millisecond.
std::string TransferReport(const std::string &label, int size)
{
   return label + "(\b{16}\\d+ *)*\r {24}\rFile transferred successfully\n" + std::to_string(size) +
          " bytes in \\d+\\.\\d{3} seconds \\((\\d+\\.\\d\\d) KB/sec\\)\n";
}

const std::string MISSING = "Required argument(s) missing.\nRun with -h option to get complete command line syntax.\n";
}

TEST_F(AgentToolsTest, QueryToolModes)
{
   TestAgentProcess agent({ "-r", m_root + "/files" });
   runCases(agent, {
      { "OVGET_PROGRAM", { "127.0.0.1", "Agent.Version" }, 0, "3.1.0\n" },
      { "OVGET_PROGRAM", { "-n", "127.0.0.1", "System.Hostname" }, 0, "System.Hostname = test-host\n" },
      { "OVGET_PROGRAM", { "127.0.0.1", "Agent.Version", "System.Hostname" }, 0, "3.1.0\n" },
      { "OVGET_PROGRAM", { "-b", "127.0.0.1", "Agent.Version", "No.Such", "System.Hostname" }, 1, "3.1.0\n404: Unknown metric\n" },
      // an unknown metric is tried as a table, then as a list
      { "OVGET_PROGRAM", { "127.0.0.1", "Test.Instances" }, 0, "mail\nweb\nmail\n" },
      { "OVGET_PROGRAM", { "127.0.0.1", "No.Such" }, 1, "404: Unknown metric\n" },
      { "OVGET_PROGRAM", { "-f", "127.0.0.1", "Test.Instances" }, 1, "404: Unknown metric\n" },
      { "OVGET_PROGRAM", { "-T", "127.0.0.1", "Test.Instances" }, 1, "404: Unknown metric\n" },
      { "OVGET_PROGRAM", { "-l", "127.0.0.1", "Test.Instances" }, 0, "mail\nweb\nmail\n" },
      { "OVGET_PROGRAM", { "-T", "127.0.0.1", "Test.TypedTable" }, 0,
        "PACKETS       | NAME | LOAD | ERRORS\n--------------+------+------+-------\n1234567890123 | eth0 | 0.25 | -1\n" },
      { "OVGET_PROGRAM", { "-T", "-d", ";", "127.0.0.1", "Test.TypedTable" }, 0, "PACKETS;NAME;LOAD;ERRORS\n1234567890123;eth0;0.25;-1\n" },
      // line ends become "\n" and a last one is added
      { "OVGET_PROGRAM", { "-C", "127.0.0.1" }, 0, "MasterServers=10.0.0.1\nLogFile=/tmp/x\n" },
      { "OVGET_PROGRAM", { "-I", "127.0.0.1" }, 0, "Agent.Version STRING \"Agent's version\"\nSystem.Uptime UINT \"System.Uptime\"\n" },
      { "OVGET_PROGRAM", { "-Y", "127.0.0.1" }, 0,
        "~Time\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.: \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\nUNIX time\\.\\.\\.\\.\\.: \\d+\n"
        "Offset\\.\\.\\.\\.\\.\\.\\.\\.: -?\\d+ ms\nRTT\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.\\.: \\d+ ms\nSync allowed\\.\\.: true\n" },
      { "OVGET_PROGRAM", { "-U", "-d", ",", "127.0.0.1" }, 0,
        "ID,User Name,Session Name,Terminal,State,Client Name,Client Address,Display,Connected at,Logon at,Idle Time,Agent Type,Agent PID\n"
        "1,alice,Console,console,Active,,,1920x1080x24,14.11.2023 22:13:20,14.11.2023 22:15:00,5,0,555\n"
        "2,bob,RDP-Tcp#1,rdp-tcp#1,Disconnected,bobpc,10.0.0.7,1600x900x32,14.11.2023 22:16:40,14.11.2023 22:18:20,60,1,777\n"
        "3,carol,,pts/0,Active,,,,,,,,\n" },
      { "OVGET_PROGRAM", { "-F", "127.0.0.1", "data.txt", "none" }, 0,
        "data.txt\n   Status: Success\n   Size:  27\n   Time:  " + std::to_string(ModificationTime(m_root + "/files/data.txt")) +
           "\n   Hash:  2023FCF058DA953CE64EB133E1C36F1E\n\nnone\n   Status: Cannot read file metadata\n" },
      // the agent answers status 0 on port 443 only
      { "OVGET_PROGRAM", { "-N", "10.1.1.1", "-P", "443", "127.0.0.1" }, 0, "Service status: 0\n" },
      { "OVGET_PROGRAM", { "-N", "10.1.1.1", "-t", "HTTP", "127.0.0.1" }, 0, "Service status: 3\n" },
      { "OVGET_PROGRAM", { "-N", "10.1.1.1", "-t", "9", "-P", "443", "127.0.0.1" }, 0, "Service status: 0\n" },
   });
}

TEST_F(AgentToolsTest, QueryToolRefusesBadOptionsBeforeConnecting)
{
   TestAgentProcess agent({ "-r", m_root + "/files" });
   runCases(agent, {
      { "OVGET_PROGRAM", { "-i", "0", "127.0.0.1", "x" }, 3, "Invalid interval \"0\"\n" },
      { "OVGET_PROGRAM", { "-i", "2x", "127.0.0.1", "x" }, 3, "Invalid interval \"2x\"\n" },
      { "OVGET_PROGRAM", { "-t", "gopher", "127.0.0.1" }, 3, "Invalid service type \"gopher\"\n" },
      { "OVGET_PROGRAM", { "-P", "65536", "127.0.0.1", "x" }, 3, "Invalid port number \"65536\"\n" },
      { "OVGET_PROGRAM", { "-o", "x", "127.0.0.1", "x" }, 3, "Invalid protocol number \"x\"\n" },
      { "OVGET_PROGRAM", { "-N", "127.0.0.5", "127.0.0.1" }, 3, "Invalid IP address \"127.0.0.5\"\n" },
      { "OVGET_PROGRAM", { "-N", "169.254.1.1", "127.0.0.1" }, 3, "Invalid IP address \"169.254.1.1\"\n" },
      { "OVGET_PROGRAM", { "-N", "224.0.0.1", "127.0.0.1" }, 3, "Invalid IP address \"224.0.0.1\"\n" },
      { "OVGET_PROGRAM", { "-N", "0.0.0.0", "127.0.0.1" }, 3, "Invalid IP address \"0.0.0.0\"\n" },
      { "OVGET_PROGRAM", { "-N", "ff02::1", "127.0.0.1" }, 3, "Invalid IP address \"ff02::1\"\n" },
      { "OVGET_PROGRAM", { "-N", "::1", "127.0.0.1" }, 3, "Invalid IP address \"::1\"\n" },
      { "OVGET_PROGRAM", { "-N", "no-address", "127.0.0.1" }, 3, "Invalid IP address \"no-address\"\n" },
      { "OVGET_PROGRAM", { "127.0.0.1" }, 3, MISSING },
      { "OVGET_PROGRAM", { "-E", "127.0.0.1" }, 3, MISSING },
      { "OVGET_PROGRAM", { "-F", "127.0.0.1" }, 3, MISSING },
   });
}

TEST_F(AgentToolsTest, ScreenshotGoesToTheFileOrFailsLoudly)
{
   TestAgentProcess agent({ "-r", m_root + "/files" });
   runCases(agent, {
      { "OVGET_PROGRAM", { "-E", "127.0.0.1", "{root}/console.png" }, 0, "" },
      { "OVGET_PROGRAM", { "-E", "127.0.0.1", "{root}/other.png", "Session2" }, 0, "" },
      { "OVGET_PROGRAM", { "-E", "127.0.0.1", "{root}/no/such/folder.png" }, 1,
        "Cannot write screenshot to file \"" + m_root + "/no/such/folder.png\"\n" },
   });
   EXPECT_EQ(read("console.png"), "PNG:Console");
   EXPECT_EQ(read("other.png"), "PNG:Session2");
}

TEST_F(AgentToolsTest, UploadAndInstall)
{
   TestAgentProcess agent({ "-r", m_root + "/files" });
   const std::string transferred = "~" + TransferReport("Upload: {17}", 13);
   runCases(agent, {
      { "OVUPLOAD_PROGRAM", { "-d", "up.pkg", "127.0.0.1", "{root}/local.pkg" }, 0, transferred },
      { "OVUPLOAD_PROGRAM", { "-q", "-d", "quiet.pkg", "-i", "127.0.0.1", "{root}/local.pkg" }, 0, "" },
      // -u and then -i installs only
      { "OVUPLOAD_PROGRAM", { "-z", "-d", "lz4.pkg", "-u", "-i", "127.0.0.1", "{root}/local.pkg" }, 0,
        transferred.substr(0, transferred.size()) + "Package installation completed successfully\n" },
      { "OVUPLOAD_PROGRAM", { "-q", "127.0.0.1", "{root}/missing.pkg" }, 1, "" },
      { "OVUPLOAD_PROGRAM", { "127.0.0.1" }, 3, MISSING },
   });
   EXPECT_EQ(read("files/up.pkg"), "package bytes");
   EXPECT_EQ(read("files/quiet.pkg"), "package bytes");
   EXPECT_EQ(read("files/lz4.pkg"), "package bytes");
}

// The agent is reconnected on the fixed schedule: the first attempt comes
// 20 seconds after the upgrade starts. The test agent upgrades from files
// in its own folder only.
TEST_F(AgentToolsTest, UpgradeWaitsForTheAgentToComeBack)
{
   TestAgentProcess agent({ "-r", m_root + "/files" });
   runCases(agent, { { "OVUPLOAD_PROGRAM", { "-u", "-d", "upgrade.pkg", "127.0.0.1", "{root}/files/data.txt" }, 0,
                       "~" + TransferReport("Upload: {17}", 27) + "Agent upgrade started, waiting for completion...\n\\[\\.{60}\\]\r\\[\\*+\n"
                       "Successfully established connection to agent after upgrade\n" } });

   ChildResult refused = run(agent, "OVUPLOAD_PROGRAM", { "-u", "-d", "upgrade.pkg", "127.0.0.1", "{root}/local.pkg" });
   EXPECT_EQ(refused.exitCode, 1);
   EXPECT_EQ(refused.errors, "915: File open error\n");
   ChildResult quiet = run(agent, "OVUPLOAD_PROGRAM", { "-q", "-u", "-d", "upgrade.pkg", "127.0.0.1", "{root}/local.pkg" });
   EXPECT_EQ(quiet.exitCode, 1);
   EXPECT_EQ(quiet.output + quiet.errors, "");
}

TEST_F(AgentToolsTest, DownloadAndFingerprint)
{
   TestAgentProcess agent({ "-r", m_root + "/files" });
   const std::string report = TransferReport("<Download>: {17}", 27);
   runCases(agent, {
      { "OVDOWNLOAD_PROGRAM", { "-F", "127.0.0.1", "data.txt" }, 0,
        "Size.....: 27 bytes\nCRC32....: 192008080 (0x0B71CF90)\nMD5......: 2023FCF058DA953CE64EB133E1C36F1E\n"
        "SHA256...: B237F30674E337CAF8BA7C8200525F6B686AE443C1248A7B4DF96A54B2C28C1B\n\nFirst 27 bytes of file:\n"
        "   0000 | 68 65 6C 6C 6F 20 77 6F 72 6C 64 2C 20 74 68 69 | hello world, thi\n"
        "   0010 | 73 20 69 73 20 74 77 65 6E 74 79                | s is twenty     \n" },
      { "OVDOWNLOAD_PROGRAM", { "-F", "127.0.0.1", "dir/nested.bin" }, 0,
        "~Size\\.\\.\\.\\.\\.: 3 bytes\n(.*\n){3}\nFirst 3 bytes of file:\n   0000 \\| 01 02 7F (   ){13}\\| \\.\\.\\. {13}\n" },
      { "OVDOWNLOAD_PROGRAM", { "-F", "127.0.0.1", "none" }, 1, "~\\d+: .+\n" },
      { "OVDOWNLOAD_PROGRAM", { "127.0.0.1", "dir/nested.bin" }, 0, "~Downloading to nested.bin\n<Download>: {17}(\b{16}\\d+ *)*\r {24}\rFile transferred successfully\n3 bytes in .*\n" },
      { "OVDOWNLOAD_PROGRAM", { "127.0.0.1", "data.txt", "{root}/copy.txt" }, 0, "~Downloading to " + m_root + "/copy.txt\n" + report },
      { "OVDOWNLOAD_PROGRAM", { "-q", "-Z", "127.0.0.1", "data.txt" }, 0, "" },
      { "OVDOWNLOAD_PROGRAM", { "-q", "127.0.0.1", "none" }, 1, "" },
   });
   EXPECT_EQ(read("work/nested.bin"), std::string("\x01\x02\x7F", 3));
   EXPECT_EQ(read("copy.txt"), "hello world, this is twenty");
   EXPECT_EQ(read("work/data.txt"), "hello world, this is twenty");
}

TEST_F(AgentToolsTest, PolicyAndActionTools)
{
   TestAgentProcess agent({ "-r", m_root + "/files" });
   const std::string header = "GUID                                 Type ServerInfo                                                       ServerId         Version\n" +
                              std::string(131, '-') + "\n";
   runCases(agent, {
      { "OVAP_PROGRAM", { "-l", "127.0.0.1" }, 0,
        header + "01010101-0101-0101-0101-010101010101 AgentConfig      test server" + std::string(53, ' ') + " 00000000000003E8 3  \n" +
           "02020202-0202-0202-0202-020202020202 LogParserConfig  test server" + std::string(53, ' ') + " 00000000000003E9 4  \n" },
      { "OVAP_PROGRAM", { "-u", "01010101-0101-0101-0101-010101010101", "127.0.0.1" }, 0, "Policy successfully uninstalled from agent\n" },
      { "OVAP_PROGRAM", { "127.0.0.1" }, 3, "ERROR: You must specify either -l or -u option\n" + MISSING },
      { "OVAP_PROGRAM", { "-u", "03030303-0303-0303-0303-030303030303", "127.0.0.1" }, 1, "913: Bad arguments\n" },
      { "OVACTION_PROGRAM", { "-o", "127.0.0.1", "Test.Output", "0", "hello ", "world\n" }, 0, "hello world\nAction executed successfully\n" },
      { "OVACTION_PROGRAM", { "127.0.0.1", "Test.Output", "0", "hidden" }, 0, "Action executed successfully\n" },
      { "OVACTION_PROGRAM", { "127.0.0.1", "Test.Output", "400" }, 1, "400: Unknown command\n" },
      { "OVACTION_PROGRAM", { "127.0.0.1" }, 3, MISSING },
   });

   // of 300 action arguments the first 256 are passed: the code and 255 pieces of output
   std::vector<std::string> many = { "-o", "127.0.0.1", "Test.Output", "0" };
   many.insert(many.end(), 299, "x");
   runCases(agent, { { "OVACTION_PROGRAM", many, 0, std::string(255, 'x') + "Action executed successfully\n" } });

   // a GUID that does not parse is sent as the all-zero one
   TestAgentProcess nullPolicy({ "-o", "policyGuids=00000000-0000-0000-0000-000000000000" });
   runCases(nullPolicy, { { "OVAP_PROGRAM", { "-u", "not-a-guid", "127.0.0.1" }, 0, "Policy successfully uninstalled from agent\n" } });
}

TEST_F(AgentToolsTest, WebServiceToolOptionsAndAnswers)
{
   TestAgentProcess agent({ "-r", m_root + "/files" });
   runCases(agent, {
      { "OVWSGET_PROGRAM", { "127.0.0.1", "http://x/", "/a", "/b" }, 0, "/a = value of /a\n/b = value of /b\n" },
      // a list query takes the first path only
      { "OVWSGET_PROGRAM", { "-l", "127.0.0.1", "http://x/", "/a", "/b" }, 0, "/a\nhttp://x/\n" },
      { "OVWSGET_PROGRAM", { "-r", "-5", "-a", "BASIC", "-m", "patch", "127.0.0.1", "http://x/", "/a" }, 0, "/a = value of /a\n" },
      { "OVWSGET_PROGRAM", { "-r", "0", "127.0.0.1", "http://x/", "/a" }, 3, "Invalid retention time \"0\"\n" },
      { "OVWSGET_PROGRAM", { "-a", "kerberos", "127.0.0.1", "http://x/", "/a" }, 3, "Invalid authentication method \"kerberos\"\n" },
      { "OVWSGET_PROGRAM", { "-m", "HEAD", "127.0.0.1", "http://x/", "/a" }, 3, "Invalid HTTP request method \"HEAD\"\n" },
      { "OVWSGET_PROGRAM", { "-i", "0", "127.0.0.1", "http://x/", "/a" }, 3, "Invalid interval \"0\"\n" },
      { "OVWSGET_PROGRAM", { "127.0.0.1", "http://x/" }, 3, MISSING },
   });
}

// The agent fetches for real: what reaches the web service shows the
// header's value without its leading blanks and the password taken from the environment or a file;
// a service slower than a busy loopback still answers within the command time-out.
TEST_F(AgentToolsTest, WebServiceHeadersAndPasswordReachTheService)
{
   httplib::Server server;
   server.Get("/doc", [](const httplib::Request &request, httplib::Response &response) {
      std::string body = "{\"auth\":\"" + request.get_header_value("Authorization") + "\",\"two\":\"" + request.get_header_value("X-Two") + "\"}";
      response.set_content(body, "application/json");
   });
   server.Get("/slow", [](const httplib::Request &, httplib::Response &response) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      response.set_content("{\"late\":\"yes\"}", "application/json");
   });
   int port = server.bind_to_any_port("127.0.0.1");
   std::thread serving([&] { server.listen_after_bind(); });
   for (int i = 0; (i < 500) && !server.is_running(); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   ASSERT_TRUE(server.is_running());

   TestAgentProcess agent({ "-r", m_root + "/files", "-o", "web.fetch=1" });
   std::string url = "http://127.0.0.1:" + std::to_string(port) + "/doc";
   write("password.txt", "from-file\nsecond line");
   struct PasswordCase
   {
      std::map<std::string, std::string> environment;
      std::vector<std::string> extra;
      std::string auth;
   } cases[] = {
      { { { "ORVANE_WEBSVC_PASSWORD", "from-env" } }, {}, "Basic dXNlcjpmcm9tLWVudg==" },
      { { { "ORVANE_WEBSVC_PASSWORD_FILE", m_root + "/password.txt" } }, {}, "Basic dXNlcjpmcm9tLWZpbGU=" },
      { { { "ORVANE_WEBSVC_PASSWORD", "from-env" } }, { "-P", "given" }, "Basic dXNlcjpnaXZlbg==" },
   };
   for (const PasswordCase &c : cases)
   {
      std::vector<std::string> args = { "-a", "basic", "-L", "user", "-H", "X-Two:  two blanks" };
      args.insert(args.end(), c.extra.begin(), c.extra.end());
      args.insert(args.end(), { "127.0.0.1", url, "/auth", "/two" });
      ChildResult result = run(agent, "OVWSGET_PROGRAM", args, c.environment);
      EXPECT_EQ(result.exitCode, 0) << result.output << result.errors;
      EXPECT_EQ(result.output, "/auth = " + c.auth + "\n/two = two blanks\n");
   }

   ChildResult slow = run(agent, "OVWSGET_PROGRAM", { "127.0.0.1", "http://127.0.0.1:" + std::to_string(port) + "/slow", "/late" });
   EXPECT_EQ(slow.exitCode, 0) << slow.output << slow.errors;
   EXPECT_EQ(slow.output, "/late = yes\n");

   ChildResult unreadable = run(agent, "OVWSGET_PROGRAM", { "-L", "user", "127.0.0.1", url, "/auth" },
                                { { "ORVANE_WEBSVC_PASSWORD_FILE", m_root + "/no-such-file" } });
   EXPECT_EQ(unreadable.exitCode, 1);
   EXPECT_NE(unreadable.output.find(m_root + "/no-such-file"), std::string::npos) << unreadable.output;

   server.stop();
   serving.join();
}

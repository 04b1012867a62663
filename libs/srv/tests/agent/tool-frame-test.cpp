// The agent tools' frame run as a tool would run it: options, exit codes and
// texts, secrets from the environment, and the connection to the test agent.
#include "agent-test-fixture.h"
#include "test-agent-outbound-tunnel.h"
#include "tunnel-test-peers.h"

#include <ovsrv-tool.h>
#include <ovtext.h>
#include <ovversion.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace
{
// What the tool's own callbacks saw.
struct ToolRecord
{
   std::vector<std::wstring> ownOptions;
   // Stays empty unless the frame called argumentsMissing, which tells "never asked" apart from
   // "asked with a count of 0".
   std::optional<int> argumentCount;
   bool executed = false;
   uint32_t commandTimeout = 0;
   uint32_t connectionTimeout = 0;
   uint32_t connectionRetries = 0;
   bool withServerKey = false;
   std::vector<std::wstring> arguments; // from the first argument on
   std::wstring agentVersion;
};

// Everything one run leaves behind: what the process would have returned and printed, plus what
// the callbacks saw on the way.
struct ToolResult
{
   int exitCode;
   std::string output;
   std::string errorOutput;
   ToolRecord record;
};

// Runs ExecuteServerCommandLineTool inside the test process against the fixture's agent. Each test
// calls run() with a command line and compares the exit code, the captured streams and the
// ToolRecord filled by the callbacks. In these tests 7 means the tool's own code ran, 3 that the
// run ended on the command line or its inputs, and 2 that the connection failed.
class ToolFrameTest : public AgentLinkTest
{
 protected:
   std::string m_folder;

   void SetUp() override
   {
      AgentLinkTest::SetUp();
      // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
      // pointer to a literal.
      char folder[] = "/tmp/ovsrv-tool.XXXXXX";
      m_folder = mkdtemp(folder);
   }

   void TearDown() override
   {
      std::filesystem::remove_all(m_folder);
      AgentLinkTest::TearDown();
   }

   // Runs the frame with a tool that takes "-x value" and needs one argument;
   // "{port}" in an argument is the test agent's port.
   ToolResult run(std::vector<std::wstring> args, const std::map<std::string, std::string> &environment = {})
   {
      // The braces zero exitCode and empty the record, so a callback that never runs leaves
      // recognisable defaults.
      ToolResult result{};
      std::vector<std::wstring> texts{L"ovtesttool"};
      for (std::wstring &arg : args)
      {
         // Replaces the first "{port}" in an argument; 6 is the length of that text. With the
         // agent on port 40123, "{port}" becomes "40123". The port is known only once the agent
         // runs, so the tables of cases carry the placeholder.
         size_t at = arg.find(L"{port}");
         if (at != std::wstring::npos)
            arg.replace(at, 6, std::to_wstring(agent.port()));
         texts.push_back(arg);
      }
      // The pointers lead into the strings held by texts, so texts must be complete before this
      // loop: a later push_back could move the strings and leave argv dangling.
      std::vector<wchar_t *> argv;
      for (std::wstring &text : texts)
         argv.push_back(text.data());
      // Ends the array as main's argv ends; argc is taken from texts and so does not count this
      // entry.
      argv.push_back(nullptr);

      // The callbacks write through this reference into result, which is returned after the run,
      // so nothing has to be copied out.
      ToolRecord &record = result.record;
      ServerCommandLineTool tool;
      tool.argv = argv.data();
      tool.argc = static_cast<int>(texts.size());
      tool.toolName = L"ovtesttool";
      tool.usageText = L"Usage: ovtesttool [options] host";
      tool.extraOptions = "x:";
      // Notes the option before judging it, so a refused value is recorded too. False refuses the
      // value: "-x bad" ends the run with exit code 3 and no text of the frame's own on standard
      // output.
      tool.parseOption = [&](int option, const wchar_t *argument) {
         record.ownOptions.push_back(std::wstring(1, static_cast<wchar_t>(option)) + L"=" + argument);
         return wcscmp(argument, L"bad") != 0;
      };
      // True means arguments are missing, not that they are fine: a count of 0 gives true, 1 or
      // more gives false.
      tool.argumentsMissing = [&](int count) {
         record.argumentCount = count;
         return count < 1;
      };
      // Reached only with a usable connection. It copies the settings out here because the
      // connection belongs to the frame, and asks the agent for a parameter to prove that the link
      // really answers.
      tool.execute = [&](AgentConnection *connection, int argc, wchar_t **toolArgv, int first, EVP_PKEY *serverKey) {
         record.executed = true;
         record.commandTimeout = connection->getCommandTimeout();
         record.connectionTimeout = connection->getConnectionTimeout();
         record.connectionRetries = connection->getConnectionRetries();
         record.withServerKey = (serverKey != nullptr);
         // The frame passes the whole argv, so the tool's arguments are those from first up to
         // argc; options lie before first.
         for (int i = first; i < argc; i++)
            record.arguments.emplace_back(toolArgv[i]);
         // Starts empty, so a request that writes nothing leaves agentVersion empty, which the
         // tests take as a failed read.
         wchar_t version[256] = L"";
         connection->getParameter(L"Agent.Version", version, 256);
         record.agentVersion = version;
         // Differs from the 2 and 3 that the frame returns in these tests, so an exit code of 7
         // shows that the tool's result was passed on unchanged.
         return 7;
      };

      // The environment belongs to the whole test process. The variables are set just before the
      // run and removed after it, so that one case's secret cannot decide the next case.
      for (const auto &[name, value] : environment)
         setenv(name.c_str(), value.c_str(), 1);
      // Both streams are captured around the call alone. Each capture must be fetched before the
      // next run starts one, as googletest allows one capture per stream at a time.
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      result.exitCode = ExecuteServerCommandLineTool(&tool);
      result.output = testing::internal::GetCapturedStdout();
      result.errorOutput = testing::internal::GetCapturedStderr();
      for (const auto &[name, value] : environment)
         unsetenv(name.c_str());
      return result;
   }

   // Widens char by char, which is right for ASCII only; it is used here for paths under the
   // temporary folder.
   static std::wstring Wide(const std::string &text) { return std::wstring(text.begin(), text.end()); }

   std::string file(const char *name, const std::string &content)
   {
      // The stream is a temporary, destroyed at the end of its statement, so the content is
      // flushed and closed before the path is handed out.
      std::string path = m_folder + "/" + name;
      std::ofstream(path) << content;
      return path;
   }
};

struct OptionCase
{
   std::vector<std::wstring> args;
   int exitCode;
   std::string output; // the whole standard output
   std::string errorOutput; // contained in standard error
};

TEST_F(ToolFrameTest, OptionsExitCodesAndTexts)
{
   startAgent();
   // Appears before the proxy conflict text when both apply, so the order of the two checks is
   // part of what is tested.
   const std::string missing = "Required argument(s) missing.\nRun with -h option to get complete command line syntax.\n";
   const std::string refused = "910: Connect failed\n";
   // The first row is the working baseline. Bad values are collected, not fatal at once: "-e -1 -p
   // 12x" prints two lines. Numbers may be hexadecimal, so 0x10000 is 65536, one above the highest
   // port. Port 0 passes the option check and fails on connecting, hence 2 and not 3. "0junk"
   // counts as policy 0, while a port must be a number to its end. 63 hex digits cannot form whole
   // bytes; adding "x" makes the length even but is no digit.
   const OptionCase cases[] = {
      {{L"-e", L"0", L"-p", L"{port}", L"127.0.0.1"}, 7, "", ""},
      {{L"-v"}, 3, "Orvane ovtesttool Version " ORVANE_VERSION_STRING_A "\n", ""},
      {{L"-e", L"4", L"127.0.0.1"}, 3, "Invalid encryption policy 4\n", ""},
      {{L"-e", L"-1", L"-p", L"12x", L"127.0.0.1"}, 3, "Invalid encryption policy -1\nInvalid port number \"12x\"\n", ""},
      {{L"-e", L"x", L"127.0.0.1"}, 3, "Invalid encryption policy 0\n", ""},
      {{L"-e", L"", L"127.0.0.1"}, 3, "Invalid encryption policy 0\n", ""},
      {{L"-e", L"0junk", L"-p", L"{port}", L"127.0.0.1"}, 7, "", ""},
      {{L"-p", L"65536", L"127.0.0.1"}, 3, "Invalid port number \"65536\"\n", ""},
      {{L"-e", L"0", L"-p", L"0", L"127.0.0.1"}, 2, refused, ""},
      {{L"-O", L"0x10000", L"127.0.0.1"}, 3, "Invalid port number \"0x10000\"\n", ""},
      {{L"-w", L"0", L"-W", L"121", L"127.0.0.1"}, 3, "Invalid timeout \"0\"\nInvalid timeout \"121\"\n", ""},
      {{L"-M", L"101", L"127.0.0.1"}, 3, "Invalid number of connection attempts \"101\"\n", ""},
      {{L"-M", L"", L"127.0.0.1"}, 3, "Invalid number of connection attempts \"\"\n", ""},
      {{L"-g", std::wstring(63, L'a'), L"127.0.0.1"}, 3, "Invalid certificate fingerprint \"" + std::string(63, 'a') + "\"\n", ""},
      {{L"-g", std::wstring(63, L'a') + L"x", L"127.0.0.1"}, 3, "Invalid certificate fingerprint \"" + std::string(63, 'a') + "x\"\n", ""},
      {{L"-A", L"-X", L"127.0.0.1", L"127.0.0.1"}, 3, "Proxy agent cannot be used together with TLS connection\n", ""},
      {{L"-A", L"-X", L"127.0.0.1"}, 3, missing + "Proxy agent cannot be used together with TLS connection\n", ""},
      {{L"-e", L"0"}, 3, missing, ""},
      {{L"-z", L"127.0.0.1"}, 3, "", "invalid option -- 'z'"},
      {{L"-p"}, 3, "", "option requires an argument -- 'p'"},
      {{L"-x", L"bad", L"127.0.0.1"}, 3, "", ""},
      {{L"-e", L"0", L"no.such.host.invalid"}, 3, "", "Invalid host name or address \"no.such.host.invalid\"\n"},
      {{L"-e", L"0", L"-X", L"no.such.proxy.invalid", L"127.0.0.1"}, 3, "", "Invalid host name or address \"no.such.proxy.invalid\"\n"},
   };
   for (const OptionCase &c : cases)
   {
      std::wstring line;
      for (const std::wstring &arg : c.args)
         line += arg + L" ";
      SCOPED_TRACE(testing::Message() << "ovtesttool " << line);
      ToolResult result = run(c.args);
      EXPECT_EQ(result.exitCode, c.exitCode);
      EXPECT_EQ(result.output, c.output);
      // Only a substring is sought, since getopt puts the program's name before its message; an
      // empty expectation matches whatever was printed.
      EXPECT_NE(result.errorOutput.find(c.errorOutput), std::string::npos) << result.errorOutput;
      // Ties the two together: a run that was refused or could not connect must never have entered
      // the tool's code.
      EXPECT_EQ(result.record.executed, c.exitCode == 7);
   }
}

TEST_F(ToolFrameTest, HelpShowsTheToolsUsageAndTheCurrentValues)
{
   // "-h" comes last because the help shows the values parsed so far. No agent is started, as the
   // run must end before connecting.
   ToolResult result = run({L"-p", L"4711", L"-K", L"/etc/key.pem", L"-h"});
   EXPECT_EQ(result.exitCode, 3);
   // rfind with position 0 can match only at the start, so this checks how the output begins.
   EXPECT_EQ(result.output.rfind("Usage: ovtesttool [options] host\nCommon options:\n   -A           : Connect to agent using TLS tunnel.\n", 0), 0u)
      << result.output;
   EXPECT_NE(result.output.find("                  (default is /etc/key.pem).\n"), std::string::npos);
   EXPECT_NE(result.output.find("   -O port      : Proxy agent's port number. Default is 4711.\n"
                                "   -p port      : Agent's port number. Default is 4711.\n"),
             std::string::npos);
   EXPECT_NE(result.output.find("   -X addr      : Use proxy agent at given address.\n\n"), std::string::npos);
   EXPECT_FALSE(result.record.argumentCount.has_value()) << "the run ends before the arguments are checked";
}

TEST_F(ToolFrameTest, SettingsReachTheConnectionAndArgumentsFollowTheOptions)
{
   startAgent();
   ToolResult result = run({L"127.0.0.1", L"-e", L"0", L"-w", L"120", L"-W", L"0x10", L"-M", L"010", L"-x", L"mine", L"-p", L"{port}", L"extra"});
   ASSERT_EQ(result.exitCode, 7) << result.output;
   // Timeouts are given in seconds and reach the connection in milliseconds: 120 becomes 120000,
   // and 0x10 becomes 16000.
   EXPECT_EQ(result.record.commandTimeout, 120000u);
   EXPECT_EQ(result.record.connectionTimeout, 16000u);
   EXPECT_EQ(result.record.connectionRetries, 8u);
   EXPECT_EQ(result.record.ownOptions, std::vector<std::wstring>{L"x=mine"});
   EXPECT_EQ(result.record.argumentCount, 2);
   EXPECT_EQ(result.record.arguments, (std::vector<std::wstring>{L"127.0.0.1", L"extra"}));
   EXPECT_FALSE(result.record.agentVersion.empty());
   EXPECT_FALSE(result.record.withServerKey);
}

TEST_F(ToolFrameTest, UnreadableKeyFileGivesAGeneratedKeyForEncryption)
{
   agentConfig().requireEncryption = true;
   startAgent();
   // The key's folder does not exist, so the file cannot be read. The agent refuses capabilities
   // in clear, so exit code 7 together with a version shows that the key made instead was really
   // used.
   ToolResult result = run({L"-K", Wide(m_folder + "/missing/server_key"), L"-p", L"{port}", L"127.0.0.1"});
   ASSERT_EQ(result.exitCode, 7) << result.output;
   EXPECT_TRUE(result.record.withServerKey);
   EXPECT_FALSE(result.record.agentVersion.empty());
}

TEST_F(ToolFrameTest, SecretsComeFromOptionsEnvironmentOrFile)
{
   agentConfig().secret = "s3cret";
   startAgent();
   // The second line must be ignored: a secret made of the whole file would not match the agent's.
   std::string secretFile = file("secret", "s3cret\nsecond line\n");
   struct SecretCase
   {
      std::vector<std::wstring> args;
      std::map<std::string, std::string> environment;
      int exitCode;
      std::string output;
   };
   const std::string authFailed = "440: Authentication failed\n";
   // The rows fix the precedence: "-s" beats the environment variable, which beats the file, and a
   // wrong value from the stronger source is not rescued by a weaker one. An unreadable file ends
   // the run with 3. In the proxy rows the test agent is both proxy and target, so both hops need
   // the secret; "-s" covers only the target, and the last row fails at the proxy.
   const SecretCase cases[] = {
      {{L"-s", L"s3cret"}, {}, 7, ""},
      {{}, {{"ORVANE_AGENT_SECRET", "s3cret"}}, 7, ""},
      {{}, {{"ORVANE_AGENT_SECRET_FILE", secretFile}}, 7, ""},
      {{L"-s", L"wrong"}, {{"ORVANE_AGENT_SECRET", "s3cret"}}, 2, authFailed},
      {{}, {{"ORVANE_AGENT_SECRET", "wrong"}, {"ORVANE_AGENT_SECRET_FILE", secretFile}}, 2, authFailed},
      {{}, {{"ORVANE_AGENT_SECRET_FILE", m_folder + "/none"}}, 3, "Cannot read shared secret from file \"" + m_folder + "/none\"\n"},
      {{L"-X", L"127.0.0.1", L"-O", L"{port}"}, {{"ORVANE_AGENT_SECRET", "s3cret"}, {"ORVANE_PROXY_SECRET_FILE", secretFile}}, 7, ""},
      {{L"-X", L"127.0.0.1", L"-O", L"{port}", L"-s", L"s3cret"}, {}, 2, "941: Cannot connect to proxy agent\n"},
   };
   for (const SecretCase &c : cases)
   {
      std::vector<std::wstring> args = c.args;
      args.insert(args.end(), {L"-e", L"0", L"-p", L"{port}", L"127.0.0.1"});
      // c refers to an element of the array, so the pointer difference is the row's index.
      SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
      ToolResult result = run(args, c.environment);
      EXPECT_EQ(result.exitCode, c.exitCode);
      EXPECT_EQ(result.output, c.output);
   }
}
TEST_F(ToolFrameTest, TunnelFailuresAndTheirTexts)
{
   ASSERT_TRUE(TunnelTestCertificate().found) << "the tunnel-certs fixture sets ORVANE_TEST_TUNNEL_CERTS";
   ClosingListener noTls;
   TestAgentTunnelListener silentAgent(agent, {TunnelTestCertificate().certificateFile, TunnelTestCertificate().keyFile, true});
   ASSERT_TRUE(silentAgent.start());

   // Two hex digits for each byte and the terminator.
   char actual[AGENT_CERTIFICATE_FINGERPRINT_SIZE * 2 + 1];
   BinToStrA(TunnelTestCertificate().fingerprint, AGENT_CERTIFICATE_FINGERPRINT_SIZE, actual);
   uint8_t wrong[AGENT_CERTIFICATE_FINGERPRINT_SIZE];
   memcpy(wrong, TunnelTestCertificate().fingerprint, sizeof(wrong));
   // Flips one bit of the first byte, so 0x3A would become 0xBA: still a well-formed fingerprint,
   // but certain to differ from the real one.
   wrong[0] ^= 0x80;
   // Each byte takes two digits and a separator. The last byte needs no separator, so its slot
   // holds the terminator: two bytes give "AB:CD" and a zero, six characters in all.
   wchar_t wrongWithColons[AGENT_CERTIFICATE_FINGERPRINT_SIZE * 3];
   BinToStrExW(wrong, sizeof(wrong), wrongWithColons, L':');
   wrongWithColons[AGENT_CERTIFICATE_FINGERPRINT_SIZE * 3 - 1] = 0;

   // One row for each stage a tunnel can fail at: the TCP connection, the TLS handshake and the
   // fingerprint check. The last row has no "-A", so "-g" alone must select TLS. The expected text
   // shows the actual fingerprint without colons, although the option was given with them.
   const OptionCase cases[] = {
      {{L"-A", L"-p", std::to_wstring(UnusedPort()), L"127.0.0.1"}, 2, "Cannot establish connection with agent\n", ""},
      {{L"-A", L"-p", std::to_wstring(noTls.port()), L"127.0.0.1"}, 2, "TLS handshake failed\n", ""},
      {{L"-g", wrongWithColons, L"-p", std::to_wstring(silentAgent.port()), L"127.0.0.1"}, 2,
       std::string("Agent certificate fingerprint mismatch (actual fingerprint is ") + actual + ")\n", ""},
   };
   for (const OptionCase &c : cases)
   {
      ToolResult result = run(c.args);
      EXPECT_EQ(result.exitCode, c.exitCode);
      EXPECT_EQ(result.output, c.output);
   }
}

TEST_F(ToolFrameTest, RunThroughATunnelWarnsUnlessTheCertificateIsPinned)
{
   ASSERT_TRUE(TunnelTestCertificate().found) << "the tunnel-certs fixture sets ORVANE_TEST_TUNNEL_CERTS";
   startAgent();
   TestAgentTunnelListener tunnelAgent(agent, {TunnelTestCertificate().certificateFile, TunnelTestCertificate().keyFile, false});
   ASSERT_TRUE(tunnelAgent.start());
   std::wstring port = std::to_wstring(tunnelAgent.port());
   char fingerprint[AGENT_CERTIFICATE_FINGERPRINT_SIZE * 2 + 1];
   BinToStrA(TunnelTestCertificate().fingerprint, AGENT_CERTIFICATE_FINGERPRINT_SIZE, fingerprint);
   wchar_t pinned[AGENT_CERTIFICATE_FINGERPRINT_SIZE * 3];
   BinToStrExW(TunnelTestCertificate().fingerprint, AGENT_CERTIFICATE_FINGERPRINT_SIZE, pinned, L':');
   pinned[AGENT_CERTIFICATE_FINGERPRINT_SIZE * 3 - 1] = 0;
   // Names the fingerprint, so the user can pin it in the next run; it is expected on standard
   // error, apart from the tool's own output.
   const std::string warning = std::string("Warning: agent certificate was not checked (fingerprint is ") + fingerprint + ")";

   // Encrypted with a key made for the run, through the tunnel.
   ToolResult unpinned = run({L"-A", L"-K", Wide(m_folder + "/none"), L"-p", port, L"127.0.0.1", L"extra"});
   EXPECT_EQ(unpinned.exitCode, 7) << unpinned.output;
   EXPECT_TRUE(unpinned.record.withServerKey);
   EXPECT_FALSE(unpinned.record.agentVersion.empty());
   EXPECT_EQ(unpinned.record.arguments, (std::vector<std::wstring>{L"127.0.0.1", L"extra"}));
   EXPECT_NE(unpinned.errorOutput.find(warning), std::string::npos) << unpinned.errorOutput;

   // As a tool program runs: the frame makes the "AGENT" pool and ends it.
   ThreadPool *hostPool = g_agentConnectionThreadPool;
   // With the fixture's pool hidden, the frame has to create its own. The pointer must be null
   // again after the run and is then restored, as the rest of the test process still uses the
   // fixture's pool. The check in between is an EXPECT, so a failure cannot skip the restoring.
   g_agentConnectionThreadPool = nullptr;
   ToolResult checked = run({L"-e", L"0", L"-g", pinned, L"-p", port, L"127.0.0.1"});
   EXPECT_EQ(g_agentConnectionThreadPool, nullptr);
   g_agentConnectionThreadPool = hostPool;
   EXPECT_EQ(checked.exitCode, 7) << checked.output;
   EXPECT_FALSE(checked.record.agentVersion.empty());
   // The run with a matching fingerprint must stay silent about the certificate.
   EXPECT_EQ(checked.errorOutput.find("Warning"), std::string::npos) << checked.errorOutput;
}

TEST_F(ToolFrameTest, DebugLinesGoToStandardOutputWithTheirTag)
{
   // "-D" changes the debug level of the whole process, so the level is saved here and put back
   // right after the run, before any check.
   int level = ovlog_get_debug_level();
   ToolResult result = run({L"-D", L"7", L"-e", L"0", L"-p", std::to_wstring(UnusedPort()), L"127.0.0.1"});
   ovlog_set_debug_level(level);
   EXPECT_EQ(result.exitCode, 2);
   // The leading line break requires the tag to open its line. The text stops before the port,
   // which differs from run to run.
   EXPECT_NE(result.output.find("\n[agent.conn         ] Cannot establish connection with agent at 127.0.0.1:"), std::string::npos)
      << result.output;
}
} // namespace

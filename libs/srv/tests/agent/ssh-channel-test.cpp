// The interactive SSH channel: output cut out of what a device prints, and
// sessions on the device console that the throw-away sshd runs
// (device-console.sh) through the test agent: the banner's terminal query,
// paging, privileged mode, configuration restore and the log.
#include "agent-test-fixture.h"
#include "sshd-peer.h"

#include <ovsrv-ssh-interactive-channel.h>
#include <ovstrlist.h>
#include <ovthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

namespace
{
const uint32_t CONSOLE_SSH_KEY_ID = 1;
const wchar_t ENABLE_PASSWORD[] = L"s3cret";
const wchar_t INVALID_INPUT[] = L"% Invalid input detected at '^' marker.";

SSHDriverHints ConsoleHints()
{
   SSHDriverHints hints;
   hints.enableCommand = "enable";
   hints.enablePromptPattern = "[Pp]assword:\\s*$";
   hints.errorPattern = "^% Invalid";
   return hints;
}

std::wstring TrimmedOfCR(const wchar_t *line)
{
   std::wstring text(line);
   text.erase(std::remove(text.begin(), text.end(), L'\r'), text.end());
   return text;
}

std::vector<std::wstring> Lines(StringList *list)
{
   std::vector<std::wstring> lines;
   for (const wchar_t *line : *list)
      lines.push_back(TrimmedOfCR(line));
   delete list;
   return lines;
}

std::string Bytes(SSHInteractiveChannel &channel, const char *command)
{
   ByteStream output;
   channel.parseOutput(command, &output);
   return std::string(reinterpret_cast<const char *>(output.buffer()), output.size());
}

class SSHChannelTest : public AgentLinkTest
{
   bool agentStarted = false;

 protected:
   std::shared_ptr<AgentConnection> consoleConnection; // that of the last console opened

   SSHChannelTest() : AgentLinkTest(L"ssh.channel") {}

   // A channel that is never opened: the test plays the agent's data.
   std::shared_ptr<SSHInteractiveChannel> offlineChannel(const SSHDriverHints &hints = ConsoleHints())
   {
      return std::make_shared<SSHInteractiveChannel>(createConnection(), hints);
   }

   static void receive(SSHInteractiveChannel &channel, const std::string &text)
   {
      channel.onDataReceived(reinterpret_cast<const uint8_t *>(text.data()), text.size(), false);
   }

   // A session on the device console, at its first prompt.
   std::shared_ptr<SSHInteractiveChannel> openConsole(const SSHDriverHints &hints = ConsoleHints())
   {
      EXPECT_TRUE(SshdPeer::get().ready()) << "no SSH test peer: ORVANE_TEST_SSH_ENV does not name the env file of scripts/sshd-test-server.sh";
      if (!agentStarted)
      {
         agentConfig().options["ssh.key." + std::to_string(CONSOLE_SSH_KEY_ID)] = SshdPeer::get().keyFile();
         startAgent();
         agentStarted = true;
      }
      consoleConnection = connectToAgent();
      auto channel = std::make_shared<SSHInteractiveChannel>(consoleConnection, hints);
      EXPECT_EQ(ERR_SUCCESS,
                channel->open(loopback(), SshdPeer::get().consolePort(), SshdPeer::get().user().c_str(), nullptr, CONSOLE_SSH_KEY_ID, 200, 24));
      EXPECT_TRUE(channel->waitForPrompt(hints.connectTimeout)) << channel->getLastErrorMessage().cstr();
      return channel;
   }

   static std::shared_ptr<SSHInteractiveChannel> openPrivileged(SSHChannelTest *test)
   {
      auto channel = test->openConsole();
      EXPECT_TRUE(channel->escalatePrivilege(ENABLE_PASSWORD)) << channel->getLastErrorMessage().cstr();
      return channel;
   }

   // The lines the device received in this session, "show history" itself last.
   static std::vector<std::wstring> deviceHistory(SSHInteractiveChannel &channel)
   {
      EXPECT_TRUE(channel.execute("show history"));
      return Lines(channel.parseOutput("show history"));
   }

   static size_t count(const std::vector<std::wstring> &lines, const wchar_t *line)
   {
      return std::count(lines.begin(), lines.end(), std::wstring(line));
   }
};

// A debug writer that holds the receiving thread in the channel's log line
// of received bytes until the test lets it go on.
class ReceiveGate
{
   static inline std::mutex s_lock;
   static inline std::condition_variable s_changed;
   static inline bool s_held = false;
   static inline bool s_opened = false;

   static void write(const wchar_t *, const wchar_t *format, va_list)
   {
      if (wcsstr(format, L"received %u bytes") == nullptr)
         return;
      std::unique_lock<std::mutex> lock(s_lock);
      s_held = true;
      s_changed.notify_all();
      s_changed.wait_for(lock, std::chrono::seconds(5), [] { return s_opened; });
   }

 public:
   ReceiveGate()
   {
      s_held = false;
      s_opened = false;
      ovlog_set_debug_writer(write);
   }
   ~ReceiveGate() { ovlog_set_debug_writer(nullptr); }

   bool waitUntilHeld()
   {
      std::unique_lock<std::mutex> lock(s_lock);
      return s_changed.wait_for(lock, std::chrono::seconds(5), [] { return s_held; });
   }
   void open()
   {
      std::lock_guard<std::mutex> lock(s_lock);
      s_opened = true;
      s_changed.notify_all();
   }
};

struct RestoreRecorder
{
   StringBuffer errors;
   std::vector<std::pair<int, int>> progress;
   std::function<void(int, int)> callback()
   {
      return [this](int current, int total) { progress.emplace_back(current, total); };
   }
};
} // namespace

TEST_F(SSHChannelTest, OutputLiesBetweenTheEchoAndThePrompt)
{
   struct Case
   {
      const char *name;
      bool collapse;
      const char *received;
      const char *command;
      std::vector<std::wstring> lines;
      const char *bytes;
   } cases[] = {
      {"echo, prompt, trailing blank lines", false, "show version\r\nversion 1.0\r\nuptime 1 day\r\n\r\n\r\nswitch>", "show version",
       {L"version 1.0", L"uptime 1 day"}, "version 1.0\r\nuptime 1 day"},
      {"no echo", false, "version 1.0\r\nswitch>", "show version", {L"version 1.0"}, "version 1.0"},
      {"colours and cursor codes", false, "show\r\n\x1b[1mbold\x1b[0m\r\n\x1b[Kswitch>", "show", {L"bold"}, "bold"},
      {"character echo collapsed", true, "s\nh\no\nw\nresult text\nswitch>", "show", {L"result text"}, "result text"},
      {"character echo kept", false, "s\nh\no\nw\nresult text\nswitch>", "show", {L"s", L"h", L"o", L"w", L"result text"},
       "s\nh\no\nw\nresult text"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      SSHDriverHints hints = ConsoleHints();
      hints.collapseCharacterByCharacter = c.collapse;
      auto channel = offlineChannel(hints);
      receive(*channel, c.received);
      EXPECT_TRUE(channel->checkPromptMatch());
      EXPECT_EQ(c.lines, Lines(channel->parseOutput(c.command)));
      EXPECT_EQ(c.bytes, Bytes(*channel, c.command));
   }
}

TEST_F(SSHChannelTest, EnabledPromptMakesTheChannelPrivileged)
{
   auto channel = offlineChannel();
   receive(*channel, "output\r\nswitch>");
   EXPECT_TRUE(channel->checkPromptMatch());
   EXPECT_FALSE(channel->isPrivileged());
   receive(*channel, "\r\nswitch(config)#  \r\n");
   EXPECT_TRUE(channel->checkPromptMatch());
   EXPECT_TRUE(channel->isPrivileged());
   receive(*channel, "\r\nmore output");
   EXPECT_FALSE(channel->checkPromptMatch());
}

const wchar_t POSITION_ANSWERED[] = L"responded to cursor position query (ESC[6n)";
const wchar_t IDENTIFY_ANSWERED[] = L"responded to terminal identify query (ESC Z)";
const wchar_t ATTRIBUTES_ANSWERED[] = L"responded to device attributes query (ESC[c)";

// The queries the channel answered, in order, as its log tells from line
// `from` on.
static std::vector<std::wstring> AnsweredSince(const std::vector<std::wstring> &lines, size_t from)
{
   std::vector<std::wstring> answered;
   for (size_t i = from; i < lines.size(); i++)
      for (const wchar_t *reply : {POSITION_ANSWERED, IDENTIFY_ANSWERED, ATTRIBUTES_ANSWERED})
         if (lines[i].find(reply) != std::wstring::npos)
            answered.push_back(reply);
   return answered;
}

TEST_F(SSHChannelTest, TerminalQueriesInAChunkAreAnswered)
{
   struct Case
   {
      std::vector<std::string> chunks;
      std::vector<std::wstring> answered;
   } cases[] = {
      {{"banner\x1b[6nswitch>"}, {POSITION_ANSWERED}},
      {{"\x1bZ\x1b[c\x1b[0c"}, {IDENTIFY_ANSWERED, ATTRIBUTES_ANSWERED, ATTRIBUTES_ANSWERED}},
      {{"\x1b[1;32mcolour\x1b[0m"}, {}},
      {{"colour \x1b", "[1;32m"}, {}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.chunks.front());
      auto channel = offlineChannel();
      size_t before = debugLines().size();
      for (const std::string &chunk : c.chunks)
         receive(*channel, chunk);
      EXPECT_EQ(c.answered, AnsweredSince(debugLines(), before));
   }
}

TEST_F(SSHChannelTest, TerminalQuerySplitAcrossChunksIsAnsweredOnceAndLeavesNoTrace)
{
   struct Query
   {
      const char *text;
      const wchar_t *answered;
   } queries[] = {
      {"\x1b[6n", POSITION_ANSWERED},
      {"\x1bZ", IDENTIFY_ANSWERED},
      {"\x1b[c", ATTRIBUTES_ANSWERED},
      {"\x1b[0c", ATTRIBUTES_ANSWERED},
   };
   for (const Query &q : queries)
   {
      const std::string received = std::string("banner ") + q.text + "ready\r\nswitch>";
      // Cut in two at every byte, then one chunk a byte.
      std::vector<std::vector<std::string>> splits;
      for (size_t cut = 1; cut < received.size(); cut++)
         splits.push_back({received.substr(0, cut), received.substr(cut)});
      splits.emplace_back();
      for (char byte : received)
         splits.back().push_back(std::string(1, byte));

      for (const std::vector<std::string> &chunks : splits)
      {
         SCOPED_TRACE(testing::Message() << "query ESC" << (q.text + 1) << ", " << chunks.size() << " chunks, the first of " << chunks.front().size()
                                         << " bytes");
         auto channel = offlineChannel();
         size_t before = debugLines().size();
         for (const std::string &chunk : chunks)
         {
            receive(*channel, chunk);
            channel->processIncomingData(); // cleans the buffer between chunks, as a waiting caller does
         }
         EXPECT_EQ(std::vector<std::wstring>{q.answered}, AnsweredSince(debugLines(), before));
         EXPECT_TRUE(channel->checkPromptMatch());
         EXPECT_EQ("banner ready", Bytes(*channel, nullptr));
      }
   }
}

TEST_F(SSHChannelTest, CommandsNeedAnOpenChannel)
{
   auto channel = offlineChannel();
   EXPECT_FALSE(channel->execute("show version"));
   EXPECT_EQ(ERR_NOT_CONNECTED, channel->getLastError());
   EXPECT_STREQ(L"Channel not connected", channel->getLastErrorMessage().cstr());
   EXPECT_FALSE(channel->escalatePrivilege(ENABLE_PASSWORD));
   EXPECT_EQ(ERR_NOT_CONNECTED, channel->getLastError());
}

TEST_F(SSHChannelTest, ConfigurationBecomesCommandLines)
{
   struct Case
   {
      const char *name;
      const char *config;
      std::vector<std::wstring> commands;
   } cases[] = {
      {"headers, comments and blank lines dropped",
       "Building configuration...\r\n\r\nCurrent configuration : 120 bytes\r\n! a comment\r\n  hostname core1  \r\n\r\ninterface vlan 1\r\n end",
       {L"hostname core1", L"interface vlan 1", L"end"}},
      {"banner with a caret delimiter over four lines", "banner motd ^C\nWelcome\n  authorised use only\n^C\nhostname x",
       {L"banner motd ^C\nWelcome\n  authorised use only\n^C", L"hostname x"}},
      {"banner ending on its own line", "banner login # Keep out #\nhostname x", {L"banner login # Keep out #", L"hostname x"}},
      {"banner without its closing delimiter", "banner exec %\nfirst\nsecond", {L"banner exec %\nfirst\nsecond"}},
      {"banner without a delimiter", "banner motd\nhostname x", {L"banner motd", L"hostname x"}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      ByteStream config;
      config.write(c.config, strlen(c.config));
      StringList commands;
      PrepareConfigCommands(config, '!', &commands);
      std::vector<std::wstring> actual(commands.begin(), commands.end());
      EXPECT_EQ(c.commands, actual);
   }
}

TEST_F(SSHChannelTest, BannerQueryIsAnsweredBeforeAnyCommand)
{
   // The console shows no prompt until the terminal answers its query.
   auto channel = openConsole();
   EXPECT_TRUE(waitForDebugLine(L"responded to cursor position query (ESC[6n)"));
   EXPECT_TRUE(channel->isConnected());
}

TEST_F(SSHChannelTest, PagedListingIsCompletedWithoutItsMorePrompts)
{
   auto channel = openConsole();
   ASSERT_TRUE(channel->execute("show log"));

   std::vector<std::wstring> expected;
   for (int i = 1; i <= 20; i++)
      expected.push_back(L"log entry " + std::to_wstring(i));
   EXPECT_EQ(expected, Lines(channel->parseOutput("show log")));
   EXPECT_EQ(std::string::npos, Bytes(*channel, "show log").find("More"));

   std::vector<std::wstring> lines = debugLines();
   EXPECT_EQ(3, std::count_if(lines.begin(), lines.end(), [](const std::wstring &line) {
                return line.find(L"pagination detected, sent continue") != std::wstring::npos;
             }));
}

TEST_F(SSHChannelTest, EnableNeedsACommandAndTheRightPassword)
{
   SSHDriverHints noEnable = ConsoleHints();
   noEnable.enableCommand = nullptr;
   auto withoutCommand = openConsole(noEnable);
   EXPECT_FALSE(withoutCommand->escalatePrivilege(ENABLE_PASSWORD));
   EXPECT_EQ(ERR_NOT_IMPLEMENTED, withoutCommand->getLastError());
   EXPECT_STREQ(L"Enable command not configured for this device type", withoutCommand->getLastErrorMessage().cstr());
   EXPECT_EQ(0u, count(deviceHistory(*withoutCommand), L"enable"));

   auto channel = openConsole();
   EXPECT_FALSE(channel->escalatePrivilege(L"wrong"));
   EXPECT_EQ(ERR_ACCESS_DENIED, channel->getLastError());
   EXPECT_STREQ(L"Enable password rejected", channel->getLastErrorMessage().cstr());
   EXPECT_FALSE(channel->isPrivileged());

   EXPECT_TRUE(channel->escalatePrivilege(ENABLE_PASSWORD));
   EXPECT_TRUE(channel->isPrivileged());
   EXPECT_TRUE(channel->escalatePrivilege(ENABLE_PASSWORD));
   EXPECT_EQ(2u, count(deviceHistory(*channel), L"enable"));
}

TEST_F(SSHChannelTest, RestoreStopsAtTheLineTheDeviceRejects)
{
   auto channel = openPrivileged(this);
   StringList lines;
   for (const wchar_t *line : {L"hostname core1", L"interface vlan 1", L"invalid line three", L"description four", L"ip routing"})
      lines.add(line);
   RestoreRecorder restore;

   EXPECT_FALSE(channel->applyConfiguration(lines, "configure terminal", "end", "write memory", &restore.errors, restore.callback()));

   EXPECT_EQ(std::wstring(L"Line 3 (\"invalid line three\") rejected by device: ") + INVALID_INPUT, restore.errors.cstr());
   EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 5}, {2, 5}}), restore.progress);
   EXPECT_EQ(ERR_EXEC_FAILED, channel->getLastError());
   EXPECT_STREQ(INVALID_INPUT, channel->getLastErrorMessage().cstr());
   std::vector<std::wstring> history = deviceHistory(*channel);
   EXPECT_EQ((std::vector<std::wstring>{L"enable", L"configure terminal", L"hostname core1", L"interface vlan 1", L"invalid line three", L"end",
                                        L"show history"}),
             history);
}

TEST_F(SSHChannelTest, RestoreAppliesAndSavesEveryLine)
{
   auto channel = openPrivileged(this);
   StringList lines;
   lines.add(L"hostname core1");
   lines.add(L"ip routing");
   RestoreRecorder restore;

   EXPECT_TRUE(channel->applyConfiguration(lines, "configure terminal", "end", "write memory", &restore.errors, restore.callback()));
   EXPECT_STREQ(L"", restore.errors.cstr());
   EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}), restore.progress);
   EXPECT_EQ((std::vector<std::wstring>{L"enable", L"configure terminal", L"hostname core1", L"ip routing", L"end", L"write memory",
                                        L"show history"}),
             deviceHistory(*channel));
}

TEST_F(SSHChannelTest, RestoreRefusesWithoutPrivilegedModeOrLines)
{
   auto channel = openConsole();
   StringList lines;
   lines.add(L"hostname core1");
   RestoreRecorder restore;
   EXPECT_FALSE(channel->applyConfiguration(lines, "configure terminal", "end", "write memory", &restore.errors, restore.callback()));
   EXPECT_STREQ(L"Privileged mode is required for configuration restore", restore.errors.cstr());
   EXPECT_EQ(std::vector<std::wstring>{L"show history"}, deviceHistory(*channel));

   ASSERT_TRUE(channel->escalatePrivilege(ENABLE_PASSWORD));
   StringBuffer errors;
   EXPECT_FALSE(channel->applyConfiguration(StringList(), "configure terminal", "end", "write memory", &errors, nullptr));
   EXPECT_STREQ(L"Configuration is empty", errors.cstr());
}

TEST_F(SSHChannelTest, LogMasksPasswordsAndSecrets)
{
   auto channel = openPrivileged(this);
   StringList lines;
   lines.add(L"enable secret 5 $1$mERr$hx5rVt7rPNoS4wqbXKX7m0");
   lines.add(L"username admin password 0 Adm1nPass");
   lines.add(L"snmp-server community TopSecretCommunity RO");
   StringBuffer errors;
   ASSERT_TRUE(channel->applyConfiguration(lines, "configure terminal", "end", "write memory", &errors, nullptr)) << errors.cstr();
   ASSERT_TRUE(channel->execute("show running-config"));
   ASSERT_NE(std::wstring::npos, TrimmedOfCR(channel->parseOutput("show running-config")->join(L"\n")).find(L"Adm1nPass"));

   std::vector<std::wstring> log = debugLines();
   EXPECT_NE(log.end(), std::find(log.begin(), log.end(), L"SSHInteractiveChannel " + std::to_wstring(channel->getChannelId()) +
                                                             L": sent command 'username admin password ***'"));
   bool receivedLogged = false;
   for (const std::wstring &line : log)
   {
      receivedLogged |= line.find(L"onDataReceived: received") != std::wstring::npos;
      for (const wchar_t *secret : {L"mERr", L"Adm1nPass", L"TopSecretCommunity", ENABLE_PASSWORD})
         EXPECT_EQ(std::wstring::npos, line.find(secret)) << line;
   }
   EXPECT_TRUE(receivedLogged);
}

TEST_F(SSHChannelTest, RemoteCloseLeavesTheChannelNotConnected)
{
   auto channel = openConsole();
   EXPECT_FALSE(channel->execute("exit", 1000));
   for (int i = 0; (i < 100) && channel->isConnected(); i++)
      ThreadSleepMs(50);
   EXPECT_FALSE(channel->isConnected());

   EXPECT_FALSE(channel->execute("show version"));
   EXPECT_EQ(ERR_NOT_CONNECTED, channel->getLastError());
   EXPECT_STREQ(L"Channel not connected", channel->getLastErrorMessage().cstr());
}

TEST_F(SSHChannelTest, ChannelLetGoWhileItsDataArrivesIsClosedOffTheReceivingThread)
{
   auto channel = openConsole();
   std::shared_ptr<AgentConnection> connection = consoleConnection;
   ReceiveGate gate;
   ASSERT_EQ(ERR_SUCCESS, connection->sendSSHChannelData(channel->getChannelId(), reinterpret_cast<const uint8_t *>("show version\n"), 13));
   ASSERT_TRUE(gate.waitUntilHeld());
   channel.reset(); // the data handler now holds the last reference
   gate.open();

   // The receiving thread is free: a second console on the same connection works.
   auto second = std::make_shared<SSHInteractiveChannel>(connection, ConsoleHints());
   ASSERT_EQ(ERR_SUCCESS, second->open(loopback(), SshdPeer::get().consolePort(), SshdPeer::get().user().c_str(), nullptr, CONSOLE_SSH_KEY_ID,
                                       200, 24));
   ASSERT_TRUE(second->waitForPrompt(10000));
   EXPECT_TRUE(second->execute("show version"));
}

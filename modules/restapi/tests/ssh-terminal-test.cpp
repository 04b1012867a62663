// SSH terminals through the web API: the set-up's refusals and the choice
// of credentials, then python3-websockets terminals relayed by the test
// agent to the test sshd: typed keys, output and resizes, output queued
// while the client is away (its limit, a remote end meanwhile), a lost
// agent link, one connection per token, an expired token, and no
// descriptor or thread left after a thousand terminals.
#include "object-tool-fixture.h"
#include "log-capture.h"
#include "network-namespace.h"
#include "process-resources.h"
#include "wait-until.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace
{
// The lines the terminal client prints, read as they come.
class TerminalClient
{
 public:
   explicit TerminalClient(const std::string &arguments)
   {
      std::string command = "timeout 300 /usr/bin/python3 " SSH_TERMINAL_CLIENT " " + arguments + " 2>&1";
      m_pipe = popen(command.c_str(), "r");
   }
   ~TerminalClient()
   {
      if (m_pipe != nullptr)
         pclose(m_pipe);
   }
   TerminalClient(const TerminalClient &) = delete;
   TerminalClient &operator=(const TerminalClient &) = delete;

   // "" once the client has ended.
   std::string next()
   {
      std::string line;
      char buffer[4096];
      while ((m_pipe != nullptr) && (fgets(buffer, sizeof(buffer), m_pipe) != nullptr))
      {
         line += buffer;
         if (line.back() == '\n')
         {
            line.pop_back();
            return line;
         }
      }
      return line;
   }

   // The remaining lines.
   std::vector<std::string> rest()
   {
      std::vector<std::string> lines;
      for (std::string line = next(); !line.empty(); line = next())
         lines.push_back(line);
      return lines;
   }

 private:
   FILE *m_pipe;
};

std::string Steps(const std::string &path, const std::vector<std::string> &steps)
{
   std::string arguments = std::to_string(GetRestAPIPort()) + " " + path;
   for (const std::string &step : steps)
      arguments += " '" + step + "'";
   return arguments;
}

// Every line the client printed for the steps.
std::vector<std::string> Session(const std::string &path, const std::vector<std::string> &steps = {})
{
   return TerminalClient(Steps(path, steps)).rest();
}

// Without the lines of terminal output.
std::vector<std::string> WithoutOutput(std::vector<std::string> lines)
{
   lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string &l) { return l.compare(0, 7, "binary ") == 0; }),
               lines.end());
   return lines;
}

std::atomic<time_t> s_clockShift{0};
time_t ShiftedClock()
{
   return time(nullptr) + s_clockShift.load();
}

const char *const CONNECTED = R"(text {"type":"connected"})";
const char *const TERMINAL_SIZE = R"({"columns":80,"rows":24})";
} // namespace

class SshTerminalTest : public ObjectToolTest
{
 protected:
   void SetUp() override
   {
      ObjectToolTest::SetUp();
      user = NewUser(SYSTEM_ACCESS_SETUP_TCP_PROXY);
      site->setUserAccess(user.id, ALL_OBJECT_RIGHTS);
   }

   ApiReply create(const NetObj &target, const std::string &body = TERMINAL_SIZE) const
   {
      return Post(user, path(target, "/ssh-terminal"), body);
   }

   // The answer's WebSocket path, after checking its form.
   std::string open(const std::string &body = TERMINAL_SIZE) const
   {
      ApiReply reply = create(*node, body);
      EXPECT_EQ(reply.status, 201) << reply.body;
      std::string token = Member(reply, "token");
      EXPECT_EQ(token.size(), 36u) << reply.body;
      EXPECT_EQ(json_integer_value(json_object_get(reply.json.get(), "expiresIn")), 30) << reply.body;
      EXPECT_EQ(Member(reply, "wsUrl"), "/v1/ssh-terminal/" + token);
      return Member(reply, "wsUrl");
   }

   // A terminal whose target runs the command alone, set up and left until
   // the target has closed the channel, all output queued.
   std::string openFinished(const std::string &command)
   {
      agent.config().options["ssh.channel.command"] = command;
      LogCapture log(5);
      std::string path = open();
      agent.config().options.erase("ssh.channel.command");
      EXPECT_TRUE(WaitUntil([&log] { return log.contains(L"closed by remote side (normal)"); }, 30000)) << log.dump();
      return path;
   }

   ApiUser user;
};

TEST_F(SshTerminalTest, SetUpIsRefusedWithItsReason)
{
   ApiUser noProxyRight = NewUser();
   site->setUserAccess(noProxyRight.id, ALL_OBJECT_RIGHTS);
   ApiUser readOnly = NewUser(SYSTEM_ACCESS_SETUP_TCP_PROXY);
   site->setUserAccess(readOnly.id, OBJECT_ACCESS_READ);
   auto unproxied = insert(std::make_shared<Node>(L"no ssh proxy", InetAddress::LOOPBACK, 0), site);
   auto agentless = insert(std::make_shared<Node>(L"agentless", InetAddress::LOOPBACK, 0), site);
   {
      TestAgent gone;
      ASSERT_TRUE(gone.start());
      agentless->setAgentPort(gone.port());
      gone.stop();
   }
   agentless->setCapabilities(NC_IS_NATIVE_AGENT);
   agentless->setProxy(ProxyKind::SSH, agentless->getId());
   const std::string nodePath = path(*node, "/ssh-terminal");
   const std::string badSize = "Invalid terminal size (columns and rows must be in range 1..1024)";
   struct
   {
      const ApiUser *user;
      std::string path;
      std::string body;
      int status;
      std::string reason;
   } cases[] = {
      {&noProxyRight, nodePath, TERMINAL_SIZE, 403, "Access denied - no TCP proxy permission"},
      {&user, "/v1/objects/99999999/ssh-terminal", TERMINAL_SIZE, 404, "Invalid object ID"},
      {&user, path(*site, "/ssh-terminal"), TERMINAL_SIZE, 400, "SSH terminal is only supported for nodes"},
      {&readOnly, nodePath, TERMINAL_SIZE, 403, "Access denied - no control access to object"},
      {&user, nodePath, "", 400, "Missing or invalid JSON body"},
      {&user, nodePath, "{}", 400, badSize},
      {&user, nodePath, R"({"columns":0,"rows":24})", 400, badSize},
      {&user, nodePath, R"({"columns":80,"rows":1025})", 400, badSize},
      {&user, nodePath, R"({"columns":"wide","rows":24})", 400, badSize},
      {&user, path(*unproxied, "/ssh-terminal"), TERMINAL_SIZE, 503, "SSH proxy not available"},
      {&user, path(*agentless, "/ssh-terminal"), TERMINAL_SIZE, 502, "Cannot connect to SSH proxy agent"},
   };
   int32_t mark = GetLastAuditRecordId();
   for (const auto &c : cases)
   {
      ApiReply reply = Post(*c.user, c.path, c.body);
      EXPECT_EQ(reply.status, c.status) << c.path << " " << c.body << " " << reply.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.path << " " << c.body;
   }
   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 2u);
   for (const AuditRow &row : rows)
   {
      EXPECT_EQ(row.subsystem, L"SYSCFG");
      EXPECT_FALSE(row.success);
      EXPECT_EQ(row.message, L"Access denied on setting up SSH terminal");
   }
   EXPECT_EQ(rows[0].objectId, 0u);
   EXPECT_EQ(rows[1].objectId, node->getId());
}

// A "login" brings its own password and key; without one the node's
// stored credentials count, whatever else the request names.
TEST_F(SshTerminalTest, TheRequestsLoginBringsItsOwnCredentials)
{
   REQUIRE_SSHD_PEER();
   std::wstring wideLogin = SshdPeer::get().user();
   std::string login(wideLogin.begin(), wideLogin.end());
   ApiReply ownKey = create(*node, R"({"columns":80,"rows":24,"login":")" + login + R"(","keyId":)" + std::to_string(SSH_KEY_ID) + "}");
   EXPECT_EQ(ownKey.status, 201) << ownKey.body;
   ApiReply noKey = create(*node, R"({"columns":80,"rows":24,"login":")" + login + R"(","password":"wrong"})");
   EXPECT_EQ(noKey.status, 502) << noKey.body;
   EXPECT_EQ(Reason(noKey), "Authentication failed");
   ApiReply stored = create(*node, R"({"columns":80,"rows":24,"password":"ignored","keyId":99})");
   EXPECT_EQ(stored.status, 201) << stored.body;
}

// A proxy agent reached in clear on another interface could be read by
// the network: the node's password never goes to it.
TEST_F(SshTerminalTest, ThePasswordGoesToNoProxyAgentReachedInClear)
{
   // This host's end of a veth pair of the test's own is a link beside loopback.
   NetworkNamespace own("ovtrm", PeerNetwork());
   if (!own.unavailable().empty())
      GTEST_SKIP() << own.unavailable();
   InetAddress external = own.hostEnd();
   TestAgent remote;
   remote.config().listenAddress = external.getAddressV4();
   ASSERT_TRUE(remote.start());
   auto remoteProxy = insert(std::make_shared<Node>(L"remote ssh proxy", external, 0), site);
   remoteProxy->setAgentPort(remote.port());
   remoteProxy->setCapabilities(NC_IS_NATIVE_AGENT);
   node->setProxy(ProxyKind::SSH, remoteProxy->getId());
   node->setSshCredentials(L"admin", L"n0de-s3cret");
   LogCapture log;
   ApiReply reply = create(*node);
   EXPECT_EQ(reply.status, 502) << reply.body;
   EXPECT_EQ(Reason(reply), "Encryption required");
   EXPECT_EQ(remote.countReceived(CMD_OPEN_SSH_CHANNEL), 0u);
   EXPECT_EQ(log.dump().find("n0de-s3cret"), std::string::npos);
   remote.stop();
}

TEST_F(SshTerminalTest, TypedKeysReachTheShellAndItsOutputComesBackAcrossResizes)
{
   REQUIRE_SSHD_PEER();
   int32_t mark = GetLastAuditRecordId();
   std::string path = open(R"({"columns":80,"rows":24,"terminalType":"xterm-256color"})");
   std::vector<std::string> lines = Session(path, {"keys:echo typed_$((6*7))_$TERM\\n", "await:typed_42_xterm-256color",
                                               R"(control:{"type":"resize","columns":"132","rows":"50"})", "keys:stty size\\n",
                                               "await:50 132", R"(control:{"type":"resize","columns":0,"rows":24})",
                                               R"(control:{"type":"resize","columns":1025,"rows":24})", "control:not json",
                                               R"(control:{"type":"scroll"})", "keys:stty size\\n", "await:50 132", "close"});
   EXPECT_EQ(WithoutOutput(lines),
             (std::vector<std::string>{"seen typed_42_xterm-256color", "seen 50 132", "seen 50 132", "close 1000"}));
   EXPECT_TRUE(WaitUntil([this] { return agent.countReceived(CMD_CLOSE_SSH_CHANNEL) == 1; }, 10000));

   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 2u);
   std::wstring channel = std::to_wstring(agent.lastReceived(CMD_CLOSE_SSH_CHANNEL)->getFieldAsUInt32(VID_CHANNEL_ID));
   EXPECT_EQ(rows[0].message, L"Created SSH terminal session to 127.0.0.1 port " + std::to_wstring(SshdPeer::get().port()) + L" as user \"" +
                                 SshdPeer::get().user() + L"\" via tool host [" + std::to_wstring(node->getId()) + L"] (agent channel " +
                                 channel + L")");
   EXPECT_EQ(rows[1].message, L"Closed SSH terminal session (agent channel " + channel + L")");
   for (const AuditRow &row : rows)
   {
      EXPECT_TRUE(row.success);
      EXPECT_EQ(row.userId, user.id);
      EXPECT_EQ(row.objectId, node->getId());
   }
   EXPECT_EQ(rows[1].workstation, rows[0].workstation);
}

// What the target sends before the client comes is queued up to the
// limit and follows the connected message, then the remote end's close.
TEST_F(SshTerminalTest, OutputQueuedBeforeTheClientComesIsKeptUpToItsLimit)
{
   REQUIRE_SSHD_PEER();
   struct
   {
      const char *command;
      std::vector<std::string> messages;
   } cases[] = {
      {"printf \"[$TERM]\"", {CONNECTED, "binary 7 [vt100]", R"(text {"type":"close","reason":"normal"})", "close 1000"}},
      {"head -c 1048576 /dev/zero", {CONNECTED, "binary 1048576", R"(text {"type":"close","reason":"normal"})", "close 1000"}},
      {"head -c 1048577 /dev/zero", {CONNECTED, R"(text {"type":"close","reason":"overflow"})", "close 1000"}},
   };
   for (const auto &c : cases)
      EXPECT_EQ(Session(openFinished(c.command)), c.messages) << c.command;
}

TEST_F(SshTerminalTest, ALostAgentLinkEndsTheSession)
{
   REQUIRE_SSHD_PEER();
   std::string path = open();
   std::shared_ptr<TestAgentSession> link = agent.lastSession();
   ASSERT_NE(link, nullptr);
   TerminalClient client(Steps(path, {}));
   ASSERT_EQ(client.next(), CONNECTED);
   link->close();
   EXPECT_EQ(WithoutOutput(client.rest()), (std::vector<std::string>{R"(text {"type":"close","reason":"agent_disconnect"})", "close 1000"}));
}

TEST_F(SshTerminalTest, ATokenAdmitsOneConnectionAndOnlyWhileFresh)
{
   REQUIRE_SSHD_PEER();
   LogCapture log;
   std::string path = open();
   EXPECT_EQ(WithoutOutput(Session(path, {"first", "again:", "close"})), (std::vector<std::string>{CONNECTED, "again close 1008", "close 1000"}));
   EXPECT_EQ(Session(path), std::vector<std::string>{"close 1008"});
   EXPECT_TRUE(log.contains(L"SSH terminal WebSocket connection rejected: token not found")) << log.dump();

   int32_t mark = GetLastAuditRecordId();
   size_t closedChannels = agent.countReceived(CMD_CLOSE_SSH_CHANNEL);
   std::string late = open();
   s_clockShift = 31;
   SetWebSocketTokensClock(ShiftedClock);
   std::vector<std::string> refused = Session(late);
   SetWebSocketTokensClock(nullptr);
   EXPECT_EQ(refused, std::vector<std::string>{"close 1008"});
   EXPECT_TRUE(log.contains(L"SSH terminal WebSocket connection rejected: token expired")) << log.dump();
   EXPECT_TRUE(WaitUntil([&] { return agent.countReceived(CMD_CLOSE_SSH_CHANNEL) == closedChannels + 1; }, 10000));
   std::vector<AuditRow> rows = ReadAuditRowsAfter(mark);
   ASSERT_EQ(rows.size(), 1u) << "no record of a session never attached closing";
   EXPECT_EQ(rows[0].message.compare(0, 31, L"Created SSH terminal session to"), 0);
}

// The test agent runs in this process and keeps what its links held until
// it stops: it stops, once the server has ended every link, before each count.
// The target runs "cat" rather than a login shell, which keeps each channel
// open until the client leaves at a fraction of the sshd's work, so that
// the other tests of the same sshd are not slowed down.
TEST_F(SshTerminalTest, AThousandTerminalsLeaveNoDescriptorOrThread)
{
   REQUIRE_SSHD_PEER();
   agent.config().options["ssh.channel.command"] = "cat";
   auto openAndClose = [this](int count)
   {
      TerminalClient client("many " + std::to_string(GetRestAPIPort()) + " " + std::to_string(count) + " 2 " + user.token + " " +
                            std::to_string(node->getId()));
      EXPECT_EQ(client.next(), "done " + std::to_string(count));
      auto linksEnded = [this]
      {
         for (const std::shared_ptr<TestAgentSession> &link : agent.sessions())
            if (!link->isClosed())
               return false;
         return true;
      };
      EXPECT_TRUE(WaitUntil(linksEnded, 60000)) << "the server keeps agent links open";
      agent.stop();
      EXPECT_TRUE(agent.start());
      node->setAgentPort(agent.port());
   };
   openAndClose(8);
   ProcessResources before = ProcessResources::now();
   openAndClose(1000);
   EXPECT_TRUE(WaitForResourcesBackTo(before, 60000)) << "descriptors " << ProcessResources::now().descriptors << " (" << before.descriptors
                                                       << " before), threads " << ProcessResources::now().threads << " (" << before.threads
                                                       << " before)";
}

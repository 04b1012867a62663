// What the test agent sends on its own, through the server's agent
// connection: events with and without id and their batched
// acknowledgement, relayed syslog messages and Windows events, the agent
// restart notification on a connection without node, messages only a
// module understands, TCP proxy data, SSH key requests, traffic
// accounting; and what the server asks: policies, an ad hoc web service
// request, with passwords kept off links that others could read.
#include "agent-connection-test-fixture.h"
#include "log-capture.h"
#include "syslog-recording-session.h"
#include "test-agent-events.h"
#include "test-agent.h"

#include <ovcore-comm-agent-connection.h>
#include <ovcore-comm-agent-relays.h>
#include <ovcore-comm-ssh-keys.h>
#include <ovcore-comm-traffic.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-server.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-codes.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-status.h>
#include <ovcore-objects-insert.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvagent.h>
#include <ovstrmap.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <iterator>
#include <mutex>
#include <thread>

namespace
{
// Runs an in-process test agent against the server's agent connection and checks what each
// exchange leaves behind: posted events, replies, log lines, counters and node state. A test
// usually opens a session through the fixture, pushes messages from the agent's side, and then
// polls or waits, because the connection handles them asynchronously. To show that something does
// not happen, a test waits out a period or sends a later message as a fence. Thread pool, module
// list, configuration and log are shared by the whole process, so tests create them only if
// absent, clear them, or compare with a value read beforehand.
constexpr uint16_t CODE_FOR_A_MODULE = 0x7F01;

// The module handler is a free function, so it reports through these variables. They are atomic
// because the test polls them while the connection may still be delivering the message.
std::atomic<int> s_moduleMessages{0};
std::atomic<uint32_t> s_moduleNodeId{0};

// Returning true claims the message. A code other than the expected one is declined without
// touching the counters, so unrelated agent messages cannot make the test pass.
bool TakeAgentMessage(OVCPMessage *msg, uint32_t nodeId)
{
   if (msg->getCode() != CODE_FOR_A_MODULE)
      return false;
   s_moduleMessages++;
   s_moduleNodeId = nodeId;
   return true;
}

} // namespace

TEST_F(AgentConnectionExTest, EventsArePostedAndAcceptedIdsAcknowledgedOncePerWindow)
{
   auto session = connect(node->getId());
   ASSERT_NE(session, nullptr);

   // Id 0 stands for an event without id, which takes no part in duplicate detection or
   // acknowledgement.
   PushAgentEvent(*session, 0, SYS_NODE_DOWN, nullptr, {L"first", L"second"});
   auto events = WaitForEvents(1);
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(events[0]->getCode(), static_cast<uint32_t>(SYS_NODE_DOWN));
   EXPECT_EQ(events[0]->getSourceId(), node->getId());
   EXPECT_EQ(events[0]->getOrigin(), EventOrigin::AGENT);
   ASSERT_EQ(events[0]->getParameters().size(), 2);
   EXPECT_STREQ(events[0]->getParameters().getName(1), L"parameter2");
   EXPECT_STREQ(events[0]->getParameters().getValue(1), L"second");
   // Two full windows pass before the count is read, so an acknowledgement wrongly scheduled for
   // this event would have arrived by then.
   std::this_thread::sleep_for(std::chrono::milliseconds(2 * ACKNOWLEDGEMENT_DELAY));
   EXPECT_EQ(agent.countReceived(CMD_TRAP_ACK), 0u) << "an event without id is never acknowledged";

   // Three within one window, one of them a duplicate: two posted, one acknowledgement of the highest.
   PushAgentEvent(*session, 5, SYS_NODE_DOWN, nullptr, {});
   // This event is given by name with code 0, where the others use the code. Its id also jumps
   // ahead: once 7 is seen, the 6 that follows is not above the highest id and counts as a
   // duplicate, so only 5 and 7 are posted.
   PushAgentEvent(*session, 7, 0, L"SYS_NODE_DOWN", {});
   PushAgentEvent(*session, 6, SYS_NODE_DOWN, nullptr, {});
   // Asking for three events makes the call wait out its timeout, so getting two shows that the
   // third was dropped and not merely late.
   EXPECT_EQ(WaitForEvents(3, 2 * ACKNOWLEDGEMENT_DELAY).size(), 2u);
   ASSERT_TRUE(agent.waitForReceived(CMD_TRAP_ACK, 3000));
   // One more window after the first acknowledgement gives a second one time to appear before the
   // count is checked.
   std::this_thread::sleep_for(std::chrono::milliseconds(ACKNOWLEDGEMENT_DELAY));
   EXPECT_EQ(agent.countReceived(CMD_TRAP_ACK), 1u);
   EXPECT_EQ(agent.lastReceived(CMD_TRAP_ACK)->getFieldAsUInt64(VID_TRAP_ID), 7u);

   // A resent event is not posted again but acknowledged; with no new id nothing more goes out.
   PushAgentEvent(*session, 7, SYS_NODE_DOWN, nullptr, {});
   std::this_thread::sleep_for(std::chrono::milliseconds(3 * ACKNOWLEDGEMENT_DELAY));
   EXPECT_TRUE(WaitForEvents(1, 0).empty());
   EXPECT_EQ(agent.countReceived(CMD_TRAP_ACK), 1u);
}

TEST_F(AgentConnectionExTest, EventsOfAnUnmanagedNodeAreNeitherPostedNorAcknowledged)
{
   auto session = connect(node->getId());
   ASSERT_NE(session, nullptr);
   node->setStatusValue(STATUS_UNMANAGED);
   // The capture has to exist before the event is pushed, or the line about the ignored trap would
   // be missed. The text is compared literally, so rewording the server's message breaks this
   // test.
   LogCapture log(5);
   PushAgentEvent(*session, 3, SYS_NODE_DOWN, nullptr, {});
   std::this_thread::sleep_for(std::chrono::milliseconds(3 * ACKNOWLEDGEMENT_DELAY));
   EXPECT_TRUE(WaitForEvents(1, 0).empty());
   EXPECT_EQ(agent.countReceived(CMD_TRAP_ACK), 0u);
   EXPECT_TRUE(log.contains(L"node agent-node [" + std::to_wstring(node->getId()) + L"] in in UNMANAGED state - trap ignored"))
       << log.dump();
}

// The syslog service keeps messages of unknown sources and offers each to
// the recording client session.
TEST_F(AgentConnectionExTest, RelayedSyslogMessagesAreQueuedWithinTheirLimits)
{
   auto session = connect(node->getId());
   ASSERT_NE(session, nullptr);
   // The pool is global and may already exist from an earlier test, so it is created only when
   // absent.
   if (g_mainThreadPool == nullptr)
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   ASSERT_TRUE(ConfigWriteStr(L"Syslog.AllowUnknownSources", L"1", true));
   SyslogRecordingSession client;
   StartSyslogServer();
   // The rows share one session and depend on their order: the last repeats id 11, which the
   // second has already used. Lengths 2047 and 2048 sit on either side of the limit. The node's id
   // is known only at run time, so 1 stands in for it.
   struct
   {
      uint64_t messageId;
      const wchar_t *source;
      size_t length;
      bool queued;
      uint32_t sourceNodeId; // 1: the connection's node
   } cases[] = {
       {10, L"127.0.0.5", 2047, true, 1}, // loopback: the agent's own machine
       {11, L"10.1.1.1", 20, true, 0},    {12, L"10.1.1.1", 2048, false, 0}, {0, L"10.1.1.1", 20, false, 0}, // no message id
       {11, L"10.1.1.1", 20, false, 0},                                                                      // duplicate
   };
   for (const auto &c : cases)
   {
      std::string bytes(c.length, 'x');
      PushRelayedSyslog(*session, c.messageId, 0, Address(c.source), bytes, static_cast<int32_t>(c.length));
      PushAgentNotification(*session, L"Marker"); // handled after the syslog message: a fence
      // An accepted message gets up to 3 seconds but returns as soon as it arrives. For a refused
      // one the 300 ms run out in full, which keeps the negative rows short.
      std::vector<SeenSyslogRecord> queued = client.waitFor(1, c.queued ? 3000 : 300);
      ASSERT_EQ(queued.size(), c.queued ? 1u : 0u) << c.messageId;
      if (!c.queued)
         continue;
      EXPECT_EQ(queued[0].raw, bytes);
      EXPECT_EQ(queued[0].sourceObjectId, (c.sourceNodeId == 1) ? node->getId() : 0u) << c.messageId;
      EXPECT_EQ(queued[0].sourceAddress, Address(c.source));
   }
   StopSyslogServer();
}

// A rule that matches every record shows which reached the processing.
TEST_F(AgentConnectionExTest, RelayedWindowsEventsAreProcessedOnceForTheAgentsNode)
{
   auto session = connect(node->getId());
   ASSERT_NE(session, nullptr);
   if (g_mainThreadPool == nullptr)
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   // The parser is stored before processing starts, so that the rule is in place when the first
   // record arrives.
   ASSERT_TRUE(ConfigWriteCLOB(L"WindowsEventParser",
                               L"<parser><rules><rule><match>.*</match><event>SYS_NODE_DOWN</event></rule></rules></parser>", true));
   StartWindowsEventProcessing();
   RelayedWindowsEvent record;
   record.source = L"Service Control Manager";
   record.eventCode = 7036;
   record.message = L"The service entered the running state.";
   PushRelayedWindowsEvent(*session, 4, 0, record);
   // The text changes but the id stays 4, so the second record can only be recognised as a
   // duplicate by its id, not by its content.
   record.message = L"again";
   PushRelayedWindowsEvent(*session, 4, 0, record); // duplicate
   std::vector<std::unique_ptr<Event>> events = WaitForEvents(2, 1000);
   // Processing is stopped before the assertions, since a failed ASSERT leaves the test at once
   // and would keep it running.
   StopWindowsEventProcessing();
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(events[0]->getSourceId(), node->getId());
   EXPECT_EQ(events[0]->getOrigin(), EventOrigin::WINDOWS_EVENT);
   EXPECT_EQ(EventParameter(*events[0], L"wevtSource"), L"Service Control Manager");
   EXPECT_EQ(EventParameter(*events[0], L"wevtId"), L"7036");
   // No level is set on the record above, so the 2 comes from a default and has to follow it if
   // that changes.
   EXPECT_EQ(EventParameter(*events[0], L"wevtLevel"), L"2");
}

TEST_F(AgentConnectionExTest, AgentRestartOnAConnectionWithoutNodeFindsTheNodeAndRestartsItsRelayIds)
{
   // Node id 0 gives a connection that belongs to no node, so the restart notification can reach
   // the node only if the server looks it up.
   auto session = connectThroughProxy(0);
   ASSERT_NE(session, nullptr);
   time_t before = time(nullptr);
   PushAgentNotification(*session, L"SomethingElse");
   // An unrelated notification gets time to be handled before the restart time is checked to be
   // still zero.
   std::this_thread::sleep_for(std::chrono::milliseconds(200));
   EXPECT_EQ(node->getAgentRestartTime(), 0);
   // Accepting 5000 raises the highest relay id seen. Id 1 would then be refused as old, so its
   // acceptance at the end proves that the restart reset the mark.
   ASSERT_TRUE(node->checkSNMPTrapId(5000));
   PushAgentNotification(*session, L"AgentRestart");
   // The times are whole seconds, so a restart within the same second equals the earlier reading
   // and must count as well.
   EXPECT_TRUE(WaitUntil([&] { return node->getAgentRestartTime() >= before; }));
   EXPECT_TRUE(node->checkSNMPTrapId(1)) << "the restarted agent's relay ids start again";
}

TEST_F(AgentConnectionExTest, AnUnknownCodeGoesToTheFirstModuleThatTakesIt)
{
   // Only the handler for agent messages is filled in. The list is global, so it is cleared at the
   // end to keep this handler from receiving messages in later tests.
   OVMODULE *module = g_moduleList.addPlaceholder();
   module->pfProcessAgentCustomMessage = TakeAgentMessage;
   s_moduleMessages = 0;
   auto session = connect(node->getId());
   ASSERT_NE(session, nullptr);
   session->push(CODE_FOR_A_MODULE);
   EXPECT_TRUE(WaitUntil([] { return s_moduleMessages > 0; }));
   EXPECT_EQ(s_moduleNodeId, node->getId());
   g_moduleList.clear();
}

TEST_F(AgentConnectionExTest, TrafficIsCountedForTheServerAndTheNode)
{
   // The server's totals cover all connections of the process, so they are compared with earlier
   // readings, while the node's own counters are compared with zero. Connecting alone produces the
   // traffic.
   uint64_t sentBefore = GetAgentBytesSent();
   uint64_t receivedBefore = GetAgentBytesReceived();
   auto session = connect(node->getId());
   ASSERT_NE(session, nullptr);
   EXPECT_GT(GetAgentBytesSent(), sentBefore);
   EXPECT_GT(GetAgentBytesReceived(), receivedBefore);
   EXPECT_GT(node->getAgentBytesSent(), 0u);
   EXPECT_TRUE(WaitUntil([&] { return node->getAgentBytesReceived() > 0; }));
}

TEST_F(AgentConnectionExTest, PasswordsGoOnlyOverLinksOthersCannotRead)
{
   StringMap headers;
   headers.set(L"Accept", L"text/plain");
   auto local = connect(node->getId());
   ASSERT_NE(local, nullptr);
   // The agent is on loopback, so the password may travel without encryption. The test agent
   // returns the URL as the document and the login as the redirect URL, which shows that both
   // arrived.
   WebServiceCustomRequestResult result =
       m_connections[0]->webServiceCustomRequest(HttpRequestMethod::GET, L"http://device/status", 1000, L"operator", L"s3cret-pw",
                                                 WebServiceAuthType::BASIC, headers, true, true, false, 0, nullptr);
   EXPECT_TRUE(result.success);
   EXPECT_EQ(result.httpResponseCode, 200u);
   EXPECT_STREQ(result.document, L"http://device/status");
   EXPECT_STREQ(result.redirectUrl, L"operator");
   EXPECT_STREQ(result.errorMessage, L"done");
   EXPECT_EQ(agent.lastReceived(CMD_WEB_SERVICE_CUSTOM_REQUEST)->getFieldAsInt16(VID_FORCE_PLAIN_TEXT_PARSER), 1);
   // The caller owns both strings, and they must be freed before the result is overwritten by the
   // remote requests below.
   MemFree(result.document);
   MemFree(result.redirectUrl);

   // A remote agent on a link without encryption: never connected here,
   // so a request that passes the check fails on sending instead.
   auto remote = std::make_shared<TestConnection>(node->getId(), Address(L"192.0.2.7"), 4700);
   // Only a password with content needs an encrypted link. Null and empty ones pass the check and
   // fail later, for want of a connection.
   struct
   {
      const wchar_t *password;
      uint32_t expected;
   } cases[] = {{L"s3cret-pw", ERR_ENCRYPTION_REQUIRED}, {nullptr, ERR_CONNECTION_BROKEN}, {L"", ERR_CONNECTION_BROKEN}};
   for (const auto &c : cases)
   {
      LogCapture log(9);
      result = remote->webServiceCustomRequest(HttpRequestMethod::GET, L"http://device/status", 1000, L"operator", c.password,
                                               WebServiceAuthType::BASIC, headers, true, true, false, 0, nullptr);
      EXPECT_FALSE(result.success);
      EXPECT_EQ(result.agentErrorCode, c.expected);
      EXPECT_STREQ(result.errorMessage, AgentErrorCodeToText(c.expected));
      EXPECT_EQ(log.count(L"s3cret-pw"), 0u);
      EXPECT_EQ(log.contains(L"refused: the link is not encrypted"), c.expected == ERR_ENCRYPTION_REQUIRED) << log.dump();
   }
   uint32_t channelId = 0;
   // The remote was never connected, so this error instead of a broken connection shows that the
   // link is checked before anything is sent.
   EXPECT_EQ(remote->openSSHChannel(Address(L"10.0.0.1"), 22, L"admin", L"s3cret-pw", 0, "vt100", 80, 24, nullptr, &channelId),
             ERR_ENCRYPTION_REQUIRED);
}

namespace
{
// What a client session with TCP proxy channels would hear.
class RecordingTcpProxy : public TcpProxyCallback
{
 public:
   // Each call becomes one text line: 5 bytes on channel 17 give "17:hello", and a close with the
   // error flag, carrying no data, gives "17::error".
   void onTcpProxyData(AgentConnectionEx *, uint32_t channelId, const void *data, size_t size, bool errorIndicator) override
   {
      std::lock_guard<std::mutex> guard(lock);
      lines.push_back(std::to_string(channelId) + ":" + std::string(static_cast<const char *>(data), size) +
                      (errorIndicator ? ":error" : ""));
   }
   void onTcpProxyAgentDisconnect(AgentConnectionEx *) override { disconnected = true; }
   // Returns a copy made under the lock, so the test can compare it while callbacks may still
   // append lines.
   std::vector<std::string> snapshot()
   {
      std::lock_guard<std::mutex> guard(lock);
      return lines;
   }

   std::mutex lock;
   std::vector<std::string> lines;
   std::atomic<bool> disconnected{false};
};
} // namespace

TEST_F(AgentConnectionExTest, TcpProxyDataAndTheAgentsDisconnectionReachTheRegisteredSession)
{
   auto session = connect(node->getId());
   ASSERT_NE(session, nullptr);
   RecordingTcpProxy proxy;
   // The connection is given a pointer to a local object, so the callback is reset to null before
   // that object goes out of scope.
   m_connections[0]->setTcpProxyCallback(&proxy);

   SendTcpProxyData(*session, 17, "hello", 5);
   PushTcpProxyClose(*session, 17, true);
   EXPECT_TRUE(WaitUntil([&] { return proxy.snapshot().size() == 2; }));
   EXPECT_EQ(proxy.snapshot(), (std::vector<std::string>{"17:hello", "17::error"}));

   session->close();
   EXPECT_TRUE(WaitUntil([&] { return proxy.disconnected.load(); }));
   m_connections[0]->setTcpProxyCallback(nullptr);
}

TEST_F(AgentConnectionExTest, AnAgentAskingForAnUnknownSshKeyIsToldSo)
{
   auto session = connect(node->getId());
   ASSERT_NE(session, nullptr);
   auto reply = session->pushAndWait(
       CMD_REQUEST_SSH_KEYS, [](OVCPMessage &msg) { msg.setField(VID_SSH_KEY_ID, static_cast<uint32_t>(3)); }, 3000);
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(ERR_INVALID_SSH_KEY));
}

// An Ed25519 key made by ssh-keygen, stored under the name.
uint32_t ImportTestSshKey(const wchar_t *name)
{
   // The process id keeps test processes running side by side apart. Older files are removed
   // first, because ssh-keygen asks before overwriting a key and would wait for an answer.
   std::string path = "/tmp/ovsshkey-" + std::to_string(getpid());
   EXPECT_EQ(std::system(("rm -f " + path + "* && ssh-keygen -q -t ed25519 -N '' -f " + path + " >/dev/null").c_str()), 0);
   std::ifstream file(path);
   std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
   // The wildcard removes the public key file along with the private one, once the text has been
   // read into memory.
   std::system(("rm -f " + path + "*").c_str());
   uint32_t id = 0;
   // Id 0 asks for a new key, whose id comes back through the last argument. EXPECT is used
   // because ASSERT cannot be used in a function that returns a value.
   EXPECT_EQ(CreateOrEditSshKey(0, name, text.c_str(), &id), static_cast<uint32_t>(RCC_SUCCESS));
   return id;
}

TEST_F(AgentConnectionExTest, SshKeysGoOnlyToTheAgentOfANodeUsingThemOverAConfidentialLink)
{
   if (g_mainThreadPool == nullptr)
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   ASSERT_TRUE(InitIdTable());
   uint32_t ownKey = ImportTestSshKey(L"own");
   uint32_t otherKey = ImportTestSshKey(L"other");
   node->setSshKeyId(ownKey);
   // The second key exists and is in use by another node, so refusing it is a matter of access and
   // not the error for an unknown key.
   auto otherNode = Insert(std::make_shared<TestNode>(L"other-node", InetAddress::parse(L"10.9.9.10"), 0));
   otherNode->setSshKeyId(otherKey);

   auto direct = connect(node->getId());
   ASSERT_NE(direct, nullptr);
   auto proxied = connectThroughProxy(node->getId());
   ASSERT_NE(proxied, nullptr);
   // The second and third rows each change one thing from the first: whose key is asked for, or
   // the link it would travel over.
   struct
   {
      const char *name;
      std::shared_ptr<TestAgentSession> session;
      uint32_t keyId;
      uint32_t rcc;
   } cases[] = {
       {"own key over loopback", direct, ownKey, ERR_SUCCESS},
       {"another node's key", direct, otherKey, ERR_ACCESS_DENIED},
       {"own key through a proxy that can read the link", proxied, ownKey, ERR_ACCESS_DENIED},
   };
   for (const auto &c : cases)
   {
      auto reply = c.session->pushAndWait(
          CMD_REQUEST_SSH_KEYS, [&c](OVCPMessage &msg) { msg.setField(VID_SSH_KEY_ID, c.keyId); }, 3000);
      ASSERT_NE(reply, nullptr) << c.name;
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), c.rcc) << c.name;
      // Besides the result code, a refused reply must not carry the private key field at all.
      EXPECT_EQ(reply->isFieldExist(VID_PRIVATE_KEY), c.rcc == ERR_SUCCESS) << c.name;
   }
}

TEST_F(AgentConnectionExTest, PoliciesAreDeployedAndRemovedWithTheirTypeInEitherFormat)
{
   auto session = connect(node->getId());
   ASSERT_NE(session, nullptr);
   OVCPMessage policy;
   policy.setField(VID_NAME, L"agent settings");
   // The code comes from the agent's reply, since the message is found among those it received.
   // The call also sets the command code on the caller's own message.
   EXPECT_EQ(m_connections[0]->deployPolicy(&policy), static_cast<uint32_t>(ERR_MALFORMED_COMMAND)) << "a policy without a body is refused";
   EXPECT_EQ(policy.getCode(), CMD_DEPLOY_AGENT_POLICY);
   ASSERT_NE(agent.lastReceived(CMD_DEPLOY_AGENT_POLICY), nullptr);
   wchar_t name[64];
   EXPECT_STREQ(agent.lastReceived(CMD_DEPLOY_AGENT_POLICY)->getFieldAsString(VID_NAME, name, 64), L"agent settings");

   uint8_t installed[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
   // The new format sends the type as text, the old one as a number, here 1 or 2. A null type, or
   // one without a number in the old format such as FileDelivery, leaves the field out.
   struct
   {
      const wchar_t *type;
      bool newTypeFormat;
      int fieldType; // -1: absent
      const wchar_t *text;
      int32_t code;
   } cases[] = {
       {L"FileDelivery", true, OVCP_DT_STRING, L"FileDelivery", 0},
       {nullptr, true, -1, nullptr, 0},
       {L"AgentConfig", false, OVCP_DT_INT32, nullptr, 1},
       {L"LogParserConfig", false, OVCP_DT_INT32, nullptr, 2},
       {L"FileDelivery", false, -1, nullptr, 0},
   };
   for (size_t i = 0; i < std::size(cases); i++)
   {
      const auto &c = cases[i];
      EXPECT_EQ(m_connections[0]->uninstallPolicy(uuid(installed), c.type, c.newTypeFormat), static_cast<uint32_t>(ERR_SUCCESS));
      std::shared_ptr<OVCPMessage> sent = agent.lastReceived(CMD_UNINSTALL_AGENT_POLICY);
      ASSERT_NE(sent, nullptr);
      EXPECT_EQ(sent->getFieldAsGUID(VID_GUID), uuid(installed));
      int fieldType = sent->getFieldType(VID_POLICY_TYPE);
      if (c.fieldType == OVCP_DT_STRING)
      {
         // Either string encoding is accepted, because only the text matters here.
         EXPECT_TRUE((fieldType == OVCP_DT_STRING) || (fieldType == OVCP_DT_UTF8_STRING)) << "case " << i;
         wchar_t type[64];
         EXPECT_STREQ(sent->getFieldAsString(VID_POLICY_TYPE, type, 64), c.text) << "case " << i;
         continue;
      }
      EXPECT_EQ(fieldType, c.fieldType) << "case " << i;
      if (c.fieldType == OVCP_DT_INT32)
         EXPECT_EQ(sent->getFieldAsInt32(VID_POLICY_TYPE), c.code) << "case " << i;
   }
}

TEST_F(AgentConnectionExTest, TheLinksSecretsNeverReachTheLog)
{
   agent.config().secret = "link-secret";
   // The target port is the test agent's own, so one agent serves as both proxy and target.
   agent.config().options["proxyTargetPort"] = std::to_string(agent.port());
   LogCapture log(9);
   auto direct = std::make_shared<AgentConnectionEx>(node->getId(), Address(L"127.0.0.1"), agent.port(), L"link-secret", false);
   // Both connections must succeed with the shared secret, otherwise its absence from the log
   // would prove little.
   EXPECT_TRUE(direct->connect());
   auto proxied = std::make_shared<AgentConnectionEx>(node->getId(), NODE_ADDRESS, 4700, L"link-secret", false);
   proxied->setProxy(Address(L"127.0.0.1"), agent.port(), L"link-secret");
   EXPECT_TRUE(proxied->connect());
   direct->disconnect();
   proxied->disconnect();
   // An empty capture would pass the next check without showing anything, so some output is
   // required first.
   EXPECT_GT(log.messages().size(), 0u);
   EXPECT_EQ(log.count(L"link-secret"), 0u) << log.dump();
}

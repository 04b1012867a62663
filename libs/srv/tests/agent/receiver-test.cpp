// What the receiver does with each message the agent sends on its own, and
// how it ends when the agent goes away or sends what cannot be read.
#include "agent-test-fixture.h"
#include "compressed-frames.h"
#include "peak-memory.h"
#include "test-agent-events.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// A message no dispatch rule knows: the connection's own to take or leave.
const uint16_t CMD_CUSTOM_TEST_MESSAGE = 0x7F02;
// The largest message the server's end of a link reads.
const uint32_t AGENT_LINK_MAX_MESSAGE_SIZE = 268435456;

struct HookCall
{
   std::string hook;
   uint32_t id;
};

// Records every hook call; bulk collected data can be held until released.
class RecordingConnection : public AgentConnection
{
   std::mutex m_lock;
   std::condition_variable m_changed;
   std::vector<HookCall> m_calls;
   bool m_holdBulk = false;
   int m_disconnects = 0;
   std::atomic<uint64_t> m_bytesSent{0};
   std::atomic<uint64_t> m_bytesReceived{0};

   void record(const char *hook, uint32_t id)
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_calls.push_back({hook, id});
      m_changed.notify_all();
   }

 protected:
   void onTrap(OVCPMessage *msg) override { record("onTrap", msg->getId()); }
   void onSyslogMessage(const OVCPMessage &msg) override { record("onSyslogMessage", msg.getId()); }
   void onWindowsEvent(const OVCPMessage &msg) override { record("onWindowsEvent", msg.getId()); }
   void onDataPush(OVCPMessage *msg) override { record("onDataPush", msg->getId()); }
   void onFileMonitoringData(OVCPMessage *msg) override { record("onFileMonitoringData", msg->getId()); }
   void onSnmpTrap(OVCPMessage *msg) override { record("onSnmpTrap", msg->getId()); }
   void onNotify(OVCPMessage *msg) override { record("onNotify", msg->getId()); }
   void onDisconnect() override
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_disconnects++;
      m_changed.notify_all();
   }
   uint32_t processCollectedData(OVCPMessage *msg) override
   {
      record("processCollectedData", msg->getId());
      return ERR_UNKNOWN_METRIC;
   }
   uint32_t processBulkCollectedData(OVCPMessage *request, OVCPMessage *response) override
   {
      record("processBulkCollectedData", request->getId());
      std::unique_lock<std::mutex> lock(m_lock);
      m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return !m_holdBulk; });
      response->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(7));
      return ERR_SUCCESS;
   }
   void getSshKeys(OVCPMessage *request, OVCPMessage *response) override
   {
      record("getSshKeys", request->getId());
      response->setField(VID_RCC, static_cast<uint32_t>(ERR_SUCCESS));
   }
   bool processCustomMessage(OVCPMessage *msg) override
   {
      record("processCustomMessage", msg->getId());
      return msg->getFieldAsBoolean(VID_ENABLED);
   }
   void onFileDownload(bool success) override
   {
      record(success ? "onFileDownload success" : "onFileDownload failure", 0);
      AgentConnection::onFileDownload(success);
   }
   void onBytesSent(uint64_t bytes) override { m_bytesSent += bytes; }
   void onBytesReceived(uint64_t bytes) override { m_bytesReceived += bytes; }
   void processTcpProxyData(uint32_t channelId, const void *data, size_t size, bool errorIndicator) override
   {
      std::string text = (data != nullptr) ? std::string(static_cast<const char *>(data), size) : std::string("(closed)");
      record(("processTcpProxyData " + text + (errorIndicator ? " error" : "")).c_str(), channelId);
   }

 public:
   using AgentConnection::AgentConnection;

   uint64_t bytesSent() const { return m_bytesSent; }
   uint64_t bytesReceived() const { return m_bytesReceived; }
   void setReceiverTimeout(uint32_t timeoutMs) { m_receiverTimeout = timeoutMs; }
   void setUploadInProgress(bool inProgress) { m_fileUploadInProgress = inProgress; }

   std::vector<HookCall> calls()
   {
      std::lock_guard<std::mutex> lock(m_lock);
      return m_calls;
   }
   bool waitForCalls(size_t count, uint32_t timeoutMs = 5000)
   {
      std::unique_lock<std::mutex> lock(m_lock);
      return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_calls.size() >= count; });
   }
   void holdBulk(bool hold)
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_holdBulk = hold;
      m_changed.notify_all();
   }
   int waitForDisconnects(uint32_t timeoutMs = 5000)
   {
      std::unique_lock<std::mutex> lock(m_lock);
      m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_disconnects > 0; });
      return m_disconnects;
   }
   int disconnects()
   {
      std::lock_guard<std::mutex> lock(m_lock);
      return m_disconnects;
   }
};

class AgentReceiverTest : public AgentLinkTest
{
 protected:
   std::shared_ptr<RecordingConnection> connectRecording(int policy = 0)
   {
      startAgent();
      auto connection = connectToAgent<RecordingConnection>(nullptr, policy);
      EXPECT_TRUE(connection->isConnected());
      return connection;
   }

   // The agent's keep-alive is answered on the connection's posting queue,
   // after everything the receiver read before it was dispatched.
   static void expectKeepAliveAnswered(TestAgentSession &session)
   {
      uint32_t id = session.push(CMD_KEEPALIVE);
      std::unique_ptr<OVCPMessage> reply = session.waitForMessage(CMD_REQUEST_COMPLETED, id, 5000);
      ASSERT_NE(reply, nullptr) << "keep-alive answered";
      EXPECT_EQ(reply->getId(), id);
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), ERR_SUCCESS);
   }
};

struct PushCase
{
   uint16_t code;
   const char *hook;
};
const PushCase HOOK_PUSHES[] = {
   {CMD_NOTIFY, "onNotify"},
   {CMD_TRAP, "onTrap"},
   {CMD_SYSLOG_RECORDS, "onSyslogMessage"},
   {CMD_PUSH_DCI_DATA, "onDataPush"},
   {CMD_WINDOWS_EVENT, "onWindowsEvent"},
   {CMD_SNMP_TRAP, "onSnmpTrap"},
   {CMD_FILE_MONITORING, "onFileMonitoringData"},
};
}

TEST_F(AgentReceiverTest, EveryUnsolicitedMessageReachesItsHook)
{
   auto connection = connectRecording(3);
   std::shared_ptr<TestAgentSession> session = agent.lastSession();
   ASSERT_TRUE(session->isEncrypted());

   std::map<uint32_t, std::string> expected;
   for (const PushCase &c : HOOK_PUSHES)
      expected[session->push(c.code)] = c.hook;
   uint32_t secondTrap = session->push(CMD_TRAP);
   expected[secondTrap] = "onTrap";
   ASSERT_TRUE(connection->waitForCalls(expected.size()));

   std::vector<HookCall> calls = connection->calls();
   EXPECT_EQ(calls.size(), expected.size());
   uint32_t lastTrap = 0;
   for (const HookCall &call : calls)
   {
      EXPECT_EQ(call.hook, expected[call.id]) << "message " << call.id;
      if (call.hook == "onTrap")
      {
         EXPECT_GT(call.id, lastTrap) << "traps are handled in arrival order";
         lastTrap = call.id;
      }
   }
   EXPECT_EQ(lastTrap, secondTrap);
   expectKeepAliveAnswered(*session);
}

TEST_F(AgentReceiverTest, AgentRequestsAreAnswered)
{
   auto connection = connectRecording();
   std::shared_ptr<TestAgentSession> session = agent.lastSession();

   struct Case
   {
      const char *name;
      uint16_t code;
      bool bulk;
      uint32_t rcc;
   };
   const Case cases[] = {
      {"collected data", CMD_DCI_DATA, false, ERR_UNKNOWN_METRIC},
      {"bulk collected data", CMD_DCI_DATA, true, ERR_SUCCESS},
      {"SSH keys", CMD_REQUEST_SSH_KEYS, false, ERR_SUCCESS},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      std::unique_ptr<OVCPMessage> reply =
         session->pushAndWait(c.code, [&](OVCPMessage &msg) { msg.setField(VID_BULK_RECONCILIATION, c.bulk); }, 5000);
      ASSERT_NE(reply, nullptr);
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), c.rcc);
   }
}

TEST_F(AgentReceiverTest, SecondBulkWhileOneRunsIsBusy)
{
   auto connection = connectRecording();
   std::shared_ptr<TestAgentSession> session = agent.lastSession();
   connection->holdBulk(true);
   auto bulk = [](OVCPMessage &msg) { msg.setField(VID_BULK_RECONCILIATION, true); };
   uint32_t first = session->push(CMD_DCI_DATA, bulk);
   ASSERT_TRUE(connection->waitForCalls(1));

   std::unique_ptr<OVCPMessage> busy = session->pushAndWait(CMD_DCI_DATA, bulk, 5000);
   ASSERT_NE(busy, nullptr);
   EXPECT_EQ(busy->getFieldAsUInt32(VID_RCC), ERR_RESOURCE_BUSY);

   connection->holdBulk(false);
   std::unique_ptr<OVCPMessage> done = session->waitForMessage(CMD_REQUEST_COMPLETED, first, 5000);
   ASSERT_NE(done, nullptr);
   EXPECT_EQ(done->getFieldAsUInt32(VID_RCC), ERR_SUCCESS);
   EXPECT_EQ(done->getFieldAsUInt32(VID_NUM_ELEMENTS), 7u) << "the bulk processor fills the reply";

   std::unique_ptr<OVCPMessage> again = session->pushAndWait(CMD_DCI_DATA, bulk, 5000);
   ASSERT_NE(again, nullptr);
   EXPECT_EQ(again->getFieldAsUInt32(VID_RCC), ERR_SUCCESS) << "bulk processing is free again";
}

TEST_F(AgentReceiverTest, WithoutAPoolHooksAreDroppedAndRequestsRefused)
{
   auto connection = connectRecording();
   std::shared_ptr<TestAgentSession> session = agent.lastSession();
   ThreadPool *pool = g_agentConnectionThreadPool;
   g_agentConnectionThreadPool = nullptr;

   for (const PushCase &c : HOOK_PUSHES)
      session->push(c.code);
   for (uint16_t code : {CMD_DCI_DATA, CMD_REQUEST_SSH_KEYS})
   {
      std::unique_ptr<OVCPMessage> reply = session->pushAndWait(code, {}, 5000);
      ASSERT_NE(reply, nullptr);
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), ERR_INTERNAL_ERROR);
   }
   expectKeepAliveAnswered(*session);
   EXPECT_TRUE(connection->calls().empty()) << "no hook ran";
   g_agentConnectionThreadPool = pool;
}

TEST_F(AgentReceiverTest, ChannelDataAndCustomMessages)
{
   auto connection = connectRecording();
   std::shared_ptr<TestAgentSession> session = agent.lastSession();

   SendTcpProxyData(*session, 41, "hello", 5);
   PushTcpProxyClose(*session, 41, true);
   uint32_t handled = session->push(CMD_CUSTOM_TEST_MESSAGE, [](OVCPMessage &msg) { msg.setField(VID_ENABLED, true); });
   uint32_t unclaimed = session->push(CMD_CUSTOM_TEST_MESSAGE);
   ASSERT_TRUE(connection->waitForCalls(4));

   std::vector<HookCall> calls = connection->calls();
   EXPECT_EQ(calls[0].hook, "processTcpProxyData hello");
   EXPECT_EQ(calls[0].id, 41u);
   EXPECT_EQ(calls[1].hook, "processTcpProxyData (closed) error");
   EXPECT_EQ(calls[1].id, 41u);
   EXPECT_EQ(calls[2].id, handled);
   EXPECT_EQ(calls[3].id, unclaimed);
   EXPECT_EQ(connection->waitForMessage(CMD_CUSTOM_TEST_MESSAGE, handled, 0), nullptr) << "a taken custom message is gone";
   std::unique_ptr<OVCPMessage> queued(connection->waitForMessage(CMD_CUSTOM_TEST_MESSAGE, unclaimed, 1000));
   EXPECT_NE(queued, nullptr) << "a custom message nobody took waits for a requester";
}

TEST_F(AgentReceiverTest, AgentClosingEndsTheConnectionOnce)
{
   auto connection = connectRecording();
   agent.lastSession()->close();
   EXPECT_EQ(connection->waitForDisconnects(), 1);
   EXPECT_FALSE(connection->isConnected());
   EXPECT_EQ(connection->nop(), ERR_CONNECTION_BROKEN);
   EXPECT_TRUE(waitForDebugLine(L"Communication channel shutdown"));
   EXPECT_TRUE(waitForDebugLine(L"Receiver cleanup completed"));
   EXPECT_EQ(connection->disconnects(), 1) << "the receiver, now gone, reported the end once";
}

TEST_F(AgentReceiverTest, UnreadableMessages)
{
   struct Case
   {
      const char *name;
      int policy;
      std::function<void(TestAgentSession &)> send;
      bool connectionKept;
      const wchar_t *logLine;
   };
   const Case cases[] = {
      {"broken frame", 0,
       [](TestAgentSession &s)
       {
          uint8_t frame[16] = {0, 3, 0, 0, 0, 0, 0, 13}; // size 13: off the 8-byte grid
          s.sendBytes(frame, sizeof(frame));
       },
       false, L"Message receiving error (protocol error)"},
      {"oversized frame", 0, [](TestAgentSession &s) { s.sendOversizedFrameHeader(); }, false,
       L"Message receiving error (message too large)"},
      {"plain message on an encrypted link", 3,
       [](TestAgentSession &s)
       {
          OVCPMessage msg(CMD_TRAP, 5);
          OVCP_MESSAGE *raw = msg.serialize();
          s.sendBytes(raw, ntohl(raw->size));
          MemFree(raw);
       },
       true, L"Unable to decrypt received message"},
   };
   startAgent();
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      auto connection = connectToAgent<RecordingConnection>(nullptr, c.policy);
      ASSERT_TRUE(connection->isConnected());
      std::shared_ptr<TestAgentSession> session = agent.lastSession();
      c.send(*session);
      if (c.connectionKept)
      {
         expectKeepAliveAnswered(*session);
         EXPECT_TRUE(connection->isConnected());
         EXPECT_EQ(connection->nop(), ERR_SUCCESS);
         EXPECT_TRUE(connection->calls().empty()) << "the refused message reached no hook";
      }
      else
      {
         EXPECT_EQ(connection->waitForDisconnects(), 1);
         EXPECT_FALSE(connection->isConnected());
      }
      EXPECT_TRUE(waitForDebugLine(c.logLine));
   }
}

// An agent compresses once the server allowed it to: a link that allows
// compression takes compressed messages no larger than its largest message,
// one that does not ends at the first, and neither inflates what it refuses.
TEST_F(AgentReceiverTest, CompressedMessagesOnlyWhereTheLinkAllowsThem)
{
   OVCPMessage trap(CMD_TRAP, 0);
   trap.setField(VID_MESSAGE, std::wstring(20000, L't').c_str());
   std::vector<uint8_t> compressedTrap = CompressedWire(trap);
   ASSERT_NE(ntohs(reinterpret_cast<OVCP_MESSAGE *>(compressedTrap.data())->flags) & MF_COMPRESSED, 0);
   // 256 MiB in some 256 KiB, declaring a field area just beyond the link's largest message.
   std::vector<uint8_t> bomb = CompressedZerosFrame(CMD_TRAP, 256 << 20, AGENT_LINK_MAX_MESSAGE_SIZE);
   struct Case
   {
      const char *name;
      bool allowCompression;
      const std::vector<uint8_t> &frame;
      bool taken;
   };
   const Case cases[] = {
       {"a compressed message, compression allowed", true, compressedTrap, true},
       {"beyond the largest message, compression allowed", true, bomb, false},
       {"a compressed message, compression not allowed", false, compressedTrap, false},
       {"a bomb, compression not allowed", false, bomb, false},
   };
   startAgent();
   ResetPeakResidentMemory();
   size_t peakBefore = PeakResidentMemory();
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      auto connection = createConnection<RecordingConnection>(nullptr, 0, 0, c.allowCompression);
      ASSERT_TRUE(connection->connect(serverKey()));
      std::shared_ptr<TestAgentSession> session = agent.lastSession();
      std::vector<uint8_t> frame = c.frame;
      ASSERT_TRUE(session->sendRaw(reinterpret_cast<OVCP_MESSAGE *>(frame.data())));
      if (c.taken)
      {
         ASSERT_TRUE(connection->waitForCalls(1));
         EXPECT_EQ(connection->calls().front().hook, "onTrap");
         EXPECT_TRUE(connection->isConnected());
      }
      else
      {
         EXPECT_EQ(connection->waitForDisconnects(), 1);
         EXPECT_TRUE(connection->calls().empty());
      }
   }
   size_t growth = PeakResidentMemory() - peakBefore;
   EXPECT_LT(growth, static_cast<size_t>(96) << 20) << "peak memory grew by " << (growth >> 20) << " MiB";
}

TEST_F(AgentReceiverTest, SilentAgentEndsTheLinkUnlessAnUploadRuns)
{
   startAgent();
   auto connection = createConnection<RecordingConnection>();
   connection->setReceiverTimeout(200);
   ASSERT_TRUE(connection->connect(serverKey()));
   connection->setUploadInProgress(true);
   std::this_thread::sleep_for(std::chrono::milliseconds(700));
   EXPECT_TRUE(connection->isConnected()) << "an agent taking in an upload may stay silent";
   EXPECT_EQ(connection->disconnects(), 0);

   connection->setUploadInProgress(false);
   EXPECT_EQ(connection->waitForDisconnects(), 1);
   EXPECT_FALSE(connection->isConnected());
   EXPECT_TRUE(waitForDebugLine(L"Channel poll error (1)"));
}

TEST_F(AgentReceiverTest, FileDataWithoutItsDownloadIsDroppedAndBytesAreCounted)
{
   auto connection = connectRecording();
   std::shared_ptr<TestAgentSession> session = agent.lastSession();
   uint64_t receivedBefore = connection->bytesReceived();
   uint64_t sentBefore = connection->bytesSent();
   ASSERT_GT(receivedBefore, 0u);
   ASSERT_GT(sentBefore, 0u);

   for (uint16_t code : {CMD_FILE_DATA, CMD_ABORT_FILE_TRANSFER})
   {
      OVCP_MESSAGE *data = CreateRawOVCPMessage(code, 77, MF_END_OF_FILE, "chunk", 5);
      session->sendRaw(data);
      MemFree(data);
   }
   expectKeepAliveAnswered(*session);
   EXPECT_TRUE(connection->isConnected());
   EXPECT_EQ(connection->waitForMessage(CMD_FILE_DATA, 77, 0), nullptr) << "file data is never queued as a reply";
   // Two 24-byte data messages and the 16-byte keep-alive came in; its
   // 16-byte answer went out (counted just after it left).
   EXPECT_EQ(connection->bytesReceived() - receivedBefore, 24u + 24u + 16u);
   for (int waited = 0; waited < 2000 && connection->bytesSent() == sentBefore; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   EXPECT_EQ(connection->bytesSent() - sentBefore, 16u);
}

TEST_F(AgentReceiverTest, AgentClosingEndsARunningDownload)
{
   char root[] = "/tmp/agent-receiver-test.XXXXXX";
   std::string folder = mkdtemp(root);
   std::ofstream(folder + "/stall.bin", std::ios::binary) << std::string(200000, 'x');
   agentConfig().fileRoot = folder;
   agentConfig().options["download-stall"] = "stall.bin";
   auto connection = connectRecording();
   std::shared_ptr<TestAgentSession> session = agent.lastSession();

   std::wstring remote = std::wstring(folder.begin(), folder.end()) + L"/stall.bin";
   std::wstring local = std::wstring(folder.begin(), folder.end()) + L"/copy.bin";
   auto download = std::async(std::launch::async, [&] { return connection->downloadFile(remote.c_str(), local.c_str()); });
   ASSERT_TRUE(agent.waitForReceived(CMD_GET_AGENT_FILE, 5000));
   session->close();

   ASSERT_EQ(download.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the download does not wait for its time-out";
   EXPECT_NE(download.get(), ERR_SUCCESS);
   EXPECT_EQ(connection->waitForDisconnects(), 1);
   std::vector<HookCall> calls = connection->calls();
   EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const HookCall &c) { return c.hook == "onFileDownload failure"; }), 1);
   EXPECT_FALSE(std::filesystem::exists(folder + "/copy.bin")) << "the partial file is removed";
   std::filesystem::remove_all(folder);
}

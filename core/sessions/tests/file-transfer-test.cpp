// Client file transfers with real peers: the test client sends its chunks
// over a socket to a session of the system user, which writes them into
// the server's file store or relays them to the test agent on 127.0.0.1
// (through a cache file when the agent's queue is full); uploads go idle
// under a test clock; aborts and a session that ends mid-transfer leave no
// file behind.
#include "connected-session.h"
#include "core-db-environment.h"
#include "file-chunks.h"
#include "ovcp-test-client.h"
#include "process-agent-pool.h"
#include "recording-client-session.h"
#include "test-agent.h"
#include "test-listener.h"

#include <ovcore-comm-server-download.h>
#include <ovcore-kernel-server-key.h>

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovdirs.h>
#include <ovrcc.h>
#include <ovshutdown.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace
{
constexpr size_t CHUNK_SIZE = 1000;

std::string ReadFile(const std::string &path)
{
   std::ifstream file(path, std::ios::binary);
   std::stringstream text;
   text << file.rdbuf();
   return text.str();
}

bool FileExists(const std::string &path)
{
   struct stat st;
   return stat(path.c_str(), &st) == 0;
}

std::string Content(size_t size)
{
   std::string content(size, 0);
   for (size_t i = 0; i < size; i++)
      content[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
   return content;
}

// Holds a key of the "CLIENT" pool until released, as an agent that takes
// nothing would hold its transfer's queue.
class KeyBlocker
{
 public:
   explicit KeyBlocker(const wchar_t *key)
   {
      ThreadPoolExecuteSerialized(g_clientThreadPool, key,
                                  [this]()
                                  {
                                     std::unique_lock<std::mutex> lock(m_lock);
                                     m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
                                  });
   }
   ~KeyBlocker() { release(); }
   void release()
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_released = true;
      m_changed.notify_all();
   }

 private:
   std::mutex m_lock;
   std::condition_variable m_changed;
   bool m_released = false;
};

class FileTransferTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      signal(SIGPIPE, SIG_IGN);
      s_dataFolder = "/tmp/ovsession-transfer-" + std::to_string(getpid());
      ASSERT_EQ(system(("rm -rf " + s_dataFolder + " && mkdir -p " + s_dataFolder + "/agent").c_str()), 0);
      SetOrvaneDataDirectory(std::wstring(s_dataFolder.begin(), s_dataFolder.end()).c_str());
      g_agentConnectionThreadPool = ProcessAgentPool();
      if (g_serverKey == nullptr)
         g_serverKey = RSAGenerateKey(2048);
      s_listener = StartTestClientListener(16);
   }
   static void TearDownTestSuite()
   {
      InitiateProcessShutdown();
      ThreadJoin(s_listener);
      SetOrvaneDataDirectory(nullptr);
      system(("rm -rf " + s_dataFolder).c_str());
   }
   void TearDown() override
   {
      m_relaySession.reset();
      if (m_connection != nullptr)
         m_connection->disconnect();
      agent.stop();
   }

   static std::string storePath(const char *folder, const char *name) { return s_dataFolder + "/" + folder + "/" + name; }
   // Uploads still receiving into a staging file of the store.
   static size_t stagedUploads()
   {
      std::error_code error;
      size_t count = 0;
      for (auto it = std::filesystem::directory_iterator(s_dataFolder + "/files", error); !error && (it != std::filesystem::directory_iterator());
           ++it)
         count += (it->path().filename().string().rfind(".upload-", 0) == 0) ? 1 : 0;
      return count;
   }
   static std::string cachePath(session_id_t sessionId, uint32_t requestId)
   {
      return s_dataFolder + "/FT_" + std::to_string(sessionId) + "_" + std::to_string(requestId);
   }
   static std::wstring transferKey(session_id_t sessionId, uint32_t requestId)
   {
      return L"FT_" + std::to_wstring(sessionId) + L"_" + std::to_wstring(requestId);
   }
   static bool fileTransfersIdle(session_id_t sessionId)
   {
      return ThreadPoolGetSerializedRequestCount(g_clientThreadPool, (L"FT_" + std::to_wstring(sessionId)).c_str()) == 0;
   }

   // The test agent, having accepted an upload of the name under the request id.
   std::shared_ptr<AgentConnection> agentAcceptingUpload(uint32_t requestId, const wchar_t *name)
   {
      agent.config().fileRoot = s_dataFolder + "/agent";
      EXPECT_TRUE(agent.start());
      m_connection = std::make_shared<AgentConnection>(InetAddress::LOOPBACK, agent.port(), nullptr, true);
      EXPECT_TRUE(m_connection->connect());
      OVCPMessage announcement(CMD_TRANSFER_FILE, requestId);
      announcement.setField(VID_FILE_NAME, name);
      EXPECT_TRUE(m_connection->sendMessage(&announcement));
      EXPECT_EQ(m_connection->waitForRCC(requestId, 5000), static_cast<uint32_t>(ERR_SUCCESS));
      return m_connection;
   }

   // CMD_UPLOAD_FILE on a session without a socket; true when accepted.
   static bool startUpload(RecordingClientSession &session, uint32_t requestId, const wchar_t *name, bool mib = false)
   {
      session.enterState(true, true);
      auto request = new OVCPMessage(CMD_UPLOAD_FILE, requestId);
      request->setField(VID_FILE_NAME, name);
      request->setField(VID_MIB_FILE, mib);
      session.dispatch(request);
      return session.onlyResult() == RCC_SUCCESS;
   }

   // The relay session's client, connected, with a transfer to the test
   // agent under a request id of the client's (0 when it could not start).
   uint32_t startRelay(const wchar_t *name, bool reportProgress)
   {
      m_relaySession = std::make_unique<ConnectedSession>(client);
      if (!m_relaySession->connected())
         return 0;
      uint32_t requestId = client.newRequestId();
      (*m_relaySession)->registerAgentFileTransfer(requestId, agentAcceptingUpload(requestId, name), reportProgress);
      return requestId;
   }

   ConnectedSession &relaySession() { return *m_relaySession; }

   // Sends the content in chunks; the last one ends the file when asked.
   static void sendChunks(OVCPTestClient &client, uint32_t requestId, const std::string &content, bool endOfFile)
   {
      for (size_t offset = 0; offset < content.size(); offset += CHUNK_SIZE)
      {
         bool last = endOfFile && (offset + CHUNK_SIZE >= content.size());
         ASSERT_TRUE(client.send(*FileChunk(requestId, content.substr(offset, CHUNK_SIZE), last)));
      }
   }

   // The reply that ends the relay (MF_END_OF_SEQUENCE), after any progress replies.
   static std::unique_ptr<OVCPMessage> finalReply(OVCPTestClient &client, uint32_t requestId)
   {
      for (;;)
      {
         std::unique_ptr<OVCPMessage> reply = client.waitForReply(requestId);
         if ((reply == nullptr) || reply->isEndOfSequence())
            return reply;
      }
   }

   static std::string s_dataFolder;
   static THREAD s_listener;
   TestAgent agent;
   OVCPTestClient client;
   std::shared_ptr<AgentConnection> m_connection;
   std::unique_ptr<ConnectedSession> m_relaySession;
};

std::string FileTransferTest::s_dataFolder;
THREAD FileTransferTest::s_listener = INVALID_THREAD_HANDLE;

TEST_F(FileTransferTest, UploadIntoTheFileStoreArrivesInChunksAndTellsEverySession)
{
   ConnectedSession session(client);
   ASSERT_TRUE(session.connected());
   ASSERT_EQ(client.startEncryption(), static_cast<uint32_t>(RCC_SUCCESS));

   auto request = new OVCPMessage(CMD_UPLOAD_FILE, 0);
   request->setField(VID_FILE_NAME, L"../../escape/upload.bin");
   request->setField(VID_MODIFICATION_TIME, static_cast<int64_t>(1700000000));
   std::unique_ptr<OVCPMessage> reply = client.request(request);
   delete request;
   ASSERT_NE(reply, nullptr);
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   uint32_t requestId = reply->getId();

   std::string content = Content(5 * CHUNK_SIZE + 17);
   sendChunks(client, requestId, content, true);
   reply = client.waitForReply(requestId);
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   std::string path = storePath("files", "upload.bin");
   EXPECT_TRUE(ReadFile(path) == content) << "only the last part of the name is used";
   struct stat st;
   ASSERT_EQ(stat(path.c_str(), &st), 0);
   EXPECT_EQ(st.st_mtime, 1700000000) << "the time the client gave";

   std::unique_ptr<OVCPMessage> notice = client.waitForUnsolicited(CMD_NOTIFY, 5000);
   ASSERT_NE(notice, nullptr);
   EXPECT_EQ(notice->getFieldAsUInt32(VID_NOTIFICATION_CODE), static_cast<uint32_t>(NOTIFY_FILE_STORE_CHANGED));
   EXPECT_EQ(notice->getFieldAsUInt32(VID_NOTIFICATION_DATA), 0u);
}

TEST_F(FileTransferTest, UploadNamesAndRights)
{
   struct Case
   {
      const wchar_t *name;
      bool mib;
      const char *folder;
      const char *stored;
   } cases[] = {
       {L"plain.txt", false, "files", "plain.txt"},  {L"sub/dir/x.bin", false, "files", "x.bin"}, {L"CISCO.MIB", true, "mibs", "CISCO.mib"},
       {L"kept.mib", true, "mibs", "kept.mib"},       {L"IF-MIB", true, "mibs", "IF-MIB.mib"},      {L"..\\..\\w.mib", true, "mibs", "w.mib"},
   };
   uint32_t requestId = 100;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.stored);
      RecordingClientSession session(0);
      ASSERT_TRUE(startUpload(session, ++requestId, c.name, c.mib));
      ASSERT_EQ(session.audit().size(), 1u);
      EXPECT_EQ(session.audit()[0].text, std::wstring(L"Started upload of file \"") + c.name + L"\" to server");
      session.processFileTransferMessage(FileChunk(requestId, "abc", true).release());
      EXPECT_EQ(ReadFile(storePath(c.folder, c.stored)), "abc");
   }

   RecordingClientSession refused(7);
   EXPECT_FALSE(startUpload(refused, 1, L"denied.txt"));
   EXPECT_EQ(refused.onlyResult(), RCC_ACCESS_DENIED);
   ASSERT_EQ(refused.audit().size(), 1u);
   EXPECT_EQ(refused.audit()[0].text, L"Access denied on upload file to server");
   EXPECT_FALSE(refused.audit()[0].success);
   EXPECT_FALSE(FileExists(storePath("files", "denied.txt")));
}

// The housekeeper's pass takes its time from the test, so the 60 idle
// seconds pass without waiting for them.
TEST_F(FileTransferTest, UploadIdleFor60SecondsIsCancelledAndLeavesNoFile)
{
   RecordingClientSession session(0);
   ASSERT_TRUE(startUpload(session, 5, L"idle.bin"));
   session.processFileTransferMessage(FileChunk(5, "first part", false).release());
   std::string path = storePath("files", "idle.bin");
   ASSERT_EQ(stagedUploads(), 1u);

   session.runHousekeeper(time(nullptr) + 59);
   ASSERT_TRUE(WaitUntil([&] { return fileTransfersIdle(session.getId()); }));
   EXPECT_EQ(stagedUploads(), 1u) << "59 idle seconds are allowed";

   session.runHousekeeper(time(nullptr) + 61);
   ASSERT_TRUE(WaitUntil([&] { return fileTransfersIdle(session.getId()); }));
   EXPECT_EQ(stagedUploads(), 0u);
   EXPECT_FALSE(FileExists(path));
   session.clearSent();
   session.processFileTransferMessage(FileChunk(5, "late", true).release());
   EXPECT_TRUE(session.sent().empty()) << "the client hears nothing of the time-out, nor of a late chunk";
}

TEST_F(FileTransferTest, AbortedUploadLeavesNoFile)
{
   RecordingClientSession session(0);
   ASSERT_TRUE(startUpload(session, 6, L"aborted.bin"));
   session.processFileTransferMessage(FileChunk(6, "part", false).release());
   session.clearSent();
   session.processFileTransferMessage(AbortChunk(6).release());
   EXPECT_TRUE(session.sent().empty());
   EXPECT_FALSE(FileExists(storePath("files", "aborted.bin")));
}

// Each upload has a staging file of its own and replaces the stored file
// only once complete.
TEST_F(FileTransferTest, UploadsOfOneNameEachStoreTheirWholeFileAndAFailedOneKeepsTheStoredFile)
{
   std::string path = storePath("files", "shared.bin");
   RecordingClientSession first(0), second(0), aborted(0);
   ASSERT_TRUE(startUpload(first, 7, L"shared.bin"));
   ASSERT_TRUE(startUpload(second, 7, L"shared.bin"));
   first.processFileTransferMessage(FileChunk(7, "first upload-", false).release());
   second.processFileTransferMessage(FileChunk(7, "2nd", false).release());
   first.processFileTransferMessage(FileChunk(7, "done", true).release());
   EXPECT_EQ(ReadFile(path), "first upload-done");
   second.processFileTransferMessage(FileChunk(7, "!", true).release());
   EXPECT_EQ(ReadFile(path), "2nd!");

   ASSERT_TRUE(startUpload(aborted, 8, L"shared.bin"));
   aborted.processFileTransferMessage(FileChunk(8, "partial", false).release());
   aborted.processFileTransferMessage(AbortChunk(8).release());
   EXPECT_EQ(ReadFile(path), "2nd!") << "an aborted upload leaves the stored file";
   EXPECT_EQ(stagedUploads(), 0u);
}

TEST_F(FileTransferTest, RelayToAgentReportsProgressAndTheAgentsResult)
{
   uint32_t requestId = startRelay(L"relayed.bin", true);
   ASSERT_NE(requestId, 0u);

   // Chunks until the first progress report, which comes after 2 seconds.
   std::string sent;
   std::unique_ptr<OVCPMessage> progress;
   for (int i = 0; (i < 200) && (progress == nullptr); i++)
   {
      std::string chunk = Content(CHUNK_SIZE);
      ASSERT_TRUE(client.send(*FileChunk(requestId, chunk, false)));
      sent += chunk;
      progress = client.waitForReply(requestId, 50);
   }
   ASSERT_NE(progress, nullptr);
   EXPECT_EQ(progress->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_FALSE(progress->isEndOfSequence());
   EXPECT_GT(progress->getFieldAsUInt64(VID_FILE_SIZE), 0u);
   EXPECT_LE(progress->getFieldAsUInt64(VID_FILE_SIZE), sent.size());

   ASSERT_TRUE(client.send(*FileChunk(requestId, "tail", true)));
   sent += "tail";
   std::unique_ptr<OVCPMessage> reply = finalReply(client, requestId);
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(ReadFile(s_dataFolder + "/agent/relayed.bin") == sent);

   client.send(*FileChunk(requestId, "after the end", true));
   EXPECT_EQ(client.waitForReply(requestId, 300), nullptr) << "a chunk of no transfer is dropped without a reply";
}

TEST_F(FileTransferTest, RelaySwitchesToTheCacheBeyond32QueuedChunks)
{
   uint32_t requestId = startRelay(L"cached.bin", false);
   ASSERT_NE(requestId, 0u);

   std::wstring key = transferKey(relaySession()->getId(), requestId);
   std::string content = Content(40 * CHUNK_SIZE + 99);
   {
      KeyBlocker blocker(key.c_str());
      sendChunks(client, requestId, content, true);
      std::string cache = cachePath(relaySession()->getId(), requestId);
      ASSERT_TRUE(WaitUntil([&] { return FileExists(cache); }));
      ASSERT_TRUE(WaitUntil([&] { return fileTransfersIdle(relaySession()->getId()); }));
      EXPECT_EQ(ThreadPoolGetSerializedRequestCount(g_clientThreadPool, key.c_str()), 1 + 32 + 1)
          << "the blocker, 32 chunks and the draining task";
      struct stat st;
      ASSERT_EQ(stat(cache.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
   }

   std::unique_ptr<OVCPMessage> reply = finalReply(client, requestId);
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(ReadFile(s_dataFolder + "/agent/cached.bin") == content) << "every chunk, in order";
   EXPECT_FALSE(FileExists(cachePath(relaySession()->getId(), requestId)));
   EXPECT_FALSE(FileExists(cachePath(relaySession()->getId(), requestId) + ".out"));
}

TEST_F(FileTransferTest, SessionClosedMidRelayLeavesNoCacheFile)
{
   uint32_t requestId = startRelay(L"cut.bin", false);
   ASSERT_NE(requestId, 0u);
   session_id_t sessionId = relaySession()->getId();
   std::string cache = cachePath(sessionId, requestId);
   {
      KeyBlocker blocker(transferKey(sessionId, requestId).c_str());
      sendChunks(client, requestId, Content(40 * CHUNK_SIZE), false);
      ASSERT_TRUE(WaitUntil([&] { return FileExists(cache); }));
      ASSERT_TRUE(WaitUntil([&] { return fileTransfersIdle(sessionId); }));
      client.close();
   }
   ASSERT_TRUE(relaySession().waitForDeletion());
   EXPECT_FALSE(FileExists(cache));
   EXPECT_FALSE(FileExists(cache + ".out"));
   EXPECT_TRUE(agent.waitForReceived(CMD_ABORT_FILE_TRANSFER, 5000)) << "the agent drops its part of the file";
}

TEST_F(FileTransferTest, AbortOfARelayReachesTheAgent)
{
   uint32_t requestId = startRelay(L"dropped.bin", false);
   ASSERT_NE(requestId, 0u);
   sendChunks(client, requestId, Content(3 * CHUNK_SIZE), false);
   ASSERT_TRUE(client.send(*AbortChunk(requestId)));
   EXPECT_TRUE(agent.waitForReceived(CMD_ABORT_FILE_TRANSFER, 5000));
   EXPECT_EQ(agent.countReceived(CMD_FILE_DATA), 3u) << "the chunks before the abort went first";
   client.send(*FileChunk(requestId, "late", true));
   EXPECT_EQ(client.waitForReply(requestId, 300), nullptr);
}
// A client that stops sending would otherwise hold the agent's transfer for
// the life of the session.
TEST_F(FileTransferTest, RelayIdleFor60SecondsIsAbortedOnTheAgent)
{
   uint32_t requestId = startRelay(L"stalled.bin", false);
   ASSERT_NE(requestId, 0u);
   sendChunks(client, requestId, Content(2 * CHUNK_SIZE), false);
   ASSERT_TRUE(agent.waitForReceived(CMD_FILE_DATA, 5000));
   relaySession()->runHousekeeper(time(nullptr) + 59);
   ASSERT_TRUE(WaitUntil([&] { return fileTransfersIdle(relaySession()->getId()); }));
   relaySession()->runHousekeeper(time(nullptr) + 61);
   EXPECT_TRUE(agent.waitForReceived(CMD_ABORT_FILE_TRANSFER, 5000));
   EXPECT_EQ(agent.countReceived(CMD_ABORT_FILE_TRANSFER), 1u) << "59 idle seconds are allowed";
   client.send(*FileChunk(requestId, "late", true));
   EXPECT_EQ(client.waitForReply(requestId, 300), nullptr) << "the transfer is gone";
}
} // namespace

// Downloads from the test agent on 127.0.0.1 relayed to a recording client
// session: the whole file, its tail, a followed file registered as a file
// monitor, and the three messages of a file the agent cannot read.
#include "file-transfer-test-support.h"
#include "test-agent.h"

#include <ovcore-sessions-file-monitoring.h>
#include <ovcore-objects.h>
#include <ovcore-sessions-file-download.h>

#include <ovcp-codes.h>
#include <ovrcc.h>
#include <ovsrv-agent-errors.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
class FileDownloadTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      char folder[] = "/tmp/ov-file-download-XXXXXX";
      ASSERT_NE(mkdtemp(folder), nullptr);
      m_folder = folder;
      agent.config().fileRoot = m_folder;
      agent.config().options["chunk-size"] = "1500";
      ASSERT_TRUE(agent.start());
      node = Insert(std::make_shared<TransferNode>(L"web-1", Address(L"127.0.0.1"), 0));
      node->setStatusValue(STATUS_NORMAL);
      node->setAgentPort(agent.port());
      node->updateCapabilities(NC_IS_NATIVE_AGENT, true);
      for (int i = 0; i < 5000; i++)
         content += static_cast<char>('a' + i % 23);
      std::ofstream(m_folder + "/app.log", std::ios::binary) << content;
   }
   void TearDown() override
   {
      agent.stop();
      node.reset();
      ResetObjectStore();
      std::filesystem::remove_all(m_folder);
   }

   std::vector<SentMessage> download(const wchar_t *name, uint64_t maxSize, bool follow)
   {
      RecordingSession session(1);
      FileDownloadTask(node, &session, 42, name, false, maxSize, follow).run();
      EXPECT_EQ(session.getPendingRequests(), follow ? 1 : 0) << "a followed file's monitor keeps the session";
      FileMonitoringList::removeBySession(1);
      return session.sent();
   }

   static std::string Received(const std::vector<SentMessage> &sent)
   {
      std::string data;
      for (const SentMessage &m : sent)
      {
         EXPECT_EQ(m.id, 42u) << "every message carries the client's request id";
         if (m.code == CMD_FILE_DATA)
            data += m.data;
      }
      return data;
   }

   std::string m_folder;
   std::string content;
   TestAgent agent;
   std::shared_ptr<TransferNode> node;
};
} // namespace

TEST_F(FileDownloadTest, WholeFileTailAndFollowedFile)
{
   struct Case
   {
      const char *name;
      uint64_t maxSize;
      bool follow;
      int32_t offset;
      size_t received; // the last bytes of the file
   } cases[] = {
       {"whole", 0, false, 0, 5000},
       {"tail", 1000, false, -1000, 1000},
       {"tail as large as the file", 5000, false, 0, 5000},
       {"followed", 0, true, 0, 5000},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      std::vector<SentMessage> sent = download(L"app.log", c.maxSize, c.follow);
      ASSERT_GE(sent.size(), 3u);
      const SentMessage &first = sent.front();
      EXPECT_EQ(first.code, CMD_REQUEST_COMPLETED);
      EXPECT_EQ(first.fileSize, 5000u);
      EXPECT_EQ(first.name, FileDownloadTask::buildFileId(L"app.log", node->getId()).cstr());
      EXPECT_EQ(first.monitorId.isNull(), !c.follow);
      EXPECT_EQ(sent.back().code, CMD_REQUEST_COMPLETED);
      EXPECT_EQ(sent.back().rcc, static_cast<uint32_t>(RCC_SUCCESS));
      EXPECT_EQ(Received(sent), content.substr(content.size() - c.received));
      std::shared_ptr<OVCPMessage> request = agent.lastReceived(CMD_GET_AGENT_FILE);
      EXPECT_EQ(request->getFieldAsInt32(VID_FILE_OFFSET), c.offset);
      EXPECT_EQ(request->getFieldAsInt16(VID_FILE_FOLLOW), c.follow ? 1 : 0);
   }
}

// The agent already sends the file's changes: it is not asked again, but
// the second follower gets a monitor of its own.
TEST_F(FileDownloadTest, FollowingAFollowedFileAddsAMonitorOnly)
{
   RecordingSession session(1);
   String fileId = FileDownloadTask::buildFileId(L"app.log", node->getId());
   FileDownloadTask(node, &session, 42, L"app.log", false, 0, true).run();
   FileDownloadTask(node, &session, 42, L"app.log", false, 0, true).run();
   EXPECT_EQ(agent.lastReceived(CMD_GET_AGENT_FILE)->getFieldAsInt16(VID_FILE_FOLLOW), 0);
   EXPECT_EQ(session.getPendingRequests(), 2);
   std::vector<FileMonitorReceiver> receivers = FileMonitoringList::findClientsByAgentId(fileId);
   ASSERT_EQ(receivers.size(), 2u);
   EXPECT_NE(receivers[0].clientId(), receivers[1].clientId());
   receivers.clear();
   FileMonitoringList::removeBySession(1);
   EXPECT_EQ(session.getPendingRequests(), 0);
}

TEST_F(FileDownloadTest, UnreadableFileGivesReplyAbortAndResult)
{
   std::vector<SentMessage> sent = download(L"missing.log", 0, false);
   ASSERT_EQ(sent.size(), 3u);
   EXPECT_EQ(sent[0].code, CMD_REQUEST_COMPLETED);
   EXPECT_EQ(sent[0].fileSize, 0u);
   EXPECT_EQ(sent[1].code, CMD_ABORT_FILE_TRANSFER);
   EXPECT_EQ(sent[2].code, CMD_REQUEST_COMPLETED);
   EXPECT_EQ(sent[2].rcc, AgentErrorToRCC(ERR_FILE_STAT_FAILED));
   EXPECT_EQ(agent.countReceived(CMD_GET_AGENT_FILE), 0u);
}

TEST_F(FileDownloadTest, UnreachableAgentGivesAbortAndResult)
{
   node->setAgentPort(1);
   std::vector<SentMessage> sent = download(L"app.log", 0, false);
   ASSERT_EQ(sent.size(), 2u);
   EXPECT_EQ(sent[0].code, CMD_ABORT_FILE_TRANSFER);
   EXPECT_EQ(sent[1].rcc, AgentErrorToRCC(ERR_CONNECT_FAILED));
}

// The digest is of UTF-16LE code units, so a character outside the basic
// plane counts as its surrogate pair, as on a platform of 2-byte wide
// characters.
TEST(FileDownloadId, DigestOfUtf16NameAndNodeId)
{
   const wchar_t *name = L"/var/log/\u0416\u0443\u0440\u043D\u0430\u043B-\U0001F600.log";
   EXPECT_STREQ(FileDownloadTask::buildFileId(name, 17).cstr(), L"agent-file-6AC34ADC94A8F07D9FC5AD1E78D8A64B-17");
   EXPECT_TRUE(FileDownloadTask::buildFileId(name, 17).equals(FileDownloadTask::buildFileId(name, 17)));
   EXPECT_FALSE(FileDownloadTask::buildFileId(name, 17).equals(FileDownloadTask::buildFileId(name, 18)));
}

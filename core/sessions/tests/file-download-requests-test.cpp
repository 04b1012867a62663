// Downloads through the client: a server store file by its last name part
// only, with the extension rule for users without the right; an agent file
// from the test agent, followed, its name expanded, then the following
// ended by this session only.
#include "connected-session.h"
#include "object-request-fixture.h"

#include <ovcore-sessions-file-monitoring.h>
#include <ovcore-kernel-server-key.h>
#include <ovcore-objects-access-rights.h>

#include <ovcp-crypto.h>
#include <ovdirs.h>
#include <ovuuid.h>

#include <filesystem>
#include <fstream>

class FileDownloadRequestTest : public ObjectRequestTest
{
 protected:
   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      std::wstring data(folder.begin(), folder.end());
      SetOrvaneDataDirectory(data.c_str());
      std::filesystem::create_directories(folder + "/files");
      std::ofstream(folder + "/files/report.txt") << "store content";
      session.setId(5);
   }
   void TearDown() override
   {
      FileMonitoringList::removeBySession(5);
      SetOrvaneDataDirectory(nullptr);
      ObjectRequestTest::TearDown();
   }
   static std::function<void(OVCPMessage &)> Named(const wchar_t *name)
   {
      return [name](OVCPMessage &m) { m.setField(VID_FILE_NAME, name); };
   }
};

TEST_F(FileDownloadRequestTest, AUserWithoutTheRightGetsOnlyTheExtensionsEverySessionMay)
{
   auto plain = userSession();
   EXPECT_EQ(result(*plain, CMD_GET_SERVER_FILE, Named(L"alarm.wav")), RCC_IO_ERROR) << "allowed, but there is no such file";
   EXPECT_EQ(result(*plain, CMD_GET_SERVER_FILE, Named(L"report.txt")), RCC_ACCESS_DENIED);
   EXPECT_EQ(result(*plain, CMD_GET_SERVER_FILE, Named(L"wav")), RCC_ACCESS_DENIED) << "a name without a dot has no extension";
}

TEST_F(FileDownloadRequestTest, AStoreFileIsFoundByItsLastNamePartAndSentBeforeTheReply)
{
   if (g_serverKey == nullptr)
      g_serverKey = RSAGenerateKey(2048);
   // The session ends only after its key exchange's time-out has run.
   g_clientKeyExchangeTimeout = 1000;
   OVCPTestClient client;
   ConnectedSession connected(client);
   ASSERT_TRUE(connected.connected());
   ASSERT_EQ(client.startEncryption(), static_cast<uint32_t>(RCC_SUCCESS));
   auto fetch = [&](const wchar_t *name, std::string *data)
   {
      uint32_t requestId = client.newRequestId();
      OVCPMessage msg(CMD_GET_SERVER_FILE, requestId);
      msg.setField(VID_FILE_NAME, name);
      EXPECT_TRUE(client.send(msg));
      for (;;)
      {
         std::unique_ptr<OVCPMessage> reply = client.waitForReply(requestId);
         if (reply == nullptr)
            return static_cast<uint32_t>(0xFFFFFFFF);
         if (reply->getCode() == CMD_REQUEST_COMPLETED)
            return reply->getFieldAsUInt32(VID_RCC);
         data->append(reinterpret_cast<const char *>(reply->getBinaryData()), reply->getBinaryDataSize());
      }
   };
   std::string data;
   EXPECT_EQ(fetch(L"../../etc/report.txt", &data), RCC_SUCCESS);
   EXPECT_EQ(data, "store content");
   data.clear();
   EXPECT_EQ(fetch(L"missing.txt", &data), RCC_IO_ERROR);
   EXPECT_TRUE(data.empty()) << "no file data for a missing file";
}

TEST_F(FileDownloadRequestTest, AFollowedAgentFileIsStreamedAndOnlyItsSessionEndsTheFollowing)
{
   auto node = agentNode();
   std::ofstream(folder + "/app-" + std::to_string(node->getId()) + ".log") << "first lines\n";

   session.clearSent();
   auto msg = new OVCPMessage(CMD_GET_AGENT_FILE, 21);
   msg->setField(VID_OBJECT_ID, node->getId());
   msg->setField(VID_FILE_NAME, L"app-%I.log"); // %I: the object id
   msg->setField(VID_EXPAND_MACROS, static_cast<uint16_t>(1));
   msg->setField(VID_FILE_FOLLOW, static_cast<uint16_t>(1));
   session.dispatch(msg);
   auto finished = [&]
   {
      std::vector<std::shared_ptr<OVCPMessage>> sent = session.sent();
      return (sent.size() >= 3) && (sent.back()->getCode() == CMD_REQUEST_COMPLETED);
   };
   ASSERT_TRUE(WaitUntil(finished, 10000)) << "the first reply, the data and the final reply";
   std::vector<std::shared_ptr<OVCPMessage>> sent = session.sent();
   EXPECT_EQ(sent.back()->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(sent.front()->getCode(), CMD_REQUEST_COMPLETED);
   uuid monitor = sent.front()->getFieldAsGUID(VID_MONITOR_ID);
   EXPECT_FALSE(monitor.isNull()) << "the file is followed";
   ASSERT_FALSE(session.audit().empty());
   EXPECT_EQ(session.audit().back().text, L"Initiated download of file \"app-%I.log\" from node agent-node");

   RecordingClientSession other(0);
   other.enterState(true, true);
   other.setId(6);
   auto cancel = [&](RecordingClientSession &s) { return result(s, CMD_CANCEL_FILE_MONITORING, [&](OVCPMessage &m) { m.setField(VID_MONITOR_ID, monitor); }); };
   EXPECT_EQ(cancel(other), RCC_INVALID_ARGUMENT) << "another session's monitor";
   EXPECT_EQ(cancel(session), RCC_SUCCESS);
   EXPECT_EQ(cancel(session), RCC_INVALID_ARGUMENT) << "nothing left to cancel";
}

TEST_F(FileDownloadRequestTest, AnAgentFileNeedsTheDownloadRightOnANode)
{
   auto node = Insert(std::make_shared<Node>(L"guarded", Address(L"10.61.0.1"), 0));
   auto subnet = Insert(std::make_shared<Subnet>(L"net", Address(L"10.61.0.0", 24), 0));
   auto reader = userSession();
   node->setUserAccess(reader->getUserId(), OBJECT_ACCESS_READ);
   EXPECT_EQ(result(*reader, CMD_GET_AGENT_FILE, [&](OVCPMessage &m) { m.setField(VID_OBJECT_ID, node->getId()); }), RCC_ACCESS_DENIED);
   ASSERT_EQ(reader->audit().size(), 1u);
   EXPECT_EQ(reader->audit()[0].text, L"Access denied on download file from node guarded");
   EXPECT_EQ(result(CMD_GET_AGENT_FILE, [&](OVCPMessage &m) { m.setField(VID_OBJECT_ID, subnet->getId()); }), RCC_INCOMPATIBLE_OPERATION);
   EXPECT_EQ(result(CMD_GET_AGENT_FILE, [](OVCPMessage &m) { m.setField(VID_OBJECT_ID, static_cast<uint32_t>(987654)); }),
             RCC_INVALID_OBJECT_ID);
}

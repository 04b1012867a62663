// The agent file manager through the test agent on 127.0.0.1: a folder
// listed in one reply and part by part, a file renamed and deleted, a reader
// refused a change without the agent being asked, the agent's refusal
// audited, and a file the client uploads relayed to the agent.
#include "object-request-fixture.h"

#include <ovsrv-agent-errors.h>
#include <wait-until.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace
{
class AgentFileManagerTest : public ObjectRequestTest
{
 protected:
   // Each test must set this through agentNode() before it calls fileRequest(), which takes the
   // object id from it.
   std::shared_ptr<Node> node;

   void SetUp() override
   {
      // The base comes first because the folder used in the next command is inherited from it.
      ObjectRequestTest::SetUp();
      ASSERT_EQ(system(("mkdir -p " + folder + "/dir && touch " + folder + "/dir/a " + folder + "/dir/b").c_str()), 0);
   }
   // Looks at the disk directly, so a test can tell what the agent really did from what the reply
   // claims.
   bool exists(const std::string &name) const
   {
      struct stat st;
      return stat((folder + "/" + name).c_str(), &st) == 0;
   }
   // Without a new name the rename field is left out, so listing and deleting use the same helper.
   std::shared_ptr<OVCPMessage> fileRequest(RecordingClientSession &s, uint16_t code, const wchar_t *name, const wchar_t *newName = nullptr)
   {
      return request(s, code, node->getId(),
                     [&](OVCPMessage &m)
                     {
                        m.setField(VID_FILE_NAME, name);
                        if (newName != nullptr)
                           m.setField(VID_NEW_FILE_NAME, newName);
                     });
   }
   // The string is built from the local buffer before that buffer goes out of scope. Texts of up
   // to 255 characters fit.
   static std::wstring Text(const OVCPMessage &msg, uint32_t fieldId)
   {
      wchar_t text[256];
      return msg.getFieldAsString(fieldId, text, 256);
   }
};

TEST_F(AgentFileManagerTest, ListRenameAndDelete)
{
   node = agentNode();
   std::shared_ptr<OVCPMessage> listing = fileRequest(session, CMD_GET_AGENT_FOLDER_CONTENT, L"dir");
   EXPECT_EQ(listing->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(listing->getId(), 3u) << "the client's request id";
   ASSERT_EQ(listing->getFieldAsUInt32(VID_NUM_ELEMENTS), 2u);
   EXPECT_EQ(Text(*listing, VID_LIST_BASE), L"a");

   // The rename takes dir/a and the delete takes dir/b, so neither step depends on the other's
   // result.
   EXPECT_EQ(fileRequest(session, CMD_RENAME_AGENT_FILE, L"dir/a", L"dir/c")->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(exists("dir/c"));
   EXPECT_EQ(fileRequest(session, CMD_DELETE_AGENT_FILE, L"dir/b")->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_FALSE(exists("dir/b"));

   // One record for each request, in the order they were sent. Listing a folder is audited as
   // well, although it changes nothing.
   std::vector<RecordedAuditRecord> audit = session.audit();
   ASSERT_EQ(audit.size(), 3u);
   EXPECT_EQ(audit[0].text, L"Get content of directory \"dir\" on node agent-node");
   EXPECT_EQ(audit[1].text, L"Rename file \"dir/a\" to \"dir/c\" on node agent-node");
   EXPECT_EQ(audit[2].text, L"Delete file \"dir/b\" on node agent-node");
}

TEST_F(AgentFileManagerTest, MultipartListingComesPartByPartThenTheAnswer)
{
   node = agentNode();
   session.clearSent();
   // Built by hand because this request is answered with several messages, while fileRequest()
   // returns only one.
   auto msg = new OVCPMessage(CMD_GET_AGENT_FOLDER_CONTENT, 11);
   msg->setField(VID_OBJECT_ID, node->getId());
   msg->setField(VID_FILE_NAME, L"dir");
   msg->setField(VID_MULTIPART, true);
   session.dispatch(msg);
   std::vector<std::shared_ptr<OVCPMessage>> sent = session.sent();
   // One message for each of the two files, then the closing answer with the result code. The end
   // of sequence is marked on the last part, not on that answer, and all three carry request id 11
   // so that the client can match them.
   ASSERT_EQ(sent.size(), 3u);
   EXPECT_EQ(Text(*sent[0], VID_LIST_BASE), L"a");
   EXPECT_EQ(Text(*sent[1], VID_LIST_BASE), L"b");
   EXPECT_TRUE(sent[1]->isEndOfSequence());
   for (const auto &part : sent)
      EXPECT_EQ(part->getId(), 11u);
   EXPECT_FALSE(sent[2]->getFieldAsBoolean(VID_MULTIPART));
   EXPECT_EQ(sent[2]->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
}

TEST_F(AgentFileManagerTest, ReaderListsButChangesNothing)
{
   node = agentNode();
   std::unique_ptr<RecordingClientSession> reader = userSession();
   // Enough to list the folder but not to change anything in it.
   node->setUserAccess(reader->getUserId(), OBJECT_ACCESS_READ);
   EXPECT_EQ(fileRequest(*reader, CMD_GET_AGENT_FOLDER_CONTENT, L"dir")->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(fileRequest(*reader, CMD_DELETE_AGENT_FILE, L"dir/a")->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_TRUE(exists("dir/a")) << "the agent was not asked";
   EXPECT_EQ(reader->audit().size(), 1u) << "only the listing; the refused delete writes nothing";

}

TEST_F(AgentFileManagerTest, AgentRefusalIsAudited)
{
   // The test agent takes the error to return as a decimal number in text form.
   agent.config().options["file-manager-error"] = std::to_string(ERR_ACCESS_DENIED);
   node = agentNode();
   // The session's user may rename here; it is the agent that says no. The code is
   // RCC_AGENT_ACCESS_DENIED, where a user without the right gets RCC_ACCESS_DENIED, so the client
   // can tell the two apart.
   EXPECT_EQ(fileRequest(session, CMD_RENAME_AGENT_FILE, L"dir/a", L"dir/z")->getFieldAsUInt32(VID_RCC),
             static_cast<uint32_t>(RCC_AGENT_ACCESS_DENIED));
   // A refusal by the agent is recorded as a failed attempt, whereas a delete stopped by the
   // user's rights leaves no record.
   ASSERT_EQ(session.audit().size(), 1u);
   EXPECT_FALSE(session.audit()[0].success);
   EXPECT_EQ(session.audit()[0].text, L"Access denied on rename file \"dir/a\" to \"dir/z\" on node agent-node");
}
TEST_F(AgentFileManagerTest, UploadIsRelayedToTheAgent)
{
   node = agentNode();
   session.clearSent();
   // The announcement opens the transfer under request id 21. The file data sent later must carry
   // the same id to be matched with it.
   auto announcement = new OVCPMessage(CMD_UPLOAD_USER_FILE_TO_AGENT, 21);
   announcement->setField(VID_OBJECT_ID, node->getId());
   announcement->setField(VID_FILE_NAME, L"dir/uploaded");
   session.dispatch(announcement);
   ASSERT_EQ(session.onlyResult(), RCC_SUCCESS);
   EXPECT_EQ(session.sent()[0]->getFieldAsUInt16(VID_REPORT_PROGRESS), 1);
   ASSERT_EQ(session.audit().size(), 1u);
   EXPECT_EQ(session.audit()[0].text, L"Started direct upload of file \"dir/uploaded\" to node agent-node");

   const std::string content = "relayed through the session";
   // The whole content goes in one message, and the end-of-file flag on it also finishes the
   // transfer. The size in the raw header is in network byte order, hence ntohl(), and the buffer
   // is released only after the session has handled the message.
   OVCP_MESSAGE *raw = CreateRawOVCPMessage(CMD_FILE_DATA, 21, MF_END_OF_FILE, content.data(), content.size());
   session.processFileTransferMessage(OVCPMessage::deserialize(raw, ntohl(raw->size)));
   MemFree(raw);
   // A file that does not exist yet reads as an empty string, so the wait below simply goes on
   // until the content is complete.
   auto uploaded = [this]()
   {
      std::ifstream file(folder + "/dir/uploaded", std::ios::binary);
      std::stringstream text;
      text << file.rdbuf();
      return text.str();
   };
   // Polls because the file can appear some time after the session has taken the data. If the wait
   // runs out, the failure shows what had been written by then.
   EXPECT_TRUE(WaitUntil([&] { return uploaded() == content; })) << uploaded();
}
} // namespace

// The SSH key and SSH command requests against the test agent as SSH proxy
// and the test run's sshd: a key imported, listed with its public key,
// refused deletion while a node uses it and deleted when forced; a command
// run on a node and on its interface with its output relayed, the real
// input values reaching sshd while the audit shows the masked ones as
// "******"; and the refusals that write no success audit.
#include "object-request-fixture.h"
#include "process-agent-pool.h"
#include "sshd-peer.h"

#include <ovcore-comm-agent-connection.h>
#include <ovcore-comm-ssh-keys.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-classes-interface.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-nodes-node.h>
#include <ovcore-security-system-rights.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
std::string ReadFile(const std::string &path)
{
   std::ifstream file(path);
   return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The command with input fields "secret" (masked) and "word".
std::function<void(OVCPMessage &)> SshCommand(const wchar_t *command, bool receiveOutput)
{
   return [command, receiveOutput](OVCPMessage &msg)
   {
      msg.setField(VID_COMMAND, command);
      msg.setField(VID_RECEIVE_OUTPUT, receiveOutput);
      msg.setField(VID_INPUT_FIELD_COUNT, static_cast<int16_t>(2));
      msg.setField(VID_LIST_BASE_7, L"secret");
      msg.setField(VID_LIST_BASE_7 + 1, L"hunter2");
      msg.setField(VID_LIST_BASE_7 + 2, L"word");
      msg.setField(VID_LIST_BASE_7 + 3, L"plain");
      msg.setField(VID_NUM_MASKED_FIELDS, static_cast<int32_t>(1));
      msg.setField(VID_LIST_BASE, L"secret");
   };
}

class SshRequestTest : public ObjectRequestTest
{
 protected:
   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      g_agentConnectionThreadPool = ProcessAgentPool();
      // A login to sshd through the agent may take longer than the least
      // command time-out on a busy machine.
      g_agentCommandTimeout = 4000;
   }
   void TearDown() override
   {
      ObjectRequestTest::TearDown();
   }

   // The id of the key imported under that name, 0 when the import failed.
   uint32_t importKey(const wchar_t *name)
   {
      std::string privateKey = ReadFile(SshdPeer::get().keyFile());
      EXPECT_EQ(result(CMD_UPDATE_SSH_KEY,
                       [&](OVCPMessage &msg)
                       {
                          msg.setField(VID_NAME, name);
                          msg.setFieldFromUtf8String(VID_PRIVATE_KEY, privateKey.c_str());
                       }),
                RCC_SUCCESS);
      std::shared_ptr<OVCPMessage> keys = request(CMD_GET_SSH_KEYS, 0);
      for (uint32_t i = 0, fieldId = VID_LIST_BASE; i < keys->getFieldAsUInt32(VID_SSH_KEY_COUNT); i++, fieldId += 5)
      {
         wchar_t keyName[64];
         if (wcscmp(keys->getFieldAsString(fieldId + 1, keyName, 64), name) == 0)
            return keys->getFieldAsUInt32(fieldId);
      }
      return 0;
   }

   // A node reached through the test agent's node as SSH proxy, logging in
   // to sshd with the key.
   std::shared_ptr<Node> sshTarget(uint32_t keyId)
   {
      agent.config().options["ssh.key." + std::to_string(keyId)] = SshdPeer::get().keyFile();
      std::shared_ptr<Node> proxy = agentNode();
      auto node = Insert(std::make_shared<Node>(L"ssh-target", InetAddress::LOOPBACK, 0));
      node->setSshPort(SshdPeer::get().port());
      node->setSshCredentials(SshdPeer::get().user().c_str(), L"");
      node->setSshKeyId(keyId);
      node->setProxy(ProxyKind::SSH, proxy->getId());
      return node;
   }

   // Every message sent for the request, in order, once the final reply came.
   std::vector<std::shared_ptr<OVCPMessage>> run(uint32_t objectId, const std::function<void(OVCPMessage &)> &fill)
   {
      session.clearSent();
      auto msg = new OVCPMessage(CMD_EXECUTE_SSH_COMMAND, 3);
      msg->setField(VID_OBJECT_ID, objectId);
      fill(*msg);
      session.dispatch(msg);
      return session.sent();
   }
};

TEST_F(SshRequestTest, AKeyIsImportedListedAndDeletedOnlyWhenForcedWhileInUse)
{
   REQUIRE_SSHD_PEER();
   uint32_t keyId = importKey(L"deploy");
   ASSERT_NE(keyId, 0u);
   std::shared_ptr<OVCPMessage> keys = request(CMD_GET_SSH_KEYS, 0, [](OVCPMessage &msg) { msg.setField(VID_INCLUDE_PUBLIC_KEY, true); });
   bool listedWithPublicKey = false;
   for (uint32_t i = 0, fieldId = VID_LIST_BASE; i < keys->getFieldAsUInt32(VID_SSH_KEY_COUNT); i++, fieldId += 5)
   {
      char *publicKey = keys->getFieldAsUtf8String(fieldId + 2);
      if ((keys->getFieldAsUInt32(fieldId) == keyId) && (publicKey != nullptr) && (strncmp(publicKey, "ssh-", 4) == 0))
         listedWithPublicKey = true;
      MemFree(publicKey);
   }
   EXPECT_TRUE(listedWithPublicKey);

   auto first = Insert(std::make_shared<Node>(L"uses-key-1", InetAddress::LOOPBACK, 0));
   auto second = Insert(std::make_shared<Node>(L"uses-key-2", InetAddress::LOOPBACK, 0));
   first->setSshKeyId(keyId);
   second->setSshKeyId(keyId);
   auto deletion = [keyId](bool force) { return [keyId, force](OVCPMessage &msg) { msg.setField(VID_SSH_KEY_ID, keyId); msg.setField(VID_FORCE_DELETE, force); }; };

   std::unique_ptr<RecordingClientSession> stranger = userSession();
   EXPECT_EQ(result(*stranger, CMD_DELETE_SSH_KEY, deletion(true)), RCC_ACCESS_DENIED);
   ASSERT_FALSE(stranger->audit().empty());
   EXPECT_EQ(stranger->audit().back().text, L"Access denied on delete SSH key [" + std::to_wstring(keyId) + L"]");

   std::shared_ptr<OVCPMessage> inUse = request(CMD_DELETE_SSH_KEY, 0, deletion(false));
   EXPECT_EQ(inUse->getFieldAsUInt32(VID_RCC), RCC_SSH_KEY_IN_USE);
   uint32_t nodes[4] = {};
   size_t count = inUse->getFieldAsInt32Array(VID_OBJECT_LIST, 4, nodes);
   EXPECT_EQ(std::set<uint32_t>(nodes, nodes + count), (std::set<uint32_t>{first->getId(), second->getId()}));
   EXPECT_NE(FindSshKey(keyId), nullptr);

   EXPECT_EQ(result(CMD_DELETE_SSH_KEY, deletion(true)), RCC_SUCCESS);
   EXPECT_EQ(FindSshKey(keyId), nullptr);
   EXPECT_EQ(session.audit().back().text, L"SSH key [" + std::to_wstring(keyId) + L"] deleted");
   EXPECT_EQ(result(CMD_GENERATE_SSH_KEY, [](OVCPMessage &msg) { msg.setField(VID_NAME, L"   "); }), RCC_INVALID_OBJECT_NAME);
}

TEST_F(SshRequestTest, ACommandRunsOnSshdThroughTheProxyWithMaskedFieldsAudited)
{
   REQUIRE_SSHD_PEER();
   uint32_t keyId = importKey(L"command-key");
   ASSERT_NE(keyId, 0u);
   std::shared_ptr<Node> node = sshTarget(keyId);
   auto iface = Insert(std::make_shared<Interface>(L"eth0", L"eth0", nullptr, 2, InetAddressList(), 6, 0));
   NetObj::linkObjects(node, iface);

   std::vector<std::shared_ptr<OVCPMessage>> sent = run(node->getId(), SshCommand(L"echo %(in:secret) %(in:word) done", true));
   ASSERT_GE(sent.size(), 3u);
   EXPECT_EQ(sent.front()->getCode(), CMD_REQUEST_COMPLETED) << "the start answers at once";
   EXPECT_EQ(sent.front()->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   std::wstring output;
   for (size_t i = 1; i + 2 < sent.size() + 1 && sent[i]->getCode() == CMD_COMMAND_OUTPUT && !sent[i]->isEndOfSequence(); i++)
   {
      wchar_t text[256] = L"";
      output += sent[i]->getFieldAsString(VID_MESSAGE, text, 256);
   }
   EXPECT_NE(output.find(L"hunter2 plain done"), std::wstring::npos) << "sshd ran the real values";
   const OVCPMessage &end = *sent[sent.size() - 2];
   EXPECT_EQ(end.getCode(), CMD_COMMAND_OUTPUT);
   EXPECT_TRUE(end.isEndOfSequence());
   EXPECT_EQ(end.getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(sent.back()->getCode(), CMD_REQUEST_COMPLETED);
   EXPECT_EQ(sent.back()->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);

   ASSERT_FALSE(session.audit().empty());
   std::wstring audit = session.audit().back().text;
   std::wstring target = L"127.0.0.1:" + std::to_wstring(SshdPeer::get().port()) + L" as " + SshdPeer::get().user();
   EXPECT_EQ(audit, L"Executed SSH command \"echo ****** plain done\" on " + target + L"; input fields: secret=\"******\", word=\"plain\"");
   EXPECT_EQ(audit.find(L"hunter2"), std::wstring::npos);

   sent = run(iface->getId(), SshCommand(L"echo %(in:word)", false));
   ASSERT_EQ(sent.size(), 1u) << "without output only the result";
   EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(session.audit().back().text, L"Executed SSH command \"echo plain\" on " + target + L" (context: eth0 [" +
                                              std::to_wstring(iface->getId()) + L"]); input fields: secret=\"******\", word=\"plain\"");
}

TEST_F(SshRequestTest, RefusedAndUnreachableCommandsAreNotAuditedAsRun)
{
   auto lone = Insert(std::make_shared<Node>(L"no-proxy", InetAddress::LOOPBACK, 0));
   auto subnet = Insert(std::make_shared<Subnet>(L"lan", Address(L"10.0.0.0", 8), 0));
   std::unique_ptr<RecordingClientSession> reader = userSession();
   lone->setUserAccess(reader->getUserId(), OBJECT_ACCESS_READ);

   struct Case
   {
      RecordingClientSession *session;
      uint32_t objectId;
      uint32_t rcc;
   };
   const Case cases[] = {
       {&session, 0x7FFFFFF0, RCC_INVALID_OBJECT_ID},
       {&session, subnet->getId(), RCC_INVALID_OBJECT_ID},
       {reader.get(), lone->getId(), RCC_ACCESS_DENIED},
   };
   for (const Case &c : cases)
   {
      size_t audited = c.session->audit().size();
      EXPECT_EQ(result(*c.session, CMD_EXECUTE_SSH_COMMAND, [&c](OVCPMessage &msg) {
                   msg.setField(VID_OBJECT_ID, c.objectId);
                   msg.setField(VID_COMMAND, L"true");
                }),
                c.rcc)
          << "object " << c.objectId;
      for (size_t i = audited; i < c.session->audit().size(); i++)
         EXPECT_FALSE(c.session->audit()[i].success);
   }
   EXPECT_EQ(reader->audit().back().text, L"Access denied on executing SSH command true");
}
} // namespace

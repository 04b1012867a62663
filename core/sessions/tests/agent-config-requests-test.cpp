// The agent configuration requests against the test agent: reads of the
// file and of the effective configuration, the cached copy when the agent
// is down, the upload with and without the restart, the refusals, and the
// audit of an upload, which names the file's size and hash, never its text.
#include "agent-config-fixture.h"
#include "closed-port.h"
#include "test-agent-actions.h"

#include <ovcore-objects-access-rights.h>

#include <ovsrv-agent-errors.h>

#include <openssl/sha.h>

#include <atomic>

namespace
{
// Shared by all tests in this binary and never reset, so a test must compare it with a value taken
// beforehand rather than with a fixed number. It is atomic so that the handler may run on another
// thread than the test body.
std::atomic<int> s_restarts{0};

// The option "restart" "denied" makes the agent refuse its restart.
uint32_t RestartAgent(TestAgentSession &session, const StringList &, TestAgentActionOutput &)
{
   // The refusal returns before the counter is touched, so s_restarts counts accepted restarts
   // only.
   if (session.config().option("restart") == "denied")
      return ERR_ACCESS_DENIED;
   s_restarts++;
   return ERR_SUCCESS;
}
// A namespace-scope object: its constructor passes the handler on during static initialisation,
// before any test body runs.
TestAgentActionRegistration s_restartAction(L"Agent.Restart", RestartAgent);

// A reply without the field gives an empty string, so a comparison with a non-empty text also
// fails when the field is absent. The UTF-8 buffer belongs to the caller and is freed here once it
// has been copied.
std::string ConfigText(const OVCPMessage &reply)
{
   char *text = reply.getFieldAsUtf8String(VID_CONFIG_FILE);
   std::string result = (text != nullptr) ? text : "";
   free(text);
   return result;
}

// Builds the exact value an upload's audit record must hold, including the surrounding double
// quotes. A text of "A = 1\n" starts it with "size 6 bytes, followed by the hash as 64 uppercase
// hex digits.
std::string Fingerprint(const std::string &text)
{
   uint8_t hash[SHA256_DIGEST_LENGTH];
   SHA256(reinterpret_cast<const uint8_t *>(text.data()), text.size(), hash);
   char hex[SHA256_DIGEST_LENGTH * 2 + 1];
   // Each snprintf writes two digits and a terminator, and the next round overwrites that
   // terminator. The last round, i = 31, puts its digits at 62 and 63 and the terminator at 64,
   // the final element of hex.
   for (int i = 0; i < SHA256_DIGEST_LENGTH; i++)
      snprintf(hex + i * 2, 3, "%02X", hash[i]);
   return "\"size " + std::to_string(text.size()) + " bytes, SHA-256 " + hex + "\"";
}

// Returns a filler for request() that adds the upload's fields. It keeps the pointer, not a copy
// of the text, so the text must live until the filler has run; the string literals passed in this
// file do. With apply set, the agent is also asked to restart after the write.
std::function<void(OVCPMessage &)> Upload(const char *text, bool apply)
{
   return [text, apply](OVCPMessage &msg)
   {
      msg.setFieldFromUtf8String(VID_CONFIG_FILE, text);
      msg.setField(VID_APPLY_FLAG, static_cast<uint16_t>(apply ? 1 : 0));
   };
}
} // namespace

TEST_F(AgentRequestTest, TheConfigurationIsReadFromTheAgentElseFromTheCache)
{
   writeAgentConfig("MasterServers = 10.0.0.1\n");
   auto node = agentNode();
   // While the agent runs, the file and the effective configuration give the same text. A live
   // answer has the cache flag at 0 and no timestamp at all.
   for (uint16_t code : {CMD_READ_AGENT_CONFIG_FILE, CMD_READ_EFFECTIVE_AGENT_CONFIG})
   {
      auto reply = request(code, node->getId());
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS) << code;
      EXPECT_EQ(ConfigText(*reply), "MasterServers = 10.0.0.1\n") << code;
      EXPECT_EQ(reply->getFieldAsInt16(VID_CONFIG_FROM_CACHE), 0) << code;
      EXPECT_FALSE(reply->isFieldExist(VID_TIMESTAMP)) << code;
   }

   // The text has been read by now, so there is a copy to fall back on. With the agent stopped,
   // the request still succeeds, and only the flag and the timestamp tell the client that the text
   // may be out of date.
   agent.stop();
   auto reply = request(CMD_READ_AGENT_CONFIG_FILE, node->getId());
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(ConfigText(*reply), "MasterServers = 10.0.0.1\n") << "the cached copy";
   EXPECT_EQ(reply->getFieldAsInt16(VID_CONFIG_FROM_CACHE), 1);
   EXPECT_GT(reply->getFieldAsInt64(VID_TIMESTAMP), 0) << "when it was cached";
   EXPECT_TRUE(session.audit().empty()) << "reads are not audited";
}

TEST_F(AgentRequestTest, ReadsAreRefusedForWhatIsNoAgentNodeOrWithoutTheRight)
{
   writeAgentConfig("A = 1\n");
   auto node = agentNode();
   auto iface = Insert(std::make_shared<Interface>(L"eth0", L"eth0", nullptr, 2, InetAddressList(), 6, 0));
   // Two users who differ in one right: both may read the node, but only user 5 also has
   // OBJECT_ACCESS_READ_AGENT. The different results below therefore hang on that right alone.
   RecordingClientSession reader(5), stranger(6);
   reader.enterState(true, true);
   stranger.enterState(true, true);
   node->setUserAccess(5, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_AGENT);
   node->setUserAccess(6, OBJECT_ACCESS_READ);

   EXPECT_EQ(request(CMD_READ_AGENT_CONFIG_FILE, 999999)->getFieldAsUInt32(VID_RCC), RCC_INVALID_OBJECT_ID);
   // The interface exists, so this refusal is about the kind of object and has its own code,
   // distinct from that of an unknown id.
   EXPECT_EQ(request(CMD_READ_AGENT_CONFIG_FILE, iface->getId())->getFieldAsUInt32(VID_RCC), RCC_INCOMPATIBLE_OPERATION);
   EXPECT_EQ(request(stranger, CMD_READ_AGENT_CONFIG_FILE, node->getId())->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   EXPECT_EQ(request(reader, CMD_READ_AGENT_CONFIG_FILE, node->getId())->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   // Set only after the reader's successful read, so the next refusal cannot come from the user's
   // rights on the node. The client sees the same RCC_ACCESS_DENIED in both cases.
   agent.config().options["configAccess"] = "denied";
   auto refused = request(reader, CMD_READ_EFFECTIVE_AGENT_CONFIG, node->getId());
   EXPECT_EQ(refused->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED) << "the agent's refusal";
   EXPECT_FALSE(refused->isFieldExist(VID_CONFIG_FILE));
}

TEST_F(AgentRequestTest, AnUploadIsWrittenCachedAndAuditedByItsSizeAndHash)
{
   writeAgentConfig("Old = 1\n");
   auto node = agentNode();
   // The second line stands for content that must not reach the audit log. The whole text is 25 +
   // 23 = 48 bytes, which is the size Fingerprint() puts into the expected value.
   const char *text = "MasterServers = 10.0.0.2\nSharedSecret = hunter2\n";
   // The apply flag is off, so no restart follows and the upload leaves a single audit record.
   EXPECT_EQ(request(CMD_WRITE_AGENT_CONFIG_FILE, node->getId(), Upload(text, false))->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(agentConfig(), text);

   std::vector<RecordedAuditRecord> audit = session.audit();
   // ASSERT rather than EXPECT: it leaves the test on a wrong count, before audit[0] is indexed.
   ASSERT_EQ(audit.size(), 1u);
   EXPECT_EQ(audit[0].text, L"New agent configuration file successfully uploaded to \"agent-node\"");
   EXPECT_TRUE(audit[0].success);
   EXPECT_TRUE(audit[0].hasValues);
   EXPECT_EQ(audit[0].oldValue, "");
   EXPECT_EQ(audit[0].newValue, Fingerprint(text));
   EXPECT_EQ(audit[0].newValue.find("hunter2"), std::string::npos) << "the file's secrets stay out of the audit log";

   // The configuration was never requested in this test and the agent held another text at first,
   // so the new text in the cache can only come from the upload itself.
   agent.stop();
   auto reply = request(CMD_READ_AGENT_CONFIG_FILE, node->getId());
   EXPECT_EQ(ConfigText(*reply), text) << "the uploaded text became the cached copy";
   EXPECT_EQ(reply->getFieldAsInt16(VID_CONFIG_FROM_CACHE), 1);
}

TEST_F(AgentRequestTest, TheRestartAfterAnUploadIsAuditedAndItsResultIsTheReply)
{
   writeAgentConfig("Old = 1\n");
   auto node = agentNode();
   // Taken before the first upload because other tests may already have raised the counter.
   int restartsBefore = s_restarts;
   EXPECT_EQ(request(CMD_WRITE_AGENT_CONFIG_FILE, node->getId(), Upload("New = 2\n", true))->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(s_restarts, restartsBefore + 1);

   // From here the write still works but the restart does not. They are separate steps: the reply
   // carries the result of the restart, while the file written before it stays changed.
   agent.config().options["restart"] = "denied";
   EXPECT_EQ(request(CMD_WRITE_AGENT_CONFIG_FILE, node->getId(), Upload("New = 3\n", true))->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED)
       << "the refused restart's code";
   EXPECT_EQ(agentConfig(), "New = 3\n") << "the file was written all the same";
   EXPECT_EQ(s_restarts, restartsBefore + 1);

   std::vector<RecordedAuditRecord> audit = session.audit();
   // Each of the two uploads leaves a pair of records, the upload first and the restart after it.
   // The restart records are thus at indexes 1 and 3, and they carry no old or new value.
   ASSERT_EQ(audit.size(), 4u);
   for (int i : {1, 3})
   {
      EXPECT_EQ(audit[i].text, L"Agent on \"agent-node\" restarted") << i;
      EXPECT_FALSE(audit[i].hasValues) << i;
   }
}

TEST_F(AgentRequestTest, AnUploadWithoutTheRightIsAuditedWithoutValuesAndNotWritten)
{
   writeAgentConfig("Old = 1\n");
   auto node = agentNode();
   RecordingClientSession reader(5);
   reader.enterState(true, true);
   // The right to read the agent's configuration does not include the right to replace it.
   node->setUserAccess(5, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_AGENT);
   auto reply = request(reader, CMD_WRITE_AGENT_CONFIG_FILE, node->getId(), Upload("SharedSecret = hunter2\n", false));
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   EXPECT_EQ(agentConfig(), "Old = 1\n");
   // Records are kept by the session that made the request, so the refusal is looked up on the
   // reader, not on the fixture's session.
   std::vector<RecordedAuditRecord> audit = reader.audit();
   ASSERT_EQ(audit.size(), 1u);
   EXPECT_EQ(audit[0].text, L"Access denied on uploading agent configuration file to \"agent-node\"");
   EXPECT_FALSE(audit[0].success);
   EXPECT_FALSE(audit[0].hasValues) << "a refused file is not recorded in any form";
}

TEST_F(AgentRequestTest, AnUploadToAnUnreachableAgentIsACommunicationFailure)
{
   // A node built by hand instead of by agentNode(): it is marked as having an agent, but its port
   // has no listener. A closed loopback port refuses the connection at once, so the failure comes
   // without a long timeout.
   auto node = Insert(std::make_shared<Node>(L"silent", InetAddress::LOOPBACK, 0));
   node->setCapabilities(NC_IS_NATIVE_AGENT);
   node->setAgentPort(ClosedLoopbackPort());
   EXPECT_EQ(request(CMD_WRITE_AGENT_CONFIG_FILE, node->getId(), Upload("A = 1\n", false))->getFieldAsUInt32(VID_RCC), RCC_COMM_FAILURE);
   // An upload that never reached the agent leaves no audit record, unlike one refused for lack of
   // rights.
   EXPECT_TRUE(session.audit().empty());
}

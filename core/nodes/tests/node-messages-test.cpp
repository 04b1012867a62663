// A node for clients: its description for a reader, for a user who may
// modify it and for one who may read its credentials, and its modification by message and by JSON, where a refused
// request leaves the node exactly as it was and unmarked.
#include "kernel/config-internal.h"
#include "log-capture.h"
#include "lookup-tree.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-classes-interface.h>
#include <ovcore-comm-cert-mapping.h>
#include <ovcore-comm-tunnels.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-server.h>
#include <ovcore-kernel-generic-client-session.h>
#include <ovcore-sessions.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Ids for the access lists only; SetUp gives each its rights on the node and the tests create no
// user accounts for them.
constexpr uint32_t READER_ID = 31;
constexpr uint32_t EDITOR_ID = 32;
constexpr uint32_t KEY_HOLDER_ID = 33;
// 64 hexadecimal digits, that is 32 bytes. Starting one character later gives the 63 digits of the
// refused case.
const char FINGERPRINT[] = "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF";

// The node's whole description as the system user sees it, as bytes.
std::string Snapshot(Node &node)
{
   OVCPMessage msg;
   // User 0 stands for the system and sees the credentials too, so a changed password shows up as
   // a difference between two snapshots.
   node.fillMessage(&msg, 0, true);
   OVCP_MESSAGE *raw = msg.serialize();
   // The size in the raw message is in network byte order and is converted first. Giving it to the
   // string as a length keeps the zero bytes inside the message.
   std::string bytes(reinterpret_cast<const char *>(raw), ntohl(raw->size));
   MemFree(raw);
   return bytes;
}

// A field that is not there reads "(absent)" and one that is there but empty reads "". The check
// on a removed fingerprint depends on that difference.
std::string Utf8Field(const OVCPMessage &msg, uint32_t fieldId)
{
   char *text = msg.getFieldAsUtf8String(fieldId);
   std::string result = (text != nullptr) ? text : "(absent)";
   MemFree(text);
   return result;
}

void AddAgent(OVCPMessage *msg, int index, const wchar_t *name, const char *community)
{
   // Each agent takes a block of ten field ids, so index 1 starts 10 above index 0. Offset 0 is
   // the name, 2 the port, 3 the version, 4 the community, and 5 and 6 the two passwords.
   uint32_t base = VID_ADDITIONAL_SNMP_AGENTS_BASE + static_cast<uint32_t>(index) * 10;
   msg->setField(base, name);
   msg->setField(base + 2, static_cast<uint16_t>(1161));
   msg->setField(base + 3, static_cast<uint16_t>(SNMP_VERSION_2C));
   msg->setFieldFromMBString(base + 4, community);
   msg->setFieldFromMBString(base + 5, "agent-auth");
   msg->setFieldFromMBString(base + 6, "agent-priv");
}

// Fixture with one node under test, a second one whose address must not be taken over, and three
// users with different rights. Requests are made directly on the node, without a client session.
class NodeMessageTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      // No database: every server setting takes its default.
      ConfigCache().replaceAll({});
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      node = Insert(std::make_shared<Node>(L"node", Address(L"10.0.0.5"), 0));
      auto iface = Insert(std::make_shared<Interface>(L"eth0", node->getId(), 0));
      iface->addIpAddress(Address(L"10.0.0.5", 24));
      iface->addIpAddress(Address(L"10.0.0.9", 24));
      iface->addIpAddress(Address(L"10.0.0.64", 26));
      NetObj::linkObjects(node, iface);
      other = Insert(std::make_shared<Node>(L"other", Address(L"10.0.0.6"), 0));
      Insert(std::make_shared<Subnet>(L"10.0.0.64/26", Address(L"10.0.0.64", 26), 0));
      node->setUserAccess(READER_ID, ACCESS_READ);
      node->setUserAccess(EDITOR_ID, ACCESS_READ | ACCESS_MODIFY);
      node->setUserAccess(KEY_HOLDER_ID, ACCESS_READ | ACCESS_READ_CREDENTIALS);
   }
   // The pool goes before the store, so jobs queued by a modification are over before the objects
   // are cleared.
   void TearDown() override
   {
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
      ResetObjectStore();
   }

   // Runs the jobs queued on the main pool so far.
   static void runMainPoolJobs()
   {
      // Destroying the pool waits for the queued jobs; a new one takes its place so that later
      // requests have somewhere to queue. A test calls this before it looks at anything a job
      // changes.
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   }

   // The result of the request, checking that a refused one changed
   // nothing and marked nothing.
   uint32_t modifyExpectingNoChangeOnRefusal(const std::function<uint32_t()> &request)
   {
      // Both the contents and the modification marks are kept, because a request could set a field
      // and put it back while still marking the node for a save. On success nothing is compared,
      // and the caller checks the result.
      std::string before = Snapshot(*node);
      uint32_t modifiedBefore = node->getModified();
      uint32_t rcc = request();
      if (rcc != RCC_SUCCESS)
      {
         EXPECT_EQ(Snapshot(*node), before) << "a refused request changed the node";
         EXPECT_EQ(node->getModified(), modifiedBefore) << "a refused request marked the node";
      }
      return rcc;
   }

   // The test owns the parsed document and releases it after the request. Going through the helper
   // above means that each refused document is also checked to have changed nothing.
   uint32_t modifyFromJson(const char *text)
   {
      json_error_t error;
      json_t *data = json_loads(text, 0, &error);
      EXPECT_NE(data, nullptr) << text;
      uint32_t rcc = modifyExpectingNoChangeOnRefusal([&] { return node->modifyFromJSON(data, nullptr); });
      json_decref(data);
      return rcc;
   }

   // Every credential the node's message carries, set by a message.
   void setEveryCredential()
   {
      // The SNMP privacy password and the two trap passwords are not given here. They keep their
      // values, but the description still carries their fields for a user who may read
      // credentials.
      OVCPMessage change;
      change.setField(VID_SHARED_SECRET, L"agent-secret");
      change.setField(VID_SSH_LOGIN, L"ssh-login");
      change.setField(VID_SSH_PASSWORD, L"ssh-secret");
      change.setField(VID_VNC_PASSWORD, L"vnc-secret");
      change.setFieldFromMBString(VID_SNMP_AUTH_OBJECT, "community");
      change.setFieldFromMBString(VID_SNMP_AUTH_PASSWORD, "auth-secret");
      change.setFieldFromMBString(VID_ALT_SNMP_AUTH_OBJECT, "trap-community");
      // The count tells the node how many blocks to read, so it has to match the number of
      // AddAgent calls.
      change.setField(VID_NUM_ADDITIONAL_SNMP_AGENTS, static_cast<int32_t>(1));
      AddAgent(&change, 0, L"extra", "extra-community");
      ASSERT_EQ(node->modifyFromMessage(change, nullptr), RCC_SUCCESS);
   }

   std::shared_ptr<Node> node;
   std::shared_ptr<Node> other;
};

TEST_F(NodeMessageTest, CredentialsGoOnlyToAUserWhoMayReadThem)
{
   setEveryCredential();

   // The fields that are left out altogether without the right to read credentials. The SSH login
   // is set by the helper too but is not part of this list.
   const uint32_t credentialFields[] = {VID_SHARED_SECRET,        VID_SNMP_AUTH_OBJECT,       VID_SNMP_AUTH_PASSWORD,
                                        VID_SNMP_PRIV_PASSWORD,   VID_VNC_PASSWORD,           VID_SSH_PASSWORD,
                                        VID_ALT_SNMP_AUTH_OBJECT, VID_ALT_SNMP_AUTH_PASSWORD, VID_ALT_SNMP_PRIV_PASSWORD};
   const uint32_t agentSecrets[] = {VID_ADDITIONAL_SNMP_AGENTS_BASE + 4, VID_ADDITIONAL_SNMP_AGENTS_BASE + 5,
                                    VID_ADDITIONAL_SNMP_AGENTS_BASE + 6};
   // The editor is expected to see as little as the reader: the right to modify does not include
   // the right to read credentials.
   for (uint32_t user : {READER_ID, EDITOR_ID, KEY_HOLDER_ID})
   {
      OVCPMessage shown;
      node->fillMessage(&shown, user, true);
      bool expected = (user == KEY_HOLDER_ID);
      for (uint32_t fieldId : credentialFields)
         EXPECT_EQ(shown.isFieldExist(fieldId), expected) << "user " << user << ", field " << fieldId;
      for (uint32_t fieldId : agentSecrets)
         EXPECT_EQ(shown.isFieldExist(fieldId), expected) << "user " << user << ", agent field " << fieldId;
      EXPECT_TRUE(shown.isFieldExist(VID_ADDITIONAL_SNMP_AGENTS_BASE)) << "the agent itself is shown to every reader";
      EXPECT_TRUE(shown.isFieldExist(VID_TRAP_SNMP_VERSION));
   }
   // The loop only asks whether fields exist, so the value of one is read here as well, to show
   // that the right gives the real text.
   OVCPMessage shown;
   node->fillMessage(&shown, KEY_HOLDER_ID, true);
   EXPECT_EQ(Utf8Field(shown, VID_ADDITIONAL_SNMP_AGENTS_BASE + 4), "extra-community");
}

// A user who may change the node but not read its credentials is shown
// them masked; a client that sends the whole form back, masks and all,
// changes what it changed and keeps every credential it was not shown.
TEST_F(NodeMessageTest, CredentialsSentBackMaskedStayAsTheyWere)
{
   setEveryCredential();
   // Taken after the credentials are set, so it holds each of them for the comparison at the end.
   const std::string before = Snapshot(*node);

   OVCPMessage resent;
   // The one real change in the form. Everything else sent is a mask or repeats what the node
   // already has.
   resent.setField(VID_SNMP_PORT, static_cast<uint16_t>(1161));
   // The list includes passwords that were never set, as a form sends its mask for those too. The
   // VNC password is not sent at all; the snapshot at the end shows that it stayed.
   for (uint32_t field : {VID_SHARED_SECRET, VID_SSH_LOGIN, VID_SSH_PASSWORD, VID_SNMP_AUTH_OBJECT, VID_SNMP_AUTH_PASSWORD,
                          VID_SNMP_PRIV_PASSWORD, VID_ALT_SNMP_AUTH_OBJECT, VID_ALT_SNMP_AUTH_PASSWORD, VID_ALT_SNMP_PRIV_PASSWORD})
      resent.setField(field, L"********");
   resent.setField(VID_NUM_ADDITIONAL_SNMP_AGENTS, static_cast<int32_t>(1));
   // AddAgent writes the real texts at offsets 5 and 6, so the loop below overwrites them with
   // masks. The name is unchanged, and the agent's earlier credentials are expected back under it.
   AddAgent(&resent, 0, L"extra", "********");
   for (uint32_t offset : {5u, 6u})
      resent.setField(VID_ADDITIONAL_SNMP_AGENTS_BASE + offset, L"********");
   ASSERT_EQ(node->modifyFromMessage(resent, nullptr), RCC_SUCCESS);

   OVCPMessage shown;
   node->fillMessage(&shown, KEY_HOLDER_ID, true);
   EXPECT_EQ(shown.getFieldAsUInt16(VID_SNMP_PORT), 1161) << "what the form changed is taken";
   const struct
   {
      uint32_t field;
      const char *value;
   } kept[] = {{VID_SHARED_SECRET, "agent-secret"},
               {VID_SSH_LOGIN, "ssh-login"},
               {VID_SSH_PASSWORD, "ssh-secret"},
               {VID_SNMP_AUTH_OBJECT, "community"},
               {VID_SNMP_AUTH_PASSWORD, "auth-secret"},
               {VID_ALT_SNMP_AUTH_OBJECT, "trap-community"},
               {VID_ADDITIONAL_SNMP_AGENTS_BASE + 4, "extra-community"},
               {VID_ADDITIONAL_SNMP_AGENTS_BASE + 5, "agent-auth"},
               {VID_ADDITIONAL_SNMP_AGENTS_BASE + 6, "agent-priv"}};
   for (const auto &k : kept)
      EXPECT_EQ(Utf8Field(shown, k.field), k.value) << "field " << k.field;

   // Putting the port back to 161 undoes the only intended change, so the whole description can be
   // compared byte for byte. That also covers fields the table above does not list.
   OVCPMessage portBack;
   portBack.setField(VID_SNMP_PORT, static_cast<uint16_t>(161));
   ASSERT_EQ(node->modifyFromMessage(portBack, nullptr), RCC_SUCCESS);
   EXPECT_EQ(Snapshot(*node), before) << "nothing else moved";
}

TEST_F(NodeMessageTest, AModificationMessageIsCheckedWholeBeforeAnyFieldApplies)
{
   // Sets a minimum SNMP version on the node. It plays no part in the table and is used by the
   // last checks of the test.
   node->setCustomAttribute(L"SysConfig:SNMP.MinVersion", SharedString(L"3"), 0, StateChange::IGNORE);
   struct Case
   {
      const char *what;
      std::function<void(OVCPMessage *)> fill;
      uint32_t expected;
   } cases[] = {
       {"address on none of the node's interfaces", [](OVCPMessage *m) { m->setField(VID_IP_ADDRESS, Address(L"10.0.0.77")); },
        RCC_INVALID_IP_ADDRESS},
       {"address that is a subnet's base", [](OVCPMessage *m) { m->setField(VID_IP_ADDRESS, Address(L"10.0.0.64")); }, RCC_ADDRESS_IN_USE},
       {"address of another of the node's interfaces", [](OVCPMessage *m) { m->setField(VID_IP_ADDRESS, Address(L"10.0.0.9")); },
        RCC_SUCCESS},
       {"primary name resolving to another node", [](OVCPMessage *m) { m->setField(VID_PRIMARY_NAME, L"10.0.0.6"); }, RCC_ADDRESS_IN_USE},
       {"primary name resolving to its own address", [](OVCPMessage *m) { m->setField(VID_PRIMARY_NAME, L"10.0.0.5"); }, RCC_SUCCESS},
       {"poller that is no node", [](OVCPMessage *m) { m->setField(VID_POLLER_NODE_ID, static_cast<uint32_t>(999999)); },
        RCC_INVALID_OBJECT_ID},
       {"TLS mode above 2", [](OVCPMessage *m) { m->setField(VID_AGENT_TLS_MODE, static_cast<int16_t>(3)); }, RCC_INVALID_ARGUMENT},
       {"fingerprint of 63 digits", [](OVCPMessage *m) { m->setFieldFromUtf8String(VID_AGENT_CERT_FINGERPRINT, FINGERPRINT + 1); },
        RCC_INVALID_ARGUMENT},
       {"fingerprint with a non-hexadecimal digit",
        [](OVCPMessage *m)
        {
           std::string text = FINGERPRINT;
           // Replacing one digit keeps the length at 64, so only the check of the digits can
           // refuse this text.
           text[10] = 'G';
           m->setFieldFromUtf8String(VID_AGENT_CERT_FINGERPRINT, text.c_str());
        },
        RCC_INVALID_ARGUMENT},
       {"fingerprint", [](OVCPMessage *m) { m->setFieldFromUtf8String(VID_AGENT_CERT_FINGERPRINT, FINGERPRINT); }, RCC_SUCCESS},
       {"agents named alike but for case",
        [](OVCPMessage *m)
        {
           // The two names differ only in the case of one letter, which is enough to count as the
           // same agent.
           m->setField(VID_NUM_ADDITIONAL_SNMP_AGENTS, static_cast<int32_t>(2));
           AddAgent(m, 0, L"Agent1", "one");
           AddAgent(m, 1, L"agent1", "two");
        },
        RCC_INVALID_ARGUMENT},
       {"SNMP version code 2", [](OVCPMessage *m) { m->setField(VID_SNMP_VERSION, static_cast<int16_t>(2)); }, RCC_INVALID_ARGUMENT},
   };
   for (const Case &c : cases)
   {
      OVCPMessage msg;
      // Fields before and after the checked one, which a refusal must not apply.
      msg.setField(VID_AGENT_PORT, static_cast<uint16_t>(4711));
      msg.setField(VID_SSH_LOGIN, L"operator");
      c.fill(&msg);
      // For a refused case the helper compares the node before and after, which covers the port
      // and the login sent along with the bad field.
      uint32_t rcc = modifyExpectingNoChangeOnRefusal([&] { return node->modifyFromMessage(msg, nullptr); });
      EXPECT_EQ(rcc, c.expected) << c.what;
      if (rcc == RCC_SUCCESS)
         EXPECT_EQ(node->getAgentPort(), 4711) << c.what;
   }

   OVCPMessage shown;
   node->fillMessage(&shown, 0, true);
   // The address of the one accepted address change, and the fingerprint of the one accepted text:
   // the refused cases around them left no trace.
   EXPECT_TRUE(node->getPrimaryIpAddress().equals(Address(L"10.0.0.9")));
   EXPECT_EQ(Utf8Field(shown, VID_AGENT_CERT_FINGERPRINT), FINGERPRINT);

   OVCPMessage unpin;
   // An empty text is accepted and removes the fingerprint, unlike a text that is merely too
   // short.
   unpin.setField(VID_AGENT_CERT_FINGERPRINT, L"");
   // Version 1 is accepted by the request, but the node reports version 3 because of the attribute
   // set at the top.
   unpin.setField(VID_SNMP_VERSION, static_cast<int16_t>(SNMP_VERSION_1));
   ASSERT_EQ(node->modifyFromMessage(unpin, nullptr), RCC_SUCCESS);
   OVCPMessage after;
   node->fillMessage(&after, 0, true);
   EXPECT_EQ(Utf8Field(after, VID_AGENT_CERT_FINGERPRINT), "");
   EXPECT_EQ(node->getSnmpVersion(), SNMP_VERSION_3) << "the node's minimum version wins";
   // The caller owns the returned context. Its model has to follow the raised version and not the
   // one that was sent: version 3 uses the user-based model.
   std::unique_ptr<SNMP_SecurityContext> context(node->getSnmpSecurityContext());
   EXPECT_EQ(context->getSecurityModel(), SNMP_SECURITY_MODEL_USM);
}

TEST_F(NodeMessageTest, AnExternalGatewayTakesAnyAddressAndLeavesTheAddressIndex)
{
   auto gateway = Insert(std::make_shared<Node>(L"gateway", Address(L"10.0.0.20"), 0));
   OVCPMessage flags;
   flags.setField(VID_FLAGS, NF_EXTERNAL_GATEWAY);
   // The mask says which flag bits the message may change, so the node's other flags stay as they
   // are.
   flags.setField(VID_FLAGS_MASK, NF_EXTERNAL_GATEWAY);
   ASSERT_EQ(gateway->modifyFromMessage(flags, nullptr), RCC_SUCCESS);
   // The address index is changed by a job on the main pool, so the jobs have to finish before the
   // index is read.
   runMainPoolJobs();
   EXPECT_EQ(g_idxNodeByAddr.get(Address(L"10.0.0.20")), nullptr);

   OVCPMessage move;
   // An address on none of the node's interfaces. For an ordinary node this is refused as an
   // invalid address; the gateway flag lifts that check.
   move.setField(VID_IP_ADDRESS, Address(L"192.0.2.1"));
   ASSERT_EQ(gateway->modifyFromMessage(move, nullptr), RCC_SUCCESS);
   EXPECT_STREQ(gateway->getPrimaryHostName().cstr(), L"192.0.2.1") << "without a name the address becomes it";
   EXPECT_EQ(g_idxNodeByAddr.get(Address(L"192.0.2.1")), nullptr);

   // The value becomes 0 while the mask still names the gateway bit, so the message clears exactly
   // that flag.
   flags.setField(VID_FLAGS, static_cast<uint32_t>(0));
   ASSERT_EQ(gateway->modifyFromMessage(flags, nullptr), RCC_SUCCESS);
   runMainPoolJobs();
   // The node comes back into the index under the address it has now, not the one it was created
   // with.
   EXPECT_EQ(g_idxNodeByAddr.get(Address(L"192.0.2.1")), gateway);
}

TEST_F(NodeMessageTest, AGatewayWhoseZoneIsMissingIsLoggedUnderTheRelationsTag)
{
   // Zoning is on and no zone 7 is ever inserted, so the job that changes the index looks for a
   // zone that does not exist.
   SetServerFlag(AF_ENABLE_ZONING);
   auto gateway = Insert(std::make_shared<Node>(L"lost-gateway", Address(L"10.0.0.21"), 7));
   LogCapture log;
   OVCPMessage flags;
   flags.setField(VID_FLAGS, NF_EXTERNAL_GATEWAY);
   flags.setField(VID_FLAGS_MASK, NF_EXTERNAL_GATEWAY);
   ASSERT_EQ(gateway->modifyFromMessage(flags, nullptr), RCC_SUCCESS);
   // The warning is written by the pool job and not by the request, which succeeds all the same.
   // Zoning is switched off only after the job has run.
   runMainPoolJobs();
   ClearServerFlag(AF_ENABLE_ZONING);
   std::wstring warning = L"W [obj.relations] Cannot find zone object with UIN 7 for node object lost-gateway [" +
                          std::to_wstring(gateway->getId()) + L"]";
   // Other warnings may be captured too, so the line is searched for among them; the whole log is
   // printed if it is missing.
   std::vector<std::wstring> lines = log.messagesStartingWith(L"W ");
   EXPECT_NE(std::find(lines.begin(), lines.end(), warning), lines.end()) << log.dump();
}

TEST_F(NodeMessageTest, AChangedSnmpProxyResyncsBothProxiesUnlessTheRequestIsRefused)
{
   auto oldProxy = Insert(std::make_shared<Node>(L"old-proxy", Address(L"10.0.1.1"), 0));
   auto newProxy = Insert(std::make_shared<Node>(L"new-proxy", Address(L"10.0.1.2"), 0));
   OVCPMessage first;
   first.setField(VID_SNMP_PROXY, oldProxy->getId());
   ASSERT_EQ(node->modifyFromMessage(first, nullptr), RCC_SUCCESS);
   // The first change queues a resync of its own. It is run before the capture starts, so that
   // "old-proxy" is counted for the later change alone.
   runMainPoolJobs();
   LogCapture log(4);
   // The " [" after the name ends it, so a longer name that starts the same way would not be
   // counted.
   auto resyncs = [&log](const wchar_t *proxy) { return log.count(std::wstring(L"data collection sync needed for ") + proxy + L" ["); };

   OVCPMessage refused;
   refused.setField(VID_SNMP_PROXY, newProxy->getId());
   refused.setField(VID_ICMP_COLLECTION_MODE, static_cast<int16_t>(1));
   // The message has two valid changes and one bad value: 7 is above the highest TLS mode of 2.
   // Neither valid change may have an effect outside the node's fields either, such as a queued
   // resync or a new collector.
   refused.setField(VID_AGENT_TLS_MODE, static_cast<int16_t>(7));
   EXPECT_EQ(modifyExpectingNoChangeOnRefusal([&] { return node->modifyFromMessage(refused, nullptr); }), RCC_INVALID_ARGUMENT);
   // Runs whatever the refused request might have queued; without this a stray resync could still
   // be waiting when the count is taken.
   runMainPoolJobs();
   EXPECT_EQ(resyncs(L"new-proxy"), 0u);
   EXPECT_TRUE(node->getIcmpStatCollectors().isEmpty());

   // Overwrites only the bad field in the same message, so the proxy and the ICMP setting are the
   // very ones that were refused before.
   refused.setField(VID_AGENT_TLS_MODE, static_cast<int16_t>(2));
   ASSERT_EQ(node->modifyFromMessage(refused, nullptr), RCC_SUCCESS);
   runMainPoolJobs();
   EXPECT_EQ(resyncs(L"new-proxy"), 1u);
   // The old proxy has to hear of the change as well, or its agent would go on collecting for this
   // node.
   EXPECT_EQ(resyncs(L"old-proxy"), 1u);
   EXPECT_EQ(node->getIcmpStatCollectors().size(), 1) << "ICMP statistics on gives the primary address its collector";

   OVCPMessage off;
   // In this field 1 switches the statistics on and 2 switches them off; switching off removes the
   // collector again.
   off.setField(VID_ICMP_COLLECTION_MODE, static_cast<int16_t>(2));
   ASSERT_EQ(node->modifyFromMessage(off, nullptr), RCC_SUCCESS);
   EXPECT_TRUE(node->getIcmpStatCollectors().isEmpty());
}

TEST_F(NodeMessageTest, JsonMembersOfTheWrongTypeOrValueRefuseTheWholeDocument)
{
   // Each document also carries a valid member before the bad one.
   const struct
   {
      // The rows cover a wrong type, an unknown word, a duplicate name, an id that belongs to no
      // object and an address in use. A wrong type is not converted: the text "161" is refused as
      // a port.
      const char *document;
      uint32_t expected;
   } cases[] = {
       {R"({"agent": {"port": 4711}, "snmp": {"port": "161"}})", RCC_INVALID_ARGUMENT},
       {R"({"agent": {"port": 4711}, "snmp": {"settingsLocked": 1}})", RCC_INVALID_ARGUMENT},
       {R"({"agent": {"port": 4711}, "snmp": {"version": "v9"}})", RCC_INVALID_ARGUMENT},
       {R"({"agent": {"port": 4711}, "snmp": "public"})", RCC_INVALID_ARGUMENT},
       {R"({"agent": {"port": 4711}, "snmp": {"agents": [{"name": "a", "version": "2c"}, {"name": "A", "version": "2c"}]}})",
        RCC_INVALID_ARGUMENT},
       {R"({"agent": {"port": 4711}, "physicalPlacement": {"chassisPlacement": {"height": "tall"}}})", RCC_INVALID_ARGUMENT},
       {R"({"agent": {"port": 4711}, "physicalPlacement": {"containerId": 999999}})", RCC_INVALID_OBJECT_ID},
       {R"({"polling": {"requiredPollCount": 5}, "agent": {"port": 4711, "cacheMode": "enabled"}})", RCC_INVALID_ARGUMENT},
       {R"({"polling": {"requiredPollCount": 5}, "agent": {"certificateFingerprint": "ABC"}})", RCC_INVALID_ARGUMENT},
       {R"({"polling": {"requiredPollCount": 5, "flags": {"disableSNMP": "yes"}}})", RCC_INVALID_ARGUMENT},
       {R"({"polling": {"requiredPollCount": 5, "pollerNode": 999999}})", RCC_INVALID_OBJECT_ID},
       {R"({"primaryName": "10.0.0.6", "agent": {"port": 4711}})", RCC_ADDRESS_IN_USE},
   };
   for (const auto &c : cases)
      EXPECT_EQ(modifyFromJson(c.document), c.expected) << c.document;
   // 4700 is the port the node had from the start. The documents ask for 4711, so one that was
   // applied in part would show here.
   EXPECT_EQ(node->getAgentPort(), 4700);
}

TEST_F(NodeMessageTest, JsonSettingsLandInTheNodesFields)
{
   // Two flags are set beforehand: the document clears the one for the agent and does not mention
   // the one for ICMP, which must stay.
   uint32_t flagsBefore = node->getFlags() | NF_DISABLE_AGENT | NF_DISABLE_ICMP;
   node->setFlags(flagsBefore);
   ASSERT_EQ(modifyFromJson(R"({"snmp": {"port": null, "version": "3", "authName": "user",
                                         "trap": {"version": "3", "authName": "trap-user"}},
                                "agent": {"cacheMode": "ON", "tlsMode": "Required", "forceEncryption": true,
                                          "certificateMappingMethod": "commonName", "certificateMappingData": " agent-7 "},
                                "polling": {"flags": {"disableSNMP": true, "disableAgent": false}}})"),
             RCC_SUCCESS);
   // A null in the document is accepted and stores 0, whereas a port given as text is refused.
   EXPECT_EQ(node->getSnmpPort(), 0);
   EXPECT_EQ(node->getSnmpVersion(), SNMP_VERSION_3);
   EXPECT_EQ(node->getAgentCacheModeSetting(), 1);
   // Settings from different parts of the document end in the same flag word: disableSNMP and
   // forceEncryption add a bit each, disableAgent set to false takes one away, and the ICMP bit is
   // untouched.
   uint32_t expectedFlags = (flagsBefore | NF_DISABLE_SNMP | NF_FORCE_ENCRYPTION) & ~NF_DISABLE_AGENT;
   EXPECT_EQ(node->getFlags(), expectedFlags);
   OVCPMessage shown;
   node->fillMessage(&shown, 0, true);
   // "Required" is stored as 2, the highest mode a message may send.
   EXPECT_EQ(shown.getFieldAsInt16(VID_AGENT_TLS_MODE), 2);
   EXPECT_EQ(shown.getFieldAsInt16(VID_TRAP_SNMP_VERSION), SNMP_VERSION_3);
   EXPECT_EQ(Utf8Field(shown, VID_ALT_SNMP_AUTH_OBJECT), "trap-user");
   // The lookup uses the text without the spaces around it, so it only succeeds when the trimmed
   // form went into the index.
   EXPECT_EQ(FindNodeByCertificateMapping(MAP_CERTIFICATE_BY_CN, L"agent-7"), node) << "mapping data is trimmed and indexed";
}

TEST_F(NodeMessageTest, TheChassisPlacementIsStoredAsXmlAndUpdatedMemberByMember)
{
   OVCPMessage stored;
   // The value in oritentaiton is read back below as orientation, so the element name has to stay
   // spelled as it is here.
   stored.setFieldFromUtf8String(VID_CHASSIS_PLACEMENT, "<placement><image>7b1f0c2e-4d3a-4b5c-9e8f-0a1b2c3d4e5f</image><height>2</height>"
                                                        "<width>3</width><oritentaiton>2</oritentaiton></placement>");
   ASSERT_EQ(node->modifyFromMessage(stored, nullptr), RCC_SUCCESS);
   // The placement is stored as XML but handed out as a JSON object that the caller has to
   // release.
   json_t *placement = node->getChassisPlacement();
   ASSERT_NE(placement, nullptr);
   EXPECT_EQ(json_integer_value(json_object_get(placement, "orientation")), 2);
   // The XML has no position, so the value reads as 0.
   EXPECT_EQ(json_integer_value(json_object_get(placement, "positionWidth")), 0);
   EXPECT_STREQ(json_string_value(json_object_get(placement, "image")), "7b1f0c2e-4d3a-4b5c-9e8f-0a1b2c3d4e5f");
   json_decref(placement);

   // Only the height is sent. The width of 3 and the orientation of 2 must survive, so the new
   // member is merged into the stored placement instead of replacing it.
   ASSERT_EQ(modifyFromJson(R"({"physicalPlacement": {"chassisPlacement": {"height": 5}}})"), RCC_SUCCESS);
   placement = node->getChassisPlacement();
   ASSERT_NE(placement, nullptr);
   EXPECT_EQ(json_integer_value(json_object_get(placement, "height")), 5);
   EXPECT_EQ(json_integer_value(json_object_get(placement, "width")), 3);
   EXPECT_EQ(json_integer_value(json_object_get(placement, "orientation")), 2);
   json_decref(placement);

   // A null for the whole member removes the placement, unlike an object, which is merged into it.
   ASSERT_EQ(modifyFromJson(R"({"physicalPlacement": {"chassisPlacement": null}})"), RCC_SUCCESS);
   EXPECT_EQ(node->getChassisPlacement(), nullptr);
   OVCPMessage shown;
   node->fillMessage(&shown, 0, true);
   // Without a placement the field is left out of the description altogether, not sent empty.
   EXPECT_FALSE(shown.isFieldExist(VID_CHASSIS_PLACEMENT));
}
} // namespace

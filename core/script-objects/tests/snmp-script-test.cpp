// SNMP from scripts against the test snmpd: transports that a node hands out
// in each version and for a refused community, GET, walk and SET through the
// "SNMPTransport" class, the variables of "SNMPVarBind", and the node's SNMP
// credential setters with their rights and audit texts.
#include "netobj-script-fixture.h"

#include "audit-recorder.h"
#include "core-db-environment.h"
#include "log-capture.h"

#include <ovcore-nodes-credentials.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>

#include <ovsnmp-request.h>
#include <snmp-peer.h>

#include <unistd.h>

#include <memory>
#include <string>

namespace
{
constexpr wchar_t SYS_LOCATION[] = L".1.3.6.1.2.1.1.6.0";

class SnmpScriptTest : public NetObjScriptTest
{
 protected:
   void SetUp() override
   {
      NetObjScriptTest::SetUp();
      REQUIRE_SNMP_PEER();
      // A silent agent answers nothing: its requests end soon.
      SnmpSetDefaultTimeout(300);
      SnmpSetDefaultRetryCount(0);
      ClearTables({L"snmp_communities", L"node_snmp_agents"});
      agent = Insert(std::make_shared<Node>(L"agent", InetAddress::LOOPBACK, 0));
      agent->setCapabilities(NC_IS_SNMP);
      agent->setSnmpPort(SnmpPeer::get().agentPort());
      agent->setSnmpVersion(SNMP_VERSION_2C);
      agent->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      agent->setUserAccess(s_operator, UINT64_MAX);
      agent->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
      addBackupAgent(*agent);
   }
   void TearDown() override
   {
      agent.reset();
      SnmpSetDefaultTimeout(SNMP_DEFAULT_TIMEOUT);
      SnmpSetDefaultRetryCount(SNMP_DEFAULT_RETRY_COUNT);
      NetObjScriptTest::TearDown();
   }

   // Lets scripts name the community in their transports.
   void storeCommunity(const wchar_t *community)
   {
      String stored;
      ASSERT_TRUE(EncryptZoneSecret(0, community, &stored));
      ExecuteSQL((std::wstring(L"INSERT INTO snmp_communities (zone,id,community) VALUES (0,1,'") + stored.cstr() + L"')").c_str());
   }

   // The additional agent "backup": the test snmpd again, in version 2c.
   static void addBackupAgent(Node &node)
   {
      ExecuteSQL((L"INSERT INTO node_snmp_agents (node_id,name,ip_addr,port,snmp_version,auth_name,auth_password,priv_password,usm_methods,"
                  L"context_name) VALUES (" +
                  std::to_wstring(node.getId()) + L",'backup','127.0.0.1'," + std::to_wstring(SnmpPeer::get().agentPort()) +
                  L",1,'public','','',0,'')")
                     .c_str());
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      EXPECT_TRUE(node.loadAdditionalSnmpAgents(hdb));
      DBConnectionPoolReleaseConnection(hdb);
   }

   std::wstring RunOnAgent(const std::wstring &source, ScriptUser user = ScriptUser::NONE) { return Run(source.c_str(), agent, user); }

   std::shared_ptr<Node> agent;
};

TEST_F(SnmpScriptTest, EachVersionReachesTheAgentThroughTheNodesTransport)
{
   const struct
   {
      SNMP_Version version;
      SNMP_SecurityContext *context;
      const wchar_t *expected;
   } cases[] = {
       {SNMP_VERSION_1, new SNMP_SecurityContext("public"), L"1 .1.3.6.1.2.1.1.2.0 6"},
       {SNMP_VERSION_2C, new SNMP_SecurityContext("public"), L"2c .1.3.6.1.2.1.1.2.0 6"},
       {SNMP_VERSION_3, SnmpPeer::get().user(SNMP_AUTH_SHA256, SNMP_ENCRYPT_AES_128), L"3 .1.3.6.1.2.1.1.2.0 6"},
       {SNMP_VERSION_3, SnmpPeer::get().user(SNMP_AUTH_MD5, SNMP_ENCRYPT_NONE), L"3 .1.3.6.1.2.1.1.2.0 6"},
   };
   for (const auto &c : cases)
   {
      std::unique_ptr<SNMP_SecurityContext> context(c.context);
      agent->setSnmpVersion(c.version);
      agent->setSnmpSecurityContext(*context);
      EXPECT_EQ(RunOnAgent(L"t = $object->createSNMPTransport(); v = t->get('.1.3.6.1.2.1.1.2.0');"
                           L"return t->snmpVersion .. ' ' .. v->name .. ' ' .. v->type;"),
                c.expected);
   }
}

TEST_F(SnmpScriptTest, ACommunityOutsideTheZonesListGivesNoTransportAndOneTheAgentDropsGivesNoAnswers)
{
   EXPECT_EQ(RunOnAgent(L"return $object->createSNMPTransport(null, 'private');"), L"null");
   storeCommunity(L"private");
   EXPECT_EQ(RunOnAgent(L"return $object->createSNMPTransport(null, 'private')->getValue('.1.3.6.1.2.1.1.2.0') != null;"), L"true");

   agent->setSnmpSecurityContext(SNMP_SecurityContext("refused-community"));
   EXPECT_EQ(RunOnAgent(L"t = $object->createSNMPTransport(); return (t->get('.1.3.6.1.2.1.1.2.0') == null) .. ' ' .."
                        L"(t->getValue('.1.3.6.1.2.1.1.2.0') == null) .. ' ' .. (t->getValues(['.1.3.6.1.2.1.1.2.0']) == null) .. ' ' .."
                        L"(t->walk('.1.3.6.1.2.1.1') == null);"),
             L"true true true true");
}

TEST_F(SnmpScriptTest, TransportsAreRefusedWithoutTheReadSnmpRightOrWhenTheNodeIsUnreachable)
{
   const struct
   {
      const char *what;
      ScriptUser user;
      const wchar_t *source;
      const wchar_t *expected;
   } cases[] = {
       {"the operator", ScriptUser::OPERATOR, L"return $object->createSNMPTransport()->snmpVersion;", L"2c"},
       {"the viewer", ScriptUser::VIEWER, L"return $object->createSNMPTransport();", L"null"},
       {"the viewer, before the count", ScriptUser::VIEWER, L"return $object->createSNMPTransport(1, 2, 3, 4, 5);", L"null"},
       {"the viewer for an agent", ScriptUser::VIEWER, L"return $object->createSNMPTransportForAgent('backup');", L"null"},
       {"an additional agent", ScriptUser::OPERATOR,
        L"t = $object->createSNMPTransportForAgent('backup'); return t->snmpVersion .. ' ' .. (t->getValue('.1.3.6.1.2.1.1.2.0') != null);",
        L"2c true"},
       {"an unknown additional agent", ScriptUser::OPERATOR, L"return $object->createSNMPTransportForAgent('spare');", L"null"},
       {"only if reachable, and it is", ScriptUser::NONE, L"return $object->createSNMPTransport(0, null, null, true) != null;", L"true"},
   };
   for (const auto &c : cases)
      CheckCase(c.what, c.user, [&] { return RunOnAgent(c.source, c.user); }, c.expected, nullptr);
}

TEST_F(SnmpScriptTest, CreateSNMPTransportChecksItsArguments)
{
   const std::pair<std::wstring, const wchar_t *> cases[] = {
       {L"return $object->createSNMPTransport(0, null, null, false, 5);", L"error 12"},
       // Text that reads as a number is a number to scripts.
       {L"return $object->createSNMPTransport('port');", L"error 19"},
       {L"return $object->createSNMPTransport(1.5);", L"error 19"},
       {L"return $object->createSNMPTransport(0, [1]);", L"error 17"},
       {L"return $object->createSNMPTransport(0, null, [1]);", L"error 17"},
       {L"return $object->createSNMPTransportForAgent();", L"error 12"},
       {L"return $object->createSNMPTransportForAgent('a', true, 3);", L"error 12"},
       {L"return $object->createSNMPTransportForAgent(null);", L"error 17"},
       // The port is its low 16 bits: 65536 + the agent's port.
       {(L"return $object->createSNMPTransport(" + std::to_wstring(65536 + SnmpPeer::get().agentPort()) +
         L")->getValue('.1.3.6.1.2.1.1.2.0') != null;"),
        L"true"},
       {L"return $object->createSNMPTransport(null)->getValue('.1.3.6.1.2.1.1.2.0') != null;", L"true"},
   };
   for (const auto &[source, expected] : cases)
      EXPECT_EQ(RunOnAgent(source), expected) << source;
}

TEST_F(SnmpScriptTest, OnlyIfReachableRefusesNodesMarkedUnreachable)
{
   class MarkedNode : public Node
   {
    public:
      using Node::Node;
      void mark(uint32_t state) { m_state = state; }
   };
   const struct
   {
      uint32_t state;
      const wchar_t *source;
      const wchar_t *expected;
   } cases[] = {
       {DCSF_UNREACHABLE, L"return $object->createSNMPTransport(0, null, null, true);", L"null"},
       {DCSF_UNREACHABLE, L"return $object->createSNMPTransport(0, null, null, false) != null;", L"true"},
       {DCSF_UNREACHABLE, L"return $object->createSNMPTransportForAgent('backup', true);", L"null"},
       {DCSF_UNREACHABLE, L"return $object->createSNMPTransportForAgent('backup', false) != null;", L"true"},
       {NSF_SNMP_UNREACHABLE, L"return $object->createSNMPTransport(0, null, null, 1);", L"null"},
       {NSF_SNMP_UNREACHABLE, L"return $object->createSNMPTransportForAgent('backup', true) != null;", L"true"},
       {0, L"return $object->createSNMPTransport(0, null, null, true) != null;", L"true"},
   };
   for (const auto &c : cases)
   {
      auto marked = Insert(std::make_shared<MarkedNode>(L"marked", InetAddress::LOOPBACK, 0));
      marked->setCapabilities(NC_IS_SNMP);
      marked->setSnmpPort(SnmpPeer::get().agentPort());
      marked->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      marked->mark(c.state);
      addBackupAgent(*marked);
      EXPECT_EQ(Run(c.source, marked), c.expected) << c.state << " " << c.source;
   }
   agent->setCapabilities(0);
   EXPECT_EQ(RunOnAgent(L"return $object->createSNMPTransport(0, null, null, true);"), L"null") << "a node without SNMP";
}

TEST_F(SnmpScriptTest, GetAndWalkReturnVariablesInRequestAndTreeOrder)
{
   std::unique_ptr<SNMP_UDPTransport> direct = SnmpPeer::get().community(SNMP_VERSION_2C);
   size_t systemCount = SnmpWalkCount(direct.get(), L".1.3.6.1.2.1.1");
   ASSERT_GT(systemCount, 5u);
   const std::pair<const wchar_t *, std::wstring> cases[] = {
       {L"return t->walk('.1.3.6.1.2.1.1').size;", std::to_wstring(systemCount)},
       {L"w = t->walk('.1.3.6.1.2.1.1'); return w[0]->name .. ' ' .. w[w.size - 1]->name != w[0]->name;", L".1.3.6.1.2.1.1.1.0 true"},
       {L"a = t->get(['.1.3.6.1.2.1.1.2.0', '.1.3.6.1.2.1.1.1.0']); return a[0]->name .. ' ' .. a[1]->name;",
        L".1.3.6.1.2.1.1.2.0 .1.3.6.1.2.1.1.1.0"},
       {L"a = []; for (i = 0; i < 70; i++) a.append('.1.3.6.1.2.1.1.1.0'); return t->get(a).size;", L"64"},
       {L"return t->get(['.1.3.6.1.2.1.1.1.0', '.1.3.6.1.2.1.1.2.0', 'not an oid']);", L"null"},
       {L"return t->get([]);", L"null"},
       // A number is the text of an identifier, which the agent does not know.
       {L"return classof(t->get(5)) .. ' ' .. t->get(5)->type;", L"SNMPVarBind 128"},
       // No such object: the agent answers noSuchName in version 1.
       {L"return t->getValue('.1.3.6.1.2.1.1.99.0');", L"null"},
       {L"return t->getValue('.1.3.6.1.2.1.1.2.0', 12) == t->get('.1.3.6.1.2.1.1.2.0')->value;", L"true"},
       {L"v = t->getValues(['.1.3.6.1.2.1.1.2.0', '.1.3.6.1.2.1.1.1.0']); return v.size .. ' ' .. (v[0] == t->getValue('.1.3.6.1.2.1.1.2.0'));",
        L"2 true"},
       {L"return t->getValues([]);", L"null"},
       {L"return t->get('.1.3.6.1.2.1.4.20.1.1.127.0.0.1')->valueAsIp;", L"127.0.0.1"},
   };
   for (const auto &[source, expected] : cases)
      EXPECT_EQ(RunOnAgent(std::wstring(L"t = $object->createSNMPTransport();") + source), expected) << source;
   agent->setSnmpVersion(SNMP_VERSION_1);
   EXPECT_EQ(RunOnAgent(L"return $object->createSNMPTransport()->get(['.1.3.6.1.2.1.1.1.0', '.1.3.6.1.2.1.1.99.0']);"), L"null")
       << "an error status gives null even with variables";
}

TEST_F(SnmpScriptTest, TransportMethodsCheckTheirArguments)
{
   const std::pair<const wchar_t *, const wchar_t *> cases[] = {
       {L"return t->get(null);", L"error 17"},
       {L"return t->get();", L"error 12"},
       {L"return t->getValue();", L"error 12"},
       {L"return t->getValue('.1.3.6.1.2.1.1.2.0', null, 3);", L"error 12"},
       {L"return t->getValue(null);", L"error 17"},
       {L"return t->getValue('.1.3.6.1.2.1.1.2.0', [1]);", L"error 17"},
       {L"return t->getValues('.1.3.6.1.2.1.1.2.0');", L"error 24"},
       {L"return t->getValues(['.1.3.6.1.2.1.1.2.0'], [1]);", L"error 17"},
       {L"return t->getValues();", L"error 12"},
       {L"return t->set('.1.3.6.1.2.1.1.6.0');", L"error 12"},
       {L"return t->set(null, 'x');", L"error 17"},
       {L"return t->set('.1.3.6.1.2.1.1.6.0', null);", L"error 17"},
       {L"return t->set('.1.3.6.1.2.1.1.6.0', t);", L"error 17"},
       {L"return t->set('.1.3.6.1.2.1.1.6.0', 'x', [1]);", L"error 17"},
       {L"return t->walk([]);", L"error 17"},
       {L"return t->get('.1.3.6.1.2.1.1.2.0')->getValueAsString([1]);", L"error 17"},
       {L"return t->get('.1.3.6.1.2.1.1.2.0')->getValueAsString();", L"error 12"},
   };
   for (const auto &[source, expected] : cases)
      EXPECT_EQ(RunOnAgent(std::wstring(L"t = $object->createSNMPTransport();") + source), expected) << source;
}

TEST_F(SnmpScriptTest, SetWritesTheVariableAndAuditsEveryRequestSent)
{
   storeCommunity(L"private");
   std::wstring location = L"rack-" + std::to_wstring(getpid());
   const std::wstring audit = std::wstring(L"SNMP SET request for ") + SYS_LOCATION + L" sent to 127.0.0.1 by script";
   const struct
   {
      const char *what;
      const wchar_t *community;
      std::wstring source;
      std::wstring expected;
      bool audited;
   } cases[] = {
       {"text", L"'private'", L"return t->set('.1.3.6.1.2.1.1.6.0', '" + location + L"') .. ' ' .. t->getValue('.1.3.6.1.2.1.1.6.0');",
        L"true " + location, true},
       {"a type name the library does not know is sent as text", L"'private'",
        L"return t->set('.1.3.6.1.2.1.1.6.0', 'x" + location + L"', 'NO-SUCH-TYPE') .. ' ' .. t->getValue('.1.3.6.1.2.1.1.6.0');",
        L"true x" + location, true},
       {"the read-only community is refused", L"null", L"return t->set('.1.3.6.1.2.1.1.6.0', 'y');", L"false", true},
       {"an invalid oid sends nothing", L"'private'", L"return t->set('not.an.oid', 'y');", L"false", false},
       {"text that is no integer sends nothing", L"'private'", L"return t->set('.1.3.6.1.2.1.1.6.0', 'y', 'INTEGER');", L"false", false},
   };
   for (const auto &c : cases)
   {
      std::wstring source = std::wstring(L"t = $object->createSNMPTransport(null, ") + c.community + L");" + c.source;
      AuditRecorder recorder;
      EXPECT_EQ(RunOnAgent(source, ScriptUser::OPERATOR), c.expected) << c.what;
      EXPECT_EQ(recorder.contains(audit), c.audited) << c.what << "\n" << recorder.dump();
   }
}

TEST_F(SnmpScriptTest, AVariableSetFromBytesReadsBackInEachForm)
{
   storeCommunity(L"private");
   EXPECT_EQ(RunOnAgent(L"t = $object->createSNMPTransport(null, 'private');"
                        L"b = new ByteStream(); for (i = 0x41; i <= 0x46; i++) b->writeByte(i);"
                        L"if (!t->set('.1.3.6.1.2.1.1.6.0', b)) return 'not set';"
                        L"v = t->get('.1.3.6.1.2.1.1.6.0'); s = v->getValueAsByteStream();"
                        L"return v->value .. ' ' .. v->printableValue .. ' ' .. v->valueAsMac .. ' ' .. v->type .. ' ' .. s->size .. ' ' .."
                        L"s->readByte() .. ' ' .. v->getValueAsString(null) .. ' ' .. v->getValueAsString('UTF-8');",
                        ScriptUser::OPERATOR),
             L"ABCDEF ABCDEF 41:42:43:44:45:46 4 6 65 ABCDEF ABCDEF");
}

TEST_F(SnmpScriptTest, VariablesOutliveTheirTransport)
{
   EXPECT_EQ(RunOnAgent(L"v = $object->createSNMPTransport()->walk('.1.3.6.1.2.1.1'); return v[1]->name;"), L".1.3.6.1.2.1.1.2.0");
}

struct SetterCase
{
   const char *what;
   ScriptUser user;
   const wchar_t *source;
   const wchar_t *expected;
   const wchar_t *audit;
};

const SetterCase s_setterCases[] = {
    {"setSNMPCommunity", ScriptUser::OPERATOR, L"return $object->setSNMPCommunity('north');", L"true",
     L"Object agent modified by script (Node::setSNMPCommunity called)"},
    {"setSNMPCommunity refused", ScriptUser::VIEWER, L"return $object->setSNMPCommunity('north');", L"false", nullptr},
    {"setSNMPCommunity array", ScriptUser::OPERATOR, L"return $object->setSNMPCommunity([1]);", L"error 17", nullptr},
    {"setSNMPTrapCommunity", ScriptUser::OPERATOR, L"return $object->setSNMPTrapCommunity('traps');", L"true",
     L"Object agent modified by script (Node::setSNMPTrapCommunity called)"},
    {"setSNMPTrapCommunity refused", ScriptUser::VIEWER, L"return $object->setSNMPTrapCommunity('traps');", L"false", nullptr},
    {"setSNMPUSMCredentials by name", ScriptUser::OPERATOR, L"return $object->setSNMPUSMCredentials('u', 'a', 'p', 'sha256', 'aes-128');",
     L"true", L"Object agent modified by script (Node::setSNMPUSMCredentials called)"},
    {"setSNMPUSMCredentials by code", ScriptUser::OPERATOR, L"return $object->setSNMPUSMCredentials('u', 'a', 'p', 6, 4);", L"true",
     L"(Node::setSNMPUSMCredentials called)"},
    {"setSNMPUSMCredentials authentication 7", ScriptUser::OPERATOR, L"return $object->setSNMPUSMCredentials('u', 'a', 'p', 7, 0);",
     L"false", nullptr},
    {"setSNMPUSMCredentials privacy 5", ScriptUser::OPERATOR, L"return $object->setSNMPUSMCredentials('u', 'a', 'p', 0, 5);", L"false",
     nullptr},
    {"setSNMPUSMCredentials unknown name", ScriptUser::OPERATOR, L"return $object->setSNMPUSMCredentials('u', 'a', 'p', 'sha3', 0);",
     L"false", nullptr},
    {"setSNMPUSMCredentials null method", ScriptUser::OPERATOR, L"return $object->setSNMPUSMCredentials('u', 'a', 'p', 0, null);",
     L"false", nullptr},
    {"setSNMPUSMCredentials null user", ScriptUser::OPERATOR, L"return $object->setSNMPUSMCredentials(null, 'a', 'p', 0, 0);",
     L"error 17", nullptr},
    {"setSNMPUSMCredentials four arguments", ScriptUser::OPERATOR, L"return $object->setSNMPUSMCredentials('u', 'a', 'p', 0);",
     L"error 12", nullptr},
    {"setSNMPUSMCredentials refused", ScriptUser::VIEWER, L"return $object->setSNMPUSMCredentials('u', 'a', 'p', 0, 0);", L"false",
     nullptr},
    {"setSNMPTrapUSMCredentials", ScriptUser::OPERATOR, L"return $object->setSNMPTrapUSMCredentials('t', 'a', 'p', 'md5', 'des');",
     L"true", L"Object agent modified by script (Node::setSNMPTrapUSMCredentials called)"},
    {"setSNMPTrapUSMCredentials refused", ScriptUser::VIEWER, L"return $object->setSNMPTrapUSMCredentials('t', 'a', 'p', 1, 1);",
     L"false", nullptr},
    {"setSNMPVersion", ScriptUser::OPERATOR, L"return $object->setSNMPVersion('1');", L"true",
     L"Object agent modified by script (Node::setSNMPVersion called)"},
    {"setSNMPVersion unknown", ScriptUser::OPERATOR, L"return $object->setSNMPVersion('4');", L"false", nullptr},
    {"setSNMPVersion refused", ScriptUser::VIEWER, L"return $object->setSNMPVersion('1');", L"false", nullptr},
    {"setSNMPVersion array before the right", ScriptUser::VIEWER, L"return $object->setSNMPVersion([1]);", L"error 17", nullptr},
    {"clearSNMPTrapCredentials", ScriptUser::OPERATOR, L"return $object->clearSNMPTrapCredentials();", L"true",
     L"Object agent modified by script (Node::clearSNMPTrapCredentials called)"},
    {"clearSNMPTrapCredentials refused", ScriptUser::VIEWER, L"return $object->clearSNMPTrapCredentials();", L"false", nullptr},
};

TEST_F(SnmpScriptTest, CredentialSettersCheckTheirArgumentsAndRightsAndAuditTheirChange)
{
   for (const SetterCase &c : s_setterCases)
      CheckCase(c.what, c.user, [&] { return RunOnAgent(c.source, c.user); }, c.expected, c.audit);
}

TEST_F(SnmpScriptTest, CredentialSettersChangeTheNode)
{
   EXPECT_EQ(RunOnAgent(L"return $object->setSNMPCommunity('north');"), L"true");
   std::unique_ptr<SNMP_SecurityContext> context(agent->getSnmpSecurityContext());
   EXPECT_STREQ(context->getCommunity(), "north");

   EXPECT_EQ(RunOnAgent(L"return $object->setSNMPUSMCredentials('u_sha256_aes128', 'a', 'p', 'sha256', 'aes-128');"), L"true");
   context.reset(agent->getSnmpSecurityContext());
   EXPECT_STREQ(context->getUserName(), "u_sha256_aes128");
   EXPECT_EQ(context->getAuthMethod(), SNMP_AUTH_SHA256);
   EXPECT_EQ(context->getPrivMethod(), SNMP_ENCRYPT_AES_128);

   EXPECT_EQ(RunOnAgent(L"return $object->setSNMPVersion('2c');"), L"true");
   EXPECT_EQ(agent->getSnmpVersion(), SNMP_VERSION_2C);

   EXPECT_EQ(RunOnAgent(L"return $object->setSNMPTrapCommunity('traps');"), L"true");
   context.reset(agent->getSnmpTrapSecurityContext());
   EXPECT_STREQ(context->getCommunity(), "traps");
   EXPECT_EQ(RunOnAgent(L"return $object->clearSNMPTrapCredentials();"), L"true");
   context.reset(agent->getSnmpTrapSecurityContext());
   EXPECT_STREQ(context->getUserName(), "u_sha256_aes128") << "without trap credentials traps are checked against the polling ones";
}
} // namespace

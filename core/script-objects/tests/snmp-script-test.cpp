// SNMP from scripts against the test snmpd: transports that a node hands out
// in each version and for a refused community, GET, walk and SET through the
// "SNMPTransport" class and the SNMP server functions, the right a SET needs,
// the walk's cap against an agent that never ends, the variables of
// "SNMPVarBind", and the node's SNMP credential setters with their rights
// and audit texts.
#include "netobj-script-fixture.h"

#include "audit-recorder.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "mib-test-folder.h"
#include "object-script-run.h"
#include "test-mib-tree.h"
#include "test-responder.h"

#include <ovcore-nodes-credentials.h>
#include <ovcore-comm-snmp.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-script-objects-security.h>
#include <ovcore-script-objects-snmp-transport.h>

#include <ovsnmp-request.h>
#include <snmp-peer.h>

#include <unistd.h>

#include <memory>
#include <string>

namespace
{
// The scripts below spell this identifier out as a literal, while DeviceLocation() and the
// expected audit texts are built from the constant, so a change to one has to be made in the other
// too.
constexpr wchar_t SYS_LOCATION[] = L".1.3.6.1.2.1.1.6.0";

// The value of sysLocation as the test snmpd gives it now.
std::wstring DeviceLocation()
{
   // Reads through a transport of its own rather than through a script, so a SET made by a script
   // is checked without relying on the script classes under test.
   std::unique_ptr<SNMP_UDPTransport> direct = SnmpPeer::get().community(SNMP_VERSION_2C);
   wchar_t value[256] = L"";
   // The size is given in bytes, hence sizeof. If the request fails, the expectation is recorded,
   // the function goes on, and the caller gets whatever the buffer holds, which starts as empty
   // text.
   EXPECT_EQ(SnmpGetEx(direct.get(), SYS_LOCATION, nullptr, 0, value, sizeof(value), SG_STRING_RESULT), SNMP_ERR_SUCCESS);
   return value;
}

// An agent that always has one more variable under .1.3.6.1.4.1.99998.
SNMP_PDU *AnswerWithoutEnd(const SNMP_PDU &request)
{
   // The answer repeats the request's id and version, because an SNMP manager matches a response
   // to its request by that id.
   auto *answer = new SNMP_PDU(SNMP_RESPONSE, request.getRequestId(), request.getVersion());
   SNMP_ObjectId root = SNMP_ObjectId::parse(L".1.3.6.1.4.1.99998");
   // The first variable alone decides the answer; further variables in a request are not looked
   // at.
   SNMP_ObjectId asked = request.getVariable(0)->getName();
   // Picks the number after the one asked for: the root itself gives 1, root.7 gives 8, and
   // root.5.3 gives 6 because just the element right after the root counts. Only lengths are
   // compared, so callers must ask for the root or something below it.
   uint32_t next = (asked.length() > root.length()) ? asked.value()[root.length()] + 1 : 1;
   // A bulk request gets as many variables as it allows, another request gets one. Asked for
   // root.7 with 10 repetitions, the answer holds root.8 to root.17.
   uint32_t count = (request.getCommand() == SNMP_GET_BULK_REQUEST) ? request.getMaxRepetitions() : 1;
   for (uint32_t i = 0; i < count; i++)
   {
      SNMP_ObjectId name = root;
      // The name is copied from the root anew in each round, so exactly one element is appended to
      // it; extending a shared name would nest the numbers instead of counting up.
      name.extend(next + i);
      auto *v = new SNMP_Variable(name);
      v->setValueFromInt32(ASN_INTEGER, 1);
      answer->bindVariable(v);
   }
   return answer;
}

// Gives each test a node "agent" that points at the test snmpd on the loopback address, with two
// users on it: an operator with every right and a viewer with plain read access. Tests change that
// node freely, since SetUp builds a new one each time.
class SnmpScriptTest : public NetObjScriptTest
{
 protected:
   void SetUp() override
   {
      NetObjScriptTest::SetUp();
      REQUIRE_SNMP_PEER();
      // A silent agent answers nothing: its requests end soon, while the
      // test snmpd keeps a second chance on a loaded machine.
      SnmpSetDefaultTimeout(1000);
      // The timeout and the retry count are defaults of the SNMP library for the whole process,
      // not of this fixture, which is why TearDown has to put both back.
      SnmpSetDefaultRetryCount(1);
      // Leftover rows would change results: a community still stored would turn the null expected
      // for 'private' into a transport.
      ClearTables({L"snmp_communities", L"node_snmp_agents"});
      agent = Insert(std::make_shared<Node>(L"agent", InetAddress::LOOPBACK, 0));
      // Without this capability a script that asks for a transport only if the node is reachable
      // gets null, as the end of OnlyIfReachableRefusesNodesMarkedUnreachable shows.
      agent->setCapabilities(NC_IS_SNMP);
      agent->setSnmpPort(SnmpPeer::get().agentPort());
      agent->setSnmpVersion(SNMP_VERSION_2C);
      // The test snmpd lets this community read but not write, so tests that SET must name
      // 'private' in the script, after storing it.
      agent->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      agent->setUserAccess(s_operator, UINT64_MAX);
      // Plain read access does not include reading through SNMP, so the viewer is refused a
      // transport until a test grants that right as well.
      agent->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
      addBackupAgent(*agent);
   }
   void TearDown() override
   {
      // The fixture lets go of its node before the base class tears down, so it does not keep the
      // node alive past that point.
      agent.reset();
      SnmpSetDefaultTimeout(SNMP_DEFAULT_TIMEOUT);
      SnmpSetDefaultRetryCount(SNMP_DEFAULT_RETRY_COUNT);
      NetObjScriptTest::TearDown();
   }

   // Lets scripts name the community in their transports.
   void storeCommunity(const wchar_t *community)
   {
      String stored;
      // The table holds the community in encrypted form. On failure the assertion leaves this
      // helper before the INSERT, so no row with an unset secret is written; the calling test
      // itself goes on.
      ASSERT_TRUE(EncryptZoneSecret(0, community, &stored));
      // Zone and id are fixed at 0 and 1, so a test calls this once. Zone 0 has to match the zone
      // given to EncryptZoneSecret() above.
      ExecuteSQL((std::wstring(L"INSERT INTO snmp_communities (zone,id,community) VALUES (0,1,'") + stored.cstr() + L"')").c_str());
   }

   // The additional agent "backup": the test snmpd again, in version 2c.
   static void addBackupAgent(Node &node)
   {
      // The row carries the node's id, so several nodes can each have an agent named "backup"
      // within one test.
      ExecuteSQL((L"INSERT INTO node_snmp_agents (node_id,name,ip_addr,port,snmp_version,auth_name,auth_password,priv_password,usm_methods,"
                  L"context_name) VALUES (" +
                  std::to_wstring(node.getId()) + L",'backup','127.0.0.1'," + std::to_wstring(SnmpPeer::get().agentPort()) +
                  L",1,'public','','',0,'')")
                     .c_str());
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      // An expectation and not an assertion: an assertion would return here on failure and leave
      // the connection out of the pool. The row must be written before this load, which is what
      // makes the agent known to the node.
      EXPECT_TRUE(node.loadAdditionalSnmpAgents(hdb));
      DBConnectionPoolReleaseConnection(hdb);
   }

   // Scripts run this way see the fixture's node as $object. With the default user no access right
   // stands in the way, so a test that omits the user checks behaviour other than rights.
   std::wstring RunOnAgent(const std::wstring &source, ScriptUser user = ScriptUser::NONE) { return Run(source.c_str(), agent, user); }

   std::shared_ptr<Node> agent;
};

TEST_F(SnmpScriptTest, EachVersionReachesTheAgentThroughTheNodesTransport)
{
   const struct
   {
      SNMP_Version version;
      // Allocated while the table is built and owned by nobody until the loop takes it over.
      SNMP_SecurityContext *context;
      // Version as scripts see it, then the variable's name, then its type; 6 is the ASN.1 tag of
      // an object identifier, which is what sysObjectID holds.
      const wchar_t *expected;
   } cases[] = {
       {SNMP_VERSION_1, new SNMP_SecurityContext("public"), L"1 .1.3.6.1.2.1.1.2.0 6"},
       {SNMP_VERSION_2C, new SNMP_SecurityContext("public"), L"2c .1.3.6.1.2.1.1.2.0 6"},
       {SNMP_VERSION_3, SnmpPeer::get().user(SNMP_AUTH_SHA256, SNMP_ENCRYPT_AES_128), L"3 .1.3.6.1.2.1.1.2.0 6"},
       {SNMP_VERSION_3, SnmpPeer::get().user(SNMP_AUTH_MD5, SNMP_ENCRYPT_NONE), L"3 .1.3.6.1.2.1.1.2.0 6"},
   };
   for (const auto &c : cases)
   {
      // Takes ownership of the table's context for this round. The loop uses expectations, which
      // do not leave it early, so the contexts of later rows are reached and freed too.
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
   // A community named by the script must be stored for the zone. The same expression gives null
   // here and a working transport after storeCommunity(), so the stored row makes the difference.
   EXPECT_EQ(RunOnAgent(L"return $object->createSNMPTransport(null, 'private');"), L"null");
   storeCommunity(L"private");
   EXPECT_EQ(RunOnAgent(L"return $object->createSNMPTransport(null, 'private')->getValue('.1.3.6.1.2.1.1.2.0') != null;"), L"true");

   // The node's own community is not held against the stored list: the transport is created
   // although this one was never stored. The refusal shows up later, as null from each of the four
   // methods, because the agent does not answer.
   agent->setSnmpSecurityContext(SNMP_SecurityContext("refused-community"));
   EXPECT_EQ(RunOnAgent(L"t = $object->createSNMPTransport(); return (t->get('.1.3.6.1.2.1.1.2.0') == null) .. ' ' .."
                        L"(t->getValue('.1.3.6.1.2.1.1.2.0') == null) .. ' ' .. (t->getValues(['.1.3.6.1.2.1.1.2.0']) == null) .. ' ' .."
                        L"(t->walk('.1.3.6.1.2.1.1') == null);"),
             L"true true true true");
}

// The viewer's call with five arguments gives null, while the same kind of call without a user
// gives error 12 in the next test. So the right is checked before the number of arguments, and a
// user without it learns nothing about the call.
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
   // The null at the end stands where other tests pass the audit text they expect; creating a
   // transport is expected to leave none.
   for (const auto &c : cases)
      CheckCase(c.what, c.user, [&] { return RunOnAgent(c.source, c.user); }, c.expected, nullptr);
}

TEST_F(SnmpScriptTest, CreateSNMPTransportChecksItsArguments)
{
   // In these cases 12 goes with a wrong number of arguments, 17 with a value that cannot serve as
   // text, and 19 with a port that is not an integer. A port of 0 or null means the node's own
   // port. With an agent on port 1161 the script would pass 66697, whose low 16 bits are 1161
   // again.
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
   // Gives the test a way to set the node's state flags directly, without having to make a poll
   // fail first.
   class MarkedNode : public Node
   {
    public:
      using Node::Node;
      // Replaces the whole state instead of adding a flag, so a case with 0 describes a node with
      // nothing wrong.
      void mark(uint32_t state) { m_state = state; }
   };
   // The general flag blocks both kinds of transport. The SNMP flag blocks just the node's own
   // agent: the additional agent "backup" is still handed out, as it is a separate agent. Neither
   // flag matters unless the script asks for the check, and the number 1 counts as true for that
   // argument.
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
      // A new node for each case, so that no state or agent carries over from the case before. It
      // needs the same SNMP settings that SetUp gives the fixture's node.
      auto marked = Insert(std::make_shared<MarkedNode>(L"marked", InetAddress::LOOPBACK, 0));
      marked->setCapabilities(NC_IS_SNMP);
      marked->setSnmpPort(SnmpPeer::get().agentPort());
      marked->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      marked->mark(c.state);
      addBackupAgent(*marked);
      EXPECT_EQ(Run(c.source, marked), c.expected) << c.state << " " << c.source;
   }
   // The state flags are clear here; the missing SNMP capability alone is enough to refuse a
   // transport when reachability is asked for.
   agent->setCapabilities(0);
   EXPECT_EQ(RunOnAgent(L"return $object->createSNMPTransport(0, null, null, true);"), L"null") << "a node without SNMP";
}

TEST_F(SnmpScriptTest, GetAndWalkReturnVariablesInRequestAndTreeOrder)
{
   std::unique_ptr<SNMP_UDPTransport> direct = SnmpPeer::get().community(SNMP_VERSION_2C);
   // The size of the system group depends on how the snmpd is configured, so it is counted with
   // the library's own walk and not written as a fixed number.
   size_t systemCount = SnmpWalkCount(direct.get(), L".1.3.6.1.2.1.1");
   // Stops the test if the group is nearly empty, since the comparisons below would then prove
   // little.
   ASSERT_GT(systemCount, 5u);
   // Points to know when editing: != binds tighter than .. in scripts, so the second case yields a
   // name followed by true. One get takes at most 64 identifiers, so 70 give 64 results. One bad
   // identifier spoils the whole request. For an object the agent lacks, get returns a variable of
   // type 128 (noSuchObject), while getValue returns null.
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
   // Every case starts with a transport of its own in t, so no case depends on what another did
   // with it.
   for (const auto &[source, expected] : cases)
      EXPECT_EQ(RunOnAgent(std::wstring(L"t = $object->createSNMPTransport();") + source), expected) << source;
   // In version 1 an unknown object fails the whole request through its error status, whereas
   // version 2c marks just the variable concerned. The existing sysDescr in the request therefore
   // does not save the result.
   agent->setSnmpVersion(SNMP_VERSION_1);
   EXPECT_EQ(RunOnAgent(L"return $object->createSNMPTransport()->get(['.1.3.6.1.2.1.1.1.0', '.1.3.6.1.2.1.1.99.0']);"), L"null")
       << "an error status gives null even with variables";
}

TEST_F(SnmpScriptTest, TransportMethodsCheckTheirArguments)
{
   // Besides the codes for count and text, 24 goes with a value that is not an array where
   // getValues needs one. A script object such as t is no valid value for a SET. The two
   // getValueAsString cases need a real answer from the agent first, as they call a method of the
   // returned variable.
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
   // The process id makes the text differ from what another run may have left on the device, so
   // reading it back shows that this SET took effect.
   std::wstring location = L"rack-" + std::to_wstring(getpid());
   const std::wstring audit = std::wstring(L"SNMP SET request for ") + SYS_LOCATION + L" sent to 127.0.0.1 by script";
   const struct
   {
      const char *what;
      const wchar_t *community;
      std::wstring source;
      std::wstring expected;
      // Tells whether a request went out, not whether it succeeded: the SET refused by the agent
      // is audited too, while a bad identifier or a value that does not fit its type stops before
      // anything is sent.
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
      // The community is pasted as script text, which is why the table has quotes around 'private'
      // and a bare null for the node's own community.
      std::wstring source = std::wstring(L"t = $object->createSNMPTransport(null, ") + c.community + L");" + c.source;
      // A recorder for each case, made before the script runs, so that a record from an earlier
      // SET cannot satisfy the cases that expect none.
      AuditRecorder recorder;
      EXPECT_EQ(RunOnAgent(source, ScriptUser::OPERATOR), c.expected) << c.what;
      // Compares in both directions: a missing record fails the sent cases, and an unexpected one
      // fails those that send nothing.
      EXPECT_EQ(recorder.contains(audit), c.audited) << c.what << "\n" << recorder.dump();
   }
}

TEST_F(SnmpScriptTest, AVariableSetFromBytesReadsBackInEachForm)
{
   storeCommunity(L"private");
   // Writes the six bytes 0x41 to 0x46, the length a MAC address needs, so one value can be read
   // in every form. As text they are ABCDEF, as MAC 41:42:43:44:45:46; the type is 4 (octet
   // string), the size 6, and the first byte 65, which is 0x41. Returning 'not set' keeps a failed
   // SET apart from a wrong reading.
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
   // No script variable holds the transport, only the walk's result, so the names must still be
   // readable once the transport is no longer referenced.
   EXPECT_EQ(RunOnAgent(L"v = $object->createSNMPTransport()->walk('.1.3.6.1.2.1.1'); return v[1]->name;"), L".1.3.6.1.2.1.1.2.0");
}

struct SetterCase
{
   const char *what;
   ScriptUser user;
   const wchar_t *source;
   const wchar_t *expected;
   // Null for calls that must leave no audit record, which are the refused and the failing ones.
   const wchar_t *audit;
};

// Authentication codes up to 6 and privacy codes up to 4 are tried as valid, with 7 and 5 just
// past them. An unknown or null method gives false, but a null user name is error 17.
// setSNMPVersion checks its argument's type before the right, so even the viewer gets error 17 for
// an array.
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
   // The rows run one after another on the same node, so changes add up. That is harmless because
   // these setters are judged by result and audit text, and no row talks to the device.
   for (const SetterCase &c : s_setterCases)
      CheckCase(c.what, c.user, [&] { return RunOnAgent(c.source, c.user); }, c.expected, c.audit);
}

TEST_F(SnmpScriptTest, CredentialSettersChangeTheNode)
{
   EXPECT_EQ(RunOnAgent(L"return $object->setSNMPCommunity('north');"), L"true");
   // The getter hands over an object that the caller must free, hence the smart pointer, which is
   // reset for each later look at the node.
   std::unique_ptr<SNMP_SecurityContext> context(agent->getSnmpSecurityContext());
   EXPECT_STREQ(context->getCommunity(), "north");

   EXPECT_EQ(RunOnAgent(L"return $object->setSNMPUSMCredentials('u_sha256_aes128', 'a', 'p', 'sha256', 'aes-128');"), L"true");
   // Fetched again because the context held so far describes the node as it was before the call.
   context.reset(agent->getSnmpSecurityContext());
   EXPECT_STREQ(context->getUserName(), "u_sha256_aes128");
   EXPECT_EQ(context->getAuthMethod(), SNMP_AUTH_SHA256);
   EXPECT_EQ(context->getPrivMethod(), SNMP_ENCRYPT_AES_128);

   EXPECT_EQ(RunOnAgent(L"return $object->setSNMPVersion('2c');"), L"true");
   EXPECT_EQ(agent->getSnmpVersion(), SNMP_VERSION_2C);

   EXPECT_EQ(RunOnAgent(L"return $object->setSNMPTrapCommunity('traps');"), L"true");
   context.reset(agent->getSnmpTrapSecurityContext());
   EXPECT_STREQ(context->getCommunity(), "traps");
   // Depends on the steps above: with the trap community gone, the getter falls back to the
   // polling credentials, and those are the user set earlier in this test, no longer 'north'.
   EXPECT_EQ(RunOnAgent(L"return $object->clearSNMPTrapCredentials();"), L"true");
   context.reset(agent->getSnmpTrapSecurityContext());
   EXPECT_STREQ(context->getUserName(), "u_sha256_aes128") << "without trap credentials traps are checked against the polling ones";
}
TEST_F(SnmpScriptTest, SnmpFunctionsReadThroughTheTransportsRequests)
{
   std::unique_ptr<SNMP_UDPTransport> direct = SnmpPeer::get().community(SNMP_VERSION_2C);
   size_t systemCount = SnmpWalkCount(direct.get(), L".1.3.6.1.2.1.1");
   // sysDescr shown as hex by a display hint of the MIB tree.
   MibTestFolder folder;
   // The hint "1x:" prints each byte in hex with colons between, so the text AB would show as
   // 41:42. This makes the displayed form differ from the plain text, which the sysDescr case
   // below needs.
   std::unique_ptr<SNMP_MIBObject> root = BuildOneObjectMibTree({1, 3, 6, 1, 2, 1, 1}, 1, L"sysDescr", L"1x:");
   // The tree has to be on disk before LoadMIBTree() reads it, and both steps are assertions
   // because without the hint the two forms of sysDescr would not differ.
   ASSERT_EQ(SnmpSaveMIBTree(folder.treeFile().c_str(), root.get(), 0), SNMP_ERR_SUCCESS);
   ASSERT_TRUE(LoadMIBTree());

   // SNMPGetValue gives the displayed form, equal to printableValue, where the method getValue
   // gives the plain text. Error 14 goes with a value that is no object, 21 with an object of
   // another class, such as the node itself. SNMPGet reports a null identifier (17) even when the
   // object is wrong too. A walk that finds nothing gives an empty array, not null.
   const std::pair<const wchar_t *, std::wstring> cases[] = {
       {L"v = SNMPGet(t, '.1.3.6.1.2.1.1.2.0'); return classof(v) .. ' ' .. v->name;", L"SNMPVarBind .1.3.6.1.2.1.1.2.0"},
       {L"return SNMPGet(t, 'no numbers');", L"null"},
       // Status 0 with a noSuchObject value is a variable.
       {L"return SNMPGet(t, '.1.3.6.1.2.1.1.99.0')->type;", L"128"},
       {L"return SNMPGetValue(t, '.1.3.6.1.2.1.1.2.0') == t->getValue('.1.3.6.1.2.1.1.2.0');", L"true"},
       {L"v = SNMPGetValue(t, '.1.3.6.1.2.1.1.1.0'); return (v == t->get('.1.3.6.1.2.1.1.1.0')->printableValue) .. ' ' .."
        L"(v != t->getValue('.1.3.6.1.2.1.1.1.0'));",
        L"true true"},
       {L"return SNMPGetValue(t, '');", L"null"},
       {L"return SNMPGetValue(t, '.1.3.6.1.2.1.1.99.0');", L"null"},
       {L"return SNMPWalk(t, '.1.3.6.1.2.1.1').size;", std::to_wstring(systemCount)},
       {L"w = SNMPWalk(t, '.1.3.6.1.2.1.1'); return w[1]->name;", L".1.3.6.1.2.1.1.2.0"},
       {L"return SNMPWalk(t, '.1.3.6.1.2.1.1.99').size;", L"0"},
       {L"return SNMPGet(1, '.1.3.6.1.2.1.1.2.0');", L"error 14"},
       {L"return SNMPGet($object, null);", L"error 17"},
       {L"return SNMPGet($object, '.1.3.6.1.2.1.1.2.0');", L"error 21"},
       {L"return SNMPGetValue(t, [1]);", L"error 17"},
       {L"return SNMPGetValue($object, '.1.3.6.1.2.1.1.2.0');", L"error 21"},
       {L"return SNMPWalk(null, '.1.3.6.1.2.1.1');", L"error 14"},
       {L"return SNMPWalk(t);", L"error 12"},
       {L"return SNMPSet(t, '.1.3.6.1.2.1.1.6.0');", L"error 12"},
       {L"return SNMPSet(t, '.1.3.6.1.2.1.1.6.0', 'x', 'OCTET STRING', 5);", L"error 12"},
       {L"return SNMPSet([], '.1.3.6.1.2.1.1.6.0', 'x');", L"error 14"},
       {L"return SNMPSet(t, '.1.3.6.1.2.1.1.6.0', t);", L"error 17"},
       {L"return SNMPSet(t, '.1.3.6.1.2.1.1.6.0', 'x', null);", L"error 17"},
       {L"return SNMPSet($object, '.1.3.6.1.2.1.1.6.0', 'x');", L"error 21"},
   };
   for (const auto &[source, expected] : cases)
      EXPECT_EQ(RunOnAgent(std::wstring(L"t = $object->createSNMPTransport();") + source), expected) << source;
   // The same missing object that gave a variable of type 128 in version 2c now gives null, since
   // version 1 reports it as an error of the request.
   agent->setSnmpVersion(SNMP_VERSION_1);
   EXPECT_EQ(RunOnAgent(L"return SNMPGet($object->createSNMPTransport(), '.1.3.6.1.2.1.1.99.0');"), L"null") << "noSuchName";
}

// The entity table is a fixture of the test snmpd: the machine's own
// interface table changes while other tests add and remove interfaces.
TEST_F(SnmpScriptTest, WalksOfATableMatchTheReferenceBulkWalk)
{
   std::wstring expected;
   // Widens the names character by character, which is enough for digits and dots. The blank after
   // each name, the last included, matches what the script below builds.
   for (const std::string &oid : ReferenceWalkNames(L".1.3.6.1.2.1.47"))
      expected += std::wstring(oid.begin(), oid.end()) + L" ";
   // Two empty walks would also be equal, so the reference must hold a fair amount of text before
   // the comparison means anything.
   ASSERT_GT(expected.size(), 100u);
   // The server function and the method must both give the same names in the same order as the
   // reference.
   for (const wchar_t *walk : {L"SNMPWalk(t, '.1.3.6.1.2.1.47')", L"t->walk('.1.3.6.1.2.1.47')"})
      EXPECT_EQ(RunOnAgent(std::wstring(L"t = $object->createSNMPTransport(); w = ") + walk +
                           L"; s = ''; for (i = 0; i < w.size; i++) s = s .. w[i]->name .. ' '; return s;"),
                expected)
          << walk;
}

TEST_F(SnmpScriptTest, SetsNeedTheControlRightOnTheTransportsNode)
{
   storeCommunity(L"private");
   std::wstring location = L"function-" + std::to_wstring(getpid());
   const std::wstring audit = std::wstring(L"SNMP SET request for ") + SYS_LOCATION + L" sent to 127.0.0.1 by script";
   // The viewer may read the device, not change it.
   agent->setUserAccess(s_viewer, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_SNMP);
   // Both ways to send a SET go through the same steps. The viewer needs the SNMP read right
   // granted above, or the script would already fail at creating the transport and never reach the
   // check for control.
   const wchar_t *const setters[] = {L"SNMPSet(t, '.1.3.6.1.2.1.1.6.0', 'x')", L"t->set('.1.3.6.1.2.1.1.6.0', 'x')"};
   for (const wchar_t *setter : setters)
   {
      std::wstring source = std::wstring(L"t = $object->createSNMPTransport(null, 'private'); return ") + setter + L";";
      // Kept so that the device can be put back at the end of the round and the second setter
      // starts from the same state as the first.
      std::wstring before = DeviceLocation();
      {
         // The recorder and the log capture end with this block, so the SET that is allowed
         // further down cannot add to what is checked here.
         AuditRecorder recorder;
         LogCapture log(7);
         EXPECT_EQ(RunOnAgent(source, ScriptUser::VIEWER), L"false") << "a user without control: " << setter;
         EXPECT_EQ(RunObjectScript(source.c_str(), agent, new OVSL_ReadOnlySecurityContext()), L"false") << "read-only: " << setter;
         // Two refusals are expected, one from the viewer's script and one from the read-only
         // context.
         EXPECT_EQ(log.count(L"OVSL access validation failed (subsystem=0 requiredAccess=0000000000000100)"), 2u) << log.dump();
         // A refused SET leaves no audit record, since the check comes before the request is sent.
         EXPECT_TRUE(recorder.records().empty()) << recorder.dump();
      }
      // A discovery filter's transport leads to no node to ask.
      auto nodeless = [](OVSL_VM *vm)
      { vm->setGlobalVariable(OVSL_Identifier("$snmp"), CreateSnmpTransportScriptObject(vm, SnmpPeer::get().community(SNMP_VERSION_2C, "private").release(), 0)); };
      std::wstring filterSource = std::wstring(L"t = $snmp; return ") + setter + L";";
      // The node id 0 in the transport means there is no node whose rights could be asked, so a
      // script with a security context is refused. The next run has no context, nothing is
      // checked, and its SET reaches the device.
      EXPECT_EQ(RunObjectScript(filterSource.c_str(), agent, new OVSL_ReadOnlySecurityContext(), nodeless), L"false") << setter;
      EXPECT_EQ(RunObjectScript(filterSource.c_str(), agent, nullptr, nodeless), L"true") << "no context: " << setter;
      // Proves that the SET without a context really wrote to the device and did not just return
      // true.
      EXPECT_EQ(DeviceLocation(), L"x");
      // Restores the old text through a script, which puts it between single quotes, so it must
      // not contain one itself. An assertion, because the next round would otherwise start from
      // the wrong value.
      ASSERT_EQ(RunOnAgent(L"return $object->createSNMPTransport(null, 'private')->set('.1.3.6.1.2.1.1.6.0', '" + before + L"');"), L"true");
      EXPECT_EQ(DeviceLocation(), before);
   }

   const struct
   {
      const char *what;
      std::wstring source;
      std::wstring expected;
      // As in the test of the set method: true where a request leaves the server. The case with
      // bytes writes 0x5A, which reads back as Z.
      bool audited;
   } cases[] = {
       {"text", L"return SNMPSet(t, '.1.3.6.1.2.1.1.6.0', '" + location + L"') .. ' ' .. t->getValue('.1.3.6.1.2.1.1.6.0');",
        L"true " + location, true},
       {"a type name the library does not know is sent as text",
        L"return SNMPSet(t, '.1.3.6.1.2.1.1.6.0', 'y" + location + L"', 'NO-SUCH-TYPE') .. ' ' .. t->getValue('.1.3.6.1.2.1.1.6.0');",
        L"true y" + location, true},
       {"bytes", L"b = new ByteStream(); b->writeByte(0x5A); return SNMPSet(t, '.1.3.6.1.2.1.1.6.0', b) .. ' ' .. t->getValue('.1.3.6.1.2.1.1.6.0');",
        L"true Z", true},
       {"an invalid oid sends nothing", L"return SNMPSet(t, 'not.an.oid', 'y');", L"false", false},
       {"text that is no integer sends nothing", L"return SNMPSet(t, '.1.3.6.1.2.1.1.6.0', 'y', 'INTEGER');", L"false", false},
   };
   for (const auto &c : cases)
   {
      AuditRecorder recorder;
      EXPECT_EQ(RunOnAgent(L"t = $object->createSNMPTransport(null, 'private');" + c.source, ScriptUser::OPERATOR), c.expected) << c.what;
      // Checks the whole record, with category, outcome and the id of the user, so a SET booked to
      // another user would fail.
      EXPECT_EQ(recorder.contains(L"[NETWORK] success user " + std::to_wstring(s_operator) + L": " + audit), c.audited)
          << c.what << "\n" << recorder.dump();
   }

   // Version 1 answers a SET of an object it lacks with noSuchName.
   agent->setSnmpVersion(SNMP_VERSION_1);
   // New captures for this part, made just before the script, so the successful SETs above do not
   // show up in it.
   AuditRecorder recorder;
   LogCapture log(6);
   EXPECT_EQ(RunOnAgent(L"return SNMPSet($object->createSNMPTransport(null, 'private'), '.1.3.6.1.2.1.1.99.0', 'x');", ScriptUser::OPERATOR),
             L"false");
   EXPECT_TRUE(log.contains(L"SNMPSet: operation failed (error code 2)")) << log.dump();
   // The request was sent and turned down by the agent, so it is still audited, but as a failure.
   // The same function writes "success" in the cases above.
   EXPECT_TRUE(recorder.contains(L"[NETWORK] failure user " + std::to_wstring(s_operator) + L": SNMP SET request for .1.3.6.1.2.1.1.99.0"))
       << recorder.dump();
}

TEST_F(SnmpScriptTest, AWalkPastItsCapAndARequestNobodyAnswersGiveNull)
{
   // Each responder has its own port, and the scripts reach it through a transport built for that
   // port instead of through the node.
   TestResponder endless(AnswerWithoutEnd);
   TestResponder silent([](const SNMP_PDU &) -> SNMP_PDU * { return nullptr; });
   auto transportTo = [](uint16_t port)
   {
      // The port is captured by value because the returned function runs after transportTo() has
      // ended. The transport's ownership passes to the script object through release().
      return [port](OVSL_VM *vm)
      { vm->setGlobalVariable(OVSL_Identifier("$snmp"), CreateSnmpTransportScriptObject(vm, SnmpPeer::get().community(SNMP_VERSION_2C, "public", port).release(), 0)); };
   };
   LogCapture log(6);
   EXPECT_EQ(RunObjectScript(L"return SNMPWalk($snmp, '.1.3.6.1.4.1.99998');", agent, nullptr, transportTo(endless.port())), L"null");
   EXPECT_EQ(RunObjectScript(L"return $snmp->walk('.1.3.6.1.4.1.99998');", agent, nullptr, transportTo(endless.port())), L"null");
   // Two matches, one for the function and one for the method: both stop at the cap and return
   // null rather than the variables read so far.
   EXPECT_EQ(log.count(L"Walk of .1.3.6.1.4.1.99998 on 127.0.0.1 stopped: more than 100000 variables"), 2u) << log.dump();
   // Asked for root.5, the responder answers with root.6 and up, so the walk ends with its first
   // answer. The result is an empty array, unlike the null given when a walk is cut off.
   EXPECT_EQ(RunObjectScript(L"return SNMPWalk($snmp, '.1.3.6.1.4.1.99998.5')->size;", agent, nullptr, transportTo(endless.port())), L"0")
       << "the agent's next object lies outside that subtree";

   // Each script gets a new transport to the responder that never replies, so each call waits out
   // its timeout. They run without a security context, so the SET is not stopped by a missing
   // right.
   for (const wchar_t *source : {L"return SNMPGet($snmp, '.1.3.6.1.2.1.1.2.0');", L"return SNMPGetValue($snmp, '.1.3.6.1.2.1.1.2.0');",
                                 L"return SNMPWalk($snmp, '.1.3.6.1.2.1.1');", L"return SNMPSet($snmp, '.1.3.6.1.2.1.1.6.0', 'x');"})
   {
      std::wstring result = RunObjectScript(source, agent, nullptr, transportTo(silent.port()));
      // A call that reads gives null and the SET gives false; either is accepted, since the point
      // is that no script ends in an error or waits forever.
      EXPECT_TRUE(result == L"null" || result == L"false") << source << " " << result;
   }
}

TEST_F(SnmpScriptTest, CreateSNMPTransportReachesTheNodesAgentWithAKnownCommunity)
{
   storeCommunity(L"private");
   // The function takes the node as its first argument and at most four in all. Unlike the method
   // of the node, it checks the arguments before the right: the viewer gets error 17 for an array
   // as context, but null for a correct call.
   const struct
   {
      const char *what;
      ScriptUser user;
      std::wstring source;
      const wchar_t *expected;
   } cases[] = {
       {"the node's own", ScriptUser::OPERATOR, L"t = CreateSNMPTransport($object); return t->snmpVersion .. ' ' .. SNMPGet(t, '.1.3.6.1.2.1.1.2.0')->name;",
        L"2c .1.3.6.1.2.1.1.2.0"},
       {"a null port is the node's", ScriptUser::NONE, L"return SNMPGetValue(CreateSNMPTransport($object, null, 'private'), '.1.3.6.1.2.1.1.2.0') != null;",
        L"true"},
       {"the port's low 16 bits", ScriptUser::NONE,
        L"return CreateSNMPTransport($object, " + std::to_wstring(65536 + SnmpPeer::get().agentPort()) + L")->getValue('.1.3.6.1.2.1.1.2.0') != null;",
        L"true"},
       {"an unknown community", ScriptUser::NONE, L"return CreateSNMPTransport($object, null, 'guessed');", L"null"},
       {"the viewer", ScriptUser::VIEWER, L"return CreateSNMPTransport($object);", L"null"},
       {"no node", ScriptUser::NONE, L"return CreateSNMPTransport();", L"error 12"},
       {"five arguments", ScriptUser::NONE, L"return CreateSNMPTransport($object, 0, null, null, 1);", L"error 12"},
       {"a string as node", ScriptUser::NONE, L"return CreateSNMPTransport('agent');", L"error 14"},
       {"a string as port", ScriptUser::NONE, L"return CreateSNMPTransport($object, 'port');", L"error 19"},
       {"an array as community", ScriptUser::NONE, L"return CreateSNMPTransport($object, 0, [1]);", L"error 17"},
       {"an array as context", ScriptUser::VIEWER, L"return CreateSNMPTransport($object, 0, null, [1]);", L"error 17"},
   };
   for (const auto &c : cases)
   {
      LogCapture log(7);
      EXPECT_EQ(RunOnAgent(c.source, c.user), c.expected) << c.what;
      // The refusal is logged exactly when the viewer gets null. The viewer's call with a wrong
      // argument fails earlier and must leave no such line, and a null for an unknown community is
      // no matter of rights.
      EXPECT_EQ(log.contains(SECURITY_LINE), c.user == ScriptUser::VIEWER && wcscmp(c.expected, L"null") == 0) << c.what;
   }
   // An object that is not a node gives error 21, whereas the text 'agent' above, being no object
   // at all, gives 14.
   EXPECT_EQ(Run(L"return CreateSNMPTransport($other);", agent, ScriptUser::NONE, site), L"error 21");
}
} // namespace

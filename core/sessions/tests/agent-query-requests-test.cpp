// Metric, list and table queries answered by the test agent, the metric
// catalogues by kind of object, and SNMP walks of the test snmpd streamed as
// snmpwalk sees the same subtree.
#include "dc-read-fixture.h"
#include "loopback-socket.h"

#include <ovcore-classes-container.h>
#include <ovcore-classes-interface.h>
#include <ovcore-classes-template.h>
#include <ovcore-nodes-node.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>
#include <snmp-peer.h>
#include <wait-until.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

namespace
{
// The entity fixture of the test snmpd: 59 variables.
const wchar_t *const ENTITY_ROOT = L".1.3.6.1.2.1.47";

// The common form into which both the output of snmpwalk and the messages of the stream are
// brought, so that two walks can be compared as whole vectors, order included.
struct WalkedVariable
{
   std::wstring oid;
   uint32_t type;
   std::wstring value;

   bool operator==(const WalkedVariable &other) const { return (oid == other.oid) && (type == other.type) && (value == other.value); }
};

// Lets GoogleTest print a variable when a comparison fails. It stands in the namespace of its type
// so that argument-dependent lookup finds it. Longer texts are cut at 1023 characters.
std::ostream &operator<<(std::ostream &out, const WalkedVariable &v)
{
   char text[1024];
   snprintf(text, sizeof(text), "%ls %u %ls", v.oid.c_str(), v.type, v.value.c_str());
   return out << text;
}

// Removes one dot at most: ".1.3.6" becomes "1.3.6" and "1.3.6" stays as it is. Both walks pass
// through it, so it does not matter which of them writes the dot.
std::wstring WithoutLeadingDot(const std::wstring &text)
{
   return (!text.empty() && (text[0] == L'.')) ? text.substr(1) : text;
}

// Widens byte by byte without decoding, which fits the plain ASCII text it is used for.
std::wstring Wide(const std::string &text)
{
   return std::wstring(text.begin(), text.end());
}

// "<oid> = <TYPE>: <value>" lines of snmpwalk, as the walk stream carries
// them: dotted OIDs without the leading dot, strings without quotes.
std::vector<WalkedVariable> ReferenceWalk(const wchar_t *root)
{
   char rootA[128];
   snprintf(rootA, sizeof(rootA), "%ls", root);
   // The empty -m loads no MIBs and -On prints numeric OIDs, so the output does not depend on the
   // MIB files of the machine. The community is the one the walked node is given.
   std::string command = "snmpwalk -m '' -On -v2c -c public 127.0.0.1:" + std::to_string(SnmpPeer::get().agentPort()) + " " + rootA + " 2>/dev/null";
   // Covers the types this walk is compared on. A type name that is not listed becomes 0 in the
   // result.
   const std::map<std::string, uint32_t> types = {{"INTEGER", ASN_INTEGER}, {"STRING", ASN_OCTET_STRING}, {"OID", ASN_OBJECT_ID}};
   std::vector<WalkedVariable> variables;
   FILE *p = popen(command.c_str(), "r");
   char line[4096];
   // If the command cannot be started, the loop is skipped and the result is empty; the caller's
   // check of the size then fails.
   while ((p != nullptr) && (fgets(line, sizeof(line), p) != nullptr))
   {
      std::string s(line);
      // Cuts the line end. For a line of nothing but line ends, find_last_not_of() gives npos,
      // npos + 1 wraps to 0 and the whole string is erased.
      s.erase(s.find_last_not_of("\r\n") + 1);
      size_t equals = s.find(" = ");
      // The search starts at the equals sign, so a colon can only be found behind the OID. For "1
      // = OID: .2" equals is 1 and colon 7: the type is the 7 - 1 - 3 = 3 characters from 4, and
      // the value starts at 9.
      size_t colon = s.find(": ", equals);
      std::string value = s.substr(colon + 2);
      // The size check keeps a lone quote from being taken for both the opening and the closing
      // one.
      if ((value.size() >= 2) && (value.front() == '"') && (value.back() == '"'))
         value = value.substr(1, value.size() - 2);
      auto type = types.find(s.substr(equals + 3, colon - equals - 3));
      variables.push_back({WithoutLeadingDot(Wide(s.substr(0, equals))), (type != types.end()) ? type->second : 0, WithoutLeadingDot(Wide(value))});
   }
   if (p != nullptr)
      pclose(p);
   return variables;
}
} // namespace

class AgentQueryRequestTest : public DataReadRequestTest
{
 protected:
   // The catalogue requests go through here too, so they carry a metric name and the agent as the
   // source as well.
   std::shared_ptr<OVCPMessage> query(RecordingClientSession &s, uint16_t code, uint32_t objectId, const wchar_t *name)
   {
      return request(s, code, objectId,
                     [&](OVCPMessage &msg)
                     {
                        msg.setField(VID_NAME, name);
                        msg.setField(VID_DCI_SOURCE_TYPE, static_cast<uint16_t>(DCI_ORIGIN_AGENT));
                     });
   }
   std::shared_ptr<OVCPMessage> query(uint16_t code, uint32_t objectId, const wchar_t *name) { return query(session, code, objectId, name); }
};

TEST_F(AgentQueryRequestTest, MetricsListsAndTablesComeFromTheAgent)
{
   auto node = agentNode();

   auto metric = query(CMD_QUERY_METRIC, node->getId(), L"System.Hostname");
   EXPECT_EQ(metric->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(Text(*metric, VID_VALUE), L"test-host");

   auto unknown = query(CMD_QUERY_METRIC, node->getId(), L"No.Such.Metric");
   EXPECT_EQ(unknown->getFieldAsUInt32(VID_RCC), RCC_NOT_SUPPORTED) << "the agent's refusal, as the node reads it";
   EXPECT_FALSE(unknown->isFieldExist(VID_VALUE));

   // The lines of a list take consecutive field ids from VID_LIST_BASE, so the fourth and last one
   // is at +3.
   auto list = query(CMD_QUERY_LIST, node->getId(), L"Net.ArpCache");
   EXPECT_EQ(list->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   ASSERT_EQ(list->getFieldAsUInt32(VID_NUM_LIST_VALUES), 4u);
   EXPECT_EQ(Text(*list, VID_LIST_BASE), L"0A0B0C0D0E0F 10.0.0.1 2");
   EXPECT_EQ(Text(*list, VID_LIST_BASE + 3), L"A0B0C0D0E0F2 fe80::2 3");

   auto table = query(CMD_QUERY_TABLE, node->getId(), L"FileSystem.Volumes");
   EXPECT_EQ(table->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(table->getFieldAsInt32(VID_TABLE_NUM_ROWS), 2);
   EXPECT_EQ(table->getFieldAsInt32(VID_TABLE_NUM_COLUMNS), 2);

   auto missingTable = query(CMD_QUERY_TABLE, node->getId(), L"No.Such.Table");
   // Checks only that the query fails, without fixing the code, and that no table dimensions come
   // with the failure.
   EXPECT_NE(missingTable->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_FALSE(missingTable->isFieldExist(VID_TABLE_NUM_ROWS));
}

TEST_F(AgentQueryRequestTest, QueriesAndCataloguesByObjectAndRight)
{
   auto node = agentNode();
   auto user = userSession();
   // At first the user may read the node but not query its agent; the cases below depend on that.
   node->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);
   auto container = Insert(std::make_shared<Container>(L"container"));
   auto tmpl = Insert(std::make_shared<Template>(L"template"));

   struct Case
   {
      const char *what;
      RecordingClientSession *s;
      uint16_t code;
      uint32_t objectId;
      uint32_t rcc;
   };
   // For the same user and node, the metric and list queries are refused while the two catalogues
   // are given: those need only the right to read the object. A template has a metric catalogue
   // although it has no agent to query, and a container has neither catalogue.
   const Case cases[] = {
       {"metric of an unknown object", &session, CMD_QUERY_METRIC, 999999, RCC_INVALID_OBJECT_ID},
       {"metric of a container", &session, CMD_QUERY_METRIC, container->getId(), RCC_INCOMPATIBLE_OPERATION},
       {"metric without the agent read right", user.get(), CMD_QUERY_METRIC, node->getId(), RCC_ACCESS_DENIED},
       {"list without the agent read right", user.get(), CMD_QUERY_LIST, node->getId(), RCC_ACCESS_DENIED},
       {"catalogue of a node", user.get(), CMD_GET_PARAMETER_LIST, node->getId(), RCC_SUCCESS},
       {"catalogue of a template", &session, CMD_GET_PARAMETER_LIST, tmpl->getId(), RCC_SUCCESS},
       {"catalogue of a container", &session, CMD_GET_PARAMETER_LIST, container->getId(), RCC_INCOMPATIBLE_OPERATION},
       {"catalogue without read right", user.get(), CMD_GET_PARAMETER_LIST, tmpl->getId(), RCC_ACCESS_DENIED},
       {"lists of a node", user.get(), CMD_GET_LISTS_LIST, node->getId(), RCC_SUCCESS},
       {"lists of a container", &session, CMD_GET_LISTS_LIST, container->getId(), RCC_INCOMPATIBLE_OPERATION},
   };
   for (const Case &c : cases)
      EXPECT_EQ(query(*c.s, c.code, c.objectId, L"System.Hostname")->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;

   // This call names the agent read right without OBJECT_ACCESS_READ, and the query that was
   // refused above now succeeds.
   node->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ_AGENT);
   EXPECT_EQ(Text(*query(*user, CMD_QUERY_METRIC, node->getId(), L"System.Hostname"), VID_VALUE), L"test-host")
       << "the agent read right is what a query of the agent needs";
}

class SnmpWalkRequestTest : public DataReadRequestTest
{
 protected:
   void SetUp() override
   {
      // The peer has to be there first, because the node takes its port from it.
      REQUIRE_SNMP_PEER();
      DataReadRequestTest::SetUp();
      node = Insert(std::make_shared<Node>(L"snmp-node", InetAddress::LOOPBACK, 0));
      node->setSnmpPort(SnmpPeer::get().agentPort());
      node->setSnmpSecurityContext(SNMP_SecurityContext("public"));
      // Without this capability a walk is still accepted, but it ends in RCC_SNMP_ERROR.
      node->setCapabilities(NC_IS_SNMP);
   }

   // The messages of one walk request: the reply, then the stream to its end.
   std::vector<std::shared_ptr<OVCPMessage>> walk(RecordingClientSession &s, uint32_t objectId, const wchar_t *root,
                                                  const wchar_t *context = nullptr)
   {
      // Earlier messages are dropped so that the first one returned is the reply to this request.
      s.clearSent();
      auto msg = new OVCPMessage(CMD_START_SNMP_WALK, 21);
      msg->setField(VID_OBJECT_ID, objectId);
      msg->setField(VID_SNMP_OID, root);
      if (context != nullptr)
         msg->setField(VID_SNMP_CONTEXT, context);
      s.dispatch(msg);
      // The reply comes before the walk is finished, so the session is polled until no request is
      // pending. The second condition keeps a session that has not answered yet from passing as
      // finished.
      EXPECT_TRUE(WaitUntil([&] { return (s.getPendingRequests() == 0) && !s.sent().empty(); })) << "the walk ends";
      return s.sent();
   }

   std::shared_ptr<Node> node;
};

TEST_F(SnmpWalkRequestTest, TheStreamCarriesWhatSnmpwalkSeesFiftyVariablesAMessage)
{
   // Taken from the same agent by an independent tool, so the expected values need not be written
   // out here. The size is checked first because the split into messages below relies on it.
   std::vector<WalkedVariable> reference = ReferenceWalk(ENTITY_ROOT);
   ASSERT_EQ(reference.size(), 59u) << "the entity fixture";

   std::vector<std::shared_ptr<OVCPMessage>> sent = walk(session, node->getId(), ENTITY_ROOT);
   // The reply and two data messages: 59 variables at 50 a message make 50 + 9.
   ASSERT_EQ(sent.size(), 3u);
   EXPECT_EQ(sent[0]->getCode(), CMD_REQUEST_COMPLETED);
   EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   std::vector<WalkedVariable> walked;
   std::vector<uint32_t> counts;
   // Starts at 1 to leave out the reply. Only the last message may be marked as the end of the
   // sequence; a client that saw the mark earlier would drop the rest.
   for (size_t i = 1; i < sent.size(); i++)
   {
      const OVCPMessage &msg = *sent[i];
      EXPECT_EQ(msg.getCode(), CMD_SNMP_WALK_DATA);
      EXPECT_EQ(msg.getId(), 21u);
      EXPECT_EQ(msg.isEndOfSequence(), i + 1 == sent.size()) << i;
      uint32_t count = msg.getFieldAsUInt32(VID_NUM_VARIABLES);
      counts.push_back(count);
      for (uint32_t k = 0; k < count; k++)
      {
         // Four field ids for each variable: the OID, the type, the value as text and the raw
         // value. The fiftieth, k = 49, starts at VID_LIST_BASE + 196.
         uint32_t base = VID_LIST_BASE + 4 * k;
         walked.push_back({WithoutLeadingDot(Text(msg, base)), msg.getFieldAsUInt32(base + 1), WithoutLeadingDot(Text(msg, base + 2))});
         EXPECT_TRUE(msg.isFieldExist(base + 3)) << "the raw value";
      }
   }
   EXPECT_EQ(counts, (std::vector<uint32_t>{50, 9}));
   EXPECT_EQ(walked, reference);
   // The result of the walk as a whole comes with the last data message; the code in the reply
   // speaks only of the start.
   EXPECT_EQ(sent.back()->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
}

TEST_F(SnmpWalkRequestTest, ASubtreeWithoutVariablesGivesOneEmptyLastMessage)
{
   // Lies below the walked root but holds no variables. The client still gets a data message,
   // since its end mark is what tells it that the walk is over.
   std::vector<std::shared_ptr<OVCPMessage>> sent = walk(session, node->getId(), L".1.3.6.1.2.1.47.99");
   ASSERT_EQ(sent.size(), 2u);
   EXPECT_EQ(sent[1]->getCode(), CMD_SNMP_WALK_DATA);
   EXPECT_EQ(sent[1]->getFieldAsUInt32(VID_NUM_VARIABLES), 0u);
   EXPECT_TRUE(sent[1]->isEndOfSequence());
   EXPECT_EQ(sent[1]->getFieldAsUInt32(VID_RCC), RCC_SUCCESS) << "an empty subtree is no failure";
}

TEST_F(SnmpWalkRequestTest, AWalkThatFailsEndsWithTheError)
{
   // An agent that never answers, given up on quickly.
   uint16_t silentPort = 0;
   // The socket is bound but never read, so requests reach an open port and get no answer. A
   // closed port could be reported back as unreachable, which is another kind of failure.
   int silent = BindUdpOnLoopback(&silentPort);
   ASSERT_GE(silent, 0);
   SnmpSetDefaultTimeout(200);
   SnmpSetDefaultRetryCount(0);
   // Works as a scope guard. The deleter of a shared_ptr runs even when the pointer is null, so
   // the process-wide defaults are restored and the socket closed on every way out, also when an
   // ASSERT in the loop leaves the test early.
   std::shared_ptr<void> restore(nullptr,
                                 [silent](void *)
                                 {
                                    SnmpSetDefaultTimeout(SNMP_DEFAULT_TIMEOUT);
                                    SnmpSetDefaultRetryCount(SNMP_DEFAULT_RETRY_COUNT);
                                    close(silent);
                                 });

   struct Case
   {
      const char *what;
      uint32_t capabilities;
      uint16_t port;
   };
   // Each case has one thing wrong: the first has a port that answers but lacks the capability,
   // the second has the capability but a silent port.
   const Case cases[] = {
       {"a node without SNMP", 0, SnmpPeer::get().agentPort()},
       {"an agent that does not answer", NC_IS_SNMP, silentPort},
   };
   for (const Case &c : cases)
   {
      node->setCapabilities(c.capabilities);
      node->setSnmpPort(c.port);
      std::vector<std::shared_ptr<OVCPMessage>> sent = walk(session, node->getId(), ENTITY_ROOT);
      // Both failures appear in the stream, not in the reply: the reply says that the walk was
      // started, and one empty closing message then carries the error.
      ASSERT_EQ(sent.size(), 2u) << c.what;
      EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_RCC), RCC_SUCCESS) << c.what << ": the walk was started";
      EXPECT_TRUE(sent[1]->isEndOfSequence()) << c.what;
      EXPECT_EQ(sent[1]->getFieldAsUInt32(VID_NUM_VARIABLES), 0u) << c.what;
      EXPECT_EQ(sent[1]->getFieldAsUInt32(VID_RCC), RCC_SNMP_ERROR) << c.what;
   }
}

TEST_F(SnmpWalkRequestTest, RefusedWalksSendNoStream)
{
   auto user = userSession();
   // The right to read the object alone does not allow a walk, which is what the third case relies
   // on.
   node->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);
   auto iface = Insert(std::make_shared<Interface>(L"eth0", L"eth0", nullptr, 2, InetAddressList(), 6, 0));
   struct Case
   {
      const char *what;
      RecordingClientSession *s;
      uint32_t objectId;
      const wchar_t *context;
      uint32_t rcc;
   };
   // All of these can be decided before any SNMP request is made, so the error is in the reply
   // itself, unlike a walk that starts and then fails.
   const Case cases[] = {
       {"an interface", &session, iface->getId(), nullptr, RCC_INCOMPATIBLE_OPERATION},
       {"an unknown object", &session, 999999, nullptr, RCC_INVALID_OBJECT_ID},
       {"no SNMP read right", user.get(), node->getId(), nullptr, RCC_ACCESS_DENIED},
       {"a context naming no additional agent", &session, node->getId(), L"nobody", RCC_INVALID_ARGUMENT},
   };
   for (const Case &c : cases)
   {
      std::vector<std::shared_ptr<OVCPMessage>> sent = walk(*c.s, c.objectId, ENTITY_ROOT, c.context);
      // Exactly one message: a client that gets an error in the reply must not wait for a stream.
      ASSERT_EQ(sent.size(), 1u) << c.what;
      EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;
   }
}

// Reading ahead: covered GETs are answered as the agent would, for each version, without a round
// trip, and a silent agent ends the reading.
#include "snmp-peer.h"
#include "test-responder.h"
#include <ovsnmp-read-ahead.h>
#include <atomic>

namespace
{
const SNMP_ObjectId DESCR_OBJECT{1, 3, 6, 1, 2, 1, 1, 1, 0};
const SNMP_ObjectId OBJECT_ID_OBJECT{1, 3, 6, 1, 2, 1, 1, 2, 0};
const SNMP_ObjectId NAME_OBJECT{1, 3, 6, 1, 2, 1, 1, 5, 0};
const SNMP_ObjectId MISSING_OBJECT{1, 3, 6, 1, 2, 1, 1, 99, 0};

SNMP_PDU Get(std::initializer_list<SNMP_ObjectId> objects, SNMP_Command command = SNMP_GET_REQUEST)
{
   SNMP_PDU request(command, SnmpNewRequestId(), SNMP_VERSION_2C);
   for (const SNMP_ObjectId &object : objects)
      request.bindVariable(new SNMP_Variable(object));
   return request;
}

struct ReadAheadCase
{
   SNMP_Version version;
   size_t kept; // of the four objects read two a request
};

class SnmpReadAheadFromAgent : public testing::TestWithParam<ReadAheadCase>
{
};

// Answers every GET with its objects' names and the number of GETs so far
// as their value, so an answer tells which request carried it.
class CountingAgent
{
 public:
   CountingAgent()
       : m_responder(
             [this](const SNMP_PDU &request) -> SNMP_PDU *
             {
                uint32_t count = ++m_requests;
                if (m_silent)
                   return nullptr;
                auto *answer = new SNMP_PDU(SNMP_RESPONSE, request.getRequestId(), request.getVersion());
                for (size_t i = 0; i < request.getNumVariables(); i++)
                {
                   auto *variable = new SNMP_Variable(request.getVariable(i)->getName(), ASN_INTEGER);
                   variable->setValueFromUInt32(ASN_INTEGER, count);
                   answer->bindVariable(variable);
                }
                return answer;
             })
   {
   }
   std::unique_ptr<SNMP_UDPTransport> transport()
   {
      auto t = std::make_unique<SNMP_UDPTransport>();
      EXPECT_EQ(SNMP_ERR_SUCCESS, t->createUDPTransport(InetAddress::LOOPBACK, m_responder.port()));
      t->setSecurityContext(new SNMP_SecurityContext("public"));
      return t;
   }
   uint32_t requests() const { return m_requests; }
   void silence() { m_silent = true; }

 private:
   std::atomic<uint32_t> m_requests{0};
   std::atomic<bool> m_silent{false};
   TestResponder m_responder;
};

// The values of the response's variables, in order; empty without one.
std::vector<uint32_t> Values(SNMP_Transport *transport, SNMP_PDU request)
{
   SNMP_PDU *response = nullptr;
   std::vector<uint32_t> values;
   if (transport->doRequest(&request, &response, 300, 0) != SNMP_ERR_SUCCESS)
      return values;
   for (size_t i = 0; i < response->getNumVariables(); i++)
      values.push_back(response->getVariable(i)->getValueAsUInt());
   delete response;
   return values;
}
} // namespace

// An SNMPv1 agent refuses a whole GET for one missing object, so the
// objects of that request stay unread; SNMPv2 keeps the exception, which
// is what a GET of that object alone answers.
TEST_P(SnmpReadAheadFromAgent, AnswersAsTheAgentWould)
{
   REQUIRE_SNMP_PEER();
   const ReadAheadCase &c = GetParam();
   auto t = SnmpPeer::get().community(c.version);
   SNMP_ReadAhead answers;
   answers.read(t.get(), {DESCR_OBJECT, NAME_OBJECT, OBJECT_ID_OBJECT, MISSING_OBJECT}, 2);
   EXPECT_EQ(answers.size(), c.kept);

   t->readAhead({DESCR_OBJECT, NAME_OBJECT, OBJECT_ID_OBJECT, MISSING_OBJECT}, 2);
   auto live = SnmpPeer::get().community(c.version);
   for (const SNMP_ObjectId &object : {NAME_OBJECT, OBJECT_ID_OBJECT, MISSING_OBJECT})
   {
      wchar_t ours[256] = L"", theirs[256] = L"";
      uint32_t rcOurs = SnmpGetEx(t.get(), nullptr, object.value(), object.length(), ours, sizeof(ours), SG_STRING_RESULT);
      uint32_t rcTheirs = SnmpGetEx(live.get(), nullptr, object.value(), object.length(), theirs, sizeof(theirs), SG_STRING_RESULT);
      EXPECT_EQ(rcOurs, rcTheirs);
      EXPECT_STREQ(ours, theirs);
   }
}

INSTANTIATE_TEST_SUITE_P(Versions, SnmpReadAheadFromAgent,
                         testing::Values(ReadAheadCase{SNMP_VERSION_1, 2}, ReadAheadCase{SNMP_VERSION_2C, 4}));

TEST(SnmpReadAhead, AnswersCoveredGetsWithoutARoundTrip)
{
   CountingAgent agent;
   auto t = agent.transport();
   const SNMP_ObjectId a{1, 3, 6, 1, 4, 1, 1}, b{1, 3, 6, 1, 4, 1, 2}, c{1, 3, 6, 1, 4, 1, 3}, d{1, 3, 6, 1, 4, 1, 4};
   t->readAhead({a, b, c}, 2);
   ASSERT_EQ(agent.requests(), 2u);

   EXPECT_EQ(Values(t.get(), Get({c, a})), (std::vector<uint32_t>{2, 1}));
   EXPECT_EQ(agent.requests(), 2u);
   // One object not read, or another command: the agent is asked.
   EXPECT_EQ(Values(t.get(), Get({a, d})), (std::vector<uint32_t>{3, 3}));
   EXPECT_EQ(Values(t.get(), Get({a}, SNMP_GET_NEXT_REQUEST)), (std::vector<uint32_t>{4}));
   t->clearReadAhead();
   EXPECT_EQ(Values(t.get(), Get({b})), (std::vector<uint32_t>{5}));
}

TEST(SnmpReadAhead, ASilentAgentEndsTheReading)
{
   CountingAgent agent;
   agent.silence();
   auto t = agent.transport();
   SnmpSetDefaultTimeout(100);
   SnmpSetDefaultRetryCount(0);
   SNMP_ReadAhead answers;
   answers.read(t.get(), {DESCR_OBJECT, NAME_OBJECT, OBJECT_ID_OBJECT}, 1);
   SnmpSetDefaultTimeout(SNMP_DEFAULT_TIMEOUT);
   SnmpSetDefaultRetryCount(SNMP_DEFAULT_RETRY_COUNT);
   EXPECT_EQ(answers.size(), 0u);
   EXPECT_EQ(agent.requests(), 1u);
}

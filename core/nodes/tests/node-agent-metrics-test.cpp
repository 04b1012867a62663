// Reads of a node's own agent: the data collection error of every agent
// answer, with the requests each one costs; a link dropped under a read;
// integer texts.
#include "node-read-fixture.h"
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>
#include <ovtable.h>

#include <string>

// Pairs each agent error with the collection error a reader gets and with the number of requests
// spent on it. The same error is scripted for a metric, a list and a table, since all three must
// translate it alike.
TEST_F(NodeReadTest, EachAgentAnswerGivesItsErrorAfterAsManyRequestsAsItDeserves)
{
   struct Case
   {
      uint32_t agentError;
      DataCollectionError rc;
      size_t requests;
   };
   // An answer that settles the matter costs one request. A timeout and a denied access are asked
   // three times in all before they become DCE_COMM_ERROR.
   const Case cases[] = {
      {ERR_SUCCESS, DCE_SUCCESS, 1},
      {ERR_UNKNOWN_METRIC, DCE_NOT_SUPPORTED, 1},
      {ERR_UNSUPPORTED_METRIC, DCE_NOT_SUPPORTED, 1},
      {ERR_INTERNAL_ERROR, DCE_COLLECTION_ERROR, 1},
      {ERR_NO_SUCH_INSTANCE, DCE_NO_SUCH_INSTANCE, 1},
      {ERR_REQUEST_TIMEOUT, DCE_COMM_ERROR, 3},
      {ERR_ACCESS_DENIED, DCE_COMM_ERROR, 3},
   };
   for (const Case &c : cases)
   {
      TestAgent agent;
      // For success no option is set and the agent gives its ordinary answers.
      if (c.agentError != ERR_SUCCESS)
      {
         agent.config().options["metric:Agent.Version"] = std::to_string(c.agentError);
         agent.config().options["list:Net.ArpCache"] = std::to_string(c.agentError);
         agent.config().options["table:FileSystem.Volumes"] = std::to_string(c.agentError);
      }
      ASSERT_TRUE(agent.start());
      auto node = agentNode(L"host", agent.port());
      wchar_t value[256] = L"";
      EXPECT_EQ(node->getMetricFromAgent(L"Agent.Version", value, 256), c.rc) << c.agentError;
      // Counts metric requests only, so the list and table reads below do not disturb the number.
      EXPECT_EQ(agent.countReceived(CMD_GET_PARAMETER), c.requests) << c.agentError;

      StringList *list = nullptr;
      EXPECT_EQ(node->getListFromAgent(L"Net.ArpCache", &list), c.rc) << c.agentError;
      EXPECT_EQ(list != nullptr, c.rc == DCE_SUCCESS) << c.agentError;
      // The list is a plain pointer that the caller owns. After a failed read it is still null,
      // and deleting null does nothing.
      delete list;
      std::shared_ptr<Table> table;
      EXPECT_EQ(node->getTableFromAgent(L"FileSystem.Volumes", &table), c.rc) << c.agentError;
      EXPECT_EQ(table != nullptr, c.rc == DCE_SUCCESS) << c.agentError;
      // Timeouts renew the link: the live one passes its keep-alive.
      EXPECT_EQ(agent.sessions().size(), 1u) << c.agentError;
   }
}

TEST_F(NodeReadTest, AgentReadsAreNotMadeOfANodeWithoutAReachableEnabledAgent)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   struct Case
   {
      const char *what;
      uint64_t capabilities;
      uint32_t state;
      uint32_t flags;
   };
   // Each row has exactly one reason against reading. The first takes away the agent capability,
   // the others keep it and set a single state bit or flag.
   const Case cases[] = {
      {"no agent", 0, 0, 0},
      {"node unreachable", NC_IS_NATIVE_AGENT, DCSF_UNREACHABLE, 0},
      {"agent unreachable", NC_IS_NATIVE_AGENT, NSF_AGENT_UNREACHABLE, 0},
      {"agent disabled", NC_IS_NATIVE_AGENT, 0, NF_DISABLE_AGENT},
   };
   for (const Case &c : cases)
   {
      auto node = agentNode(L"host", agent.port());
      node->setCapabilities(c.capabilities);
      node->setStateBits(c.state);
      node->updateFlags(c.flags, c.flags);
      wchar_t value[256];
      EXPECT_EQ(node->getMetricFromAgent(L"Agent.Version", value, 256), DCE_COMM_ERROR) << c.what;
   }
   // The agent was listening the whole time, so no session means that the reads were turned down
   // before any connection was made.
   EXPECT_EQ(agent.sessions().size(), 0u);
}

TEST_F(NodeReadTest, AReadOutlivesALinkTheAgentDropsUnderIt)
{
   TestAgent agent;
   ASSERT_TRUE(agent.start());
   auto node = agentNode(L"host", agent.port());
   wchar_t value[256] = L"";
   // The agent drops its first link on this metric. The read reconnects and asks again within the
   // same call, so the caller sees only success, while the agent counts two sessions.
   ASSERT_EQ(node->getMetricFromAgent(L"Test.DropsFirstLink", value, 256), DCE_SUCCESS);
   EXPECT_STREQ(value, L"answered after reconnect");
   EXPECT_EQ(agent.sessions().size(), 2u);
}

TEST_F(NodeReadTest, AgentIntegerTextsAreReadWholeInTheirBase)
{
   TestAgent agent;
   struct Case
   {
      const char *text;
      // Both columns are 64 bits wide so that 4294967295, which does not fit a signed 32-bit
      // value, can stand beside -1 and the marker.
      int64_t int32Value; // -99: the default
      int64_t uint32Value;
   };
   // The prefix picks the base: "0x10" is 16 and "010" is octal 8. A leading blank is accepted,
   // but trailing letters or an empty text give the default, as does a number outside the type,
   // such as -1 read as unsigned.
   const Case cases[] = {
      {"0x10", 16, 16}, {"010", 8, 8}, {"12abc", -99, -99}, {" 12", 12, 12},
      {"-1", -1, -99},  {"4294967295", -99, 4294967295}, {"", -99, -99},
   };
   for (size_t i = 0; i < std::size(cases); i++)
      agent.config().options["value:Test.Number" + std::to_string(i)] = cases[i].text;
   ASSERT_TRUE(agent.start());
   auto node = agentNode(L"host", agent.port());
   for (size_t i = 0; i < std::size(cases); i++)
   {
      std::wstring name = L"Test.Number" + std::to_wstring(i);
      EXPECT_EQ(node->getMetricFromAgentAsInt32(name.c_str(), -99), cases[i].int32Value) << cases[i].text;
      // The unsigned read cannot have -99 as its default and uses 99, so the marker from the table
      // is translated here.
      EXPECT_EQ(node->getMetricFromAgentAsUInt32(name.c_str(), 99), (cases[i].uint32Value == -99) ? 99 : cases[i].uint32Value)
          << cases[i].text;
   }
   // The agent's version text is no whole number, so the caller's default comes back.
   EXPECT_EQ(node->getMetricFromAgentAsInt64(L"Agent.Version", -5), -5);
   // The hexadecimal text "0x10" is understood by the floating-point read as well.
   EXPECT_DOUBLE_EQ(node->getMetricFromAgentAsDouble(L"Test.Number0", -1), 16.0);
}

// Agent actions and table tools run through the test agent: an expanded
// action is split before its input fields are filled in, its output streams
// under the request's id between the start and the end, the agent's result
// decides reply and audit, and a table tool's table follows its reply.
#include "object-request-fixture.h"

#include <ovcore-classes-container.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-node.h>

#include <string>
#include <vector>

namespace
{
const uint32_t EVERYONE = 0x40000000;

std::wstring Text(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t *text = msg.getFieldAsString(fieldId);
   std::wstring result = (text != nullptr) ? text : L"";
   MemFree(text);
   return result;
}

// An action named in full by the client, with its arguments.
std::function<void(OVCPMessage &)> ActionRequest(const wchar_t *name, const std::vector<std::wstring> &args, bool output)
{
   return [=](OVCPMessage &msg)
   {
      msg.setField(VID_ACTION_NAME, name);
      msg.setField(VID_RECEIVE_OUTPUT, output);
      msg.setField(VID_NUM_ARGS, static_cast<int16_t>(args.size()));
      for (size_t i = 0; i < args.size(); i++)
         msg.setField(VID_LIST_BASE + static_cast<uint32_t>(i), args[i].c_str());
   };
}

void StoreTool(uint32_t id, int type, const std::wstring &data, uint32_t flags, uint32_t allowed)
{
   ExecuteSQL((L"INSERT INTO object_tools (tool_id,guid,tool_name,tool_type,tool_data,flags,remote_port,applicable_classes) VALUES (" +
               std::to_wstring(id) + L",'00000000-0000-0000-0000-0000000000" + std::to_wstring(id) + L"','tool'," + std::to_wstring(type) +
               L",'" + data + L"'," + std::to_wstring(flags) + L",0,0)")
                  .c_str());
   ExecuteSQL((L"INSERT INTO object_tools_acl (tool_id,user_id) VALUES (" + std::to_wstring(id) + L"," + std::to_wstring(allowed) + L")").c_str());
}
} // namespace

class AgentActionRequestTest : public ObjectRequestTest
{
 protected:
   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      // The server's defaults: the least time-outs (500 ms for a command,
      // 100 ms to connect) are shorter than a busy machine may take.
      g_agentCommandTimeout = 4000;
      g_agentConnectionTimeout = 5000;
      ClearTables({L"object_tools", L"object_tools_acl", L"input_fields"});
      node = agentNode();
   }
   void TearDown() override
   {
      ClearTables({L"object_tools", L"object_tools_acl", L"input_fields"});
      ObjectRequestTest::TearDown();
   }

   // Every message the request made the session send, in order.
   std::vector<std::shared_ptr<OVCPMessage>> run(RecordingClientSession &s, uint16_t code, uint32_t objectId,
                                                 const std::function<void(OVCPMessage &)> &fill)
   {
      s.clearSent();
      auto msg = new OVCPMessage(code, 3);
      msg->setField(VID_OBJECT_ID, objectId);
      fill(*msg);
      s.dispatch(msg);
      return s.sent();
   }

   std::wstring lastAudit() const
   {
      auto records = session.audit();
      return records.empty() ? L"" : records.back().text;
   }

   std::shared_ptr<Node> node;
};

TEST_F(AgentActionRequestTest, ExpandedActionIsSplitBeforeItsInputsAndStreamsBetweenStartAndEnd)
{
   auto sent = run(session, CMD_EXECUTE_ACTION, node->getId(),
                   [](OVCPMessage &msg)
                   {
                      msg.setField(VID_ACTION_NAME, L"Test.Output 0 %(in:value) %(in:secret) \"two words\"");
                      msg.setField(VID_EXPAND_MACROS, true);
                      msg.setField(VID_RECEIVE_OUTPUT, true);
                      msg.setField(VID_NUM_INPUT_FIELDS, static_cast<int16_t>(2));
                      msg.setField(VID_LIST_BASE_2, L"value");
                      msg.setField(VID_LIST_BASE_2 + 1, L"a b\"; rm -x");
                      msg.setField(VID_LIST_BASE_2 + 2, L"secret");
                      msg.setField(VID_LIST_BASE_2 + 3, L"hidden-value");
                      msg.setField(VID_NUM_MASKED_FIELDS, static_cast<int16_t>(1));
                      msg.setField(VID_LIST_BASE, L"secret");
                   });

   ASSERT_EQ(sent.size(), 6u);
   EXPECT_EQ(sent[0]->getCode(), CMD_REQUEST_COMPLETED);
   EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   std::vector<std::wstring> pieces;
   for (int i = 1; i <= 3; i++)
   {
      EXPECT_EQ(sent[i]->getCode(), CMD_COMMAND_OUTPUT);
      EXPECT_EQ(sent[i]->getId(), 3u);
      pieces.push_back(Text(*sent[i], VID_MESSAGE));
   }
   EXPECT_EQ(pieces, (std::vector<std::wstring>{L"a b\"; rm -x", L"hidden-value", L"two words"})) << "each input value stays one argument";
   EXPECT_EQ(sent[4]->getCode(), CMD_COMMAND_OUTPUT);
   EXPECT_TRUE(sent[4]->isEndOfSequence());
   EXPECT_EQ(sent[4]->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(sent[5]->getCode(), CMD_REQUEST_COMPLETED);
   EXPECT_EQ(sent[5]->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);

   std::wstring audit = lastAudit();
   EXPECT_EQ(audit.find(L"hidden-value"), std::wstring::npos) << audit;
   EXPECT_NE(audit.find(L"Executed agent action Test.Output, with arguments: 0, a b\"; rm -x, ******, two words"), std::wstring::npos)
       << audit;
   EXPECT_NE(audit.find(L"secret=\"******\""), std::wstring::npos) << audit;
}

TEST_F(AgentActionRequestTest, AgentResultDecidesReplyAndAudit)
{
   struct Case
   {
      const char *what;
      const wchar_t *action;
      std::vector<std::wstring> args;
      uint32_t rcc;
      const wchar_t *audit; // null: no audit record
   };
   const Case cases[] = {
       {"success", L"Test.Output", {L"0", L"x"}, RCC_SUCCESS, L"Executed agent action Test.Output, with arguments: 0, x"},
       {"execution failure", L"Test.Output", {L"905"}, RCC_EXEC_FAILED, nullptr},
       {"agent's access denial", L"Test.Output", {L"403"}, RCC_ACCESS_DENIED, nullptr},
       {"time limit", L"Test.Output", {L"943"}, RCC_EXECUTION_TIME_LIMIT_EXCEEDED,
        L"Executed agent action Test.Output, with arguments: 943 (terminated after exceeding execution time limit)"},
       {"unknown action", L"No.Such.Action", {}, RCC_COMM_FAILURE, nullptr},
   };
   for (const Case &c : cases)
   {
      size_t auditBefore = session.audit().size();
      EXPECT_EQ(request(CMD_EXECUTE_ACTION, node->getId(), ActionRequest(c.action, c.args, false))->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;
      auto records = session.audit();
      if (c.audit == nullptr)
      {
         EXPECT_EQ(records.size(), auditBefore) << c.what;
         continue;
      }
      ASSERT_EQ(records.size(), auditBefore + 1) << c.what;
      EXPECT_EQ(records.back().text, c.audit) << c.what;
   }
}

TEST_F(AgentActionRequestTest, OutputOfARefusedActionHasNoStreamAndArgumentsStopAt64)
{
   auto refused = run(session, CMD_EXECUTE_ACTION, node->getId(), ActionRequest(L"No.Such.Action", {}, true));
   ASSERT_EQ(refused.size(), 1u) << "no start, no output, one final reply";
   EXPECT_EQ(refused[0]->getFieldAsUInt32(VID_RCC), RCC_COMM_FAILURE);

   std::vector<std::wstring> args = {L"0"};
   for (int i = 1; i < 100; i++)
      args.push_back(L"p" + std::to_wstring(i));
   auto sent = run(session, CMD_EXECUTE_ACTION, node->getId(), ActionRequest(L"Test.Output", args, true));
   size_t pieces = 0;
   std::wstring last;
   for (const auto &msg : sent)
   {
      if ((msg->getCode() == CMD_COMMAND_OUTPUT) && !msg->isEndOfSequence())
      {
         pieces++;
         last = Text(*msg, VID_MESSAGE);
      }
   }
   EXPECT_EQ(pieces, 63u) << "the code and 63 pieces: 64 arguments";
   EXPECT_EQ(last, L"p63");
}

TEST_F(AgentActionRequestTest, ActionNeedsANodeAndTheControlRight)
{
   auto user = userSession();
   node->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);
   auto container = Insert(std::make_shared<Container>(L"actions"));
   EXPECT_EQ(request(CMD_EXECUTE_ACTION, 999999, ActionRequest(L"Test.Output", {L"0"}, false))->getFieldAsUInt32(VID_RCC), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(request(CMD_EXECUTE_ACTION, container->getId(), ActionRequest(L"Test.Output", {L"0"}, false))->getFieldAsUInt32(VID_RCC),
             RCC_INCOMPATIBLE_OPERATION);
   EXPECT_EQ(request(*user, CMD_EXECUTE_ACTION, node->getId(), ActionRequest(L"Test.Output", {L"0"}, false))->getFieldAsUInt32(VID_RCC),
             RCC_ACCESS_DENIED);
   auto records = user->audit();
   ASSERT_FALSE(records.empty());
   EXPECT_EQ(records.back().text, L"Access denied on executing agent action Test.Output");
   EXPECT_FALSE(records.back().success);
}

TEST_F(AgentActionRequestTest, AgentTableToolSendsItsTableAfterTheReply)
{
   StoreTool(20, 9, L"Volumes of %n\x7F" L"FileSystem.Volumes", 0, EVERYONE);
   ExecuteSQL(L"INSERT INTO input_fields (category,owner_id,name,input_type,display_name,flags,sequence_num,default_value) "
              L"VALUES ('T',20,'pw','1','Password',0,0,'')");
   auto user = userSession();
   node->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);

   auto sent = run(*user, CMD_EXEC_TABLE_TOOL, node->getId(),
                   [](OVCPMessage &msg)
                   {
                      msg.setField(VID_TOOL_ID, 20u);
                      msg.setField(VID_INPUT_FIELD_COUNT, static_cast<int16_t>(1));
                      msg.setField(VID_LIST_BASE_7, L"pw");
                      msg.setField(VID_LIST_BASE_7 + 1, L"typed-secret");
                   });
   ASSERT_FALSE(sent.empty());
   EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   ASSERT_TRUE(user->waitForSent(2));
   auto table = user->sent()[1];
   EXPECT_EQ(table->getCode(), CMD_TABLE_DATA);
   EXPECT_EQ(table->getId(), 3u);
   EXPECT_EQ(table->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(table->getFieldAsInt32(VID_TABLE_NUM_ROWS), 2);
   EXPECT_EQ(Text(*table, VID_TABLE_TITLE), L"Volumes of agent-node");

   auto records = user->audit();
   ASSERT_FALSE(records.empty());
   EXPECT_EQ(records.back().text, L"Executed table tool [20] on node agent-node; input fields: pw=\"******\"");
}

TEST_F(AgentActionRequestTest, TableToolIsRefusedByKindListAndRight)
{
   auto user = userSession();
   node->setUserAccess(user->getUserId(), OBJECT_ACCESS_READ);
   auto unreadable = Insert(std::make_shared<Node>(L"unreadable", InetAddress::LOOPBACK, 0));
   StoreTool(21, 4, L"http://example.invalid/", 0, EVERYONE);
   StoreTool(22, 9, L"t\x7F" L"FileSystem.Volumes", 0, 0x7777);
   StoreTool(23, 9, L"t\x7F" L"FileSystem.Volumes", 0x004, EVERYONE);
   StoreTool(24, 9, L"t\x7F" L"FileSystem.Volumes", 0, EVERYONE);

   struct Case
   {
      const char *what;
      uint32_t toolId;
      uint32_t objectId;
      uint32_t rcc;
   };
   const Case cases[] = {
       {"a URL tool", 21, node->getId(), RCC_NOT_TABLE_TOOL},
       {"no such tool", 99, node->getId(), RCC_NOT_TABLE_TOOL},
       {"a tool of another user", 22, node->getId(), RCC_ACCESS_DENIED},
       {"a disabled tool", 23, node->getId(), RCC_TOOL_DISABLED},
       {"a node the user may not read", 24, unreadable->getId(), RCC_ACCESS_DENIED},
       {"no such node", 24, 999999, RCC_INVALID_OBJECT_ID},
   };
   for (const Case &c : cases)
   {
      auto sent = run(*user, CMD_EXEC_TABLE_TOOL, c.objectId, [&](OVCPMessage &msg) { msg.setField(VID_TOOL_ID, c.toolId); });
      ASSERT_EQ(sent.size(), 1u) << c.what;
      EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_RCC), c.rcc) << c.what;
   }
}

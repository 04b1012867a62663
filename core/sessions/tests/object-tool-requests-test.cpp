// Object tool definitions from a client: stored and replaced with their
// access list and input fields, listed by who may use them, read, enabled,
// disabled and deleted, each change only by a tool manager.
#include "object-request-fixture.h"

#include <ovcore-security-system-rights.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
const uint32_t EVERYONE_GROUP = 0x40000000;

std::wstring FieldText(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t *text = msg.getFieldAsString(fieldId);
   std::wstring result = (text != nullptr) ? text : L"";
   MemFree(text);
   return result;
}

std::wstring Sql(const std::wstring &query, uint32_t toolId)
{
   return QueryValue((query + std::to_wstring(toolId)).c_str());
}

struct ToolInput
{
   const wchar_t *name;
   int16_t type;
   int16_t sequence;
};

// A tool definition as a client sends it.
std::function<void(OVCPMessage &)> Definition(uint32_t toolId, uint16_t type, const wchar_t *name, std::vector<uint32_t> acl,
                                              std::vector<ToolInput> inputs = {})
{
   return [=](OVCPMessage &msg)
   {
      msg.setField(VID_TOOL_ID, toolId);
      msg.setField(VID_TOOL_TYPE, type);
      msg.setField(VID_NAME, name);
      msg.setField(VID_TOOL_DATA, L"Test.Output 0 %(in:host)");
      msg.setField(VID_DESCRIPTION, L"runs it");
      msg.setField(VID_FLAGS, 0x002u);
      msg.setField(VID_APPLICABLE_CLASSES, 0x1u);
      msg.setField(VID_ACL_SIZE, static_cast<uint32_t>(acl.size()));
      if (!acl.empty())
         msg.setFieldFromInt32Array(VID_COLUMNS, acl.size(), acl.data());
      msg.setField(VID_INPUT_FIELD_COUNT, static_cast<int16_t>(inputs.size()));
      for (size_t i = 0; i < inputs.size(); i++)
      {
         uint32_t base = VID_LIST_BASE_7 + 10 * static_cast<uint32_t>(i);
         msg.setField(base, inputs[i].name);
         msg.setField(base + 1, inputs[i].type);
         msg.setField(base + 2, L"Shown");
         msg.setField(base + 3, 0u);
         msg.setField(base + 4, inputs[i].sequence);
         msg.setField(base + 5, L"");
      }
   };
}

std::function<void(OVCPMessage &)> Tool(uint32_t toolId)
{
   return [=](OVCPMessage &msg) { msg.setField(VID_TOOL_ID, toolId); };
}

// The ids of the tools of a list reply, in order.
std::vector<uint32_t> ListedTools(const OVCPMessage &reply)
{
   std::vector<uint32_t> ids;
   for (uint32_t i = 0; i < reply.getFieldAsUInt32(VID_NUM_TOOLS); i++)
      ids.push_back(reply.getFieldAsUInt32(VID_LIST_BASE + 10000 * i));
   return ids;
}
} // namespace

class ObjectToolRequestTest : public ObjectRequestTest
{
 protected:
   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      ClearTables({L"object_tools", L"object_tools_acl", L"input_fields"});
   }
   void TearDown() override
   {
      ClearTables({L"object_tools", L"object_tools_acl", L"input_fields"});
      ObjectRequestTest::TearDown();
   }
};

TEST_F(ObjectToolRequestTest, StoredToolReadsBackAndKeepsItsGuidWhenReplaced)
{
   EXPECT_EQ(result(CMD_UPDATE_OBJECT_TOOL, Definition(40, 1, L"ping", {EVERYONE_GROUP}, {{L"host", 0, 3}, {L"pw", 1, -1}})), RCC_SUCCESS);
   std::wstring guid = Sql(L"SELECT guid FROM object_tools WHERE tool_id=", 40);
   EXPECT_EQ(guid.size(), 36u);

   auto details = request(CMD_GET_OBJECT_TOOL_DETAILS, 0, Tool(40));
   EXPECT_EQ(details->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(FieldText(*details, VID_NAME), L"ping");
   EXPECT_EQ(details->getFieldAsInt16(VID_TOOL_TYPE), 1);
   EXPECT_EQ(FieldText(*details, VID_TOOL_DATA), L"Test.Output 0 %(in:host)");
   EXPECT_EQ(details->getFieldAsUInt32(VID_FLAGS), 0x002u);
   EXPECT_EQ(details->getFieldAsUInt32(VID_ACL_SIZE), 1u);
   EXPECT_FALSE(details->isFieldExist(VID_CONFIRMATION_TEXT)) << "a text not sent is stored as NULL and left out";
   ASSERT_EQ(details->getFieldAsInt16(VID_INPUT_FIELD_COUNT), 2);
   EXPECT_EQ(FieldText(*details, VID_LIST_BASE_7), L"host");
   EXPECT_EQ(details->getFieldAsInt16(VID_LIST_BASE_7 + 4), 3);
   EXPECT_EQ(FieldText(*details, VID_LIST_BASE_7 + 10), L"pw");
   EXPECT_EQ(details->getFieldAsInt16(VID_LIST_BASE_7 + 14), 1) << "no sequence: its position in name order";

   EXPECT_EQ(result(CMD_UPDATE_OBJECT_TOOL, Definition(40, 1, L"ping again", {})), RCC_SUCCESS);
   EXPECT_EQ(Sql(L"SELECT guid FROM object_tools WHERE tool_id=", 40), guid);
   EXPECT_EQ(Sql(L"SELECT tool_name FROM object_tools WHERE tool_id=", 40), L"ping again");
   EXPECT_EQ(Sql(L"SELECT count(*) FROM object_tools_acl WHERE tool_id=", 40), L"0");
   EXPECT_EQ(Sql(L"SELECT count(*) FROM input_fields WHERE category='T' AND owner_id=", 40), L"0");

   std::vector<uint32_t> many;
   for (uint32_t user = 100; user < 200; user++)
      many.push_back(user);
   EXPECT_EQ(result(CMD_UPDATE_OBJECT_TOOL, Definition(40, 1, L"ping", many)), RCC_SUCCESS);
   EXPECT_EQ(Sql(L"SELECT count(*) FROM object_tools_acl WHERE tool_id=", 40), L"100") << "a list of one array field is stored whole";

   for (uint16_t type : {0, 11})
   {
      EXPECT_EQ(result(CMD_UPDATE_OBJECT_TOOL, Definition(41, type, L"bad", {EVERYONE_GROUP})), RCC_INVALID_ARGUMENT) << type;
      EXPECT_EQ(Sql(L"SELECT count(*) FROM object_tools WHERE tool_id=", 41), L"0") << type;
   }
   auto records = session.audit();
   ASSERT_FALSE(records.empty());
   EXPECT_EQ(records.back().text, L"Object tool [40] updated");
}

TEST_F(ObjectToolRequestTest, ListHoldsTheToolsTheUserMayUse)
{
   auto user = userSession();
   ASSERT_EQ(result(CMD_UPDATE_OBJECT_TOOL, Definition(50, 4, L"everyone's", {EVERYONE_GROUP}, {{L"host", 0, 0}})), RCC_SUCCESS);
   ASSERT_EQ(result(CMD_UPDATE_OBJECT_TOOL, Definition(51, 4, L"someone else's", {0x7777})), RCC_SUCCESS);
   ASSERT_EQ(result(CMD_UPDATE_OBJECT_TOOL, Definition(52, 4, L"no list", {})), RCC_SUCCESS);
   ASSERT_EQ(result(CMD_UPDATE_OBJECT_TOOL, Definition(53, 4, L"the user's", {user->getUserId()})), RCC_SUCCESS);

   auto mine = request(*user, CMD_GET_OBJECT_TOOLS, 0);
   EXPECT_EQ(mine->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   std::vector<uint32_t> ids = ListedTools(*mine);
   std::sort(ids.begin(), ids.end());
   EXPECT_EQ(ids, (std::vector<uint32_t>{50, 53}));
   uint32_t base = VID_LIST_BASE + ((mine->getFieldAsUInt32(VID_LIST_BASE) == 50) ? 0 : 10000);
   EXPECT_EQ(FieldText(*mine, base + 1), L"everyone's");
   EXPECT_EQ(mine->getFieldAsInt16(base + 2), 4);
   EXPECT_EQ(FieldText(*mine, base + 5), L"runs it");
   EXPECT_EQ(mine->getFieldAsInt16(base + 19), 1);
   EXPECT_EQ(FieldText(*mine, base + 20), L"host");

   auto all = request(CMD_GET_OBJECT_TOOLS, 0);
   EXPECT_EQ(ListedTools(*all).size(), 4u) << "full access lists every tool";
}

TEST_F(ObjectToolRequestTest, StatusAndDeletionChangeOnlyWhatTheySay)
{
   ASSERT_EQ(result(CMD_UPDATE_OBJECT_TOOL, Definition(60, 1, L"switch", {EVERYONE_GROUP}, {{L"host", 0, 0}})), RCC_SUCCESS);
   auto status = [&](bool enable) { return result(CMD_CHANGE_OBJECT_TOOL_STATUS, [&](OVCPMessage &msg) {
                                       msg.setField(VID_TOOL_ID, 60u);
                                       msg.setField(VID_STATE, enable);
                                    }); };
   EXPECT_EQ(status(false), RCC_SUCCESS);
   EXPECT_EQ(Sql(L"SELECT flags FROM object_tools WHERE tool_id=", 60), L"6");
   EXPECT_EQ(status(true), RCC_SUCCESS);
   EXPECT_EQ(status(true), RCC_SUCCESS);
   EXPECT_EQ(Sql(L"SELECT flags FROM object_tools WHERE tool_id=", 60), L"2");

   EXPECT_EQ(result(CMD_DELETE_OBJECT_TOOL, Tool(60)), RCC_SUCCESS);
   EXPECT_EQ(Sql(L"SELECT count(*) FROM object_tools WHERE tool_id=", 60), L"0");
   EXPECT_EQ(Sql(L"SELECT count(*) FROM object_tools_acl WHERE tool_id=", 60), L"0");
   EXPECT_EQ(Sql(L"SELECT count(*) FROM input_fields WHERE category='T' AND owner_id=", 60), L"0");

   auto missing = request(CMD_GET_OBJECT_TOOL_DETAILS, 0, Tool(60));
   EXPECT_EQ(missing->getFieldAsUInt32(VID_RCC), RCC_INVALID_TOOL_ID);
   EXPECT_EQ(missing->getFieldCount(), 1u) << "nothing but the result code";
}

// Two managers deleting one tool at once both succeed, but only the deletion
// that removed it is audited, and none of a tool that is gone or never was.
TEST_F(ObjectToolRequestTest, DeletingAToolThatIsGoneSucceedsUnaudited)
{
   ASSERT_EQ(result(CMD_UPDATE_OBJECT_TOOL, Definition(65, 1, L"contested", {EVERYONE_GROUP})), RCC_SUCCESS);
   auto other = userSession(SYSTEM_ACCESS_MANAGE_TOOLS);
   size_t before = session.audit().size();
   uint32_t results[2] = {0, 0};
   std::thread rival([&] { results[1] = result(*other, CMD_DELETE_OBJECT_TOOL, Tool(65)); });
   results[0] = result(CMD_DELETE_OBJECT_TOOL, Tool(65));
   rival.join();
   EXPECT_EQ(results[0], RCC_SUCCESS);
   EXPECT_EQ(results[1], RCC_SUCCESS);
   size_t deletions = session.audit().size() - before + other->audit().size();
   EXPECT_EQ(deletions, 1u) << "the deletion that removed the tool alone";

   struct Case
   {
      const char *what;
      uint32_t toolId;
   } gone[] = {{"deleted before", 65}, {"never made", 987654}};
   for (const Case &c : gone)
   {
      size_t records = session.audit().size();
      EXPECT_EQ(result(CMD_DELETE_OBJECT_TOOL, Tool(c.toolId)), RCC_SUCCESS) << c.what;
      EXPECT_EQ(session.audit().size(), records) << c.what;
   }
}

TEST_F(ObjectToolRequestTest, ManagingToolsNeedsTheRight)
{
   ASSERT_EQ(result(CMD_UPDATE_OBJECT_TOOL, Definition(70, 1, L"kept", {EVERYONE_GROUP})), RCC_SUCCESS);
   auto user = userSession();
   struct Case
   {
      uint16_t code;
      const wchar_t *audit; // null: none
   };
   const Case cases[] = {
       {CMD_GET_OBJECT_TOOL_DETAILS, L"Access denied on reading object tool details"},
       {CMD_UPDATE_OBJECT_TOOL, L"Access denied on updating object tool [70]"},
       {CMD_DELETE_OBJECT_TOOL, L"Access denied on deleting object tool [70]"},
       {CMD_CHANGE_OBJECT_TOOL_STATUS, nullptr},
       {CMD_GENERATE_OBJECT_TOOL_ID, nullptr},
   };
   for (const Case &c : cases)
   {
      size_t before = user->audit().size();
      EXPECT_EQ(result(*user, c.code, Definition(70, 1, L"changed", {})), RCC_ACCESS_DENIED) << c.code;
      auto records = user->audit();
      if (c.audit == nullptr)
      {
         EXPECT_EQ(records.size(), before) << c.code;
         continue;
      }
      ASSERT_EQ(records.size(), before + 1) << c.code;
      EXPECT_EQ(records.back().text, c.audit);
      EXPECT_FALSE(records.back().success);
   }
   EXPECT_EQ(Sql(L"SELECT tool_name FROM object_tools WHERE tool_id=", 70), L"kept");

   auto generated = request(CMD_GENERATE_OBJECT_TOOL_ID, 0);
   EXPECT_NE(generated->getFieldAsUInt32(VID_TOOL_ID), 0u);
   EXPECT_FALSE(generated->isFieldExist(VID_RCC)) << "the id alone answers a tool manager";
}

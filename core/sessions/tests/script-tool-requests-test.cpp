// Editor support requests: compilations that fail, warn or hand back the
// program, macro templates expanded until one names a missing object, the
// items matching a pattern, and the agent's copy of the data collection
// configuration cleared through the test agent.
#include "message-text.h"
#include "object-request-fixture.h"

#include <ovcore-classes-container.h>
#include <ovcore-datacoll-item.h>

namespace
{
struct MacroTemplate
{
   const wchar_t *text;
   uint32_t objectId;
};

std::function<void(OVCPMessage &)> Templates(const std::vector<MacroTemplate> &templates)
{
   return [=](OVCPMessage &msg)
   {
      msg.setField(VID_NUM_LIST_VALUES, static_cast<uint32_t>(templates.size()));
      for (size_t i = 0; i < templates.size(); i++)
      {
         msg.setField(VID_LIST_BASE + 5 * static_cast<uint32_t>(i), templates[i].text);
         msg.setField(VID_LIST_BASE + 5 * static_cast<uint32_t>(i) + 1, templates[i].objectId);
      }
      msg.setField(VID_NUM_INPUT_FIELDS, 1u);
      msg.setField(VID_LIST_BASE_2, L"port");
      msg.setField(VID_LIST_BASE_2 + 1, L"8080");
   };
}
} // namespace

class ScriptToolRequestTest : public ObjectRequestTest
{
 protected:
   std::shared_ptr<OVCPMessage> compile(const char *source, bool serialize)
   {
      return request(session, CMD_COMPILE_SCRIPT, 0,
                     [=](OVCPMessage &msg)
                     {
                        msg.setFieldFromUtf8String(VID_SCRIPT, source);
                        msg.setField(VID_SERIALIZE, static_cast<int16_t>(serialize ? 1 : 0));
                     });
   }
};

TEST_F(ScriptToolRequestTest, CompilationOutcomesAreSuccessfulRequests)
{
   auto failed = compile("a = 1;\nb = ;", true);
   EXPECT_EQ(failed->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(failed->getFieldAsInt32(VID_COMPILATION_STATUS), 0);
   EXPECT_EQ(failed->getFieldAsInt32(VID_ERROR_LINE), 2);
   EXPECT_NE(FieldText(*failed, VID_ERROR_TEXT).find(L"line 2"), std::wstring::npos) << FieldText(*failed, VID_ERROR_TEXT);
   EXPECT_FALSE(failed->isFieldExist(VID_SCRIPT_CODE));

   auto warned = compile("x = %(1, 2);\ny = length(x);\nreturn y;", false);
   EXPECT_EQ(warned->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(warned->getFieldAsInt32(VID_COMPILATION_STATUS), 1);
   EXPECT_FALSE(warned->isFieldExist(VID_SCRIPT_CODE));
   ASSERT_EQ(warned->getFieldAsUInt32(VID_NUM_PROBE_FAILURES), 2u);
   EXPECT_EQ(warned->getFieldAsInt32(VID_COMPILER_WARNINGS_BASE), 1);
   EXPECT_EQ(warned->getFieldAsInt32(VID_COMPILER_WARNINGS_BASE + 10), 2);
   EXPECT_EQ(FieldText(*warned, VID_COMPILER_WARNINGS_BASE + 11), L"Function \"length\" is deprecated");

   auto program = compile("return 6 * 7;", true);
   EXPECT_EQ(program->getFieldAsInt32(VID_COMPILATION_STATUS), 1);
   size_t size = 0;
   EXPECT_NE(program->getBinaryFieldPtr(VID_SCRIPT_CODE, &size), nullptr);
   EXPECT_GT(size, 0u);
   EXPECT_FALSE(program->isFieldExist(VID_NUM_PROBE_FAILURES));

   EXPECT_EQ(request(session, CMD_COMPILE_SCRIPT, 0)->getFieldAsUInt32(VID_RCC), RCC_INVALID_ARGUMENT) << "no source";
}

TEST_F(ScriptToolRequestTest, TemplatesExpandInOrderUntilOneFails)
{
   auto node = Insert(std::make_shared<Node>(L"web-1", Address(L"10.61.0.1"), 0));
   auto hidden = Insert(std::make_shared<Node>(L"hidden", Address(L"10.61.0.2"), 0));
   auto reader = userSession();
   node->setUserAccess(reader->getUserId(), OBJECT_ACCESS_READ);

   auto all = request(*reader, CMD_EXPAND_MACROS, 0, Templates({{L"%n", node->getId()}, {L"port %(in:port) for %U", node->getId()}}));
   EXPECT_EQ(all->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(FieldText(*all, VID_LIST_BASE), L"web-1");
   EXPECT_EQ(FieldText(*all, VID_LIST_BASE + 1), L"port 8080 for " + std::wstring(reader->getLoginName()));

   auto missing = request(*reader, CMD_EXPAND_MACROS, 0,
                          Templates({{L"%n", node->getId()}, {L"%n", 0xFFFFFF}, {L"%n", node->getId()}}));
   EXPECT_EQ(missing->getFieldAsUInt32(VID_RCC), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(FieldText(*missing, VID_LIST_BASE), L"web-1") << "the text before the failing template stays";
   EXPECT_FALSE(missing->isFieldExist(VID_LIST_BASE + 1));
   EXPECT_FALSE(missing->isFieldExist(VID_LIST_BASE + 2));

   auto refused = request(*reader, CMD_EXPAND_MACROS, 0, Templates({{L"%n", hidden->getId()}}));
   EXPECT_EQ(refused->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   EXPECT_FALSE(refused->isFieldExist(VID_LIST_BASE));
}

TEST_F(ScriptToolRequestTest, MatchingItemsByNameOrDescription)
{
   auto node = Insert(std::make_shared<Node>(L"db-7", Address(L"10.62.0.1"), 0));
   uint32_t nextId = 7000;
   for (const wchar_t *name : {L"Disk.Free(/)", L"Disk.Free(/var)", L"CPU.Usage"})
   {
      auto item = new DCItem(nextId++, name, DCI_ORIGIN_AGENT, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                             nullptr, node, (std::wstring(L"About ") + name).c_str());
      ASSERT_TRUE(node->addDCObject(item, false, false));
   }
   auto match = [&](const std::function<void(OVCPMessage &)> &fill) { return request(session, CMD_GET_MATCHING_DCI, node->getId(), fill); };

   auto byName = match([](OVCPMessage &msg)
                       {
                          msg.setField(VID_DCI_NAME_PATTERN, L"^Disk\\.Free");
                          msg.setField(VID_FLAGS, 1u);
                       });
   EXPECT_FALSE(byName->isFieldExist(VID_RCC));
   EXPECT_EQ(byName->getFieldAsUInt32(VID_NUM_ITEMS), 2u);
   EXPECT_TRUE(byName->isFieldExist(VID_LIST_BASE));
   EXPECT_TRUE(byName->isFieldExist(VID_LIST_BASE + 50)) << "one block of 50 fields per item";

   auto byDescription = match([](OVCPMessage &msg) { msg.setField(VID_DCI_NAME_PATTERN, L"^About CPU"); });
   EXPECT_EQ(byDescription->getFieldAsUInt32(VID_NUM_ITEMS), 1u);
   auto nameIsNoDescription = match([](OVCPMessage &msg) { msg.setField(VID_DCI_NAME_PATTERN, L"^CPU"); });
   EXPECT_EQ(nameIsNoDescription->getFieldAsUInt32(VID_NUM_ITEMS), 0u);

   auto byObjectName = match([](OVCPMessage &msg)
                             {
                                msg.setField(VID_OBJECT_NAME, L"^db-");
                                msg.setField(VID_DCI_NAME_PATTERN, L"CPU");
                                msg.setField(VID_FLAGS, 1u);
                             });
   EXPECT_EQ(byObjectName->getFieldAsUInt32(VID_NUM_ITEMS), 1u);

   auto stranger = userSession();
   auto hidden = request(*stranger, CMD_GET_MATCHING_DCI, node->getId(), [](OVCPMessage &msg) { msg.setField(VID_DCI_NAME_PATTERN, L"."); });
   EXPECT_EQ(hidden->getFieldAsUInt32(VID_NUM_ITEMS), 0u) << "the search shows only what the user may read";
   EXPECT_EQ(match([](OVCPMessage &) {})->getFieldAsUInt32(VID_RCC), RCC_INVALID_ARGUMENT) << "no item pattern";
}

TEST_F(ScriptToolRequestTest, AgentConfigurationNeedsAControlledNodeAndItsAgent)
{
   auto node = agentNode();
   auto rack = Insert(std::make_shared<Container>(L"rack"));
   auto reader = userSession();
   node->setUserAccess(reader->getUserId(), OBJECT_ACCESS_READ);
   auto nodeRequest = [&](RecordingClientSession &s, uint16_t code, uint32_t id)
   { return request(s, code, 0, [id](OVCPMessage &msg) { msg.setField(VID_NODE_ID, id); })->getFieldAsUInt32(VID_RCC); };

   for (uint16_t code : {CMD_CLEAN_AGENT_DCI_CONFIGURATION, CMD_RESYNC_AGENT_DCI_CONFIGURATION})
   {
      EXPECT_EQ(nodeRequest(session, code, 0xFFFFFF), RCC_INVALID_ARGUMENT) << code;
      EXPECT_EQ(nodeRequest(session, code, rack->getId()), RCC_INCOMPATIBLE_OPERATION) << code;
      EXPECT_EQ(nodeRequest(*reader, code, node->getId()), RCC_ACCESS_DENIED) << code;
      EXPECT_EQ(nodeRequest(session, code, node->getId()), RCC_SUCCESS) << code;
   }
   agent.stop();
   EXPECT_EQ(nodeRequest(session, CMD_CLEAN_AGENT_DCI_CONFIGURATION, node->getId()), RCC_NO_CONNECTION_TO_AGENT);
}

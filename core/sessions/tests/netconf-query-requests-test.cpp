// NETCONF query definitions listed, created, changed and deleted through
// client requests with the web service definitions right, and refused and
// audited without it; what is stored reads back after a reload.
#include "audit-recorder.h"
#include "object-session-fixture.h"

#include <ovcore-config-tools-netconf-queries.h>
#include <ovcore-security-system-rights.h>

#include <string>

namespace
{
std::function<void(OVCPMessage &)> Query(uint32_t id, const wchar_t *name)
{
   return [id, name](OVCPMessage &msg)
   {
      msg.setField(VID_QUERY_ID, id);
      msg.setField(VID_NAME, name);
      msg.setField(VID_DESCRIPTION, L"interfaces \"up\"");
      msg.setField(VID_NETCONF_DATASTORE, static_cast<int16_t>(5));
      msg.setField(VID_NETCONF_FILTER_TYPE, static_cast<int16_t>(NETCONF_FILTER_TYPE_XPATH));
      msg.setField(VID_FILTER, L"/interfaces/interface[name='eth0']");
      msg.setField(VID_RETENTION_TIME, static_cast<uint32_t>(30));
      msg.setField(VID_TIMEOUT, static_cast<uint32_t>(2500));
      msg.setField(VID_FLAGS, static_cast<uint32_t>(0x40));
   };
}

std::function<void(OVCPMessage &)> QueryId(uint32_t id)
{
   return [id](OVCPMessage &msg) { msg.setField(VID_QUERY_ID, id); };
}

class NetconfQueryRequestTest : public ObjectSessionTest
{
 protected:
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      LoadNetconfQueryDefinitions();
      for (const auto &definition : GetNetconfQueryDefinitions())
         DeleteNetconfQueryDefinition(definition->getId());
   }
   static uint32_t created(LoggedInClient &c, const wchar_t *name)
   {
      std::unique_ptr<OVCPMessage> reply = c.request(CMD_MODIFY_NETCONF_QUERY, 0, Query(0, name));
      return ((reply != nullptr) && (reply->getFieldAsUInt32(VID_RCC) == RCC_SUCCESS)) ? reply->getFieldAsUInt32(VID_QUERY_ID) : 0;
   }
   static std::wstring Text(const OVCPMessage &msg, uint32_t fieldId)
   {
      wchar_t text[256];
      return msg.getFieldAsString(fieldId, text, 256);
   }
};
} // namespace

TEST_F(NetconfQueryRequestTest, DefinitionsChangeOnlyWithTheRightAndNamesStayUnique)
{
   AuditRecorder audit;
   LoggedInClient &editor = connectAs(NewUser(L"netconf"), SYSTEM_ACCESS_WEB_SERVICE_DEFINITIONS);
   LoggedInClient &other = connectAs(NewUser(L"no-rights"));
   uint32_t first = created(editor, L"Interfaces");
   uint32_t second = created(editor, L"Routes");
   ASSERT_NE(first, 0u);
   ASSERT_NE(second, 0u);
   EXPECT_TRUE(audit.contains(L"NETCONF query definition \"Interfaces\" [" + std::to_wstring(first) + L"] modified")) << audit.dump();

   struct Case
   {
      LoggedInClient &client;
      uint16_t code;
      std::function<void(OVCPMessage &)> fill;
      uint32_t rcc;
      const wchar_t *auditText;
   };
   const Case cases[] = {
       {other, CMD_GET_NETCONF_QUERIES, nullptr, RCC_ACCESS_DENIED, L"Access denied on reading configured NETCONF query definitions"},
       {other, CMD_MODIFY_NETCONF_QUERY, Query(first, L"Taken"), RCC_ACCESS_DENIED, L"Access denied on changing NETCONF query definition"},
       {other, CMD_DELETE_NETCONF_QUERY, QueryId(first), RCC_ACCESS_DENIED, L"Access denied on deleting NETCONF query definition"},
       {editor, CMD_MODIFY_NETCONF_QUERY, Query(first, L"routes"), RCC_EVENT_NAME_EXISTS, nullptr},
       {editor, CMD_MODIFY_NETCONF_QUERY, Query(0, L"ROUTES"), RCC_EVENT_NAME_EXISTS, nullptr},
       {editor, CMD_MODIFY_NETCONF_QUERY, Query(second, L"Routes"), RCC_SUCCESS, nullptr},
       {editor, CMD_MODIFY_NETCONF_QUERY, Query(first, L"Interfaces v2"), RCC_SUCCESS, L"NETCONF query definition \"Interfaces v2\""},
       {editor, CMD_DELETE_NETCONF_QUERY, QueryId(999999), RCC_INVALID_OBJECT_ID, nullptr},
       {editor, CMD_DELETE_NETCONF_QUERY, QueryId(second), RCC_SUCCESS, nullptr},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(c.client.rcc(c.code, 0, c.fill), c.rcc) << "code " << c.code;
      if (c.auditText != nullptr)
         EXPECT_TRUE(audit.contains(c.auditText)) << audit.dump();
   }
   EXPECT_TRUE(audit.contains(L"NETCONF query definition [" + std::to_wstring(second) + L"] deleted")) << audit.dump();

   LoadNetconfQueryDefinitions();
   ASSERT_EQ(GetNetconfQueryDefinitions().size(), 1u) << "the deletion and the changes are stored";
   std::shared_ptr<NetconfQueryDefinition> stored = FindNetconfQueryDefinition(L"interfaces v2");
   ASSERT_NE(stored, nullptr);
   EXPECT_EQ(stored->getId(), first) << "a change keeps the id";
   EXPECT_EQ(stored->getDatastore(), 5) << "stored as sent; the agent refuses it";
   EXPECT_EQ(stored->getFilter(), String(L"/interfaces/interface[name='eth0']"));
   EXPECT_EQ(stored->getDescription(), String(L"interfaces \"up\""));
   EXPECT_FALSE(stored->getGuid().isNull());

   std::unique_ptr<OVCPMessage> list = editor.request(CMD_GET_NETCONF_QUERIES, 0);
   ASSERT_NE(list, nullptr);
   EXPECT_EQ(list->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   ASSERT_EQ(list->getFieldAsUInt32(VID_NUM_ELEMENTS), 1u);
   std::unique_ptr<OVCPMessage> record = editor.client.waitForReply(list->getId());
   ASSERT_NE(record, nullptr);
   EXPECT_EQ(record->getCode(), CMD_NETCONF_QUERY_DATA);
   EXPECT_EQ(record->getFieldAsUInt32(VID_QUERY_ID), first);
   EXPECT_EQ(Text(*record, VID_NAME), L"Interfaces v2");
   EXPECT_EQ(record->getFieldAsInt16(VID_NETCONF_FILTER_TYPE), NETCONF_FILTER_TYPE_XPATH);
   EXPECT_EQ(record->getFieldAsUInt32(VID_RETENTION_TIME), 30u);
   EXPECT_EQ(record->getFieldAsUInt32(VID_TIMEOUT), 2500u);
   EXPECT_EQ(record->getFieldAsUInt32(VID_FLAGS), 0x40u);
   EXPECT_EQ(record->getFieldAsGUID(VID_GUID), stored->getGuid());
}

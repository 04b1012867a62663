// Mapping table and DCI summary table requests: who may read and change
// them, what is audited, a numeric table's keys, a stored definition read
// back as the editor shows it, and queries over a container's nodes.
#include "message-text.h"
#include "object-request-fixture.h"

#include <ovcore-classes-container.h>
#include <ovcore-config-tools-mapping.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-security-system-rights.h>

#include <ovtable.h>

namespace
{
void FillMappingTable(OVCPMessage &msg, uint32_t id, uint32_t flags, const std::vector<std::pair<const wchar_t *, const wchar_t *>> &elements)
{
   msg.setField(VID_MAPPING_TABLE_ID, id);
   msg.setField(VID_NAME, L"port states");
   msg.setField(VID_DESCRIPTION, L"ifOperStatus");
   msg.setField(VID_FLAGS, flags);
   msg.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(elements.size()));
   uint32_t base = VID_LIST_BASE;
   for (const auto &[key, value] : elements)
   {
      msg.setField(base, key);
      msg.setField(base + 1, value);
      base += 10;
   }
}

std::map<std::wstring, std::wstring> Elements(const OVCPMessage &table)
{
   std::map<std::wstring, std::wstring> elements;
   uint32_t count = table.getFieldAsUInt32(VID_NUM_ELEMENTS);
   for (uint32_t i = 0, base = VID_LIST_BASE; i < count; i++, base += 10)
      elements[FieldText(table, base)] = FieldText(table, base + 1);
   return elements;
}
} // namespace

class TableRequestTest : public ObjectRequestTest
{
 protected:
   uint32_t createMappingTable(uint32_t flags, const std::vector<std::pair<const wchar_t *, const wchar_t *>> &elements)
   {
      auto reply = request(session, CMD_UPDATE_MAPPING_TABLE, 0, [&](OVCPMessage &msg) { FillMappingTable(msg, 0, flags, elements); });
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
      return reply->getFieldAsUInt32(VID_MAPPING_TABLE_ID);
   }
   std::shared_ptr<OVCPMessage> mappingRequest(RecordingClientSession &s, uint16_t code, uint32_t id)
   {
      return request(s, code, 0, [id](OVCPMessage &msg) { msg.setField(VID_MAPPING_TABLE_ID, id); });
   }
};

TEST_F(TableRequestTest, MappingTablesAreReadByAnyoneAndChangedWithTheRight)
{
   uint32_t id = createMappingTable(0, {{L"up", L"Up"}});
   ASSERT_NE(id, 0u);
   auto stranger = userSession();

   auto read = mappingRequest(*stranger, CMD_GET_MAPPING_TABLE, id);
   EXPECT_EQ(read->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(FieldText(*read, VID_NAME), L"port states");
   EXPECT_EQ(Elements(*read), (std::map<std::wstring, std::wstring>{{L"up", L"Up"}}));

   EXPECT_EQ(mappingRequest(*stranger, CMD_LIST_MAPPING_TABLES, 0)->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   EXPECT_EQ(request(*stranger, CMD_UPDATE_MAPPING_TABLE, 0, [&](OVCPMessage &msg) { FillMappingTable(msg, id, 0, {}); })
                 ->getFieldAsUInt32(VID_RCC),
             RCC_ACCESS_DENIED);
   EXPECT_EQ(mappingRequest(*stranger, CMD_DELETE_MAPPING_TABLE, id)->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   std::vector<std::wstring> refusals;
   for (const RecordedAuditRecord &record : stranger->audit())
   {
      EXPECT_FALSE(record.success);
      refusals.push_back(record.text);
   }
   std::wstring table = L"[" + std::to_wstring(id) + L"]";
   EXPECT_EQ(refusals, (std::vector<std::wstring>{L"Access denied on reading mapping table list", L"Access denied on updating mapping table " + table,
                                                 L"Access denied on deleting mapping table " + table}));
   EXPECT_EQ(Elements(*mappingRequest(session, CMD_GET_MAPPING_TABLE, id)).size(), 1u) << "the refused update changed nothing";

   auto manager = userSession();
   manager->setUserForTest(manager->getUserId(), SYSTEM_ACCESS_MANAGE_MAPPING_TBLS);
   auto list = mappingRequest(*manager, CMD_LIST_MAPPING_TABLES, 0);
   ASSERT_EQ(list->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   bool listed = false;
   for (uint32_t i = 0, base = VID_LIST_BASE; i < list->getFieldAsUInt32(VID_NUM_ELEMENTS); i++, base += 10)
      listed = listed || ((list->getFieldAsUInt32(base) == id) && (FieldText(*list, base + 1) == L"port states") &&
                          (list->getFieldAsGUID(base + 4) == GetMappingTableGuid(id)));
   EXPECT_TRUE(listed);

   EXPECT_EQ(mappingRequest(*manager, CMD_DELETE_MAPPING_TABLE, id)->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   ASSERT_EQ(manager->audit().size(), 1u);
   EXPECT_EQ(manager->audit()[0].text, L"Mapping table \"port states\" " + table + L" deleted");
   EXPECT_EQ(mappingRequest(*stranger, CMD_GET_MAPPING_TABLE, id)->getFieldAsUInt32(VID_RCC), RCC_INVALID_MAPPING_TABLE_ID);
   EXPECT_EQ(mappingRequest(*manager, CMD_DELETE_MAPPING_TABLE, id)->getFieldAsUInt32(VID_RCC), RCC_INVALID_MAPPING_TABLE_ID);
}

TEST_F(TableRequestTest, UpdatesReplaceTheTableAndNumericKeysAreDecimal)
{
   uint32_t id = createMappingTable(MAPPING_TABLE_NUMERIC_KEYS, {{L"0x1F", L"hex"}, {L"031", L"octal"}, {L"25", L"decimal"}, {L"none", L"zero"}});
   EXPECT_EQ(Elements(*mappingRequest(session, CMD_GET_MAPPING_TABLE, id)),
             (std::map<std::wstring, std::wstring>{{L"31", L"hex"}, {L"25", L"decimal"}, {L"0", L"zero"}}))
       << "031 and 25 are one key; the later element stays";

   uuid guid = uuid::generate();
   auto updated = request(session, CMD_UPDATE_MAPPING_TABLE, 0,
                          [&](OVCPMessage &msg)
                          {
                             FillMappingTable(msg, id, 0, {{L"0x1F", L"text key"}});
                             msg.setField(VID_GUID, guid);
                          });
   EXPECT_EQ(updated->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(updated->getFieldAsUInt32(VID_MAPPING_TABLE_ID), id);
   EXPECT_EQ(Elements(*mappingRequest(session, CMD_GET_MAPPING_TABLE, id)), (std::map<std::wstring, std::wstring>{{L"0x1F", L"text key"}}));
   EXPECT_EQ(GetMappingTableId(guid), id) << "the request's GUID replaces the stored one";

   auto unknown = request(session, CMD_UPDATE_MAPPING_TABLE, 0, [&](OVCPMessage &msg) { FillMappingTable(msg, 0xFFFFFF, 0, {}); });
   EXPECT_EQ(unknown->getFieldAsUInt32(VID_RCC), RCC_INVALID_MAPPING_TABLE_ID);
}

class SummaryTableRequestTest : public TableRequestTest
{
 protected:
   void SetUp() override
   {
      TableRequestTest::SetUp();
      ClearTables({L"dci_summary_tables", L"dci_summary_table_acl"});
   }

   uint32_t storeSummaryTable(RecordingClientSession &s, uint32_t expectedRcc = RCC_SUCCESS)
   {
      auto reply = request(s, CMD_MODIFY_SUMMARY_TABLE, 0,
                           [](OVCPMessage &msg)
                           {
                              msg.setField(VID_SUMMARY_TABLE_ID, 0u);
                              msg.setField(VID_MENU_PATH, L"Reports/Load");
                              msg.setField(VID_TITLE, L"CPU load");
                              msg.setField(VID_FILTER, L"return true;");
                              msg.setField(VID_SUMMARY_COLUMNS, L"CPU^#^System.CPU.Usage");
                           });
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), expectedRcc);
      return reply->getFieldAsUInt32(VID_SUMMARY_TABLE_ID);
   }
   std::shared_ptr<OVCPMessage> tableRequest(RecordingClientSession &s, uint16_t code, uint32_t id, uint32_t objectId = 0)
   {
      return request(s, code, objectId, [id](OVCPMessage &msg) { msg.setField(VID_SUMMARY_TABLE_ID, id); });
   }
};

TEST_F(SummaryTableRequestTest, DetailsShowTheStoredDefinitionToItsManagers)
{
   auto manager = userSession();
   manager->setUserForTest(manager->getUserId(), SYSTEM_ACCESS_MANAGE_SUMMARY_TBLS);
   uint32_t id = storeSummaryTable(*manager);
   ASSERT_NE(id, 0u);
   EXPECT_EQ(manager->audit().back().text, L"DCI summary table [" + std::to_wstring(id) + L"] updated");

   auto details = tableRequest(*manager, CMD_GET_SUMMARY_TABLE_DETAILS, id);
   EXPECT_FALSE(details->isFieldExist(VID_RCC)) << "a client reads the absent code as success";
   EXPECT_EQ(details->getFieldAsUInt32(VID_SUMMARY_TABLE_ID), id);
   EXPECT_EQ(FieldText(*details, VID_MENU_PATH), L"Reports/Load");
   EXPECT_EQ(FieldText(*details, VID_TITLE), L"CPU load");
   EXPECT_EQ(FieldText(*details, VID_FILTER), L"return true;");
   EXPECT_EQ(FieldText(*details, VID_SUMMARY_COLUMNS), L"CPU^#^System.CPU.Usage");
   EXPECT_FALSE(details->getFieldAsGUID(VID_GUID).isNull());
   uint32_t acl[4];
   EXPECT_EQ(details->getFieldAsInt32Array(VID_COLUMNS, 4, acl), 1u) << "a new table's list names everyone";

   ExecuteSQL((L"UPDATE dci_summary_tables SET node_filter=NULL WHERE id=" + std::to_wstring(id)).c_str());
   EXPECT_FALSE(tableRequest(*manager, CMD_GET_SUMMARY_TABLE_DETAILS, id)->isFieldExist(VID_FILTER));
   EXPECT_EQ(tableRequest(*manager, CMD_GET_SUMMARY_TABLE_DETAILS, id + 1000)->getFieldAsUInt32(VID_RCC), RCC_INVALID_SUMMARY_TABLE_ID);

   auto stranger = userSession();
   EXPECT_EQ(tableRequest(*stranger, CMD_GET_SUMMARY_TABLE_DETAILS, id)->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   storeSummaryTable(*stranger, RCC_ACCESS_DENIED);
   EXPECT_EQ(tableRequest(*stranger, CMD_DELETE_SUMMARY_TABLE, id)->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   std::vector<std::wstring> refusals;
   for (const RecordedAuditRecord &record : stranger->audit())
      refusals.push_back(record.text);
   EXPECT_EQ(refusals, (std::vector<std::wstring>{L"Access denied on updating DCI summary table [0]",
                                                 L"Access denied on deleting DCI summary table [" + std::to_wstring(id) + L"]"}));

   auto lists = tableRequest(*stranger, CMD_GET_SUMMARY_TABLES, 0);
   EXPECT_EQ(lists->getFieldAsUInt32(VID_RCC), RCC_SUCCESS) << "the list needs no right, only the table's access list";
   EXPECT_EQ(tableRequest(*manager, CMD_DELETE_SUMMARY_TABLE, id)->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(manager->audit().back().text, L"DCI summary table [" + std::to_wstring(id) + L"] deleted");
   EXPECT_EQ(tableRequest(*manager, CMD_GET_SUMMARY_TABLE_DETAILS, id)->getFieldAsUInt32(VID_RCC), RCC_INVALID_SUMMARY_TABLE_ID);
}

TEST_F(SummaryTableRequestTest, QueriesSendEveryRowInOneReply)
{
   auto rack = Insert(std::make_shared<Container>(L"rack"));
   const int NODES = 40;
   for (int i = 0; i < NODES; i++)
   {
      auto node = Insert(std::make_shared<Node>((L"load-" + std::to_wstring(i)).c_str(), Address(L"10.77.0.1"), 0));
      ASSERT_TRUE(NetObj::linkObjects(rack, node));
      auto item = new DCItem(5000 + i, L"System.CPU.Usage", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, node, L"CPU");
      ASSERT_TRUE(node->addDCObject(item, false, false));
      bool updateStatus;
      item->processNewValue(Timestamp::now(), std::to_wstring(i).c_str(), &updateStatus, false);
   }
   uint32_t id = storeSummaryTable(session);

   for (bool adHoc : {false, true})
   {
      SCOPED_TRACE(adHoc ? "ad hoc" : "stored");
      auto reply = adHoc ? request(session, CMD_QUERY_AD_HOC_SUMMARY_TABLE, rack->getId(),
                                   [](OVCPMessage &msg)
                                   {
                                      msg.setField(VID_NUM_COLUMNS, 1u);
                                      msg.setField(VID_LIST_BASE, L"CPU");
                                      msg.setField(VID_LIST_BASE + 1, L"System.CPU.Usage");
                                   })
                         : tableRequest(session, CMD_QUERY_SUMMARY_TABLE, id, rack->getId());
      ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
      Table table(*reply);
      EXPECT_EQ(table.getNumRows(), NODES);
   }
   EXPECT_EQ(tableRequest(session, CMD_QUERY_SUMMARY_TABLE, id + 1000, rack->getId())->getFieldAsUInt32(VID_RCC),
             RCC_INVALID_SUMMARY_TABLE_ID);
}

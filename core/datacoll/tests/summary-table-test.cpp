// Summary tables stored in dci_summary_tables and run over a container's
// nodes: one row per node with a matching item, per instance in
// multi-instance mode, multi-valued cells spread downwards; who may run a
// stored table by its access list; lists, exports and imports matched by
// GUID.
#include "core-db-environment.h"
#include "dc-test-fixture.h"
#include "log-capture.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-classes-container.h>
#include <ovcore-datacoll-summary-table.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-events-import.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>
#include <ovcore-security-users.h>

#include <ovconfig.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovsl-library.h>
#include <ovstrset.h>
#include <ovtable.h>

#include <memory>
#include <set>
#include <string>

namespace
{
constexpr uint32_t USER = 7;
// GROUP_FLAG marks an access-list entry as a group instead of a user. The tests expect USER to be
// refused through this group, so USER must not become a member of it.
constexpr uint32_t OTHER_GROUP = GROUP_FLAG | 5;

// Works against a real database and object store. The container holds alpha and beta, while
// outside exists but is not linked, so its values must not show up in a query over the container.
class SummaryTableTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // Several tests read dci_summary_tables without a WHERE clause and expect just their own
      // row, so rows left by an earlier test would break them. The access lists sit in a second
      // table and are cleared separately.
      ExecuteSQL(L"DELETE FROM dci_summary_tables");
      ExecuteSQL(L"DELETE FROM dci_summary_table_acl");
      container = Insert(std::make_shared<Container>(L"rack A"));
      alpha = Insert(std::make_shared<Node>(L"alpha", Address(L"10.9.0.1"), 0));
      beta = Insert(std::make_shared<Node>(L"beta", Address(L"10.9.0.2"), 0));
      outside = Insert(std::make_shared<Node>(L"outside", Address(L"10.9.0.3"), 0));
      ASSERT_TRUE(NetObj::linkObjects(container, alpha));
      ASSERT_TRUE(NetObj::linkObjects(container, beta));
   }
   void TearDown() override { ResetObjectStore(); }

   // Attaches an item to the node and feeds it one value, so that a query finds something current
   // to show. Ids come from nextItemId and therefore differ within a test. The returned pointer is
   // for checks and further settings; callers do not delete it.
   DCItem *addItem(const std::shared_ptr<Node> &node, const wchar_t *name, const wchar_t *value, const wchar_t *instance = nullptr)
   {
      auto item = new DCItem(nextItemId++, name, DCI_ORIGIN_AGENT, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, node, L"Test item");
      if (instance != nullptr)
         item->setInstanceName(instance);
      EXPECT_TRUE(node->addDCObject(item, false, false));
      // processNewValue needs this output argument, but its result does not matter to these tests.
      bool updateStatus;
      item->processNewValue(Timestamp::now(), value, &updateStatus, false);
      return item;
   }

   // With id 0 this creates a table and returns the id given to it; with another id it changes
   // that table. Title "Load" and path "Reports" are fixed and no filter is passed, so a test that
   // needs a filter sets it by other means. A null acl means that the caller names no access list.
   uint32_t storeTable(const wchar_t *columns, const IntegerArray<uint32_t> *acl = nullptr, uint32_t id = 0)
   {
      uint32_t newId = 0;
      EXPECT_EQ(ModifySummaryTable(id, L"Reports", L"Load", nullptr, 0, columns, nullptr, acl, &newId), static_cast<uint32_t>(RCC_SUCCESS));
      return newId;
   }

   // Runs a stored table when tableId is set, or the adHoc definition when tableId is 0, with the
   // container as base object. The result code is checked here, so callers that expect a refusal
   // must pass its code. User 0 is not held back by access lists.
   std::unique_ptr<Table> query(uint32_t tableId, SummaryTable *adHoc, uint32_t userId, uint32_t expectedRcc = RCC_SUCCESS)
   {
      uint32_t rcc = RCC_SUCCESS;
      std::unique_ptr<Table> result(QuerySummaryTable(tableId, adHoc, container->getId(), userId, &rcc));
      EXPECT_EQ(rcc, expectedRcc);
      return result;
   }

   // Builds an unsaved definition from JSON text. The JSON reference is dropped before returning,
   // so the caller owns only the table.
   static std::unique_ptr<SummaryTable> adHoc(const char *json)
   {
      json_t *definition = json_loads(json, 0, nullptr);
      std::unique_ptr<SummaryTable> table(new SummaryTable(definition));
      json_decref(definition);
      return table;
   }

   // The "<null>" default tells a cell that was not filled apart from one holding an empty string.
   static std::wstring cell(const Table &table, int row, int column) { return table.getAsString(row, column, L"<null>"); }

   std::shared_ptr<Container> container;
   std::shared_ptr<Node> alpha, beta, outside;
   uint32_t nextItemId = 9000;
};
} // namespace

TEST_F(SummaryTableTest, StoredTableOverAContainerGivesARowPerNodeWithAMatchingItem)
{
   DCItem *cpu = addItem(alpha, L"System.CPU.Usage", L"42");
   addItem(alpha, L"System.Memory.Free", L"512");
   // The lower case name must still match the column's "System.CPU.Usage", since item names are
   // compared without regard to case.
   addItem(beta, L"system.cpu.usage", L"7");
   // A disabled item does not fill a cell: 9999 must not appear, and beta's Memory cell stays
   // unset although the name matches.
   addItem(beta, L"System.Memory.Free", L"9999")->setStatus(ITEM_STATUS_DISABLED, false, false);
   addItem(outside, L"System.CPU.Usage", L"99");
   Insert(std::make_shared<Node>(L"empty", Address(L"10.9.0.4"), 0));
   // In the stored text ^~^ separates columns and ^#^ separates the fields of one column: name,
   // item name, flags, separator. Flag 1 on Memory makes its item name a regular expression, here
   // ^System\.Memory\..*$, which matches System.Memory.Free.
   uint32_t id = storeTable(L"CPU^#^System.CPU.Usage^~^Memory^#^^System\\.Memory\\..*$^#^1");

   std::unique_ptr<Table> result = query(id, nullptr, 0);
   ASSERT_NE(result, nullptr);
   EXPECT_STREQ(result->getTitle(), L"Load");
   EXPECT_TRUE(result->isExtendedFormat());
   // Column 0 holds the node name, so the two defined columns start at index 1.
   ASSERT_EQ(result->getNumColumns(), 3);
   EXPECT_STREQ(result->getColumnName(1), L"CPU");
   EXPECT_STREQ(result->getColumnName(2), L"Memory");
   ASSERT_EQ(result->getNumRows(), 2);
   // The order of the rows is not part of the contract, so alpha's row is looked up first and beta
   // takes the other one of the two.
   int alphaRow = (cell(*result, 0, 0) == L"alpha") ? 0 : 1;
   int betaRow = 1 - alphaRow;
   EXPECT_EQ(cell(*result, alphaRow, 1), L"42");
   EXPECT_EQ(cell(*result, alphaRow, 2), L"512");
   EXPECT_EQ(result->getObjectId(alphaRow), alpha->getId());
   // A row carries the id of its node, while a single cell carries the id of the item that gave
   // the value. In extended format both are available for a drill-down from the result.
   EXPECT_EQ(result->getCellObjectId(alphaRow, 1), cpu->getId());
   EXPECT_EQ(cell(*result, betaRow, 0), L"beta");
   EXPECT_EQ(cell(*result, betaRow, 1), L"7");
   EXPECT_EQ(cell(*result, betaRow, 2), L"<null>");
}

TEST_F(SummaryTableTest, MultiInstanceRowsAndMultiValuedCells)
{
   addItem(alpha, L"Net.Interface.Speed", L"100", L"eth0");
   addItem(alpha, L"Net.Interface.Speed", L"1000", L"eth1");
   // Table flag 1 turns on multi-instance mode. It puts an Instance column at index 1 and moves
   // Speed to index 2, so alpha gives two rows, eth0 with 100 and eth1 with 1000.
   std::unique_ptr<SummaryTable> instances = adHoc("{\"flags\":1,\"columns\":[{\"name\":\"Speed\",\"dciName\":\"Net.Interface.Speed\"}]}");
   std::unique_ptr<Table> byInstance = query(0, instances.get(), 0);
   ASSERT_NE(byInstance, nullptr);
   ASSERT_EQ(byInstance->getNumRows(), 2);
   EXPECT_STREQ(byInstance->getColumnName(1), L"Instance");
   EXPECT_EQ(cell(*byInstance, 0, 1) + L"=" + cell(*byInstance, 0, 2), L"eth0=100");
   EXPECT_EQ(cell(*byInstance, 1, 1) + L"=" + cell(*byInstance, 1, 2), L"eth1=1000");

   addItem(beta, L"Disk.Names", L"sda;sdb;sdc");
   // Flag 2 on a column, unlike a flag on the table, marks it as multi-valued. No separator is
   // given, so the default ";" applies and "sda;sdb;sdc" becomes three values.
   std::unique_ptr<SummaryTable> spread = adHoc("{\"columns\":[{\"name\":\"Disks\",\"dciName\":\"Disk.Names\",\"flags\":2}]}");
   std::unique_ptr<Table> disks = query(0, spread.get(), 0);
   ASSERT_NE(disks, nullptr);
   // Only beta has Disk.Names, so alpha adds no row and the count of 3 comes from the split values
   // alone.
   ASSERT_EQ(disks->getNumRows(), 3);
   EXPECT_EQ(cell(*disks, 0, 0) + L":" + cell(*disks, 0, 1), L"beta:sda");
   EXPECT_EQ(cell(*disks, 1, 1) + cell(*disks, 2, 1), L"sdbsdc");
   // Rows 1 and 2 exist only to hold further values of row 0. They point back to it as their base
   // row and still carry beta's object id.
   EXPECT_EQ(disks->getBaseRow(1), 0);
   EXPECT_EQ(disks->getBaseRow(2), 0);
   EXPECT_EQ(disks->getObjectId(2), beta->getId());
}

// A client shows a column's values as the items that fill it ask: their
// unit and multipliers selection reach it with the table.
TEST_F(SummaryTableTest, AColumnTakesTheDisplaySettingsOfItsItem)
{
   // The selection sits in the upper half of the item flags: 0x00010000 gives 1 and 0x00020000
   // gives 2. The last case adds ALL_THRESHOLDS to show that an unrelated flag does not leak into
   // the selection.
   const struct
   {
      const wchar_t *name;
      uint32_t selectionFlags;
      int32_t selection;
   } items[] = {{L"Traffic.Default", 0, 0}, {L"Traffic.On", 0x00010000, 1}, {L"Traffic.Off", 0x00020000 | DCObject::ALL_THRESHOLDS, 2}};
   std::string columns;
   for (const auto &item : items)
   {
      DCItem *added = addItem(alpha, item.name, L"1500");
      added->setFlags(item.selectionFlags);
      added->setUnitName(L"B/s");
      // Narrows the name character by character, which is correct only for ASCII names such as
      // those listed above.
      std::string name(item.name, item.name + wcslen(item.name));
      columns += std::string(columns.empty() ? "" : ",") + "{\"name\":\"" + name + "\",\"dciName\":\"" + name + "\"}";
   }
   std::unique_ptr<SummaryTable> definition = adHoc(("{\"columns\":[" + columns + "]}").c_str());
   std::unique_ptr<Table> result = query(0, definition.get(), 0);
   ASSERT_NE(result, nullptr);
   OVCPMessage msg;
   // The checks run on a table rebuilt from the message, so they cover what is sent and not just
   // what the query holds in memory.
   result->fillMessage(&msg, 0, -1);
   Table received(msg);
   for (int i = 0; i < 3; i++)
   {
      // Index 0 is the node name column, so item i is found at column i + 1.
      const TableColumnDefinition *column = received.getColumnDefinition(i + 1);
      EXPECT_STREQ(column->getUnitName(), L"B/s") << i;
      EXPECT_EQ(column->getMultipliersSelection(), items[i].selection) << i;
   }
}

TEST_F(SummaryTableTest, StoredTablesAdmitByTheirAccessList)
{
   // Two checks apply to a query: the access list of the stored table and read access to the base
   // object. Granting the second to USER leaves the list as the only reason for a refusal in the
   // stored cases.
   container->setUserAccess(USER, ACCESS_READ);
   IntegerArray<uint32_t> otherGroup, user, everyone;
   otherGroup.add(OTHER_GROUP);
   user.add(USER);
   everyone.add(GROUP_EVERYONE);
   uint32_t forGroup = storeTable(L"CPU", &otherGroup), forUser = storeTable(L"CPU", &user), forAll = storeTable(L"CPU", &everyone);

   EXPECT_FALSE(CheckSummaryTableAccess(forGroup, USER));
   // User 0 passes although the list names only a group.
   EXPECT_TRUE(CheckSummaryTableAccess(forGroup, 0));
   EXPECT_TRUE(CheckSummaryTableAccess(forUser, USER));
   EXPECT_TRUE(CheckSummaryTableAccess(forAll, USER));
   EXPECT_EQ(query(forGroup, nullptr, USER, RCC_ACCESS_DENIED), nullptr);
   EXPECT_NE(query(forAll, nullptr, USER), nullptr);
   // An ad hoc definition has no stored access list, so only the rights on the container decide.
   // USER may read it and succeeds even with no columns; USER + 1 was granted nothing and is
   // refused.
   std::unique_ptr<SummaryTable> unrestricted = adHoc("{\"columns\":[]}");
   EXPECT_NE(query(0, unrestricted.get(), USER), nullptr);
   EXPECT_EQ(query(0, unrestricted.get(), USER + 1, RCC_ACCESS_DENIED), nullptr);
}

TEST_F(SummaryTableTest, ANewTableGetsEveryoneAndAnUpdateKeepsItsList)
{
   uint32_t id = storeTable(L"CPU");
   std::wstring table = std::to_wstring(id);
   // No list was passed on creation, so the table gets a single entry for GROUP_EVERYONE instead
   // of an empty list.
   EXPECT_EQ(QueryValue((L"SELECT user_id FROM dci_summary_table_acl WHERE table_id=" + table).c_str()), std::to_wstring(GROUP_EVERYONE));

   IntegerArray<uint32_t> user;
   user.add(USER);
   storeTable(L"CPU", &user, id);
   // A null list in an update means "leave the list alone", not "reset to everyone". The columns
   // change to Memory while the entry for USER written by the previous call stays.
   storeTable(L"Memory", nullptr, id);
   EXPECT_EQ(QueryValue((L"SELECT user_id FROM dci_summary_table_acl WHERE table_id=" + table).c_str()), std::to_wstring(USER));
   EXPECT_EQ(QueryValue((L"SELECT columns FROM dci_summary_tables WHERE id=" + table).c_str()), L"Memory");

   // Deleting must clear both database tables; an access-list row left behind would still refer to
   // the removed id.
   EXPECT_EQ(DeleteSummaryTable(id), static_cast<uint32_t>(RCC_SUCCESS));
   uint32_t rcc;
   EXPECT_EQ(SummaryTable::loadFromDB(id, &rcc), nullptr);
   EXPECT_EQ(rcc, static_cast<uint32_t>(RCC_INVALID_SUMMARY_TABLE_ID));
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM dci_summary_table_acl WHERE table_id=" + table).c_str()), L"0");
}

TEST_F(SummaryTableTest, AChangeToADeletedTableIsRefusedAndStoresNothing)
{
   uint32_t id = storeTable(L"CPU");
   std::wstring table = std::to_wstring(id);
   IntegerArray<uint32_t> user;
   user.add(USER);
   // The same call first succeeds on an existing table, which shows that the later refusals come
   // from the deletion and not from the arguments.
   EXPECT_EQ(UpdateSummaryTable(id, L"Reports", L"Changed", nullptr, 0, L"Memory", nullptr, &user), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(QueryValue((L"SELECT title FROM dci_summary_tables WHERE id=" + table).c_str()), L"Changed");

   ASSERT_EQ(DeleteSummaryTable(id), static_cast<uint32_t>(RCC_SUCCESS));
   // Both ways of passing a list are tried, because a given list means writes to a second table.
   // Neither may recreate the definition or leave access rows for an id that is gone.
   const IntegerArray<uint32_t> *accessLists[] = {nullptr, &user};
   for (const IntegerArray<uint32_t> *acl : accessLists)
   {
      EXPECT_EQ(UpdateSummaryTable(id, L"Reports", L"Back", nullptr, 0, L"CPU", nullptr, acl),
                static_cast<uint32_t>(RCC_INVALID_SUMMARY_TABLE_ID));
      EXPECT_EQ(QueryValue((L"SELECT count(*) FROM dci_summary_tables WHERE id=" + table).c_str()), L"0");
      EXPECT_EQ(QueryValue((L"SELECT count(*) FROM dci_summary_table_acl WHERE table_id=" + table).c_str()), L"0");
   }
}

TEST_F(SummaryTableTest, StoredColumnTextsInTheirShortForms)
{
   // Trailing fields may be left out. "Load" gives two fields and gets flags 0 and separator ";".
   // "Memory" gives all four. "Disk" gives only a name, which then also serves as the item name.
   uint32_t id = storeTable(L"Load^#^System.CPU.Load^~^Memory^#^Mem.*^#^1^#^|^~^Disk");
   uint32_t rcc;
   std::unique_ptr<SummaryTable> table(SummaryTable::loadFromDB(id, &rcc));
   ASSERT_NE(table, nullptr);
   EXPECT_EQ(rcc, static_cast<uint32_t>(RCC_SUCCESS));
   struct Expected
   {
      const wchar_t *name, *dciName;
      uint32_t flags;
      const wchar_t *separator;
   } expected[] = {{L"Load", L"System.CPU.Load", 0, L";"}, {L"Memory", L"Mem.*", 1, L"|"}, {L"Disk", L"Disk", 0, L";"}};
   // Stops the test on a wrong count, so that the loop does not ask for columns that are not
   // there.
   ASSERT_EQ(table->getNumColumns(), 3);
   for (int i = 0; i < 3; i++)
   {
      const SummaryTableColumn *column = table->getColumn(i);
      EXPECT_STREQ(column->getName().cstr(), expected[i].name);
      EXPECT_STREQ(column->getDciName().cstr(), expected[i].dciName);
      EXPECT_EQ(column->getFlags(), expected[i].flags);
      EXPECT_STREQ(column->getSeparator().cstr(), expected[i].separator);
   }
}

TEST_F(SummaryTableTest, BaseObjectsOtherThanGroupingsAreRefused)
{
   std::unique_ptr<SummaryTable> table = adHoc("{\"columns\":[]}");
   uint32_t rcc = RCC_SUCCESS;
   // A node exists but cannot serve as a base, which is reported differently from an id that no
   // object has. The same rcc variable is reused, so each call must overwrite the code left by the
   // one before.
   EXPECT_EQ(QuerySummaryTable(0, table.get(), alpha->getId(), 0, &rcc), nullptr);
   EXPECT_EQ(rcc, static_cast<uint32_t>(RCC_INCOMPATIBLE_OPERATION));
   EXPECT_EQ(QuerySummaryTable(0, table.get(), 999999, 0, &rcc), nullptr);
   EXPECT_EQ(rcc, static_cast<uint32_t>(RCC_INVALID_OBJECT_ID));
   EXPECT_EQ(QuerySummaryTable(424242, nullptr, container->getId(), 0, &rcc), nullptr);
   EXPECT_EQ(rcc, static_cast<uint32_t>(RCC_INVALID_SUMMARY_TABLE_ID));
}

// A filter that fails on a target, or does not compile, lets targets through.
TEST_F(SummaryTableTest, NodeFilterSelectsTargets)
{
   // The three nodes cover three outcomes of the filter: alpha has another role and gives false,
   // beta matches, and gamma lacks the attribute, so reading $node.role fails there.
   alpha->setCustomAttribute(L"role", SharedString(L"web"), 0, StateChange::SET);
   beta->setCustomAttribute(L"role", SharedString(L"db"), 0, StateChange::SET);
   auto unlabelled = Insert(std::make_shared<Node>(L"gamma", Address(L"10.9.0.5"), 0));
   ASSERT_TRUE(NetObj::linkObjects(container, unlabelled));
   for (auto node : {alpha, beta, unlabelled})
      addItem(node, L"System.CPU.Usage", L"1");
   uint32_t id = storeTable(L"CPU^#^System.CPU.Usage");
   // storeTable passes no filter, so it is written straight into the row. The query that follows
   // must pick it up from the database.
   ExecuteSQL((L"UPDATE dci_summary_tables SET node_filter=' return $node.role == \"db\"; ' WHERE id=" + std::to_wstring(id)).c_str());

   // Capture has to start before the query, because the messages are logged while it runs.
   LogCapture log;
   std::unique_ptr<Table> result = query(id, nullptr, 0);
   ASSERT_NE(result, nullptr);
   std::set<std::wstring> names;
   for (int row = 0; row < result->getNumRows(); row++)
      names.insert(cell(*result, row, 0));
   // Gamma is kept because its script failed, and only alpha is dropped. The error is logged once,
   // for the one node on which the script failed. A set is compared so that row order does not
   // matter.
   EXPECT_EQ(names, (std::set<std::wstring>{L"beta", L"gamma"}));
   EXPECT_EQ(log.count(L"Error executing filter script for DCI summary table"), 1u);

   // This text cannot be compiled, so there is no filter to apply and all three nodes appear,
   // alpha included.
   ExecuteSQL((L"UPDATE dci_summary_tables SET node_filter='return (;' WHERE id=" + std::to_wstring(id)).c_str());
   result = query(id, nullptr, 0);
   ASSERT_NE(result, nullptr);
   EXPECT_EQ(result->getNumRows(), 3);
   EXPECT_TRUE(log.contains(L"Error compiling filter script for DCI summary table"));
}

TEST_F(SummaryTableTest, ImportMatchesByGuid)
{
   // An import names the item "dci", whereas the ad hoc definitions above use "dciName". The
   // column leaves out its separator, and the stored text shows ";" filled in.
   const char *exported = "{\"guid\":\"6d1c0f1e-4a0e-4bb5-9a8e-2f1b3c4d5e6f\",\"title\":\"Imported\",\"path\":\"Reports\",\"flags\":0,"
                          "\"filter\":\"\",\"columns\":[{\"name\":\"CPU\",\"dci\":\"System.CPU.Usage\",\"flags\":0}]}";
   json_t *data = json_loads(exported, 0, nullptr);
   ImportContext context;
   ASSERT_TRUE(ImportSummaryTable(data, false, &context));
   EXPECT_EQ(QueryValue(L"SELECT columns FROM dci_summary_tables"), L"CPU^#^System.CPU.Usage^#^0^#^;");
   std::wstring id = QueryValue(L"SELECT id FROM dci_summary_tables");
   EXPECT_EQ(QueryValue((L"SELECT user_id FROM dci_summary_table_acl WHERE table_id=" + id).c_str()), std::to_wstring(GROUP_EVERYONE));

   // The GUID stays the same, so this is another version of the table just imported.
   // json_object_set_new takes over the reference to the new string, which therefore needs no
   // release of its own.
   json_object_set_new(data, "title", json_string("Changed"));
   // Without overwrite an existing GUID is not an error: the call returns true, keeps the title
   // "Imported" and notes the skip in the log.
   EXPECT_TRUE(ImportSummaryTable(data, false, &context));
   EXPECT_EQ(QueryValue(L"SELECT title FROM dci_summary_tables"), L"Imported");
   EXPECT_NE(std::wstring(context.getLog().cstr()).find(L"already exists (skipping)"), std::wstring::npos);
   // With overwrite the row is updated in place. The count of 1 shows that no second table was
   // added.
   EXPECT_TRUE(ImportSummaryTable(data, true, &context));
   EXPECT_EQ(QueryValue(L"SELECT title FROM dci_summary_tables"), L"Changed");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM dci_summary_tables"), L"1");

   // Matching rests on the GUID, so an entry without one is refused even when overwriting is
   // allowed.
   json_object_del(data, "guid");
   EXPECT_FALSE(ImportSummaryTable(data, true, &context));
   json_decref(data);
}

TEST_F(SummaryTableTest, ListsShowAUserOnlyTheTablesItsListAdmits)
{
   IntegerArray<uint32_t> otherGroup, user;
   otherGroup.add(OTHER_GROUP);
   user.add(USER);
   // This table admits only a group to which neither user belongs, so its id is not kept and it
   // must be missing from both lists.
   storeTable(L"CPU", &otherGroup);
   uint32_t forUser = storeTable(L"CPU", &user), forAll = storeTable(L"CPU");

   struct Case
   {
      uint32_t userId;
      std::set<uint32_t> tables;
   } cases[] = {{USER, {forUser, forAll}}, {USER + 1, {forAll}}};
   // USER sees the table that names it and the one open to everyone; USER + 1 sees just the open
   // one. No rights on the container are granted here, so the listing depends on the table lists
   // alone.
   for (const Case &c : cases)
   {
      json_t *list = GetSummaryTablesIntoJSON(c.userId);
      ASSERT_NE(list, nullptr);
      std::set<uint32_t> ids;
      size_t index;
      json_t *table;
      json_array_foreach(list, index, table)
         ids.insert(static_cast<uint32_t>(json_integer_value(json_object_get(table, "id"))));
      EXPECT_EQ(ids, c.tables) << c.userId;
      json_decref(list);
   }
   OVCPMessage msg;
   // The message form for user 0 counts all three tables, including the one for the other group.
   EXPECT_EQ(GetSummaryTables(&msg, 0), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(msg.getFieldAsUInt32(VID_NUM_ELEMENTS), 3u);
}

TEST_F(SummaryTableTest, AnExportedTableImportsAsTheSameDefinition)
{
   uint32_t id = storeTable(L"CPU^#^System.CPU.Usage^#^4^#^,");
   json_t *exported = json_array();
   // Export appends a record to the caller's array and returns false for an unknown id.
   ASSERT_TRUE(ExportSummaryTable(id, exported));
   EXPECT_FALSE(ExportSummaryTable(424242, exported));
   // The original must go first: with its GUID still stored, an import without overwrite would be
   // skipped and the test would read the old row.
   ASSERT_EQ(DeleteSummaryTable(id), static_cast<uint32_t>(RCC_SUCCESS));

   ImportContext context;
   // json_array_get returns a borrowed reference, so the array is released only after the import
   // is done.
   ASSERT_TRUE(ImportSummaryTable(json_array_get(exported, 0), false, &context));
   json_decref(exported);
   // The id is read back instead of assuming the old one, since the GUID is what identifies a
   // table across an import.
   uint32_t imported = static_cast<uint32_t>(std::stoul(QueryValue(L"SELECT id FROM dci_summary_tables")));
   uint32_t rcc;
   json_t *details = GetSummaryTableDetails(imported, &rcc);
   ASSERT_NE(details, nullptr);
   EXPECT_EQ(json_string_value(json_object_get(details, "title")), std::string("Load"));
   EXPECT_EQ(json_document_text(json_object_get(details, "columns")),
             "[{\"name\":\"CPU\",\"dciName\":\"System.CPU.Usage\",\"flags\":4,\"separator\":\",\"}]");
   EXPECT_EQ(json_document_text(json_object_get(details, "acl")), "[" + std::to_string(GROUP_EVERYONE) + "]");
   json_decref(details);
}

TEST_F(SummaryTableTest, AFilterNamesTheLibraryScriptsItImports)
{
   OVSL_ServerEnv env;
   // The filter imports this script by its qualified name. The library is shared by the whole
   // server, so the script is removed again below, before its effect on the set is checked.
   GetServerScriptLibrary()->addScript(
       new OVSL_LibraryScript(1900, uuid::generate(), L"Filters::Leaf", MemCopyStringW(L"function f() { return true; }"), &env));
   uint32_t id = 0;
   ASSERT_EQ(ModifySummaryTable(0, L"", L"Filtered", L"import Filters::Leaf; return Filters::Leaf::f();", 0, L"CPU", nullptr, nullptr, &id),
             static_cast<uint32_t>(RCC_SUCCESS));
   StringSet scripts;
   EXPECT_TRUE(GetSummaryTableScriptDependencies(id, &scripts));
   GetServerScriptLibrary()->deleteScript(1900);
   EXPECT_EQ(scripts.size(), 1);
   EXPECT_TRUE(scripts.contains(L"Filters::Leaf"));
   // An unknown table gives false, which separates it from a table whose filter imports nothing.
   EXPECT_FALSE(GetSummaryTableScriptDependencies(424242, &scripts));
}

TEST_F(SummaryTableTest, AClientMessageCreatesATableWithItsAccessList)
{
   OVCPMessage msg;
   // Id 0 in the message asks for a new table, and its real id comes back through the second
   // argument.
   msg.setField(VID_SUMMARY_TABLE_ID, 0u);
   msg.setField(VID_MENU_PATH, L"Reports/Load");
   msg.setField(VID_TITLE, L"From client");
   msg.setField(VID_FLAGS, SUMMARY_TABLE_MULTI_INSTANCE);
   msg.setField(VID_SUMMARY_COLUMNS, L"CPU^#^System.CPU.Usage");
   uint32_t acl[] = {USER, OTHER_GROUP};
   // Despite its name, VID_COLUMNS carries the access list here, users and groups mixed; the
   // column text travels in VID_SUMMARY_COLUMNS. The two entries become two rows in the access
   // table.
   msg.setFieldFromInt32Array(VID_COLUMNS, 2, acl);
   uint32_t id = 0;
   ASSERT_EQ(ModifySummaryTable(msg, &id), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_NE(id, 0u);
   std::wstring table = std::to_wstring(id);
   EXPECT_EQ(QueryValue((L"SELECT title FROM dci_summary_tables WHERE id=" + table).c_str()), L"From client");
   EXPECT_EQ(QueryValue((L"SELECT flags FROM dci_summary_tables WHERE id=" + table).c_str()), L"1");
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM dci_summary_table_acl WHERE table_id=" + table).c_str()), L"2");
}

// An ad hoc definition's columns come from a client: a count beyond the
// message's fields reads no more columns than it holds.
TEST_F(SummaryTableTest, AnAdHocMessageReadsNoMoreColumnsThanItHolds)
{
   OVCPMessage msg;
   // Claims 2147483647 columns while the fields for one column follow. A reader that trusted the
   // count would loop and allocate for all of them.
   msg.setField(VID_NUM_COLUMNS, INT32_MAX);
   msg.setField(VID_LIST_BASE, L"CPU");
   msg.setField(VID_LIST_BASE + 1, L"System.CPU.Usage");
   SummaryTable table(msg);
   ASSERT_GE(table.getNumColumns(), 1);
   // Three fields were set, so at most three columns may result. The lower bound of 1 makes sure
   // that the genuine column is not lost along with the false ones.
   EXPECT_LE(static_cast<size_t>(table.getNumColumns()), msg.getFieldCount());
   EXPECT_EQ(table.getColumn(0)->getDciName(), L"System.CPU.Usage");
}

TEST_F(SummaryTableTest, AConfigurationEntryImportsWithItsColumnsInOrder)
{
   const char xml[] = "<table><guid>0b7c6d52-9f3e-4c1a-8d2b-5e6f7a8b9c0d</guid><title>From file</title><path>Reports</path>"
                      "<flags>1</flags><filter>return true;</filter><columns>"
                      "<column id=\"1\"><name>CPU</name><dci>System.CPU.Usage</dci><flags>0</flags><separator>;</separator></column>"
                      "<column id=\"2\"><name>Disk</name><dci>Disk.*</dci><flags>1</flags></column>"
                      "</columns></table>";
   Config config;
   // The length leaves out the terminating zero of the array. "table" is the top-level tag, so the
   // entry at "/" is the table element itself.
   ASSERT_TRUE(config.loadXmlConfigFromMemory(xml, sizeof(xml) - 1, nullptr, "table", true));
   ImportContext context;
   ASSERT_TRUE(ImportSummaryTable(config.getEntry(L"/"), false, &context, true));
   // Columns keep the order of their ids. Disk has no separator element, and its stored text ends
   // with an empty last field, unlike the JSON import above, which fills in ";".
   EXPECT_EQ(QueryValue(L"SELECT columns FROM dci_summary_tables"), L"CPU^#^System.CPU.Usage^#^0^#^;^~^Disk^#^Disk.*^#^1^#^");
   EXPECT_EQ(QueryValue(L"SELECT node_filter FROM dci_summary_tables"), L"return true;");

   const char invalid[] = "<table><guid>not-a-guid</guid></table>";
   Config broken;
   ASSERT_TRUE(broken.loadXmlConfigFromMemory(invalid, sizeof(invalid) - 1, nullptr, "table", true));
   // A GUID that does not parse refuses the entry, and the log quotes the text as given so that
   // the faulty entry can be found.
   EXPECT_FALSE(ImportSummaryTable(broken.getEntry(L"/"), false, &context, true));
   EXPECT_NE(std::wstring(context.getLog().cstr()).find(L"Summary table GUID not-a-guid is invalid"), std::wstring::npos);
}

TEST_F(SummaryTableTest, TableModeCopiesTheRowsOfTheNamedTableItems)
{
   for (auto node : {alpha, beta})
   {
      auto item = new DCTable(nextItemId++, L"Disks", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node);
      ASSERT_TRUE(node->addDCObject(item, false, false));
      auto value = std::make_shared<Table>();
      value->addColumn(L"disk", DCI_DATA_TYPE_STRING, nullptr, true);
      value->addColumn(L"usage", DCI_DATA_TYPE_INT32);
      // Alpha gets two rows and beta one, with different usage values, so a lost or misassigned
      // row would show up in the set below.
      for (int i = 0; i < ((node == alpha) ? 2 : 1); i++)
      {
         value->addRow();
         value->set(0, (std::wstring(node->getName()) + L"/" + std::to_wstring(i)).c_str());
         value->set(1, static_cast<int32_t>(10 + i));
      }
      bool updateStatus;
      ASSERT_EQ(item->processNewValue(Timestamp::now(), value, &updateStatus, false), DCE_SUCCESS);
   }
   // Table flag 2 selects table mode. The table item is found by the definition's own dciName,
   // again without regard to case ("disks" finds "Disks"), and the listed columns are ignored.
   std::unique_ptr<SummaryTable> definition = adHoc("{\"flags\":2,\"dciName\":\"disks\",\"columns\":[{\"name\":\"Unused\",\"dciName\":\"x\"}]}");
   std::unique_ptr<Table> result = query(0, definition.get(), 0);
   ASSERT_NE(result, nullptr);
   // The node name comes first, followed by the two columns taken from the table values
   // themselves.
   ASSERT_EQ(result->getNumColumns(), 3);
   EXPECT_STREQ(result->getColumnName(1), L"disk");
   EXPECT_STREQ(result->getColumnName(2), L"usage");
   std::set<std::wstring> rows;
   for (int row = 0; row < result->getNumRows(); row++)
   {
      rows.insert(cell(*result, row, 0) + L":" + cell(*result, row, 1) + L"=" + cell(*result, row, 2));
      // Each copied row keeps the id of the node it came from, also when one node gives several
      // rows.
      EXPECT_EQ(result->getObjectId(row), (cell(*result, row, 0) == L"alpha") ? alpha->getId() : beta->getId());
   }
   EXPECT_EQ(rows, (std::set<std::wstring>{L"alpha:alpha/0=10", L"alpha:alpha/1=11", L"beta:beta/0=10"}));
}

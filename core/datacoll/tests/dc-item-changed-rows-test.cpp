// An owner's save writes the rows of the items that changed since their
// last committed save and no other item's: each way an item changes (a
// client's message, the web API's document, an import, a template's item,
// a value that crosses a threshold, its schedules, its access list) reaches
// the database, read on a connection of its own; a save rolled back leaves
// the item to be written by the next one.
#include "core-db-environment.h"
#include "objects/tests/persist-test-object.h"
#include "refused-writes.h"
#include "writer-fixture.h"

#include <ovcore-classes-template.h>
#include <ovcore-events-import.h>
#include <ovcore-datacoll-item-import.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-target.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-objects.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovstrlist.h>

#include <jansson.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
// The queries on dci_schedules and dci_access below spell out 7701, so a change of this number has
// to be made there too.
constexpr uint32_t CHANGED_ID = 7701;
constexpr uint32_t UNCHANGED_ID = 7702;

// While it lives, every insert or update of an item's rows notes the table
// and the item in written_rows.
class RowWrites
{
 public:
   // Sets up one trigger for each table and operation, eight in all. PostgreSQL triggers call a
   // shared function, which looks the item up by the column name it gets as an argument, since
   // that name differs between tables; the other backend takes the insert as the trigger's own
   // body. Deletes are not noted.
   RowWrites()
   {
      // Comes first because the triggers write into this table.
      ExecuteSQL(L"CREATE TABLE written_rows (table_name varchar(63), item_id integer)");
      bool postgres = (CurrentBackend() == Backend::PostgreSQL);
      if (postgres)
         ExecuteSQL(L"CREATE FUNCTION note_write() RETURNS trigger AS $$ BEGIN INSERT INTO written_rows VALUES "
                    L"(TG_TABLE_NAME, (to_jsonb(NEW)->>TG_ARGV[0])::integer); RETURN NEW; END $$ LANGUAGE plpgsql");
      for (const Table &table : TABLES)
         for (const wchar_t *operation : {L"INSERT", L"UPDATE"})
         {
            std::wstring name = std::wstring(L"note_") + table.name + L"_" + operation;
            // For the items table and INSERT this gives "CREATE TRIGGER note_items_INSERT AFTER
            // INSERT ON items"; the destructor builds the same name again to drop it, so both must
            // change together.
            std::wstring head = L"CREATE TRIGGER " + name + L" AFTER " + operation + L" ON " + table.name;
            ExecuteSQL((postgres ? head + L" FOR EACH ROW EXECUTE FUNCTION note_write('" + table.itemColumn + L"')"
                                 : head + L" BEGIN INSERT INTO written_rows VALUES ('" + table.name + L"', NEW." + table.itemColumn +
                                       L"); END")
                           .c_str());
         }
   }
   // Undoes the set-up from the outside in: the triggers go first, because PostgreSQL will not
   // drop a function that triggers still use, and the table last, because a remaining trigger
   // would make writes to the watched tables fail.
   ~RowWrites()
   {
      bool postgres = (CurrentBackend() == Backend::PostgreSQL);
      for (const Table &table : TABLES)
         for (const wchar_t *operation : {L"INSERT", L"UPDATE"})
            ExecuteSQL((std::wstring(L"DROP TRIGGER note_") + table.name + L"_" + operation + (postgres ? L" ON " + std::wstring(table.name) : L""))
                           .c_str());
      if (postgres)
         ExecuteSQL(L"DROP FUNCTION note_write()");
      ExecuteSQL(L"DROP TABLE written_rows");
   }

   static void forget() { ExecuteSQL(L"DELETE FROM written_rows"); }
   // Counts notes, not distinct rows: an item saved together with its threshold gives at least
   // two. A note is written in the transaction of the row it tells of, so a rollback removes both.
   static long long ofItem(uint32_t itemId) { return RowCount(L"written_rows WHERE item_id=" + std::to_wstring(itemId)); }

 private:
   struct Table
   {
      const wchar_t *name;
      const wchar_t *itemColumn;
   };
   // The access table names its item column dci_id, unlike the other three. A write to a table not
   // listed here, such as raw_dci_values, goes unnoticed by the counts.
   static constexpr Table TABLES[] = {{L"items", L"item_id"}, {L"thresholds", L"item_id"}, {L"dci_schedules", L"item_id"}, {L"dci_access", L"dci_id"}};
};

// Each test starts with two items on one node: the one it changes, with a threshold of "last value
// above 10", and a neighbour whose rows show whether a save wrote too much.
class ChangedRowsTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      node = Insert(std::make_shared<Node>(L"changed", Address(L"10.6.1.1"), 0));
      changed = addItem(CHANGED_ID, L"Disk.Used");
      auto threshold = new Threshold(changed);
      threshold->createId();
      threshold->setFunction(F_LAST, OP_GT, L"10");
      threshold->setSampleCounts(1, 1);
      threshold->setEvents(4100, 4200);
      changed->addThreshold(threshold);
      thresholdId = threshold->getId();
      addItem(UNCHANGED_ID, L"Disk.Free");
   }
   void TearDown() override
   {
      ClearTables({L"items", L"thresholds", L"raw_dci_values", L"dci_schedules", L"dci_access", L"dc_targets"});
      ResetObjectStore();
   }

   // The node takes the item over; the returned pointer is only for reaching it and holds good
   // while the node keeps the item.
   DCItem *addItem(uint32_t id, const wchar_t *name)
   {
      auto item = new DCItem(id, name, DCI_ORIGIN_PUSH, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr,
                             node);
      EXPECT_TRUE(node->addDCObject(item, false, false));
      return item;
   }

   // The node is marked as changed before every save, so a save that writes no item rows shows
   // that the items were told apart, not that the node skipped its data collection altogether.
   bool saveItems()
   {
      node->setModified(CHANGE_DATA_COLLECTION, false);
      return SaveInTransaction(*node);
   }

   std::shared_ptr<Node> node;
   DCItem *changed = nullptr;

 public:
   // Public because the lambdas in the cases read it through a ChangedRowsTest reference, and a
   // test's derived class may not reach a protected member that way.
   uint32_t thresholdId = 0;
};

// Sees committed data only, so a value still inside an open transaction does not count as stored.
// The column name goes into the query as it stands.
std::wstring StoredItemValue(const wchar_t *column)
{
   return QueryCommittedValue((std::wstring(L"SELECT ") + column + L" FROM items WHERE item_id=" + std::to_wstring(CHANGED_ID)).c_str());
}

// Gives the caller a reference to release with json_decref; text that does not parse gives null.
json_t *Json(const char *text)
{
   return json_loads(text, 0, nullptr);
}
} // namespace

TEST_F(ChangedRowsTest, EachWayAnItemChangesIsWrittenForThatItemAlone)
{
   WriterRun run(true, {});
   // The cases run in order on the same item and each starts from what the one before left. The
   // four that write the description use different texts, so none can pass on a value stored
   // earlier.
   struct Case
   {
      const char *way;
      std::function<void(DCItem &)> change;
      std::function<std::wstring(const ChangedRowsTest &)> stored;
      std::wstring expected;
   } cases[] = {
       // First: the import below takes the definition's thresholds, none.
       {"a value crossing a threshold",
        [](DCItem &item)
        {
           // 20 is above the threshold's 10, so the threshold becomes active, and its stored
           // current_state must turn to 1.
           bool updateStatus;
           EXPECT_EQ(item.processNewValue(Timestamp::now(), L"20", &updateStatus, false), DCE_SUCCESS);
        },
        [](const ChangedRowsTest &test)
        { return QueryCommittedValue((L"SELECT current_state FROM thresholds WHERE threshold_id=" + std::to_wstring(test.thresholdId)).c_str()); },
        L"1"},
       {"a client's message",
        [](DCItem &item)
        {
           OVCPMessage msg;
           // Filling the message from the item first means that the update sends back its present
           // settings, with the description as the only difference.
           item.createMessage(&msg);
           msg.setField(VID_DESCRIPTION, L"from a client");
           uint32_t numNew, *indexes, *ids;
           item.updateFromMessage(msg, &numNew, &indexes, &ids);
           // The update hands both arrays to the caller, who has to free them.
           MemFree(indexes);
           MemFree(ids);
        },
        [](const ChangedRowsTest &) { return StoredItemValue(L"description"); }, L"from a client"},
       {"the web API's document",
        [](DCItem &item)
        {
           json_t *document = Json(R"({"description":"from the web API"})");
           EXPECT_EQ(item.updateFromJSON(document, false), static_cast<uint32_t>(RCC_SUCCESS));
           json_decref(document);
        },
        [](const ChangedRowsTest &) { return StoredItemValue(L"description"); }, L"from the web API"},
       {"an import",
        [](DCItem &item)
        {
           json_t *definition = Json(R"({"name":"Disk.Used","description":"imported","dataType":5})");
           ImportContext context;
           item.updateFromImport(definition, &context);
           json_decref(definition);
        },
        [](const ChangedRowsTest &) { return StoredItemValue(L"description"); }, L"imported"},
       {"a template's item",
        [](DCItem &item)
        {
           // The source has no owner and its own id, 9701. The item takes over its settings but
           // keeps id 7701, under which the description is then looked up.
           DCItem source(9701, L"Disk.Used", DCI_ORIGIN_PUSH, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                         nullptr, std::shared_ptr<DataCollectionOwner>(), L"from a template");
           item.updateFromTemplate(&source);
        },
        [](const ChangedRowsTest &) { return StoredItemValue(L"description"); }, L"from a template"},
       {"its schedules",
        [](DCItem &item)
        {
           auto schedules = new StringList();
           schedules->add(L"*/5 * * * *");
           item.setSchedules(schedules);
        },
        [](const ChangedRowsTest &) { return QueryCommittedValue(L"SELECT schedule FROM dci_schedules WHERE item_id=7701"); }, L"*/5 * * * *"},
       {"its access list",
        [](DCItem &item)
        {
           IntegerArray<uint32_t> users;
           users.add(17);
           item.setAccessList(users);
        },
        [](const ChangedRowsTest &) { return QueryCommittedValue(L"SELECT user_id FROM dci_access WHERE dci_id=7701"); }, L"17"},
   };
   // The first save inserts both items, before the triggers exist. The second runs with the
   // triggers in place and must write nothing, which shows that the committed save became the
   // state to compare with.
   ASSERT_TRUE(saveItems());
   RowWrites writes;
   ASSERT_TRUE(saveItems());
   EXPECT_EQ(RowWrites::ofItem(CHANGED_ID) + RowWrites::ofItem(UNCHANGED_ID), 0) << "nothing changed since the committed save";
   for (const Case &c : cases)
   {
      RowWrites::forget();
      c.change(*changed);
      ASSERT_TRUE(saveItems()) << c.way;
      EXPECT_EQ(c.stored(*this), c.expected) << c.way;
      // Not an exact number, because the ways of changing an item touch different tables.
      EXPECT_GT(RowWrites::ofItem(CHANGED_ID), 0) << c.way;
      EXPECT_EQ(RowWrites::ofItem(UNCHANGED_ID), 0) << c.way << ": the unchanged item was written";
   }
   run.finish();
}

// The changed item's rows are written before the other item's refused row
// rolls the save back.
TEST_F(ChangedRowsTest, AnItemOfASaveRolledBackIsWrittenByTheNextOne)
{
   ASSERT_TRUE(saveItems());
   // Both renames are made before the failing save and neither is repeated, so the second save can
   // write them only if the rollback left the items marked as unsaved.
   changed->setName(L"Disk.Renamed");
   node->getDCObjectById(UNCHANGED_ID, 0)->setName(L"Disk.Refused");
   {
      // The refusal lasts until the end of this block; the save after it can then store the same
      // name.
      RefusedValue refused(L"items", L"name", L"'Disk.Refused'");
      EXPECT_FALSE(saveItems());
   }
   EXPECT_EQ(StoredItemValue(L"name"), L"Disk.Used");
   ASSERT_TRUE(saveItems());
   EXPECT_EQ(StoredItemValue(L"name"), L"Disk.Renamed");
}

// A value of each kind the item's row holds, each text changed where it
// keeps its length: in its first eight bytes and in its last ones.
TEST_F(ChangedRowsTest, AChangeOfEachKindOfValueIsWritten)
{
   // The cases build on each other. "Disk.Used" becomes "Dusk.Used", which differs in the second
   // character, then "Dusk.Usee", which differs only in the ninth; a comparison by length or by
   // the leading bytes alone would miss the latter. The polling interval goes from 45 to 46 in the
   // same way, with the custom type still set from the case before.
   struct Case
   {
      const char *kind;
      std::function<void(DCItem &)> change;
      const wchar_t *column;
      std::wstring expected;
   } cases[] = {
       {"a number", [](DCItem &item) { item.setSampleCount(7); }, L"samples", L"7"},
       {"an unsigned number", [](DCItem &item) { item.setAllRearmedEvent(4300); }, L"all_rearmed_event", L"4300"},
       {"a time", [](DCItem &item) { item.setThresholdDisableEndTime(4102444800); }, L"thresholds_disable_end_time", L"4102444800"},
       {"a one-digit code", [](DCItem &item) { item.setRetentionType(DCI_RETENTION_NONE); }, L"retention_type", L"2"},
       {"a text, at its start", [](DCItem &item) { item.setName(L"Dusk.Used"); }, L"name", L"Dusk.Used"},
       {"a text, at its end", [](DCItem &item) { item.setName(L"Dusk.Usee"); }, L"name", L"Dusk.Usee"},
       {"a text first set", [](DCItem &item) { item.setUnitName(L"%"); }, L"units_name", L"%"},
       {"a plain string",
        [](DCItem &item)
        {
           item.setPollingIntervalType(DCI_SCHEDULE_CUSTOM);
           item.setPollingInterval(L"45");
        },
        L"polling_interval_src", L"45"},
       {"a plain string, at its end", [](DCItem &item) { item.setPollingInterval(L"46"); }, L"polling_interval_src", L"46"},
       {"a long text", [](DCItem &item) { item.setTransformationScript(L"return $1 * 2;"); }, L"transformation", L"return $1 * 2;"},
       {"a long text, at its end", [](DCItem &item) { item.setTransformationScript(L"return $1 * 3;"); }, L"transformation", L"return $1 * 3;"},
   };
   ASSERT_TRUE(saveItems());
   RowWrites writes;
   for (const Case &c : cases)
   {
      RowWrites::forget();
      c.change(*changed);
      ASSERT_TRUE(saveItems()) << c.kind;
      EXPECT_EQ(StoredItemValue(c.column), c.expected) << c.kind;
      EXPECT_EQ(RowWrites::ofItem(UNCHANGED_ID), 0) << c.kind << ": the unchanged item was written";
      // Clears the notes of the save that wrote the change, so that the repeated save is counted
      // alone: it must find the item equal to what was just committed.
      RowWrites::forget();
      ASSERT_TRUE(saveItems()) << c.kind;
      EXPECT_EQ(RowWrites::ofItem(CHANGED_ID), 0) << c.kind << ": written again unchanged";
   }
}

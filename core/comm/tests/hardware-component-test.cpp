// Hardware components: what the agent's tables give, how two inventories
// are compared, and the message, JSON and row forms, on a SQLite file and on
// the PostgreSQL test server.
#include "core-db-environment.h"

#include <ovcore-config-tools-hardware.h>

#include <ovcp.h>
#include <ovdb.h>
#include <ovtable.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Builds hardware components from plain values, agent table rows and database rows, and checks
// what their getters, comparison and output forms give. For the comparison of inventories, short
// part lists become sorted component lists, CalculateHardwareChanges compares them, and each
// change is flattened into a line of text, so that a case can state its whole expected result as
// strings. The database test writes two components through one prepared insert and reads them back
// through the row constructor.
struct Part
{
   int32_t category;
   uint32_t index;
   const wchar_t *model;
   const wchar_t *serial;
};

// Type and vendor are the same for every part and the part number is absent, so the parts differ
// only in category, index, model and serial. The list owns its components, and both inventories
// reach the comparison in the order of CompareHardwareComponents, however the case lists them.
std::unique_ptr<ObjectArray<HardwareComponent>> SortedList(const std::vector<Part> &parts)
{
   auto list = std::make_unique<ObjectArray<HardwareComponent>>(0, 16, Ownership::True);
   for (const Part &p : parts)
      list->add(new HardwareComponent(p.category, p.index, L"type", L"vendor", p.model, nullptr, p.serial));
   list->sort(CompareHardwareComponents);
   return list;
}

// Gives for example "added 4/1 SSD -". An absent serial prints as "-" and an empty one as nothing,
// so "removed 6/2 NIC " ends in a blank. Any change code other than HW_CHANGE_ADDED reads as
// "removed", and the model must not be null.
std::string Describe(const HardwareComponent &c)
{
   char text[256];
   snprintf(text, sizeof(text), "%s %d/%u %ls %ls", (c.getChangeCode() == HW_CHANGE_ADDED) ? "added" : "removed", c.getCategory(),
            c.getIndex(), c.getModel(), (c.getSerialNumber() != nullptr) ? c.getSerialNumber() : L"-");
   return text;
}
} // namespace

// Categories 4 and 6 are matched by serial: a disk that moves from index 1 to 7 with serial S1 is
// no change. The others are matched by index, and a different serial there counts as a
// replacement: P1 to P2 at 2/0 gives one addition and one removal. A processor that keeps P1 but
// moves from index 0 to 1 is reported as both, too.
TEST(HardwareComponent, ChangesAreAdditionsThenRemovalsMatchedBySerialForStorageAndAdapters)
{
   struct Case
   {
      const char *name;
      std::vector<Part> oldParts;
      std::vector<Part> newParts;
      // The order matters: additions come first, then removals.
      std::vector<std::string> changes;
   } cases[] = {
       {"identical inventory", {{2, 0, L"Xeon", L"P1"}, {3, 1, L"DIMM", L"M1"}}, {{3, 1, L"DIMM", L"M1"}, {2, 0, L"Xeon", L"P1"}}, {}},
       {"nothing stored before", {}, {{1, 0, L"Board", L"B1"}, {6, 0, L"NIC", L"00:11"}}, {"added 1/0 Board B1", "added 6/0 NIC 00:11"}},
       {"adapters swapped indexes keep their MAC",
        {{6, 0, L"NIC", L"00:11"}, {6, 1, L"NIC", L"00:22"}},
        {{6, 0, L"NIC", L"00:22"}, {6, 1, L"NIC", L"00:11"}},
        {}},
       {"disks matched by serial on a new index", {{4, 1, L"SSD", L"S1"}}, {{4, 7, L"SSD", L"S1"}}, {}},
       {"processor with a new serial at its index",
        {{2, 0, L"Xeon", L"P1"}},
        {{2, 0, L"Xeon", L"P2"}},
        {"added 2/0 Xeon P2", "removed 2/0 Xeon P1"}},
       {"processors are matched by index, not serial",
        {{2, 0, L"Xeon", L"P1"}},
        {{2, 1, L"Xeon", L"P1"}},
        {"added 2/1 Xeon P1", "removed 2/0 Xeon P1"}},
       {"disk with a serial and one without on one index",
        {{4, 1, L"SSD", L"S1"}},
        {{4, 1, L"SSD", nullptr}},
        {"added 4/1 SSD -", "removed 4/1 SSD S1"}},
       {"memory added, battery removed",
        {{3, 0, L"DIMM", L"M1"}, {5, 0, L"Li-ion", nullptr}},
        {{3, 0, L"DIMM", L"M1"}, {3, 1, L"DIMM", L"M2"}},
        {"added 3/1 DIMM M2", "removed 5/0 Li-ion -"}},
       {"adapter without MAC replaced by one with",
        {{6, 2, L"NIC", L""}},
        {{6, 2, L"NIC", L"00:33"}},
        {"added 6/2 NIC 00:33", "removed 6/2 NIC "}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      auto oldList = SortedList(c.oldParts);
      auto newList = SortedList(c.newParts);
      std::unique_ptr<ObjectArray<HardwareComponent>> changes(CalculateHardwareChanges(oldList.get(), newList.get()));
      std::vector<std::string> described;
      for (HardwareComponent *h : *changes)
         described.push_back(Describe(*h));
      // Compares the whole list, so a missing, extra or misplaced change fails the case.
      EXPECT_EQ(described, c.changes);
   }
}

// The index is the same, so the serial alone decides the order. Both argument orders are checked,
// because a sort needs the comparison to change its sign when they are swapped.
TEST(HardwareComponent, StorageWithSerialSortsBeforeOneWithoutOnTheSameIndex)
{
   HardwareComponent withSerial(HWC_STORAGE, 1, nullptr, nullptr, L"SSD", nullptr, L"S1");
   HardwareComponent withoutSerial(HWC_STORAGE, 1, nullptr, nullptr, L"SSD", nullptr, nullptr);
   EXPECT_LT(CompareHardwareComponents(&withSerial, &withoutSerial), 0);
   EXPECT_GT(CompareHardwareComponents(&withoutSerial, &withSerial), 0);
}

TEST(HardwareComponent, AgentTableColumnsFillTheirFields)
{
   struct Case
   {
      const char *name;
      int32_t category;
      // Columns are added in this order, which decides the winner when two of them fill one field:
      // FORM_FACTOR, PART_NUMBER and name all give the model, and "Bank 0" stays because it comes
      // last.
      std::vector<std::pair<const wchar_t *, const wchar_t *>> cells;
      uint32_t index;
      const wchar_t *type;
      const wchar_t *model;
      const wchar_t *serial;
      uint64_t capacity;
   };
   // The cases keep pointers into these strings, so they are declared first and must live as long
   // as the cases.
   const std::wstring longSerial(80, L'Z'), cutSerial(63, L'Z');
   // TYPE counts for a battery but not for storage, where "3" is ignored and only TYPE_DESCRIPTION
   // gives the type. The mixed-case Number and the lower-case name are recognised as well.
   const Case cases[] = {
       {"storage takes its type from TYPE_DESCRIPTION only",
        HWC_STORAGE,
        {{L"TYPE", L"3"}, {L"TYPE_DESCRIPTION", L"SSD"}, {L"Number", L"2"}, {L"SIZE", L"512000"}},
        2,
        L"SSD",
        nullptr,
        nullptr,
        512000},
       {"storage ignores TYPE alone", HWC_STORAGE, {{L"TYPE", L"3"}}, 0, nullptr, nullptr, nullptr, 0},
       {"battery type from the later of TYPE and CHEMISTRY",
        HWC_BATTERY,
        {{L"CHEMISTRY", L"Li-ion"}, {L"TYPE", L"Backup"}},
        0,
        L"Backup",
        nullptr,
        nullptr,
        0},
       {"the last column of one field wins",
        HWC_MEMORY,
        {{L"FORM_FACTOR", L"DIMM"}, {L"PART_NUMBER", L"X"}, {L"name", L"Bank 0"}},
        0,
        nullptr,
        L"Bank 0",
        nullptr,
        0},
       {"serial trimmed of blanks", HWC_PROCESSOR, {{L"HANDLE", L"4"}, {L"SERIAL", L"  ABC   "}}, 4, nullptr, nullptr, L"ABC", 0},
       {"serial cut to 63 characters", HWC_PROCESSOR, {{L"SERIAL_NUMBER", longSerial.c_str()}}, 0, nullptr, nullptr, cutSerial.c_str(), 0},
       {"blank serial becomes empty",
        HWC_NETWORK_ADAPTER,
        {{L"MAC_ADDRESS", L"   "}, {L"SPEED", L"1000000000"}},
        0,
        nullptr,
        nullptr,
        L"",
        1000000000},
       {"unknown columns only", HWC_BATTERY, {{L"VOLTAGE", L"12"}}, 0, nullptr, nullptr, nullptr, 0},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      Table table;
      int row = table.addRow();
      // addColumn gives the index of the new column, which setAt then fills in the one row of the
      // table.
      for (auto &[column, value] : c.cells)
         table.setAt(row, table.addColumn(column), value);
      HardwareComponent component(c.category, table, row);
      EXPECT_EQ(component.getCategory(), c.category);
      EXPECT_EQ(component.getIndex(), c.index);
      EXPECT_EQ(component.getCapacity(), c.capacity);
      for (auto [actual, expected] : {std::pair{component.getType(), c.type}, std::pair{component.getModel(), c.model},
                                      std::pair{component.getSerialNumber(), c.serial}})
      {
         // Null means that no column gave the text, which is not the same as empty: a MAC_ADDRESS
         // of three blanks is trimmed to L"", while a row without a serial column leaves null.
         if (expected == nullptr)
            EXPECT_EQ(actual, nullptr);
         else
            EXPECT_STREQ(actual, expected);
      }
      EXPECT_EQ(component.getDescription(), nullptr);
   }
}

// This constructor takes neither location nor capacity, so they stay null and 0, and a null part
// number is kept as null.
TEST(HardwareComponent, ValueConstructorTrimsTheSerialAndLeavesTheRestAbsent)
{
   HardwareComponent board(HWC_BASEBOARD, 0, L"Motherboard", L"ACME", L"X570", nullptr, L"  SN1   ");
   EXPECT_STREQ(board.getSerialNumber(), L"SN1");
   EXPECT_EQ(board.getPartNumber(), nullptr);
   EXPECT_EQ(board.getLocation(), nullptr);
   EXPECT_EQ(board.getCapacity(), 0u);
   EXPECT_STREQ(board.getCategoryName(), L"Baseboard");
}

// The fields follow the base number in a fixed order: category at +0, index at +1, type, vendor
// and model at +2 to +4, location at +5, capacity at +6, then part number, serial and description
// at +7 to +9. A text that is null in the component travels as an empty string in both forms.
TEST(HardwareComponent, MessageAndJsonCarryEveryFieldWithAbsentTextsEmpty)
{
   HardwareComponent nic(HWC_NETWORK_ADAPTER, 3, L"Ethernet", L"Intel", L"I350", L"PN-7", L"00:1B:21:00:00:01");
   OVCPMessage msg;
   nic.fillMessage(&msg, 0x10000000);
   EXPECT_EQ(msg.getFieldAsInt16(0x10000000), 6);
   EXPECT_EQ(msg.getFieldAsUInt32(0x10000001), 3u);
   // Entry i stands for field base + 2 + i. The null at i = 4 marks 0x10000006, the capacity,
   // which is no text and is checked after the loop.
   const wchar_t *texts[] = {L"Ethernet", L"Intel", L"I350", L"", nullptr, L"PN-7", L"00:1B:21:00:00:01", L""};
   for (uint32_t i = 0; i < 8; i++)
   {
      if (texts[i] == nullptr)
         continue;
      wchar_t buffer[64];
      EXPECT_STREQ(msg.getFieldAsString(0x10000002 + i, buffer, 64), texts[i]) << "field " << i;
   }
   EXPECT_EQ(msg.getFieldAsUInt64(0x10000006), 0u);

   json_t *json = nic.toJson();
   // Keeping the insertion order makes the output fixed, so it can be compared as one string.
   char *text = json_dumps(json, JSON_PRESERVE_ORDER | JSON_COMPACT);
   EXPECT_STREQ(text, "{\"category\":6,\"index\":3,\"type\":\"Ethernet\",\"vendor\":\"Intel\",\"model\":\"I350\",\"location\":\"\","
                      "\"capacity\":0,\"partNumber\":\"PN-7\",\"serialNumber\":\"00:1B:21:00:00:01\",\"description\":\"\"}");
   // The dumped text comes from malloc and the object carries a reference of its own, so each is
   // released separately.
   free(text);
   json_decref(json);
}

TEST(HardwareComponent, RowsKeepAbsentTextsAndUnknownCategories)
{
   // The test expects exactly two rows for its node, so rows left from an earlier run have to go
   // first.
   ExecuteSQL(L"DELETE FROM hardware_inventory");
   Table table;
   int row = table.addRow();
   // The size is beyond 32 bits, so a capacity cut on its way to the database or back would show.
   const std::pair<const wchar_t *, const wchar_t *> cells[] = {
       {L"INDEX", L"40"}, {L"SIZE", L"8000000000000"}, {L"LOCATION", L"Slot 1"}, {L"MANUFACTURER", L"ACME"}};
   for (auto &[column, value] : cells)
      table.setAt(row, table.addColumn(column), value);
   ObjectArray<HardwareComponent> saved(0, 16, Ownership::True);
   saved.add(new HardwareComponent(HWC_STORAGE, table, row));
   // Category 9 has no name of its own. It must be stored and read as the number 9 and is named
   // "Other".
   saved.add(new HardwareComponent(9, 1, L"Fan", nullptr, nullptr, L"F-1", L"FAN1"));

   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *insert =
       DBPrepare(hdb, L"INSERT INTO hardware_inventory (node_id,category,component_index,hw_type,vendor,model,location,capacity,"
                      L"part_number,serial_number,description) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
   ASSERT_NE(insert, nullptr);
   // Only the node id is bound here; saveToDatabase supplies the other ten values. The binding
   // stays in place across executions, so both rows get node 17.
   DBBind(insert, 1, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(17));
   for (HardwareComponent *c : saved)
      EXPECT_TRUE(c->saveToDatabase(insert));
   DBFreeStatement(insert);

   // Lists the component's columns in the order of the insert, without the node id. Ordering by
   // category puts the disk in row 0 and the fan in row 1.
   db_statement_t *select = DBPrepare(hdb, L"SELECT category,component_index,hw_type,vendor,model,location,capacity,part_number,"
                                           L"serial_number,description FROM hardware_inventory WHERE node_id=? ORDER BY category");
   ASSERT_NE(select, nullptr);
   DBBind(select, 1, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(17));
   db_result_t *result = DBSelectPrepared(select);
   ASSERT_NE(result, nullptr);
   ASSERT_EQ(DBGetNumRows(result), 2);
   HardwareComponent disk(result, 0);
   HardwareComponent fan(result, 1);
   // The components are used after the result is freed, so they must hold their own copies of the
   // texts.
   DBFreeResult(result);
   DBFreeStatement(select);
   DBConnectionPoolReleaseConnection(hdb);

   EXPECT_EQ(disk.getIndex(), 40u);
   EXPECT_EQ(disk.getCapacity(), UINT64_C(8000000000000));
   EXPECT_STREQ(disk.getLocation(), L"Slot 1");
   EXPECT_STREQ(disk.getVendor(), L"ACME");
   // Absent texts come back from the row as null, not as empty strings.
   EXPECT_EQ(disk.getType(), nullptr);
   EXPECT_EQ(disk.getSerialNumber(), nullptr);
   EXPECT_EQ(CompareHardwareComponents(&disk, saved.get(0)), 0);
   EXPECT_EQ(fan.getCategory(), 9);
   EXPECT_STREQ(fan.getCategoryName(), L"Other");
   EXPECT_STREQ(fan.getPartNumber(), L"F-1");
   // The change code is not among the columns, so a loaded component starts as unchanged.
   EXPECT_EQ(fan.getChangeCode(), HW_CHANGE_NONE);
}

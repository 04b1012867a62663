// The data collection functions of scripts on the node of the NetObj tree:
// one table of calls run without a security context and as an operator or
// a viewer, covering argument errors, the right asked for making and
// pushing, lookups that a viewer's hidden item escapes, pushes within one
// millisecond, tier and aggregation names and the instance record.
#include "core-db-environment.h"
#include "netobj-script-fixture.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-datacoll-target.h>
#include <ovcore-nodes-node.h>

#include <gtest/gtest.h>

namespace
{
// Items of the node "switch": a push item, an agent item with a user tag,
// a table and a push item that only the operator sees.
constexpr uint32_t PUSH_ITEM = 7101;
// The script texts and the SQL of the history test spell these ids as plain numbers, so a changed
// id has to be changed there too.
constexpr uint32_t AGENT_ITEM = 7102;
constexpr uint32_t TABLE_ITEM = 7103;
// This item makes the counts differ: FindAllDCIs gives 4 without a security context and 3 for the
// viewer.
constexpr uint32_t PRIVATE_ITEM = 7104;

// One script run and the text it must give. A refused right and a wrong argument look different in
// the results: a refusal gives null or false and lets the script go on, while a wrong argument
// ends it with an error number.
struct FunctionCase
{
   // Names the row for CheckCase, as many rows differ by one argument only.
   const char *what;
   // NONE runs without a security context, so such a row tests arguments and results alone; the
   // rows about rights name the operator or the viewer.
   ScriptUser user;
   // Where a row needs an object of the wrong class it uses $other, since an interface is a valid
   // object but holds no items.
   const wchar_t *source; // $object: the node, $other: its interface
   // Scripts that check several values join them with the .. operator, so the text is read in
   // pieces: "trueeth0truetrue4" is the flag true, the name eth0, two comparisons with null that
   // hold, and the size 4.
   const wchar_t *expected;
   // The creation by the operator expects a record, while the one without a security context
   // expects none.
   const wchar_t *audit; // a text of the one record expected; null: none
};

// The error numbers follow the kind of mistake: 14 for a number where an object belongs, 21 for an
// object of the wrong class, 17 for an array or null where a simple value belongs, 19 for text
// where a number belongs. 12 covers a wrong count of arguments and also a tier or aggregation name
// that is not taken, such as 'weekly' or 'minmax'. In the first row "200" is origin 2, data type 0
// and schedule type 0; the interval '60' in the second turns the schedule type into 1.
const FunctionCase s_cases[] = {
    // CreateDCI
    {"CreateDCI by names", ScriptUser::OPERATOR,
     L"d = CreateDCI($object, 'snmp', 'made', 'Made', 0, '0', '0'); return d->origin .. d->dataType .. d->pollingScheduleType;", L"200",
     L"DCI \"made\" ["},
    {"CreateDCI by codes", ScriptUser::NONE, L"return CreateDCI($object, 16, 'n', 'N', 'uint64', '60', null)->pollingScheduleType;", L"1",
     nullptr},
    {"CreateDCI unknown origin", ScriptUser::NONE, L"return CreateDCI($object, 'pigeon', 'a', 'A', 0, null, null);", L"null", nullptr},
    {"CreateDCI data type 9", ScriptUser::NONE, L"return CreateDCI($object, 2, 'a', 'A', 9, null, null);", L"null", nullptr},
    {"CreateDCI on a number", ScriptUser::NONE, L"return CreateDCI(1, 'snmp', 'a', 'A', 0, null, null);", L"error 14", nullptr},
    {"CreateDCI on an interface", ScriptUser::NONE, L"return CreateDCI($other, 'snmp', 'a', 'A', 0, null, null);", L"error 21", nullptr},
    {"CreateDCI array interval", ScriptUser::NONE, L"return CreateDCI($object, 'snmp', 'a', 'A', 0, [60], null);", L"error 17", nullptr},
    {"CreateDCI refused", ScriptUser::VIEWER, L"return CreateDCI($object, 'snmp', 'a', 'A', 0, null, null);", L"null", nullptr},
    // DetectAnomalies
    {"DetectAnomalies boolean threshold", ScriptUser::NONE, L"return DetectAnomalies($object, 7101, 0, 10, true);", L"error 4", nullptr},
    {"DetectAnomalies two arguments", ScriptUser::NONE, L"return DetectAnomalies($object, 7101);", L"error 12", nullptr},
    {"DetectAnomalies text from", ScriptUser::NONE, L"return DetectAnomalies($object, 7101, 'x');", L"error 19", nullptr},
    // finding items
    {"FindAllDCIs everywhere", ScriptUser::NONE, L"return FindAllDCIs(null)->size;", L"4", nullptr},
    {"FindAllDCIs by pattern", ScriptUser::NONE, L"return FindAllDCIs($object, 'AGENT*')[0]->id;", L"7102", nullptr},
    {"FindAllDCIs as the viewer", ScriptUser::VIEWER, L"return FindAllDCIs($object)->size;", L"3", nullptr},
    {"FindAllDCIs text related object", ScriptUser::NONE, L"return FindAllDCIs($object, null, null, null, 'x');", L"error 19", nullptr},
    {"FindAllDCIs on a number", ScriptUser::NONE, L"return FindAllDCIs(1);", L"error 14", nullptr},
    {"FindAllDCIs six arguments", ScriptUser::NONE, L"return FindAllDCIs(null, null, null, null, null, null);", L"error 12", nullptr},
    {"FindDCIById", ScriptUser::NONE, L"return FindDCIById(7102)->name;", L"agent.cpu", nullptr},
    {"FindDCIById text", ScriptUser::NONE, L"return FindDCIById('x');", L"error 19", nullptr},
    {"FindDCIById number context", ScriptUser::NONE, L"return FindDCIById(7102, 5);", L"error 14", nullptr},
    {"FindDCIByName", ScriptUser::NONE, L"return FindDCIByName($object, 'AGENT.CPU');", L"7102", nullptr},
    {"FindDCIByDescription", ScriptUser::NONE, L"return FindDCIByDescription($object, 'Interfaces');", L"7103", nullptr},
    {"FindDCIByTagPattern", ScriptUser::NONE, L"return FindDCIByTagPattern($object, 'cpu*');", L"7102", nullptr},
    {"FindDCIByName null", ScriptUser::NONE, L"return FindDCIByName($object, null);", L"error 17", nullptr},
    {"FindDCIByTag on an interface", ScriptUser::NONE, L"return FindDCIByTag($other, 'x');", L"error 21", nullptr},
    {"GetDCIObject", ScriptUser::OPERATOR, L"return GetDCIObject($object, 7104)->name;", L"private", nullptr},
    // values
    {"PushDCIData then values", ScriptUser::OPERATOR,
     L"PushDCIData($object, 7101, 42); return GetDCIValue($object, 7101) .. GetDCIRawValue($object, 7101) .. GetDCIValueByName($object, "
     L"'load');",
     L"424242", nullptr},
    {"PushDCIData twice now", ScriptUser::NONE, L"return PushDCIData($object, 7101, 1) .. PushDCIData($object, 7101, 2);", L"truetrue", nullptr},
    {"PushDCIData twice at one time", ScriptUser::NONE,
     L"return PushDCIData($object, 7101, 1, 1700000000000) .. PushDCIData($object, 7101, 2, 1700000000000);", L"truetrue", nullptr},
    {"PushDCIData into an agent item", ScriptUser::NONE, L"return PushDCIData($object, 7102, 1);", L"false", nullptr},
    {"PushDCIData into a table", ScriptUser::NONE, L"return PushDCIData($object, 7103, 1);", L"false", nullptr},
    {"PushDCIData refused", ScriptUser::VIEWER, L"return PushDCIData($object, 7101, 1);", L"false", nullptr},
    {"PushDCIData text id", ScriptUser::NONE, L"return PushDCIData($object, 'x', 1);", L"error 19", nullptr},
    {"PushDCIData array value", ScriptUser::NONE, L"return PushDCIData($object, 7101, [1]);", L"error 17", nullptr},
    {"GetDCIValue before any value", ScriptUser::NONE, L"return GetDCIValue($object, 7102);", L"null", nullptr},
    {"GetDCIValue of a table without value", ScriptUser::NONE, L"return GetDCIValue($object, 7103);", L"null", nullptr},
    {"GetAvgDCIValue text bound", ScriptUser::NONE, L"return GetAvgDCIValue($object, 7101, 0, 'x');", L"error 19", nullptr},
    {"GetDCIValues minmax", ScriptUser::NONE, L"return GetDCIValues($object, 7101, 0, 10, false, 'auto', 'minmax');", L"error 12",
     nullptr},
    {"GetDCIValues unknown tier", ScriptUser::NONE, L"return GetDCIValues($object, 7101, 0, 10, false, 'weekly');", L"error 12", nullptr},
    {"GetDCIValues HOURLY", ScriptUser::NONE, L"GetDCIValuesEx($object, 7101, 0, 10, false, 'HOURLY', 'MAX'); return 'read';", L"read",
     nullptr},
    {"GetDCIValues two arguments", ScriptUser::NONE, L"return GetDCIValues($object, 7101);", L"error 12", nullptr},
    // Instance
    {"Instance with a name", ScriptUser::NONE,
     L"i = Instance(name: 'eth0'); return i[0] .. i[1] .. (i[2] == null) .. (i[3] == null) .. i->size;", L"trueeth0truetrue4", nullptr},
    {"Instance with an object", ScriptUser::NONE, L"return Instance(displayName: 'E', object: $object)[3]->name;", L"switch", nullptr},
    {"Instance with a number object", ScriptUser::NONE, L"return Instance(object: 1);", L"error 14", nullptr},
    {"Instance with no argument", ScriptUser::NONE, L"return Instance();", L"error 12", nullptr},
};

// The viewer may read the node but not the item that only the operator
// sees: every lookup of it answers as for a missing item.
struct HiddenItemCase
{
   // Runs once as the viewer and, where an operator result is given, once more as the operator.
   const wchar_t *source;
   // Only the start of the result is compared with this, so "error" accepts whatever number
   // follows and "false" leaves open what the read after the refused push adds. An empty text
   // would match everything.
   const wchar_t *viewer;
   // Null leaves out the operator's run.
   const wchar_t *operatorResult;
};

// The order of the rows counts. The operator's run of the fourth row leaves the value 5 in the
// item, so the viewer's null in the fifth comes from hiding and not from an item without values.
// The fifth then pushes 6, which tells its own value from the 5 before it.
const HiddenItemCase s_hiddenItemCases[] = {
    {L"return FindDCIById(7104)->id;", L"error", L"7104"},
    {L"return GetDCIObject($object, 7104)->id;", L"error", L"7104"},
    {L"return FindDCIByName($object, 'private');", L"0", L"7104"},
    {L"return PushDCIData($object, 7104, 5) .. GetDCIValue($object, 7104);", L"false", L"true5"},
    {L"PushDCIData($object, 7104, 6); return GetDCIValueByName($object, 'private');", L"null", L"6"},
    {L"return DetectAnomalies($object, 7104, 0);", L"null", nullptr},
};

// Adds the four items to the node for each test, so pushes made in one test do not show in
// another.
class DCIScriptFunctionTest : public NetObjScriptTest
{
 protected:
   void SetUp() override
   {
      // The base class goes first, because the items below are built on its node.
      NetObjScriptTest::SetUp();
      auto push = newItem(PUSH_ITEM, L"load", DCI_ORIGIN_PUSH);
      auto agent = newItem(AGENT_ITEM, L"agent.cpu", DCI_ORIGIN_AGENT);
      // The tag is what the pattern 'cpu*' matches; the name agent.cpu does not begin that way.
      agent->setUserTag(L"cpu-total");
      auto hidden = newItem(PRIVATE_ITEM, L"private", DCI_ORIGIN_PUSH);
      // A list holding the operator alone shuts out the viewer even though the viewer may read the
      // node.
      IntegerArray<uint32_t> operatorOnly;
      operatorOnly.add(s_operator);
      hidden->setAccessList(operatorOnly);
      for (DCObject *item : {static_cast<DCObject *>(push), static_cast<DCObject *>(agent), static_cast<DCObject *>(hidden)})
         ASSERT_TRUE(node->addDCObject(item, false, false));
      // The description differs from the name by its capital letter and is what
      // FindDCIByDescription looks for. Being a table, the item also serves the rows where a push
      // is refused and a read finds no value.
      ASSERT_TRUE(node->addDCObject(new DCTable(TABLE_ITEM, L"interfaces", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr,
                                                DCI_RETENTION_DEFAULT, nullptr, node, L"Interfaces"),
                                    false, false));
   }

   // The integer type lets a pushed 42 read back as "42". The item comes back as a plain pointer
   // and is not yet on the node, so SetUp can set its tag or access list before adding it.
   DCItem *newItem(uint32_t id, const wchar_t *name, int origin)
   {
      return new DCItem(id, name, origin, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node);
   }
};
} // namespace

TEST_F(DCIScriptFunctionTest, EveryFunctionChecksItsArgumentsAndRunsAsTheScriptsUser)
{
   // The run is handed over as a callable, so that CheckCase itself starts the script. The port
   // becomes $other.
   for (const FunctionCase &c : s_cases)
      CheckCase(
          c.what, c.user, [&] { return Run(c.source, node, c.user, port); }, c.expected, c.audit);
}

TEST_F(DCIScriptFunctionTest, AnItemHiddenFromTheUserIsFoundByNoLookup)
{
   for (const HiddenItemCase &c : s_hiddenItemCases)
   {
      // A result shorter than the expected text is kept whole by substr and fails the comparison.
      // The viewer runs before the operator, so in the push row the refusal is seen before a value
      // exists.
      EXPECT_EQ(Run(c.source, node, ScriptUser::VIEWER).substr(0, wcslen(c.viewer)), c.viewer) << Narrow(c.source);
      if (c.operatorResult != nullptr)
         EXPECT_EQ(Run(c.source, node, ScriptUser::OPERATOR), c.operatorResult) << Narrow(c.source);
   }
}

// Raw values are stored beside the transformed ones, ten times them here,
// so a read tells which column it took.
TEST_F(DCIScriptFunctionTest, HistoryReadsTakeRawOrTransformedValuesFromEveryTableNewestFirst)
{
   // Both history tables carry the node's id in their name.
   const std::wstring id = std::to_wstring(node->getId());
   // The clause lets the test run whether or not this node already has its current table.
   ExecuteSQL((L"CREATE TABLE IF NOT EXISTS idata_" + id +
               L" (item_id integer not null,idata_timestamp bigint not null,idata_value varchar(255),raw_value varchar(255))")
                  .c_str());
   ExecuteSQL((L"CREATE TABLE idata_v5_" + id +
               L" (item_id integer not null,idata_timestamp bigint not null,idata_value varchar(255),raw_value varchar(255))")
                  .c_str());
   // This table keeps milliseconds and the v5 table keeps seconds: 2000000 here is second 2000,
   // and 500 there must come out of a script as 500000.
   ExecuteSQL((L"INSERT INTO idata_" + id + L" (item_id,idata_timestamp,idata_value,raw_value) VALUES (7101,2000000,'3','30')").c_str());
   ExecuteSQL((L"INSERT INTO idata_" + id + L" (item_id,idata_timestamp,idata_value,raw_value) VALUES (7101,1000000,'2','20')").c_str());
   ExecuteSQL((L"INSERT INTO idata_v5_" + id + L" (item_id,idata_timestamp,idata_value,raw_value) VALUES (7101,500,'1','10')").c_str());
   // A row of another item at a time within the bounds: a read that forgot the item id would count
   // 4 points, not 3.
   ExecuteSQL((L"INSERT INTO idata_v5_" + id + L" (item_id,idata_timestamp,idata_value,raw_value) VALUES (7102,600,'other','x')").c_str());
   // Completes a script that has put its points into a, and gives the first point, the last point
   // and the count. Newest first, the raw read is "2000000:30 500000:10 3".
   const wchar_t *const points = L"; return a[0]->timestamp .. ':' .. a[0]->value .. ' ' .. a[a->size - 1]->timestamp .. ':' .. "
                                 L"a[a->size - 1]->value .. ' ' .. a->size;";
   struct Case
   {
      const char *what;
      std::wstring source;
      // Expected while the node's flag for the v5 table is set, so its point at second 500 is the
      // oldest.
      const wchar_t *withV5;
      // Expected with the flag cleared, when the oldest point is the one at second 1000.
      const wchar_t *withoutV5;
   };
   // Script bounds are seconds. 1999 becomes 1999000 ms and shuts out the point at 2000000,
   // leaving raw 20 and 10; without the v5 table 20 is both first and last, hence "20 20". The
   // last case has bounds that overflow 64 bits when multiplied by 1000, so they must stop at the
   // ends of the range; wrapped bounds could lose points.
   const Case cases[] = {
       {"raw points", L"a = GetDCIValuesEx($object, 7101, 0, 3000, true)" + std::wstring(points), L"2000000:30 500000:10 3",
        L"2000000:30 1000000:20 2"},
       {"transformed points", L"a = GetDCIValuesEx($object, 7101, 0, 3000, false)" + std::wstring(points), L"2000000:3 500000:1 3",
        L"2000000:3 1000000:2 2"},
       {"raw values within the bounds", L"a = GetDCIValues($object, 7101, 0, 1999, true); return a[0] .. ' ' .. a[a->size - 1];",
        L"20 10", L"20 20"},
       {"transformed values within the bounds", L"a = GetDCIValues($object, 7101, 0, 1999); return a[0] .. ' ' .. a->size;", L"2 2",
        L"2 1"},
       {"bounds beyond milliseconds of 64 bits",
        L"return GetDCIValues($object, 7101, -9223372036854775807, 9223372036854775807, true)->size;", L"3", L"2"},
   };
   node->setRuntimeFlags(ODF_HAS_IDATA_V5_TABLE);
   for (const Case &c : cases)
      EXPECT_EQ(Run(c.source.c_str(), node), c.withV5) << c.what << " with the previous format's table";
   // The v5 table still exists during the second round, so the flag, not the presence of the
   // table, decides whether it is read.
   node->clearRuntimeFlags(ODF_HAS_IDATA_V5_TABLE);
   for (const Case &c : cases)
      EXPECT_EQ(Run(c.source.c_str(), node), c.withoutV5) << c.what;
   // The v5 table is created without an existence check, so it must not outlive the test.
   ExecuteSQL((L"DROP TABLE idata_v5_" + id).c_str());
   ExecuteSQL((L"DROP TABLE idata_" + id).c_str());
}

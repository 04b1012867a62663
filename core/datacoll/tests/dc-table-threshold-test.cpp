// Table thresholds on single rows: the comparisons by column type, the
// groups, the instance state over consecutive values with sample counts,
// the condition text and the comparison of two thresholds.
#include "dc-test-fixture.h"

#include <ovcore-datacoll-table-threshold.h>
#include <ovcore-datacoll-threshold.h>

#include <ovtable.h>

#include <string>
#include <vector>

namespace
{
// One row: "name" (string, instance), then a column of the given type holding cell.
Table OneRow(int dataType, const wchar_t *cell)
{
   Table table;
   table.addColumn(L"name", DCI_DATA_TYPE_STRING, nullptr, true);
   table.addColumn(L"value", dataType);
   table.addRow();
   table.set(0, L"x");
   table.set(1, cell);
   return table;
}

// Builds a threshold with a single condition, value > the given limit. With the default counts the
// first matching row activates it and the first one that doesn't match deactivates it.
DCTableThreshold Above(const wchar_t *value, int32_t sampleCount = 1, int32_t deactivationSampleCount = 1)
{
   DCTableThreshold threshold;
   DCTableConditionGroup group;
   group.addCondition(DCTableCondition(L"value", OP_GT, value));
   threshold.addGroup(group);
   threshold.setSampleCounts(sampleCount, deactivationSampleCount);
   return threshold;
}

using R = TableThresholdCheckResult;
} // namespace

TEST(TableConditionTest, CellsCompareInTheirColumnsType)
{
   struct Case
   {
      int dataType;
      const wchar_t *cell;
      int operation;
      const wchar_t *value;
      bool expected;
   };
   // The column type decides how both texts are read. 4294967295 is over 1 only when read as
   // unsigned, and 2.5 equals 2.50 only as numbers. On strings OP_LE yields false even for "b"
   // against "c". The pattern operations work on the cell's text even in an INT32 column, and a
   // cell without a value equals the empty text. The NULL type and operation 10 yield false
   // although cell and value are the same.
   const Case cases[] = {
      {DCI_DATA_TYPE_INT32, L"-5", OP_LE, L"3", true},
      {DCI_DATA_TYPE_UINT32, L"4294967295", OP_GT, L"1", true},
      {DCI_DATA_TYPE_INT64, L"-9000000000", OP_LE_EQ, L"-9000000000", true},
      {DCI_DATA_TYPE_UINT64, L"18446744073709551615", OP_GT_EQ, L"18446744073709551614", true},
      {DCI_DATA_TYPE_FLOAT, L"2.5", OP_NE, L"2.50", false},
      {DCI_DATA_TYPE_STRING, L"abc", OP_EQ, L"abc", true},
      {DCI_DATA_TYPE_STRING, L"abc", OP_EQ, L"ABC", false},
      {DCI_DATA_TYPE_STRING, L"b", OP_LE, L"c", false},
      {DCI_DATA_TYPE_STRING, L"abc", OP_NE, L"abd", true},
      {DCI_DATA_TYPE_INT32, L"error 42", OP_LIKE, L"error *", true},
      {DCI_DATA_TYPE_STRING, L"Error 42", OP_NOTLIKE, L"error *", true},
      {DCI_DATA_TYPE_STRING, L"Error 42", OP_ILIKE, L"error ?2", true},
      {DCI_DATA_TYPE_STRING, L"Error 42", OP_INOTLIKE, L"error *", false},
      {DCI_DATA_TYPE_STRING, nullptr, OP_EQ, L"", true},
      {DCI_DATA_TYPE_NULL, L"1", OP_EQ, L"1", false},
      {DCI_DATA_TYPE_INT32, L"1", 10, L"1", false},
   };
   for (const Case &c : cases)
   {
      Table table = OneRow(c.dataType, c.cell);
      EXPECT_EQ(DCTableCondition(L"value", c.operation, c.value).check(table, 0), c.expected)
          << c.dataType << " " << c.operation << " " << std::wstring(c.value);
   }
   // A missing column fails the condition, whereas an empty cell in an existing column passes the
   // same comparison in the cases above.
   EXPECT_FALSE(DCTableCondition(L"missing", OP_EQ, L"").check(OneRow(DCI_DATA_TYPE_STRING, nullptr), 0));
}

TEST(TableThresholdTest, ARowMatchesWhenAnyGroupHoldsAndAnEmptyGroupAlwaysHolds)
{
   Table table = OneRow(DCI_DATA_TYPE_INT32, L"5");
   // Without a group there is no alternative that could hold, so the row does not match.
   DCTableThreshold none;
   EXPECT_EQ(none.check(table, 0, L"x"), R::ALREADY_INACTIVE);

   DCTableThreshold empty;
   // A group without conditions has nothing that can fail, so any row activates the threshold.
   empty.addGroup(DCTableConditionGroup());
   EXPECT_EQ(empty.check(table, 0, L"x"), R::ACTIVATED);

   DCTableThreshold either;
   DCTableConditionGroup high, exact;
   high.addCondition(DCTableCondition(L"value", OP_GT, L"10"));
   exact.addCondition(DCTableCondition(L"value", OP_GT, L"1"));
   exact.addCondition(DCTableCondition(L"value", OP_LE, L"6"));
   either.addGroup(high);
   either.addGroup(exact);
   // The value 5 is not over 10, but it is over 1 and below 6, so the second group alone
   // activates.
   EXPECT_EQ(either.check(table, 0, L"x"), R::ACTIVATED);
   EXPECT_EQ(either.getConditionAsText(), L"(value > 10) OR (value > 1 AND value < 6)");
   // Parentheses appear only with several groups; a single group is printed bare.
   EXPECT_EQ(Above(L"90").getConditionAsText(), L"value > 90");
}

TEST(TableThresholdTest, SampleCountsDelayActivationAndDeactivation)
{
   Table high = OneRow(DCI_DATA_TYPE_INT32, L"95");
   Table low = OneRow(DCI_DATA_TYPE_INT32, L"5");
   // Activation takes three matching values in a row, deactivation two values in a row that don't
   // match.
   DCTableThreshold threshold = Above(L"90", 3, 2);
   std::vector<R> results;
   // All values go to the same instance "x", as the counting is done per instance. The low value
   // in third place restarts the activation count, so it is the sixth value that activates. The
   // low one in eighth place counts as one towards deactivation, the high one after it cancels
   // that, and the tenth and eleventh together deactivate.
   for (const Table *value : {&high, &high, &low, &high, &high, &high, &high, &low, &high, &low, &low, &low})
      results.push_back(threshold.check(*value, 0, L"x"));
   EXPECT_EQ(results, (std::vector<R>{R::ALREADY_INACTIVE, R::ALREADY_INACTIVE, R::ALREADY_INACTIVE, R::ALREADY_INACTIVE,
                                      R::ALREADY_INACTIVE, R::ACTIVATED, R::ALREADY_ACTIVE, R::ALREADY_ACTIVE, R::ALREADY_ACTIVE,
                                      R::ALREADY_ACTIVE, R::DEACTIVATED, R::ALREADY_INACTIVE}));
   // A deactivated instance is dropped rather than kept as an inactive entry.
   EXPECT_TRUE(threshold.getInstances().empty());
}

TEST(TableThresholdTest, CopiesGetNewIdentifiersAndStateOnlyWhenShared)
{
   DCTableThreshold threshold = Above(L"90");
   threshold.check(OneRow(DCI_DATA_TYPE_INT32, L"95"), 0, L"x");
   // The second argument decides whether the instance states come along; the definition is copied
   // either way.
   DCTableThreshold shared(threshold, true);
   DCTableThreshold plain(threshold, false);
   EXPECT_NE(shared.getId(), threshold.getId());
   EXPECT_TRUE(shared.isActive());
   EXPECT_FALSE(plain.isActive());
   // One is active and the other is not, and they are still equal: the comparison covers the
   // definition, not the instance states or the identifier.
   EXPECT_TRUE(plain.equals(threshold));
   EXPECT_TRUE(Above(L"90").equals(threshold));
   EXPECT_FALSE(Above(L"91").equals(threshold));
   // The sample counts belong to the compared definition: 2 against 1 makes the thresholds differ.
   EXPECT_FALSE(Above(L"90", 2).equals(threshold));

   plain.copyState(threshold);
   EXPECT_TRUE(plain.isActive());
   // The argument lists the instances still present. "x" is not among them, so its state is
   // removed and its name is returned.
   EXPECT_EQ(plain.removeMissingInstances({L"y"}), std::vector<String>{L"x"});
   EXPECT_FALSE(plain.isActive());
}

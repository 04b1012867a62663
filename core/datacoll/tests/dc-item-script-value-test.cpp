// What scripts read of a single-value item: the last value and the
// functions over its newest cached values, with sample counts that reach
// into placeholders or past the cache, in the script type of the data type.
#include "dc-test-fixture.h"

#include <ovcore-datacoll-threshold.h>

#include <ovsl-vm.h>

namespace
{
// Each test builds an item with a known cache through itemWithValues, then reads it through read,
// which asks the item for a script value and reduces it to text and type for comparison. The items
// hang on the node of the base fixture.
class ScriptValueTest : public DataCollectionTest
{
 protected:
   // A cache of five: three values, newest first, then two placeholders.
   std::shared_ptr<DCItem> itemWithValues(int dataType, std::initializer_list<const wchar_t *> values)
   {
      auto item = std::make_shared<DCItem>(600, L"Metric", DCI_ORIGIN_AGENT, dataType, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                                           nullptr, node);
      // The five samples of this threshold give the cache its five places. The test values average
      // far below 1000, so its condition is not met.
      auto threshold = new Threshold(item.get());
      threshold->setFunction(F_AVERAGE, OP_GT, L"1000");
      threshold->setSampleCounts(5, 1);
      item->addThreshold(threshold);
      // The time is raised before each use, so the first value is stamped 4102444801000 and each
      // later one a second after it; the last of the list is therefore the newest.
      int64_t ms = 4102444800000;
      for (const wchar_t *value : values)
      {
         bool updateStatus;
         EXPECT_EQ(item->processNewValue(Timestamp::fromMilliseconds(ms += 1000), value, &updateStatus, false), DCE_SUCCESS);
      }
      return item;
   }

   // The value's text and script type; "null" for a null value.
   std::pair<std::wstring, int> read(DCItem *item, int function, int sampleCount)
   {
      // The value is created in this vm and goes back to the same one. Its text and type are
      // copied into the pair before the release, since the text pointer belongs to the value.
      OVSL_Value *value = item->getValueForOVSL(&vm, function, sampleCount);
      std::pair<std::wstring, int> result(value->isNull() ? L"null" : value->getValueAsCString(), value->getDataType());
      vm.releaseValue(value);
      return result;
   }

   OVSL_VM vm;
};
} // namespace

TEST_F(ScriptValueTest, FunctionsReadTheNewestValuesOfTheCache)
{
   // The cache reads 30, 20, 10 and two placeholders. An average of 2 is (30+20)/2 = 25, while -1
   // and 99 both take the three real values, 60/3 = 20. The mean deviation is (10+0+10)/3, cut to
   // 6 for an integer item, and the difference is 30-20 = 10. The bare function code 9 gives a
   // null.
   auto item = itemWithValues(DCI_DATA_TYPE_INT32, {L"10", L"20", L"30"});
   struct Case
   {
      int function;
      int sampleCount;
      const wchar_t *text;
      int type;
   } cases[] = {
       {DCItem::SCRIPT_LAST, 0, L"30", OVSL_VALUE_INT32},          {DCItem::SCRIPT_AVERAGE, 2, L"25", OVSL_VALUE_INT32},
       {DCItem::SCRIPT_AVERAGE, 0, L"0", OVSL_VALUE_INT32},        {DCItem::SCRIPT_AVERAGE, -1, L"20", OVSL_VALUE_INT32},
       {DCItem::SCRIPT_AVERAGE, 99, L"20", OVSL_VALUE_INT32},      {DCItem::SCRIPT_SUM, 2, L"50", OVSL_VALUE_INT32},
       {DCItem::SCRIPT_MEAN_DEVIATION, 3, L"6", OVSL_VALUE_INT32}, {DCItem::SCRIPT_MEAN_DEVIATION, 0, L"null", OVSL_VALUE_NULL},
       {DCItem::SCRIPT_DIFF, 0, L"10", OVSL_VALUE_INT32},          {DCItem::SCRIPT_ERROR, 0, L"true", OVSL_VALUE_BOOLEAN},
       {DCItem::SCRIPT_ERROR, 1, L"false", OVSL_VALUE_BOOLEAN},    {9, 0, L"null", OVSL_VALUE_NULL},
   };
   for (const Case &c : cases)
   {
      auto [text, type] = read(item.get(), c.function, c.sampleCount);
      EXPECT_EQ(text, c.text) << c.function << " " << c.sampleCount;
      EXPECT_EQ(type, c.type) << c.function << " " << c.sampleCount;
   }
}

TEST_F(ScriptValueTest, ErrorsCountAgainstTheSampleCount)
{
   // The answer is true once the errors reach the sample count: two errors satisfy 2 but not 3. By
   // the same rule the table above expects true for 0 samples and false for 1 on an item without
   // errors. Both errors are stamped later than the value.
   auto item = itemWithValues(DCI_DATA_TYPE_INT32, {L"10"});
   item->processNewError(DCE_COMM_ERROR, Timestamp::fromMilliseconds(4102444900000));
   item->processNewError(DCE_COMM_ERROR, Timestamp::fromMilliseconds(4102444901000));
   EXPECT_EQ(read(item.get(), DCItem::SCRIPT_ERROR, 2).first, L"true");
   EXPECT_EQ(read(item.get(), DCItem::SCRIPT_ERROR, 3).first, L"false");
}

TEST_F(ScriptValueTest, OneValueHasNoDifferenceAndAPlaceholderNoLastValue)
{
   // With no values given, the cache holds placeholders only, so there is no last value.
   auto fresh = itemWithValues(DCI_DATA_TYPE_INT32, {});
   EXPECT_EQ(read(fresh.get(), DCItem::SCRIPT_LAST, 0).first, L"null");
   // Made without the helper, so it has no threshold; after the single 7 there is no earlier value
   // to subtract.
   auto single = std::make_shared<DCItem>(601, L"Single", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                                          DCI_RETENTION_DEFAULT, nullptr, node);
   bool updateStatus;
   single->processNewValue(Timestamp::fromMilliseconds(4102444800000), L"7", &updateStatus, false);
   EXPECT_EQ(read(single.get(), DCItem::SCRIPT_DIFF, 0).first, L"null");
}

// Results that convert take the script type of the data type; the
// difference and the mean deviation keep the type their text reads as.
TEST_F(ScriptValueTest, ResultsTakeTheScriptTypeOfTheDataType)
{
   auto counter = itemWithValues(DCI_DATA_TYPE_UINT64, {L"5", L"7"});
   EXPECT_EQ(read(counter.get(), DCItem::SCRIPT_LAST, 0), std::make_pair(std::wstring(L"7"), OVSL_VALUE_UINT64));
   EXPECT_EQ(read(counter.get(), DCItem::SCRIPT_SUM, 2).second, OVSL_VALUE_UINT64);
   // The difference is 7-5 = 2, whose text reads as a 32-bit integer although the item is an
   // unsigned 64-bit one.
   EXPECT_EQ(read(counter.get(), DCItem::SCRIPT_DIFF, 0).second, OVSL_VALUE_INT32);

   auto real = itemWithValues(DCI_DATA_TYPE_FLOAT, {L"1.5", L"2.5"});
   // Read without the helper, because the result (1.5+2.5)/2 is compared as a number and not by
   // how its text is formatted.
   OVSL_Value *average = real->getValueForOVSL(&vm, DCItem::SCRIPT_AVERAGE, 2);
   EXPECT_EQ(average->getDataType(), OVSL_VALUE_REAL);
   EXPECT_DOUBLE_EQ(average->getValueAsReal(), 2.0);
   vm.releaseValue(average);

   OVSL_Value *raw = real->getRawValueForOVSL(&vm);
   EXPECT_STREQ(raw->getValueAsCString(), L"2.5");
   vm.releaseValue(raw);
   EXPECT_STREQ(real->getLastValue().cstr(), L"2.5");
}

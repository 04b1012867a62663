// One threshold against a run of values: activation and rearm of every
// function and the counting of matching and clearing samples as a table,
// then disabling, value changes, scripts, the textual form, comparison of
// definitions, taking back state from a copy and the client messages. The state changes are
// written to the thresholds table of the test database by the threshold state writer.
#include "writer-fixture.h"

#include "log-capture.h"
#include "lookup-tree.h"

#include <ovcore-datacoll.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-threshold.h>

#include <ovcp-fields.h>
#include <ovcp.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using R = ThresholdCheckResult;

// The value cache as the item keeps it: newest first, placeholders until
// values push them out.
class ValueRun
{
 public:
   // The number of placeholders fixes the cache length for the whole run, as check() drops one
   // entry for each it adds.
   explicit ValueRun(size_t size)
   {
      for (size_t i = 0; i < size; i++)
         m_cache.push_back(ItemValue::placeholder());
   }
   // Checks one value as a poll would: the threshold sees the earlier values without the new one,
   // then the function value is stored and the new value enters the cache at the front.
   R check(Threshold &threshold, const DCItem &item, const wchar_t *text)
   {
      // Values are one second apart; the first is stamped 11000 ms, since the step is added before
      // use.
      ItemValue value(text, Timestamp::fromMilliseconds(m_next += 1000), false);
      std::vector<const ItemValue *> prevValues;
      // These pointers lead into m_cache and are good only until the insert below moves its
      // elements, so the list is built anew for each check.
      for (const ItemValue &cached : m_cache)
         prevValues.push_back(&cached);
      ItemValue tvalue;
      // Cleared so that a check which computes nothing leaves it empty, as the case with a span of
      // no samples expects, rather than showing the previous result.
      m_fvalue = ItemValue();
      R result = threshold.check(value, prevValues, m_fvalue, tvalue, nullptr, &item);
      // Must follow check(), which needs the previous value to notice a change: after 11, a 12 is
      // a change only while 11 is still stored.
      threshold.setLastCheckedValue(m_fvalue);
      m_cache.insert(m_cache.begin(), value);
      m_cache.pop_back();
      return result;
   }
   const ItemValue &functionValue() const { return m_fvalue; }

 private:
   std::vector<ItemValue> m_cache;
   ItemValue m_fvalue;
   int64_t m_next = 10000;
};

class ThresholdTest : public testing::Test
{
 protected:
   void SetUp() override { node = Insert(std::make_shared<Node>(L"host", Address(L"10.9.2.1"), 0)); }
   void TearDown() override
   {
      ResetObjectStore();
      ExecuteSQL(L"DELETE FROM thresholds");
   }

   // Identifiers run from 7001 within a test. The item knows its node but is not added to it, so
   // the returned pointer is what keeps it alive.
   std::shared_ptr<DCItem> makeItem(int dataType)
   {
      auto item = std::make_shared<DCItem>(++m_lastItemId, L"Metric", DCI_ORIGIN_AGENT, dataType, DCI_SCHEDULE_DEFAULT, nullptr,
                                           DCI_RETENTION_DEFAULT, nullptr, node, L"Test metric");
      return item;
   }

   // The threshold's row, inactive; answers the FROM and WHERE clauses
   // that select it.
   static std::wstring insertRow(const Threshold &threshold)
   {
      // The identifier must be set before this. The result starts with a space, so it can follow a
      // column list directly, and a test can add a further condition with AND.
      std::wstring id = std::to_wstring(threshold.getId());
      ExecuteSQL((L"INSERT INTO thresholds (threshold_id,item_id,sequence_number,check_function,check_operation,sample_count,event_code,"
                  L"rearm_event_code,repeat_interval,current_state,current_severity,last_event_timestamp,match_count,clear_match_count,"
                  L"state_before_maint,is_disabled,deactivation_sample_count,regenerate_on_value_change) VALUES (" +
                  id + L",1,0,0,4,1,17,18,-1,0,0,0,0,0,'0','0',1,'0')")
                     .c_str());
      return L" FROM thresholds WHERE threshold_id=" + id;
   }

   // Makes the threshold "last > 10" with a new identifier and inserts its row.
   static std::wstring storeAsLastAboveTen(Threshold &threshold)
   {
      // The identifier comes first because insertRow() builds the row and the returned clauses
      // from it.
      threshold.createId();
      threshold.setFunction(F_LAST, OP_GT, L"10");
      return insertRow(threshold);
   }

   std::shared_ptr<Node> node;

 private:
   uint32_t m_lastItemId = 7000;
};

// While it lives the database refuses every update of a thresholds row
// that would make the condition (a column compared with a value) true.
class RefusedUpdate
{
 public:
   // The condition must start with a column name, as the SQLite trigger puts "NEW." before it. NOT
   // VALID lets PostgreSQL accept the constraint while a row already breaks it, which happens when
   // current_state=1 is refused with the row at 1. The name is fixed, so only one of these can
   // exist at a time. The joined strings live until the ExecuteSQL() call ends, so their c_str()
   // stays valid.
   explicit RefusedUpdate(const std::wstring &condition)
   {
      ExecuteSQL((CurrentBackend() == Backend::PostgreSQL)
                     ? (L"ALTER TABLE thresholds ADD CONSTRAINT refused_update CHECK (NOT (" + condition + L")) NOT VALID").c_str()
                     : (L"CREATE TRIGGER refused_update BEFORE UPDATE ON thresholds WHEN NEW." + condition +
                        L" BEGIN SELECT RAISE(ABORT, 'refused'); END")
                           .c_str());
   }
   // Lifting the refusal leaves the rows as they are; a refused write reaches its row only when
   // the writer tries again.
   ~RefusedUpdate()
   {
      ExecuteSQL((CurrentBackend() == Backend::PostgreSQL) ? L"ALTER TABLE thresholds DROP CONSTRAINT refused_update"
                                                           : L"DROP TRIGGER refused_update");
   }
};

std::wstring Text(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t buffer[256];
   return msg.getFieldAsString(fieldId, buffer, 256);
}
} // namespace

TEST_F(ThresholdTest, FunctionsActivateAndRearmAfterTheirSampleCounts)
{
   // One threshold's settings, the values fed to it in order and the result expected for each.
   // With 2 samples and 3 clearing samples, 11, 11 activates; the next 5 is clearing sample one, a
   // lone 11 is one match of two and so counts as clearing sample two, and the last 5 is the third
   // and deactivates.
   struct Case
   {
      const char *name;
      int dataType;
      int function;
      int operation;
      const wchar_t *value;
      // How many matches in a row F_LAST needs, but for the computed functions the span they work
      // over. Sum over 2 gives 6 + 6 = 12, above 10, and then 6 + 4 = 10, which is not.
      uint32_t samples;
      // Clearing samples needed to deactivate; with 1 the first sample that does not match is
      // enough.
      int32_t clearSamples;
      std::vector<const wchar_t *> values;
      // Read by the index of the value, so it needs as many entries as values.
      std::vector<R> results;
      // The function's result for the last value, not the value itself. Absolute deviation shows
      // it: the first 8 beside a placeholder counted as 0 has mean 4 and deviation 4, above 3,
      // while the final 10 beside 8 has mean 9 and gives 1.
      const wchar_t *lastFunctionValue;
   } cases[] = {
       {"last needs three matches in a row", DCI_DATA_TYPE_INT32, F_LAST, OP_GT, L"10", 3, 1, {L"11", L"12", L"5", L"11", L"12", L"13", L"5"},
        {R::ALREADY_INACTIVE, R::ALREADY_INACTIVE, R::ALREADY_INACTIVE, R::ALREADY_INACTIVE, R::ALREADY_INACTIVE, R::ACTIVATED, R::DEACTIVATED},
        L"5"},
       {"rearm after two clearing samples", DCI_DATA_TYPE_INT32, F_LAST, OP_GT, L"10", 1, 2, {L"11", L"5", L"5"},
        {R::ACTIVATED, R::ALREADY_ACTIVE, R::DEACTIVATED}, L"5"},
       {"a match below the sample count clears", DCI_DATA_TYPE_INT32, F_LAST, OP_GT, L"10", 2, 3, {L"11", L"11", L"5", L"11", L"5"},
        {R::ALREADY_INACTIVE, R::ACTIVATED, R::ALREADY_ACTIVE, R::ALREADY_ACTIVE, R::DEACTIVATED}, L"5"},
       {"average waits for a full cache and truncates", DCI_DATA_TYPE_INT32, F_AVERAGE, OP_EQ, L"1", 3, 1, {L"1", L"2", L"2"},
        {R::ALREADY_INACTIVE, R::ALREADY_INACTIVE, R::ACTIVATED}, L"1"},
       {"average of floats", DCI_DATA_TYPE_FLOAT, F_AVERAGE, OP_GT_EQ, L"2.5", 2, 1, {L"2", L"3", L"1"},
        {R::ALREADY_INACTIVE, R::ACTIVATED, R::DEACTIVATED}, L"2.0"},
       {"sum", DCI_DATA_TYPE_UINT32, F_SUM, OP_GT, L"10", 2, 1, {L"6", L"6", L"4"}, {R::ALREADY_INACTIVE, R::ACTIVATED, R::DEACTIVATED},
        L"10"},
       {"mean deviation", DCI_DATA_TYPE_INT32, F_MEAN_DEVIATION, OP_GT, L"1", 2, 1, {L"0", L"4", L"4"},
        {R::ALREADY_INACTIVE, R::ACTIVATED, R::DEACTIVATED}, L"0"},
       {"absolute deviation counts placeholders as zero", DCI_DATA_TYPE_INT32, F_ABS_DEVIATION, OP_GT, L"3", 2, 1, {L"8", L"8", L"10"},
        {R::ACTIVATED, R::DEACTIVATED, R::ALREADY_INACTIVE}, L"1"},
       {"diff of an unsigned value compares signed", DCI_DATA_TYPE_UINT32, F_DIFF, OP_LE, L"0", 1, 1, {L"10", L"7", L"9"},
        {R::ALREADY_INACTIVE, R::ACTIVATED, R::DEACTIVATED}, L"2"},
       {"diff of texts is whether they differ", DCI_DATA_TYPE_STRING, F_DIFF, OP_EQ, L"1", 1, 1, {L"up", L"down", L"down"},
        {R::ALREADY_INACTIVE, R::ACTIVATED, R::DEACTIVATED}, L"0"},
       {"float equality has a tolerance", DCI_DATA_TYPE_FLOAT, F_LAST, OP_EQ, L"1", 1, 1, {L"1.0000001", L"1.1"},
        {R::ACTIVATED, R::DEACTIVATED}, L"1.1"},
       {"float inequality has none", DCI_DATA_TYPE_FLOAT, F_LAST, OP_NE, L"1", 1, 1, {L"1.0000001", L"1"},
        {R::ACTIVATED, R::DEACTIVATED}, L"1"},
       {"multipliers in the threshold value", DCI_DATA_TYPE_UINT64, F_LAST, OP_GT_EQ, L"2Ki", 1, 1, {L"2047", L"2048"},
        {R::ALREADY_INACTIVE, R::ACTIVATED}, L"2048"},
       {"texts compare exactly", DCI_DATA_TYPE_STRING, F_LAST, OP_NE, L"ok", 1, 1, {L"ok", L"OK"}, {R::ALREADY_INACTIVE, R::ACTIVATED},
        L"OK"},
       {"texts have no order", DCI_DATA_TYPE_STRING, F_LAST, OP_GT, L"a", 1, 1, {L"b"}, {R::ALREADY_INACTIVE}, L"b"},
       {"case-blind pattern", DCI_DATA_TYPE_STRING, F_LAST, OP_ILIKE, L"Error*", 1, 1, {L"eRRor: disk", L"disk error"},
        {R::ACTIVATED, R::DEACTIVATED}, L"disk error"},
       {"negated pattern", DCI_DATA_TYPE_STRING, F_LAST, OP_NOTLIKE, L"ok?", 1, 1, {L"ok1", L"fail"}, {R::ALREADY_INACTIVE, R::ACTIVATED},
        L"fail"},
       {"patterns only on texts", DCI_DATA_TYPE_INT32, F_LAST, OP_LIKE, L"1*", 1, 1, {L"12"}, {R::ALREADY_INACTIVE}, L"12"},
       {"an unknown operation never matches", DCI_DATA_TYPE_INT32, F_LAST, 12, L"1", 1, 1, {L"1"}, {R::ALREADY_INACTIVE}, L"1"},
       {"a success never activates an error threshold", DCI_DATA_TYPE_INT32, F_ERROR, OP_EQ, L"0", 1, 1, {L"0"}, {R::ALREADY_INACTIVE},
        L"0"},
       {"a span of no samples never matches", DCI_DATA_TYPE_INT32, F_AVERAGE, OP_GT_EQ, L"0", 0, 1, {L"5", L"5"},
        {R::ALREADY_INACTIVE, R::ALREADY_INACTIVE}, L""},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      auto item = makeItem(c.dataType);
      Threshold threshold(item.get());
      threshold.setFunction(c.function, c.operation, c.value);
      threshold.setSampleCounts(c.samples, c.clearSamples);
      // Longer than any span in the table, the largest being 3, so a function that used the whole
      // cache instead of its sample count would give other results.
      ValueRun run(4);
      for (size_t i = 0; i < c.values.size(); i++)
         EXPECT_EQ(run.check(threshold, *item, c.values[i]), c.results[i]) << "value " << i << " " << Narrow(c.values[i]);
      EXPECT_STREQ(run.functionValue().getString(), c.lastFunctionValue);
   }
}

// The state at once, the last event through the threshold state writer,
// whose stop writes what is pending: of several last events between two
// passes the row takes the latest.
TEST_F(ThresholdTest, StateChangesAndTheLastEventReachTheRow)
{
   auto item = makeItem(DCI_DATA_TYPE_INT32);
   Threshold threshold(item.get());
   // The row has to exist first, because the state changes are written as updates of it.
   std::wstring where = storeAsLastAboveTen(threshold);
   ValueRun run(1);

   StartThresholdStateWriter();
   run.check(threshold, *item, L"11");
   // Read while the writer still runs: the state needs no stop to reach the row, unlike the last
   // event below.
   EXPECT_EQ(QueryValue((L"SELECT current_state" + where).c_str()), L"1");
   // The quotes in the message must arrive as plain text and not end the string in the statement.
   threshold.markLastEvent(3, L"Load 'high'");
   // Writes what is pending before it returns; a query made earlier could still find the old
   // event.
   StopThresholdStateWriter();
   EXPECT_EQ(QueryValue((L"SELECT current_severity" + where).c_str()), L"3");
   EXPECT_EQ(QueryValue((L"SELECT last_event_message" + where).c_str()), L"Load 'high'");
   EXPECT_EQ(QueryValue((L"SELECT last_event_timestamp" + where).c_str()), std::to_wstring(threshold.getLastEventTimestamp()));

   StartThresholdStateWriter();
   run.check(threshold, *item, L"1");
   EXPECT_EQ(QueryValue((L"SELECT current_state" + where).c_str()), L"0");
   threshold.markLastEvent(5, L"Load 'very high'");
   // Replaces the event still waiting, so severity 5 and its message must not show up in the row.
   // A null message is stored as NULL.
   threshold.markLastEvent(0, nullptr);
   StopThresholdStateWriter();
   EXPECT_EQ(QueryValue((L"SELECT current_severity" + where).c_str()), L"0");
   // Counts the row under an IS NULL condition, which tells NULL from an empty text.
   EXPECT_EQ(QueryValue((L"SELECT count(*)" + where + L" AND last_event_message IS NULL").c_str()), L"1");
}

// The row keeps the message cut to its column, the threshold the whole one;
// a shorter message replacing a longer one while it waits is stored whole.
TEST_F(ThresholdTest, TheLastEventMessageIsCutToItsColumnAndReplacedWhole)
{
   auto item = makeItem(DCI_DATA_TYPE_INT32);
   Threshold threshold(item.get());
   std::wstring where = storeAsLastAboveTen(threshold);
   // 2100 characters, 100 more than the row keeps.
   std::wstring longMessage(2100, L'x');

   StartThresholdStateWriter();
   threshold.markLastEvent(3, longMessage.c_str());
   StopThresholdStateWriter();
   EXPECT_EQ(QueryValue((L"SELECT last_event_message" + where).c_str()), longMessage.substr(0, 2000));
   EXPECT_EQ(threshold.getLastEventMessage().length(), longMessage.length());

   StartThresholdStateWriter();
   // Three events wait in turn, long, none and short; the row must end with exactly "short", with
   // no rest of the long text and no NULL left from the one between.
   threshold.markLastEvent(3, longMessage.c_str());
   threshold.markLastEvent(0, nullptr);
   threshold.markLastEvent(4, L"short");
   StopThresholdStateWriter();
   EXPECT_EQ(QueryValue((L"SELECT last_event_message" + where).c_str()), L"short");
}

// A move the database refuses is tried again by the threshold state
// writer, and the moves after it wait behind it: the row ends with the
// latest state, never an older one written last.
TEST_F(ThresholdTest, ARefusedStateMoveIsWrittenLaterAndTheMovesAfterItWaitBehindIt)
{
   auto item = makeItem(DCI_DATA_TYPE_INT32);
   Threshold threshold(item.get());
   std::wstring where = storeAsLastAboveTen(threshold);
   ValueRun run(1);

   StartThresholdStateWriter();
   {
      // The refusal lasts for this block only and is gone before the writer stops, so the retry
      // made by the stop can succeed.
      RefusedUpdate refused(L"current_state=1");
      // The threshold activates in memory even though its row cannot follow yet.
      EXPECT_EQ(run.check(threshold, *item, L"11"), R::ACTIVATED);
      EXPECT_EQ(QueryValue((L"SELECT current_state" + where).c_str()), L"0");
   }
   StopThresholdStateWriter();
   EXPECT_EQ(QueryValue((L"SELECT current_state" + where).c_str()), L"1");

   StartThresholdStateWriter();
   {
      // The row is at 1 here, and only writes that would leave it at 1 are refused, so the move to
      // 0 below goes through at once.
      RefusedUpdate refused(L"current_state=1");
      run.check(threshold, *item, L"1");
      EXPECT_EQ(QueryValue((L"SELECT current_state" + where).c_str()), L"0");
      run.check(threshold, *item, L"11");
      // The database would accept this 0, but the refused 1 before it is still waiting. Written at
      // once, it would be overwritten by the retried 1 and the row would end active although the
      // threshold is not.
      run.check(threshold, *item, L"1");
   }
   StopThresholdStateWriter();
   EXPECT_EQ(QueryValue((L"SELECT current_state" + where).c_str()), L"0");
}

// Each stop of the writer is one attempt: a row refused for good is given
// up, logged, after ten, while the other thresholds' rows are written.
TEST_F(ThresholdTest, ARowRefusedForGoodIsGivenUpAfterTenAttemptsAndTheOthersAreWritten)
{
   auto item = makeItem(DCI_DATA_TYPE_INT32);
   Threshold refusedThreshold(item.get()), writtenThreshold(item.get());
   refusedThreshold.createId();
   writtenThreshold.createId();
   std::wstring refusedRow = insertRow(refusedThreshold), writtenRow = insertRow(writtenThreshold);
   // Compared as the start of a message, so the reason after the colon does not matter.
   std::wstring givenUp = L"W [dc.thresholds] Cannot save state of threshold [" + std::to_wstring(refusedThreshold.getId()) +
                          L"] after 10 attempts: ";
   LogCapture log;
   {
      // Hits just the threshold whose event has severity 4; the other, with severity 3, can be
      // written while the first keeps failing.
      RefusedUpdate refused(L"current_severity=4");
      refusedThreshold.markLastEvent(4, L"refused");
      writtenThreshold.markLastEvent(3, L"written");
      for (int attempt = 1; attempt <= 10; attempt++)
      {
         // Runs before the attempt is made, so at attempt 10 it proves that nine failures have
         // logged nothing.
         EXPECT_TRUE(log.messagesStartingWith(givenUp).empty()) << "before attempt " << attempt;
         StartThresholdStateWriter();
         StopThresholdStateWriter();
      }
      EXPECT_EQ(log.messagesStartingWith(givenUp).size(), 1u) << log.dump();
   }
   // One more pass now that the database would accept the write: the severity must stay 0, which
   // shows the abandoned event is no longer pending.
   StartThresholdStateWriter();
   StopThresholdStateWriter();
   EXPECT_EQ(QueryValue((L"SELECT current_severity" + refusedRow).c_str()), L"0");
   EXPECT_EQ(QueryValue((L"SELECT last_event_message" + writtenRow).c_str()), L"written");
}

TEST_F(ThresholdTest, ADisabledThresholdRearmsAtOnceAndThenStaysInactive)
{
   auto item = makeItem(DCI_DATA_TYPE_INT32);
   Threshold threshold(item.get());
   threshold.setFunction(F_LAST, OP_GT, L"10");
   // Five clearing samples would normally be needed, so a deactivation on the first check after
   // disabling shows that the count is bypassed.
   threshold.setSampleCounts(1, 5);
   ValueRun run(1);
   ASSERT_EQ(run.check(threshold, *item, L"11"), R::ACTIVATED);
   threshold.setDisabled(true);
   // 11 still matches the condition, so only the disabling can explain this result.
   EXPECT_EQ(run.check(threshold, *item, L"11"), R::DEACTIVATED);
   EXPECT_EQ(run.check(threshold, *item, L"11"), R::ALREADY_INACTIVE);
}

TEST_F(ThresholdTest, AChangedValueOfAnActiveThresholdCountsAsAnActivation)
{
   auto item = makeItem(DCI_DATA_TYPE_INT32);
   Threshold threshold(item.get());
   threshold.setFunction(F_LAST, OP_GT, L"10");
   threshold.setRegenerateOnValueChange(true);
   ValueRun run(1);
   EXPECT_EQ(run.check(threshold, *item, L"11"), R::ACTIVATED);
   // An equal value is no change; regeneration needs one that differs from the last checked value
   // stored by ValueRun.
   EXPECT_EQ(run.check(threshold, *item, L"11"), R::ALREADY_ACTIVE);
   EXPECT_EQ(run.check(threshold, *item, L"12"), R::VALUE_CHANGED);
}

TEST_F(ThresholdTest, ScriptsDecideTheMatchAndMayReportTheValues)
{
   // A script gets the value as $1 and the threshold value as $2, here 15 and 10. In a hash map
   // "match" decides, and without it there is no match; "currentValue" replaces the function
   // value. A script that fails or does not compile counts as no match and leaves 15.
   struct Case
   {
      const char *name;
      const wchar_t *script;
      R result;
      const wchar_t *functionValue;
   } cases[] = {
       {"truth of the result", L"return int64($1) > int64($2);", R::ACTIVATED, L"15"},
       {"a hash map with values", L"m = {\"match\": true, \"currentValue\": \"42\"}; return m;", R::ACTIVATED, L"42"},
       {"a hash map without match", L"m = {\"currentValue\": \"1\"}; return m;", R::ALREADY_INACTIVE, L"1"},
       {"a script that fails", L"a = [1]; a.append(); return true;", R::ALREADY_INACTIVE, L"15"},
       {"a script that does not compile", L"return (;", R::ALREADY_INACTIVE, L"15"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      auto item = makeItem(DCI_DATA_TYPE_INT32);
      Threshold threshold(item.get());
      // The operation and value alone, 15 equal to 10, would not match, so an activation can come
      // only from the script.
      threshold.setFunction(F_SCRIPT, OP_EQ, L"10");
      threshold.setScript(c.script);
      ValueRun run(1);
      EXPECT_EQ(run.check(threshold, *item, L"15"), c.result);
      EXPECT_STREQ(run.functionValue().getString(), c.functionValue);
   }
}

TEST_F(ThresholdTest, TextualDefinitions)
{
   auto item = makeItem(DCI_DATA_TYPE_INT32);
   // The rearm part appears when the clearing count is not 1, as with 3 here. Error and script
   // definitions name no operation or value, and their text ends in a space.
   struct Case
   {
      int function;
      int operation;
      uint32_t samples;
      int32_t clearSamples;
      const wchar_t *text;
   } cases[] = {{F_AVERAGE, OP_GT, 5, 3, L"average(5) > 80 [rearm: 3]"},
                {F_ERROR, OP_EQ, 3, 1, L"error(3) "},
                {F_SCRIPT, OP_EQ, 1, 1, L"script(1) "},
                {F_ABS_DEVIATION, OP_INOTLIKE, 2, 1, L"abs-deviation(2) ICASE NOT LIKE 80"}};
   for (const Case &c : cases)
   {
      Threshold threshold(item.get());
      threshold.setFunction(c.function, c.operation, L"80");
      threshold.setSampleCounts(c.samples, c.clearSamples);
      EXPECT_EQ(std::wstring(threshold.getTextualDefinition().cstr()), c.text);
   }
}

TEST_F(ThresholdTest, DefinitionsCompareByValueInTheDataType)
{
   auto item = makeItem(DCI_DATA_TYPE_INT32);
   Threshold a(item.get()), b(item.get());
   a.setFunction(F_LAST, OP_GT, L"10");
   // 0xA is read as 10 in the item's integer type, so two spellings of one number are the same
   // definition.
   b.setFunction(F_LAST, OP_GT, L"0xA");
   EXPECT_TRUE(a.equals(b));
   b.setFunction(F_LAST, OP_GT, L"%{x}");
   EXPECT_FALSE(a.equals(b));
   b.setFunction(F_LAST, OP_GT, L"10");
   // The script counts in the comparison even though F_LAST does not run it.
   b.setScript(L"return true;");
   EXPECT_FALSE(a.equals(b));
}

// A value checked on the item while a copy ran a script (a push beside a
// poll): the copy's older state must not overwrite it.
TEST_F(ThresholdTest, ACopyReconcilesOnlyWhileTheThresholdWasNotCheckedMeanwhile)
{
   auto item = makeItem(DCI_DATA_TYPE_INT32);
   Threshold live(item.get());
   live.setFunction(F_LAST, OP_GT, L"10");
   live.setSampleCounts(2, 1);
   ValueRun run(1);

   // The copy takes the state along with the definition, so a check on it continues from where the
   // live threshold stands.
   Threshold copy(live, true);
   run.check(copy, *item, L"11");
   // The live threshold was not checked since the copy was made, so it takes over the copy's match
   // count of 1.
   ASSERT_TRUE(live.reconcile(copy));
   EXPECT_EQ(live.getMatchCount(), 1);

   // Copied at match count 1; from here on both are checked separately, the copy with a clearing 1
   // and the live one with a matching 12.
   Threshold older(live, true);
   run.check(older, *item, L"1");
   // Activates on one more sample because the match taken from the first copy counts: 1 + 1
   // reaches the 2 needed.
   ASSERT_EQ(run.check(live, *item, L"12"), R::ACTIVATED);
   // Accepting this copy would undo the activation just made, so the refusal must leave state and
   // count untouched.
   EXPECT_FALSE(live.reconcile(older));
   EXPECT_TRUE(live.isReached());
   EXPECT_EQ(live.getMatchCount(), 2);
}

TEST_F(ThresholdTest, MessagesCarryTheElementAndTheItemsListExpandsMacros)
{
   auto item = makeItem(DCI_DATA_TYPE_STRING);
   auto threshold = new Threshold(item.get());
   threshold->setId(77);
   threshold->setFunction(F_LAST, OP_NE, L"%n");
   threshold->setSampleCounts(2, 4);
   threshold->setScript(L"return true;");
   // The item takes the threshold into its list; the pointer stays usable below while the item
   // lives.
   item->addThreshold(threshold);

   OVCPMessage plain(0, 0);
   // Fields are offsets from the base: the identifier at 0, operation at 4, samples at 5, script
   // at 6, value at 8 and clearing samples at 14. The value goes out as written, with its macro
   // unexpanded.
   threshold->fillMessage(&plain, 1000);
   EXPECT_EQ(plain.getFieldAsUInt32(1000), 77u);
   EXPECT_EQ(plain.getFieldAsInt16(1004), OP_NE);
   EXPECT_EQ(plain.getFieldAsInt32(1005), 2);
   EXPECT_EQ(Text(plain, 1006), L"return true;");
   EXPECT_EQ(Text(plain, 1008), L"%n");
   EXPECT_EQ(plain.getFieldAsInt32(1014), 4);

   OVCPMessage list(0, 0);
   item->fillMessageWithThresholds(&list);
   EXPECT_EQ(list.getFieldAsUInt32(VID_NUM_THRESHOLDS), 1u);
   EXPECT_EQ(list.getFieldAsUInt32(VID_LIST_BASE_2), 77u);
   // The same field in the item's list, but here %n has become the name of the item's node.
   EXPECT_EQ(Text(list, VID_LIST_BASE_2 + 8), L"host");
}

TEST_F(ThresholdTest, AClientChangesTheDefinitionButNeitherIdentityNorState)
{
   auto item = makeItem(DCI_DATA_TYPE_INT32);
   Threshold threshold(item.get());
   threshold.setId(78);
   threshold.setFunction(F_LAST, OP_GT, L"10");
   ValueRun run(1);
   ASSERT_EQ(run.check(threshold, *item, L"11"), R::ACTIVATED);

   OVCPMessage msg(0, 0);
   const uint32_t base = VID_LIST_BASE_2;
   // A foreign identifier, which the update must ignore: the threshold stays 78.
   msg.setField(base, static_cast<uint32_t>(999));
   msg.setField(base + 1, static_cast<uint32_t>(4300));
   msg.setField(base + 2, static_cast<uint32_t>(4301));
   msg.setField(base + 3, static_cast<uint16_t>(F_AVERAGE));
   // OP_LE shows as "<" in the textual definition below, so it is a strict comparison despite its
   // name.
   msg.setField(base + 4, static_cast<uint16_t>(OP_LE));
   msg.setField(base + 5, static_cast<int32_t>(3));
   msg.setField(base + 6, L" return false; ");
   msg.setField(base + 7, static_cast<int32_t>(120));
   // K multiplies by 1000, so the value reads as 2000; the binary form is Ki, with which 2Ki is
   // 2048.
   msg.setField(base + 8, L"2K");
   msg.setField(base + 9, true);
   // A zero count must not survive the update; the threshold ends with 1 clearing sample. Note
   // that fillMessage() sends its clearing count at offset 14, a field this message does not have.
   msg.setField(base + 10, static_cast<int32_t>(0));
   msg.setField(base + 11, true);
   threshold.updateFromMessage(msg, base);

   EXPECT_EQ(threshold.getId(), 78u);
   // The new definition, an average below 2000, is not evaluated by the update; the activation by
   // 11 stands until a later check.
   EXPECT_TRUE(threshold.isReached());
   EXPECT_EQ(threshold.getEventCode(), 4300u);
   EXPECT_EQ(threshold.getRearmEventCode(), 4301u);
   EXPECT_EQ(std::wstring(threshold.getTextualDefinition().cstr()), L"average(3) < 2K");
   EXPECT_EQ(threshold.getValue().getInt32(), 2000);
   EXPECT_TRUE(threshold.hasScript());
   EXPECT_EQ(threshold.getRepeatInterval(), 120);
   EXPECT_TRUE(threshold.isDisabled());
   EXPECT_EQ(threshold.getDeactivationSampleCount(), 1);
}

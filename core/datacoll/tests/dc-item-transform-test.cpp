// Transformation of raw values: delta rules by data type and method as a
// table, counter wraps and resets, plain conversions, a script multiplying
// by 8, the collection error markers, failing and aborted scripts with their
// rate-limited reports, and the script test clients run.
#include "abort-function.h"
#include "dc-test-fixture.h"
#include "kernel/config-internal.h"
#include "log-capture.h"

#include <ovcore-datacoll-info.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-script-env-server.h>

#include <ovsl-errors.h>

#include <cmath>

namespace
{
// Feeds raw values as new-value processing does: each accepted raw value
// becomes the base of the next delta.
class TransformItem : public DCItem
{
 public:
   TransformItem(int dataType, int deltaMethod, const std::shared_ptr<DataCollectionOwner> &owner)
       : DCItem(700, L"Net.Interface.BytesIn(1)", DCI_ORIGIN_AGENT, dataType, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr,
                owner, L"Inbound traffic")
   {
      setDeltaCalculation(deltaMethod);
   }

   // Takes the item's mutex because it calls transform() and touches the stored base value. The
   // elapsed time is passed in, so the fixed timestamp of the value has no part in a rate.
   DataCollectionError feed(const wchar_t *raw, int64_t elapsedMs, ItemValue *result = nullptr)
   {
      LockGuardT<LightRecursiveMutex> lock(m_mutex);
      ItemValue value(raw, Timestamp::fromMilliseconds(1000000), false);
      // transform() rewrites its argument in place, so the raw value is copied first; otherwise
      // the next delta would start from a transformed value.
      ItemValue rawValue = value;
      DataCollectionError rc = transform(&value, elapsedMs);
      if (rc == DCE_SUCCESS)
         m_prevRawValue = rawValue;
      // Copied out on failure too, so callers look at the return code before they use the result.
      if (result != nullptr)
         *result = value;
      return rc;
   }

   // Stands in for the delta of an earlier poll, against which a counter that goes back is judged,
   // so a case can choose it freely.
   void setPrevDelta(uint64_t delta)
   {
      LockGuardT<LightRecursiveMutex> lock(m_mutex);
      m_prevDeltaValue = delta;
   }

   // Moves the last report back by that many seconds.
   void rewindLastReport(int64_t seconds)
   {
      LockGuardT<LightRecursiveMutex> lock(m_mutex);
      m_lastScriptErrorReport -= seconds;
   }
};

class TransformTest : public DataCollectionTest
{
 protected:
   // No database: the report interval comes from the configuration cache.
   void SetUp() override
   {
      DataCollectionTest::SetUp();
      // One day in seconds. The reporting test moves the last report back by 86401 seconds, just
      // past this interval.
      ConfigCache().store(L"DataCollection.ScriptErrorReportInterval", L"86400");
   }

   std::shared_ptr<TransformItem> makeTransformItem(int dataType, int deltaMethod = DCM_ORIGINAL_VALUE)
   {
      return std::make_shared<TransformItem>(dataType, deltaMethod, node);
   }

   EventRecorder events;
};

// One row of the delta table: "prev" is fed first to set the base, then "value" with the elapsed
// time, and the second result is compared with "expected".
struct DeltaCase
{
   const char *label;
   int dataType;
   int method;
   const wchar_t *prev;
   const wchar_t *value;
   int64_t elapsedMs;
   double expected;
};
} // namespace

TEST_F(TransformTest, DeltaRulesFollowTheDataTypeAndMethod)
{
   // Integer deltas wrap at the width of the type: 5 - 10 gives 4294967291 as uint32, and int32
   // from its minimum to its maximum gives -1. Strings give 1 for a change and 0 otherwise,
   // whatever the method. Elapsed time is cut to whole units, so 2500 ms counts as 2 seconds and 5
   // / 2 is 2.5, and 150000 ms counts as two minutes and 300 / 2 is 150. Less than one unit, or an
   // unknown time of 0, leaves the delta undivided.
   DeltaCase cases[] = {
       {"uint32 simple wraps", DCI_DATA_TYPE_UINT32, DCM_SIMPLE, L"10", L"5", 0, 4294967291.0},
       {"int32 simple", DCI_DATA_TYPE_INT32, DCM_SIMPLE, L"5", L"3", 0, -2},
       {"int32 simple wraps", DCI_DATA_TYPE_INT32, DCM_SIMPLE, L"-2147483648", L"2147483647", 0, -1},
       {"int64 simple", DCI_DATA_TYPE_INT64, DCM_SIMPLE, L"10000000000", L"4", 0, -9999999996.0},
       {"uint64 simple", DCI_DATA_TYPE_UINT64, DCM_SIMPLE, L"7", L"10000000007", 0, 10000000000.0},
       {"float simple", DCI_DATA_TYPE_FLOAT, DCM_SIMPLE, L"1.5", L"4", 0, 2.5},
       {"string unchanged", DCI_DATA_TYPE_STRING, DCM_SIMPLE, L"up", L"up", 0, 0},
       {"string changed", DCI_DATA_TYPE_STRING, DCM_SIMPLE, L"up", L"down", 0, 1},
       {"string changed, per second", DCI_DATA_TYPE_STRING, DCM_AVERAGE_PER_SECOND, L"up", L"down", 5000, 1},
       {"per second under a second", DCI_DATA_TYPE_UINT32, DCM_AVERAGE_PER_SECOND, L"0", L"10", 500, 10},
       {"per second over 2.5 s", DCI_DATA_TYPE_FLOAT, DCM_AVERAGE_PER_SECOND, L"0", L"5", 2500, 2.5},
       {"per second back to int32", DCI_DATA_TYPE_INT32, DCM_AVERAGE_PER_SECOND, L"0", L"5", 2000, 2},
       {"per second, unknown time", DCI_DATA_TYPE_INT64, DCM_AVERAGE_PER_SECOND, L"0", L"5", 0, 5},
       {"per minute under a minute", DCI_DATA_TYPE_FLOAT, DCM_AVERAGE_PER_MINUTE, L"0", L"30", 59000, 30},
       {"per minute over two", DCI_DATA_TYPE_FLOAT, DCM_AVERAGE_PER_MINUTE, L"0", L"300", 150000, 150},
       {"no delta", DCI_DATA_TYPE_INT32, DCM_ORIGINAL_VALUE, L"10", L"5", 0, 5},
   };
   for (const DeltaCase &c : cases)
   {
      // A new item per row, so no base value or earlier delta carries over between rows.
      auto item = makeTransformItem(c.dataType, c.method);
      ASSERT_EQ(item->feed(c.prev, 0), DCE_SUCCESS) << c.label;
      ItemValue result;
      ASSERT_EQ(item->feed(c.value, c.elapsedMs, &result), DCE_SUCCESS) << c.label;
      EXPECT_DOUBLE_EQ(result.getDouble(), c.expected) << c.label;
   }

   // The fraction has to go from the text as well as from the number: 7 over 2 seconds is 3.5 and
   // the item's text reads "3".
   auto perSecondInt = makeTransformItem(DCI_DATA_TYPE_INT32, DCM_AVERAGE_PER_SECOND);
   perSecondInt->feed(L"0", 0);
   ItemValue truncated;
   perSecondInt->feed(L"7", 2000, &truncated);
   EXPECT_STREQ(truncated.getString(), L"3");
}

TEST_F(TransformTest, CountersThatGoBackByMoreThanTheLastDeltaWereReset)
{
   // A counter that goes back is taken as a wrap when the wrapped delta is no larger than the last
   // one. From 4294967290 to 6 the delta is 12, accepted with a last delta of 20 and also of
   // exactly 12. From 10 to 5 it is 4294967291, far above 3, so the value is refused as a reset. A
   // rising counter is not held to this: 15 passes with a last delta of 0.
   struct Case
   {
      const char *label;
      int dataType;
      int method;
      const wchar_t *prev;
      uint64_t prevDelta;
      const wchar_t *value;
      DataCollectionError rc;
      double expected;
   } cases[] = {
       {"counter32 rises", DCI_DATA_TYPE_COUNTER32, DCM_SIMPLE, L"10", 0, L"25", DCE_SUCCESS, 15},
       {"counter32 reset", DCI_DATA_TYPE_COUNTER32, DCM_SIMPLE, L"10", 3, L"5", DCE_COLLECTION_ERROR, 0},
       {"counter32 wraps", DCI_DATA_TYPE_COUNTER32, DCM_SIMPLE, L"4294967290", 20, L"6", DCE_SUCCESS, 12},
       {"counter32 wraps by the last delta", DCI_DATA_TYPE_COUNTER32, DCM_AVERAGE_PER_SECOND, L"4294967290", 12, L"6", DCE_SUCCESS, 12},
       {"counter64 wraps", DCI_DATA_TYPE_COUNTER64, DCM_AVERAGE_PER_SECOND, L"18446744073709551610", 100, L"10", DCE_SUCCESS, 16},
       {"counter64 reset", DCI_DATA_TYPE_COUNTER64, DCM_AVERAGE_PER_MINUTE, L"5000", 10, L"100", DCE_COLLECTION_ERROR, 0},
       {"after a restart a counter going back is refused", DCI_DATA_TYPE_COUNTER64, DCM_SIMPLE, L"5", 0, L"4", DCE_COLLECTION_ERROR, 0},
   };
   for (const Case &c : cases)
   {
      auto item = makeTransformItem(c.dataType, c.method);
      ASSERT_EQ(item->feed(c.prev, 0), DCE_SUCCESS) << c.label;
      // Set after the base value is in, directly before the value under test, so the row's own
      // number is what the counter is judged against.
      item->setPrevDelta(c.prevDelta);
      ItemValue result;
      ASSERT_EQ(item->feed(c.value, 1000, &result), c.rc) << c.label;
      // A refused value has no result to compare; the 0 in those rows just fills the column.
      if (c.rc == DCE_SUCCESS)
      {
         EXPECT_DOUBLE_EQ(result.getDouble(), c.expected) << c.label;
      }
   }

   // A refused value is the base of the next one.
   LogCapture log;
   auto counter = makeTransformItem(DCI_DATA_TYPE_COUNTER32, DCM_AVERAGE_PER_SECOND);
   counter->feed(L"10", 0);
   counter->setPrevDelta(3);
   EXPECT_EQ(counter->feed(L"5", 1000), DCE_COLLECTION_ERROR);
   ItemValue next;
   // 8 - 5 gives 3, so the refused 5 has become the base. feed() stores a base on success alone,
   // which means transform() itself moved it when it refused the value.
   EXPECT_EQ(counter->feed(L"8", 1000, &next), DCE_SUCCESS);
   EXPECT_DOUBLE_EQ(next.getDouble(), 3);
   // The message quotes the delta after wrapping, 5 - 10 as 4294967291, next to the last delta it
   // was judged against.
   EXPECT_TRUE(log.contains(L"32-bit counter reset or rollover detected; DCI=\"Inbound traffic\" [700]; node=\"host\" [" +
                            std::to_wstring(node->getId()) + L"]; new value=5 old value=10 delta=4294967291 prev delta=3"));
}

TEST_F(TransformTest, PlainConversionsRewriteOnlyWhereTheSourceTypeAllows)
{
   // Text is rewritten only if the source type could hold something the target cannot show. "3.7"
   // loses its fraction and "-1" becomes 4294967295 as uint32, but "0012" from an int32 keeps its
   // zeros on the way to int64. "2.50" is shortened when it comes from a string and left alone
   // when the source is an integer or the target a string.
   struct Case
   {
      const wchar_t *text;
      int target;
      int source;
      const wchar_t *expected;
   } cases[] = {
       {L"3.7", DCI_DATA_TYPE_INT32, DCI_DATA_TYPE_FLOAT, L"3"},
       {L"-1", DCI_DATA_TYPE_UINT32, DCI_DATA_TYPE_INT32, L"4294967295"},
       {L"3.7", DCI_DATA_TYPE_INT64, DCI_DATA_TYPE_STRING, L"3"},
       {L"0012", DCI_DATA_TYPE_INT64, DCI_DATA_TYPE_INT32, L"0012"},
       {L"12", DCI_DATA_TYPE_COUNTER64, DCI_DATA_TYPE_STRING, L"12"},
       {L"2.50", DCI_DATA_TYPE_FLOAT, DCI_DATA_TYPE_STRING, L"2.5"},
       {L"2.50", DCI_DATA_TYPE_FLOAT, DCI_DATA_TYPE_INT32, L"2.50"},
       {L"2.50", DCI_DATA_TYPE_STRING, DCI_DATA_TYPE_FLOAT, L"2.50"},
   };
   for (const Case &c : cases)
   {
      ItemValue value(c.text, Timestamp(), false);
      ConvertItemValueToType(&value, c.target, c.source);
      EXPECT_STREQ(value.getString(), c.expected) << c.target << " " << c.source;
   }

   // The same conversion inside an item: without a script, the raw type is the source and the
   // transformed type the target.
   auto toFloat = makeTransformItem(DCI_DATA_TYPE_STRING);
   toFloat->setTransformedDataType(DCI_DATA_TYPE_FLOAT);
   ItemValue result;
   ASSERT_EQ(toFloat->feed(L"2.50", 0, &result), DCE_SUCCESS);
   EXPECT_STREQ(result.getString(), L"2.5");
}

TEST_F(TransformTest, AScriptMultipliesTheValueByEight)
{
   // DCI_DATA_TYPE_NULL means no separate transformed type, so the result takes the form of the
   // item's own type. A float result keeps a decimal, as in "20.0", and a counter with a float
   // transformed type gives "8000.0" rather than "8000".
   struct Case
   {
      int dataType;
      int transformedType;
      const wchar_t *raw;
      const wchar_t *expected;
   } cases[] = {
       {DCI_DATA_TYPE_FLOAT, DCI_DATA_TYPE_NULL, L"2.5", L"20.0"},
       {DCI_DATA_TYPE_INT32, DCI_DATA_TYPE_NULL, L"5", L"40"},
       {DCI_DATA_TYPE_COUNTER64, DCI_DATA_TYPE_FLOAT, L"1000", L"8000.0"},
       {DCI_DATA_TYPE_STRING, DCI_DATA_TYPE_NULL, L"3", L"24"},
   };
   for (const Case &c : cases)
   {
      auto item = makeTransformItem(c.dataType);
      item->setTransformedDataType(c.transformedType);
      item->setTransformationScript(L"return $1 * 8;");
      ItemValue result;
      ASSERT_EQ(item->feed(c.raw, 0, &result), DCE_SUCCESS) << c.raw;
      EXPECT_STREQ(result.getString(), c.expected) << c.raw;
   }

   // The delta comes before the script: (600 - 100) over 2 seconds is 250, and the script makes it
   // 2000. The other order would scale the raw counter first.
   auto delta = makeTransformItem(DCI_DATA_TYPE_COUNTER32, DCM_AVERAGE_PER_SECOND);
   delta->setTransformationScript(L"return $1 * 8;");
   delta->feed(L"100", 0);
   ItemValue bitsPerSecond;
   ASSERT_EQ(delta->feed(L"600", 2000, &bitsPerSecond), DCE_SUCCESS);
   EXPECT_DOUBLE_EQ(bitsPerSecond.getDouble(), 2000);

   // A script that returns nothing leaves the value as the delta step made it, here 10 - 4.
   auto passThrough = makeTransformItem(DCI_DATA_TYPE_INT32, DCM_SIMPLE);
   passThrough->setTransformationScript(L"return;");
   passThrough->feed(L"4", 0);
   ItemValue unchanged;
   ASSERT_EQ(passThrough->feed(L"10", 0, &unchanged), DCE_SUCCESS);
   EXPECT_STREQ(unchanged.getString(), L"6");
}

TEST_F(TransformTest, ScriptMarkersReportTheirCollectionError)
{
   // A script reports an error by returning a marker constant. The last row shows that a marker
   // may also depend on the value, as 42 is above 10.
   struct Case
   {
      const wchar_t *script;
      DataCollectionError rc;
   } cases[] = {
       {L"return DataCollection::ERROR;", DCE_COLLECTION_ERROR},
       {L"return DataCollection::INVALID_DATA;", DCE_INVALID_DATA},
       {L"return DataCollection::NO_SUCH_INSTANCE;", DCE_NO_SUCH_INSTANCE},
       {L"return DataCollection::NOT_SUPPORTED;", DCE_NOT_SUPPORTED},
       {L"return ($1 > 10) ? DataCollection::INVALID_DATA : $1;", DCE_INVALID_DATA},
   };
   for (const Case &c : cases)
   {
      auto item = makeTransformItem(DCI_DATA_TYPE_INT32);
      item->setTransformationScript(c.script);
      // Needed because a script that does not compile makes feed() return DCE_COLLECTION_ERROR
      // too, and the first row would then pass without its marker having been seen.
      ASSERT_NE(item->getCompiledTransformationScript(), nullptr) << std::wstring(c.script);
      EXPECT_EQ(item->feed(L"42", 0), c.rc) << std::wstring(c.script);
   }
   // Returning a marker is a normal result of a script, not a failure of it, so no error event is
   // posted.
   EXPECT_TRUE(events.events().empty());
   // A GUID that is not a marker maps to success, so a script may return an ordinary GUID as its
   // value.
   EXPECT_EQ(MapScriptErrorGuid(uuid::generate()), DCE_SUCCESS);
}

TEST_F(TransformTest, AFailingScriptIsReportedOncePerInterval)
{
   LogCapture log;
   auto item = makeTransformItem(DCI_DATA_TYPE_INT32);
   // The unknown function is found out when the script runs, not when it is set, so the failures
   // come from feed().
   item->setTransformationScript(L"return noSuchFunction($1);");
   ASSERT_EQ(item->feed(L"1", 0), DCE_COLLECTION_ERROR);
   ASSERT_EQ(item->feed(L"2", 0), DCE_COLLECTION_ERROR);

   std::vector<PostedEvent> posted = events.events();
   // Both values are refused, but the second falls within the report interval and adds neither an
   // event nor a log line.
   ASSERT_EQ(posted.size(), 1u);
   EXPECT_EQ(posted[0].code, 33u);
   EXPECT_EQ(posted[0].parameterValues[0], String::format(L"DCI::host::%u::TransformationScript", item->getId()));
   String expected = String::format(L"Failed to execute transformation script for object host [%u] DCI Net.Interface.BytesIn(1) [700] (",
                                    node->getId());
   EXPECT_EQ(log.count(expected.cstr()), 1u);
   EXPECT_NE(item->getLastScriptErrorReport(), 0);

   // Lets the interval pass without waiting. One second more than 86400 is enough for the next
   // failure to be reported again.
   item->rewindLastReport(86401);
   ASSERT_EQ(item->feed(L"3", 0), DCE_COLLECTION_ERROR);
   EXPECT_EQ(events.events().size(), 2u);
}

TEST_F(TransformTest, AnUncompiledScriptRefusesEveryValue)
{
   auto item = makeTransformItem(DCI_DATA_TYPE_INT32);
   item->setTransformationScript(L"return (;");
   // Setting the broken script may post an event itself, so the count is taken afterwards; what
   // matters is that refusing a value adds none.
   size_t compileReports = events.events().size();
   EXPECT_EQ(item->feed(L"1", 0), DCE_COLLECTION_ERROR);
   EXPECT_EQ(events.events().size(), compileReports);

   // A computed item is treated differently: its value passes although the script did not compile.
   auto computed = makeTransformItem(DCI_DATA_TYPE_INT32);
   computed->setOrigin(DCI_ORIGIN_COMPUTED);
   computed->setTransformationScript(L"return (;");
   EXPECT_EQ(computed->feed(L"1", 0), DCE_SUCCESS);
}

TEST_F(TransformTest, AnAbortedScriptIsLoggedWithoutAReport)
{
   // The hook adds abortRun() to the script environment. It is in place before the item is made,
   // so it is there both when the script is compiled and when it runs.
   OVMODULE *module = g_moduleList.addPlaceholder();
   module->pfOVSLServerEnvConfig = AddAbortFunction;
   LogCapture log;
   auto item = makeTransformItem(DCI_DATA_TYPE_INT32);
   item->setTransformationScript(L"abortRun(); return $1;");
   // Rules out a compile failure, which would return the same error code as the aborted run below.
   ASSERT_NE(item->getCompiledTransformationScript(), nullptr);
   EXPECT_EQ(item->feed(L"1", 0), DCE_COLLECTION_ERROR);
   // The module list is global, so the placeholder is removed once the script has run and does not
   // reach later tests.
   g_moduleList.clear();

   EXPECT_TRUE(events.events().empty());
   // Still 0, so an abort does not start the report interval and cannot hold back the report of a
   // real failure that follows.
   EXPECT_EQ(item->getLastScriptErrorReport(), 0);
   EXPECT_TRUE(log.contains(String::format(L"Transformation script for DCI \"Inbound traffic\" [700] on node host [%d] aborted", node->getId())
                                .cstr()));
}

TEST_F(TransformTest, ClientsTestScriptsWithoutDeltaOrMarkers)
{
   auto item = makeTransformItem(DCI_DATA_TYPE_INT32);
   // The result is shown as text for whatever type the script returns, and a missing one as
   // "(null)". A marker is shown as its GUID and counts as success, not as a collection error. The
   // middle rows check that the node, the cluster flag and the item's descriptor are there for the
   // script.
   struct Case
   {
      const wchar_t *script;
      bool success;
      const wchar_t *text;
   } cases[] = {
       {L"return $1 * 8;", true, L"24"},
       {L"return [1, 2];", true, L"(array)"},
       {L"return;", true, L"(null)"},
       {L"return ($node != null) ? \"node\" : \"none\";", true, L"node"},
       {L"return $isCluster ? \"cluster\" : \"single\";", true, L"single"},
       {L"return $dci.name;", true, L"Net.Interface.BytesIn(1)"},
       {L"return DataCollection::ERROR;", true, L"8c640b20-ee7d-4a5b-9e34-eebbf868302a"},
   };
   for (const Case &c : cases)
   {
      wchar_t buffer[64];
      // A static call that works from the node and a descriptor, so it needs no item state such as
      // a base value. That is why 3 times 8 gives 24 without a delta.
      EXPECT_EQ(DCItem::testTransformation(node, item->createDescriptor(), c.script, L"3", buffer, 64, nullptr), c.success)
          << std::wstring(c.script);
      EXPECT_STREQ(buffer, c.text) << std::wstring(c.script);
   }

   // Deliberately short: the compile error must still leave some text in a buffer of 8 characters.
   // The descriptor is null here, so a script can be tested without an item.
   wchar_t error[8];
   EXPECT_FALSE(DCItem::testTransformation(node, nullptr, L"return (;", L"3", error, 8, nullptr));
   EXPECT_GT(wcslen(error), 0u);
   // A failure while running fills the same buffer as a compile failure, so a client reads the
   // reason from one place.
   wchar_t runError[128];
   EXPECT_FALSE(DCItem::testTransformation(node, nullptr, L"return noSuchFunction($1);", L"3", runError, 128, nullptr));
   EXPECT_GT(wcslen(runError), 0u);
}

TEST_F(TransformTest, ARefusedValueCountsAsACollectionErrorWithoutChangingTheStatus)
{
   auto item = makeTransformItem(DCI_DATA_TYPE_INT32);
   item->setStatus(ITEM_STATUS_ACTIVE, false, false);
   item->setTransformationScript(L"return DataCollection::NOT_SUPPORTED;");
   // feed() merely returns the error; it is processNewError that counts it and remembers the last
   // code, hence the count of 2 after two rounds.
   for (int i = 0; i < 2; i++)
      item->processNewError(item->feed(L"1", 0), Timestamp::now());
   EXPECT_EQ(item->getErrorCount(), 2u);
   EXPECT_EQ(item->getLastCollectionError(), DCE_NOT_SUPPORTED);
   // Even DCE_NOT_SUPPORTED from a script leaves the item active; the code shows up as the last
   // collection error and nowhere else.
   EXPECT_EQ(item->getStatus(), ITEM_STATUS_ACTIVE);
   item->processNewError(DCE_COMM_ERROR, Timestamp::now());
   EXPECT_EQ(item->getLastCollectionError(), DCE_COMM_ERROR);
}

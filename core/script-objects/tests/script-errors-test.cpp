// The script error reporter on a database made by the creation script: what
// one report logs and posts, the limit of a period, reporting again after
// the period ends, and an exact count under concurrent reports.
#include "log-capture.h"
#include "netobj-test-object.h"

#include <ovcore-events-codes.h>
#include <ovcore-events-event.h>
#include <ovcore-events-builder.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects.h>
#include <ovcore-script-objects-vm.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The fixture sets this id in g_dwMgmtNode and registers an object under it, so the tests can
// check that events name it as their source.
constexpr uint32_t SERVER_NODE_ID = 4200;
// Counting this prefix counts logged reports whatever object, context or script name follows the
// parenthesis.
constexpr wchar_t ERROR_LINE[] = L"Script error (";
constexpr wchar_t LIMIT_LINE[] = L"Too many script errors - script error reporting temporarily disabled";

// Empties the event queue into owning pointers, in posting order. A call that ignores the result
// is a plain flush, since the returned vector deletes its events at once.
std::vector<std::unique_ptr<Event>> TakeQueued()
{
   std::vector<std::unique_ptr<Event>> events;
   for (Event *event = g_eventQueue.get(); event != nullptr; event = g_eventQueue.get())
      events.emplace_back(event);
   return events;
}

size_t CountCode(const std::vector<std::unique_ptr<Event>> &events, uint32_t code)
{
   size_t count = 0;
   for (const std::unique_ptr<Event> &event : events)
      count += (event->getCode() == code) ? 1 : 0;
   return count;
}

class ScriptErrors : public testing::Test
{
 protected:
   // The report limit and the event queue are process-wide, so both are cleared here. Otherwise
   // reports from an earlier test would use up part of this test's period or appear among its
   // events.
   void SetUp() override
   {
      g_dwMgmtNode = SERVER_NODE_ID;
      g_idxObjectById.put(SERVER_NODE_ID, std::make_shared<TestObject>(SERVER_NODE_ID, L"server"));
      ResetScriptErrorCounter();
      TakeQueued();
   }
   void TearDown() override
   {
      ResetScriptErrorCounter();
      TakeQueued();
      g_idxObjectById.clear();
      g_dwMgmtNode = 0;
   }
};
} // namespace

TEST_F(ScriptErrors, AReportLogsAndPostsTheErrorWithAndWithoutObject)
{
   TestObject object(4201, L"router");
   LogCapture log;
   // The script name is a format with arguments: "Test::%ls::%d" with "filter" and 3 must come out
   // as "Test::filter::3" in both the log line and the event.
   ReportScriptError(L"Unit test", &object, 77, L"boom", L"Test::%ls::%d", L"filter", 3);
   ReportScriptError(L"Unit test", nullptr, 0, L"bang", L"Test::loose");

   EXPECT_EQ(log.count(L"Script error (object=router objectId=4201 dciId=77 context=Unit test name=Test::filter::3): boom"), 1u)
       << log.dump();
   EXPECT_EQ(log.count(L"Script error (object=NONE objectId=0 dciId=0 context=Unit test name=Test::loose): bang"), 1u) << log.dump();
   std::vector<std::unique_ptr<Event>> events = TakeQueued();
   // Fatal on purpose, because the loop below indexes expected[] by event number and that array
   // has two entries.
   ASSERT_EQ(events.size(), 2u);
   struct
   {
      uint32_t dciId;
      const wchar_t *values[5];
   } expected[] = {{77, {L"Test::filter::3", L"boom", L"77", L"4201", L"Unit test"}}, {0, {L"Test::loose", L"bang", L"0", L"0", L"Unit test"}}};
   // Parameters are compared by position as well as by name, so changing their order in the
   // reporter fails this test.
   const wchar_t *names[] = {L"scriptName", L"errorText", L"dciId", L"objectId", L"context"};
   for (size_t e = 0; e < events.size(); e++)
   {
      const Event &event = *events[e];
      EXPECT_EQ(event.getCode(), static_cast<uint32_t>(SYS_SCRIPT_ERROR));
      EXPECT_EQ(event.getSourceId(), SERVER_NODE_ID);
      EXPECT_EQ(event.getDciId(), expected[e].dciId);
      // Stops before the inner loop would ask for a parameter that is not there.
      ASSERT_EQ(event.getParameters().size(), 5);
      for (int i = 0; i < 5; i++)
      {
         EXPECT_STREQ(event.getParameters().getName(i), names[i]);
         EXPECT_STREQ(event.getParameters().getValue(i), expected[e].values[i]) << names[i];
      }
   }
}

TEST_F(ScriptErrors, APeriodReports999ThenWarnsOnceAndReportsAgainAfterItEnds)
{
   LogCapture log;
   // Calls 0 to 998 give the 999 errors, call 999 gives the warning in place of its own error, and
   // calls 1000 to 1004 leave no trace. That makes 999 + 1 = 1000 events from 1005 calls.
   for (int i = 0; i < 1005; i++)
      ReportScriptError(L"Unit test", nullptr, 0, L"boom", L"Test::%d", i);
   std::vector<std::unique_ptr<Event>> events = TakeQueued();
   EXPECT_EQ(CountCode(events, SYS_SCRIPT_ERROR), 999u);
   EXPECT_EQ(CountCode(events, SYS_TOO_MANY_SCRIPT_ERRORS), 1u);
   ASSERT_EQ(events.size(), 1000u);
   // The warning must be the last event, which shows that nothing is posted after it in the same
   // period.
   EXPECT_EQ(events.back()->getCode(), static_cast<uint32_t>(SYS_TOO_MANY_SCRIPT_ERRORS));
   EXPECT_EQ(events.back()->getSourceId(), SERVER_NODE_ID);
   EXPECT_EQ(events.back()->getParameters().size(), 0);
   EXPECT_EQ(log.count(ERROR_LINE), 999u);
   EXPECT_EQ(log.count(LIMIT_LINE), 1u);
   // These two lines pin the boundary: index 998 is the 999th report and still logged, index 999
   // is the 1000th and is not.
   EXPECT_EQ(log.count(L"name=Test::998)"), 1u);
   EXPECT_EQ(log.count(L"name=Test::999)"), 0u);

   // Resetting the counter is what ends a period, so the next report must be logged and posted
   // like a first one. The log capture still holds the earlier lines, hence the search for a new
   // name.
   ResetScriptErrorCounter();
   ReportScriptError(L"Unit test", nullptr, 0, L"boom", L"Test::again");
   events = TakeQueued();
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(events[0]->getCode(), static_cast<uint32_t>(SYS_SCRIPT_ERROR));
   EXPECT_EQ(log.count(L"name=Test::again)"), 1u);
}

TEST_F(ScriptErrors, ConcurrentReportsCountExactly)
{
   LogCapture log;
   std::vector<std::thread> threads;
   // 16 threads with 100 reports each make 1600 calls, well past the limit. A lost counter
   // increment would let more than 999 errors through, and a repeated count could post the warning
   // twice or not at all.
   for (int t = 0; t < 16; t++)
      threads.emplace_back(
          [t]
          {
             for (int i = 0; i < 100; i++)
                ReportScriptError(L"Unit test", nullptr, 0, L"boom", L"Test::%d::%d", t, i);
          });
   // The queue is read after the joins, so no thread can still be posting while events are
   // counted.
   for (std::thread &thread : threads)
      thread.join();
   std::vector<std::unique_ptr<Event>> events = TakeQueued();
   EXPECT_EQ(CountCode(events, SYS_SCRIPT_ERROR), 999u);
   EXPECT_EQ(CountCode(events, SYS_TOO_MANY_SCRIPT_ERRORS), 1u);
   EXPECT_EQ(log.count(ERROR_LINE), 999u);
}

// New values through an item's thresholds to the events they post, seen
// through the event observer: list order as priority, the re-announced
// lower threshold, ALL_THRESHOLDS, the all-rearmed event, repeats that
// show the last checked value, script thresholds run on a copy of the
// item whose state comes back to the item unless a push came in between,
// the severity and event list, maintenance and start-up repeats.
#include "writer-fixture.h"

#include "lookup-tree.h"
#include "netobj-test-observers.h"
#include "posted-event-parameters.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-kernel-settings.h>

namespace
{
// Event code and "isRepeatedEvent" of each event.
using Posted = std::vector<std::pair<uint32_t, std::wstring>>;

// A separate code for each threshold and direction, so a posted code alone tells which threshold
// changed and which way it went.
constexpr uint32_t CRITICAL_REACHED = 5001, CRITICAL_REARMED = 5002, WARNING_REACHED = 5003, WARNING_REARMED = 5004;

// Gives a test a fresh node with one integer item, 950. Tests push values through that item and
// read the outcome from the recorded events and from the item's thresholds.
class ThresholdWalkTest : public testing::Test
{
 protected:
   static void SetUpTestSuite() { DefineEventTemplates({CRITICAL_REACHED, CRITICAL_REARMED, WARNING_REACHED, WARNING_REARMED}); }

   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      node = Insert(std::make_shared<Node>(L"host", Address(L"10.9.3.1"), 0));
      auto created = new DCItem(950, L"CPU.Usage", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                                DCI_RETENTION_NONE, nullptr, node, L"CPU usage");
      ASSERT_TRUE(node->addDCObject(created, false, false));
      // The node is given the raw pointer, so the tests work through the shared pointer looked up
      // from the node and do not touch the raw one again.
      item = std::static_pointer_cast<DCItem>(node->getDCObjectById(950, 0));
      // This interval is a process-wide global. Zeroing it before a test keeps a value set by an
      // earlier test out, even if that test ended before putting it back.
      g_thresholdRepeatInterval = 0;
   }
   void TearDown() override
   {
      item.reset();
      ResetObjectStore();
   }

   // The order of calls is the order of the item's list and so the priority: a threshold added
   // first is checked first. The comparison is strict, so with a limit of 90 the value 90 does not
   // activate it.
   void addThreshold(uint32_t id, const wchar_t *value, uint32_t reached, uint32_t rearmed)
   {
      auto threshold = new Threshold(item.get());
      threshold->setId(id);
      threshold->setFunction(F_LAST, OP_GT, value);
      threshold->setEvents(reached, rearmed);
      item->addThreshold(threshold);
   }

   // Critical above 90 first, then warning above 80.
   void addCriticalAndWarning(uint32_t flags)
   {
      // This sets how far a check goes. With 0 it ends at the first threshold that holds; with
      // ALL_THRESHOLDS it goes on through the list.
      item->setFlags(flags);
      addThreshold(1, L"90", CRITICAL_REACHED, CRITICAL_REARMED);
      addThreshold(2, L"80", WARNING_REACHED, WARNING_REARMED);
   }

   // Timestamps rise by one second per call, so a pushed value is newer than the one before it.
   // The function returns void because ASSERT_EQ can be used only in such functions.
   void push(const wchar_t *text)
   {
      bool updateStatus;
      ASSERT_EQ(item->processNewValue(Timestamp::fromMilliseconds(m_nextMs += 1000), text, &updateStatus, false), DCE_SUCCESS);
   }

   Posted posted(size_t from = 0)
   {
      Posted result;
      std::vector<PostedEvent> all = events.events();
      for (size_t i = from; i < all.size(); i++)
         result.push_back({all[i].code, Parameter(all[i], L"isRepeatedEvent")});
      return result;
   }

   std::shared_ptr<Node> node;
   std::shared_ptr<DCItem> item;
   // Events pile up over a whole test, so indexes such as posted(3) count from the test's first
   // event, not from the last push.
   EventRecorder events;

 private:
   int64_t m_nextMs = GetCurrentTimeMs();
};
} // namespace

TEST_F(ThresholdWalkTest, TheFirstThresholdThatHoldsEndsTheWalk)
{
   WriterRun run(true, {});
   addCriticalAndWarning(0);

   push(L"95");
   // 95 is above both limits, yet one event is posted: the critical threshold is first in the list
   // and ends the walk. "0" marks a first announcement, not a repeat.
   ASSERT_EQ(posted(), (Posted{{CRITICAL_REACHED, L"0"}}));
   PostedEvent activation = events.events()[0];
   // Compares names and their order as a whole, so a parameter that is added, dropped or moved
   // fails the test.
   EXPECT_EQ(ParameterNames(activation),
             (std::vector<std::wstring>{L"dciName", L"dciDescription", L"thresholdValue", L"currentValue", L"dciId", L"instance",
                                        L"isRepeatedEvent", L"dciValue", L"operation", L"function", L"pollCount", L"thresholdDefinition",
                                        L"instanceValue", L"instanceName", L"thresholdId"}));
   EXPECT_EQ(Parameter(activation, L"thresholdValue"), L"90");
   EXPECT_EQ(Parameter(activation, L"currentValue"), L"95");
   EXPECT_EQ(Parameter(activation, L"dciValue"), L"95");
   // 950 is 3B6 in hexadecimal; the event carries it padded to eight digits.
   EXPECT_EQ(Parameter(activation, L"dciId"), L"0x000003B6");
   EXPECT_EQ(Parameter(activation, L"operation"), L"4");
   EXPECT_EQ(Parameter(activation, L"thresholdDefinition"), L"last(1) > 90");
   EXPECT_EQ(Parameter(activation, L"thresholdId"), L"1");
   // The warning threshold was not looked at, so it stays inactive although 95 is above 80.
   EXPECT_FALSE(item->getThresholdCopy(2)->isReached());

   push(L"85");
   // 85 is no longer above 90, so the critical threshold rearms and the walk goes on to the
   // warning one, where 85 is above 80.
   EXPECT_EQ(posted(1), (Posted{{CRITICAL_REARMED, L"<none>"}, {WARNING_REACHED, L"0"}}));
   PostedEvent rearm = events.events()[1];
   // Unlike an activation, a rearm event has no "isRepeatedEvent", and its dciId and instance come
   // before the values.
   EXPECT_EQ(ParameterNames(rearm),
             (std::vector<std::wstring>{L"dciName", L"dciDescription", L"dciId", L"instance", L"thresholdValue", L"currentValue", L"dciValue",
                                        L"operation", L"function", L"pollCount", L"thresholdDefinition", L"instanceValue", L"instanceName",
                                        L"thresholdId"}));
   EXPECT_EQ(Parameter(rearm, L"currentValue"), L"85");

   push(L"95");
   push(L"85");
   // At 95 the critical threshold hides the warning one, which stays reached and posts no rearm.
   // When 85 rearms the critical one, the warning is announced again, this time with "1" because
   // it had been active all along.
   EXPECT_EQ(posted(3), (Posted{{CRITICAL_REACHED, L"0"}, {CRITICAL_REARMED, L"<none>"}, {WARNING_REACHED, L"1"}}));
}

TEST_F(ThresholdWalkTest, WithAllThresholdsEveryThresholdIsChecked)
{
   WriterRun run(true, {});
   item->setAllRearmedEvent(SYS_ALL_THRESHOLDS_REARMED);
   addCriticalAndWarning(DCObject::ALL_THRESHOLDS);
   push(L"95");
   EXPECT_EQ(posted(), (Posted{{CRITICAL_REACHED, L"0"}, {WARNING_REACHED, L"0"}}));
   push(L"10");
   // 10 is below both limits, so both rearm in list order. The all-rearmed event follows last,
   // once no threshold is left active.
   EXPECT_EQ(posted(2), (Posted{{CRITICAL_REARMED, L"<none>"}, {WARNING_REARMED, L"<none>"}, {SYS_ALL_THRESHOLDS_REARMED, L"<none>"}}));
   EXPECT_EQ(Parameter(events.events()[4], L"dciValue"), L"10");
}

TEST_F(ThresholdWalkTest, RepeatsShowTheLastCheckedValue)
{
   WriterRun run(true, {});
   // The threshold gets no interval of its own in this test, so the server-wide 300 is what the
   // repeat call below returns.
   g_thresholdRepeatInterval = 300;
   addThreshold(1, L"90", CRITICAL_REACHED, CRITICAL_REARMED);
   push(L"95");
   // Still above 90, so the threshold stays reached; what changes is the value a later repeat has
   // to show.
   push(L"97");
   std::unique_ptr<Threshold> threshold = item->getThresholdCopy(1);
   ASSERT_EQ(threshold->getRepeatSequence(), 1u);
   // The second argument is the repeat sequence the call was scheduled for. It has to match the
   // threshold's current one, here 1; an outdated number yields 0, as the start-up test below
   // checks.
   EXPECT_EQ(item->postThresholdRepeatEvent(1, 1), 300u);
   PostedEvent repeat = events.events().back();
   EXPECT_EQ(Parameter(repeat, L"isRepeatedEvent"), L"1");
   EXPECT_EQ(Parameter(repeat, L"currentValue"), L"97");
   EXPECT_EQ(Parameter(repeat, L"dciValue"), L"97");
   EXPECT_EQ(Parameter(repeat, L"thresholdValue"), L"90");
   g_thresholdRepeatInterval = 0;
}

// The copy's events call back the item itself, and what the copy counted
// is the item's afterwards; the copy knows the last checked value, so an
// unchanged value is no new activation.
TEST_F(ThresholdWalkTest, ScriptThresholdsRunOnACopyAndReportBack)
{
   WriterRun run(true, {});
   auto threshold = new Threshold(item.get());
   threshold->setId(7);
   // The script decides, not OP_EQ: it gets the item's value as $1 and the threshold value 50 as
   // $2. Converting both with int64 makes it a comparison of numbers.
   threshold->setFunction(F_SCRIPT, OP_EQ, L"50");
   threshold->setScript(L"return int64($1) > int64($2);");
   // Two matches in a row are needed to activate, so 60 merely counts one match and 70 posts the
   // event.
   threshold->setSampleCounts(2, 1);
   threshold->setRegenerateOnValueChange(true);
   item->addThreshold(threshold);

   push(L"60");
   EXPECT_EQ(item->getThresholdCopy(7)->getMatchCount(), 1);
   EXPECT_TRUE(events.events().empty());
   push(L"70");
   // No events were set on this threshold, so it posts the default system code.
   ASSERT_EQ(posted(), (Posted{{SYS_THRESHOLD_REACHED, L"0"}}));
   EXPECT_TRUE(item->getThresholdCopy(7)->isReached());
   RunCallback(events.events()[0], 2, L"CPU high");
   // The severity was given to the callback of an event posted by the copy, so finding it here
   // shows that the callback reaches the item's own threshold.
   EXPECT_EQ(item->getThresholdCopy(7)->getCurrentSeverity(), 2);
   push(L"70");
   EXPECT_EQ(events.events().size(), 1u);
   push(L"80");
   // The changed value posts a fresh activation marked "0" although the threshold was already
   // reached; that is the effect of regenerating on value change.
   EXPECT_EQ(posted(1), (Posted{{SYS_THRESHOLD_REACHED, L"0"}}));
}

TEST_F(ThresholdWalkTest, TheSeverityShownIsThatOfTheSelectedThreshold)
{
   WriterRun run(true, {});
   addCriticalAndWarning(DCObject::ALL_THRESHOLDS);
   push(L"95");
   // Events were posted in list order, so index 0 belongs to the critical threshold, which gets
   // severity 2, and index 1 to the warning one, which gets 4.
   RunCallback(events.events()[0], 2, L"high");
   RunCallback(events.events()[1], 4, L"very high");
   EXPECT_TRUE(item->hasActiveThreshold());
   EXPECT_EQ(item->getThresholdSeverity(), 4);
   item->setFlags(0);
   // With all thresholds checked the highest active severity counts, 4. Without the flag the first
   // active threshold in the list counts, even though its 2 is lower.
   EXPECT_EQ(item->getThresholdSeverity(), 2);

   EXPECT_TRUE(item->isUsingEvent(WARNING_REARMED));
   EXPECT_FALSE(item->isUsingEvent(SYS_THRESHOLD_REACHED));
   HashSet<uint32_t> codes;
   item->getEventList(&codes);
   EXPECT_EQ(codes.size(), 4);
   EXPECT_TRUE(item->deleteThresholdById(1));
   EXPECT_FALSE(item->deleteThresholdById(1));
   // With the first threshold deleted, the warning one is now the first active threshold, so its
   // severity 4 shows without the flag.
   EXPECT_EQ(item->getThresholdSeverity(), 4);
   item->deleteAllThresholds();
   EXPECT_FALSE(item->hasActiveThreshold());
}

// Only a state that differs from the one at the start of maintenance gets
// its event, from the last threshold to the first, without threshold ids.
TEST_F(ThresholdWalkTest, MaintenanceEndPostsTheEventsItHeldBack)
{
   WriterRun run(true, {});
   addCriticalAndWarning(DCObject::ALL_THRESHOLDS);
   // Saved state: warning reached, critical not. The pushes that follow switch both off and on
   // again and end at 95 with both reached, so only the critical one differs from what was saved.
   push(L"85");
   item->saveStateBeforeMaintenance();
   push(L"95");
   push(L"10");
   push(L"95");
   // The pushes above post events of their own; counting from here leaves those of the end of
   // maintenance.
   size_t before = events.events().size();
   item->generateEventsAfterMaintenance();
   EXPECT_EQ(posted(before), (Posted{{CRITICAL_REACHED, L"0"}}));
   PostedEvent held = events.events().back();
   EXPECT_EQ(Parameter(held, L"thresholdId"), L"<none>");
   EXPECT_EQ(Parameter(held, L"currentValue"), L"95");
   EXPECT_EQ(Parameter(held, L"dciValue"), L"95");
   EXPECT_EQ(Parameter(held, L"thresholdValue"), L"90");
}

// The target's maintenance: opened and closed by its events, with the held
// back threshold events of its enabled items after the closing one.
TEST_F(ThresholdWalkTest, TargetMaintenanceReplaysItsEnabledItems)
{
   WriterRun run(true, {});
   addCriticalAndWarning(DCObject::ALL_THRESHOLDS);
   for (bool disabledAtEnd : {false, true})
   {
      SCOPED_TRACE(disabledAtEnd ? "disabled at the end" : "enabled");
      item->setStatus(ITEM_STATUS_ACTIVE, false, false);
      // Rearms what 95 left reached in the previous round, so maintenance starts with both
      // thresholds inactive. Its events come before the count below and stay out of the
      // comparison.
      push(L"10");
      size_t before = events.events().size();
      node->enterMaintenanceMode(0, nullptr);
      // Entering a second time posts nothing and does not replace the comment: the expected list
      // has one entering event, and its comment is the empty text of the first call. One leave
      // call ends it.
      node->enterMaintenanceMode(0, L"again");
      push(L"95");
      if (disabledAtEnd)
         item->setStatus(ITEM_STATUS_DISABLED, false, false);
      node->leaveMaintenanceMode(0);

      Posted expected{
          {SYS_MAINTENANCE_MODE_ENTERED, L"<none>"}, {CRITICAL_REACHED, L"0"}, {WARNING_REACHED, L"0"}, {SYS_MAINTENANCE_MODE_LEFT, L"<none>"}};
      // The replay runs from the last threshold to the first, so the warning comes before the
      // critical one, the reverse of the order at the push.
      if (!disabledAtEnd)
         expected.insert(expected.end(), {{WARNING_REACHED, L"0"}, {CRITICAL_REACHED, L"0"}});
      EXPECT_EQ(posted(before), expected);
      EXPECT_EQ(Parameter(events.events()[before], L"comments"), L"");
   }
}

TEST_F(ThresholdWalkTest, StartUpResumesTheRepeatsOfActiveThresholds)
{
   WriterRun run(true, {});
   addCriticalAndWarning(DCObject::ALL_THRESHOLDS);
   push(L"85");
   // This must be the item's own threshold, not a copy, or the interval would be lost. The
   // server-wide interval is 0 here.
   item->getThresholdById(2)->setRepeatInterval(300);
   // 85 activated just the warning threshold, so one repeat is scheduled and its sequence stands
   // at 1. A call with the old number 0 then posts nothing and returns 0.
   EXPECT_EQ(item->scheduleThresholdRepeatEvents(), 1);
   EXPECT_EQ(item->getThresholdCopy(2)->getRepeatSequence(), 1u);
   EXPECT_EQ(item->postThresholdRepeatEvent(2, 1), 300u);
   EXPECT_EQ(item->postThresholdRepeatEvent(2, 0), 0u);
}

// A push arrives while a poll's value is on its script threshold with the
// item's mutex released (here: from the poll's activation event). The
// push's newer value rearms nothing and leaves the threshold inactive; the
// poll's older state, taken back afterwards, must not make it active.
TEST_F(ThresholdWalkTest, APushWhileAPollRunsItsScriptKeepsTheNewerState)
{
   WriterRun run(true, {});
   auto threshold = new Threshold(item.get());
   threshold->setId(8);
   threshold->setFunction(F_SCRIPT, OP_EQ, L"50");
   threshold->setScript(L"return int64($1) > int64($2);");
   item->addThreshold(threshold);

   int64_t pollMs = GetCurrentTimeMs();
   std::vector<uint32_t> codes;
   bool pushed = false;
   SetEventObserver(
       [&](const PostedEvent &event)
       {
          codes.push_back(event.code);
          if (pushed)
             return;
          // Set before the nested call, so an event posted from within that call would be recorded
          // without starting another push.
          pushed = true;
          bool updateStatus;
          // Runs inside the poll's own processNewValue, on the same thread. The value is one
          // second newer than the poll's and 10 is not above 50, so it leaves the threshold
          // inactive.
          EXPECT_EQ(item->processNewValue(Timestamp::fromMilliseconds(pollMs + 1000), L"10", &updateStatus, false), DCE_SUCCESS);
       });
   bool updateStatus;
   ASSERT_EQ(item->processNewValue(Timestamp::fromMilliseconds(pollMs), L"60", &updateStatus, false), DCE_SUCCESS);
   // The observer refers to local variables of this test, so it is taken off before they go out of
   // scope.
   SetEventObserver(nullptr);

   EXPECT_EQ(codes, std::vector<uint32_t>{SYS_THRESHOLD_REACHED});
   EXPECT_TRUE(pushed);
   EXPECT_FALSE(item->getThresholdCopy(8)->isReached());
   // The newest value stays in front of the cache although the poll with the older 60 finishes
   // after the push.
   EXPECT_STREQ(item->getCachedValues()[0].getString(), L"10");
}

TEST_F(ThresholdWalkTest, ThresholdsFollowTheTypeOfTransformedValues)
{
   WriterRun run(true, {});
   auto threshold = new Threshold(item.get());
   // A text match that ignores case: "UP since 3 days" fits "up*", while 10 does not.
   threshold->setFunction(F_LAST, OP_ILIKE, L"up*");
   item->addThreshold(threshold);
   push(L"10");
   // The type changes after the threshold was added, so the threshold has to follow it for the
   // next value to be compared as text.
   item->setTransformedDataType(DCI_DATA_TYPE_STRING);
   push(L"UP since 3 days");
   EXPECT_EQ(posted(), (Posted{{SYS_THRESHOLD_REACHED, L"0"}}));
}

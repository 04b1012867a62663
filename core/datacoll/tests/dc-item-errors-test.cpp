// Collection errors against "error" thresholds: counts 3 and 5 with and
// without ALL_THRESHOLDS, the events with their parameters and callbacks,
// the client notices, the all-rearmed event, repeat chains (default
// interval, stale sequence numbers), the reset by a value, and the textual
// definitions. The thresholds' state goes to the test database's
// thresholds table, where these thresholds have no rows.
#include "writer-fixture.h"

#include "log-capture.h"
#include "lookup-tree.h"
#include "netobj-test-observers.h"
#include "posted-event-parameters.h"

#include <ovcore-datacoll-info.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-sessions.h>
#include <ovcore-kernel-settings.h>

namespace
{
// Keeps only what the tests compare, the threshold and the direction of its change; the equality
// lets whole lists of notices be checked, order included.
struct ThresholdNotice
{
   uint32_t thresholdId;
   bool activated;
   bool operator==(const ThresholdNotice &other) const { return thresholdId == other.thresholdId && activated == other.activated; }
};

// Listens from construction to destruction, so a test that unregisters the session for a while has
// to register it again.
class ThresholdSession : public ClientSession
{
 public:
   ThresholdSession() { RegisterClientSession(this); }
   ~ThresholdSession() override { UnregisterClientSession(this); }
   uint32_t getUserId() const override { return 0; }
   void onThresholdChange(uint32_t, uint32_t, uint32_t thresholdId, const wchar_t *, bool activated) override
   {
      notices.push_back({thresholdId, activated});
   }
   std::vector<ThresholdNotice> notices;
};

class ErrorThresholdTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      node = Insert(std::make_shared<Node>(L"host", Address(L"10.9.1.1"), 0));
      auto created = new DCItem(900, L"Agent.Ping", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                                DCI_RETENTION_DEFAULT, nullptr, node, L"Agent reachable");
      ASSERT_TRUE(node->addDCObject(created, false, false));
      // The shared pointer comes from the node, so the tests work on the very item that the node
      // and the repeat task find under id 900.
      item = std::static_pointer_cast<DCItem>(node->getDCObjectById(900, 0));
      // With a default of 0, a threshold that has no interval of its own does not repeat unless
      // the test sets another default.
      g_thresholdRepeatInterval = 0;
   }
   void TearDown() override
   {
      // This setting is global and would otherwise carry over into the next test.
      g_thresholdRepeatInterval = 0;
      item.reset();
      ResetObjectStore();
   }

   // The thresholds keep their place in the list; the pointers stay the item's.
   Threshold *addErrorThreshold(uint32_t id, uint32_t errors, int32_t repeatInterval = 0)
   {
      // An error threshold compares no value: the sample count is the number of errors it takes,
      // so the operation and the empty value do not matter. A repeat interval of -1 means the
      // server's default. No events are set, so the standard reached and rearmed events are
      // posted.
      auto threshold = new Threshold(item.get());
      threshold->setId(id);
      threshold->setFunction(F_ERROR, OP_EQ, L"");
      threshold->setSampleCounts(errors, 1);
      threshold->setRepeatInterval(repeatInterval);
      item->addThreshold(threshold);
      return threshold;
   }

   // Each round is one failed poll, evaluated by itself, and the count runs on between calls:
   // errors(2) followed by errors(1) makes three.
   void errors(int count)
   {
      for (int i = 0; i < count; i++)
         item->processNewError(DCE_COMM_ERROR, Timestamp::now());
   }

   std::vector<uint32_t> eventCodes()
   {
      std::vector<uint32_t> codes;
      for (const PostedEvent &event : events.events())
         codes.push_back(event.code);
      return codes;
   }

   std::shared_ptr<Node> node;
   std::shared_ptr<DCItem> item;
   EventRecorder events;
   ThresholdSession session;
};
} // namespace

TEST_F(ErrorThresholdTest, WithoutAllThresholdsTheWalkStopsAtTheFirstActiveOne)
{
   WriterRun run(true, {});
   addErrorThreshold(1, 3);
   addErrorThreshold(2, 5);
   errors(2);
   EXPECT_TRUE(events.events().empty());
   errors(1);
   ASSERT_EQ(eventCodes(), std::vector<uint32_t>{SYS_THRESHOLD_REACHED});
   // A copy, so that later errors can add events without affecting it.
   PostedEvent activation = events.events()[0];
   EXPECT_EQ(activation.sourceObjectId, node->getId());
   EXPECT_EQ(activation.dciId, 900u);
   // The whole list is compared, so a parameter added, dropped or moved shows up here.
   EXPECT_EQ(ParameterNames(activation),
             (std::vector<std::wstring>{L"dciName", L"dciDescription", L"thresholdValue", L"currentValue", L"dciId", L"instance",
                                        L"isRepeatedEvent", L"dciValue", L"operation", L"function", L"pollCount", L"thresholdDefinition",
                                        L"instanceValue", L"instanceName"}));
   // 900 is 0x384, written with eight hexadecimal digits.
   EXPECT_EQ(Parameter(activation, L"dciId"), L"0x00000384");
   EXPECT_EQ(Parameter(activation, L"dciName"), L"Agent.Ping");
   EXPECT_EQ(Parameter(activation, L"function"), L"4");
   EXPECT_EQ(Parameter(activation, L"pollCount"), L"3");
   EXPECT_EQ(Parameter(activation, L"thresholdDefinition"), L"error(3) ");
   EXPECT_EQ(Parameter(activation, L"isRepeatedEvent"), L"0");

   // This makes five errors, enough for the second threshold too, but the walk ends at the first
   // one, which is still active. Staying active is no change, so there is no further event or
   // notice.
   errors(2);
   EXPECT_EQ(events.events().size(), 1u);
   EXPECT_FALSE(item->getThresholdCopy(2)->isReached());
   EXPECT_EQ(session.notices, (std::vector<ThresholdNotice>{{1, true}}));
   EXPECT_EQ(item->getErrorCount(), 5u);
}

TEST_F(ErrorThresholdTest, WithAllThresholdsEachActivatesWithItsOwnEventAndRepeatChain)
{
   WriterRun run(true, {});
   item->setFlags(DCObject::ALL_THRESHOLDS);
   addErrorThreshold(1, 3, 60);
   addErrorThreshold(2, 5, 60);
   // The first threshold activates at the third error and the second at the fifth; the first being
   // active no longer stops the walk.
   errors(5);
   EXPECT_EQ(eventCodes(), (std::vector<uint32_t>{SYS_THRESHOLD_REACHED, SYS_THRESHOLD_REACHED}));
   EXPECT_EQ(session.notices, (std::vector<ThresholdNotice>{{1, true}, {2, true}}));
   for (uint32_t id : {1u, 2u})
   {
      SCOPED_TRACE(id);
      EXPECT_EQ(item->getThresholdCopy(id)->getRepeatSequence(), 1u);
      // The second argument is the sequence number the repeat belongs to. As it matches, the event
      // is posted and the call returns the seconds until the next one.
      EXPECT_EQ(item->postThresholdRepeatEvent(id, 1), 60u);
      EXPECT_EQ(Parameter(events.events().back(), L"isRepeatedEvent"), L"1");
      EXPECT_EQ(Parameter(events.events().back(), L"thresholdId"), std::to_wstring(id));
   }
}

// Event processing reports the severity and message back; the descriptor
// shows the most severe active threshold.
TEST_F(ErrorThresholdTest, EventCallbacksRecordTheLastEventOnTheThreshold)
{
   WriterRun run(true, {});
   Threshold *threshold = addErrorThreshold(1, 1);
   errors(1);
   ASSERT_EQ(events.events().size(), 1u);
   ASSERT_TRUE(events.events()[0].callback);
   // Plays the part of event processing, which hands back severity 3 for the threshold to
   // remember.
   RunCallback(events.events()[0], 3, L"Agent not reachable");
   // A copy is a snapshot, so the test asks for a new one after the threshold has changed.
   std::unique_ptr<Threshold> copy = item->getThresholdCopy(1);
   EXPECT_EQ(copy->getCurrentSeverity(), 3);
   EXPECT_GT(copy->getLastEventTimestamp(), 0);
   EXPECT_TRUE(item->createDescriptor()->hasActiveThreshold());
   EXPECT_EQ(item->createDescriptor()->getActiveThresholdSeverity(), 3);

   // Another error would only confirm an error threshold. Disabling it makes the next evaluation
   // rearm it, and so gives the test a rearm without a good value.
   threshold->setDisabled(true);
   errors(1);
   ASSERT_EQ(events.events().size(), 2u);
   // The rearm event has a callback as well, but its severity 4 must not stick: the threshold is
   // no longer active and goes back to 0.
   RunCallback(events.events()[1], 4, L"ignored");
   EXPECT_EQ(item->getThresholdCopy(1)->getCurrentSeverity(), 0);
   EXPECT_FALSE(item->createDescriptor()->hasActiveThreshold());
}

TEST_F(ErrorThresholdTest, RearmingTheLastActiveThresholdPostsTheAllRearmedEvent)
{
   WriterRun run(true, {});
   item->setAllRearmedEvent(SYS_ALL_THRESHOLDS_REARMED);
   Threshold *threshold = addErrorThreshold(1, 2);
   errors(2);
   threshold->setDisabled(true);
   errors(1);
   // The rearm of the threshold itself comes first; the all-rearmed event follows because no other
   // threshold is active.
   EXPECT_EQ(eventCodes(), (std::vector<uint32_t>{SYS_THRESHOLD_REACHED, SYS_THRESHOLD_REARMED, SYS_ALL_THRESHOLDS_REARMED}));
   EXPECT_EQ(ParameterNames(events.events()[1]),
             (std::vector<std::wstring>{L"dciName", L"dciDescription", L"dciId", L"instance", L"thresholdValue", L"currentValue", L"dciValue",
                                        L"operation", L"function", L"pollCount", L"thresholdDefinition", L"instanceValue",
                                        L"instanceName"}));
   EXPECT_EQ(ParameterNames(events.events()[2]), (std::vector<std::wstring>{L"dciName", L"dciDescription", L"dciId", L"instance",
                                                                            L"dciValue", L"instanceValue", L"instanceName"}));
   // This event belongs to the item as a whole, so it names no threshold and has none to report a
   // severity back to.
   EXPECT_FALSE(events.events()[2].callback);
   EXPECT_EQ(session.notices, (std::vector<ThresholdNotice>{{1, true}, {1, false}}));
}

// A change nobody listens to is told to no one; a session registered after
// it hears the next change.
TEST_F(ErrorThresholdTest, ASessionRegisteredAfterAnUnheardChangeHearsTheNext)
{
   WriterRun run(true, {});
   Threshold *threshold = addErrorThreshold(1, 1);
   // The activation happens while no session is registered. It is not delivered later, so after
   // registering again the session hears of the rearm alone.
   UnregisterClientSession(&session);
   errors(1);
   RegisterClientSession(&session);
   threshold->setDisabled(true);
   errors(1);
   EXPECT_EQ(session.notices, (std::vector<ThresholdNotice>{{1, false}}));
}

TEST_F(ErrorThresholdTest, TheDefaultRepeatIntervalAppliesToThresholdsWithoutTheirOwn)
{
   WriterRun run(true, {});
   addErrorThreshold(1, 1, -1);
   errors(1);
   // The default is still 0, so no chain begins: the sequence stays 0 and the repeat call returns
   // 0, meaning no next repeat.
   EXPECT_EQ(item->getThresholdCopy(1)->getRepeatSequence(), 0u);
   EXPECT_EQ(item->postThresholdRepeatEvent(1, 0), 0u);

   g_thresholdRepeatInterval = 30;
   addErrorThreshold(2, 1, -1);
   // The first threshold is already active and would end the walk before the second is looked at.
   item->setFlags(DCObject::ALL_THRESHOLDS);
   errors(1);
   EXPECT_EQ(item->getThresholdCopy(2)->getRepeatSequence(), 1u);
   EXPECT_EQ(item->postThresholdRepeatEvent(2, 1), 30u);
}

// A newer activation takes the repeats over: the older chain ends.
TEST_F(ErrorThresholdTest, AStaleRepeatTaskEndsItsChain)
{
   WriterRun run(true, {});
   // Activated, rearmed by being disabled, then enabled and activated again: the sequence number
   // goes from 1 to 2, and a task made for the first activation is now out of date.
   Threshold *threshold = addErrorThreshold(7, 1, 60);
   errors(1);
   threshold->setDisabled(true);
   errors(1);
   threshold->setDisabled(false);
   errors(1);
   ASSERT_EQ(item->getThresholdCopy(7)->getRepeatSequence(), 2u);

   LogCapture log;
   size_t posted = events.events().size();
   // The task names the node, the item, the threshold and the sequence number. With number 1 it
   // posts nothing and schedules no successor; with number 2 it posts one event and goes on in 60
   // seconds.
   ThresholdRepeatTask({node->getId(), 900, 7, 1});
   EXPECT_TRUE(log.contains(L"Not rescheduling repeat for target=" + std::to_wstring(node->getId()) + L" dci=900 threshold=7"));
   EXPECT_EQ(events.events().size(), posted);

   ThresholdRepeatTask({node->getId(), 900, 7, 2});
   EXPECT_TRUE(log.contains(L"Posted repeat for target=" + std::to_wstring(node->getId()) + L" dci=900 threshold=7, next in 60s"));
   EXPECT_EQ(events.events().size(), posted + 1);
   // An item the node does not have ends in a log line.
   ThresholdRepeatTask({node->getId(), 901, 7, 2});
   EXPECT_TRUE(log.contains(L"DCI 901 not found on target " + std::to_wstring(node->getId())));
}

TEST_F(ErrorThresholdTest, AValueResetsTheErrorCount)
{
   WriterRun run(true, {});
   errors(3);
   EXPECT_EQ(item->getErrorCount(), 3u);
   bool updateStatus;
   ASSERT_EQ(item->processNewValue(Timestamp::now(), L"1", &updateStatus, false), DCE_SUCCESS);
   EXPECT_EQ(item->getErrorCount(), 0u);
   EXPECT_EQ(item->getLastCollectionError(), DCE_SUCCESS);
   // Counting starts again at 1, not 4, because the value cleared the three errors before it.
   errors(1);
   EXPECT_EQ(item->getErrorCount(), 1u);
   EXPECT_EQ(item->getLastCollectionError(), DCE_COMM_ERROR);
}

TEST(ThresholdText, DefinitionsReadAsClientsShowThem)
{
   // Error and script definitions leave out the operation and value but keep the blank after the
   // bracket. The rearm count appears in the cases with 2 and 3, and is left out in those with 0
   // and 1.
   struct Case
   {
      int function;
      int operation;
      const wchar_t *value;
      uint32_t samples;
      int32_t rearm;
      const wchar_t *text;
   } cases[] = {
       {F_AVERAGE, OP_GT, L"80", 5, 3, L"average(5) > 80 [rearm: 3]"},
       {F_ERROR, OP_EQ, L"", 3, 1, L"error(3) "},
       {F_SCRIPT, OP_EQ, L"", 1, 1, L"script(1) "},
       {F_LAST, OP_INOTLIKE, L"up*", 1, 0, L"last(1) ICASE NOT LIKE up*"},
       {F_ABS_DEVIATION, OP_LE_EQ, L"2.5", 4, 2, L"abs-deviation(4) <= 2.5 [rearm: 2]"},
   };
   for (const Case &c : cases)
   {
      Threshold threshold;
      threshold.setFunction(c.function, c.operation, c.value);
      threshold.setSampleCounts(c.samples, c.rearm);
      EXPECT_EQ(threshold.getTextualDefinition(), String(c.text));
   }
}

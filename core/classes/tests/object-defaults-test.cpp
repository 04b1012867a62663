// What every class inherits unless it says otherwise: the trivial operations
// of the object bases and the polling part, and the completion of a poll
// state with its statistics, the average kept in fixed point.
#include <ovcore-datacoll-target.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-objects-poller-info.h>

#include <jansson.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// Adds and overrides nothing, so each answer it gives in the cases below comes from NetObj or its
// bases.
class PlainObject : public NetObj
{
};

// Overrides no operation. Its constructor passes the status poll type alone, yet the mark test
// below finds states for all eight poll names on it.
class PlainTarget : public DataCollectionTarget
{
 public:
   PlainTarget() : DataCollectionTarget(L"plain", POLL_TYPE_STATUS) {}
};

struct DefaultCase
{
   const char *operation;
   // Gets both objects so that one table serves both bases; a case ignores the one it is not
   // about.
   std::function<bool(PlainObject &, PlainTarget &)> holds;
};

const std::vector<DefaultCase> s_defaults = {
    {"a plain object cannot enter maintenance", [](PlainObject &o, PlainTarget &) { return !o.isMaintenanceApplicable(); }},
    {"a data collection target can", [](PlainObject &, PlainTarget &t) { return t.isMaintenanceApplicable(); }},
    {"rack placement adds nothing and is 0",
     [](PlainObject &o, PlainTarget &)
     {
        json_t *placement = json_object();
        // Both halves matter: a result of 0 alone would not reveal keys written into the JSON
        // object. The answer is taken before the object is released.
        bool holds = (o.getRackPlacement(placement) == 0) && (json_object_size(placement) == 0);
        json_decref(placement);
        return holds;
     }},
    {"no chassis placement", [](PlainObject &o, PlainTarget &) { return o.getChassisPlacement() == nullptr; }},
    {"item changes apply at once", [](PlainObject &, PlainTarget &t) { return !t.isApplyDCIChangesDeferred(); }},
    {"no Modbus TCP port", [](PlainObject &, PlainTarget &t) { return t.getModbusTcpPort() == 0; }},
    {"no Modbus unit id", [](PlainObject &, PlainTarget &t) { return t.getModbusUnitId() == 0; }},
    {"topology, routing table, discovery and ICMP polls are never due",
     [](PlainObject &, PlainTarget &t)
     { return !t.lockForTopologyPoll() && !t.lockForRoutingTablePoll() && !t.lockForDiscoveryPoll() && !t.lockForIcmpPoll(); }},
    {"a poll without a body leaves its state alone",
     [](PlainObject &, PlainTarget &t)
     {
        t.topologyPoll(nullptr, nullptr, 0);
        t.routingTablePoll(nullptr, nullptr, 0);
        t.discoveryPoll(nullptr, nullptr, 0);
        t.icmpPoll(nullptr);
        t.autobindPoll(nullptr, nullptr, 0);
        t.mapUpdatePoll(nullptr, nullptr, 0);
        // A leftover mark would show as pending, and a completion as a non-zero time, so both are
        // checked on every state, not only those of the polls called above.
        for (int i = 0; i < Pollable::STATE_COUNT; i++)
           if (t.getPollState(i).isPending() || (t.getPollState(i).getLastCompleted() != 0))
              return false;
        return true;
     }},
};
} // namespace

TEST(ObjectDefaults, TheBasesAnswerTheirDefaults)
{
   // One pair serves all cases in table order, so a case must leave no mark or completion behind:
   // the poll case expects every state of the target untouched.
   PlainObject object;
   PlainTarget target;
   for (const DefaultCase &c : s_defaults)
      EXPECT_TRUE(c.holds(object, target)) << c.operation;
}

namespace
{
struct CompletionCase
{
   const char *description;
   std::vector<int64_t> samples;
   // The first sample sets the average outright: 700 ms is reported as 700, where weighting it
   // against an initial 0 would give 700 * 3 / 2048, or 1.
   int64_t last, min, max, average; // the average in whole milliseconds, as reported
};

// The average follows each sample with weight 3/2048 in 11-bit fixed
// point: 0 then 2048 ms is 6144 / 2048 = 3 ms; a further 0 ms takes it to
// 2045 * 6144 / 2048 = 6135, reported as 2 ms, which integer milliseconds
// (3 * 2045 / 2048 = 2.99 rounded) would not show.
const std::vector<CompletionCase> s_completions = {
    {"a first sample of 0", {0}, 0, 0, 0, 0},
    {"a first sample is the average", {700}, 700, 700, 700, 700},
    {"0 then 2048 ms", {0, 2048}, 2048, 0, 2048, 3},
    {"0, 2048 and 0 ms", {0, 2048, 0}, 0, 0, 2048, 2},
    {"a second sample weighs 3/2048", {2048, 0}, 0, 0, 2048, 2045},
};

int64_t Statistic(const PollState &state, const wchar_t *name)
{
   // No case expects -1, so a statistic that is missing fails the comparison as well as the
   // lookup.
   int64_t value = -1;
   EXPECT_TRUE(state.getTimerStatistic(name, &value)) << name;
   return value;
}
} // namespace

TEST(ObjectDefaults, CompletingAPollKeepsItsStatistics)
{
   for (const CompletionCase &c : s_completions)
   {
      // A new state for each case, since minimum, maximum and average carry over from sample to
      // sample.
      PollState state(L"status", false);
      time_t before = time(nullptr);
      for (int64_t sample : c.samples)
      {
         // Each completion takes back one mark, so pairing them lets the final check find the
         // state idle.
         state.markPending();
         state.complete(sample);
      }
      EXPECT_EQ(Statistic(state, L"Last"), c.last) << c.description;
      EXPECT_EQ(Statistic(state, L"Min"), c.min) << c.description;
      EXPECT_EQ(Statistic(state, L"Max"), c.max) << c.description;
      EXPECT_EQ(Statistic(state, L"Average"), c.average) << c.description;
      EXPECT_GE(state.getLastCompleted(), before) << c.description;
      EXPECT_FALSE(state.isPending()) << c.description;
   }
}

TEST(ObjectDefaults, EachMarkIsTakenBackByOneCompletion)
{
   PlainTarget target;
   const std::vector<std::pair<const char *, std::function<void()>>> marks = {
       {"status", [&] { target.markStatusPollPending(); }},
       {"configuration", [&] { target.markConfigurationPollPending(); }},
       {"instance", [&] { target.markInstanceDiscoveryPollPending(); }},
       {"discovery", [&] { target.markDiscoveryPollPending(); }},
       {"topology", [&] { target.markTopologyPollPending(); }},
       {"routing", [&] { target.markRoutingTablePollPending(); }},
       {"autobind", [&] { target.markAutobindPollPending(); }},
       {"map", [&] { target.markMapUpdatePollPending(); }},
   };
   for (const auto &mark : marks)
   {
      // Finds the state by name, widening the ASCII text character by character. Every name in the
      // table must belong to a state of the target, as nothing else ends the search.
      int index = 0;
      while (wcscmp(target.getPollState(index).getName(), std::wstring(mark.first, mark.first + strlen(mark.first)).c_str()) != 0)
         index++;
      auto &state = const_cast<PollState &>(target.getPollState(index));
      mark.second();
      mark.second();
      state.complete(5);
      EXPECT_TRUE(state.isPending()) << mark.first << ": two marks, one completion";
      // A refused take must add no mark of its own: the single completion that follows has to
      // bring the state back to idle.
      EXPECT_FALSE(state.takePending()) << mark.first;
      state.complete(5);
      EXPECT_FALSE(state.isPending()) << mark.first;
      EXPECT_TRUE(state.takePending()) << mark.first << ": a scheduled poll can take it again";
   }
}

TEST(ObjectDefaults, AForcedStatusPollCountsAsPendingWhileItRuns)
{
   // Looks at the pending flag from inside the poll, the one moment when the forced poll's mark
   // can be seen; after the call it is already taken back.
   class ObservedTarget : public PlainTarget
   {
    public:
      bool pendingDuringPoll = false;
      void statusPoll(PollerInfo *, ClientSession *, uint32_t) override
      {
         pendingDuringPoll = getPollState(0).isPending();
         // The poll body completes its own state. Without this the mark would remain and both
         // checks after the call would fail.
         statusPollState().complete(1);
      }
   };
   // Held by a shared pointer because the poller is registered with one.
   auto target = std::make_shared<ObservedTarget>();
   target->doForcedStatusPoll(RegisterPoller(PollType::STATUS, target), nullptr, 0);
   EXPECT_TRUE(target->pendingDuringPoll);
   EXPECT_FALSE(target->getPollState(0).isPending());
   EXPECT_TRUE(const_cast<PollState &>(target->getPollState(0)).takePending()) << "the next scheduled status poll is not held back";
}

// The due checks of the interval rule: never polled, within the interval,
// exactly at it, a per-object "SysConfig:" interval (and its change), and
// the forcing flag on an unmanaged object.
#include "polled-object.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-objects-status.h>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

namespace
{
// The prefix "SysConfig:" before a server variable's name lets a custom attribute replace that
// variable for one object, so the tests move one object's interval while g_statusPollingInterval
// stays at 60.
const wchar_t STATUS_INTERVAL_ATTRIBUTE[] = L"SysConfig:Objects.StatusPollingInterval";

struct DueCase
{
   const char *description;
   int64_t secondsSinceCompletion; // -1: never polled
   const wchar_t *intervalAttribute;   // null: the server-wide 60 seconds
   bool due;
};

const DueCase s_dueCases[] = {
    {"never polled", -1, nullptr, true},
    {"interval not passed", 30, nullptr, false},
    {"exactly the interval passed", 60, nullptr, false},
    {"one second more than the interval", 61, nullptr, true},
    {"the object's 10 s interval passed", 11, L"10", true},
    {"the object's 10 s interval not passed", 10, L"10", false},
};

// The check runs within the second the completion time was set in, so
// that "exactly" stays exact.
bool IsDue(PolledObject &object, int64_t secondsSinceCompletion)
{
   // A try counts when the clock still shows the same second afterwards. With 60 s set and the
   // clock ticking over before the lock reads it, 61 s would have passed and a poll that is not
   // due would look due.
   while (true)
   {
      time_t now = time(nullptr);
      // Zero as completion time stands for never polled.
      object.state(0).setLastCompleted((secondsSinceCompletion < 0) ? 0 : now - secondsSinceCompletion);
      bool due = object.lockForStatusPoll();
      if (time(nullptr) == now)
         return due;
      // A due answer has left the poll pending, which would make the next try answer false, so it
      // is completed first. The next round sets the completion time afresh.
      if (due)
         object.state(0).complete(0);
   }
}
} // namespace

TEST(PollableDue, StatusPollIsDueOnlyOnceMoreThanItsIntervalPassed)
{
   g_statusPollingInterval = 60;
   for (const DueCase &c : s_dueCases)
   {
      // A new object for each case, since a due case ends with its poll still pending.
      auto object = std::make_shared<PolledObject>(1, POLL_TYPE_STATUS);
      if (c.intervalAttribute != nullptr)
         object->setCustomAttribute(STATUS_INTERVAL_ATTRIBUTE, SharedString(c.intervalAttribute), 0, StateChange::IGNORE);
      EXPECT_EQ(IsDue(*object, c.secondsSinceCompletion), c.due) << c.description;
      EXPECT_EQ(object->getPollState(0).isPending(), c.due) << c.description << ": a due poll is taken pending";
      if (c.due)
      {
         EXPECT_FALSE(object->lockForStatusPoll()) << c.description << ": not due twice while pending";
      }
   }
}

TEST(PollableDue, AChangedIntervalAttributeIsReadAgain)
{
   g_statusPollingInterval = 60;
   auto object = std::make_shared<PolledObject>(2, POLL_TYPE_STATUS);
   object->setCustomAttribute(STATUS_INTERVAL_ATTRIBUTE, SharedString(L"10"), 0, StateChange::IGNORE);
   EXPECT_FALSE(IsDue(*object, 5)) << "the attribute is looked up and cached";
   object->setCustomAttribute(STATUS_INTERVAL_ATTRIBUTE, SharedString(L"100"), 0, StateChange::IGNORE);
   // 50 s tells the two intervals apart: it is past 10 but within 100.
   EXPECT_FALSE(IsDue(*object, 50)) << "the new 100 s, not the cached 10 s";
   object->deleteCustomAttribute(STATUS_INTERVAL_ATTRIBUTE);
   // 70 s is past 60 but within 100, so a true answer shows that the deleted attribute no longer
   // counts.
   EXPECT_TRUE(IsDue(*object, 70)) << "back to the server-wide 60 s";
}

TEST(PollableDue, TheForcingFlagAdmitsOnePollOfAnUnmanagedObject)
{
   auto object = std::make_shared<PolledObject>(3, POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION);
   object->setObjectStatus(STATUS_UNMANAGED);
   // A never polled object would be due, so the refusal comes from its status.
   EXPECT_FALSE(IsDue(*object, -1)) << "unmanaged";
   object->forceStatusPoll();
   // Called directly and not through IsDue, whose second try would find the flag already taken and
   // answer false.
   EXPECT_TRUE(object->lockForStatusPoll());
   EXPECT_EQ(object->runtimeFlags() & ODF_FORCE_STATUS_POLL, 0u) << "the flag is taken";

   object->forceConfigurationPoll();
   object->markConfigurationPollPending();
   EXPECT_FALSE(object->lockForConfigurationPoll()) << "a poll of the type runs";
   EXPECT_NE(object->runtimeFlags() & ODF_FORCE_CONFIGURATION_POLL, 0u) << "the flag waits for the next scan";
}

// Status calculation: the propagation algorithms and their defaults, the status from children, the
// merge of contributions and modules, and the ripple up to every ancestor, with and without
// batches.
#include "status-test-object.h"
#include "netobj-test-observers.h"

#include <objects/status-algorithms.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-objects-status-batch.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace
{
// Builds small object trees and checks the status each one ends up with. The first tests set a
// propagation or calculation method, compute once and compare with tables. The next ones add the
// contributions of the object itself and of modules, which are merged into the status from the
// children. The last group reports statuses on a leaf with two parents and one shared grandparent,
// and counts recalculations to show how far a change climbs and when a batch holds it back.
struct ChildSpec
{
   int status;
   int propagation = PROPAGATE_DEFAULT;
   std::vector<int> values = {};
};

void SetPropagation(StatusObject &object, int method, const std::vector<int> &values)
{
   std::vector<int> args = values;
   // The setter takes four arguments whatever the method, so missing ones are filled with zeros.
   args.resize(4, 0);
   object.setStatusPropagation(method, args[0], args[1], args[2], args[3]);
}

// Gives the parent its algorithm first and then links children numbered from 100, each with its
// propagation already set. The parent's status is left for the test to calculate.
std::shared_ptr<StatusObject> MakeParent(int calculation, const std::vector<int> &values, const std::vector<ChildSpec> &children)
{
   auto parent = MakeStatusObject(1, L"parent");
   std::vector<int> args = values;
   args.resize(4, 0);
   parent->setStatusCalculation(calculation, args[0], args[1], args[2], args[3]);
   uint32_t id = 100;
   for (const ChildSpec &spec : children)
   {
      auto child = MakeStatusObject(id++, L"child", spec.status);
      SetPropagation(*child, spec.propagation, spec.values);
      NetObj::linkObjects(parent, child);
   }
   return parent;
}

// Statuses 1 to 4, warning to critical, are transformed; normal and the states above critical pass
// through. Relative -2 turns minor into 2 - 2 = 0, normal, and +3 on major stops at critical
// instead of giving 6. A translation takes the element at status - 1, so critical with {1, 1, 2,
// 2} becomes 2, minor. An unknown method such as 9 gives unknown even for normal.
TEST(StatusPropagation, EachAlgorithmTransformsWarningToCriticalOnly)
{
   struct Case
   {
      int method;
      std::vector<int> values;
      int status;
      int propagated;
   } cases[] = {
      {PROPAGATE_UNCHANGED, {}, STATUS_MAJOR, STATUS_MAJOR},
      {PROPAGATE_FIXED, {STATUS_CRITICAL}, STATUS_WARNING, STATUS_CRITICAL},
      {PROPAGATE_FIXED, {STATUS_CRITICAL}, STATUS_NORMAL, STATUS_NORMAL},
      {PROPAGATE_FIXED, {STATUS_CRITICAL}, STATUS_TESTING, STATUS_TESTING},
      {PROPAGATE_RELATIVE, {-2}, STATUS_MINOR, STATUS_NORMAL},
      {PROPAGATE_RELATIVE, {3}, STATUS_MAJOR, STATUS_CRITICAL},
      {PROPAGATE_RELATIVE, {3}, STATUS_UNKNOWN, STATUS_UNKNOWN},
      {PROPAGATE_TRANSLATED, {1, 1, 2, 2}, STATUS_CRITICAL, STATUS_MINOR},
      {PROPAGATE_TRANSLATED, {1, 1, 2, 2}, STATUS_WARNING, STATUS_WARNING},
      {PROPAGATE_TRANSLATED, {1, 1, 2, 2}, STATUS_UNKNOWN, STATUS_UNKNOWN},
      {PROPAGATE_TRANSLATED, {1, 1, 2, 2}, STATUS_DISABLED, STATUS_DISABLED},
      // The system default propagates unchanged.
      {PROPAGATE_DEFAULT, {}, STATUS_MINOR, STATUS_MINOR},
      {PROPAGATE_DEFAULT, {}, STATUS_UNMANAGED, STATUS_UNMANAGED},
      {9, {}, STATUS_NORMAL, STATUS_UNKNOWN},
   };
   for (const Case &c : cases)
   {
      auto object = MakeStatusObject(1, L"object", c.status);
      SetPropagation(*object, c.method, c.values);
      EXPECT_EQ(object->getPropagatedStatus(), c.propagated) << "method " << c.method << ", status " << c.status;
      // Setting the propagation marks the properties as changed, and asking for the propagated
      // status adds no further bit.
      EXPECT_EQ(object->getModified(), CHANGE_PROPERTIES);
   }
}

// The settings are shared by the whole process, so these values hold as long as no configuration
// with other values has been loaded in it.
TEST(StatusPropagation, SystemDefaultsApplyUntilTheConfigurationIsRead)
{
   int singleThreshold;
   int *thresholds;
   EXPECT_EQ(GetDefaultStatusCalculation(&singleThreshold, &thresholds), CALC_MOST_CRITICAL);
   EXPECT_EQ(singleThreshold, 75);
   EXPECT_EQ(std::vector<int>(thresholds, thresholds + 4), std::vector<int>({50, 50, 50, 50}));
   EXPECT_EQ(GetDefaultPropagatedStatus(STATUS_MAJOR), STATUS_MAJOR);
}

// Thresholds are percentages of the children whose propagated status lies between normal and
// critical, for warning, minor, major and critical in that order. A child counts for its own
// severity and the lower ones, and the most severe threshold reached wins. With {80, 60, 40, 20},
// two minor and one major among five children give 60% for minor, which is reached, but 20% for
// major, which is not.
TEST(StatusCalculation, ChildrenGiveTheStatusByTheAlgorithm)
{
   // Reached by equality: three major children of four are exactly 75%, while two of four are 50%
   // and leave the parent normal.
   const std::vector<int> single75 = {75};
   struct Case
   {
      const char *name;
      int method;
      std::vector<int> values;
      std::vector<ChildSpec> children;
      int expected;
   } cases[] = {
      {"no children", CALC_MOST_CRITICAL, {}, {}, STATUS_UNKNOWN},
      {"most critical", CALC_MOST_CRITICAL, {}, {{STATUS_NORMAL}, {STATUS_MINOR}, {STATUS_MAJOR}}, STATUS_MAJOR},
      {"states outside monitoring are ignored",
       CALC_MOST_CRITICAL,
       {},
       {{STATUS_UNMANAGED}, {STATUS_DISABLED}, {STATUS_TESTING}, {STATUS_UNKNOWN}, {STATUS_WARNING}},
       STATUS_WARNING},
      {"only states outside monitoring", CALC_MOST_CRITICAL, {}, {{STATUS_UNMANAGED}, {STATUS_DISABLED}}, STATUS_UNKNOWN},
      {"system default is most critical", CALC_DEFAULT, {}, {{STATUS_MINOR}, {STATUS_MAJOR}}, STATUS_MAJOR},
      {"unknown algorithm", 7, {}, {{STATUS_MAJOR}}, STATUS_UNKNOWN},
      {"single threshold reached exactly",
       CALC_SINGLE_THRESHOLD,
       single75,
       {{STATUS_MAJOR}, {STATUS_MAJOR}, {STATUS_MAJOR}, {STATUS_NORMAL}},
       STATUS_MAJOR},
      {"single threshold missed", CALC_SINGLE_THRESHOLD, single75, {{STATUS_MAJOR}, {STATUS_MAJOR}, {STATUS_NORMAL}, {STATUS_NORMAL}},
       STATUS_NORMAL},
      {"multiple thresholds, critical first",
       CALC_MULTIPLE_THRESHOLDS,
       {80, 60, 40, 20},
       {{STATUS_CRITICAL}, {STATUS_NORMAL}, {STATUS_NORMAL}, {STATUS_NORMAL}, {STATUS_NORMAL}},
       STATUS_CRITICAL},
      {"multiple thresholds, severities at least minor",
       CALC_MULTIPLE_THRESHOLDS,
       {80, 60, 40, 20},
       {{STATUS_MINOR}, {STATUS_MINOR}, {STATUS_MAJOR}, {STATUS_NORMAL}, {STATUS_NORMAL}},
       STATUS_MINOR},
      {"thresholds count only normal to critical",
       CALC_SINGLE_THRESHOLD,
       single75,
       {{STATUS_CRITICAL}, {STATUS_UNMANAGED}, {STATUS_DISABLED}, {STATUS_TESTING}, {STATUS_UNKNOWN}},
       STATUS_CRITICAL},
      {"thresholds without a counted child", CALC_SINGLE_THRESHOLD, single75, {{STATUS_UNMANAGED}}, STATUS_UNKNOWN},
      {"a negative translation is counted",
       CALC_MULTIPLE_THRESHOLDS,
       {80, 60, 40, 60},
       {{STATUS_CRITICAL}, {STATUS_WARNING, PROPAGATE_TRANSLATED, {-1, 2, 3, 4}}},
       STATUS_MAJOR},
      {"a translated child counts as its translation",
       CALC_MOST_CRITICAL,
       {},
       {{STATUS_CRITICAL, PROPAGATE_TRANSLATED, {1, 1, 2, 2}}},
       STATUS_MINOR},
      {"a relative child", CALC_MOST_CRITICAL, {}, {{STATUS_MINOR, PROPAGATE_RELATIVE, {-2}}, {STATUS_WARNING}}, STATUS_WARNING},
   };
   for (const Case &c : cases)
   {
      // In the case of the negative translation the second child still counts in the total.
      // Critical is then 1 of 2, 50%, below its 60, and major is reached at 40. Without that child
      // critical would stand at 100% and win.
      auto parent = MakeParent(c.method, c.values, c.children);
      parent->calculateCompoundStatus(false);
      EXPECT_EQ(parent->status(), c.expected) << c.name;
   }
}

// Unknown has a higher number than critical but means that there is nothing to contribute, so it
// loses to every known status. Once the children give critical nothing can raise the result, and
// the object is not asked for its own contribution.
TEST(StatusCalculation, ContributionsMergeIntoTheStatusFromChildren)
{
   struct Case
   {
      const char *name;
      std::vector<ChildSpec> children;
      int additional;
      int expected;
      bool additionalAsked;
   } cases[] = {
      {"more severe contribution wins", {{STATUS_MAJOR}}, STATUS_CRITICAL, STATUS_CRITICAL, true},
      {"less severe contribution loses", {{STATUS_MINOR}}, STATUS_WARNING, STATUS_MINOR, true},
      {"an unknown status takes the contribution", {}, STATUS_NORMAL, STATUS_NORMAL, true},
      {"no contribution", {{STATUS_WARNING}}, STATUS_UNKNOWN, STATUS_WARNING, true},
      {"critical children end the calculation", {{STATUS_CRITICAL}}, STATUS_WARNING, STATUS_CRITICAL, false},
   };
   for (const Case &c : cases)
   {
      auto parent = MakeParent(CALC_MOST_CRITICAL, {}, c.children);
      parent->additionalStatus = c.additional;
      parent->calculateCompoundStatus(false);
      EXPECT_EQ(parent->status(), c.expected) << c.name;
      // Tests whether the object was asked at all and leaves the number of calls open.
      EXPECT_EQ(parent->additionalStatusCalls > 0, c.additionalAsked) << c.name;
   }
}

// Unknown yields to the other side in a merge. In the choice of the deciding factor children win a
// tie with the additional status, as with critical against critical, and alarms win one too, as
// with major against major. When all three are unknown the answer is "children".
TEST(StatusCalculation, MergeAndDecidingFactorTables)
{
   struct MergeCase
   {
      int status;
      int contribution;
      int merged;
   } merges[] = {
      {STATUS_MAJOR, STATUS_CRITICAL, STATUS_CRITICAL}, {STATUS_MAJOR, STATUS_WARNING, STATUS_MAJOR},
      {STATUS_UNKNOWN, STATUS_NORMAL, STATUS_NORMAL},   {STATUS_MINOR, STATUS_UNKNOWN, STATUS_MINOR},
      {STATUS_UNKNOWN, STATUS_UNKNOWN, STATUS_UNKNOWN},
   };
   for (const MergeCase &c : merges)
      EXPECT_EQ(MergeStatus(c.status, c.contribution), c.merged) << c.status << " + " << c.contribution;

   struct FactorCase
   {
      int children;
      int alarm;
      int additional;
      const char *factor;
   } factors[] = {
      {STATUS_MAJOR, STATUS_CRITICAL, STATUS_UNKNOWN, "alarms"},
      {STATUS_CRITICAL, STATUS_MAJOR, STATUS_UNKNOWN, "children"},
      {STATUS_UNKNOWN, STATUS_MINOR, STATUS_UNKNOWN, "alarms"},
      {STATUS_MINOR, STATUS_UNKNOWN, STATUS_UNKNOWN, "children"},
      {STATUS_MINOR, STATUS_MAJOR, STATUS_MAJOR, "alarms"},
      {STATUS_MINOR, STATUS_WARNING, STATUS_MAJOR, "additional"},
      {STATUS_MAJOR, STATUS_WARNING, STATUS_MINOR, "children"},
      {STATUS_UNKNOWN, STATUS_UNKNOWN, STATUS_WARNING, "additional"},
      {STATUS_UNKNOWN, STATUS_UNKNOWN, STATUS_UNKNOWN, "children"},
      {STATUS_CRITICAL, STATUS_UNKNOWN, STATUS_CRITICAL, "children"},
   };
   for (const FactorCase &c : factors)
      EXPECT_STREQ(DecidingStatusFactor(c.children, c.alarm, c.additional), c.factor)
         << c.children << ", " << c.alarm << ", " << c.additional;
}

// The module list and the shutdown flag are global to the process, so both are reset after each
// test; otherwise later calculations would still call these hooks or skip modules.
class StatusModules : public ::testing::Test
{
 protected:
   void TearDown() override
   {
      g_moduleList.clear();
      ClearServerFlag(AF_SHUTDOWN);
      s_calls.clear();
   }

   // The hook is a plain function pointer, so a lambda passed here cannot capture anything.
   static void addModule(int (*hook)(NetObj *))
   {
      OVMODULE module{};
      module.pfCalculateObjectStatus = hook;
      g_moduleList.add(module);
   }

   // Static because the hooks have no other way to reach the fixture; it records the order in
   // which they ran.
   static std::vector<char> s_calls;
};

std::vector<char> StatusModules::s_calls;

// The children give warning, the first module raises it to minor, the second answers unknown and
// changes nothing, and the third makes it critical, which ends the loop before the fourth. With
// the shutdown flag set no module is called and the warning from the children stands.
TEST_F(StatusModules, ModulesMergeInOrderUntilCriticalAndNotDuringShutdown)
{
   addModule([](NetObj *) { s_calls.push_back('a'); return STATUS_MINOR; });
   addModule([](NetObj *) { s_calls.push_back('b'); return STATUS_UNKNOWN; });
   addModule([](NetObj *) { s_calls.push_back('c'); return STATUS_CRITICAL; });
   addModule([](NetObj *) { s_calls.push_back('d'); return STATUS_WARNING; });
   auto parent = MakeParent(CALC_MOST_CRITICAL, {}, {{STATUS_WARNING}});
   parent->calculateCompoundStatus(false);
   EXPECT_EQ(parent->status(), STATUS_CRITICAL);
   EXPECT_EQ(s_calls, std::vector<char>({'a', 'b', 'c'}));

   s_calls.clear();
   SetServerFlag(AF_SHUTDOWN);
   auto other = MakeParent(CALC_MOST_CRITICAL, {}, {{STATUS_WARNING}});
   other->calculateCompoundStatus(false);
   EXPECT_EQ(other->status(), STATUS_WARNING);
   EXPECT_TRUE(s_calls.empty());
}

// leaf -> middle -> top, and leaf -> side -> top
class StatusRipple : public ::testing::Test
{
 protected:
   void SetUp() override
   {
      NetObj::linkObjects(middle, leaf);
      NetObj::linkObjects(side, leaf);
      NetObj::linkObjects(top, middle);
      NetObj::linkObjects(top, side);
      // Counting starts after the links are made, so the tests see the recalculations caused by
      // their own steps.
      for (auto &object : {leaf, middle, side, top})
         object->recalculations = 0;
   }

   std::shared_ptr<StatusObject> leaf = MakeStatusObject(1, L"leaf");
   std::shared_ptr<StatusObject> middle = MakeStatusObject(2, L"middle");
   std::shared_ptr<StatusObject> side = MakeStatusObject(3, L"side");
   std::shared_ptr<StatusObject> top = MakeStatusObject(4, L"top");
};

TEST_F(StatusRipple, AChangeReachesEveryAncestorAndAnnouncesEachChangedObject)
{
   RecordingSession session;
   uint32_t modifiedBefore = leaf->getModified();
   leaf->reportStatus(STATUS_MAJOR);
   for (auto &object : {leaf, middle, side, top})
      EXPECT_EQ(object->status(), STATUS_MAJOR) << object->getId();
   // The shared grandparent is recalculated once through each parent. The second time changes
   // nothing, so it is still announced once.
   EXPECT_EQ(top->recalculations, 2);
   std::vector<uint32_t> announced = session.noticedIds();
   // Sorted because the order of the announcements is not part of what is checked.
   std::sort(announced.begin(), announced.end());
   EXPECT_EQ(announced, std::vector<uint32_t>({1, 2, 3, 4}));
   // The status is runtime data: no change bits.
   EXPECT_EQ(leaf->getModified(), modifiedBefore);

   // Reporting the same status again is no change: no parent is recalculated and nobody is
   // notified.
   leaf->reportStatus(STATUS_MAJOR);
   EXPECT_EQ(middle->recalculations, 1);
   EXPECT_EQ(session.noticedIds().size(), 4u);
}

TEST_F(StatusRipple, AnUnmanagedObjectKeepsItsStatusAndStopsTheRipple)
{
   middle->setStatus(STATUS_UNMANAGED);
   leaf->reportStatus(STATUS_CRITICAL);
   EXPECT_EQ(middle->status(), STATUS_UNMANAGED);
   EXPECT_EQ(side->status(), STATUS_CRITICAL);
   // The one recalculation came through the managed parent. The count also covers the setStatus
   // call above, which started none.
   EXPECT_EQ(top->recalculations, 1);
   EXPECT_EQ(top->status(), STATUS_CRITICAL);
}

// The leaf takes its new status at once, while its ancestors keep the old one until the outer
// batch ends. Closing the inner batch releases nothing. The grandparent is then recalculated once
// although two parents lead to it, where the same change without a batch takes two.
TEST_F(StatusRipple, ABatchRecalculatesEachAncestorOnceWhenTheOutermostCloses)
{
   {
      StatusRecalculationBatch batch;
      leaf->reportStatus(STATUS_MINOR);
      leaf->reportStatus(STATUS_MAJOR);
      {
         StatusRecalculationBatch inner;
         leaf->reportStatus(STATUS_CRITICAL);
      }
      EXPECT_EQ(leaf->status(), STATUS_CRITICAL);
      for (auto &object : {middle, side, top})
      {
         EXPECT_EQ(object->status(), STATUS_UNKNOWN) << object->getId();
         EXPECT_EQ(object->recalculations, 0) << object->getId();
      }
   }
   for (auto &object : {middle, side, top})
   {
      EXPECT_EQ(object->status(), STATUS_CRITICAL) << object->getId();
      EXPECT_EQ(object->recalculations, 1) << object->getId();
   }
}

TEST_F(StatusRipple, ABatchLeavesAParentDeletedMeanwhileAndOtherThreadsAlone)
{
   {
      StatusRecalculationBatch batch;
      leaf->reportStatus(STATUS_MAJOR);
      // Deleted after the report has marked it for recalculation, so the end of the batch has to
      // skip it.
      side->markDeleted();
   }
   EXPECT_EQ(side->recalculations, 0);
   EXPECT_EQ(side->status(), STATUS_UNKNOWN);
   EXPECT_EQ(top->status(), STATUS_MAJOR) << "reached through the other parent";

   // A batch holds back the changes of the thread that opened it. The change from the other thread
   // reaches the top while this batch is still open.
   StatusRecalculationBatch batch;
   std::thread([this] { leaf->reportStatus(STATUS_CRITICAL); }).join();
   EXPECT_EQ(middle->status(), STATUS_CRITICAL);
   EXPECT_EQ(top->status(), STATUS_CRITICAL);
}

// The parents are recalculated though the leaf stays unknown. Their own status does not change by
// it, so the climb ends there and the grandparent is not touched.
TEST_F(StatusRipple, AModificationRecalculatesTheParentsEvenWithoutAChange)
{
   leaf->postModify();
   EXPECT_EQ(leaf->status(), STATUS_UNKNOWN);
   EXPECT_EQ(middle->recalculations, 1);
   EXPECT_EQ(side->recalculations, 1);
   EXPECT_EQ(top->recalculations, 0);
}
}

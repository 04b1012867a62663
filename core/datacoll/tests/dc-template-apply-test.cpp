// Templates applied to nodes on the test database: copies made once and
// kept in step, copies of deleted template items deleted unless they carry
// the override flag, copies unbound or deleted when the template goes, a
// cluster's copies queued for its members; and the automatic rules run in
// a node's configuration poll: a template applied by its filter and
// removed again, at once or after a grace period through a scheduled task
// that a later apply decision cancels or the scheduler runs, exclusion
// groups, and the events and progress messages of each step.
#include "automatic-rules-fixture.h"
#include "posted-event-parameters.h"
#include "scheduler-test-support.h"

#include <ovcore-classes-template.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-events-codes.h>
#include <ovcore-datacoll-template-updates.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects.h>
#include <ovcore-kernel-scheduler.h>

#include <ovsl-array.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

#include <string>
#include <vector>

namespace
{

// One copy on a target: its own identifier and where it came from.
struct Copy
{
   uint32_t id;
   // The template, or the cluster for a copy on a cluster's member. Zero once the copy is unbound.
   uint32_t templateId;
   // The item of that template or cluster from which the copy was made, and by which a later apply
   // finds it again. Zero once unbound.
   uint32_t templateItemId;
   std::wstring name;
};

// One template, tmpl, and the base fixture's node web1 are set up for each test. Links between
// template and target change at once, while some updates of the copies wait in
// g_templateUpdateQueue, so a test calls drainQueue before it looks at them. Scheduled removals
// run on a clock that the tests set.
class TemplateApplyTest : public AutomaticRulesTest
{
 protected:
   static void SetUpTestSuite()
   {
      AutomaticRulesTest::SetUpTestSuite();
      // The scheduler reads the test clock throughout the suite, so a grace period of days passes
      // by adding to s_now.
      SetSchedulerClock(TestClock);
   }
   static void TearDownTestSuite() { SetSchedulerClock(nullptr); }

   void SetUp() override
   {
      AutomaticRulesTest::SetUp();
      tmpl = Insert(std::make_shared<Template>(L"web servers"));
   }

   // The queue and the scheduled tasks are global. Updates or a pending removal left by one test
   // would otherwise be carried out or counted in the next.
   void TearDown() override
   {
      drainQueue();
      DeleteScheduledTasksByKey(removalKey(*tmpl, *web).c_str());
      AutomaticRulesTest::TearDown();
   }

   static std::vector<Copy> copies(const DataCollectionTarget &target)
   {
      std::vector<Copy> list;
      // The array belongs to the caller. Tests rely on its order: copies stand in the order in
      // which their items were added to the template.
      std::unique_ptr<SharedObjectArray<DCObject>> items(target.getAllDCObjects(0));
      for (const std::shared_ptr<DCObject> &item : *items)
         list.push_back({item->getId(), item->getTemplateId(), item->getTemplateItemId(), item->getName().cstr()});
      return list;
   }

   // Carries out the queued template updates as the updater thread does.
   void drainQueue()
   {
      // The size is read again on each pass, so updates queued while another one is carried out
      // are done in the same call.
      while (g_templateUpdateQueue.size() > 0)
      {
         std::unique_ptr<TemplateUpdateTask> task(g_templateUpdateQueue.get());
         auto target = std::dynamic_pointer_cast<DataCollectionTarget>(FindObjectById(task->targetId));
         // The target may be gone by the time its update is carried out. The update is then
         // dropped.
         if (target == nullptr)
            continue;
         if (task->updateType == TEMPLATE_UPDATE_APPLY)
            task->source->applyToTarget(target);
         else
            target->onTemplateRemove(task->source, task->removeDCI);
      }
   }

   std::shared_ptr<Template> tmpl;
};
} // namespace

TEST_F(TemplateApplyTest, ApplyingTwiceUpdatesTheCopiesItMadeOnce)
{
   DCItem *cpu = addTemplateItem(tmpl, L"CPU of %{node_name}");
   // The returned pointers stay owned by the template.
   DCItem *memory = addTemplateItem(tmpl, L"Memory");
   ASSERT_TRUE(tmpl->applyToTarget(web));
   EXPECT_TRUE(tmpl->isDirectChild(web->getId()));
   std::vector<Copy> first = copies(*web);
   ASSERT_EQ(first.size(), 2u);
   EXPECT_EQ(first[0].templateId, tmpl->getId());
   EXPECT_EQ(first[0].templateItemId, cpu->getId());
   EXPECT_EQ(first[1].templateItemId, memory->getId());
   // A copy has an identifier of its own, since the same item may have copies on many targets.
   EXPECT_NE(first[0].id, cpu->getId());
   EXPECT_EQ(first[0].name, L"CPU of web1");

   // A change on the template reaches the copies with the next apply. The copy is found by its
   // template item identifier and not by name, so the new name updates it in place and both
   // identifiers stay the same.
   memory->setName(L"Memory used");
   ASSERT_TRUE(tmpl->applyToTarget(web));
   std::vector<Copy> second = copies(*web);
   ASSERT_EQ(second.size(), 2u);
   EXPECT_EQ(second[0].id, first[0].id);
   EXPECT_EQ(second[1].id, first[1].id);
   EXPECT_EQ(second[1].name, L"Memory used");
}

TEST_F(TemplateApplyTest, ATemplateBeingDeletedTakesItsCopiesFromEveryTarget)
{
   addTemplateItem(tmpl, L"Requests");
   auto second = Insert(std::make_shared<Node>(L"web2", Address(L"10.8.0.3"), 0));
   ASSERT_TRUE(tmpl->applyToTarget(web));
   ASSERT_TRUE(tmpl->applyToTarget(second));
   ASSERT_EQ(copies(*second).size(), 1u);
   // Preparing the deletion leaves the removal of the copies to the update queue, one target at a
   // time, so they are checked after it has been drained.
   tmpl->prepareForDeletion();
   drainQueue();
   EXPECT_TRUE(copies(*web).empty());
   EXPECT_TRUE(copies(*second).empty());
}

TEST_F(TemplateApplyTest, CopiesOfDeletedItemsGoUnlessTheyOverrideTheTemplate)
{
   DCItem *plain = addTemplateItem(tmpl, L"plain");
   DCItem *overridden = addTemplateItem(tmpl, L"overridden");
   DCItem *kept = addTemplateItem(tmpl, L"kept");
   ASSERT_TRUE(tmpl->applyToTarget(web));
   std::vector<Copy> before = copies(*web);
   std::shared_ptr<DCObject> overriding = web->getDCObjectById(before[1].id, 0);
   // The flag is set on the node's copy, not on the template's item, so it concerns this one
   // target.
   overriding->setFlags(overriding->getFlags() | DCObject::TEMPLATE_OVERRIDE);

   // The override also keeps the copy's own definition.
   overridden->setName(L"renamed on the template");
   ASSERT_TRUE(tmpl->applyToTarget(web));
   EXPECT_STREQ(overriding->getName().cstr(), L"overridden");

   // The identifiers are read first, because the item pointers must not be used once the template
   // has deleted the items.
   uint32_t plainId = plain->getId();
   uint32_t overriddenId = overridden->getId();
   ASSERT_TRUE(tmpl->deleteDCObject(plainId, true, 0));
   ASSERT_TRUE(tmpl->deleteDCObject(overriddenId, true, 0));
   // Deleting the items changed the template alone, and this apply carries it over to the node.
   ASSERT_TRUE(tmpl->applyToTarget(web));
   std::vector<Copy> after = copies(*web);
   // Of three copies two are left: "plain" is deleted with its item, "overridden" stays as an item
   // of the node's own, without template identifiers or override flag, and "kept" is still bound.
   ASSERT_EQ(after.size(), 2u);
   EXPECT_EQ(after[0].id, before[1].id);
   EXPECT_EQ(after[0].templateId, 0u);
   EXPECT_EQ(after[0].templateItemId, 0u);
   EXPECT_FALSE(overriding->getFlags() & DCObject::TEMPLATE_OVERRIDE);
   EXPECT_EQ(after[1].templateItemId, kept->getId());
}

TEST_F(TemplateApplyTest, RemovedTemplateUnbindsOrDeletesItsCopies)
{
   addTemplateItem(tmpl, L"first");
   addTemplateItem(tmpl, L"second");
   auto other = Insert(std::make_shared<Node>(L"web2", Address(L"10.8.0.3"), 0));
   ASSERT_TRUE(tmpl->applyToTarget(web));
   ASSERT_TRUE(tmpl->applyToTarget(other));

   // The last argument chooses between the two ways: false leaves the items on the node without
   // their template, true deletes them.
   web->onTemplateRemove(tmpl, false);
   std::vector<Copy> unbound = copies(*web);
   ASSERT_EQ(unbound.size(), 2u);
   EXPECT_EQ(unbound[0].templateId, 0u);
   EXPECT_EQ(unbound[1].templateItemId, 0u);

   other->onTemplateRemove(tmpl, true);
   EXPECT_TRUE(copies(*other).empty());
}

TEST_F(TemplateApplyTest, ClusterCarriesTheCopiesOnToItsMembers)
{
   addTemplateItem(tmpl, L"aggregated");
   auto cluster = Insert(std::make_shared<Cluster>(L"pair", 0));
   // The node has to be a member before the template is applied, so that the apply queues an
   // update for it.
   ASSERT_TRUE(NetObj::linkObjects(cluster, web));
   ASSERT_TRUE(tmpl->applyToTarget(cluster));
   ASSERT_EQ(g_templateUpdateQueue.size(), 1u);
   drainQueue();
   std::vector<Copy> onMember = copies(*web);
   ASSERT_EQ(onMember.size(), 1u);
   // For the member the cluster takes the place of the template. The copy refers to the cluster
   // and to the cluster's item, not to tmpl and its item.
   EXPECT_EQ(onMember[0].templateId, cluster->getId());
   EXPECT_EQ(onMember[0].templateItemId, copies(*cluster)[0].id);
}

TEST_F(TemplateApplyTest, FilterAppliesTheTemplateAndRemovesItAgain)
{
   addTemplateItem(tmpl, L"Requests");
   tmpl->setAutoBindFilter(0, ROLE_FILTER);
   tmpl->setAutoBindFlags(BIND_AND_UNBIND);
   auto db = Insert(std::make_shared<Node>(L"db1", Address(L"10.8.0.4"), 0));
   // The second node differs in the role attribute that the filter looks at, so the same rule
   // gives both outcomes.
   db->setCustomAttribute(L"role", SharedString(L"db"), 0, StateChange::SET);

   poll(web);
   poll(db);
   EXPECT_TRUE(tmpl->isDirectChild(web->getId()));
   EXPECT_FALSE(tmpl->isDirectChild(db->getId()));
   EXPECT_EQ(copies(*web).size(), 1u);
   EXPECT_TRUE(copies(*db).empty());
   std::vector<PostedEvent> applied = eventsOf(SYS_TEMPLATE_AUTOAPPLY);
   // One event for two polls: the node that the filter turned down posts none.
   ASSERT_EQ(applied.size(), 1u);
   // The events come from the management node, and the target is named in the parameters.
   EXPECT_EQ(applied[0].sourceObjectId, g_dwMgmtNode);
   EXPECT_EQ(ParameterNames(applied[0]), (std::vector<std::wstring>{L"nodeId", L"nodeName", L"templateId", L"templateName"}));
   wchar_t webId[16];
   swprintf(webId, 16, L"0x%08X", web->getId());
   // Ten characters and the terminator, so the buffer of 16 is large enough.
   EXPECT_EQ(Parameter(applied[0], L"nodeId"), webId);
   EXPECT_EQ(Parameter(applied[0], L"templateName"), L"web servers");

   // Applied already: nothing more happens.
   poll(web);
   // The whole list is compared, so any message about applying the template again would fail the
   // test.
   EXPECT_EQ(session.messages,
             (std::vector<std::wstring>{L"Processing template automatic apply rules\r\n", L"Processing container autobind rules\r\n"}));

   // The filter no longer matches. Since the flags ask for unbinding too, the next poll removes
   // the template, at once because no grace period is set.
   web->setCustomAttribute(L"role", SharedString(L"db"), 0, StateChange::SET);
   poll(web);
   EXPECT_TRUE(reported(L"   Removing template web servers from web1\r\n"));
   EXPECT_FALSE(tmpl->isDirectChild(web->getId()));
   std::vector<PostedEvent> removed = eventsOf(SYS_TEMPLATE_AUTOREMOVE);
   ASSERT_EQ(removed.size(), 1u);
   EXPECT_EQ(Parameter(removed[0], L"nodeName"), L"web1");
   // The poll has already cut the link and posted the event. The copies themselves go when the
   // queued update is carried out.
   drainQueue();
   EXPECT_TRUE(copies(*web).empty());
}

TEST_F(TemplateApplyTest, GracePeriodSchedulesOneRemovalThatAnApplyCancels)
{
   // The grace period is given in days.
   ConfigWriteStr(L"DataCollection.TemplateRemovalGracePeriod", L"3", true);
   tmpl->setAutoBindFilter(0, ROLE_FILTER);
   tmpl->setAutoBindFlags(BIND_AND_UNBIND);
   poll(web);
   web->setCustomAttribute(L"role", SharedString(L"db"), 0, StateChange::SET);

   poll(web);
   EXPECT_TRUE(reported(L"   Scheduled removal of template web servers from web1\r\n"));
   // Until the task runs, the template stays applied.
   EXPECT_TRUE(tmpl->isDirectChild(web->getId()));
   ScheduledTask *task = FindScheduledTaskByHandlerId(L"DataCollection.RemoveTemplate", false);
   ASSERT_NE(task, nullptr);
   // Three days of 86400 seconds, counted from the poll that found the filter no longer matching.
   EXPECT_EQ(task->getScheduledExecutionTime(), s_now + 259200);
   // The key is made from the template and the target, so the pending removal of this pair can be
   // found, counted and cancelled apart from others.
   EXPECT_EQ(CountScheduledTasksByKey(removalKey(*tmpl, *web).c_str()), 1);

   // The filter still does not match, but the poll finds the pending task and must not schedule a
   // second one.
   poll(web);
   EXPECT_TRUE(reported(L"   Removal of template web servers from web1 already scheduled\r\n"));
   EXPECT_EQ(CountScheduledTasksByKey(removalKey(*tmpl, *web).c_str()), 1);

   // The filter matches again, and that decision to apply deletes the task although the template
   // was never unlinked.
   web->setCustomAttribute(L"role", SharedString(L"web"), 0, StateChange::SET);
   poll(web);
   EXPECT_TRUE(reported(L"   Pending removal from template \"web servers\" cancelled\r\n"));
   EXPECT_EQ(CountScheduledTasksByKey(removalKey(*tmpl, *web).c_str()), 0);
   EXPECT_TRUE(tmpl->isDirectChild(web->getId()));
   // The setting would otherwise stay in the test database and delay the removals that other tests
   // expect at once.
   ConfigDelete(L"DataCollection.TemplateRemovalGracePeriod");
}

TEST_F(TemplateApplyTest, BothTargetsLeaveWhenTheSchedulerReachesTheEndOfTheGracePeriod)
{
   ConfigWriteStr(L"DataCollection.TemplateRemovalGracePeriod", L"1", true);
   // The scheduler finds the function to run by this name, the one under which the polls schedule
   // the removal.
   RegisterSchedulerTaskHandler(L"DataCollection.RemoveTemplate", DataCollectionTarget::removeTemplate, 0);
   addTemplateItem(tmpl, L"Requests");
   tmpl->setAutoBindFilter(0, ROLE_FILTER);
   tmpl->setAutoBindFlags(BIND_AND_UNBIND);
   auto second = Insert(std::make_shared<Node>(L"web2", Address(L"10.8.0.3"), 0));
   second->setCustomAttribute(L"role", SharedString(L"web"), 0, StateChange::SET);
   for (const std::shared_ptr<Node> &node : {web, second})
      poll(node);
   drainQueue();
   ASSERT_EQ(copies(*second).size(), 1u);
   for (const std::shared_ptr<Node> &node : {web, second})
   {
      node->setCustomAttribute(L"role", SharedString(L"db"), 0, StateChange::SET);
      poll(node);
   }

   // The scheduler hands due tasks to this pool, which exists just for the two passes below.
   g_schedulerThreadPool = ThreadPoolCreate(L"SCHEDULER", 1, 2);
   // One second short of the single day of grace, so neither task is due yet.
   s_now += 86400 - 1;
   RunOneTimeSchedulerPass();
   EXPECT_TRUE(AllTasksIdle() && tmpl->isDirectChild(web->getId()) && tmpl->isDirectChild(second->getId()))
       << "a second before the end of the grace period both stay";
   // The clock now stands exactly at the planned time, and that is enough for the tasks to run.
   s_now += 1;
   RunOneTimeSchedulerPass();
   // The removals run on the pool's threads, so the test waits until the tasks are idle and the
   // template has no target left.
   EXPECT_TRUE(WaitFor([&] { return AllTasksIdle() && (tmpl->getChildrenCount(-1) == 0); }));
   ThreadPoolDestroy(g_schedulerThreadPool);
   // Cleared so that nothing later reaches the destroyed pool through the global.
   g_schedulerThreadPool = nullptr;
   EXPECT_EQ(eventsOf(SYS_TEMPLATE_AUTOREMOVE).size(), 2u);
   drainQueue();
   EXPECT_TRUE(copies(*web).empty());
   EXPECT_TRUE(copies(*second).empty());
   // TearDown deletes tasks for the first node only, so those of the second are deleted here.
   DeleteScheduledTasksByKey(removalKey(*tmpl, *second).c_str());
   ConfigDelete(L"DataCollection.TemplateRemovalGracePeriod");
}

TEST_F(TemplateApplyTest, ScheduledRemovalFindsTargetAndTemplateOrDoesNothing)
{
   ASSERT_TRUE(tmpl->applyToTarget(web));
   wchar_t guid[64];
   tmpl->getGuid().toString(guid);
   // In turn an object that does not exist, a template identifier that cannot be parsed, and an
   // object that exists but is a template and not a data collection target.
   struct Case
   {
      uint32_t objectId;
      const wchar_t *data;
   } missing[] = {{4242, guid}, {web->getId(), L"not a guid"}, {tmpl->getId(), guid}};
   for (const Case &c : missing)
   {
      // The handler is called directly, without the scheduler. It takes the target from the object
      // identifier and the template from the GUID in the task's data.
      DataCollectionTarget::removeTemplate(std::make_shared<ScheduledTaskParameters>(L"", 0, c.objectId, c.data, nullptr, L""));
      EXPECT_TRUE(tmpl->isDirectChild(web->getId())) << c.objectId;
   }
   DataCollectionTarget::removeTemplate(std::make_shared<ScheduledTaskParameters>(L"", 0, web->getId(), guid, nullptr, L""));
   EXPECT_FALSE(tmpl->isDirectChild(web->getId()));
   // One event, from the last call. The three that found nothing posted none.
   EXPECT_EQ(eventsOf(SYS_TEMPLATE_AUTOREMOVE).size(), 1u);
}

TEST_F(TemplateApplyTest, TemplateOfAnAppliedExclusionGroupIsSkippedOnEveryPoll)
{
   auto apache = Insert(std::make_shared<Template>(L"apache"));
   auto nginx = Insert(std::make_shared<Template>(L"nginx"));
   for (const std::shared_ptr<Template> &t : {apache, nginx})
   {
      t->setExclusionGroup(L"http");
      t->setAutoBindFilter(0, ROLE_FILTER);
      t->setAutoBindFlags(BIND_AND_UNBIND);
   }
   // Applied by hand before the first poll. Both filters match, so without the exclusion group
   // nginx would be applied as well.
   ASSERT_TRUE(apache->applyToTarget(web));
   // The second poll shows that the skip is decided and reported anew, and that the first poll
   // left nothing behind that lets nginx in later.
   for (int i = 0; i < 2; i++)
   {
      poll(web);
      EXPECT_TRUE(
          reported(L"   Skipping template \"nginx\" - template \"apache\" from the same exclusion group \"http\" already applied\r\n"))
          << i;
      EXPECT_FALSE(nginx->isDirectChild(web->getId()));
   }
}

TEST_F(TemplateApplyTest, RulesStayQuietWhileTheServerFlagIsOff)
{
   tmpl->setAutoBindFilter(0, ROLE_FILTER);
   tmpl->setAutoBindFlags(BIND_AND_UNBIND);
   ClearServerFlag(AF_AUTOBIND_ON_CONF_POLL);
   poll(web);
   // Not even the two heading lines of the rules appear, which a poll otherwise sends when there
   // is nothing to do.
   EXPECT_TRUE(session.messages.empty());
   EXPECT_FALSE(tmpl->isDirectChild(web->getId()));
}

TEST_F(TemplateApplyTest, ScriptsListTheTemplatesAboveTheTarget)
{
   auto other = Insert(std::make_shared<Template>(L"other"));
   ASSERT_TRUE(tmpl->applyToTarget(web));
   ASSERT_TRUE(other->applyToTarget(web));
   // A third parent that is not a template, so the count of two below shows that other parents are
   // left out.
   auto container = Insert(std::make_shared<Container>(L"rack 1"));
   ASSERT_TRUE(NetObj::linkObjects(container, web));
   OVSL_VM vm;
   OVSL_Value *templates = vm.createValue(web->getTemplatesForOVSL(&vm));
   EXPECT_EQ(templates->getValueAsArray()->size(), 2);
   // The value belongs to this VM and is released while the VM still exists.
   vm.releaseValue(templates);
}

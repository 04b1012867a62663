// Binding and unbinding on a client's behalf: the structural refusals that
// change nothing, the template exclusion groups, the removals queued for
// the template updater, cluster membership and the audit records.
#include "log-capture.h"
#include "lookup-tree.h"
#include "recording-session.h"

#include <ovcore-classes-template.h>
#include <ovcore-objects-binding.h>
#include <ovcore-datacoll-template-updates.h>

#include <ovrcc.h>
#include <ovsharedstring.h>
#include <ovsrvflags.h>
#include <ovstring.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A removal task flattened to ids and its flag. The ids are copied out, so an entry can still be
// compared after the task that held the source template has been freed.
struct QueuedRemoval
{
   uint32_t templateId;
   uint32_t targetId;
   bool removeDCI;

   // Compares all three members, which lets a whole vector of removals be checked with one
   // EXPECT_EQ, order included.
   bool operator==(const QueuedRemoval &) const = default;
};

// Sends each binding change through ChangeObjectBinding with a recording session, so a test can
// check the return code, the object links, the audit records and the update queue after one call.
class BindingChange : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override
   {
      // The result is dropped on purpose. Draining comes before the store is reset, so no task
      // keeps its source template beyond the test and the next test starts with an empty queue.
      takeQueuedRemovals();
      ResetObjectStore();
   }

   // Empties the global queue in the order the tasks were added and stops at the first null from
   // get(). Each call therefore reports only what was queued since the previous one. Tasks of
   // other update types are freed too but not reported, so a test that needs them must not call
   // this first.
   std::vector<QueuedRemoval> takeQueuedRemovals()
   {
      std::vector<QueuedRemoval> removals;
      while (TemplateUpdateTask *task = g_templateUpdateQueue.get())
      {
         // The source id has to be read here, before the delete below ends the task's life.
         if (task->updateType == TEMPLATE_UPDATE_REMOVE)
            removals.push_back({task->source->getId(), task->targetId, task->removeDCI});
         delete task;
      }
      return removals;
   }

   // The flag for removing items is fixed to false here. A null conflict means that the caller
   // does not want the name of the conflicting template.
   uint32_t bind(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child, bool removeConflicts = false,
                 SharedString *conflict = nullptr)
   {
      return ChangeObjectBinding(parent, child, true, removeConflicts, false, &session, conflict);
   }
   // Forcing and the conflict name play no part in unbinding, so they are fixed to false and null.
   // Only removeDCI is left to the caller.
   uint32_t unbind(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child, bool removeDCI = false)
   {
      return ChangeObjectBinding(parent, child, false, false, removeDCI, &session, nullptr);
   }

   // The group is set before the template is returned, so it is in place for the first bind. An
   // empty group conflicts with nothing, not even with another empty group.
   std::shared_ptr<Template> newTemplate(const wchar_t *name, const wchar_t *group)
   {
      auto object = Insert(std::make_shared<Template>(name));
      object->setExclusionGroup(group);
      return object;
   }

   // Records pile up over the whole test, so tests that bind during setup clear them before the
   // step they check.
   RecordingSession session;
};

TEST_F(BindingChange, RefusalsChangeNothingAndWriteNoAuditRecord)
{
   auto top = Insert(std::make_shared<Container>(L"top"));
   auto middle = Insert(std::make_shared<Container>(L"middle"));
   auto bottom = Insert(std::make_shared<Container>(L"bottom"));
   auto node = Insert(std::make_shared<Node>(L"node", Address(L"10.0.0.1"), 0));
   // Linking directly goes around ChangeObjectBinding and leaves no audit record. The check for an
   // empty record list at the end therefore speaks for the refused calls alone.
   NetObj::linkObjects(top, middle);
   NetObj::linkObjects(middle, bottom);

   struct Case
   {
      const char *what;
      std::shared_ptr<NetObj> parent, child;
      bool bind;
      uint32_t rcc;
   };
   // Top is an ancestor of bottom through middle, so binding it below bottom would close a ring.
   // The two unbind rows differ in cause: container under container is a permitted pair that is
   // merely not linked directly, which gives RCC_INVALID_ARGUMENT, while a container under a node
   // fails on the classes.
   const Case cases[] = {
       {"bind to itself", top, top, true, RCC_OBJECT_LOOP},
       {"bind below own descendant", bottom, top, true, RCC_OBJECT_LOOP},
       {"bind below a class that takes no such child", node, bottom, true, RCC_INCOMPATIBLE_OPERATION},
       {"unbind grandparent and grandchild", top, bottom, false, RCC_INVALID_ARGUMENT},
       {"unbind a pair of classes never bound", node, bottom, false, RCC_INCOMPATIBLE_OPERATION},
   };
   for (const Case &c : cases)
   {
      uint32_t rcc = c.bind ? bind(c.parent, c.child) : unbind(c.parent, c.child);
      EXPECT_EQ(rcc, c.rcc) << c.what;
   }
   EXPECT_TRUE(top->isDirectChild(middle->getId()));
   EXPECT_TRUE(middle->isDirectChild(bottom->getId()));
   // Together with the parent count of 0 below, this shows that neither loop attempt left half a
   // link behind.
   EXPECT_FALSE(bottom->isChild(top->getId()));
   EXPECT_EQ(top->getParentsCount(-1), 0);
   EXPECT_TRUE(session.records.empty());
}

TEST_F(BindingChange, BindAndUnbindEachWriteTwoAuditRecordsParentFirst)
{
   auto rack = Insert(std::make_shared<Container>(L"rack"));
   auto node = Insert(std::make_shared<Node>(L"web", Address(L"10.0.0.1"), 0));
   // The ids are read from the objects, so the expected texts do not depend on which numbers they
   // were given.
   std::wstring rackId = std::to_wstring(rack->getId()), nodeId = std::to_wstring(node->getId());

   ASSERT_EQ(bind(rack, node), RCC_SUCCESS);
   EXPECT_TRUE(rack->isDirectChild(node->getId()));
   ASSERT_EQ(unbind(rack, node), RCC_SUCCESS);
   EXPECT_FALSE(rack->isDirectChild(node->getId()));
   EXPECT_FALSE(node->isDirectParent(rack->getId()));

   // An exact comparison of the whole list: one bind and one unbind give four records, and in each
   // pair the record for the parent comes before the one for the child. A missing, extra or
   // swapped record fails the test.
   EXPECT_EQ(session.records,
             (std::vector<AuditRecord>{
                 {L"OBJECTS", true, rack->getId(), L"Container rack [" + rackId + L"] bound to Node web [" + nodeId + L"] as parent object"},
                 {L"OBJECTS", true, node->getId(), L"Node web [" + nodeId + L"] bound to Container rack [" + rackId + L"] as child object"},
                 {L"OBJECTS", true, rack->getId(),
                  L"Container rack [" + rackId + L"] unbound from Node web [" + nodeId + L"] as parent object"},
                 {L"OBJECTS", true, node->getId(),
                  L"Node web [" + nodeId + L"] unbound from Container rack [" + rackId + L"] as child object"},
             }));
}

// The same conflicting bind is tried without and then with removeConflicts. Linux and Windows
// share the group "os", so a node can hold only one of them, while Ping has no group and must
// survive both attempts.
TEST_F(BindingChange, ExclusionGroupConflictRefusedOrForcedWithTheOtherTemplateRemoved)
{
   auto node = Insert(std::make_shared<Node>(L"db", Address(L"10.0.0.2"), 0));
   auto linuxTemplate = newTemplate(L"Linux", L"os");
   auto windowsTemplate = newTemplate(L"Windows", L"os");
   auto pingTemplate = newTemplate(L"Ping", L"");
   ASSERT_EQ(bind(linuxTemplate, node), RCC_SUCCESS);
   ASSERT_EQ(bind(pingTemplate, node), RCC_SUCCESS) << "a template of no group conflicts with none";
   // Without this the records of the two setup bindings would spoil both the empty check and the
   // later count of 2.
   session.records.clear();

   SharedString conflict;
   LogCapture log(4);
   // The name handed back is that of the template already on the node, not of the one being bound.
   EXPECT_EQ(bind(windowsTemplate, node, false, &conflict), RCC_TEMPLATE_EXCLUSION_GROUP_CONFLICT);
   ASSERT_FALSE(conflict.isNull());
   EXPECT_STREQ(conflict.cstr(), L"Linux");
   EXPECT_EQ(bind(windowsTemplate, node), RCC_TEMPLATE_EXCLUSION_GROUP_CONFLICT) << "no name asked for";
   EXPECT_TRUE(node->isDirectParent(linuxTemplate->getId()));
   EXPECT_FALSE(node->isDirectParent(windowsTemplate->getId()));
   EXPECT_TRUE(session.records.empty());
   // A refused bind must not schedule the removal of the template that stays. The call also leaves
   // the queue drained for the forced attempt.
   EXPECT_TRUE(takeQueuedRemovals().empty());
   // Both expected log lines share this middle part, the Windows template's id followed by the
   // node's name and id.
   std::wstring ids = L"[" + std::to_wstring(windowsTemplate->getId()) + L"] to Node db [" + std::to_wstring(node->getId()) + L"]";
   EXPECT_TRUE(log.contains(L"Binding of template Windows " + ids + L" failed due to exclusion group conflict with template Linux [" +
                            std::to_wstring(linuxTemplate->getId()) + L"]"));

   EXPECT_EQ(bind(windowsTemplate, node, true), RCC_SUCCESS);
   EXPECT_FALSE(node->isDirectParent(linuxTemplate->getId()));
   EXPECT_TRUE(node->isDirectParent(windowsTemplate->getId()));
   EXPECT_TRUE(node->isDirectParent(pingTemplate->getId()));
   // The queued removal carries true although bind() passes false for removeDCI: a template forced
   // out by a conflict takes its items with it, whatever the caller's flag says.
   EXPECT_EQ(takeQueuedRemovals(), (std::vector<QueuedRemoval>{{linuxTemplate->getId(), node->getId(), true}}));
   // Two records are what a single binding writes, so the forced removal of Linux adds none of its
   // own.
   EXPECT_EQ(session.records.size(), 2u);
   EXPECT_TRUE(log.contains(L"Force applying template Windows " + ids + L" - removing conflicting template Linux [" +
                            std::to_wstring(linuxTemplate->getId()) + L"]"));
}

// A template whose apply fails, as when the target is being deleted.
class RefusedTemplate : public Template
{
 public:
   using Template::Template;
   // False makes the bind end with RCC_INVALID_OBJECT_ID, after any conflicting template has
   // already been taken off.
   bool applyToTarget(const std::shared_ptr<DataCollectionTarget> &) override { return false; }
};

// The conflicting template is removed before the new one is applied, and a failed apply does not
// bring it back. The node ends with neither template, and the removal stays queued.
TEST_F(BindingChange, AFailedApplyKeepsTheForcedRemovalAndWritesNoAuditRecord)
{
   auto node = Insert(std::make_shared<Node>(L"db", Address(L"10.0.0.2"), 0));
   auto linuxTemplate = newTemplate(L"Linux", L"os");
   auto refused = Insert(std::make_shared<RefusedTemplate>(L"Windows"));
   refused->setExclusionGroup(L"os");
   ASSERT_EQ(bind(linuxTemplate, node), RCC_SUCCESS);
   session.records.clear();

   EXPECT_EQ(bind(refused, node, true), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(node->getParentsCount(-1), 0);
   EXPECT_EQ(takeQueuedRemovals(), (std::vector<QueuedRemoval>{{linuxTemplate->getId(), node->getId(), true}}));
   EXPECT_TRUE(session.records.empty());
}

// Each template's removal carries the flag given to its own unbind, false for Linux and true for
// Ping. The container is unbound with true as well, yet it queues nothing, because only templates
// have items to take back.
TEST_F(BindingChange, UnbindingATemplateQueuesItsRemovalWithTheCallersItemFlag)
{
   auto node = Insert(std::make_shared<Node>(L"db", Address(L"10.0.0.2"), 0));
   auto container = Insert(std::make_shared<Container>(L"rack"));
   auto linuxTemplate = newTemplate(L"Linux", L"");
   auto pingTemplate = newTemplate(L"Ping", L"");
   ASSERT_EQ(bind(linuxTemplate, node), RCC_SUCCESS);
   ASSERT_EQ(bind(pingTemplate, node), RCC_SUCCESS);
   ASSERT_EQ(bind(container, node), RCC_SUCCESS);

   EXPECT_EQ(unbind(linuxTemplate, node, false), RCC_SUCCESS);
   EXPECT_EQ(unbind(pingTemplate, node, true), RCC_SUCCESS);
   EXPECT_EQ(unbind(container, node, true), RCC_SUCCESS);
   EXPECT_EQ(node->getParentsCount(-1), 0);
   // Two entries for three unbinds, in the order of the calls.
   EXPECT_EQ(takeQueuedRemovals(),
             (std::vector<QueuedRemoval>{{linuxTemplate->getId(), node->getId(), false}, {pingTemplate->getId(), node->getId(), true}}));
}

// Two members are bound and one is taken out, to show that the links go on both sides for the
// first and that the second keeps its place.
TEST_F(BindingChange, UnbindingANodeFromAClusterEndsItsMembership)
{
   auto cluster = Insert(std::make_shared<Cluster>(L"db-cluster", 0));
   auto first = Insert(std::make_shared<Node>(L"db1", Address(L"10.0.0.3"), 0));
   auto second = Insert(std::make_shared<Node>(L"db2", Address(L"10.0.0.4"), 0));
   ASSERT_EQ(bind(cluster, first), RCC_SUCCESS);
   ASSERT_EQ(bind(cluster, second), RCC_SUCCESS);

   EXPECT_EQ(unbind(cluster, first), RCC_SUCCESS);
   EXPECT_FALSE(cluster->isDirectChild(first->getId()));
   EXPECT_FALSE(first->isDirectParent(cluster->getId()));
   EXPECT_TRUE(cluster->isDirectChild(second->getId()));
   // Two binds and one unbind at two records each make 6.
   EXPECT_EQ(session.records.size(), 6u);
}
} // namespace

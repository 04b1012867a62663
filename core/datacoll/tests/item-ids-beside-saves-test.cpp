// New items of a node made while a save holds its transaction open, each
// needing a new block of item or threshold ids, whose mark waits for the
// database's write turn: a template's copy, an instance discovery's item and
// a copy from a duplicate node. The node's save reads its item list inside
// its transaction; the save of the copy's source (the template, the
// duplicate, the node for its prototype) reads the source item. Each item is
// made in time with its ids, and the save commits. A template re-applied to
// an existing copy takes its new threshold's id under those locks, from the
// group's spare block.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "save-held-open.h"

#include <ovcore-classes-template.h>
#include <ovcore-datacoll-instance-discovery.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-nodes-node.h>
#include <ovsrvflags.h>
#include <ovstrmap.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
class ItemIdsBesideSavesTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ASSERT_TRUE(InitIdTable());
      node = Insert(std::make_shared<Node>(L"web1", Address(L"10.8.0.2"), 0));
   }

   void TearDown() override
   {
      ResetObjectStore();
      ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   }

public:
   // An item with a threshold when asked, whose copies need ids of their own.
   DCItem *addItem(const std::shared_ptr<DataCollectionOwner> &owner, const wchar_t *name, bool withThreshold)
   {
      auto item = new DCItem(CreateUniqueId(IDG_ITEM), name, DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, owner);
      if (withThreshold)
      {
         auto threshold = new Threshold(item);
         threshold->createId();
         threshold->setFunction(F_LAST, OP_GT, L"10");
         item->addThreshold(threshold);
      }
      EXPECT_TRUE(owner->addDCObject(item, false, false));
      return item;
   }

   std::shared_ptr<Node> node;
};

struct Rival
{
   std::function<void()> act;
   // Whose save stands open: the one whose list or item the rival reads.
   std::shared_ptr<NetObj> saved;
};

struct NewItemCase
{
   const char *name;
   // The group whose next id stores a new mark; the other's block is left open.
   int blockGroup;
   std::function<Rival(ItemIdsBesideSavesTest &, bool withThreshold)> prepare;
   const wchar_t *newItemName;
};

Rival TemplateCopy(ItemIdsBesideSavesTest &test, bool withThreshold)
{
   auto tmpl = Insert(std::make_shared<Template>(withThreshold ? L"load" : L"web servers"));
   test.addItem(tmpl, withThreshold ? L"Load" : L"Requests", withThreshold);
   std::shared_ptr<Node> target = test.node;
   return {[tmpl, target] { tmpl->applyToTarget(target); }, withThreshold ? std::static_pointer_cast<NetObj>(tmpl) : target};
}

Rival InstanceItem(ItemIdsBesideSavesTest &test, bool withThreshold)
{
   std::shared_ptr<Node> target = test.node;
   DCItem *prototype = test.addItem(target, withThreshold ? L"Load on {instance}" : L"Traffic on {instance}", withThreshold);
   return {[prototype, target]
           {
              StringObjectMap<InstanceDiscoveryData> instances(Ownership::True);
              instances.set(L"eth0", new InstanceDiscoveryData(L"eth0", 0));
              target->updateInstances(prototype, &instances, 0);
           },
           target};
}

Rival DuplicateCopy(ItemIdsBesideSavesTest &test, bool withThreshold)
{
   auto duplicate = Insert(std::make_shared<Node>(withThreshold ? L"web1-third" : L"web1-again",
                                                  Address(withThreshold ? L"10.8.0.4" : L"10.8.0.3"), 0));
   test.addItem(duplicate, withThreshold ? L"Free memory" : L"Uptime", withThreshold);
   std::shared_ptr<Node> target = test.node;
   return {[duplicate, target] { target->reconcileWithDuplicateNode(duplicate.get()); },
           withThreshold ? std::static_pointer_cast<NetObj>(duplicate) : target};
}

bool EveryThresholdHasAnId(const DCObject &item)
{
   bool all = true;
   static_cast<const DCItem &>(item).forEachThreshold([&all](const Threshold &t) { all = all && (t.getId() != 0); });
   return all;
}
} // namespace

TEST_F(ItemIdsBesideSavesTest, ANewItemNeedingABlockIsMadeWhileTheNodesSaveIsOpen)
{
   const NewItemCase cases[] = {
       {"template copy", IDG_ITEM, TemplateCopy, L"Requests"},
       {"template copy's threshold, beside the template's save", IDG_THRESHOLD, TemplateCopy, L"Load"},
       {"instance item", IDG_ITEM, InstanceItem, L"Traffic on eth0"},
       {"instance item's threshold", IDG_THRESHOLD, InstanceItem, L"Load on eth0"},
       {"copy from a duplicate node", IDG_ITEM, DuplicateCopy, L"Uptime"},
       {"duplicate's copy's threshold, beside the duplicate's save", IDG_THRESHOLD, DuplicateCopy, L"Free memory"},
   };
   for (const NewItemCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      Rival rival = c.prepare(*this, c.blockGroup == IDG_THRESHOLD);
      ASSERT_TRUE(InitIdTable());
      ASSERT_NE(CreateUniqueId((c.blockGroup == IDG_ITEM) ? IDG_THRESHOLD : IDG_ITEM), 0u);
      rival.saved->setModified(CHANGE_DATA_COLLECTION, false);
      EXPECT_TRUE(RivalFinishesBesideOpenSave(*rival.saved, rival.act));
      std::shared_ptr<DCObject> made = node->getDCObjectByName(c.newItemName, 0);
      ASSERT_NE(made, nullptr);
      EXPECT_NE(made->getId(), 0u);
      EXPECT_TRUE(EveryThresholdHasAnId(*made));
      EXPECT_EQ(QueryValue((L"SELECT count(*) FROM object_properties WHERE object_id=" + std::to_wstring(rival.saved->getId())).c_str()),
                L"1");
   }
}

// A template re-applied to the node's copy of its item after the template
// item gained a threshold: the copy's new threshold takes its id holding the
// template item and the copy, which the template's save reads inside its
// transaction. With the threshold group's spare stored, the id comes from it.
TEST_F(ItemIdsBesideSavesTest, AReappliedTemplatesNewThresholdTakesItsIdFromTheSpareWhileTheTemplatesSaveIsOpen)
{
   auto tmpl = Insert(std::make_shared<Template>(L"disk"));
   DCItem *source = addItem(tmpl, L"Disk usage", true);
   ASSERT_TRUE(tmpl->applyToTarget(node));
   auto threshold = new Threshold(source);
   threshold->createId();
   threshold->setFunction(F_LAST, OP_GT, L"90");
   source->addThreshold(threshold);

   OnlyTheSpareLeft(IDG_THRESHOLD);
   tmpl->setModified(CHANGE_DATA_COLLECTION, false);
   EXPECT_TRUE(RivalFinishesBesideOpenSave(*tmpl, [tmpl, target = node] { tmpl->applyToTarget(target); }));
   std::shared_ptr<DCObject> copy = node->getDCObjectByName(L"Disk usage", 0);
   ASSERT_NE(copy, nullptr);
   int thresholds = 0;
   static_cast<const DCItem &>(*copy).forEachThreshold([&thresholds](const Threshold &) { thresholds++; });
   EXPECT_EQ(thresholds, 2);
   EXPECT_TRUE(EveryThresholdHasAnId(*copy));
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM object_properties WHERE object_id=" + std::to_wstring(tmpl->getId())).c_str()), L"1");
}

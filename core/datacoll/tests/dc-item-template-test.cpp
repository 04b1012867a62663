// A template's single-value item propagated onto the items of two targets
// made from it: texts expanded for each target, the item's own fields
// copied, thresholds kept up to the first one that differs and copied anew
// from there, items that override their template left alone, and the
// copies' thresholds bound to their own item and target; an update waits
// while the template item is being changed.
#include "dc-test-fixture.h"
#include "item-thresholds.h"
#include "json-test-helpers.h"

#include <ovcore-classes-template.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-kernel-ids.h>

#include <chrono>
#include <future>
#include <vector>

namespace
{
// A template item whose lock the test can hold, as a client's change of
// the template item does while it runs.
class LockableItem : public DCItem
{
 public:
   using DCItem::DCItem;
   // Gives the test the item's own mutex, which an update from this item has to wait for. Each
   // lock needs its unlock, or later updates from the item never finish.
   void lock() { m_mutex.lock(); }
   void unlock() { m_mutex.unlock(); }
};

// Sets up one template item with three thresholds and two targets, the base fixture's node and
// edge. The tests make copies with copyOnto, change the source or a copy, then run
// updateFromTemplate and compare.
class DCItemTemplateTest : public DataCollectionTest
{
 protected:
   void SetUp() override
   {
      DataCollectionTest::SetUp();
      edge = Insert(std::make_shared<Node>(L"edge", Address(L"10.7.0.2"), 0));
      linuxTemplate = Insert(std::make_shared<Template>(L"Linux"));
      source = std::make_shared<LockableItem>(CreateUniqueId(IDG_ITEM), L"CPU of %{node_name}", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_FLOAT,
                                              DCI_SCHEDULE_CUSTOM, L"30", DCI_RETENTION_DEFAULT, nullptr, linuxTemplate);
      source->setUnitName(L"%");
      // The order 80, 90, 95 matters, since an update compares thresholds by position. Each gets
      // an id of its own, which lets the tests tell a kept threshold from a newly copied one.
      for (const wchar_t *value : {L"80", L"90", L"95"})
      {
         auto threshold = new Threshold(source.get());
         threshold->createId();
         threshold->setFunction(F_LAST, OP_GT, value);
         source->addThreshold(threshold);
      }
   }

   // An item of the target as template application makes it.
   std::shared_ptr<DCItem> copyOnto(const std::shared_ptr<Node> &target)
   {
      // The clone starts as a duplicate of the source, so it is given a new id and its target
      // first, and is then linked to the template and the source item. The shared pointer takes
      // ownership of the clone.
      std::shared_ptr<DCItem> item(static_cast<DCItem *>(source->clone()));
      item->changeBinding(CreateUniqueId(IDG_ITEM), target, true);
      item->setTemplateId(linuxTemplate->getId(), source->getId());
      return item;
   }

   // Every threshold is bound to the item's own target.
   static std::vector<uint32_t> thresholdIds(DCItem &item)
   {
      // The ids come in threshold order, so equal indexes in two lists stand for the same
      // position. The check holds for the template item too, whose owner is the template.
      std::vector<uint32_t> ids;
      for (const ThresholdIdentity &threshold : ItemThresholds(item))
      {
         EXPECT_EQ(threshold.targetId, item.getOwnerId());
         ids.push_back(threshold.id);
      }
      return ids;
   }

   std::shared_ptr<Node> edge;
   std::shared_ptr<Template> linuxTemplate;
   std::shared_ptr<LockableItem> source;
};
} // namespace

TEST_F(DCItemTemplateTest, EachTargetsItemTakesTheTemplateItemForItsOwnTarget)
{
   std::vector<uint32_t> templateIds = thresholdIds(*source);
   std::shared_ptr<DCItem> onHost = copyOnto(node);
   std::shared_ptr<DCItem> onEdge = copyOnto(edge);
   // Changed after the copies were made, so the new unit and delta calculation can only reach them
   // through the update.
   source->setUnitName(L"percent");
   source->setDeltaCalculation(DCM_SIMPLE);
   for (const std::shared_ptr<DCItem> &item : {onHost, onEdge})
      item->updateFromTemplate(source.get());

   EXPECT_STREQ(onHost->getName(), L"CPU of host");
   EXPECT_STREQ(onEdge->getName(), L"CPU of edge");
   std::vector<uint32_t> hostIds = thresholdIds(*onHost);
   std::vector<uint32_t> edgeIds = thresholdIds(*onEdge);
   ASSERT_EQ(hostIds.size(), 3u);
   ASSERT_EQ(edgeIds.size(), 3u);
   // Thresholds at the same position have different ids in the template and in each copy, so state
   // kept by threshold id on one target does not mix with another's.
   for (size_t k = 0; k < 3; k++)
   {
      EXPECT_NE(hostIds[k], templateIds[k]);
      EXPECT_NE(hostIds[k], edgeIds[k]);
   }
   for (const std::shared_ptr<DCItem> &item : {onHost, onEdge})
   {
      EXPECT_STREQ(item->getUnitName(), L"percent");
      EXPECT_EQ(item->getDeltaCalculation(), DCM_SIMPLE);
      EXPECT_EQ(item->getDataType(), DCI_DATA_TYPE_FLOAT);
      EXPECT_EQ(item->getEffectivePollingInterval(), 30);
      EXPECT_EQ(item->getFlags() & DCObject::TEMPLATE_OVERRIDE, 0u);
   }
}

TEST_F(DCItemTemplateTest, ThresholdsUpToTheFirstDifferenceKeepTheirIdentityAndState)
{
   std::shared_ptr<DCItem> onHost = copyOnto(node);
   std::shared_ptr<DCItem> onEdge = copyOnto(edge);
   for (const std::shared_ptr<DCItem> &item : {onHost, onEdge})
   {
      std::vector<uint32_t> ids = thresholdIds(*item);
      // Leaves a severity of 3 on the first threshold as a mark of state that the update has to
      // preserve.
      item->markThresholdLastEvent(ids[0], 3, L"high");
   }
   std::vector<uint32_t> before = thresholdIds(*onHost);

   std::vector<uint32_t> templateIds = thresholdIds(*source);
   // The first and third entries carry only their ids and so keep their settings; the second goes
   // from 90 to 85. The template then holds 80, 85, 95, and the first difference is at index 1.
   JsonPtr change = ParseJson("{\"thresholds\":[{\"id\":" + std::to_string(templateIds[0]) + "},{\"id\":" + std::to_string(templateIds[1]) +
                              ",\"value\":\"85\"},{\"id\":" + std::to_string(templateIds[2]) + "}]}");
   ASSERT_EQ(source->updateFromJSON(change.get(), false), 0u);
   for (const std::shared_ptr<DCItem> &item : {onHost, onEdge})
      item->updateFromTemplate(source.get());

   std::vector<uint32_t> after = thresholdIds(*onHost);
   ASSERT_EQ(after.size(), 3u);
   // The first threshold comes before the difference and keeps its id and severity. The third is
   // copied anew although its 95 is unchanged, because it comes after the difference.
   EXPECT_EQ(after[0], before[0]);
   EXPECT_EQ(onHost->getThresholdCopy(after[0])->getCurrentSeverity(), 3);
   EXPECT_NE(after[1], before[1]);
   EXPECT_NE(after[2], before[2]);
   EXPECT_EQ(onHost->getThresholdCopy(after[1])->getValue().getInt64(), 85);
   EXPECT_EQ(onHost->getThresholdCopy(after[2])->getCurrentSeverity(), 0);
   EXPECT_EQ(onEdge->getThresholdCopy(thresholdIds(*onEdge)[1])->getValue().getInt64(), 85);
}

TEST_F(DCItemTemplateTest, AnItemThatOverridesItsTemplateStaysAsItIs)
{
   std::shared_ptr<DCItem> onHost = copyOnto(node);
   // The unit and the thresholds are made to differ from the source, which still has the unit %
   // and three thresholds, so an update that ignored the flag would show in either.
   onHost->setFlags(DCObject::TEMPLATE_OVERRIDE);
   onHost->setUnitName(L"own");
   onHost->deleteAllThresholds();
   onHost->updateFromTemplate(source.get());
   EXPECT_STREQ(onHost->getUnitName(), L"own");
   EXPECT_TRUE(thresholdIds(*onHost).empty());
   EXPECT_STREQ(onHost->getName(), L"CPU of host");
}

TEST_F(DCItemTemplateTest, AnUpdateWaitsUntilTheTemplateItemIsNoLongerBeingChanged)
{
   std::shared_ptr<DCItem> onHost = copyOnto(node);
   source->lock();
   // Done by the thread that holds the lock, while the update is still to come; the copy must end
   // up with this text and not with the earlier %.
   source->setUnitName(L"changed meanwhile");
   // The async policy makes the update run on its own thread. A deferred one would start only at
   // get, and the wait below would not report a timeout.
   std::future<void> update = std::async(std::launch::async, [&] { onHost->updateFromTemplate(source.get()); });
   // Still waiting after 200 ms shows that the update is held up by the lock. This is an EXPECT so
   // that a failure still reaches the unlock.
   EXPECT_EQ(update.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
   // Has to come before get, which would otherwise wait forever for an update that cannot take the
   // lock.
   source->unlock();
   update.get();
   EXPECT_STREQ(onHost->getUnitName(), L"changed meanwhile");
}

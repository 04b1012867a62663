// New items of a node made while the node's save holds its transaction
// open, each needing a new block of item ids, whose mark waits for the
// database's write turn: a template's copy, an instance discovery's item and
// a copy from a duplicate node. Each is made in time and has an id; the
// save, which reads the node's item list inside its transaction, commits.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "save-held-open.h"

#include <ovcore-classes-template.h>
#include <ovcore-datacoll-instance-discovery.h>
#include <ovcore-datacoll-item.h>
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
   DCItem *addItem(const std::shared_ptr<DataCollectionOwner> &owner, const wchar_t *name)
   {
      auto item = new DCItem(++m_lastItemId, name, DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, owner);
      EXPECT_TRUE(owner->addDCObject(item, false, false));
      return item;
   }

   std::shared_ptr<Node> node;

 private:
   uint32_t m_lastItemId = 7000;
};

struct NewItemCase
{
   const char *name;
   // Sets up what the rival needs and returns it.
   std::function<std::function<void()>(ItemIdsBesideSavesTest &, const std::shared_ptr<Node> &)> prepare;
   const wchar_t *newItemName;
};
} // namespace

TEST_F(ItemIdsBesideSavesTest, ANewItemNeedingABlockIsMadeWhileTheNodesSaveIsOpen)
{
   const NewItemCase cases[] = {
       {"template copy",
        [](ItemIdsBesideSavesTest &test, const std::shared_ptr<Node> &target) -> std::function<void()>
        {
           auto tmpl = Insert(std::make_shared<Template>(L"web servers"));
           test.addItem(tmpl, L"Requests");
           return [tmpl, target] { tmpl->applyToTarget(target); };
        },
        L"Requests"},
       {"instance item",
        [](ItemIdsBesideSavesTest &test, const std::shared_ptr<Node> &target) -> std::function<void()>
        {
           DCItem *prototype = test.addItem(target, L"Traffic on {instance}");
           return [prototype, target]
           {
              StringObjectMap<InstanceDiscoveryData> instances(Ownership::True);
              instances.set(L"eth0", new InstanceDiscoveryData(L"eth0", 0));
              target->updateInstances(prototype, &instances, 0);
           };
        },
        L"Traffic on eth0"},
       {"copy from a duplicate node",
        [](ItemIdsBesideSavesTest &test, const std::shared_ptr<Node> &target) -> std::function<void()>
        {
           auto duplicate = Insert(std::make_shared<Node>(L"web1-again", Address(L"10.8.0.3"), 0));
           test.addItem(duplicate, L"Uptime");
           return [duplicate, target] { target->reconcileWithDuplicateNode(duplicate.get()); };
        },
        L"Uptime"},
   };
   for (const NewItemCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      std::function<void()> rival = c.prepare(*this, node);
      // The next item id stores a new mark.
      ASSERT_TRUE(InitIdTable());
      node->setModified(CHANGE_DATA_COLLECTION, false);
      EXPECT_TRUE(RivalFinishesBesideOpenSave(*node, rival));
      std::shared_ptr<DCObject> made = node->getDCObjectByName(c.newItemName, 0);
      ASSERT_NE(made, nullptr);
      EXPECT_NE(made->getId(), 0u);
      EXPECT_EQ(QueryValue((L"SELECT count(*) FROM object_properties WHERE object_id=" + std::to_wstring(node->getId())).c_str()), L"1");
   }
}

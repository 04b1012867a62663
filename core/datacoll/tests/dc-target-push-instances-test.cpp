// Items that a pushed name makes from the push prototypes of a node: the
// instance the pattern captures, the item returned for the pushed name,
// and the prototypes that make nothing.
#include "dc-test-fixture.h"
#include "kernel/config-internal.h"
#include "log-capture.h"

#include <ovjson.h>

#include <string>
#include <vector>

namespace
{
// The fixture puts push prototypes on the base fixture's node and finds the items made from them
// by their template item identifier. A test pushes a name through createPushDciInstance and then
// looks both at the returned item and at the prototype's instances, because an item can be made
// without being returned.
class PushInstanceTest : public DataCollectionTest
{
 protected:
   void SetUp() override
   {
      DataCollectionTest::SetUp();
      ConfigCache().store(L"DataCollection.OnDCIDelete.TerminateRelatedAlarms", L"0");
   }

   // Method, pattern and filter go in as JSON text through updateFromJSON. An empty filter, the
   // default, lets the captured instance through.
   std::shared_ptr<DCObject> prototype(const wchar_t *name, const char *pattern, const char *filter = "")
   {
      auto item = new DCItem(++m_lastId, name, DCI_ORIGIN_PUSH, DCI_DATA_TYPE_INT64, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                             nullptr, node);
      // json_pack copies the strings and returns a new reference, which json_decref gives back
      // once the item has read it.
      json_t *json = json_pack("{s:s, s:s, s:s}", "instanceDiscoveryMethod", "push", "instanceDiscoveryData", pattern, "instanceFilter", filter);
      EXPECT_EQ(item->updateFromJSON(json, false), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(json);
      EXPECT_TRUE(node->addDCObject(item, false, false));
      // Fetched back by identifier to share the node's ownership. A second shared_ptr made from
      // the raw pointer would delete the item twice.
      return node->getDCObjectById(item->getId(), 0);
   }

   // Names of the prototype's instance items.
   std::vector<std::wstring> instanceNames(const DCObject &pushPrototype) const
   {
      std::vector<std::wstring> names;
      // An instance carries its prototype's identifier as its template item identifier, so
      // instances of other prototypes on the same node stay out of the list.
      for (const auto &item : node->getDCObjectsByFilter([&](DCObject *i) { return i->getTemplateItemId() == pushPrototype.getId(); }, 0))
         names.push_back(item->getName().cstr());
      return names;
   }

 private:
   uint32_t m_lastId = 9500;
};
} // namespace

TEST_F(PushInstanceTest, TheCapturedInstanceMakesAnItemFoundByThePushedName)
{
   // The pushed name below is in upper case, so the pattern has to match without regard to case.
   // The captured "c" replaces {instance} and gives "Disk.c.Free", which equals the pushed name
   // except for case and is therefore returned.
   auto disks = prototype(L"Disk.{instance}.Free", "^disk\\.(.*)\\.free$");
   std::shared_ptr<DCObject> created = node->createPushDciInstance(L"DISK.c.FREE");
   ASSERT_NE(created, nullptr);
   EXPECT_STREQ(created->getName().cstr(), L"Disk.c.Free");
   EXPECT_STREQ(created->getInstanceDiscoveryData().cstr(), L"c");
   // The node itself stands as the template of the instance, and the prototype as the template
   // item.
   EXPECT_EQ(created->getTemplateId(), node->getId());
   EXPECT_EQ(created->getTemplateItemId(), disks->getId());
   // The instance must not take over the push method, or it would count as a prototype itself.
   EXPECT_EQ(created->getInstanceDiscoveryMethod(), IDM_NONE);
   EXPECT_EQ(created->getStatus(), ITEM_STATUS_ACTIVE);
   EXPECT_EQ(node->getDCObjectByName(L"disk.c.free", 0), created);
}

TEST_F(PushInstanceTest, EveryMatchingPrototypeMakesItsItem)
{
   auto free = prototype(L"Free {instance}", "^disk\\.(.*)\\.free$");
   // Without an end anchor the pattern matches just the start "disk.c" of the pushed name, and
   // that is enough. The item becomes "disk.c.free", the pushed name, so it is the one returned,
   // while "Free c" from the other prototype is made on the side.
   auto any = prototype(L"disk.{instance}.free", "^disk\\.(c)");
   std::shared_ptr<DCObject> created = node->createPushDciInstance(L"disk.c.free");
   ASSERT_NE(created, nullptr);
   EXPECT_EQ(created->getTemplateItemId(), any->getId());
   EXPECT_EQ(instanceNames(*free), std::vector<std::wstring>{L"Free c"});
}

// An item named otherwise than the pushed name is not what the push finds,
// so each push of the name comes back here: it is made once.
TEST_F(PushInstanceTest, AnItemNamedOtherwiseIsMadeOnceAndNotReturned)
{
   auto disks = prototype(L"Free space on {instance}", "^disk\\.(.*)\\.free$");
   EXPECT_EQ(node->createPushDciInstance(L"disk.c.free"), nullptr);
   EXPECT_EQ(node->createPushDciInstance(L"disk.c.free"), nullptr);
   EXPECT_EQ(instanceNames(*disks), std::vector<std::wstring>{L"Free space on c"});
}

TEST_F(PushInstanceTest, PrototypesThatMakeNothing)
{
   LogCapture log;
   EXPECT_EQ(node->createPushDciInstance(L"disk.c.free"), nullptr);
   EXPECT_FALSE(log.contains(L"createPushDciInstance")) << "no push prototype";

   // The pattern matches the pushed name but has no capture group, so there is no instance to make
   // an item for.
   auto noGroup = prototype(L"disk.free", "^disk\\..*\\.free$");
   auto invalid = prototype(L"broken", "disk(");
   auto empty = prototype(L"empty", "");
   // The filter receives the captured instance as $1. For "c" the comparison is false, and the
   // instance is rejected.
   auto filtered = prototype(L"filtered.{instance}", "^disk\\.(.*)\\.free$", "return $1 != \"c\";");
   // Enabled, this prototype would make exactly "disk.c.free", so its status alone keeps the call
   // below from returning an item.
   auto disabled = prototype(L"disk.{instance}.free", "^disk\\.(.*)\\.free$");
   disabled->setStatus(ITEM_STATUS_DISABLED, false, true);
   EXPECT_EQ(node->createPushDciInstance(L"disk.c.free"), nullptr);
   EXPECT_TRUE(log.contains(L"cannot compile regex \"disk(\" for IDM_PUSH DCO \"broken\""));
   EXPECT_TRUE(log.contains(L"instance \"c\" filtered out for IDM_PUSH DCO \"filtered.{instance}\""));
   for (const auto &p : {noGroup, invalid, empty, filtered, disabled})
   {
      EXPECT_TRUE(instanceNames(*p).empty()) << p->getName().cstr();
      // Whichever way a prototype drops out, it must not be left marked busy.
      EXPECT_FALSE(p->isBusy()) << p->getName().cstr();
   }
}

// Containers and collectors across a restart of the object store: their
// members, filters and flags saved by the syncer into "object_containers",
// "container_members" and "auto_bind_target" and loaded again, the class
// row of a container saved with only its members changed, and the deletion
// of every row. Runs on SQLite and on the PostgreSQL test server.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-classes-collector.h>
#include <ovcore-classes-container.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// Both tests save objects, restart the store and look the objects up again by the ids they kept.
// The restart fills the store from the rows, so what is found afterwards had to be written by the
// save.
class ContainerPersistenceTest : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override
   {
      ResetObjectStore();
      // Covers the member nodes as well as the containers; a row left here would be loaded by the
      // next test's restart.
      ClearTables({L"object_properties", L"acl", L"nodes", L"dc_targets", L"object_containers", L"container_members", L"auto_bind_target"});
   }

   static std::wstring Id(uint32_t id) { return std::to_wstring(id); }
};

// Filter 0 binds and unbinds; filter 1 only binds.
const uint32_t STORED_FLAGS = 0x7;
const wchar_t FILTER_0[] = L"return $node.role == \"web\";";
// Letters outside ASCII show that the filter's text survives the way into the database and back.
const wchar_t FILTER_1[] = L"return \"\u00e9t\u00e9\";";
} // namespace

TEST_F(ContainerPersistenceTest, MembersFiltersAndFlagsComeBackAfterARestart)
{
   ASSERT_TRUE(RestartObjectStore());
   auto first = Insert(std::make_shared<Node>(L"srv-1", Address(L"10.9.0.1"), 0));
   auto second = Insert(std::make_shared<Node>(L"srv-2", Address(L"10.9.0.2"), 0));
   auto container = Insert(std::make_shared<Container>(L"servers"));
   auto collector = Insert(std::make_shared<Collector>(L"power"));
   // The second node is a member of both and the first of the container alone, so member lists
   // mixed up between the two owners would show after the load.
   NetObj::linkObjects(container, first);
   NetObj::linkObjects(container, second);
   NetObj::linkObjects(collector, second);
   // Container and collector share the binding interface, so one loop gives both the same filters
   // and modes.
   for (AutoBindTarget *binding : {static_cast<AutoBindTarget *>(container.get()), static_cast<AutoBindTarget *>(collector.get())})
   {
      binding->setAutoBindFilter(0, FILTER_0);
      binding->setAutoBindFilter(1, FILTER_1);
      // Slot 0 with binding and unbinding gives the value 3, and slot 1 with binding alone adds 4.
      // Together they are the 7 of STORED_FLAGS.
      binding->setAutoBindMode(0, true, true);
      binding->setAutoBindMode(1, true, false);
   }
   uint32_t containerId = container->getId(), collectorId = collector->getId();
   SaveEverything();
   // Dropped before the restart, so that the tests below work on the loaded objects; the ids were
   // kept above.
   container.reset();
   collector.reset();

   // Both classes share this table and are told apart by the class number: 29 for a collector, 5
   // for a container.
   EXPECT_EQ(QueryValue((L"SELECT object_class FROM object_containers WHERE id=" + Id(collectorId)).c_str()), L"29");
   EXPECT_EQ(CountRows(L"container_members", L"container_id", containerId), 2);
   ASSERT_TRUE(RestartObjectStore());

   // The cast gives null if the object under this id is of another class, which the assertions
   // below catch before it is used.
   auto loadedContainer = std::dynamic_pointer_cast<Container>(FindObjectById(containerId, OBJECT_CONTAINER));
   auto loadedCollector = std::dynamic_pointer_cast<Collector>(FindObjectById(collectorId, OBJECT_COLLECTOR));
   ASSERT_NE(loadedContainer, nullptr);
   ASSERT_NE(loadedCollector, nullptr);
   EXPECT_EQ(g_idxCollectorById.get(collectorId), loadedCollector);
   EXPECT_TRUE(loadedContainer->isDirectChild(first->getId()));
   EXPECT_TRUE(loadedContainer->isDirectChild(second->getId()));
   EXPECT_TRUE(loadedCollector->isDirectChild(second->getId()));
   EXPECT_FALSE(loadedCollector->isDirectChild(first->getId()));
   for (AutoBindTarget *binding : {static_cast<AutoBindTarget *>(loadedContainer.get()), static_cast<AutoBindTarget *>(loadedCollector.get())})
   {
      EXPECT_EQ(binding->getAutoBindFlags(), STORED_FLAGS);
      // A slot without a filter has no source at all, so the pointer is checked before its text is
      // read.
      ASSERT_NE(binding->getAutoBindFilterSource(0), nullptr);
      EXPECT_STREQ(binding->getAutoBindFilterSource(0)->cstr(), FILTER_0);
      ASSERT_NE(binding->getAutoBindFilterSource(1), nullptr);
      EXPECT_STREQ(binding->getAutoBindFilterSource(1)->cstr(), FILTER_1);
   }
   EXPECT_EQ(loadedContainer->getModified(), 0u) << "loading marks nothing modified";
   EXPECT_TRUE(loadedCollector->lockForInstanceDiscoveryPoll()) << "no configuration poll comes first";

   // Emptying a slot stores null, and the row stays one row.
   loadedContainer->setAutoBindFilter(1, nullptr);
   // The filter's text and the slot's mode are separate settings. Clearing the mode takes the 4
   // out of the flags, so 7 becomes 3.
   loadedContainer->setAutoBindMode(1, false, false);
   SaveEverything();
   EXPECT_EQ(CountRows(L"auto_bind_target", L"object_id", containerId), 1);
   // Slots count from 0 and columns from 1, so slot 1 is stored in bind_filter_2.
   EXPECT_EQ(QueryValue((L"SELECT COUNT(*) FROM auto_bind_target WHERE bind_filter_2 IS NULL AND object_id=" + Id(containerId)).c_str()),
             L"1");
   EXPECT_EQ(QueryValue((L"SELECT flags FROM auto_bind_target WHERE object_id=" + Id(containerId)).c_str()), L"3");

   // The list needs one common type, hence the casts to the base class.
   for (const std::shared_ptr<NetObj> &owner : {std::static_pointer_cast<NetObj>(loadedContainer), std::static_pointer_cast<NetObj>(loadedCollector)})
   {
      NetObj::unlinkObjects(owner, first);
      NetObj::unlinkObjects(owner, second);
      owner->deleteObject(nullptr);
   }
   SaveEverything();
   // Checks the three tables for both owners, since the rows of members and filters lie apart from
   // the class row and could outlast it.
   for (uint32_t id : {containerId, collectorId})
   {
      EXPECT_EQ(CountRows(L"object_containers", L"id", id), 0);
      EXPECT_EQ(CountRows(L"container_members", L"container_id", id), 0);
      EXPECT_EQ(CountRows(L"auto_bind_target", L"object_id", id), 0);
   }
}

TEST_F(ContainerPersistenceTest, AContainerSavedWithOnlyItsRelationsChangedGetsItsClassRow)
{
   ASSERT_TRUE(RestartObjectStore());
   auto member = Insert(std::make_shared<Node>(L"srv-1", Address(L"10.9.0.1"), 0));
   auto container = Insert(std::make_shared<Container>(L"servers"));
   // Writes the class row and settles the marks of the new container, so that what follows is a
   // save of a changed member list alone.
   SaveEverything();
   uint32_t id = container->getId();
   // Taken out by hand, so that the row found after the next save must have been written by that
   // save.
   ExecuteSQL((L"DELETE FROM object_containers WHERE id=" + Id(id)).c_str());
   NetObj::linkObjects(container, member);
   // The precondition of the test: linking a member must not set this bit. If it did, the class
   // row would be written as part of an ordinary change, and the case meant here would not be
   // reached.
   ASSERT_EQ(container->getModified() & 0x1, 0u);
   SaveEverything();
   EXPECT_EQ(QueryValue((L"SELECT object_class FROM object_containers WHERE id=" + Id(id)).c_str()), L"5")
       << "the row names the class, so that the loader finds the container";
   container.reset();
   // The restart shows that the row is good for its purpose: the container is found again from
   // what was saved.
   ASSERT_TRUE(RestartObjectStore());
   EXPECT_NE(FindObjectById(id, OBJECT_CONTAINER), nullptr);
}

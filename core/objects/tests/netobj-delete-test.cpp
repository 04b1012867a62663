// Deleting objects: orphans go along and shared children are detached, empty subnets go when asked,
// live objects forget the deleted, delete events, module hooks, clients, and assets unlinked.
#include "netobj-test-object.h"
#include "netobj-test-observers.h"

#include <ovcore-business-asset.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// An object whose references to others and status recalculations the tests
// set and read. Its class must be one the indexes do not cast to a class of
// its own (not a node, subnet, interface, zone or access point).
class ProbeObject : public TestObject
{
 public:
   ProbeObject(uint32_t id, const wchar_t *name, int objectClass) : TestObject(id, name, objectClass) {}

   InetAddress getPrimaryIpAddress() const override { return InetAddress(0x0A000001); }
   // Counts the calls instead of computing a status, so a test can tell which objects a deletion
   // asked to recalculate.
   void calculateCompoundStatus(bool) override { recalculations++; }

   // The list is allocated only here, so an object that never trusted anyone has a null pointer.
   // The tests expect null again once the last trusted object is deleted.
   void trust(std::initializer_list<uint32_t> ids)
   {
      m_trustedObjects = new IntegerArray<uint32_t>();
      for (uint32_t id : ids)
         m_trustedObjects->add(id);
   }
   void addDashboard(uint32_t id) { m_dashboards.add(id); }
   void setDrillDownObject(uint32_t id) { m_drillDownObjectId = id; }
   void setAssetId(uint32_t id) { m_assetId = id; }
   const IntegerArray<uint32_t> *trustedObjects() const { return m_trustedObjects; }
   const IntegerArray<uint32_t> &dashboards() const { return m_dashboards; }
   uint32_t drillDownObject() const { return m_drillDownObjectId; }
   // Lets a test drop the marks left by its own set-up, so that getModified shows the effect of
   // the deletion alone.
   void clearModified() { m_modified = 0; }

   int recalculations = 0;
};

class TestAsset : public Asset
{
 public:
   // The id is set directly because these assets do not pass through the store's insertion.
   explicit TestAsset(uint32_t assetId) : Asset(L"asset") { id = assetId; }
};

// A null component links the asset to the object itself, a name links it to that part of the
// object.
std::shared_ptr<TestAsset> MakeAsset(uint32_t id, uint32_t linkedObjectId, const wchar_t *component)
{
   auto asset = std::make_shared<TestAsset>(id);
   asset->setLinkedObject(linkedObjectId, component);
   return asset;
}

class ProbeSubnet : public Subnet
{
 public:
   ProbeSubnet(uint32_t subnetId, uint32_t address) : Subnet(L"subnet", InetAddress(address, 24), 0) { id = subnetId; }
   void calculateCompoundStatus(bool) override { recalculations++; }
   int recalculations = 0;
};

// Global because the module hook is a lambda without captures and has nowhere else to record its
// calls. TearDown empties it for the next test.
std::vector<uint32_t> s_preDeleteHookCalls;

// Gives each test an empty id index and the deletion of empty subnets switched on, and puts the
// global state back afterwards. Deletion reaches into other objects of the index, so leftovers of
// an earlier test could change a result.
class NetObjDelete : public ::testing::Test
{
 protected:
   void SetUp() override
   {
      g_idxObjectById.clear();
      m_savedFlags = g_flags;
      g_flags |= AF_DELETE_EMPTY_SUBNETS;
   }
   void TearDown() override
   {
      // Restores the whole flag word, which also undoes an AF_SHUTDOWN or a cleared
      // AF_DELETE_EMPTY_SUBNETS from the test body.
      g_flags = m_savedFlags;
      g_idxObjectById.clear();
      g_idxAssetById.clear();
      g_moduleList.clear();
      s_preDeleteHookCalls.clear();
   }

   // Puts the object into the id index only, without the store's insertion; the id is therefore
   // the caller's choice and must be unique within the test.
   std::shared_ptr<ProbeObject> add(uint32_t id, const wchar_t *name, int objectClass = OBJECT_CONTAINER)
   {
      auto object = std::make_shared<ProbeObject>(id, name, objectClass);
      g_idxObjectById.put(id, object);
      return object;
   }
   std::shared_ptr<ProbeSubnet> addSubnet(uint32_t id, uint32_t address)
   {
      auto subnet = std::make_shared<ProbeSubnet>(id, address);
      g_idxObjectById.put(id, subnet);
      return subnet;
   }
   // A void function, as ASSERT_TRUE requires. A failed link ends only this helper, and the
   // calling test runs on with the failure recorded.
   static void link(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child)
   {
      ASSERT_TRUE(NetObj::linkObjects(parent, child));
   }

 private:
   uint64_t m_savedFlags = 0;
};

// container(10) -> orphan(11) -> grandchild(12); container(10) and other(20) -> shared(13)
TEST_F(NetObjDelete, AContainerTakesItsOrphansAlongAndOnlyDetachesSharedChildren)
{
   auto container = add(10, L"container");
   auto orphan = add(11, L"orphan");
   auto grandchild = add(12, L"grandchild");
   auto shared = add(13, L"shared");
   auto other = add(20, L"other");
   link(container, orphan);
   link(orphan, grandchild);
   link(container, shared);
   link(other, shared);
   // Clears what linking marked, so that the CHANGE_RELATIONS expected below comes from losing the
   // parent.
   shared->clearModified();

   container->deleteObject();

   for (const auto &object : {container, orphan, grandchild})
   {
      EXPECT_TRUE(object->isDeleted()) << object->getId();
      EXPECT_EQ(object->getModified(), CHANGE_ALL) << object->getId();
      EXPECT_EQ(g_idxObjectById.get(object->getId()), object) << "kept until the syncer deletes its rows";
   }
   EXPECT_FALSE(shared->isDeleted());
   EXPECT_FALSE(shared->isDirectParent(10));
   EXPECT_TRUE(shared->isDirectParent(20));
   EXPECT_TRUE(other->isDirectChild(13));
   // A detached child has only its relations to save, unlike the deleted objects, which carry
   // CHANGE_ALL.
   EXPECT_EQ(shared->getModified(), CHANGE_RELATIONS);
   EXPECT_FALSE(container->isDirectChild(11));
   EXPECT_FALSE(orphan->isDirectParent(10));
   EXPECT_EQ(container->recalculations, 0) << "a child deleted with its parent leaves the parent alone";
   EXPECT_EQ(orphan->recalculations, 0);
}

TEST_F(NetObjDelete, TheLastNodeOfASubnetTakesTheSubnetOnlyWhenEmptySubnetsAreDeleted)
{
   for (bool deleteEmpty : {true, false})
   {
      g_flags = deleteEmpty ? (g_flags | AF_DELETE_EMPTY_SUBNETS) : (g_flags & ~AF_DELETE_EMPTY_SUBNETS);
      auto subnet = addSubnet(30, 0x0A000000);
      auto busySubnet = addSubnet(31, 0x0A000100);
      // The rack code stands in for a node, in keeping with the limit on ProbeObject's class.
      auto node = add(32, L"node", OBJECT_RACK);
      auto neighbour = add(33, L"neighbour", OBJECT_RACK);
      link(subnet, node);
      link(busySubnet, node);
      link(busySubnet, neighbour);
      EventRecorder recorder;

      node->deleteObject();

      EXPECT_EQ(subnet->isDeleted(), deleteEmpty);
      // A subnet that goes with its last node is not recalculated; one that stays is, once,
      // because it lost a child.
      EXPECT_EQ(subnet->recalculations, deleteEmpty ? 0 : 1);
      EXPECT_FALSE(busySubnet->isDeleted());
      EXPECT_EQ(busySubnet->recalculations, 1);
      EXPECT_FALSE(busySubnet->isDirectChild(32));
      std::vector<PostedEvent> events = recorder.events();
      // The node's own event comes first. The subnet's follows only if the subnet was deleted,
      // hence two events or one.
      ASSERT_EQ(events.size(), deleteEmpty ? 2u : 1u);
      if (deleteEmpty)
      {
         EXPECT_EQ(events[1].code, static_cast<uint32_t>(SYS_SUBNET_DELETED));
      }
      // The second pass uses ids 30 to 33 again and must not find the first pass's objects.
      g_idxObjectById.clear();
   }
}

TEST_F(NetObjDelete, LiveObjectsForgetDeletedTrustedObjectsDashboardsAndDrillDownTargets)
{
   auto container = add(40, L"container");
   auto dashboard = add(41, L"dashboard", OBJECT_DASHBOARD);
   auto trusted = add(42, L"trusted");
   auto kept = add(43, L"kept");
   auto watcher = add(44, L"watcher");
   auto lonelyTruster = add(45, L"lonely truster");
   // Dashboard and trusted object have no other parent, so deleting the container takes both
   // along. The watcher, the lonely truster and the kept object are linked to nothing and stay
   // alive.
   link(container, dashboard);
   link(container, trusted);
   // Each list names one object that goes and one that stays, so a list that is wiped whole fails
   // as surely as one left untouched.
   watcher->trust({42, 43});
   watcher->addDashboard(41);
   watcher->addDashboard(43);
   watcher->setDrillDownObject(41);
   lonelyTruster->trust({42});

   container->deleteObject();

   ASSERT_NE(watcher->trustedObjects(), nullptr);
   EXPECT_EQ(watcher->trustedObjects()->size(), 1);
   EXPECT_EQ(watcher->trustedObjects()->get(0), 43u);
   EXPECT_EQ(watcher->dashboards().size(), 1);
   EXPECT_EQ(watcher->dashboards().get(0), 43u);
   EXPECT_EQ(watcher->drillDownObject(), 0u);
   // The dashboard list has a change flag of its own; the lonely truster, which lost just a
   // trusted object, gets CHANGE_PROPERTIES alone.
   EXPECT_EQ(watcher->getModified(), CHANGE_PROPERTIES | CHANGE_DASHBOARDS);
   EXPECT_EQ(lonelyTruster->trustedObjects(), nullptr);
   EXPECT_EQ(lonelyTruster->getModified(), CHANGE_PROPERTIES);
   // Being named in another object's lists does not mark an object as modified.
   EXPECT_EQ(kept->getModified(), 0u);
}

TEST_F(NetObjDelete, EachDeletedObjectPostsItsDeleteEventFromTheServerObject)
{
   // The fixture does not cover this global. It is put back before the first ASSERT, which would
   // leave the test early on failure.
   uint32_t savedMgmtNode = g_dwMgmtNode;
   g_dwMgmtNode = add(7, L"server")->getId();
   auto container = add(0x1A, L"container");
   auto child = add(0x1B, L"child", OBJECT_RACK);
   link(container, child);
   EventRecorder recorder;

   container->deleteObject();
   container->deleteObject();
   g_dwMgmtNode = savedMgmtNode;

   std::vector<PostedEvent> events = recorder.events();
   ASSERT_EQ(events.size(), 2u) << "a second deleteObject is ignored";
   const std::vector<String> names = {L"objectId", L"objectName", L"objectClassName", L"primaryIpAddress"};
   // Ids appear as eight hexadecimal digits, 0x1A as 0x0000001A, and the parent's event comes
   // before the child's.
   const std::vector<String> containerValues = {L"0x0000001A", L"container", L"Container", L"10.0.0.1"};
   const std::vector<String> childValues = {L"0x0000001B", L"child", L"Rack", L"10.0.0.1"};
   EXPECT_EQ(events[0].code, static_cast<uint32_t>(SYS_OBJECT_DELETED));
   EXPECT_EQ(events[0].sourceObjectId, 7u);
   EXPECT_EQ(events[0].parameterNames, names);
   EXPECT_EQ(events[0].parameterValues, containerValues);
   EXPECT_EQ(events[1].parameterValues, childValues);
}

TEST_F(NetObjDelete, ModulesHearOfEachDeletionUnlessTheServerIsShuttingDown)
{
   // The empty braces null every other hook, so the module has just the one set next.
   OVMODULE module{};
   module.pfPreObjectDelete = [](NetObj *object) { s_preDeleteHookCalls.push_back(object->getId()); };
   g_moduleList.add(module);
   auto container = add(50, L"container");
   auto child = add(51, L"child");
   link(container, child);
   container->deleteObject();
   // The hook runs for the parent before its children.
   EXPECT_EQ(s_preDeleteHookCalls, std::vector<uint32_t>({50, 51}));

   s_preDeleteHookCalls.clear();
   g_flags |= AF_SHUTDOWN;
   add(52, L"late")->deleteObject();
   EXPECT_TRUE(s_preDeleteHookCalls.empty());
}

TEST_F(NetObjDelete, ClientsSeeTheObjectOnlyOnceItIsDeleted)
{
   auto container = add(60, L"container");
   auto child = add(61, L"child");
   link(container, child);
   // Created after the links are made, so that the session records what the deletion sends.
   RecordingSession session;

   container->deleteObject();

   std::vector<ObjectNotice> notices = session.notices();
   ASSERT_EQ(notices.size(), 2u);
   // Clients hear of the child first, the reverse of the order of hooks and events.
   EXPECT_EQ(notices[0].objectId, 61u);
   EXPECT_EQ(notices[1].objectId, 60u);
   EXPECT_TRUE(notices[0].wasDeleted);
   EXPECT_TRUE(notices[1].wasDeleted);
}

TEST_F(NetObjDelete, TheAssetsOfTheObjectAndOfItsComponentsAreUnlinked)
{
   auto server = add(80, L"server", OBJECT_RACK);
   server->setAssetId(81);
   // Asset 81 belongs to the object itself, 82 to one of its components, and 83 to a component of
   // the same name on object 90. The last must keep its link, so a match on the component name is
   // not enough.
   std::vector<std::shared_ptr<TestAsset>> assets = {MakeAsset(81, 80, nullptr), MakeAsset(82, 80, L"PSU1"), MakeAsset(83, 90, L"PSU1")};
   for (const auto &asset : assets)
   {
      g_idxObjectById.put(asset->getId(), asset);
      g_idxAssetById.put(asset->getId(), asset);
   }

   server->deleteObject();

   EXPECT_EQ(assets[0]->getLinkedObjectId(), 0u);
   EXPECT_EQ(assets[1]->getLinkedObjectId(), 0u);
   EXPECT_EQ(assets[2]->getLinkedObjectId(), 90u);
}

TEST(NetObjDestroy, BreaksTheLinksOfASubtreeSoThatItCanBeFreed)
{
   auto root = std::make_shared<TestObject>(1, L"root");
   auto child = std::make_shared<TestObject>(2, L"child");
   auto grandchild = std::make_shared<TestObject>(3, L"grandchild");
   auto outsider = std::make_shared<TestObject>(4, L"outsider");
   NetObj::linkObjects(root, child);
   NetObj::linkObjects(child, grandchild);
   NetObj::linkObjects(outsider, root);
   // Weak pointers watch the objects without keeping them alive, so expiry proves that nothing in
   // the subtree still holds them.
   std::weak_ptr<TestObject> weakChild = child;
   std::weak_ptr<TestObject> weakGrandchild = grandchild;

   root->destroy();
   EXPECT_FALSE(outsider->isDirectChild(1));
   // The test's own references must go before the check, as each would keep its object alive.
   child.reset();
   grandchild.reset();
   root.reset();
   EXPECT_TRUE(weakChild.expired());
   EXPECT_TRUE(weakGrandchild.expired());
}
} // namespace

// The standby's replay of journal batches: a forked child plays the active
// node, changing its copy of the tree and saving it through the syncer on a
// connection of its own, and hands back what it changed as journal entries;
// this process, which loaded the tree before, applies them in batches while
// readers look objects up, and must then hold what a fresh load gives.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "second-process.h"
#include "store-restart.h"

#include <ovcore-classes-cluster.h>
#include <ovcore-classes-container.h>
#include <ovcore-classes-interface.h>
#include <ovcore-classes-roots.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-classes-zone.h>
#include <ovcore-kernel-ha.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects.h>
#include <ovcore-server-ha-sync.h>
#include <ovcore-server.h>

#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <atomic>
#include <map>
#include <random>
#include <sstream>
#include <thread>

namespace
{
// What the test compares of an object: identity, links and name.
std::map<uint32_t, std::wstring> ImageOfStore()
{
   std::map<uint32_t, std::wstring> images;
   std::unique_ptr<SharedObjectArray<NetObj>> objects = g_idxObjectById.getObjects();
   for (int i = 0; i < objects->size(); i++)
   {
      NetObj *object = objects->get(i);
      std::unique_ptr<SharedObjectArray<NetObj>> parents(object->getParents(-1));
      std::set<uint32_t> parentIds;
      for (int p = 0; p < parents->size(); p++)
         parentIds.insert(parents->get(p)->getId());
      std::wstringstream text;
      text << object->getObjectClass() << L" " << object->getName() << L" " << object->getGuid().toString().cstr() << L" <";
      for (uint32_t id : parentIds)
         text << id << L" ";
      text << L">";
      images[object->getId()] = text.str();
   }
   return images;
}

template <typename T> std::shared_ptr<T> Add(std::shared_ptr<T> object, const std::shared_ptr<NetObj> &parent)
{
   NetObjInsert(object, true, false);
   if (parent != nullptr)
      NetObj::linkObjects(parent, object);
   return object;
}

std::string EntryLine(const NetObj &object, bool deleted)
{
   return std::to_string(object.getId()) + " " + std::to_string(object.getObjectClass()) + " " + (deleted ? "1" : "0") + "\n";
}

std::vector<HAJournalEntry> ParseEntries(const std::string &text)
{
   std::vector<HAJournalEntry> entries;
   std::istringstream in(text);
   uint32_t id;
   int objectClass, change;
   while (in >> id >> objectClass >> change)
      entries.push_back({static_cast<int64_t>(entries.size() + 1), HA_JOURNAL_ENTITY_OBJECT, change, id, objectClass});
   return entries;
}

void ApplyInBatches(const std::vector<HAJournalEntry> &entries, size_t batchSize)
{
   for (size_t start = 0; start < entries.size(); start += batchSize)
      HAApplyJournalEntries(std::vector<HAJournalEntry>(entries.begin() + start, entries.begin() + std::min(entries.size(), start + batchSize)));
}

class HAObjectSyncTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ClearServerFlag(AF_CACHE_DB_ON_STARTUP);
      ASSERT_TRUE(RestartObjectStore());
   }
   void TearDown() override
   {
      ResetObjectStore();
      ClearServerFlag(AF_ENABLE_ZONING);
   }

   // Containers holding nodes with an interface each, in subnets, some nodes
   // in clusters; saved, then loaded again as a standby starts.
   void buildStoredTree()
   {
      for (int c = 0; c < 5; c++)
         containers.push_back(Add(std::make_shared<Container>((L"container-" + std::to_wstring(c)).c_str()), g_infrastructureServiceRoot));
      for (int s = 0; s < 3; s++)
      {
         InetAddress network = InetAddress::parse((L"10.1." + std::to_wstring(s) + L".0").c_str());
         network.setMaskBits(24);
         subnets.push_back(Add(std::make_shared<Subnet>((L"subnet-" + std::to_wstring(s)).c_str(), network, 0), g_entireNetwork));
      }
      for (int n = 0; n < 60; n++)
         addNode(n);
      for (int c = 0; c < 2; c++)
      {
         auto cluster = Add(std::make_shared<Cluster>((L"cluster-" + std::to_wstring(c)).c_str(), 0), containers[c]);
         clusters.push_back(cluster);
      }
      SaveEverything();
      ASSERT_TRUE(RestartObjectStore());
   }

   void addNode(int n)
   {
      InetAddress address = InetAddress::parse((L"10.1." + std::to_wstring(n % 3) + L"." + std::to_wstring(n + 1)).c_str());
      auto node = Add(std::make_shared<Node>((L"node-" + std::to_wstring(n)).c_str(), address, 0), containers[n % containers.size()]);
      NetObj::linkObjects(subnets[n % 3], node);
      auto iface = Add(std::make_shared<Interface>((L"eth-" + std::to_wstring(n)).c_str(), node->getId(), 0), node);
      iface->addIpAddress(address);
   }

   std::vector<std::shared_ptr<NetObj>> containers, subnets, clusters;
};

// The child's part: random creates, renames, moves and deletes of the loaded
// objects, saved by the syncer on the child's connection.
std::string ChangeTreeAsActiveNode(db_handle_t *hdb, int changes)
{
   std::mt19937 random(4711);
   std::string journal;
   std::vector<std::shared_ptr<NetObj>> containers, nodes, clusters;
   std::unique_ptr<SharedObjectArray<NetObj>> all = g_idxObjectById.getObjects();
   for (int i = 0; i < all->size(); i++)
   {
      std::shared_ptr<NetObj> object = all->getShared(i);
      if (object->getObjectClass() == OBJECT_CONTAINER)
         containers.push_back(object);
      else if (object->getObjectClass() == OBJECT_NODE)
         nodes.push_back(object);
      else if (object->getObjectClass() == OBJECT_CLUSTER)
         clusters.push_back(object);
   }
   for (int i = 0; i < changes; i++)
   {
      int kind = random() % 6;
      std::shared_ptr<NetObj> node = nodes[random() % nodes.size()];
      std::shared_ptr<NetObj> container = containers[random() % containers.size()];
      if (node->isDeleted())
         continue;
      if (kind == 0)
      {
         auto created = Add(std::make_shared<Node>((L"new-" + std::to_wstring(i)).c_str(), InetAddress::parse(L"10.9.0.1"), 0), container);
         auto iface = Add(std::make_shared<Interface>((L"new-eth-" + std::to_wstring(i)).c_str(), created->getId(), 0), created);
         nodes.push_back(created);
         journal += EntryLine(*created, false) + EntryLine(*iface, false) + EntryLine(*container, false);
      }
      else if (kind == 1)
      {
         node->setName((L"renamed-" + std::to_wstring(i)).c_str());
         journal += EntryLine(*node, false);
      }
      else if (kind == 2)
      {
         std::unique_ptr<SharedObjectArray<NetObj>> parents(node->getParents(OBJECT_CONTAINER));
         for (int p = 0; p < parents->size(); p++)
         {
            NetObj::unlinkObjects(parents->getShared(p), node);
            journal += EntryLine(*parents->get(p), false);
         }
         NetObj::linkObjects(container, node);
         journal += EntryLine(*container, false) + EntryLine(*node, false);
      }
      else if (kind == 3)
      {
         container->setName((L"box-" + std::to_wstring(i)).c_str());
         journal += EntryLine(*container, false);
         std::unique_ptr<SharedObjectArray<NetObj>> subnets(node->getParents(OBJECT_SUBNET));
         for (int p = 0; p < subnets->size(); p++)
         {
            subnets->get(p)->setName((L"net-" + std::to_wstring(i)).c_str());
            journal += EntryLine(*subnets->get(p), false);
         }
      }
      else if (kind == 4)
      {
         std::shared_ptr<NetObj> cluster = clusters[random() % clusters.size()];
         cluster->setName((L"cluster-" + std::to_wstring(i)).c_str());
         journal += EntryLine(*cluster, false);
      }
      else
      {
         std::unique_ptr<SharedObjectArray<NetObj>> children(node->getChildren(-1));
         std::unique_ptr<SharedObjectArray<NetObj>> parents(node->getParents(-1));
         node->deleteObject();
         journal += EntryLine(*node, true);
         for (int c = 0; c < children->size(); c++)
            journal += EntryLine(*children->get(c), children->get(c)->isDeleted());
         for (int p = 0; p < parents->size(); p++)
            journal += EntryLine(*parents->get(p), false);
      }
      if (i % 50 == 49)
         SaveObjects(hdb, -1, true);
   }
   SaveObjects(hdb, -1, true);
   return journal;
}

TEST_F(HAObjectSyncTest, AReplayedJournalGivesTheTreeAFreshLoadGives)
{
   buildStoredTree();
   std::string journal = LoadInSecondProcess([](db_handle_t *hdb) { return ChangeTreeAsActiveNode(hdb, 1500); });
   ASSERT_EQ(journal.find('<'), std::string::npos) << journal;
   std::vector<HAJournalEntry> entries = ParseEntries(journal);
   ASSERT_GT(entries.size(), 1000u);

   std::atomic<bool> replaying{true};
   std::atomic<int> lookups{0};
   std::thread reader([&] {
      while (replaying)
      {
         for (uint32_t id = 1; id < 400; id++)
         {
            std::shared_ptr<NetObj> object = FindObjectById(id);
            if (object != nullptr && object->getName()[0] == 0)
               ADD_FAILURE() << "a reader met a half-loaded object " << id;
         }
         lookups++;
      }
   });
   ApplyInBatches(entries, 37);
   replaying = false;
   reader.join();
   EXPECT_GT(lookups, 0);
   EXPECT_FALSE(HAIsWarmStateInconsistent());

   std::map<uint32_t, std::wstring> replayed = ImageOfStore();
   ASSERT_TRUE(RestartObjectStore());
   EXPECT_EQ(replayed, ImageOfStore());
}

// Batches of the same object: the latest change wins; a node reloads before
// its interface whatever their order; a row gone by the time of the reload
// is no fault.
TEST_F(HAObjectSyncTest, TheLatestChangeOfAnObjectWinsAndParentsLoadFirst)
{
   buildStoredTree();
   std::shared_ptr<NetObj> node = FindObjectByName(L"node-7", OBJECT_NODE);
   ASSERT_NE(node, nullptr);
   std::unique_ptr<SharedObjectArray<NetObj>> children(node->getChildren(OBJECT_INTERFACE));
   ASSERT_EQ(children->size(), 1);
   std::shared_ptr<NetObj> iface = children->getShared(0);
   uint32_t nodeId = node->getId(), ifaceId = iface->getId();

   // Delete, then save again (a re-creation): only a reload, with both back.
   HAApplyJournalEntries({{10, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_SAVED, ifaceId, OBJECT_INTERFACE},
                          {8, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_DELETED, nodeId, OBJECT_NODE},
                          {11, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_SAVED, nodeId, OBJECT_NODE}});
   std::shared_ptr<NetObj> reloaded = FindObjectById(nodeId);
   ASSERT_NE(reloaded, nullptr);
   EXPECT_NE(reloaded, node) << "a new object from the database";
   EXPECT_FALSE(reloaded->isDeleted());
   std::shared_ptr<NetObj> reloadedIface = FindObjectById(ifaceId);
   ASSERT_NE(reloadedIface, nullptr);
   std::unique_ptr<SharedObjectArray<NetObj>> parents(reloadedIface->getParents(OBJECT_NODE));
   ASSERT_EQ(parents->size(), 1);
   EXPECT_EQ(parents->get(0), reloaded.get()) << "the interface hangs under the reloaded node";
   EXPECT_EQ(reloaded->getParentsCount(OBJECT_CONTAINER), 1);
   EXPECT_EQ(reloaded->getParentsCount(OBJECT_SUBNET), 1);

   // Save, then delete: only the tombstone, although the row is still there.
   HAApplyJournalEntries({{20, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_SAVED, nodeId, OBJECT_NODE},
                          {21, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_DELETED, nodeId, OBJECT_NODE}});
   EXPECT_EQ(FindObjectById(nodeId), nullptr);
   EXPECT_TRUE(reloaded->isDeleted());
   EXPECT_EQ(reloadedIface->getParentsCount(-1), 0) << "unlinked from the tombstoned node";

   // An object whose row went before its reload.
   HAApplyJournalEntries({{30, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_SAVED, 987654, OBJECT_NODE}});
   EXPECT_EQ(FindObjectById(987654), nullptr);
   EXPECT_FALSE(HAIsWarmStateInconsistent());

   // Alarms only: no object is touched.
   std::map<uint32_t, std::wstring> before = ImageOfStore();
   std::shared_ptr<NetObj> container = FindObjectByName(L"container-1", OBJECT_CONTAINER);
   HAApplyJournalEntries({{40, HA_JOURNAL_ENTITY_ALARM, HA_JOURNAL_ALARM_WRITTEN, 12, 0},
                          {41, HA_JOURNAL_ENTITY_ALARM, HA_JOURNAL_ALARM_DELETED, 13, 0}});
   EXPECT_EQ(ImageOfStore(), before);
   EXPECT_EQ(FindObjectByName(L"container-1", OBJECT_CONTAINER), container);
}

// A reloaded zone takes over its predecessor's address indexes: the nodes
// in it, which are not reloaded, are still found by address.
TEST_F(HAObjectSyncTest, AReloadedZoneStillFindsItsNodesByAddress)
{
   // Taking a zone out of the indexes records its UIN on the main pool.
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   SetServerFlag(AF_ENABLE_ZONING);
   auto zone = Add(std::make_shared<Zone>(17, L"branch"), g_entireNetwork);
   InetAddress address = InetAddress::parse(L"192.168.17.5");
   auto node = Add(std::make_shared<Node>(L"branch-router", address, 17), nullptr);
   SaveEverything();
   ASSERT_TRUE(RestartObjectStore());
   std::shared_ptr<NetObj> loaded = FindZoneByUIN(17);
   ASSERT_NE(loaded, nullptr);
   ASSERT_NE(FindNodeByIP(17, address), nullptr);

   HAApplyJournalEntries({{1, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_SAVED, loaded->getId(), OBJECT_ZONE}});
   std::shared_ptr<NetObj> reloaded = FindZoneByUIN(17);
   ASSERT_NE(reloaded, nullptr);
   EXPECT_NE(reloaded, loaded);
   std::shared_ptr<Node> found = FindNodeByIP(17, address);
   ASSERT_NE(found, nullptr);
   EXPECT_EQ(found->getId(), node->getId());
   EXPECT_EQ(reloaded->getParentsCount(OBJECT_NETWORK), 1);
   EXPECT_FALSE(HAIsWarmStateInconsistent());
   ThreadPoolDestroy(g_mainThreadPool);
   g_mainThreadPool = nullptr;
}

TEST(HAObjectSyncRank, ZonesSubnetsNodesInterfacesThenContainers)
{
   EXPECT_LT(HAGetObjectSyncRank(OBJECT_ZONE), HAGetObjectSyncRank(OBJECT_SUBNET));
   EXPECT_LT(HAGetObjectSyncRank(OBJECT_SUBNET), HAGetObjectSyncRank(OBJECT_NODE));
   EXPECT_LT(HAGetObjectSyncRank(OBJECT_NODE), HAGetObjectSyncRank(OBJECT_INTERFACE));
   EXPECT_LT(HAGetObjectSyncRank(OBJECT_INTERFACE), HAGetObjectSyncRank(OBJECT_CONTAINER));
   EXPECT_EQ(HAGetObjectSyncRank(OBJECT_NETWORK), -1);
   EXPECT_EQ(HAGetObjectSyncRank(50), -1);
}

// Marks the process for good, so it runs last.
TEST_F(HAObjectSyncTest, ZZAClassTheStandbyCannotReloadMarksTheStateInconsistentOnce)
{
   LogCapture log;
   HAApplyJournalEntries({{1, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_SAVED, 500, OBJECT_REPORT},
                          {2, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_SAVED, 501, OBJECT_REPORT}});
   EXPECT_TRUE(HAIsWarmStateInconsistent());
   EXPECT_EQ(log.count(L"Standby warm state marked as inconsistent (object class 26 is not supported by live synchronization)"), 1);
}
} // namespace

// A cluster's own operations on a small store: members only of its zone,
// each asked for a full configuration poll as it joins or leaves; its
// deletion taking its items from the members first; maintenance passed on
// to the managed members; a client's replacement of type, networks and
// resources that keeps the owners of the resources it lists again;
// resource names in messages of both protocol versions; the binding
// settings in messages and JSON; the JSON form; the resource queries.
#include "cluster-test-objects.h"
#include "lookup-tree.h"

#include <ovcore-classes-cluster.h>
#include <ovcore-events-templates.h>
#include <ovcore-nodes-node.h>
#include <ovcore-datacoll-template-updates.h>

#include <ovcp-fields.h>
#include <ovcp.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Resources lie 10 fields apart, with id, name and address at offsets 0, 1 and 2, so index 1
// begins at VID_LIST_BASE_2 + 10. The owner is not part of the message. The caller sets
// VID_NUM_RESOURCES to match.
void SetResource(OVCPMessage *msg, int index, uint32_t resourceId, const wchar_t *name, const wchar_t *address)
{
   uint32_t base = VID_LIST_BASE_2 + 10 * index;
   msg->setField(base, resourceId);
   msg->setField(base + 1, name);
   msg->setField(base + 2, Address(address));
}

// The template updater's queued tasks as "<kind> <target>", taken from
// the queue; kind "apply", "remove" or "remove with items".
std::vector<std::wstring> TakeUpdateTasks()
{
   std::vector<std::wstring> tasks;
   // The queue is emptied as it is read, so a second call returns only tasks queued since. Each
   // task taken belongs to the caller and is freed at the end of its turn.
   while (g_templateUpdateQueue.size() > 0)
   {
      std::unique_ptr<TemplateUpdateTask> task(g_templateUpdateQueue.get());
      const wchar_t *kind = (task->updateType == TEMPLATE_UPDATE_APPLY) ? L"apply" : task->removeDCI ? L"remove with items" : L"remove";
      tasks.push_back(std::wstring(kind) + L" " + std::to_wstring(task->targetId));
   }
   return tasks;
}

// Each test starts with an empty cluster "pair" in zone 0, with no resources, networks or binding
// settings.
class ClusterTest : public testing::Test
{
 protected:
   static void SetUpTestSuite() { ASSERT_TRUE(LoadEventTemplates()); }
   void SetUp() override { cluster = Insert(std::make_shared<Cluster>(L"pair", 0)); }
   void TearDown() override
   {
      // The update queue is global and outlives the test, so tasks left in it would show up in the
      // next test's list.
      TakeUpdateTasks();
      ResetObjectStore();
   }

   std::shared_ptr<Cluster> cluster;
};
} // namespace

TEST_F(ClusterTest, OnlyNodesOfTheClustersZoneJoinAndEachChangeAsksForAFullConfigurationPoll)
{
   auto local = Insert(std::make_shared<MemberNode>(L"local", Address(L"10.20.0.1"), 0));
   auto remote = Insert(std::make_shared<MemberNode>(L"remote", Address(L"10.20.0.2"), 5));

   // A refused node must be left untouched: no link, and no request for a poll.
   EXPECT_FALSE(cluster->addNode(remote));
   EXPECT_FALSE(cluster->isDirectChild(remote->getId()));
   EXPECT_FALSE(remote->fullConfigurationPollRequested());

   ASSERT_TRUE(cluster->addNode(local));
   EXPECT_TRUE(cluster->isDirectChild(local->getId()));
   EXPECT_EQ(local->getCluster(), cluster);
   EXPECT_TRUE(local->fullConfigurationPollRequested());

   // Joining has already set these flags; unless they are cleared, the check after the removal
   // would pass without the removal doing anything.
   local->clearRuntimeFlags();
   cluster->removeNode(local);
   EXPECT_FALSE(cluster->isDirectChild(local->getId()));
   EXPECT_TRUE(local->fullConfigurationPollRequested());
}

TEST_F(ClusterTest, AClientsResourceListKeepsTheOwnersOfTheResourcesItListsAgain)
{
   // The owners 77 and 78 are plain numbers here, with no nodes behind them; they only have to be
   // told apart in the result.
   cluster->addResource({1, L"web", Address(L"10.21.0.1"), 77});
   cluster->addResource({2, L"db", Address(L"10.21.0.2"), 78});
   OVCPMessage msg;
   msg.setField(VID_CLUSTER_TYPE, static_cast<uint32_t>(4));
   msg.setField(VID_NUM_SYNC_SUBNETS, static_cast<uint32_t>(1));
   msg.setField(VID_SYNC_SUBNETS_BASE, Address(L"10.99.0.0", 16));
   msg.setField(VID_NUM_RESOURCES, static_cast<uint32_t>(2));
   // Resource 2 returns with a new name and address but keeps owner 78, because it is matched by
   // its id. Resource 5 is new and starts with owner 0, and resource 1 is not listed and so goes.
   SetResource(&msg, 0, 2, L"database", L"10.21.0.20");
   SetResource(&msg, 1, 5, L"mail", L"10.21.0.5");
   ASSERT_EQ(cluster->modifyFromMessage(msg, nullptr), 0u);

   EXPECT_EQ(ResourcesText(*cluster), L"2 database 10.21.0.20 78; 5 mail 10.21.0.5 0; ");
   EXPECT_EQ(cluster->getClusterType(), 4u);
   EXPECT_TRUE(cluster->isSyncAddr(Address(L"10.99.200.1")));
   EXPECT_FALSE(cluster->isVirtualAddr(Address(L"10.21.0.1")));
   EXPECT_TRUE(cluster->isVirtualAddr(Address(L"10.21.0.20")));

   OVCPMessage none;
   // A count of 0 that is present empties the list. The type is absent from this message and stays
   // 4, so absent and zero are different cases.
   none.setField(VID_NUM_RESOURCES, static_cast<uint32_t>(0));
   ASSERT_EQ(cluster->modifyFromMessage(none, nullptr), 0u);
   EXPECT_EQ(ResourcesText(*cluster), L"");
   EXPECT_EQ(cluster->getClusterType(), 4u) << "fields the message leaves out stay";
}

// Peers below version 5 read UTF-16, so a character outside the basic plane
// travels as a surrogate pair.
TEST_F(ClusterTest, ResourceNamesReachPeersOfEitherProtocolVersion)
{
   const wchar_t *name = L"vip \U0001F600 \u00e9";
   cluster->addResource({3, name, Address(L"10.22.0.1"), 0});
   cluster->addSyncNetwork(Address(L"192.168.22.0", 24));
   // The same name must read back unchanged from a message of each version, whichever encoding
   // carries it.
   for (int version : {4, 5})
   {
      SCOPED_TRACE(version);
      OVCPMessage msg(version);
      cluster->fillMessage(&msg, 0, true);
      EXPECT_EQ(msg.getFieldAsUInt32(VID_NUM_RESOURCES), 1u);
      wchar_t text[64];
      EXPECT_STREQ(msg.getFieldAsString(VID_LIST_BASE_2 + 1, text, 64), name);
      EXPECT_EQ(msg.getFieldAsUInt32(VID_LIST_BASE_2), 3u);
      EXPECT_TRUE(msg.getFieldAsInetAddress(VID_LIST_BASE_2 + 2).equals(Address(L"10.22.0.1")));
      EXPECT_EQ(msg.getFieldAsUInt32(VID_NUM_SYNC_SUBNETS), 1u);
      // The network's prefix length travels with its address; without it the peer could not tell
      // which addresses the network covers.
      EXPECT_EQ(msg.getFieldAsInetAddress(VID_SYNC_SUBNETS_BASE).getMaskBits(), 24);
   }
}

// The message fields used here carry filter 0 only. The JSON form lists both filters, so the
// second appears with a null source and both flags false, while flags 3 set both on the first.
TEST_F(ClusterTest, BindingSettingsTravelInClientMessagesAndJson)
{
   OVCPMessage request;
   request.setField(VID_AUTOBIND_FLAGS, static_cast<uint32_t>(3));
   request.setField(VID_AUTOBIND_FILTER, L"return $node.role == \"db\";");
   ASSERT_EQ(cluster->modifyFromMessage(request, nullptr), 0u);
   EXPECT_EQ(cluster->getAutoBindFlags(), 3u);

   OVCPMessage msg;
   cluster->fillMessage(&msg, 0, true);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_AUTOBIND_FLAGS), 3u);
   wchar_t text[64];
   EXPECT_STREQ(msg.getFieldAsString(VID_AUTOBIND_FILTER, text, 64), L"return $node.role == \"db\";");

   json_t *json = cluster->toJson(0);
   // Sorted keys and compact output make the text independent of the order in which the keys were
   // added, so it can be compared as a string. json_dumps allocates it, hence the free below.
   char *filters = json_dumps(json_object_get(json, "autoBindFilters"), JSON_SORT_KEYS | JSON_COMPACT);
   EXPECT_STREQ(filters, "[{\"autoBind\":true,\"autoUnbind\":true,\"source\":\"return $node.role == \\\"db\\\";\"},"
                         "{\"autoBind\":false,\"autoUnbind\":false,\"source\":null}]");
   free(filters);
   json_decref(json);
}

TEST_F(ClusterTest, TheJsonFormShowsTypeZoneNetworksAndResources)
{
   cluster->addSyncNetwork(Address(L"192.168.26.0", 24));
   cluster->addResource({4, L"vip", Address(L"10.26.0.1"), 12});
   json_t *json = cluster->toJson(0);
   // Only these four keys are compared, so other parts of the JSON don't matter. json_object_get
   // lends its reference and "O" adds one of its own, which is why both objects are released at
   // the end.
   json_t *part =
       json_pack("{s:O,s:O,s:O,s:O}", "clusterType", json_object_get(json, "clusterType"), "zoneUIN", json_object_get(json, "zoneUIN"),
                 "syncNetworks", json_object_get(json, "syncNetworks"), "resources", json_object_get(json, "resources"));
   char *text = json_dumps(part, JSON_SORT_KEYS | JSON_COMPACT);
   // The resource's address was given without a mask and appears with the full IPv4 prefix of 32,
   // while the network keeps its 24.
   EXPECT_STREQ(text, "{\"clusterType\":0,\"resources\":[{\"address\":{\"address\":\"10.26.0.1\",\"family\":\"inet\",\"prefixLength\":32},"
                      "\"currentOwner\":12,\"id\":4,\"name\":\"vip\"}],\"syncNetworks\":[{\"address\":\"192.168.26.0\",\"family\":\"inet\","
                      "\"prefixLength\":24}],\"zoneUIN\":0}");
   free(text);
   json_decref(part);
   json_decref(json);
}

TEST_F(ClusterTest, ResourceOwnersAreFoundByNameIgnoringCaseOrById)
{
   cluster->addResource({1, L"web", Address(L"10.23.0.1"), 10});
   cluster->addResource({2, L"db", Address(L"10.23.0.2"), 20});
   // With id 2 and the name "WEB" the answer is 10: resource 1 comes first and matches by name,
   // before resource 2 can match by id. With "none" or a null name only the id counts, giving 20.
   // Id 9 with "none" matches nothing and gives 0.
   struct Case
   {
      uint32_t resourceId;
      const wchar_t *name;
      uint32_t owner;
   };
   // The first resource in list order that matches by either wins.
   for (const Case &c : {Case{2, L"WEB", 10}, Case{2, L"none", 20}, Case{0, L"Db", 20}, Case{2, nullptr, 20}, Case{9, L"none", 0}})
      EXPECT_EQ(cluster->getResourceOwnerInternal(c.resourceId, c.name), c.owner) << c.resourceId << " " << (c.name ? "named" : "unnamed");
   EXPECT_TRUE(cluster->isResourceOnNode(2, 20));
   EXPECT_FALSE(cluster->isResourceOnNode(2, 10));
   // Asked with owner 0 on purpose: 0 is also what the owner lookup gives for an unknown resource,
   // so comparing the two alone would wrongly say yes.
   EXPECT_FALSE(cluster->isResourceOnNode(3, 0)) << "no such resource";
}

TEST_F(ClusterTest, ADeletedClusterFirstQueuesTheRemovalOfItsItemsFromEveryMember)
{
   auto first = Insert(std::make_shared<MemberNode>(L"first", Address(L"10.24.0.1"), 0));
   auto second = Insert(std::make_shared<MemberNode>(L"second", Address(L"10.24.0.2"), 0));
   ASSERT_TRUE(cluster->addNode(first));
   ASSERT_TRUE(cluster->addNode(second));
   // Joining must queue nothing, and the call also leaves the queue empty, so the list below holds
   // the deletion's tasks alone.
   EXPECT_EQ(TakeUpdateTasks(), std::vector<std::wstring>{}) << "a member takes the cluster's items as it joins";

   cluster->deleteObject();
   // One task per member, in the order they joined; the ids are compared as well, so a task for
   // the wrong node fails.
   EXPECT_EQ(TakeUpdateTasks(), (std::vector<std::wstring>{L"remove with items " + std::to_wstring(first->getId()),
                                                           L"remove with items " + std::to_wstring(second->getId())}));
   EXPECT_EQ(first->getParentsCount(OBJECT_CLUSTER), 0);
}

TEST_F(ClusterTest, MaintenanceReachesTheManagedMembersOnly)
{
   auto managed = Insert(std::make_shared<MemberNode>(L"managed", Address(L"10.25.0.1"), 0));
   auto unmanaged = Insert(std::make_shared<MemberNode>(L"unmanaged", Address(L"10.25.0.2"), 0));
   // Set before the node joins, and what makes the cluster pass it over in both directions below.
   unmanaged->setStatus(STATUS_UNMANAGED);
   ASSERT_TRUE(cluster->addNode(managed));
   ASSERT_TRUE(cluster->addNode(unmanaged));

   cluster->enterMaintenanceMode(0, L"upgrade");
   EXPECT_TRUE(cluster->isInMaintenanceMode());
   EXPECT_TRUE(managed->isInMaintenanceMode());
   EXPECT_FALSE(unmanaged->isInMaintenanceMode());
   // Counts the requests and not just the resulting mode, so a member asked twice would be
   // noticed.
   EXPECT_EQ(managed->maintenanceRequests, 1);

   cluster->leaveMaintenanceMode(0);
   EXPECT_FALSE(cluster->isInMaintenanceMode());
   EXPECT_FALSE(managed->isInMaintenanceMode());
   // The counter is never reset, so 2 is the total over entering and leaving.
   EXPECT_EQ(managed->maintenanceRequests, 2) << "one request to enter and one to leave";
   EXPECT_EQ(unmanaged->maintenanceRequests, 0);
}

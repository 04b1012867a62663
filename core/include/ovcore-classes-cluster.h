// A cluster of nodes of one zone that together provide services: its
// members are its node children, they talk among themselves over
// synchronisation networks, and its resources are named virtual addresses,
// each held by at most one member at a time. Filter 0 of its automatic
// binding part selects member nodes. The items defined on the cluster are
// applied to every member; an aggregating item takes its value from the
// members' copies of it.
//
// Its status poll polls the members on the poller's thread and follows which
// member owns each resource; its configuration poll keeps it below its
// members' subnets; its automatic-binding poll adds and removes members by
// filter.
//
// Thread-safety: type, zone, networks and resources are read and written
// under the object's mutex; the member list is the child list. Calls into
// member nodes are made on a copy of the list or under its read lock only,
// never while the cluster's mutex is held.
#pragma once

#include "ovcore-classes-autobind.h"
#include "ovcore-datacoll-target.h"

#include <ovinetaddr.h>
#include <ovstring.h>

#include <vector>

class DCItem;
class DCTable;
class Table;
class Node;

class PollerInfo;

// Change bit: the resource list and its owners.
#define CHANGE_CLUSTER_RESOURCES 0x00000100u
// State bit: no member node can be reached.
#define CLSF_DOWN 0x00010000u

// Longest resource name, in characters.
#define MAX_CLUSTER_RESOURCE_NAME 255

struct ClusterResource
{
   uint32_t id; // unique within the cluster, chosen by the client
   String name;
   InetAddress ipAddr;
   uint32_t currentOwner; // node id of the member that holds the address; 0 nobody
};

class Cluster : public DataCollectionTarget, public AutoBindTarget
{
 public:
   using NetObj::fillMessage;
   using NetObj::modifyFromJSON;
   using NetObj::modifyFromMessage;
   Cluster();
   Cluster(const wchar_t *name, int32_t zoneUIN);

   int getObjectClass() const override { return OBJECT_CLUSTER; }
   bool passesPortStopListDown() const override { return true; }
   uint32_t getDeleteEventCode() const override;
   int32_t getZoneUIN() const override;
   // Moves the cluster to the zone; its member nodes stay where they are.
   void changeZone(int32_t zoneUIN);
   // Queues the removal of the cluster's items from every member first.
   void prepareForDeletion() override;
   // The cluster, then every member that is not unmanaged.
   void enterMaintenanceMode(uint32_t userId, const wchar_t *comments) override;
   void leaveMaintenanceMode(uint32_t userId) override;
   bool showThresholdSummary() const override { return true; }
   bool isContainerObject() const override { return true; }
   bool isApplyDCIChangesDeferred() const override { return true; }
   // Members follow the cluster's item set.
   void onDataCollectionChange() override;
   void onTemplateRemove(const std::shared_ptr<DataCollectionOwner> &source, bool removeDCI) override;

   void fillMessageLocked(OVCPMessage *msg, uint32_t userId) override;
   void fillMessageUnlocked(OVCPMessage *msg, uint32_t userId) override;
   // Cluster type, synchronisation networks, resources and binding settings;
   // a resource whose id is listed again keeps its owner, a new one has none.
   uint32_t modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session) override;
   json_t *toJson(uint32_t flags) override;

   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   // Fails when a stored member node does not exist.
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;

   // The three polls; their progress goes to the session that asked for
   // the poll (none: the poll manager's).
   void statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) override;
   virtual void configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);
   virtual void autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);

   uint32_t getClusterType() const;
   void addSyncNetwork(const InetAddress &network);
   void addResource(const ClusterResource &resource);
   std::vector<ClusterResource> getResources() const;

   // Membership. A node of another zone, or one being deleted, is not
   // added; a node added or removed runs a full configuration poll soon.
   bool addNode(const std::shared_ptr<Node> &node);
   void removeNode(const std::shared_ptr<Node> &node);
   // A node unbound from the cluster leaves its membership.
   void onChildUnbound(const std::shared_ptr<NetObj> &child, bool removeDCI) override;
   // The member nodes' script objects, as an array.
   OVSL_Value *getNodesForOVSL(OVSL_VM *vm) const;
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;

   // A resource address of the cluster.
   bool isVirtualAddr(const InetAddress &address) const;
   // An address inside one of the synchronisation networks.
   bool isSyncAddr(const InetAddress &address) const;
   // Whether the node owns the first resource with that id now.
   bool isResourceOnNode(uint32_t resourceId, uint32_t nodeId) const;
   // The owner of the first resource whose name (ignoring case, when
   // given) or id matches; 0 when none.
   uint32_t getResourceOwnerInternal(uint32_t resourceId, const wchar_t *name) const;

   // The value of an item with AGGREGATE_ON_CLUSTER from the members'
   // copies of it; COLLECTION_ERROR, with buffer (DCI_VALUE_BUFFER_SIZE
   // characters) left as it was, when no member has a value to give.
   DataCollectionError collectAggregatedData(const DCItem &item, wchar_t *buffer) override;
   // The members' last tables of the item merged into a new table, in
   // member order; COLLECTION_ERROR when no member has one.
   DataCollectionError collectAggregatedData(const DCTable &item, std::shared_ptr<Table> *result) override;

 private:
   // The frame of the status and configuration polls: poll mutex,
   // requesting session, duration recorded in the poll's state; it ends at
   // once for a cluster being deleted.
   void runPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId, PollState &state, void (Cluster::*body)(PollerInfo *));
   void pollMembersAndResources(PollerInfo *poller);
   void pollResources(PollerInfo *poller, const std::vector<std::shared_ptr<Node>> &members);
   // The addresses of each member that could be read, for resource
   // ownership.
   std::vector<std::pair<uint32_t, InetAddressList>> collectMemberAddresses(const std::vector<std::shared_ptr<Node>> &members);
   // Compares the found owners with the current ones and posts the events;
   // the caller holds m_mutex. True when an owner changed.
   bool updateResourceOwners(const std::vector<uint32_t> &foundOwners, const std::vector<bool> &foundOnSeveral);
   void pollConfiguration(PollerInfo *poller);
   // The subnets of the members become the cluster's parents, and only they.
   void bindToMemberSubnets();
   void bindByFilter();
   // Changes that mark the cluster down or up; posts the event.
   void markDown();
   void markUp();

   bool saveSyncNetworks(db_handle_t *hdb);
   bool saveResources(db_handle_t *hdb);
   bool loadMembers(db_handle_t *hdb, db_statement_t **preparedStatements);

   uint32_t m_clusterType = 0;
   int32_t m_zoneUIN = 0;
   InetAddressList m_syncNetworks;
   std::vector<ClusterResource> m_resources;
};

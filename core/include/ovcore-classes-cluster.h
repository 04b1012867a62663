// A cluster of nodes: its resource (virtual) addresses move between member
// nodes, and its members talk over synchronisation networks.
//
// So far only what the lookups use: the virtual addresses and the
// synchronisation networks, with the zone UIN; they are stored ("clusters",
// "cluster_resources", "cluster_sync_subnets"), and so are the identifiers
// of the member nodes ("cluster_members"), linked again at load. Items
// that aggregate on the cluster take their values from the members' copies.
//
// Thread-safety: the address lists are read and written under the object's
// mutex. Item changes are committed when the client closes its item list.
#pragma once

#include "ovcore-datacoll-target.h"

#include <ovinetaddr.h>

class DCItem;
class DCTable;
class Table;
class Node;

struct PollerInfo;

class Cluster : public DataCollectionTarget
{
 public:
   Cluster();
   Cluster(const wchar_t *name, int32_t zoneUIN);

   int getObjectClass() const override { return OBJECT_CLUSTER; }
   // The configuration poll; so far only its closing part runs: the
   // templates' and containers' automatic rules, whose progress goes to
   // the session that asked for the poll (none: the poll manager's).
   virtual void configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);
   bool isApplyDCIChangesDeferred() const override { return true; }
   uint32_t getDeleteEventCode() const override;
   int32_t getZoneUIN() const override { return m_zoneUIN; }

   void addVirtualAddress(const InetAddress &address);
   // network carries its mask.
   void addSyncNetwork(const InetAddress &network);
   // A resource address of the cluster.
   bool isVirtualAddr(const InetAddress &address) const;
   // An address inside one of the synchronisation networks.
   bool isSyncAddr(const InetAddress &address) const;
   // Whether the node owns the resource now. Resource ownership is not
   // tracked until clusters are polled, so no resource is on any node yet.
   bool isResourceOnNode(uint32_t resourceId, uint32_t nodeId) const;
   // The member nodes are the cluster's node children.
   void removeNode(const std::shared_ptr<Node> &node);
   // The value of an item with AGGREGATE_ON_CLUSTER from the members'
   // copies of it; COLLECTION_ERROR, with buffer (DCI_VALUE_BUFFER_SIZE
   // characters) left as it was, when no member has a value to give.
   DataCollectionError collectAggregatedData(const DCItem &item, wchar_t *buffer);
   // The members' last tables of the item merged into a new table, in
   // member order; COLLECTION_ERROR when no member has one.
   DataCollectionError collectAggregatedData(const DCTable &item, std::shared_ptr<Table> *result);

   // The base removal, then the members follow the cluster's items.
   void onTemplateRemove(const std::shared_ptr<DataCollectionOwner> &source, bool removeDCI) override;

   bool saveToDatabase(db_handle_t *hdb) override;
   bool deleteFromDatabase(db_handle_t *hdb) override;
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id, db_statement_t **preparedStatements) override;
   void postLoad() override;

 private:
   bool saveAddresses(db_handle_t *hdb);

   int32_t m_zoneUIN = 0;
   IntegerArray<uint32_t> m_storedMembers;
   InetAddressList m_virtualAddresses;
   InetAddressList m_syncNetworks;
};

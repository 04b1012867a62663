// The standby's application of journal batches: deleted objects are unlinked
// and dropped from the indexes, changed ones reloaded from the shared
// database in class-rank order (zones before subnets before nodes before
// interfaces) and linked again, the built-in roots refreshed and changed
// alarms reloaded. What cannot be applied marks the warm state inconsistent,
// which makes an activation of this process fail so that it restarts with a
// fresh load.
//
// Thread-safety: one batch at a time (the applier, then the activation's
// final replay). Readers meanwhile see the indexes change one object at a
// time; between the removal of an old object and the insertion of its
// replacement a lookup of its ID finds nothing.
#include "ovcore-server-ha-sync.h"

#include "ovcore-classes-roots.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-classes-zone.h"
#include "ovcore-events.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-insert.h"
#include "ovcore-objects-load-slots.h"
#include "ovcore-objects-load.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovtext.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

// Brings the objects and alarms in memory up to the state that the journal entries point to.
// HAApplyJournalEntries passes object entries to HASyncObjects, which works in passes: SplitBatch
// reduces the batch to one change per object, tombstones are applied, ReloadObject swaps in new
// instances, Relink joins them to their neighbours, roots are refreshed and postLoad finishes.
// ReloadRecord carries the former neighbours from the reload pass to the link pass. The order
// matters, because linking finds objects by ID in the index that the earlier passes left.
#define DEBUG_TAG L"ha.sync"

namespace
{
typedef std::vector<std::pair<uint32_t, int>> ObjectRefs; // (ID, class)

// Remembers what a replaced object was linked to, as IDs rather than pointers, so that a neighbour
// replaced in the same batch is found as its new instance. Both lists stay empty for an object
// that was not in memory.
struct ReloadRecord
{
   std::shared_ptr<NetObj> object;
   ObjectRefs formerChildren;
   ObjectRefs formerParents;
};

// The load's prepared statements and its connection, shared by the batch.
class BatchConnection
{
 public:
   BatchConnection() : m_hdb(DBConnectionPoolAcquireConnection()) {}
   ~BatchConnection()
   {
      // Statements are freed before the connection they were prepared on goes back to the pool. A
      // slot no load has used is still null.
      for (db_statement_t *statement : slots)
      {
         if (statement != nullptr)
            DBFreeStatement(statement);
      }
      DBConnectionPoolReleaseConnection(m_hdb);
   }
   BatchConnection(const BatchConnection &) = delete;
   BatchConnection &operator=(const BatchConnection &) = delete;
   db_handle_t *handle() const { return m_hdb; }

   db_statement_t *slots[LOAD_SLOT_COUNT] = {};

 private:
   db_handle_t *m_hdb;
};
} // namespace

// Lower ranks reload first, so what an object refers to exists when it loads.
int HAGetObjectSyncRank(int objectClass)
{
   // Classes may share a rank: a node and a traffic observer both have 9, and the journal sequence
   // then orders them. An interface changed at sequence 5 still waits for its node changed at
   // sequence 8, because 12 sorts after 9.
   static const std::map<int, int> ranks = {
       {OBJECT_ZONE, 0},
       {OBJECT_CONDITION, 1},
       {OBJECT_SUBNET, 2},
       {OBJECT_RACK, 3},
       {OBJECT_CHASSIS, 4},
       {OBJECT_MOBILEDEVICE, 5},
       {OBJECT_SENSOR, 6},
       {OBJECT_CLOUDDOMAIN, 7},
       {OBJECT_RESOURCE, 8},
       {OBJECT_NODE, 9},
       {OBJECT_TRAFFICOBSERVER, 9},
       {OBJECT_WIRELESSDOMAIN, 10},
       {OBJECT_OBSERVATIONPOINT, 10},
       {OBJECT_ACCESSPOINT, 11},
       {OBJECT_INTERFACE, 12},
       {OBJECT_NETWORKSERVICE, 13},
       {OBJECT_VPNCONNECTOR, 14},
       {OBJECT_CLUSTER, 15},
       {OBJECT_COLLECTOR, 16},
       {OBJECT_FACILITY, 16},
       {OBJECT_POWERDOMAIN, 16},
       {OBJECT_COOLINGZONE, 16},
       {OBJECT_ROOM, 16},
       {OBJECT_CIRCUIT, 17},
       {OBJECT_ASSET, 18},
       {OBJECT_ASSETGROUP, 19},
       {OBJECT_TEMPLATE, 20},
       {OBJECT_NETWORKMAP, 21},
       {OBJECT_CONTAINER, 22},
       {OBJECT_TEMPLATEGROUP, 23},
       {OBJECT_NETWORKMAPGROUP, 24},
       {OBJECT_DASHBOARD, 25},
       {OBJECT_DASHBOARDTEMPLATE, 26},
       {OBJECT_DASHBOARDGROUP, 27},
       {OBJECT_BUSINESSSERVICE, 28},
       {OBJECT_BUSINESSSERVICEPROTOTYPE, 29},
   };
   auto rank = ranks.find(objectClass);
   return (rank != ranks.end()) ? rank->second : -1;
}

// Serves as lookup and as test: for a class that is not a root the result is null.
static std::shared_ptr<NetObj> RootObjectOfClass(int objectClass)
{
   switch (objectClass)
   {
      case OBJECT_NETWORK:
         return g_entireNetwork;
      case OBJECT_SERVICEROOT:
         return g_infrastructureServiceRoot;
      case OBJECT_TEMPLATEROOT:
         return g_templateRoot;
      case OBJECT_ASSETROOT:
         return g_assetRoot;
      case OBJECT_NETWORKMAPROOT:
         return g_mapRoot;
      case OBJECT_DASHBOARDROOT:
         return g_dashboardRoot;
      case OBJECT_BUSINESSSERVICEROOT:
         return g_businessServiceRoot;
      default:
         return nullptr;
   }
}

// A class refused here makes HASyncObjects mark the warm state inconsistent. Roots never get this
// far, as they are picked out beforehand.
static bool IsReloadableClass(int objectClass)
{
   static const std::set<int> excluded = {OBJECT_NETWORK,        OBJECT_SERVICEROOT,  OBJECT_TEMPLATEROOT,
                                          OBJECT_ASSETROOT,      OBJECT_NETWORKMAPROOT, OBJECT_DASHBOARDROOT,
                                          OBJECT_REPORTGROUP,    OBJECT_REPORT,       OBJECT_BUSINESSSERVICEROOT};
   return objectClass >= 1 && objectClass <= 45 && excluded.count(objectClass) == 0;
}

// Classes whose children are members kept in the database, linked from the
// children's side; their former children are not linked again.
static bool KeepsMembershipList(int objectClass)
{
   static const std::set<int> classes = {OBJECT_CONTAINER,   OBJECT_TEMPLATE,     OBJECT_TEMPLATEGROUP,   OBJECT_CLUSTER,
                                         OBJECT_BUSINESSSERVICEPROTOTYPE, OBJECT_ASSETGROUP, OBJECT_NETWORKMAPGROUP,
                                         OBJECT_BUSINESSSERVICE, OBJECT_COLLECTOR, OBJECT_CIRCUIT,   OBJECT_RACK,
                                         OBJECT_WIRELESSDOMAIN,  OBJECT_DASHBOARDGROUP, OBJECT_FACILITY, OBJECT_POWERDOMAIN,
                                         OBJECT_COOLINGZONE,     OBJECT_ROOM};
   return classes.count(objectClass) != 0 || RootObjectOfClass(objectClass) != nullptr;
}

// An object marked deleted may still be in the index; it counts as absent, so no new link is made
// to it.
static std::shared_ptr<NetObj> LiveObject(uint32_t id)
{
   std::shared_ptr<NetObj> object = g_idxObjectById.get(id);
   return (object != nullptr && !object->isDeleted()) ? object : nullptr;
}

static void ApplyTombstone(uint32_t id)
{
   // Done before the lookup, so that the alarms are synchronized even when the object itself is
   // not in memory.
   SyncObjectAlarmsFromDatabase(id);
   std::shared_ptr<NetObj> object = g_idxObjectById.get(id);
   if (object == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Tombstone for object [%u] which is not in memory", id);
      return;
   }
   ovlog_debug_tag(DEBUG_TAG, 5, L"Applying tombstone for object %ls [%u]", object->getName(), id);
   NetObjDeleteFromIndexes(*object);
   object->detachForClusterSync(true);
   g_idxObjectById.remove(id);
}

static ObjectRefs RefsOf(SharedObjectArray<NetObj> *objects)
{
   std::unique_ptr<SharedObjectArray<NetObj>> list(objects);
   ObjectRefs refs;
   for (int i = 0; i < list->size(); i++)
      refs.emplace_back(list->get(i)->getId(), list->get(i)->getObjectClass());
   return refs;
}

// The neighbours are read first, while the old instance is still linked; Relink has no other
// record of them.
static void DetachForReload(const std::shared_ptr<NetObj> &old, ReloadRecord *record)
{
   record->formerChildren = RefsOf(old->getChildren(-1));
   record->formerParents = RefsOf(old->getParents(-1));
   NetObjDeleteFromIndexes(*old);
   old->detachForClusterSync(false);
   g_idxObjectById.remove(old->getId());
}

// The old instance leaves the indexes before the new one loads, and a failed load does not bring
// it back: the ID then stays absent and no ReloadRecord is added for it.
static void ReloadObject(const HAJournalEntry &entry, BatchConnection *connection, std::vector<ReloadRecord> *reloaded)
{
   std::shared_ptr<NetObj> old = g_idxObjectById.get(entry.entityId);
   ReloadRecord record;
   if (old != nullptr)
      DetachForReload(old, &record);
   std::shared_ptr<NetObj> object = CreateStoredObject(entry.entityClass);
   if (object != nullptr && object->loadFromDatabase(connection->handle(), entry.entityId, connection->slots))
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Object %ls [%u] %ls from database", object->getName(), entry.entityId,
                      (old != nullptr) ? L"reloaded" : L"loaded");
      if (old != nullptr && entry.entityClass == OBJECT_ZONE)
         static_cast<Zone *>(object.get())->takeAddressIndexes(static_cast<Zone *>(old.get()));
      NetObjInsert(object, false, false);
      record.object = object;
      reloaded->push_back(std::move(record));
      return;
   }
   // Tells a failure from a race. If the object_properties row still exists, the object should
   // have loaded and memory has fallen behind the database. If it is gone, the object was deleted
   // after its change was journaled, and having no instance is correct.
   if (IsDatabaseRecordExist(connection->handle(), L"object_properties", L"object_id", entry.entityId))
      HAMarkWarmStateInconsistent(String::format(L"failed to reload object [%u] of class %d", entry.entityId, entry.entityClass).cstr());
   else
      ovlog_debug_tag(DEBUG_TAG, 5, L"Object [%u] deleted concurrently with reload", entry.entityId);
}

// The query must take the object's ID as its one parameter and return parent IDs in the first
// column. Parents that are not live are passed over.
static void LinkParentsFromQuery(db_handle_t *hdb, const wchar_t *query, const std::shared_ptr<NetObj> &object)
{
   db_statement_t *statement = DBPrepare(hdb, query);
   if (statement == nullptr)
      return;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, object->getId());
   db_result_t *result = DBSelectPrepared(statement);
   DBFreeStatement(statement);
   if (result == nullptr)
      return;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
   {
      std::shared_ptr<NetObj> parent = LiveObject(DBGetFieldUInt32(result, i, 0));
      if (parent != nullptr)
         NetObj::linkObjects(parent, object);
   }
   DBFreeResult(result);
}

// Counterpart of the node case in Relink: there a reloaded node updates its zone, here a reloaded
// zone looks up its proxies. The class is tested because the cast to Node is unchecked.
static void UpdateProxyStatusOfZone(Zone *zone)
{
   IntegerArray<uint32_t> proxies = zone->getAllProxyNodes();
   for (int i = 0; i < proxies.size(); i++)
   {
      std::shared_ptr<NetObj> node = LiveObject(proxies.get(i));
      if (node != nullptr && node->getObjectClass() == OBJECT_NODE)
         zone->updateProxyStatus(std::static_pointer_cast<Node>(node), false);
   }
}

// A parent that keeps its members in a list of its own (a subnet's nodes, a
// node's interfaces) is linked again unless it was reloaded itself, when its
// own stored list decides; the parents of the member tables are read above.
static void RelinkFormerParents(const ReloadRecord &record, const std::set<uint32_t> &reloadedIds)
{
   for (const std::pair<uint32_t, int> &parent : record.formerParents)
   {
      // Say node 10 was under subnet 5 and container 7. If the node alone was reloaded, subnet 5
      // is linked here, while container 7 is left to the container_members query, since the node
      // may have left it. If subnet 5 was reloaded too, it is also skipped.
      if (KeepsMembershipList(parent.second) || reloadedIds.count(parent.first) != 0)
         continue;
      std::shared_ptr<NetObj> live = LiveObject(parent.first);
      if (live != nullptr)
         NetObj::linkObjects(live, record.object);
   }
}

static void Relink(db_handle_t *hdb, const ReloadRecord &record, const std::set<uint32_t> &reloadedIds)
{
   const std::shared_ptr<NetObj> &object = record.object;
   if (object->isDeleted())
      return;
   int objectClass = object->getObjectClass();
   // Membership is read from the database and not from the former parents, so containers, clusters
   // and templates joined or left since the last load come out right.
   LinkParentsFromQuery(hdb, L"SELECT container_id FROM container_members WHERE object_id=?", object);
   if (objectClass == OBJECT_NODE)
      LinkParentsFromQuery(hdb, L"SELECT cluster_id FROM cluster_members WHERE node_id=?", object);
   if (object->isDataCollectionTarget())
      LinkParentsFromQuery(hdb, L"SELECT template_id FROM dct_node_map WHERE node_id=?", object);
   RelinkFormerParents(record, reloadedIds);
   // When parent and child were both reloaded, their link is made here from the parent's side,
   // because RelinkFormerParents skips a reloaded parent. The lookup by ID yields the child's new
   // instance.
   if (!KeepsMembershipList(objectClass))
   {
      for (const std::pair<uint32_t, int> &child : record.formerChildren)
      {
         std::shared_ptr<NetObj> live = LiveObject(child.first);
         if (live != nullptr)
            NetObj::linkObjects(object, live);
      }
   }
   bool zoning = IsServerFlagSet(AF_ENABLE_ZONING);
   if (objectClass == OBJECT_SUBNET)
   {
      if (zoning)
         LinkSubnetToZone(std::static_pointer_cast<Subnet>(object));
      else
         LinkSubnetToEntireNetwork(std::static_pointer_cast<Subnet>(object));
   }
   else if (objectClass == OBJECT_NODE && zoning)
   {
      std::shared_ptr<Zone> zone = FindZoneByProxyId(object->getId());
      if (zone != nullptr)
         zone->updateProxyStatus(std::static_pointer_cast<Node>(object), false);
   }
   else if (objectClass == OBJECT_ZONE)
   {
      NetObj::linkObjects(g_entireNetwork, object);
      UpdateProxyStatusOfZone(static_cast<Zone *>(object.get()));
   }
}

// The root's members as the database lists them; false when it cannot be read.
static bool ResyncRootMembers(db_handle_t *hdb, const std::shared_ptr<NetObj> &root)
{
   db_result_t *result = DBSelect(hdb, String::format(L"SELECT object_id FROM container_members WHERE container_id=%u", root->getId()).cstr());
   if (result == nullptr)
      return false;
   // With children 1, 2, 3 in memory and 2, 3, 4 in the database, 1 is unlinked, then 2, 3 and 4
   // are linked. An empty set unlinks every child, so a failed query must return earlier and not
   // pass for an empty list.
   std::set<uint32_t> members;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
      members.insert(DBGetFieldUInt32(result, i, 0));
   DBFreeResult(result);
   std::unique_ptr<SharedObjectArray<NetObj>> children(root->getChildren(-1));
   for (int i = 0; i < children->size(); i++)
   {
      std::shared_ptr<NetObj> child = children->getShared(i);
      if (members.count(child->getId()) == 0)
         NetObj::unlinkObjects(root, child);
   }
   for (uint32_t id : members)
   {
      std::shared_ptr<NetObj> member = LiveObject(id);
      if (member != nullptr)
         NetObj::linkObjects(root, member);
   }
   return true;
}

static void RefreshRoot(BatchConnection *connection, const std::shared_ptr<NetObj> &root)
{
   ovlog_debug_tag(DEBUG_TAG, 5, L"Refreshing root object %ls [%u]", root->getName(), root->getId());
   // The network root skips the member step: its zones and subnets are linked by Relink, not from
   // container_members. If the common data cannot be refreshed, the members are not tried.
   bool refreshed = root->resyncCommonDataForClusterSync(connection->handle(), connection->slots) &&
                    (root->getObjectClass() == OBJECT_NETWORK || ResyncRootMembers(connection->handle(), root));
   if (!refreshed)
      HAMarkWarmStateInconsistent(L"root object refresh failed");
}

// The latest change of each object, deletions first, then the rest in
// reload order.
static void SplitBatch(const std::vector<HAJournalEntry> &entries, std::vector<uint32_t> *tombstones, std::vector<HAJournalEntry> *reloads)
{
   // Object 7 changed at sequence 10 and deleted at 12 leaves just the deletion. Sequences are
   // compared, so the entries need not arrive in order.
   std::map<uint32_t, HAJournalEntry> latest;
   for (const HAJournalEntry &entry : entries)
   {
      auto stored = latest.find(entry.entityId);
      if (stored == latest.end())
         latest.emplace(entry.entityId, entry);
      else if (entry.sequence > stored->second.sequence)
         stored->second = entry;
   }
   for (const auto &item : latest)
   {
      if (item.second.changeType == HA_JOURNAL_OBJECT_DELETED)
         tombstones->push_back(item.first);
      else
         reloads->push_back(item.second);
   }
   // Within a rank the journal sequence decides; entries equal in both keep the ascending ID order
   // of the map.
   std::stable_sort(reloads->begin(), reloads->end(), [](const HAJournalEntry &a, const HAJournalEntry &b) {
      int rankA = HAGetObjectSyncRank(a.entityClass), rankB = HAGetObjectSyncRank(b.entityClass);
      return (rankA != rankB) ? rankA < rankB : a.sequence < b.sequence;
   });
}

void HASyncObjects(const std::vector<HAJournalEntry> &entries)
{
   std::vector<uint32_t> tombstones;
   std::vector<HAJournalEntry> reloads;
   SplitBatch(entries, &tombstones, &reloads);
   // With deletions applied first, a reloaded object cannot be linked back to a deleted neighbour,
   // as the ID lookup finds nothing.
   for (uint32_t id : tombstones)
      ApplyTombstone(id);

   BatchConnection connection;
   std::vector<ReloadRecord> reloaded;
   std::vector<std::shared_ptr<NetObj>> roots;
   for (const HAJournalEntry &entry : reloads)
   {
      // The entry's class, not its ID, selects the root. The refresh waits until reloaded members
      // can be found in the index.
      std::shared_ptr<NetObj> root = RootObjectOfClass(entry.entityClass);
      if (root != nullptr)
      {
         if (std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(root);
         continue;
      }
      if (!IsReloadableClass(entry.entityClass))
      {
         HAMarkWarmStateInconsistent(String::format(L"object class %d is not supported by live synchronization", entry.entityClass).cstr());
         continue;
      }
      ReloadObject(entry, &connection, &reloaded);
   }
   // Holds just the objects that loaded. A parent whose reload failed is missing here, but
   // LiveObject does not find it either, so it gets no link.
   std::set<uint32_t> reloadedIds;
   for (const ReloadRecord &record : reloaded)
      reloadedIds.insert(record.object->getId());
   for (const ReloadRecord &record : reloaded)
      Relink(connection.handle(), record, reloadedIds);
   for (const std::shared_ptr<NetObj> &root : roots)
      RefreshRoot(&connection, root);
   // Comes last, when the links to parents, children and roots are in place. Inherited access
   // depends on those links, so its cache is cleared too.
   for (const ReloadRecord &record : reloaded)
   {
      record.object->postLoad();
      record.object->clearInheritedAccessCache();
   }
}

// Objects are applied before alarms, whatever their order in the batch, so alarms are reloaded
// against current objects. Alarm entries are not merged: one listed twice is reloaded twice.
// Entries of other types are ignored.
void HAApplyJournalEntries(const std::vector<HAJournalEntry> &entries)
{
   std::vector<HAJournalEntry> objects;
   std::copy_if(entries.begin(), entries.end(), std::back_inserter(objects),
                [](const HAJournalEntry &entry) { return entry.entityType == HA_JOURNAL_ENTITY_OBJECT; });
   if (!objects.empty())
      HASyncObjects(objects);
   for (const HAJournalEntry &entry : entries)
   {
      if (entry.entityType == HA_JOURNAL_ENTITY_ALARM)
         SyncAlarmFromDatabase(entry.entityId);
   }
}

// The host record table: hosts that observation points see, matched to
// nodes by address within the point's zone, kept in memory for the readers
// and in observation_point_hosts across restarts.
#include "ovcore-business-observation-hosts.h"
#include "ovcore-business-observationpoint.h"
#include "ovcore-business-traffic-connector.h"
#include "ovcore-business-trafficobserver.h"
#include "ovcore-business.h"

#include "ovcore-classes-zone.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovsrvflags.h>
#include <ovunicode-string.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace
{
// Turns the active host lists of traffic connectors into records that tie a host to a node, and
// answers queries from memory. A matching run filters the reported hosts, resolves their addresses
// to nodes, merges the result into the map under the write lock, then stores the point's rows and
// notifies the nodes whose link changed. Deletion, ageing and node removal edit the same map. The
// lock guards both the map and the set of node ids derived from it, so code that changes a link
// must rebuild the set before unlocking. Database queries and notifications run outside the lock,
// and readers receive copies.
WritePreferringRWLock s_lock;
std::map<std::string, std::unique_ptr<ObservationPointHostRecord>> s_hosts; // "<point id>:<host key>"
// Derived from s_hosts so that IsNodeObserved needs one lookup instead of a scan of the records.
std::set<uint32_t> s_observedNodes;                                          // 0 included when a record has no node

std::string HostRecordKey(uint32_t pointId, const char *hostKey)
{
   // The colon keeps the numeric id apart from the key: point 1 with host "23" gives "1:23", while
   // point 12 with host "3" gives "12:3". Without it both would be "123".
   return std::to_string(pointId) + ":" + hostKey;
}

// Under the write lock.
void RebuildObservedNodes()
{
   // Built again from scratch because several records, even of different points, can name the same
   // node. Erasing the id of one removed record could hide a node that another record still links.
   s_observedNodes.clear();
   for (const auto &entry : s_hosts)
      s_observedNodes.insert(entry.second->nodeId);
}

void CopyHostKey(char *destination, const char *source)
{
   // strncpy writes no terminator when the source has 127 bytes or more, so the last byte is set
   // by hand. The destination must hold at least 128 bytes. Loading and matching both cut keys
   // here before building the map key, so a long key gives the same entry in both.
   strncpy(destination, source, 127);
   destination[127] = 0;
}

// Hosts that name no single machine are never matched.
bool IsMatchableHost(const TrafficHostEntry &host)
{
   // One set bit of the mask is enough to leave the host out, as is an address that was never
   // filled in.
   if ((host.flags & 0x6) != 0 || !host.ipAddress.isValid())
      return false;
   if (host.ipAddress.getFamily() == AF_INET)
   {
      uint32_t a = host.ipAddress.getAddressV4();
      return (a != 0) && ((a >> 24) != 127) && (a < 0xE0000000u) && ((a >> 16) != 0xA9FE);
   }
   const uint8_t *a = host.ipAddress.getAddressV6();
   static const uint8_t any[16] = {};
   static const uint8_t loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
   // The IPv6 counterpart: unspecified, loopback, multicast ff00::/8 and link-local fe80::/10 are
   // refused. The mask 0xC0 compares just the top two bits of the second byte, so fe80 to febf are
   // link-local, while a unique local address such as fd00::1 passes.
   return (memcmp(a, any, 16) != 0) && (memcmp(a, loopback, 16) != 0) && (a[0] != 0xFF) && !((a[0] == 0xFE) && ((a[1] & 0xC0) == 0x80));
}

// The node of the address in the zone; zone -1 searches every zone, and two
// zones giving two nodes is a collision that matches nothing.
uint32_t FindHostNode(int32_t zoneUIN, const InetAddress &address, bool *collision)
{
   *collision = false;
   // A definite zone, or a server without zoning, needs one lookup, and no collision can be
   // reported on this path.
   if ((zoneUIN >= 0) || !IsServerFlagSet(AF_ENABLE_ZONING))
      return FindNodeIdByIP(zoneUIN, address);
   uint32_t found = 0;
   std::unique_ptr<SharedObjectArray<NetObj>> zones = g_idxZoneByUIN.getObjects();
   for (const auto &zone : *zones)
   {
      uint32_t node = FindNodeIdByIP(static_cast<Zone &>(*zone).getUIN(), address);
      // The same node found through two zones is no conflict. Zones answering 0, 15, 15 give node
      // 15; zones answering 0, 15, 22 set the collision flag and give 0, because the address alone
      // can't tell which node is meant.
      if ((node == 0) || (node == found))
         continue;
      if (found != 0)
      {
         *collision = true;
         return 0;
      }
      found = node;
   }
   return found;
}

// Replaces the stored rows of one point with the given records. Delete and inserts share a
// transaction, so a failed insert does not leave the point with half of its rows. An empty vector
// just clears the point's rows.
bool SavePointHosts(uint32_t pointId, const std::vector<ObservationPointHostRecord> &records)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool success = DBBegin(hdb) && ExecuteQueryOnObject(hdb, pointId, L"DELETE FROM observation_point_hosts WHERE point_id=?");
   // Prepared once and executed for each record. A null statement turns success to false, which
   // skips the loop and the commit and leads to the rollback.
   db_statement_t *insert = success ? DBPrepare(hdb, L"INSERT INTO observation_point_hosts (point_id,host_key,ip_addr,vlan,node_id,first_seen,"
                                                     L"last_seen) VALUES (?,?,?,?,?,?,?)")
                                    : nullptr;
   success = success && (insert != nullptr);
   for (size_t i = 0; success && (i < records.size()); i++)
   {
      const ObservationPointHostRecord &record = records[i];
      DBBind(insert, 1, DB_SQLTYPE_INTEGER, record.pointId);
      // The converted string is a temporary that dies at the end of this statement, before
      // DBExecute runs, so the binding has to keep its own copy. The same holds for the address.
      DBBind(insert, 2, DB_SQLTYPE_VARCHAR, String(record.hostKey).cstr(), DB_BIND_TRANSIENT);
      DBBind(insert, 3, DB_SQLTYPE_VARCHAR, record.ipAddress.toString().cstr(), DB_BIND_TRANSIENT);
      DBBind(insert, 4, DB_SQLTYPE_INTEGER, record.vlan);
      DBBind(insert, 5, DB_SQLTYPE_INTEGER, record.nodeId);
      DBBind(insert, 6, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(record.firstSeen));
      DBBind(insert, 7, DB_SQLTYPE_INTEGER, static_cast<uint32_t>(record.lastSeen));
      success = DBExecute(insert);
   }
   if (insert != nullptr)
      DBFreeStatement(insert);
   success = success && DBCommit(hdb);
   if (!success)
      DBRollback(hdb);
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

// Gives the ids present in exactly one of the sets, that is, the nodes that gained or lost their
// link to a point. With {0, 5, 8} before and {5, 9} after, the result is {0, 8, 9}; node 5 is left
// out because it stayed linked.
std::set<uint32_t> SymmetricDifference(const std::set<uint32_t> &a, const std::set<uint32_t> &b)
{
   std::set<uint32_t> result;
   for (uint32_t id : a)
      if (b.count(id) == 0)
         result.insert(id);
   for (uint32_t id : b)
      if (a.count(id) == 0)
         result.insert(id);
   return result;
}
} // namespace

bool LoadObservationPointHosts()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT point_id,host_key,ip_addr,vlan,node_id,first_seen,last_seen FROM observation_point_hosts");
   // False means the query itself failed. A table without rows still counts as loaded.
   bool loaded = (result != nullptr);
   DBConnectionPoolReleaseConnection(hdb);
   int count = 0;
   s_lock.writeLock();
   s_hosts.clear();
   for (int row = 0; (result != nullptr) && (row < DBGetNumRows(result)); row++)
   {
      auto record = std::make_unique<ObservationPointHostRecord>();
      record->pointId = DBGetFieldUInt32(result, row, 0);
      CopyHostKey(record->hostKey, WideToUTF8(DBGetFieldAsString(result, row, 1)).c_str());
      record->ipAddress = InetAddress::parse(DBGetFieldAsString(result, row, 2).cstr());
      record->vlan = DBGetFieldInt32(result, row, 3);
      record->nodeId = DBGetFieldUInt32(result, row, 4);
      record->firstSeen = static_cast<time_t>(DBGetFieldUInt32(result, row, 5));
      record->lastSeen = static_cast<time_t>(DBGetFieldUInt32(result, row, 6));
      std::string key = HostRecordKey(record->pointId, record->hostKey);
      s_hosts[key] = std::move(record);
      count++;
   }
   // Once after the loop is enough, since the write lock is held until the set agrees with the map
   // again.
   RebuildObservedNodes();
   s_lock.unlock();
   if (result != nullptr)
      DBFreeResult(result);
   ovlog_debug_tag(TRAFFIC_OBSERVER_TAG, 3, L"Loaded %d observation point host record(s)", count);
   return loaded;
}

void MatchObservationPointHosts(ObservationPoint *point)
{
   std::shared_ptr<TrafficObserver> owner = point->getOwner();
   TrafficConnectorInterface *connector = (owner != nullptr) ? FindTrafficConnector(owner->getConnectorName().cstr()) : nullptr;
   // The host list is an optional entry of the connector interface. Returning here, or below when
   // the list is null, leaves the existing records and their rows untouched.
   if ((connector == nullptr) || (connector->getActiveHosts == nullptr))
      return;
   uint32_t pointId = point->getId();
   json_t *credentials = owner->copyConnectorConfiguration();
   // The unique_ptr takes ownership of the returned list. The configuration copy belongs to this
   // method and is released right after the call, before the null check, so both outcomes free it.
   std::unique_ptr<ObjectArray<TrafficHostEntry>> hosts(connector->getActiveHosts(point->getExternalId().c_str(), credentials));
   json_decref(credentials);
   if (hosts == nullptr)
   {
      ovlog_debug_tag(TRAFFIC_OBSERVER_TAG, 5, L"Host matching for observation point [%u]: active host list unavailable", pointId);
      return;
   }

   int32_t zoneUIN = point->getEffectiveZoneUIN();
   time_t now = time(nullptr);
   int seen = 0, matched = 0, collisions = 0;
   std::vector<ObservationPointHostRecord> found;
   for (int i = 0; i < hosts->size(); i++)
   {
      const TrafficHostEntry &host = *hosts->get(i);
      if (!IsMatchableHost(host))
         continue;
      bool collision;
      // Address lookups are done while collecting, before the write lock is taken, so readers are
      // not held up by a search across zones.
      uint32_t nodeId = FindHostNode(zoneUIN, host.ipAddress, &collision);
      collisions += collision ? 1 : 0;
      ObservationPointHostRecord record;
      record.pointId = pointId;
      CopyHostKey(record.hostKey, host.hostKey);
      record.ipAddress = host.ipAddress;
      record.vlan = host.vlan;
      record.nodeId = nodeId;
      // A connector may leave either time at zero; the time of this run then stands in.
      record.firstSeen = (host.firstSeen != 0) ? host.firstSeen : now;
      record.lastSeen = (host.lastSeen != 0) ? host.lastSeen : now;
      found.push_back(record);
      seen++;
      matched += (nodeId != 0) ? 1 : 0;
   }

   std::set<uint32_t> oldNodes, newNodes;
   std::vector<ObservationPointHostRecord> pointRecords;
   s_lock.writeLock();
   // The point's links are noted before the merge, so that they can be compared with those after
   // it.
   for (const auto &entry : s_hosts)
      if (entry.second->pointId == pointId)
         oldNodes.insert(entry.second->nodeId);
   for (const ObservationPointHostRecord &record : found)
   {
      auto existing = s_hosts.find(HostRecordKey(pointId, record.hostKey));
      if (existing != s_hosts.end())
      {
         // A known host takes over the new result even when it is 0, so a host that no longer
         // resolves loses its node but keeps its record. firstSeen is left alone to preserve the
         // earliest sighting. If the list holds the same key twice, the later entry wins.
         existing->second->nodeId = record.nodeId;
         existing->second->ipAddress = record.ipAddress;
         existing->second->vlan = record.vlan;
         existing->second->lastSeen = record.lastSeen;
      }
      else if (record.nodeId != 0)
      {
         // A new host is stored only once it matches a node; unmatched newcomers are merely
         // counted.
         s_hosts[HostRecordKey(pointId, record.hostKey)] = std::make_unique<ObservationPointHostRecord>(record);
      }
   }
   // Collects all records of the point, including hosts absent from this list. They stay until
   // they age out, and SavePointHosts needs them because it deletes every row of the point first.
   for (const auto &entry : s_hosts)
      if (entry.second->pointId == pointId)
      {
         pointRecords.push_back(*entry.second);
         newNodes.insert(entry.second->nodeId);
      }
   RebuildObservedNodes();
   s_lock.unlock();

   if (!SavePointHosts(pointId, pointRecords))
      ovlog_write_tag(OVLOG_WARNING, TRAFFIC_OBSERVER_TAG, L"Cannot save host records of observation point [%u] to database", pointId);
   NotifyObservedNodesChanged(SymmetricDifference(oldNodes, newNodes));
   ovlog_debug_tag(TRAFFIC_OBSERVER_TAG, 5,
                   L"Host matching for observation point [%u]: %d active host(s) seen, %d matched, %d cross-zone collision(s) skipped", pointId,
                   seen, matched, collisions);
}

void DeleteObservationPointHosts(uint32_t pointId)
{
   std::set<uint32_t> nodes;
   s_lock.writeLock();
   for (auto it = s_hosts.begin(); it != s_hosts.end();)
   {
      if (it->second->pointId == pointId)
      {
         // The id is taken before the erase, which destroys the record. erase returns the next
         // valid iterator, hence no increment in this branch.
         nodes.insert(it->second->nodeId);
         it = s_hosts.erase(it);
      }
      else
      {
         ++it;
      }
   }
   RebuildObservedNodes();
   s_lock.unlock();
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   ExecuteQueryOnObject(hdb, pointId, L"DELETE FROM observation_point_hosts WHERE point_id=?");
   DBConnectionPoolReleaseConnection(hdb);
   NotifyObservedNodesChanged(nodes);
}

void DropNodeObservationRecords(uint32_t nodeId)
{
   // Zero marks a record without a node, so it can't be used to name a node to unlink.
   if (nodeId == 0)
      return;
   int count = 0;
   s_lock.writeLock();
   for (auto &entry : s_hosts)
      if (entry.second->nodeId == nodeId)
      {
         // The record survives without its node, and a later matching run can link it again.
         entry.second->nodeId = 0;
         count++;
      }
   if (count > 0)
      RebuildObservedNodes();
   s_lock.unlock();
   if (count == 0)
      return;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   ExecuteQueryOnObject(hdb, nodeId, L"UPDATE observation_point_hosts SET node_id=0 WHERE node_id=?");
   DBConnectionPoolReleaseConnection(hdb);
   ovlog_debug_tag(TRAFFIC_OBSERVER_TAG, 5, L"DropNodeObservationRecords: %d host records unlinked from node [%u]", count, nodeId);
}

void AgeOutObservationPointHosts(db_handle_t *hdb, time_t now)
{
   int32_t retention = ConfigReadInt(L"TrafficObserver.HostRetentionTime", 7);
   // A retention below one day turns ageing off, in memory and in the database.
   if (retention < 1)
      return;
   // With the default of 7 days and now at 1700000000, the cutoff is 1700000000 - 604800 =
   // 1699395200. The query and the loop below compare with the same value, and a host last seen
   // exactly then is kept.
   uint32_t cutoff = static_cast<uint32_t>(now - static_cast<time_t>(retention) * 86400);
   db_statement_t *statement = DBPrepare(hdb, L"DELETE FROM observation_point_hosts WHERE last_seen<?");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, cutoff);
      DBExecute(statement);
      DBFreeStatement(statement);
   }
   std::set<uint32_t> nodes;
   int count = 0;
   s_lock.writeLock();
   for (auto it = s_hosts.begin(); it != s_hosts.end();)
   {
      if (it->second->lastSeen < static_cast<time_t>(cutoff))
      {
         nodes.insert(it->second->nodeId);
         it = s_hosts.erase(it);
         count++;
      }
      else
      {
         ++it;
      }
   }
   if (count > 0)
      RebuildObservedNodes();
   s_lock.unlock();
   if (count == 0)
      return;
   NotifyObservedNodesChanged(nodes);
   ovlog_debug_tag(TRAFFIC_OBSERVER_TAG, 4, L"Aged out %d observation point host record(s)", count);
}

bool GetObservationPointHost(uint32_t pointId, const char *hostKey, ObservationPointHostRecord *record)
{
   s_lock.readLock();
   // The key must be given as stored, at most 127 bytes. If nothing is found, the output record is
   // left unchanged.
   auto it = s_hosts.find(HostRecordKey(pointId, hostKey));
   bool found = (it != s_hosts.end());
   if (found)
      *record = *it->second;
   s_lock.unlock();
   return found;
}

// Copies of the records the filter takes, under the read lock.
static std::vector<ObservationPointHostRecord> CopyHostRecords(const std::function<bool(const ObservationPointHostRecord &)> &filter)
{
   std::vector<ObservationPointHostRecord> records;
   s_lock.readLock();
   // The filter runs with the lock held, so it must not call anything that takes s_lock.
   for (const auto &entry : s_hosts)
      if (filter(*entry.second))
         records.push_back(*entry.second);
   s_lock.unlock();
   return records;
}

std::vector<ObservationPointHostRecord> GetObservationPointHostsForNode(uint32_t nodeId)
{
   // Node id 0 selects the records without a node.
   return CopyHostRecords([nodeId](const ObservationPointHostRecord &r) { return r.nodeId == nodeId; });
}

std::vector<ObservationPointHostRecord> GetObservationPointMatchedHosts(uint32_t pointId)
{
   return CopyHostRecords([pointId](const ObservationPointHostRecord &r) { return (r.pointId == pointId) && (r.nodeId != 0); });
}

void GetObservationPointIdsForNode(uint32_t nodeId, IntegerArray<uint32_t> *ids)
{
   std::set<uint32_t> points;
   // Works on the copies, so the lock is already released while ids is filled. The set lets a
   // point through once, even when several of its hosts belong to the node; ids already in the
   // caller's array are not checked.
   for (const ObservationPointHostRecord &record : GetObservationPointHostsForNode(nodeId))
      if (points.insert(record.pointId).second)
         ids->add(record.pointId);
}

bool IsNodeObserved(uint32_t nodeId)
{
   s_lock.readLock();
   bool observed = (s_observedNodes.count(nodeId) != 0);
   s_lock.unlock();
   return observed;
}

void NotifyObservedNodesChanged(const std::set<uint32_t> &nodeIds)
{
   for (uint32_t nodeId : nodeIds)
   {
      // The sets passed in may contain 0 from unmatched records, and a node may be gone by now;
      // both are skipped.
      std::shared_ptr<NetObj> node = (nodeId != 0) ? FindObjectById(nodeId, OBJECT_NODE) : nullptr;
      if (node != nullptr)
         node->setModified(0);
   }
}

// Hosts seen by traffic observation points, matched to the nodes they are
// by address within the point's zone, and the metrics and tables the
// points' traffic connectors give about a matched host.
//
// The records live in one process-wide table keyed "<point id>:<host key>"
// with the set of node ids they name, guarded by a writer-preferring lock
// that is never held across a connector call, a database write or a node
// notification; observation_point_hosts holds them across restarts. Only
// matched hosts get a record; a record whose node goes keeps node 0 until
// it ages out ("TrafficObserver.HostRetentionTime" days, 7 by default; 0
// or less keeps records for ever).
//
// Thread-safety: any thread.
#pragma once

#include "ovcore-datacoll-error.h"

#include <ovarray.h>
#include <ovinetaddr.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <set>
#include <vector>

class NetObj;
class ObservationPoint;
class Table;
struct db_handle_t;

// One host seen at one point.
struct ObservationPointHostRecord
{
   uint32_t pointId = 0;
   char hostKey[128] = {}; // UTF-8, the analyser's key
   InetAddress ipAddress;
   int32_t vlan = 0;
   uint32_t nodeId = 0; // 0: matched to no node
   time_t firstSeen = 0;
   time_t lastSeen = 0;
};

// Asks the point's connector for the hosts it sees now and matches them to
// nodes; the point's rows are rewritten and nodes that gained or lost the
// point are told.
void MatchObservationPointHosts(ObservationPoint *point);
// Forgets every record of the point.
void DeleteObservationPointHosts(uint32_t pointId);
// Deletes host records not seen for "TrafficObserver.HostRetentionTime" days.
void AgeOutObservationPointHosts(db_handle_t *hdb, time_t now);
// Unlinks the host records of a node being deleted.
void DropNodeObservationRecords(uint32_t nodeId);

// A copy of the record of that host at that point; false when none.
bool GetObservationPointHost(uint32_t pointId, const char *hostKey, ObservationPointHostRecord *record);
std::vector<ObservationPointHostRecord> GetObservationPointHostsForNode(uint32_t nodeId);
// The point's records that have a node.
std::vector<ObservationPointHostRecord> GetObservationPointMatchedHosts(uint32_t pointId);
// Appends, once each, the ids of the observation points that have a host
// record matched to the node.
void GetObservationPointIdsForNode(uint32_t nodeId, IntegerArray<uint32_t> *ids);
bool IsNodeObserved(uint32_t nodeId);
// Tells clients that these nodes changed, so that they read their
// observation points again.
void NotifyObservedNodesChanged(const std::set<uint32_t> &nodeIds);

// The item's first argument names "<observation point id>:<host key>" (the
// key may hold colons); the host's record must be matched to the node. The
// connector is asked for the item name without "Host.". NOT_SUPPORTED when
// anything is missing.
DataCollectionError GetObservationPointHostMetric(NetObj *node, const wchar_t *name, wchar_t *buffer, size_t size);
DataCollectionError GetObservationPointHostTable(NetObj *node, const wchar_t *name, std::shared_ptr<Table> *table);

// The hosts the point's connector sees now, with the node of each that the
// user may read; a client result code (RCC_INCOMPATIBLE_OPERATION without a
// connector that lists hosts, RCC_COMM_FAILURE when it gives no list).
uint32_t GetObservationPointActiveHosts(const ObservationPoint &point, uint32_t userId, std::shared_ptr<Table> *table);

// The observation points that see the node, one row per matched record;
// always DCE_SUCCESS.
DataCollectionError GetNodeObservationPointsTable(NetObj *node, std::shared_ptr<Table> *table);

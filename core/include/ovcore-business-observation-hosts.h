// Hosts seen by traffic observation points, and the metrics their traffic
// connectors give about a host. Until traffic observation is built there
// are no host records to age out and no observation point answers a metric.
//
// Thread-safety: any thread, one connection per caller.
#pragma once

#include "ovcore-datacoll-error.h"

#include <ovarray.h>

#include <cstdint>
#include <ctime>
#include <memory>

class Node;
class ObservationPoint;
class Table;
struct db_handle_t;

// Deletes host records not seen for "TrafficObserver.HostRetentionTime" days.
void AgeOutObservationPointHosts(db_handle_t *hdb, time_t now);
// Unlinks the host records of a node being deleted.
void DropNodeObservationRecords(uint32_t nodeId);

// The metric's first argument names "<observation point id>:<host address>";
// the node must be that host. NOT_SUPPORTED when anything is missing.
DataCollectionError GetObservationPointHostMetric(Node *node, const wchar_t *name, wchar_t *buffer, size_t size);
DataCollectionError GetObservationPointHostTable(Node *node, const wchar_t *name, std::shared_ptr<Table> *table);

// Appends, once each, the ids of the observation points that have a host
// record matched to the node.
void GetObservationPointIdsForNode(uint32_t nodeId, IntegerArray<uint32_t> *ids);

// The point's active hosts as a new table (columns HOST_KEY, NAME,
// IP_ADDRESS, VLAN, MAC_ADDRESS, FLAGS) that the user may see; a client
// result code. Until host records are kept the table has no rows.
uint32_t GetObservationPointActiveHosts(const ObservationPoint &point, uint32_t userId, std::shared_ptr<Table> *table);

// The observation points that see the node; NOT_SUPPORTED until traffic
// observation is built.
DataCollectionError GetNodeObservationPointsTable(Node *node, std::shared_ptr<Table> *table);

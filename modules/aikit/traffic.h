// The "traffic-analysis" skill: what outside traffic analysers see, read
// through the core's traffic observers, observation points and host
// records and handed to the model as JSON. The handlers keep no state; each
// holds shared references to the objects it reads for the call and works on
// copies of the host records. Every function here only reads.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Node;
class ObservationPoint;
class Table;
struct ObservationPointHostRecord;

// Observers, points and counters.
std::string F_GetTrafficObservers(json_t *arguments, uint32_t userId);
std::string F_GetObservationPoints(json_t *arguments, uint32_t userId);
std::string F_GetObservationPointStatistics(json_t *arguments, uint32_t userId);
std::string F_GetNodeTrafficContext(json_t *arguments, uint32_t userId);

// Traffic tables, ranked and bounded.
std::string F_GetObservationPointTopTalkers(json_t *arguments, uint32_t userId);
std::string F_GetObservationPointL7Breakdown(json_t *arguments, uint32_t userId);
std::string F_GetObservationPointDSCPBreakdown(json_t *arguments, uint32_t userId);
std::string F_GetNodeTrafficPeers(json_t *arguments, uint32_t userId);
std::string F_GetNodeTrafficL7Breakdown(json_t *arguments, uint32_t userId);
std::string F_GetObservationPointActiveHosts(json_t *arguments, uint32_t userId);

// The point "point" names and the user may read; none, with *error set to
// the refusal, otherwise.
std::shared_ptr<ObservationPoint> ResolveObservationPointArgument(json_t *arguments, uint32_t userId, std::string *error);
// The same for the node "object" names.
std::shared_ptr<Node> ResolveNodeArgument(json_t *arguments, uint32_t userId, std::string *error);

// New JSON objects for the caller.
json_t *DescribeObservationPoint(const ObservationPoint &point);
json_t *DescribeHostRecord(const ObservationPointHostRecord &record);
// The current time as ISO 8601 text; null when the clock reads 0.
json_t *TrafficAsOf();

// The "limit" argument: rows per table, 50 unless it gives 1 to 999, 1000
// for anything larger.
int ReadTrafficLimit(json_t *arguments);
// Called with the table, the row's index in it and the row's new object.
using TrafficRowCallback = std::function<void(const Table &table, int row, json_t *entry)>;
// {"entries": the first limit rows as objects keyed by column name, the
// rows with the largest sums of numeric cells first when ranked (a stable
// order otherwise), "total_available": the row count, "truncated"}.
json_t *TableToJsonEntries(const Table &table, int limit, bool rank, const TrafficRowCallback &callback);

// What a connector's result code means to the model.
const char *TrafficResultText(uint32_t result);

// The name under which the core asks a point's connector about the record's
// host: the base name with "(<point id>:<host key>)". False when the host
// key holds a character that would end or split that argument, so that the
// request would name another host or another metric.
bool HostRequestName(const char *baseName, const ObservationPointHostRecord &record, std::wstring *name);
// Why such a host was not asked about.
extern const char TRAFFIC_UNUSABLE_HOST_KEY[];

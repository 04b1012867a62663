// The metric catalog: per node, every metric name the metrics receiver has
// seen, its kind and the attribute keys of its data points, each with the
// time it was last seen. A housekeeper on the main pool forgets what has
// not been seen for "OTLP.MetricCatalogRetention" seconds, every 300 s.
// Clients read it through command 530 and GET
// "v1/objects/:object-id/otlp-metrics".
//
// Thread-safety: all functions from any thread; one mutex guards the
// catalog for each whole pass.
#pragma once

#include "otlp-codec.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class ClientSession;
class OVCPMessage;

enum class CatalogKind : int16_t
{
   Gauge = 0,
   Sum = 1,
   Histogram = 2
};

struct CatalogMetric
{
   int16_t kind = 0;
   time_t lastSeen = 0;
   std::map<std::string, time_t> attributeKeys; // ordered by byte value
};
using CatalogNode = std::map<std::string, CatalogMetric>; // by metric name, in byte order

// Base of the field ids of command 530's metric records.
constexpr uint32_t OTLP_METRICS_BASE_FIELD_ID = 0x64000000;

void UpdateMetricCatalog(uint32_t nodeId, const std::string &metricName, CatalogKind kind, const AttributeMap &attributes);
void InitMetricCatalog();
void ShutdownMetricCatalog();
using ForgottenMetrics = std::vector<std::pair<uint32_t, std::string>>; // node id, metric name
// One housekeeper pass at the module clock's time, without rescheduling;
// hands the metrics it forgot to the observer (set at start-up) after the
// catalog mutex is released, on every pass.
void EvictStaleCatalogEntries();
void SetCatalogEvictionObserver(std::function<void(const ForgottenMetrics &)> observer);
// Calls reader under the catalog mutex with the node's metrics, or null
// when the catalog has none of the node.
void ReadCatalogNode(uint32_t nodeId, const std::function<void(const CatalogNode *)> &reader);
const char *CatalogKindName(int16_t kind);

int ProcessOtlpClientCommand(uint16_t command, OVCPMessage *request, ClientSession *session);
int GetObjectOtlpMetrics(Context *context);

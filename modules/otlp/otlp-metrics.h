// The metrics receiver of POST "otlp-backend/v1/metrics": gauges and
// non-monotonic sums fed as they are, monotonic sums as per-second rates,
// histogram buckets, count, sum, minimum and maximum as values told apart
// by the attribute "otel.bucket".
//
// Counter state: the last value and time of each cumulative series, keyed
// by node, metric, item and the series' sorted attribute set, so that two
// series of one counter feeding one item keep apart. The state of an item
// that is gone, of a metric the catalog forgot, or of a series that sent
// nothing for the catalog's retention, is dropped.
//
// Thread-safety: any thread; the counter state mutex is never held while a
// value is fed to an item.
#pragma once

#include "otlp-codec.h"
#include "opentelemetry/proto/collector/metrics/v1/metrics_service.pb.h"

#include <ovstring.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Context;
class DCObject;
class Node;

namespace otlp_metrics = opentelemetry::proto::metrics::v1;
namespace otlp_collector = opentelemetry::proto::collector::metrics::v1;

int HandleOtlpMetrics(Context *context);
// Everything of the route but the body's parse and the answer's encoding;
// the response carries the partial success.
void ProcessOtlpMetricsRequest(const otlp_collector::ExportMetricsServiceRequest &request, uint32_t userId, const wchar_t *loginName,
                               otlp_collector::ExportMetricsServiceResponse *response);

std::shared_ptr<DCObject> FindOTLPDci(const std::shared_ptr<Node> &node, const std::string &metricName, const AttributeMap &attributes);
// At most 63 characters: integers without decimals, other values with 15
// significant digits and no trailing zeros.
String FormatMetricValue(double value);

// False when there is no rate yet: the series' first point, or a point not
// later than the last one; either way the point becomes the reference.
bool UpdateCounterState(uint32_t nodeId, const std::string &metricName, uint32_t dciId, const AttributeMap &attributes, double value,
                        uint64_t timeNs, double *rate);
void ClearCounterStates();
// Drops the state of the metrics the catalog forgot, of series silent for
// "OTLP.MetricCatalogRetention" seconds and of items or nodes that no
// longer exist.
void PruneCounterStates(const std::vector<std::pair<uint32_t, std::string>> &forgottenMetrics);
size_t GetCounterStateCount();

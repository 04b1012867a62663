// The samples of the OTLP benchmark, one batch at a time: every node's
// resource with a gauge point for each of its metrics (10,000 points over
// 10,000 series), as an OTLP request in protobuf or JSON, and the same
// samples as the peer's native import lines.
#pragma once

#include "opentelemetry/proto/collector/metrics/v1/metrics_service.pb.h"

#include <cstdint>
#include <string>

constexpr int BENCH_BATCH_POINTS = 100 * 100;

opentelemetry::proto::collector::metrics::v1::ExportMetricsServiceRequest MetricsRequest(uint64_t timeNs, int seed);
std::string MetricsBody(bool json, uint64_t timeNs, int seed);
// One JSON line per series for /api/v1/import.
std::string ImportBody(uint64_t timeNs, int seed);

// The samples of the OTLP benchmark, one request at a time: 1,000 gauge
// points of one node's resource, either one point for each of its 1,000
// plain items or 1,000 series of one metric that the prototype node makes
// an item for each; and the same plain samples as Prometheus' remote write
// (a snappy-compressed WriteRequest).
#pragma once

#include <cstdint>
#include <string>

constexpr int BENCH_PLAIN_NODES = 8;
constexpr int BENCH_POINTS = 1000;
constexpr const char *BENCH_SERIES_METRIC = "bench.series";
constexpr const char *BENCH_METRIC_PREFIX = "bench.metric."; // and the number

std::string BenchNodeName(int node); // node BENCH_PLAIN_NODES is the prototype's
std::string BenchMetricName(int metric);

// OTLP/HTTP protobuf bodies; the value changes with the round. A plain
// body holds a point for each of the node's first points metrics.
std::string PlainPointsBody(int node, uint64_t timeNs, int round, int points = BENCH_POINTS);
std::string SeriesPointsBody(uint64_t timeNs, int round);
std::string RemoteWriteBody(int node, int64_t timeMs, int round);

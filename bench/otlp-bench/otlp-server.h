// The server side of the OTLP benchmark: the core on a SQLite file made by
// the creation scripts with its database writers running, the web API with
// the otlp module started in this process, a user who may push to the
// benchmark's nodes, the nodes (each matched by its "host.name") with their
// OTLP items, and a storage driver that counts every value the core hands
// on after an item took it: the figure of the benchmark.
#pragma once

#include <cstdint>
#include <string>

// One resource per node and one gauge item per metric of it.
constexpr int BENCH_NODES = 100;
constexpr int BENCH_METRICS_PER_NODE = 100;

struct OtlpServer
{
   uint16_t port = 0;
   uint32_t userId = 0;
   std::string token;
};

// False when something of it cannot be had (reported).
bool StartOtlpServer(OtlpServer *server);
// The values that items took since the start.
uint64_t CountedValues();
void StopOtlpServer();

std::string BenchNodeName(int node);
std::string BenchMetricName(int metric);

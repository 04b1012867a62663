// The alarm manager's benchmarks on PostgreSQL (ORVANE_BENCH_PG_ENV as in
// bench-databases.h, else a server of the bench's own): the server core's
// alarm manager with its writer on a schema made by the creation scripts,
// and the peers that run beside it in the same command.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AlarmBenchOptions
{
   int keys = 1000;
   int seconds = 60;
   // Event processing workers, each taking its own share of the keys.
   int workers = 4;
   // The nodes the alarms are raised on, keys spread over them in turn.
   int nodes = 100;
};

// Connection pool, configuration, thread pool, the background SQL writer
// and the alarm manager with its threads; false when PostgreSQL cannot be had.
bool StartAlarmBenchServer();
void StopAlarmBenchServer();

// Nodes put into the object indexes, as alarms are only raised on objects
// that exist; their IDs.
std::vector<uint32_t> CreateAlarmBenchNodes(int count);

// The first line a peer command prints, or empty.
std::string RunPeerCommand(const std::string &command);
// The number after "name=" in a peer's line; -1 when it is not there.
double PeerFigure(const std::string &line, const std::string &name);

// AL-1: events of the keys raise and update alarms at offered rates, beside
// the alertmanager fed the same stream.
void RunAlarmUpdateBench(const AlarmBenchOptions &options);

// AL-2: a key pattern resolution over 100 000 active alarms beside a plain
// scan of their keys, and its effect on alarm updates running meanwhile.
void RunAlarmPatternBench();

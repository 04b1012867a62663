// The peers of the web API benchmark: Prometheus on the same series as the
// server side (the 100,000 names, the history item, the last values),
// backfilled with promtool from an OpenMetrics file, and the pushgateway;
// both on 127.0.0.1 at ports they choose and report, with their data in a
// temporary folder that goes with them.
#pragma once

#include "peer-process.h"

#include <cstdint>

struct PrometheusPeers
{
   TemporaryFolder folder{"restapi-bench-peers"};
   PeerProcess prometheus;
   PeerProcess pushgateway;
};

// False when a peer cannot be had (reported).
bool StartPrometheusPeers(PrometheusPeers *peers, int64_t historyEnd);

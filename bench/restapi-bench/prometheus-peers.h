// The peer of the web API benchmark: Prometheus on the same points as the
// server side (the 20,000 names, the two history items, the last values),
// backfilled with promtool from an OpenMetrics file, on 127.0.0.1 at a port
// it chooses and reports, with its data in a temporary folder that goes
// with it.
#pragma once

#include "peer-process.h"

#include <cstdint>

struct PrometheusPeer
{
   TemporaryFolder folder{"restapi-bench-peer"};
   PeerProcess prometheus;
};

// False when the peer cannot be had (reported).
bool StartPrometheusPeer(PrometheusPeer *peer, int64_t historyEnd);

// What the wlanlink fuzz targets whose bridge asks the loopback peer do with
// each input: the peer is set to answer, the target reads through the
// bridge, and the core's output is collected. A target that takes the
// bridges' clock from here (UseFuzzClock) sees it stand still within an
// input and move a minute between inputs: past every cache's freshness, so
// each input reads its own answers, and well within the age after which
// cache entries are dropped, so the caches still see entries age.
#pragma once

#include "../../../libs/base/fuzz/fuzz-http-peer.h"

#include "wlanlink.h"

#include <fuzz-server.h>

#include <ctime>
#include <vector>

inline time_t &FuzzNow()
{
   static time_t now = 1800000000;
   return now;
}

inline void UseFuzzClock()
{
   SetBridgeClock([] { return FuzzNow(); });
}

// read(input) runs for an input that has its first byte.
template <typename Read>
void RunBridgeInput(FuzzHttpPeer &peer, const uint8_t *data, size_t size, size_t operations, const std::vector<int> &statuses, Read read)
{
   FuzzNow() += 60;
   FuzzPeerInput input;
   if (ServeFuzzInput(peer, data, size, operations, statuses, &input))
      read(input);
   CollectFuzzOutput();
}

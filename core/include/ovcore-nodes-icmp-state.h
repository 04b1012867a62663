// A node's ICMP polling: its setting, the additional addresses it pings,
// the statistics kept per target and the consecutive results on the
// primary address against its unreachable-by-ICMP state.
//
// Thread-safety: a member of its node, read and written under the node's
// mutex.
#pragma once

#include "ovcore-comm-icmp-stats.h"

#include <map>
#include <memory>
#include <string>
#include <ovinetaddr.h>

struct NodeIcmpState
{
   // 0 follows the server flag, 1 on, anything else off.
   int polling = 0;
   InetAddressList targets;
   std::map<std::wstring, std::unique_ptr<IcmpStatCollector>> statCollectors;
   int32_t pollCount = 0;
};

// The kinds of poll the poll manager runs and the poller registry counts.
#pragma once

enum class PollType : int
{
   STATUS = 0,
   CONFIGURATION = 1,
   INSTANCE_DISCOVERY = 2,
   ROUTING_TABLE = 3,
   DISCOVERY = 4,
   TOPOLOGY = 5,
   ICMP = 6,
   AUTOBIND = 7,
   MAP_UPDATE = 8
};

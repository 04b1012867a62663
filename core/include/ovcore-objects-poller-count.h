// Poll types of the poll manager, and the count of active pollers by type.
//
// Thread-safety: any thread; the poller registry is read under its mutex.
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

int GetPollerCount(PollType type);
// Active pollers of every type.
int GetPollerCount();

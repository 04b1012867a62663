// The recording of the connection history: each topology poll of a switch
// stores in connection_history what changed between its last two
// forwarding-table snapshots, where MAC addresses appeared, left or moved,
// and posts it as events.
//
// Thread-safety: runs on the poll's thread of one switch, with a pooled
// connection of its own; two switches may record at once, neither seeing
// what the other records at that moment.
#pragma once

#include <ovmacaddr.h>

#include <cstdint>
#include <memory>

class ForwardingDatabase;

#define CONNECTION_HISTORY_CONNECT 0
#define CONNECTION_HISTORY_DISCONNECT 1
#define CONNECTION_HISTORY_MOVE 2

struct ConnectionHistoryChange
{
   MacAddress macAddr;
   int32_t eventType;
   uint32_t ifIndex; // the port now, or the port left
   uint16_t vlanId;
   uint32_t oldIfIndex; // a move on the same switch
   uint16_t oldVlanId;
   uint32_t oldSwitchId; // a move from another switch
   uint32_t oldInterfaceId;
};

// Only ports with a single learned address take part, so addresses behind
// uplinks are never tracked. Records nothing on a switch's first poll (no
// previous snapshot) or while "ConnectionHistory.EnableCollection" is off;
// posts SYS_MAC_CONNECTED, SYS_MAC_DISCONNECTED and SYS_MAC_MOVED.
void UpdateConnectionHistory(uint32_t switchId, const std::shared_ptr<ForwardingDatabase> &newFdb,
                             const std::shared_ptr<ForwardingDatabase> &prevFdb);

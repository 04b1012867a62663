// Where a hardware address is connected in the network: the switch port,
// peer interface or access point radio that serves it, and how sure that
// is. Built in the nodes layer (node-connection-point.cpp), which sees the
// nodes' forwarding tables and wireless stations.
//
// Thread-safety: any thread; reads the nodes' immutable topology snapshots.
#pragma once

#include <ovmacaddr.h>

#include <memory>

class Interface;

// How a connection point was found; NOT_FOUND and UNKNOWN are names only,
// never reported by the search itself.
#define CP_TYPE_INDIRECT 0  // a port where more addresses are learned (best candidate)
#define CP_TYPE_DIRECT 1    // the port's only address, or a link-layer peer
#define CP_TYPE_WIRELESS 2  // a station of an access point
#define CP_TYPE_UNKNOWN 3
#define CP_TYPE_NOT_FOUND 4

// The interface where the address is connected, or none; *type receives
// the kind of connection (CP_TYPE_INDIRECT when nothing is found).
std::shared_ptr<Interface> FindInterfaceConnectionPoint(const MacAddress &macAddress, int *type);

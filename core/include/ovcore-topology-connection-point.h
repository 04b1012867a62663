// Where a hardware address is connected in the network: the switch port,
// peer interface or access point that sees it.
//
// Thread-safety: any thread.
#pragma once

#include "ovcore-objects-netobj.h"

#include <ovmacaddr.h>

#include <memory>

// How a connection point was found.
#define CP_TYPE_INDIRECT 0
#define CP_TYPE_DIRECT 1
#define CP_TYPE_WIRELESS 2
#define CP_TYPE_UNKNOWN 3

// The interface or access point where the address is connected, with the
// kind of connection in *type; none when the address is not seen anywhere.
// No forwarding databases are read yet, so no address is ever found.
std::shared_ptr<NetObj> FindInterfaceConnectionPoint(const MacAddress &macAddress, int *type);

// What a router's OSPF-MIB told of its OSPF role: its router id, the areas
// it takes part in and its neighbours, as a node keeps them between
// configuration polls. Identifiers and addresses are IPv4 values in host
// byte order.
//
// Thread-safety: none of its own; a node reads and writes its copy under
// the node's mutex.
#pragma once

#include <cstdint>
#include <vector>
#include <ovinetaddr.h>

// An OSPF area the router takes part in; only the identifier is stored.
struct OSPFArea
{
   uint32_t areaId;
   uint32_t lsaCount;
   uint32_t areaBorderRouterCount;
   uint32_t asBorderRouterCount;
};

// An OSPF neighbour of the router. The interface object is resolved from
// the ifIndex after the load (0 until then, and for virtual neighbours).
struct OSPFNeighbor
{
   InetAddress ipAddress;
   uint32_t routerId;
   uint32_t nodeId;
   uint32_t ifIndex;
   uint32_t ifObject;
   uint32_t areaId;
   bool isVirtual;
   int16_t state;
};

struct OspfRouterData
{
   uint32_t routerId = 0;
   std::vector<OSPFArea> areas;
   std::vector<OSPFNeighbor> neighbors;
};

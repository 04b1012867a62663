// The VRRP virtual routers of a device, as its VRRP-MIB describes them.
//
// Thread-safety: a list is built once and then only read.
#pragma once

#include <ovinetaddr.h>
#include <ovmacaddr.h>

#include <cstdint>
#include <memory>
#include <vector>

// vrrpOperState master: the router answers for the virtual addresses.
#define VRRP_STATE_MASTER 3

class SNMP_Transport;

struct VrrpRouter
{
   // A router with no virtual addresses yet.
   VrrpRouter(uint32_t id, uint32_t ifIndex, int state, const MacAddress &virtualMacAddress)
       : id(id), ifIndex(ifIndex), state(state), virtualMacAddress(virtualMacAddress)
   {
   }

   // Appends the active rows of the router's associated address table;
   // false when the walk fails.
   bool readVirtualIP(SNMP_Transport *transport);

   uint32_t id;
   uint32_t ifIndex;
   int state;
   MacAddress virtualMacAddress;
   std::vector<InetAddress> virtualAddresses; // IPv4
};

struct VrrpInfo
{
   int32_t version = 0; // vrrpNodeVersion
   std::vector<VrrpRouter> routers;
};

// The agent's virtual routers; null when it has no VRRP-MIB or its router
// table cannot be walked.
std::shared_ptr<VrrpInfo> ReadVRRPInfo(SNMP_Transport *transport);

// The VRRP virtual routers a node takes part in, as its topology poll reads
// them from the device.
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

struct VrrpRouter
{
   uint32_t id;
   uint32_t ifIndex;
   int state;
   MacAddress virtualMacAddress;
   std::vector<InetAddress> virtualAddresses; // IPv4
};

using VrrpInfo = std::vector<VrrpRouter>;

class Node;

// The node's virtual routers read from the device; none, as no driver
// reads VRRP yet.
std::shared_ptr<VrrpInfo> GetVRRPInfo(Node *node);

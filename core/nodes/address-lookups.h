// The lookups by address that reach nodes, and the address index moves,
// which InstallNodeAddressLookups hands to the object model
// (ovcore-objects-address-lookups.h); callers use the object model's
// functions of the same names.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>
#include <memory>

class Interface;
class Node;

namespace NodeLookups
{
std::shared_ptr<Node> FindNodeByIP(int32_t zoneUIN, const InetAddress &address);
uint32_t FindNodeIdByIP(int32_t zoneUIN, const InetAddress &address);
std::shared_ptr<Interface> FindInterfaceByIP(int32_t zoneUIN, const InetAddress &address);
void UpdateInterfaceIndex(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<Interface> &iface);
void UpdateNodeIndex(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<Node> &node);
} // namespace NodeLookups

// The lookups by address that the zones, interfaces, subnets, clusters and
// access points answer, which InstallClassAddressLookups hands to the object
// model (ovcore-objects-address-lookups.h); callers use the object model's
// functions of the same names.
#pragma once

#include <ovinetaddr.h>
#include <ovmacaddr.h>

#include <cstdint>
#include <memory>

class AccessPoint;
class Interface;
class Node;
class Subnet;
class Zone;

namespace ClassLookups
{
std::shared_ptr<Zone> FindZoneByUIN(int32_t uin);
std::shared_ptr<Zone> FindZoneByProxyId(uint32_t nodeId);
std::shared_ptr<Subnet> FindSubnetByIP(int32_t zoneUIN, const InetAddress &address);
std::shared_ptr<Subnet> FindSubnetForNode(int32_t zoneUIN, const InetAddress &address);
std::shared_ptr<Interface> FindInterfaceByMAC(const MacAddress &mac);
std::shared_ptr<Node> FindNodeByMAC(const MacAddress &mac);
std::shared_ptr<AccessPoint> FindAccessPointByMAC(const MacAddress &mac);
bool IsClusterIP(int32_t zoneUIN, const InetAddress &address, uint32_t *clusterId, bool *isVirtual);
} // namespace ClassLookups

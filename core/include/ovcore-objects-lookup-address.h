// Lookups of nodes, interfaces, subnets and zones by network address and
// zone, of interfaces, nodes and access points by hardware address, and the
// cluster address test.
//
// With AF_ENABLE_ZONING set an address is looked up in the zone of the UIN
// given (a UIN that names no zone finds nothing); otherwise in the global
// address indexes, and the UIN plays no part. An address that cannot name
// a node (IsUsableUnicastAddress) finds nothing without touching an index.
//
// Thread-safety: any thread; results are strong references.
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

std::shared_ptr<Zone> FindZoneByUIN(int32_t uin);
// The first zone, in UIN order, that has the node among its proxies.
std::shared_ptr<Zone> FindZoneByProxyId(uint32_t nodeId);

// The node of that primary address or, failing that, the parent node of the
// interface of that address. UIN -1 with zoning on asks every zone in UIN
// order.
std::shared_ptr<Node> FindNodeByIP(int32_t zoneUIN, const InetAddress &address);
// The identifier of what FindNodeByIP finds, 0 for none, for layers that do
// not see the node class.
uint32_t FindNodeIdByIP(int32_t zoneUIN, const InetAddress &address);
// When nothing is found in the zone and allZones is set, every zone.
std::shared_ptr<Node> FindNodeByIP(int32_t zoneUIN, bool allZones, const InetAddress &address);
// The node of the first address of the list that finds one.
std::shared_ptr<Node> FindNodeByIP(int32_t zoneUIN, const InetAddressList *addresses);
std::shared_ptr<Interface> FindInterfaceByIP(int32_t zoneUIN, const InetAddress &address);
// The subnet whose network address is exactly address.
std::shared_ptr<Subnet> FindSubnetByIP(int32_t zoneUIN, const InetAddress &address);
// The most specific subnet that contains address; among equal masks the
// first found.
std::shared_ptr<Subnet> FindSubnetForNode(int32_t zoneUIN, const InetAddress &address);
// Lengthens the mask of subnetAddress (recomputing its network address)
// while a subnet of that exact network address exists in the zone. False
// when the mask reached the full address length without a free network.
bool AdjustSubnetMask(InetAddress &subnetAddress, int32_t zoneUIN);

// Owners of hardware addresses in the MAC address database; a mac pointer
// names 6 bytes.
std::shared_ptr<Node> FindNodeByMAC(const uint8_t *mac);
std::shared_ptr<Node> FindNodeByMAC(const MacAddress &mac);
std::shared_ptr<Interface> FindInterfaceByMAC(const uint8_t *mac);
std::shared_ptr<Interface> FindInterfaceByMAC(const MacAddress &mac);
std::shared_ptr<AccessPoint> FindAccessPointByMAC(const MacAddress &mac);

// True when a live cluster of the zone has the address as a resource
// address (*isVirtual true) or inside a synchronisation network (false);
// the first such cluster's identifier goes to *clusterId. Either output may
// be null.
bool IsClusterIP(int32_t zoneUIN, const InetAddress &address, uint32_t *clusterId, bool *isVirtual);

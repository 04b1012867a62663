// The lookups by address of ovcore-objects-lookup-address.h and the address
// index moves of ovcore-objects-insert.h need the classes of zones,
// interfaces, subnets, clusters and nodes, which live in layers above the
// object model: those layers install them at start-up, and the object
// model's functions call what they installed.
//
// Thread-safety: installed on the start-up thread before any object exists
// and only read afterwards.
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

// The part of the zones, interfaces, subnets, clusters and access points.
struct ClassAddressLookups
{
   std::shared_ptr<Zone> (*zoneByUIN)(int32_t uin);
   std::shared_ptr<Zone> (*zoneByProxyId)(uint32_t nodeId);
   std::shared_ptr<Subnet> (*subnetByIP)(int32_t zoneUIN, const InetAddress &address);
   std::shared_ptr<Subnet> (*subnetForNode)(int32_t zoneUIN, const InetAddress &address);
   std::shared_ptr<Interface> (*interfaceByMAC)(const MacAddress &mac);
   std::shared_ptr<Node> (*nodeByMAC)(const MacAddress &mac);
   std::shared_ptr<AccessPoint> (*accessPointByMAC)(const MacAddress &mac);
   bool (*isClusterIP)(int32_t zoneUIN, const InetAddress &address, uint32_t *clusterId, bool *isVirtual);
};

// The part of the nodes: the lookups that reach a node through an
// interface's address, and the moves in the address indexes.
struct NodeAddressLookups
{
   std::shared_ptr<Node> (*nodeByIP)(int32_t zoneUIN, const InetAddress &address);
   uint32_t (*nodeIdByIP)(int32_t zoneUIN, const InetAddress &address);
   std::shared_ptr<Interface> (*interfaceByIP)(int32_t zoneUIN, const InetAddress &address);
   void (*updateInterfaceIndex)(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<Interface> &iface);
   void (*updateNodeIndex)(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<Node> &node);
};

void SetClassAddressLookups(const ClassAddressLookups &lookups);
void SetNodeAddressLookups(const NodeAddressLookups &lookups);

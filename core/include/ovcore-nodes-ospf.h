// A router's OSPF areas, interfaces, neighbours and virtual neighbours as
// its OSPF-MIB reports them (ospfAreaTable, ospfIfTable, ospfNbrTable,
// ospfVirtNbrTable), read over SNMP, and the map of routers their neighbour
// lists join.
//
// Thread-safety: any thread; each call reads the node over its own transport.
#pragma once

#include "ovcore-topology-ospf.h"

#include <memory>
#include <vector>

class NetworkMap;
class NetworkMapObjectList;
class Node;
struct OSPFArea;
struct OSPFNeighbor;

// Appends in the device's table order, virtual neighbours after the others.
// False when the node has no SNMP transport or a table cannot be walked,
// the tables read before it then already appended; a cell that a row's GET
// does not bring back stays 0.
bool CollectOSPFInformation(Node *node, std::vector<OSPFArea> *areas, std::vector<OSPFInterface> *interfaces,
                            std::vector<OSPFNeighbor> *neighbors);

// The routers around root joined by the OSPF neighbours their topology
// polls stored, out to the radius (EffectiveTopologyRadius); none when
// root is no OSPF router. The map, when given, only filters the routers.
std::shared_ptr<NetworkMapObjectList> BuildOSPFTopology(const std::shared_ptr<Node> &root, NetworkMap *filterMap, int radius);

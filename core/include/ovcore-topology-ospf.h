// A router's OSPF areas, interfaces, neighbours and virtual neighbours as
// its OSPF-MIB reports them (ospfAreaTable, ospfIfTable, ospfNbrTable,
// ospfVirtNbrTable), and the map of routers their neighbour lists join.
// Identifiers and addresses are IPv4 values in host byte order.
#pragma once

#include <cstdint>
#include <vector>

#include <memory>

class NetworkMap;
class NetworkMapObjectList;
class Node;
struct OSPFArea;
struct OSPFNeighbor;

struct OSPFInterface
{
   uint32_t ifIndex;
   uint32_t areaId;
   int16_t type;
   int16_t state;
   uint32_t designatedRouter;
   uint32_t backupDesignatedRouter;
};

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

// Names of the OSPF-MIB's ospfIfType, ospfIfState and ospfNbrState codes;
// "UNKNOWN" outside them.
const wchar_t *OSPFInterfaceTypeToText(int type);
const wchar_t *OSPFInterfaceStateToText(int state);
const wchar_t *OSPFNeighborStateToText(int state);

// A router's OSPF areas, interfaces and neighbours as its OSPF-MIB reports
// them (ospfAreaTable, ospfIfTable, ospfNbrTable). Virtual links are not
// read yet.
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
};

// In the device's table order. False, with the lists in any state, when
// the node cannot be reached over SNMP or a table cannot be walked.
bool CollectOSPFInformation(Node *node, std::vector<OSPFArea> *areas, std::vector<OSPFInterface> *interfaces,
                            std::vector<OSPFNeighbor> *neighbors);

// The routers around root joined by the OSPF neighbours their topology
// polls stored, out to the radius (EffectiveTopologyRadius); none when
// root is no OSPF router. The map does not filter the routers yet.
std::shared_ptr<NetworkMapObjectList> BuildOSPFTopology(const std::shared_ptr<Node> &root, NetworkMap *filterMap, int radius);

// Names of the OSPF-MIB's ospfIfType, ospfIfState and ospfNbrState codes;
// "UNKNOWN" outside them.
const wchar_t *OSPFInterfaceTypeToText(int type);
const wchar_t *OSPFInterfaceStateToText(int state);
const wchar_t *OSPFNeighborStateToText(int state);

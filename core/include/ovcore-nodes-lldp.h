// A node's LLDP neighbours: its LLDP remote tables read into memory, the
// look-ups that resolve a remote system and port to a node (or access
// point) and interface, and the collection that adds the relations to a
// neighbour list. They run on the topology poll's thread; the list is
// private to the call.
#pragma once

#include "ovcore-topology-lldp.h"

#include <ovsnmp-variable.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

class AccessPoint;
class Interface;
class LinkLayerNeighbors;
class Node;

// Every variable of the remote table entry under its OID text
// (".1.0.8802..."), owned by the map. The chassis ID column's variables
// stand for the rows; the other columns of a row are found from the chassis
// ID variable's instance.
using LLDPRemoteTable = std::map<std::wstring, SNMP_Variable>;

enum class LLDPRemoteColumn
{
   LOCAL_PORT_NUM, // LLDP-MIB only
   CHASSIS_ID_SUBTYPE,
   CHASSIS_ID,
   PORT_ID_SUBTYPE,
   PORT_ID,
   PORT_DESCRIPTION,
   SYSTEM_NAME
};

// LLDP-MIB, or LLDP-V2-MIB when lldpV2; null when the node cannot be
// reached or the table is empty.
std::unique_ptr<LLDPRemoteTable> ReadLLDPRemoteTable(Node *node, bool lldpV2);
bool IsLLDPChassisIdVariable(const std::wstring &oidText, bool lldpV2);
// The column's variable in the row of the chassis ID variable; null when
// the row has none (or the MIB has no such column).
const SNMP_Variable *LLDPRemoteTableColumn(const LLDPRemoteTable &table, const SNMP_Variable &chassisId, bool lldpV2,
                                           LLDPRemoteColumn column);

// Remote tables read at most once per node and MIB during one neighbour
// collection: resolving local ports through the remote side asks for the
// same neighbour's table once per local entry.
class LLDPRemoteTableCache
{
 public:
   const LLDPRemoteTable *get(Node *node, bool lldpV2);

 private:
   std::map<std::pair<uint32_t, bool>, std::unique_ptr<LLDPRemoteTable>> m_tables;
};

// The node an LLDP chassis ID names: by LLDP identifier, then, for MAC
// chassis IDs, by interface MAC, then by system name.
std::shared_ptr<Node> FindRemoteLldpNode(const Node &node, uint32_t subtype, const uint8_t *id, size_t length, const wchar_t *systemName);
std::shared_ptr<AccessPoint> FindRemoteLldpAccessPoint(const Node &node, uint32_t subtype, const uint8_t *id, size_t length,
                                                       const wchar_t *systemName);
// The remote node's interface an LLDP port ID names; null when none.
std::shared_ptr<Interface> FindRemoteInterface(const Node &remoteNode, uint32_t subtype, const uint8_t *id, size_t length);

// The LLDP-MIB (and, for lldpV2Mib nodes, LLDP-V2-MIB) remote table, for
// a node with isLldp.
void AddLLDPNeighbors(Node *node, LinkLayerNeighbors *neighbors);
// The agent's table "LLDP.Neighbors", for a node with hasAgentLldp.
void AddLLDPNeighborsFromAgent(Node *node, LinkLayerNeighbors *neighbors);

// The node's local port table from LLDP-MIB and, for a node with
// lldpV2Mib, LLDP-V2-MIB, one record per port number; null when no walk
// succeeded. The caller owns the array.
ObjectArray<LLDP_LOCAL_PORT_INFO> *GetLLDPLocalPortInfo(const Node &node, SNMP_Transport *transport);

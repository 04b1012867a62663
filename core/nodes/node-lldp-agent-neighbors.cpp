// A node's LLDP neighbours as its agent reports them in the table
// "LLDP.Neighbors": the local port named by index or name, the remote
// system and port resolved as for the LLDP MIBs.
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-datacoll-error.h"
#include "ovcore-nodes-lldp.h"
#include "ovcore-nodes-node.h"
#include "ovcore-topology-neighbors.h"

#include <ovlog.h>
#include <ovtable.h>
#include <ovunicode.h>

#include <algorithm>
#include <memory>
#include <string>

#define LLDP_TAG L"topology.lldp"

namespace
{
struct AgentLLDPColumns
{
   int localIfIndex;
   int localIfName;
   int chassisIdSubtype;
   int chassisId;
   int systemName;
   int portIdSubtype;
   int portId;
   int portDescription; // optional: -1 when the agent does not send it

   explicit AgentLLDPColumns(const Table &table)
       : localIfIndex(table.getColumnIndex(L"LOCAL_IF_INDEX")), localIfName(table.getColumnIndex(L"LOCAL_IF_NAME")),
         chassisIdSubtype(table.getColumnIndex(L"CHASSIS_ID_SUBTYPE")), chassisId(table.getColumnIndex(L"CHASSIS_ID")),
         systemName(table.getColumnIndex(L"SYS_NAME")), portIdSubtype(table.getColumnIndex(L"PORT_ID_SUBTYPE")),
         portId(table.getColumnIndex(L"PORT_ID")), portDescription(table.getColumnIndex(L"PORT_DESCRIPTION"))
   {
   }

   bool complete() const
   {
      return std::min({localIfIndex, localIfName, chassisIdSubtype, chassisId, systemName, portIdSubtype, portId}) >= 0;
   }
};
}

// The agent sends identifiers as text; LLDP compares them as the bytes of
// its UTF-8 form.
static std::string AgentIdBytes(const wchar_t *text, size_t maxLength)
{
   char buffer[511];
   size_t length = wchar_to_utf8((text != nullptr) ? text : L"", -1, buffer, sizeof(buffer));
   return std::string(buffer, std::min(length, maxLength));
}

static const wchar_t *Text(const Table &table, int row, int column)
{
   const wchar_t *text = table.getAsString(row, column, L"");
   return (text != nullptr) ? text : L"";
}

static uint32_t Number(const Table &table, int row, int column)
{
   return static_cast<uint32_t>(wcstoul(Text(table, row, column), nullptr, 0));
}

static std::shared_ptr<Interface> FindAgentLocalInterface(const Node &node, uint32_t ifIndex, const wchar_t *ifName)
{
   std::shared_ptr<Interface> iface;
   if (ifIndex != 0)
      iface = node.findInterfaceByIndex(ifIndex);
   if ((iface == nullptr) && (*ifName != 0))
      iface = node.findInterfaceByName(ifName);
   return iface;
}

static void AddAgentLLDPNeighbor(Node *node, const Table &table, const AgentLLDPColumns &columns, int row, LinkLayerNeighbors *neighbors)
{
   uint32_t localIfIndex = Number(table, row, columns.localIfIndex);
   const wchar_t *localIfName = Text(table, row, columns.localIfName);
   std::shared_ptr<Interface> local = FindAgentLocalInterface(*node, localIfIndex, localIfName);
   if (local == nullptr)
   {
      ovlog_debug_tag(LLDP_TAG, 5, L"AddLLDPNeighborsFromAgent(%ls [%u]): cannot find local interface (ifIndex=%u name=\"%ls\")", node->getName(),
                      node->getId(), localIfIndex, localIfName);
      return;
   }

   uint32_t chassisSubtype = Number(table, row, columns.chassisIdSubtype);
   const wchar_t *chassisText = Text(table, row, columns.chassisId);
   const wchar_t *systemName = Text(table, row, columns.systemName);
   std::string chassisId = AgentIdBytes(chassisText, 256);
   auto chassisBytes = reinterpret_cast<const uint8_t *>(chassisId.data());
   std::shared_ptr<Node> remote = FindRemoteLldpNode(*node, chassisSubtype, chassisBytes, chassisId.size(), systemName);
   if (remote != nullptr)
   {
      std::string portId = AgentIdBytes(Text(table, row, columns.portId), 510);
      std::shared_ptr<Interface> remoteInterface = FindRemoteInterface(*remote, Number(table, row, columns.portIdSubtype),
                                                                       reinterpret_cast<const uint8_t *>(portId.data()), portId.size());
      if ((remoteInterface == nullptr) && (columns.portDescription >= 0))
      {
         const wchar_t *description = Text(table, row, columns.portDescription);
         if (*description != 0)
            remoteInterface = remote->findInterfaceByName(description);
      }
      uint32_t ifRemote = (remoteInterface != nullptr) ? remoteInterface->getIfIndex() : 0;
      neighbors->addConnection({local->getIfIndex(), ifRemote, remote->getId(), true, LL_PROTO_LLDP, false});
      ovlog_debug_tag(LLDP_TAG, 5, L"AddLLDPNeighborsFromAgent(%ls [%u]): added connection: ifLocal=%u objectId=%u (node) ifRemote=%u",
                      node->getName(), node->getId(), local->getIfIndex(), remote->getId(), ifRemote);
      return;
   }

   std::shared_ptr<AccessPoint> accessPoint = FindRemoteLldpAccessPoint(*node, chassisSubtype, chassisBytes, chassisId.size(), systemName);
   if (accessPoint != nullptr)
   {
      neighbors->addConnection({local->getIfIndex(), 1, accessPoint->getId(), true, LL_PROTO_LLDP, false});
      ovlog_debug_tag(LLDP_TAG, 5, L"AddLLDPNeighborsFromAgent(%ls [%u]): added connection: ifLocal=%u objectId=%u (access point)",
                      node->getName(), node->getId(), local->getIfIndex(), accessPoint->getId());
      return;
   }
   ovlog_debug_tag(LLDP_TAG, 5, L"AddLLDPNeighborsFromAgent(%ls [%u]): remote node not found (chassisIdSubtype=%u chassisId=\"%ls\" sysName=\"%ls\")",
                   node->getName(), node->getId(), chassisSubtype, chassisText, systemName);
}

void AddLLDPNeighborsFromAgent(Node *node, LinkLayerNeighbors *neighbors)
{
   if (!(node->getCapabilities() & NC_HAS_AGENT_LLDP))
      return;
   ovlog_debug_tag(LLDP_TAG, 5, L"Collecting LLDP topology information from agent for node %ls [%u]", node->getName(), node->getId());
   std::shared_ptr<Table> table;
   if ((node->getTableFromAgent(L"LLDP.Neighbors", &table) != DCE_SUCCESS) || (table == nullptr))
   {
      ovlog_debug_tag(LLDP_TAG, 5, L"AddLLDPNeighborsFromAgent(%ls [%u]): cannot read LLDP.Neighbors table from agent", node->getName(),
                      node->getId());
      return;
   }
   AgentLLDPColumns columns(*table);
   if (!columns.complete())
   {
      ovlog_debug_tag(LLDP_TAG, 5, L"AddLLDPNeighborsFromAgent(%ls [%u]): LLDP.Neighbors is missing required columns", node->getName(),
                      node->getId());
      return;
   }
   for (int row = 0; row < table->getNumRows(); row++)
      AddAgentLLDPNeighbor(node, *table, columns, row, neighbors);
   ovlog_debug_tag(LLDP_TAG, 5, L"Finished collecting agent LLDP topology information for node %ls [%u]", node->getName(), node->getId());
}

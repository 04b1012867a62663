// A node's interfaces: the list the device reports (agent, the server host
// itself, or SNMP through the device driver) and the interface objects
// below the node.
#include "ovcore-classes-interface.h"
#include "ovcore-comm-device-context.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-node.h"
#include "ovcore-topology-local.h"
#include "node-interface-sync-internal.h"

#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovsrv-agent-connection.h>
#include <ovsrvndd.h>

#include <cwchar>
#include <string>

#define DEBUG_TAG_NODE_IFACE L"node.iface"

// The longest interface name the server keeps.
static const size_t MAX_INTERFACE_NAME = 63;

// ifOperStatus notPresent.
static const uint32_t IF_OPER_STATUS_NOT_PRESENT = 6;

void Node::checkInterfaceNames(InterfaceList *interfaces)
{
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *info = interfaces->get(i);
      info->name[MAX_INTERFACE_NAME] = 0;
      if (info->name[0] == 0)
         swprintf(info->name, MAX_INTERFACE_NAME + 1, L"%u", info->index);
   }
}

bool NodeInterfaceSync::isIfXTableUsed(const Node &node)
{
   uint16_t setting;
   {
      LockGuard guard(node.m_mutex);
      setting = node.m_snmp.useIfXTable;
   }
   if (setting == 0)
      return ConfigReadBoolean(L"Objects.Interfaces.UseIfXTable", true);
   return setting == 1;
}

void NodeInterfaceSync::removeNotPresentInterfaces(Node &node, InterfaceList *interfaces, SNMP_Transport *transport)
{
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *info = interfaces->get(i);
      uint32_t oid[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 8, info->index};
      uint32_t operStatus;
      if ((SnmpGetEx(transport, nullptr, oid, sizeof(oid) / sizeof(oid[0]), &operStatus, sizeof(operStatus), 0) != SNMP_ERR_SUCCESS) ||
          (operStatus != IF_OPER_STATUS_NOT_PRESENT))
         continue;
      node.sendPollerMsg(L"   Interface \"%ls\" (ifIndex = %u) ignored because it is in NOT PRESENT state\r\n", info->name, info->index);
      ovlog_debug_tag(DEBUG_TAG_NODE_IFACE, 6,
                      L"Node::getInterfaceList(node=%ls [%u]): interface \"%ls\" ifIndex=%u ignored because it is in NOT PRESENT state",
                      node.name, node.id, info->name, info->index);
      interfaces->remove(i--);
   }
}

InterfaceList *NodeInterfaceSync::getInterfaceListFromDriver(Node &node)
{
   std::unique_ptr<SNMP_Transport> transport = node.createSnmpTransport();
   if (transport == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG_NODE_IFACE, 6, L"Node::getInterfaceList(node=%ls [%u]): cannot create SNMP transport", node.name, node.id);
      return nullptr;
   }
   bool useIfXTable = isIfXTableUsed(node);
   ovlog_debug_tag(DEBUG_TAG_NODE_IFACE, 6, L"Node::getInterfaceList(node=%ls [%u]): calling driver (useIfXTable=%ls)", node.name, node.id,
                   useIfXTable ? L"true" : L"false");
   NetworkDeviceDriver *driver = node.getDriver();
   if (driver == nullptr)
      return nullptr;
   NodeDeviceContext context(std::static_pointer_cast<Node>(node.self()), transport.get());
   InterfaceList *interfaces = driver->getInterfaces(&context, &node, nullptr, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   if (ConfigReadBoolean(L"Objects.Interfaces.IgnoreIfNotPresent", false))
      removeNotPresentInterfaces(node, interfaces, transport.get());
   if (node.getCapabilities() & NC_IS_BRIDGE)
   {
      std::unique_ptr<StructArray<BridgePort>> ports(driver->getBridgePorts(&context, &node, nullptr));
      for (int i = 0; (ports != nullptr) && (i < ports->size()); i++)
      {
         InterfaceInfo *info = interfaces->findByIfIndex(ports->get(i)->ifIndex);
         if (info != nullptr)
            info->bridgePort = ports->get(i)->portNumber;
      }
   }
   return interfaces;
}

// The node's interfaces as the device reports them now, new for the
// caller; null when they cannot be read. Asked in turn, each only when
// the one before gave nothing: the agent, the server host for the
// management node, then the device driver over SNMP (without the
// entries whose ifOperStatus is notPresent when
// "Objects.Interfaces.IgnoreIfNotPresent" is on, with bridge port
// numbers on a bridge). Names are cut to 63 characters; an empty one
// becomes the ifIndex; the node's VRRP virtual addresses are added.
InterfaceList *Node::getInterfaceList()
{
   uint64_t capabilities = getCapabilities();
   uint32_t flags = getFlags();
   InterfaceList *interfaces = nullptr;
   if ((capabilities & NC_IS_NATIVE_AGENT) && !(flags & NF_DISABLE_AGENT))
   {
      std::shared_ptr<AgentConnectionEx> connection = getAgentConnection();
      if (connection != nullptr)
         interfaces = connection->getInterfaceList();
   }
   if ((interfaces == nullptr) && (capabilities & NC_IS_LOCAL_MGMT))
      interfaces = GetLocalInterfaceList();
   if ((interfaces == nullptr) && (capabilities & NC_IS_SNMP) && !(flags & NF_DISABLE_SNMP))
      interfaces = NodeInterfaceSync::getInterfaceListFromDriver(*this);
   if (interfaces == nullptr)
      return nullptr;
   checkInterfaceNames(interfaces);
   addVrrpInterfaces(interfaces);
   return interfaces;
}

#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-insert.h"

#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrvndd.h>

static std::shared_ptr<Interface> InterfaceFromRecord(const InterfaceInfo &info, uint32_t nodeId, int32_t zoneUIN, bool manuallyCreated)
{
   const wchar_t *name = (info.name[0] != 0) ? info.name : L"unknown";
   auto iface = std::make_shared<Interface>(name, nodeId, zoneUIN);
   iface->setDescription((info.description[0] != 0) ? info.description : name);
   iface->setIfIndex(info.index);
   for (int i = 0; i < info.ipAddrList.size(); i++)
      iface->addIpAddress(info.ipAddrList.get(i));
   iface->setMacAddress(MacAddress(info.macAddr, sizeof(info.macAddr)), false);
   if (info.isPhysicalPort)
      iface->setPhysicalPort(info.location);
   if (info.excludeFromTopology)
      iface->setFlags(iface->getFlags() | IF_EXCLUDE_FROM_TOPOLOGY);
   if (manuallyCreated)
      iface->setFlags(iface->getFlags() | IF_CREATED_MANUALLY);
   return iface;
}

std::shared_ptr<Interface> Node::createNewInterface(InterfaceInfo *info, bool manuallyCreated, bool)
{
   ovlog_debug_tag(
       L"node.iface", 5,
       L"Node::createNewInterface(\"%ls\", ifIndex=%u, ifType=%u, bp=%d, chassis=%u, module=%u, pic=%u, port=%u) called for node %ls [%u]",
       info->name, info->index, info->type, info->bridgePort, info->location.chassis, info->location.module, info->location.pic,
       info->location.port, name, id);
   std::shared_ptr<Interface> iface = InterfaceFromRecord(*info, id, getZoneUIN(), manuallyCreated);
   NetObjInsert(iface, true, false);
   if (!NetObj::linkObjects(self(), iface))
   {
      iface->deleteObject();
      return nullptr;
   }
   if (!m_isUnpublished)
      iface->publish();
   return iface;
}

InterfaceList *Node::getInterfaceList()
{
   if (!(getCapabilities() & NC_IS_NATIVE_AGENT))
      return nullptr;
   InterfaceList *interfaces = nullptr;
   requestFromAgent(
       [&interfaces](AgentConnection &connection)
       {
          interfaces = connection.getInterfaceList();
          return (interfaces != nullptr) ? ERR_SUCCESS : ERR_INTERNAL_ERROR;
       });
   return interfaces;
}

// What a chassis adds to the data collection configuration of an agent
// that serves as its controller node's SNMP proxy: the chassis is reached
// through the controller, so the controller's proxies are its own.
#include "ovcore-classes-chassis.h"
#include "ovcore-datacoll-proxy.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>

void Chassis::collectProxyInfo(ProxyInfo *info)
{
   if (getStatus() == STATUS_UNMANAGED)
      return;
   auto controller = std::static_pointer_cast<Node>(FindObjectById(m_controllerId, OBJECT_NODE));
   if (controller == nullptr)
   {
      ovlog_debug_tag(L"dc.agent.cache", 4, L"Chassis::collectProxyInfo(%ls [%u]): cannot find controller node object with id %u",
                      getName(), getId(), m_controllerId.load());
      return;
   }
   ProxyRoles roles;
   roles.primarySnmpProxy = controller->getEffectiveProxy(ProxyKind::SNMP, ProxySelection::PRIMARY);
   roles.snmp = (info->proxyId == roles.primarySnmpProxy);
   roles.backupSnmp = (info->proxyId == controller->getEffectiveProxy(ProxyKind::SNMP, ProxySelection::BACKUP));
   addProxyItems(info, roles, controller.get());
}

#include "ovcore-classes-chassis.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-proxy.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>

#include <ovtext.h>

Chassis::Chassis(const wchar_t *chassisName, uint32_t controllerId) : DataCollectionTarget(chassisName, 0), m_controllerId(controllerId) {}

uint32_t Chassis::getEffectiveSourceNode(DCObject *item)
{
   return sourceNodeOrCollector(item, m_controllerId);
}

void Chassis::collectProxyInfo(ProxyInfo *info)
{
   if (getStatus() == STATUS_UNMANAGED)
      return;
   auto controller = std::static_pointer_cast<Node>(FindObjectById(m_controllerId, OBJECT_NODE));
   if (controller == nullptr)
   {
      ovlog_debug_tag(L"dc.agent.cache", 4, L"Chassis::collectProxyInfo(%ls [%u]): cannot find controller node object with id %u", getName(),
                      getId(), m_controllerId);
      return;
   }
   ProxyRoles roles;
   roles.primarySnmpProxy = controller->getEffectiveSnmpProxy(ProxySelection::PRIMARY);
   roles.snmp = (info->proxyId == roles.primarySnmpProxy);
   roles.backupSnmp = (info->proxyId == controller->getEffectiveSnmpProxy(ProxySelection::BACKUP));
   addProxyItems(info, roles, controller.get());
}

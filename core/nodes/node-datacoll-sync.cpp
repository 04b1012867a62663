// The data collection configuration a node's agent gets: the items it is to
// collect and cache while the server cannot reach it, for the node itself
// and as proxy for other objects, and for a zone proxy its zone's part.
#include "ovcore-classes-zone.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-proxy.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-kernel-settings.h"

#include <ovcp.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsnmp-security.h>
#include <ovsrvflags.h>

#include <memory>

#define DEBUG_TAG L"dc.agent.cache"

static const wchar_t *BoolText(bool value)
{
   return value ? L"true" : L"false";
}

// Adds the node's SNMP and Modbus items when the receiving agent is its
// SNMP or Modbus proxy, and its agent items that name the agent's node
// as source; the node becomes an SNMP target when SNMP items went.
void Node::collectProxyInfo(ProxyInfo *info)
{
   if ((getStatus() == STATUS_UNMANAGED) || (getState() & DCSF_UNREACHABLE))
      return;
   ProxyRoles roles;
   roles.primarySnmpProxy = getEffectiveProxy(ProxyKind::SNMP, ProxySelection::PRIMARY);
   roles.snmp = (info->proxyId == roles.primarySnmpProxy);
   roles.backupSnmp = (info->proxyId == getEffectiveProxy(ProxyKind::SNMP, ProxySelection::BACKUP));
   roles.primaryModbusProxy = getEffectiveProxy(ProxyKind::MODBUS, ProxySelection::PRIMARY);
   roles.modbus = (info->proxyId == roles.primaryModbusProxy);
   roles.backupModbus = (info->proxyId == getEffectiveProxy(ProxyKind::MODBUS, ProxySelection::BACKUP));
   ovlog_debug_tag(DEBUG_TAG, 5, L"Node::collectProxyInfo(%ls [%u]): proxyId=%u snmp=%ls backup-snmp=%ls modbus=%ls backup-modbus=%ls",
                   getName(), getId(), info->proxyId, BoolText(roles.snmp), BoolText(roles.backupSnmp), BoolText(roles.modbus),
                   BoolText(roles.backupModbus));
   addProxyItems(info, roles, this);
}

// The node's SNMP address and credentials, for the proxy to reach it.
void Node::addAsProxySnmpTarget(ProxyInfo *info) const
{
   OVCPMessage *msg = info->msg;
   uint32_t base = info->nodeInfoFieldId;
   msg->setField(base, getGuid());
   msg->setField(base + 1, getPrimaryIpAddress());
   msg->setField(base + 2, static_cast<int32_t>(getSnmpVersion()));
   msg->setField(base + 3, static_cast<int16_t>(getSnmpPort()));
   std::unique_ptr<SNMP_SecurityContext> context(getSnmpSecurityContext());
   msg->setField(base + 4, static_cast<int16_t>(context->getAuthMethod()));
   msg->setField(base + 5, static_cast<int16_t>(context->getPrivMethod()));
   bool userBased = (context->getSecurityModel() == SNMP_SECURITY_MODEL_USM);
   msg->setFieldFromMBString(base + 6, userBased ? context->getUserName() : context->getCommunity());
   msg->setFieldFromMBString(base + 7, context->getAuthPassword());
   msg->setFieldFromMBString(base + 8, context->getPrivPassword());
   info->nodeInfoFieldId += PROXY_NODE_STRIDE;
   info->nodeInfoCount++;
}

uint32_t Node::fillDataCollectionConfig(OVCPMessage *msg, bool encryptedLink)
{
   msg->setField(VID_EXTENDED_DCI_DATA, static_cast<int16_t>(1));
   ProxyInfo info(getId(), msg, 0);
   if (getStatus() != STATUS_UNMANAGED)
   {
      struct Walk
      {
         Node *node;
         ProxyInfo *info;
      } walk{this, &info};
      enumDCObjects(
          [](const std::shared_ptr<DCObject> &item, uint32_t, void *context)
          {
             auto walk = static_cast<Walk *>(context);
             if ((item->getStatus() != ITEM_STATUS_DISABLED) && (item->getSourceNode() == 0) && item->hasValue() &&
                 (item->getAgentCacheMode() == AGENT_CACHE_ON))
                walk->node->addProxyDataCollectionElement(walk->info, item.get(), 0);
             return true;
          },
          &walk);
      uint32_t localCount = info.count;
      ovlog_debug_tag(DEBUG_TAG, 6, L"Node::syncDataCollectionWithAgent(%ls [%u]): %d local metrics", getName(), getId(), localCount);
      g_idxAccessPointById.forEach(DataCollectionTarget::collectProxyInfoCallback, &info);
      g_idxChassisById.forEach(DataCollectionTarget::collectProxyInfoCallback, &info);
      g_idxNodeById.forEach(DataCollectionTarget::collectProxyInfoCallback, &info);
      ovlog_debug_tag(DEBUG_TAG, 6, L"Node::syncDataCollectionWithAgent(%ls [%u]): %d proxied metrics", getName(), getId(),
                      info.count - localCount);
   }
   msg->setField(VID_NUM_ELEMENTS, info.count);
   msg->setField(VID_NUM_NODES, info.nodeInfoCount);
   if (IsServerFlagSet(AF_ENABLE_ZONING))
   {
      std::shared_ptr<Zone> zone = FindZoneByProxyId(getId());
      if (zone != nullptr)
         zone->fillAgentConfigurationMessage(msg, encryptedLink);
   }
   return info.count;
}

// Sends the agent the items it collects and caches: the node's own,
// then those it collects as proxy for access points, chassis and nodes.
// An agent that does not know the request marks the node
// NodeState::CacheModeNotSupported; an accepted one clears the mark.
// With zoning, a proxy of its zone adds the zone's part.
void Node::syncDataCollectionWithAgent(AgentConnection *connection)
{
   OVCPMessage msg(CMD_DATA_COLLECTION_CONFIG, 0, connection->getProtocolVersion());
   m_agentState.syncItemCount.store(fillDataCollectionConfig(&msg, connection->acquireEncryptionContext() != nullptr));
   std::unique_ptr<OVCPMessage> reply(connection->customRequest(&msg));
   uint32_t rcc = (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : ERR_REQUEST_TIMEOUT;
   if (rcc == ERR_SUCCESS)
      ovlog_debug_tag(DEBUG_TAG, 4, L"Node::syncDataCollectionWithAgent: node %ls [%u] synchronized", getName(), getId());
   else
      ovlog_debug_tag(DEBUG_TAG, 4, L"Node::syncDataCollectionWithAgent: node %ls [%u] not synchronized (%ls)", getName(), getId(),
                      AgentErrorCodeToText(rcc));
   LockGuard guard(m_mutex);
   if (rcc == ERR_SUCCESS)
      m_state &= ~NodeState::CacheModeNotSupported;
   else if ((rcc == ERR_NOT_IMPLEMENTED) || (rcc == ERR_UNKNOWN_COMMAND))
      m_state |= NodeState::CacheModeNotSupported;
}

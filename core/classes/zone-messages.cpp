// A zone in client messages and JSON, and a client's change of its proxy
// list.
#include "ovcore-classes-zone.h"
#include "ovcore-classes-requesting-user.h"
#include "ovcore-objects-lookup.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>

void Zone::fillMessageLockedEssential(OVCPMessage *msg, uint32_t userId)
{
   NetObj::fillMessageLockedEssential(msg, userId);
   msg->setField(VID_ZONE_UIN, m_uin);
}

void Zone::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   NetObj::fillMessageLocked(msg, userId);
   msg->setField(VID_ZONE_UIN, m_uin);
}

void Zone::fillMessageUnlocked(OVCPMessage *msg, uint32_t userId)
{
   NetObj::fillMessageUnlocked(msg, userId);
   IntegerArray<uint32_t> proxies = getAllProxyNodes();
   msg->setFieldFromInt32Array(VID_ZONE_PROXY_LIST, proxies.size(), proxies.getBuffer());
}

// RCC_SUCCESS when the user may make every node of the list that is not a
// proxy yet one: it exists, is a node, and the user may modify it and
// configure its agent.
static uint32_t CheckNewProxies(const Zone &zone, const IntegerArray<uint32_t> &nodeIds, uint32_t userId)
{
   for (int i = 0; i < nodeIds.size(); i++)
   {
      uint32_t nodeId = nodeIds.get(i);
      if (zone.isProxyNode(nodeId))
         continue;
      std::shared_ptr<NetObj> node = FindObjectById(nodeId, OBJECT_NODE);
      if (node == nullptr)
         return RCC_INVALID_OBJECT_ID;
      if (!node->checkAccessRights(userId, ACCESS_MODIFY | ACCESS_CONFIGURE_AGENT))
         return RCC_ACCESS_DENIED;
   }
   return RCC_SUCCESS;
}

uint32_t Zone::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   if (msg.isFieldExist(VID_ZONE_PROXY_LIST))
   {
      uint32_t rcc = CheckNewProxies(*this, ReadInt32Array(msg, VID_ZONE_PROXY_LIST), RequestingUserId(session));
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   return NetObj::modifyFromMessageInternal(msg, session);
}

uint32_t Zone::modifyFromMessageInternalStage2(const OVCPMessage &msg, ClientSession *session)
{
   if (msg.isFieldExist(VID_ZONE_PROXY_LIST))
      setProxyList(ReadInt32Array(msg, VID_ZONE_PROXY_LIST));
   return NetObj::modifyFromMessageInternalStage2(msg, session);
}

json_t *Zone::toJson(uint32_t flags)
{
   json_t *json = NetObj::toJson(flags);
   json_object_set_new(json, "uin", json_integer(getUIN()));
   json_t *proxies = json_array();
   IntegerArray<uint32_t> nodeIds = getAllProxyNodes();
   for (int i = 0; i < nodeIds.size(); i++)
   {
      json_t *proxy = json_object();
      json_object_set_new(proxy, "nodeId", json_integer(nodeIds.get(i)));
      json_array_append_new(proxies, proxy);
   }
   json_object_set_new(json, "proxyNodeId", proxies);
   return json;
}

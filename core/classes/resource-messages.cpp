// A cloud resource in client messages and JSON, and a client's change of
// its linked node.
#include "ovcore-classes-clouddomain.h"
#include "ovcore-classes-resource.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovunicode-string.h>

#include <jansson.h>

void Resource::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionTarget::fillMessageLocked(msg, userId);
   msg->setField(VID_EXTERNAL_ID, m_cloudResourceId.cstr());
   std::shared_ptr<CloudDomain> domain = getOwnerDomain();
   if (domain != nullptr)
      msg->setField(VID_CONNECTOR_NAME, domain->getConnectorName().cstr());
   msg->setFieldFromUtf8String(VID_RESOURCE_TYPE, m_resourceType.c_str());
   msg->setFieldFromUtf8String(VID_CLOUD_REGION, m_region.c_str());
   msg->setField(VID_RESOURCE_STATE, m_state);
   msg->setFieldFromUtf8String(VID_PROVIDER_STATE, m_providerState.c_str());
   msg->setField(VID_LINKED_NODE_ID, m_linkedNodeId);
   msg->setFieldFromUtf8String(VID_ACCOUNT_ID, m_accountId.c_str());
   msg->setField(VID_LAST_DISCOVERY_TIME, static_cast<int32_t>(m_lastDiscoveryTime));
   msg->setFieldFromUtf8String(VID_CONNECTOR_DATA, m_connectorData.c_str());
   if (m_tags != nullptr)
      m_tags->fillMessage(msg, VID_RESOURCE_TAGS_BASE, VID_NUM_TAGS);
   else
      msg->setField(VID_NUM_TAGS, static_cast<int32_t>(0));
}

uint32_t Resource::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   if (msg.isFieldExist(VID_LINKED_NODE_ID))
      m_linkedNodeId = msg.getFieldAsUInt32(VID_LINKED_NODE_ID);
   return DataCollectionTarget::modifyFromMessageInternal(msg, session);
}

json_t *Resource::toJson(uint32_t flags)
{
   json_t *json = DataCollectionTarget::toJson(flags);
   LockGuard guard(m_mutex);
   json_object_set_new(json, "resourceId", json_string_w(m_cloudResourceId.cstr()));
   std::shared_ptr<CloudDomain> domain = getOwnerDomain();
   if (domain != nullptr)
      json_object_set_new(json, "connectorName", json_string_w(domain->getConnectorName().cstr()));
   json_object_set_new(json, "resourceType", json_string(m_resourceType.c_str()));
   json_object_set_new(json, "cloudRegion", json_string(m_region.c_str()));
   json_object_set_new(json, "resourceState", json_integer(m_state));
   json_object_set_new(json, "providerState", json_string(m_providerState.c_str()));
   json_object_set_new(json, "linkedNodeId", json_integer(m_linkedNodeId));
   json_object_set_new(json, "accountId", json_string(m_accountId.c_str()));
   json_object_set_new(json, "lastDiscoveryTime", json_integer(static_cast<json_int_t>(m_lastDiscoveryTime)));
   if (m_tags != nullptr)
   {
      json_t *tags = json_object();
      for (auto tag : *m_tags)
         json_object_set_new(tags, WideToUTF8(tag.key).c_str(), json_string_w(tag.value));
      json_object_set_new(json, "tags", tags);
   }
   return json;
}

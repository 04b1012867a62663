// The cluster in client messages and JSON, and a client's change of its
// type, networks, resources and binding settings.
#include "ovcore-classes-cluster.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>

// Ten field identifiers per resource.
static constexpr uint32_t RESOURCE_FIELDS = 10;

void Cluster::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionTarget::fillMessageLocked(msg, userId);
   msg->setField(VID_CLUSTER_TYPE, m_clusterType);
   msg->setField(VID_ZONE_UIN, m_zoneUIN);
   msg->setField(VID_NUM_SYNC_SUBNETS, static_cast<uint32_t>(m_syncNetworks.size()));
   for (int i = 0; i < m_syncNetworks.size(); i++)
      msg->setField(VID_SYNC_SUBNETS_BASE + i, m_syncNetworks.get(i));
   msg->setField(VID_NUM_RESOURCES, static_cast<uint32_t>(m_resources.size()));
   uint32_t fieldId = VID_LIST_BASE_2;
   for (const ClusterResource &resource : m_resources)
   {
      msg->setField(fieldId, resource.id);
      // The message writes the text as UTF-16 for a peer below version 5.
      msg->setField(fieldId + 1, resource.name.cstr());
      msg->setField(fieldId + 2, resource.ipAddr);
      msg->setField(fieldId + 3, resource.currentOwner);
      fieldId += RESOURCE_FIELDS;
   }
}

void Cluster::fillMessageUnlocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionTarget::fillMessageUnlocked(msg, userId);
   AutoBindTarget::fillMessage(msg);
}

// A listed resource keeps the owner its id had, so that a client's edit
// does not look like a failover.
static uint32_t OwnerOf(const std::vector<ClusterResource> &resources, uint32_t resourceId)
{
   for (const ClusterResource &resource : resources)
   {
      if (resource.id == resourceId)
         return resource.currentOwner;
   }
   return 0;
}

static std::vector<ClusterResource> ResourcesFromMessage(const OVCPMessage &msg, const std::vector<ClusterResource> &current)
{
   std::vector<ClusterResource> resources;
   int count = ReadListCount(msg, VID_NUM_RESOURCES);
   uint32_t fieldId = VID_LIST_BASE_2;
   for (int i = 0; i < count; i++, fieldId += RESOURCE_FIELDS)
   {
      wchar_t name[MAX_CLUSTER_RESOURCE_NAME + 1];
      uint32_t resourceId = msg.getFieldAsUInt32(fieldId);
      msg.getFieldAsString(fieldId + 1, name, MAX_CLUSTER_RESOURCE_NAME + 1);
      resources.push_back({resourceId, String(name), msg.getFieldAsInetAddress(fieldId + 2), OwnerOf(current, resourceId)});
   }
   return resources;
}

uint32_t Cluster::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   if (msg.isFieldExist(VID_CLUSTER_TYPE))
      m_clusterType = msg.getFieldAsUInt32(VID_CLUSTER_TYPE);
   if (msg.isFieldExist(VID_NUM_SYNC_SUBNETS))
   {
      m_syncNetworks.clear();
      int count = ReadListCount(msg, VID_NUM_SYNC_SUBNETS);
      for (int i = 0; i < count; i++)
         m_syncNetworks.add(msg.getFieldAsInetAddress(VID_SYNC_SUBNETS_BASE + i));
   }
   if (msg.isFieldExist(VID_NUM_RESOURCES))
      m_resources = ResourcesFromMessage(msg, m_resources);
   AutoBindTarget::modifyFromMessage(msg);
   return DataCollectionTarget::modifyFromMessageInternal(msg, session);
}

json_t *Cluster::toJson(uint32_t flags)
{
   json_t *json = DataCollectionTarget::toJson(flags);
   AutoBindTarget::toJson(json);
   LockGuard guard(m_mutex);
   json_object_set_new(json, "clusterType", json_integer(m_clusterType));
   json_object_set_new(json, "syncNetworks", m_syncNetworks.toJson());
   json_object_set_new(json, "zoneUIN", json_integer(m_zoneUIN));
   json_t *resources = json_array();
   for (const ClusterResource &resource : m_resources)
   {
      json_t *entry = json_object();
      json_object_set_new(entry, "id", json_integer(resource.id));
      json_object_set_new(entry, "name", json_string_w(resource.name.cstr()));
      json_object_set_new(entry, "address", resource.ipAddr.toJson());
      json_object_set_new(entry, "currentOwner", json_integer(resource.currentOwner));
      json_array_append_new(resources, entry);
   }
   json_object_set_new(json, "resources", resources);
   return json;
}

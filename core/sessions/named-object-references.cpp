// Rights on the objects a client's modification or creation message names,
// compared with what the object holds today.
#include "named-object-references.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-named-object-rights.h"
#include "ovcore-sessions.h"
#include "ovcore-topology-networkmap-element.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <initializer_list>
#include <memory>

namespace
{
// The fields of object and node messages that carry one object identifier,
// with the rights a newly named one needs. Each one a change reads is
// filled from the object under the same identifier, so the object's own
// message tells what it names today.
struct ReferenceField
{
   uint32_t fieldId;
   uint64_t rights;
};
constexpr std::initializer_list<ReferenceField> SINGLE_REFERENCE_FIELDS = {
    {VID_POLLER_NODE_ID, RIGHTS_TO_ACT_THROUGH},     {VID_AGENT_PROXY, RIGHTS_TO_ACT_THROUGH},
    {VID_SNMP_PROXY, RIGHTS_TO_ACT_THROUGH},         {VID_ICMP_PROXY, RIGHTS_TO_ACT_THROUGH},
    {VID_ETHERNET_IP_PROXY, RIGHTS_TO_ACT_THROUGH},  {VID_MQTT_PROXY, RIGHTS_TO_ACT_THROUGH},
    {VID_MODBUS_PROXY, RIGHTS_TO_ACT_THROUGH},       {VID_SSH_PROXY, RIGHTS_TO_ACT_THROUGH},
    {VID_NETCONF_PROXY, RIGHTS_TO_ACT_THROUGH},      {VID_VNC_PROXY, RIGHTS_TO_ACT_THROUGH},
    {VID_WEB_SERVICE_PROXY, RIGHTS_TO_ACT_THROUGH},  {VID_PHYSICAL_CONTAINER_ID, RIGHTS_TO_ACT_THROUGH},
    {VID_CONTROLLER_ID, RIGHTS_TO_SHOW},             {VID_GATEWAY_NODE, RIGHTS_TO_SHOW},
    {VID_LINKED_NODE_ID, RIGHTS_TO_SHOW},            {VID_PEER_GATEWAY, RIGHTS_TO_SHOW},
    {VID_SOURCE_OBJECT, RIGHTS_TO_SHOW},             {VID_DRILL_DOWN_OBJECT_ID, RIGHTS_TO_SHOW},
    {VID_FORCED_CONTEXT_OBJECT_ID, RIGHTS_TO_SHOW},  {VID_NODE_ID, RIGHTS_TO_SHOW}};
// The fields that carry a list of them.
constexpr std::initializer_list<uint32_t> LIST_REFERENCE_FIELDS = {VID_DASHBOARDS, VID_TRUSTED_OBJECTS, VID_SEED_OBJECTS};

bool Contains(const IntegerArray<uint32_t> &values, uint32_t value)
{
   for (int i = 0; i < values.size(); i++)
   {
      if (values.get(i) == value)
         return true;
   }
   return false;
}

uint32_t RefuseNewMembers(ClientSession &session, uint32_t targetId, const IntegerArray<uint32_t> &requested,
                          const IntegerArray<uint32_t> &held)
{
   for (int i = 0; i < requested.size(); i++)
   {
      uint32_t id = requested.get(i);
      uint32_t rcc = Contains(held, id) ? RCC_SUCCESS : RefuseUnusableNamedObject(session, targetId, id, RIGHTS_TO_SHOW);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   return RCC_SUCCESS;
}

// The objects a network map message places on the map.
IntegerArray<uint32_t> MapElementObjects(const OVCPMessage &msg)
{
   IntegerArray<uint32_t> ids;
   int count = ReadListCount(msg, VID_NUM_ELEMENTS);
   for (int k = 0; k < count; k++)
   {
      std::unique_ptr<NetworkMapElement> element =
          CreateMapElementFromMessage(msg, MAP_ELEMENT_MESSAGE_BASE + static_cast<uint32_t>(k) * MAP_ELEMENT_MESSAGE_FIELDS);
      if (auto placed = dynamic_cast<const NetworkMapObject *>(element.get()))
         ids.add(placed->getObjectId());
   }
   return ids;
}

// A field the request carries with another value than the object holds.
uint32_t NewlyNamedId(const OVCPMessage &request, const OVCPMessage *current, uint32_t fieldId)
{
   if (!request.isFieldExist(fieldId))
      return 0;
   uint32_t id = request.getFieldAsUInt32(fieldId);
   return ((current != nullptr) && (current->getFieldAsUInt32(fieldId) == id)) ? 0 : id;
}
} // namespace

uint32_t RefuseUnusableNamedObject(ClientSession &session, uint32_t targetId, uint32_t namedId, uint64_t rights)
{
   std::shared_ptr<NetObj> named = FindUnusableNamedObject(session.getUserId(), namedId, rights);
   if (named == nullptr)
      return RCC_SUCCESS;
   session.writeAuditLog(L"OBJECTS", false, targetId, L"Access denied on naming object %ls [%u] in a change of another object",
                         named->getName(), named->getId());
   return RCC_ACCESS_DENIED;
}

uint32_t RefuseUnusableObjectReferences(ClientSession &session, NetObj *object, const OVCPMessage &request)
{
   OVCPMessage held;
   const OVCPMessage *current = nullptr;
   if (object != nullptr)
   {
      object->fillMessage(&held, session.getUserId(), true);
      current = &held;
   }
   uint32_t targetId = (object != nullptr) ? object->getId() : 0;
   for (const ReferenceField &field : SINGLE_REFERENCE_FIELDS)
   {
      uint32_t rcc = RefuseUnusableNamedObject(session, targetId, NewlyNamedId(request, current, field.fieldId), field.rights);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   for (uint32_t fieldId : LIST_REFERENCE_FIELDS)
   {
      if (!request.isFieldExist(fieldId))
         continue;
      uint32_t rcc = RefuseNewMembers(session, targetId, ReadInt32Array(request, fieldId),
                                      (current != nullptr) ? ReadInt32Array(*current, fieldId) : IntegerArray<uint32_t>());
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   if ((object != nullptr) && (object->getObjectClass() == OBJECT_NETWORKMAP) && request.isFieldExist(VID_NUM_ELEMENTS))
      return RefuseNewMembers(session, targetId, MapElementObjects(request), MapElementObjects(held));
   return RCC_SUCCESS;
}

uint32_t RefuseUnusableItemReferences(ClientSession &session, uint32_t ownerId, const DCObject *item, const OVCPMessage &request)
{
   // The item's message carries its source node in the agent proxy field.
   uint32_t source = request.getFieldAsUInt32(VID_AGENT_PROXY);
   uint32_t related = request.getFieldAsUInt32(VID_RELATED_OBJECT);
   uint32_t rcc = RCC_SUCCESS;
   if ((item == nullptr) || (source != item->getSourceNode()))
      rcc = RefuseUnusableNamedObject(session, ownerId, source, RIGHTS_TO_ACT_THROUGH);
   if ((rcc == RCC_SUCCESS) && ((item == nullptr) || (related != item->getRelatedObject())))
      rcc = RefuseUnusableNamedObject(session, ownerId, related, RIGHTS_TO_ACT_THROUGH);
   return rcc;
}

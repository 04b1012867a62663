// The client's copy of the object tree: every object its user may see (all,
// or those changed since a time), and a chosen list of objects, which a
// network map or dashboard may show to a user who may read them only
// through it. Objects are streamed one message at a time under the
// request's id after the first reply.
#include "ovcore-classes-delegate.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-index.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions-object-fields.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <vector>

namespace
{
// Bits of VID_FLAGS in CMD_GET_SELECTED_OBJECTS.
constexpr uint16_t SELECTED_AS_UPDATES = 0x01;
constexpr uint16_t SELECTED_END_MARKER = 0x02;
constexpr uint16_t SELECTED_THROUGH_MAP = 0x04;

bool IsNodeComponent(const NetObj &object)
{
   int objectClass = object.getObjectClass();
   return (objectClass == OBJECT_INTERFACE) || (objectClass == OBJECT_NETWORKSERVICE) || (objectClass == OBJECT_VPNCONNECTOR);
}
} // namespace

void ClientSession::sendObjectInStream(OVCPMessage *msg, NetObj *object, uint64_t userRights)
{
   bool full = (userRights & OBJECT_ACCESS_READ) != 0;
   object->fillMessage(msg, getUserId(), full);
   if (full)
      MaskObjectCredentialsForRights(msg, *object, userRights);
   sendMessage(*msg);
   msg->deleteAllFields();
}

void ClientSession::getObjects(const OVCPMessage &request)
{
   OVCPMessage msg(CMD_REQUEST_COMPLETED, request.getId());
   msg.setField(VID_RCC, RCC_SUCCESS);
   sendMessage(msg);
   msg.deleteAllFields();

   bool withComponents = request.getFieldAsBoolean(VID_SYNC_NODE_COMPONENTS);
   time_t since = request.getFieldAsTime(VID_TIMESTAMP);
   uint32_t userId = getUserId();
   std::unique_ptr<SharedObjectArray<NetObj>> objects = g_idxObjectById.getObjects(
       [since](NetObj *object) { return !object->isDeleted() && !object->isUnpublished() && (object->getLastModified() >= since); });

   msg.setCode(CMD_OBJECT);
   for (const std::shared_ptr<NetObj> &object : *objects)
   {
      if (!withComponents && IsNodeComponent(*object))
         continue;
      // Worked out once an object, outside the index lock: each time walks
      // the user's groups, and a full sync does it for every object.
      uint64_t rights = object->getUserRights(userId);
      // A zone the user may not read is still the frame of what it holds.
      if ((rights & OBJECT_ACCESS_READ) || (object->getObjectClass() == OBJECT_ZONE))
         sendObjectInStream(&msg, object.get(), rights);
   }

   // Before the end marker: a client that has it may see a change at once,
   // and that change must reach it as an update.
   setFlag(CS_FLAG_OBJECTS_SENT);
   msg.setCode(CMD_OBJECT_LIST_END);
   sendMessage(msg);
}

void ClientSession::getSelectedObjects(const OVCPMessage &request)
{
   OVCPMessage msg(CMD_REQUEST_COMPLETED, request.getId());
   uint16_t flags = request.getFieldAsUInt16(VID_FLAGS);
   uint32_t userId = getUserId();

   std::shared_ptr<NetObj> map;
   if ((flags & SELECTED_THROUGH_MAP) && (request.getFieldAsUInt32(VID_MAP_ID) != 0))
   {
      map = FindObjectById(request.getFieldAsUInt32(VID_MAP_ID));
      if ((map == nullptr) || (map->getAsDelegate() == nullptr))
      {
         sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
         return;
      }
      if (!map->checkAccessRights(userId, OBJECT_ACCESS_READ))
      {
         writeAuditLog(L"OBJECTS", false, map->getId(), L"Access denied on reading map related objects");
         sendResult(request.getId(), RCC_ACCESS_DENIED);
         return;
      }
   }

   msg.setField(VID_RCC, RCC_SUCCESS);
   sendMessage(msg);
   msg.deleteAllFields();

   time_t since = request.getFieldAsTime(VID_TIMESTAMP);
   size_t bytes = 0;
   request.getBinaryFieldPtr(VID_OBJECT_LIST, &bytes);
   std::vector<uint32_t> ids(bytes / sizeof(uint32_t));
   ids.resize(request.getFieldAsInt32Array(VID_OBJECT_LIST, ids.size(), ids.data()));
   msg.setCode((flags & SELECTED_AS_UPDATES) ? CMD_OBJECT_UPDATE : CMD_OBJECT);
   for (uint32_t id : ids)
   {
      std::shared_ptr<NetObj> object = FindObjectById(id);
      if ((object == nullptr) || object->isUnpublished() || (object->getLastModified() < since))
         continue;
      uint64_t rights = object->getUserRights(userId);
      if ((rights & OBJECT_ACCESS_READ) ||
          ((map != nullptr) && map->getAsDelegate()->isObjectShown(id) && (rights & OBJECT_ACCESS_DELEGATED_READ)))
         sendObjectInStream(&msg, object.get(), rights);
   }

   setFlag(CS_FLAG_OBJECTS_SENT);
   if (flags & SELECTED_END_MARKER)
   {
      msg.setCode(CMD_REQUEST_COMPLETED);
      msg.setField(VID_RCC, RCC_SUCCESS);
      sendMessage(msg);
   }
}

// A chassis in client messages and JSON, and a client's or the web API's
// change of its controller and rack placement, checked whole before any
// of it is applied.
#include "ovcore-classes-chassis.h"
#include "ovcore-classes-requesting-user.h"
#include "ovcore-kernel-generic-client-session.h"
#include "ovcore-objects-lookup.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>

#include <jansson.h>

// Writes a chassis's controller and rack placement into client messages and JSON, and takes
// changes to them back from either form. Both modify methods read the request under m_mutex,
// release it for the object look-ups and access check, take it again, and only then write
// m_controllerId and m_rackPlacement. The caller holds m_mutex at entry and finds it held on
// return, whether or not the change was refused. Changed links are queued as binding updates, and
// the base class then handles its own part of the request.
void Chassis::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionTarget::fillMessageLocked(msg, userId);
   msg->setField(VID_CONTROLLER_ID, m_controllerId.load());
   msg->setField(VID_PHYSICAL_CONTAINER_ID, m_rackPlacement.containerId);
   msg->setField(VID_RACK_IMAGE_FRONT, m_rackPlacement.imageFront);
   msg->setField(VID_RACK_IMAGE_REAR, m_rackPlacement.imageRear);
   msg->setField(VID_RACK_POSITION, m_rackPlacement.position);
   msg->setField(VID_RACK_HEIGHT, m_rackPlacement.height);
   msg->setField(VID_RACK_ORIENTATION, static_cast<int16_t>(m_rackPlacement.orientation));
}

// Rack id 0 stands for no rack and is accepted without a look-up. Another id must belong to an
// OBJECT_RACK object, so the id of a node gives RCC_INVALID_OBJECT_ID.
static uint32_t CheckRack(uint32_t rackId)
{
   return ((rackId == 0) || (FindObjectById(rackId, OBJECT_RACK) != nullptr)) ? RCC_SUCCESS : RCC_INVALID_OBJECT_ID;
}

// Called with m_mutex held; the look-ups run without it.
uint32_t Chassis::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   // An id equal to the present one is no change and is not checked. With controller 12, a message
   // carrying 12 skips checkController and is not refused here for lacking rights to that node;
   // one carrying 15 must pass the check, and one carrying 0 passes at once and detaches the
   // controller.
   bool newController = msg.isFieldExist(VID_CONTROLLER_ID) && (msg.getFieldAsUInt32(VID_CONTROLLER_ID) != m_controllerId);
   bool newRack =
       msg.isFieldExist(VID_PHYSICAL_CONTAINER_ID) && (msg.getFieldAsUInt32(VID_PHYSICAL_CONTAINER_ID) != m_rackPlacement.containerId);
   uint32_t controllerId = msg.getFieldAsUInt32(VID_CONTROLLER_ID);
   uint32_t rackId = msg.getFieldAsUInt32(VID_PHYSICAL_CONTAINER_ID);
   m_mutex.unlock();
   uint32_t rcc = newController ? checkController(controllerId, RequestingUserId(session)) : RCC_SUCCESS;
   if ((rcc == RCC_SUCCESS) && newRack)
      rcc = CheckRack(rackId);
   // Retaken before the result is looked at, because the caller expects m_mutex held even when the
   // change is refused.
   m_mutex.lock();
   if (rcc != RCC_SUCCESS)
      return rcc;

   if (newController)
      m_controllerId = controllerId;
   if (newRack)
      m_rackPlacement.containerId = rackId;
   if (msg.isFieldExist(VID_RACK_IMAGE_FRONT))
      m_rackPlacement.imageFront = msg.getFieldAsGUID(VID_RACK_IMAGE_FRONT);
   if (msg.isFieldExist(VID_RACK_IMAGE_REAR))
      m_rackPlacement.imageRear = msg.getFieldAsGUID(VID_RACK_IMAGE_REAR);
   if (msg.isFieldExist(VID_RACK_POSITION))
      m_rackPlacement.position = msg.getFieldAsInt16(VID_RACK_POSITION);
   if (msg.isFieldExist(VID_RACK_HEIGHT))
      m_rackPlacement.height = msg.getFieldAsInt16(VID_RACK_HEIGHT);
   if (msg.isFieldExist(VID_RACK_ORIENTATION))
      m_rackPlacement.orientation = msg.getFieldAsInt16(VID_RACK_ORIENTATION);
   if (newController)
      queueControllerBindingUpdate();
   if (newRack)
      queueRackBindingUpdate();
   return DataCollectionTarget::modifyFromMessageInternal(msg, session);
}

// Called with m_mutex held; the look-ups run without it.
uint32_t Chassis::modifyFromJSONInternal(json_t *data, GenericClientSession *session)
{
   json_t *controller = json_object_get(data, "controllerId");
   if ((controller != nullptr) && !json_is_integer(controller) && !json_is_null(controller))
      return RCC_INVALID_ARGUMENT;
   // A JSON null reads as 0, which checkController accepts, so a null controllerId clears the
   // controller. A missing member is told apart by the null pointer and leaves the controller
   // alone.
   uint32_t controllerId = static_cast<uint32_t>(json_integer_value(controller));
   json_t *placement = json_object_get(data, "physicalPlacement");
   // The new placement is built in this copy while the mutex is free; a refusal returns before the
   // commit and leaves m_rackPlacement as it was.
   PhysicalPlacement accepted = m_rackPlacement;
   m_mutex.unlock();
   uint32_t rcc = (controller != nullptr) ? checkController(controllerId, (session != nullptr) ? session->getUserId() : 0) : RCC_SUCCESS;
   if ((rcc == RCC_SUCCESS) && (placement != nullptr))
      rcc = ModifyPhysicalPlacementFromJson(placement, *this, accepted, false);
   m_mutex.lock();
   if (rcc != RCC_SUCCESS)
      return rcc;

   if (placement != nullptr)
   {
      CommitPhysicalPlacement(placement, accepted, m_rackPlacement);
      // The member's presence is enough to queue the update, even for the same rack; the message
      // path compares the ids first.
      if (json_object_get(placement, "containerId") != nullptr)
         queueRackBindingUpdate();
   }
   if (controller != nullptr)
   {
      m_controllerId = controllerId;
      queueControllerBindingUpdate();
   }
   return DataCollectionTarget::modifyFromJSONInternal(data, session);
}

uint32_t Chassis::getRackPlacement(json_t *placement) const
{
   LockGuard guard(m_mutex);
   json_object_set_new(placement, "rackPosition", json_integer(m_rackPlacement.position));
   json_object_set_new(placement, "rackHeight", json_integer(m_rackPlacement.height));
   json_object_set_new(placement, "rackOrientation", json_integer(m_rackPlacement.orientation));
   json_object_set_new(placement, "rackImageFront", json_string_w(m_rackPlacement.imageFront.toString()));
   json_object_set_new(placement, "rackImageRear", json_string_w(m_rackPlacement.imageRear.toString()));
   return static_cast<uint32_t>(m_rackPlacement.position);
}

json_t *Chassis::toJson(uint32_t flags)
{
   json_t *json = DataCollectionTarget::toJson(flags);
   // Held for the flat rack members and the nested physicalPlacement together, so both show the
   // same placement.
   LockGuard guard(m_mutex);
   json_object_set_new(json, "controllerId", json_integer(m_controllerId));
   json_object_set_new(json, "rackHeight", json_integer(m_rackPlacement.height));
   json_object_set_new(json, "rackPosition", json_integer(m_rackPlacement.position));
   json_object_set_new(json, "rackOrientation", json_integer(m_rackPlacement.orientation));
   json_object_set_new(json, "rackId", json_integer(m_rackPlacement.containerId));
   json_object_set_new(json, "rackImageFront", json_string_w(m_rackPlacement.imageFront.toString()));
   json_object_set_new(json, "rackImageRear", json_string_w(m_rackPlacement.imageRear.toString()));
   json_object_set_new(json, "physicalPlacement", PhysicalPlacementToJson(m_rackPlacement));
   return json;
}

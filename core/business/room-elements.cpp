// A room's building elements as the web API creates, changes and removes
// them, and the floor plan: the room's settings with the placement of
// every rack standing in it.
#include "ovcore-business-rack.h"
#include "ovcore-business-room.h"

#include "ovcore-kernel-ids.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-changes.h"

#include <ovjson.h>
#include <ovrcc.h>

#include <algorithm>

// "type" an integer 0 to 5 or a type text, "width" and "depth" integers of
// 0 or more, each when present.
static bool IsValidRoomElementDefinition(json_t *definition)
{
   // A null definition fails this test too, so create and update both refuse a missing body before
   // looking anything up in it.
   if (!json_is_object(definition))
      return false;
   json_t *type = json_object_get(definition, "type");
   RoomElementType named;
   // JSON null counts as present but is neither an integer nor a text, so a null type is refused,
   // as are 6 and an unknown name, while an absent type passes. Only the success of the name
   // lookup matters here; the value it leaves in named is dropped.
   if ((type != nullptr) &&
       !(json_is_integer(type) && (json_integer_value(type) >= 0) && (json_integer_value(type) <= ROOM_ELEMENT_OTHER)) &&
       !(json_is_string(type) && RoomElementTypeFromName(json_string_value(type), &named)))
      return false;
   for (const char *member : {"width", "depth"})
   {
      json_t *size = json_object_get(definition, member);
      if ((size != nullptr) && !(json_is_integer(size) && (json_integer_value(size) >= 0)))
         return false;
   }
   return true;
}

// Accepts the same forms as the check above but never fails: an absent type or an unknown text
// leaves the initial ROOM_ELEMENT_OTHER, because the name lookup writes its result only on a
// match. Code 2 and the text "ramp" both give the third type.
static RoomElementType RoomElementTypeOfDefinition(json_t *type)
{
   RoomElementType named = ROOM_ELEMENT_OTHER;
   if (json_is_integer(type))
      return ((json_integer_value(type) >= 0) && (json_integer_value(type) < ROOM_ELEMENT_OTHER))
                 ? static_cast<RoomElementType>(json_integer_value(type))
                 : ROOM_ELEMENT_OTHER;
   if (json_is_string(type))
      RoomElementTypeFromName(json_string_value(type), &named);
   return named;
}

// The name and the numbers a definition gives; the others keep their values.
static void ApplyRoomElementDefinition(json_t *definition, RoomPassiveElement *e)
{
   json_t *name = json_object_get(definition, "name");
   if (name != nullptr)
      e->name = json_text_or_empty(name);
   // The current field value is handed in as the fallback, so an absent member writes back what
   // was there. With {"x": 500}, an element at 100,200 moves to 500,200. On a new element the
   // fallback is the field's initial value.
   for (auto [member, field] : {std::pair<const char *, int32_t *>{"x", &e->x},
                                {"y", &e->y},
                                {"rotation", &e->rotation},
                                {"width", &e->width},
                                {"depth", &e->depth}})
      *field = static_cast<int32_t>(json_integer_or(json_object_get(definition, member), *field));
}

// On success the caller receives a new JSON reference in *element and has to release it; on an
// error *element is left untouched.
uint32_t Room::createPassiveElementFromJson(json_t *definition, json_t **element)
{
   if (!IsValidRoomElementDefinition(definition))
      return RCC_INVALID_ARGUMENT;
   RoomPassiveElement e;
   // The identifier is drawn before the list is touched, so a failure, signalled by 0, leaves the
   // room as it was.
   e.id = CreateUniqueId(IDG_ROOM_ELEMENT);
   if (e.id == 0)
      return RCC_DB_FAILURE;
   e.type = RoomElementTypeOfDefinition(json_object_get(definition, "type"));
   ApplyRoomElementDefinition(definition, &e);
   {
      // Only the append needs the lock: e is a local object, so filling it before and turning it
      // into JSON afterwards touch no shared state.
      LockGuard guard(m_mutex);
      m_passiveElements.push_back(e);
   }
   setModified(CHANGE_CLASS_DATA);
   *element = e.toJson();
   return RCC_SUCCESS;
}

uint32_t Room::updatePassiveElementFromJson(uint32_t elementId, json_t *definition, json_t **element)
{
   if (!IsValidRoomElementDefinition(definition))
      return RCC_INVALID_ARGUMENT;
   {
      // The iterator points into m_passiveElements, which another thread could grow or shrink, so
      // the search, the change and the JSON all happen under one lock.
      LockGuard guard(m_mutex);
      auto e = std::find_if(m_passiveElements.begin(), m_passiveElements.end(),
                            [elementId](const RoomPassiveElement &e) { return e.id == elementId; });
      // An unknown identifier returns before setModified, so a failed call does not cause the room
      // to be written again.
      if (e == m_passiveElements.end())
         return RCC_INVALID_OBJECT_ID;
      ApplyRoomElementDefinition(definition, &*e);
      *element = e->toJson();
   }
   setModified(CHANGE_CLASS_DATA);
   return RCC_SUCCESS;
}

uint32_t Room::deletePassiveElement(uint32_t elementId)
{
   {
      // Finding and erasing share one lock, as the iterator would be worthless if the list changed
      // in between.
      LockGuard guard(m_mutex);
      auto e = std::find_if(m_passiveElements.begin(), m_passiveElements.end(),
                            [elementId](const RoomPassiveElement &e) { return e.id == elementId; });
      if (e == m_passiveElements.end())
         return RCC_INVALID_OBJECT_ID;
      m_passiveElements.erase(e);
   }
   setModified(CHANGE_CLASS_DATA);
   return RCC_SUCCESS;
}

// Starts from the same JSON that toJson nests under "room" and adds to it. roomConfigToJson takes
// and releases m_mutex by itself, so the racks are gathered without that lock. The caller owns the
// returned object.
json_t *Room::getFloorPlan(uint32_t userId)
{
   json_t *plan = roomConfigToJson();
   json_object_set_new(plan, "roomId", json_integer(id));
   json_object_set_new(plan, "name", json_string_w(getName()));
   json_t *racks = json_array();
   for (const std::shared_ptr<NObject> &entry : childListSnapshot())
   {
      auto child = std::static_pointer_cast<NetObj>(entry);
      // Children of other classes and racks the user may not read are left out silently; the plan
      // does not tell how many were skipped. The class test also has to come before the cast to
      // Rack below.
      if ((child->getObjectClass() != OBJECT_RACK) || !child->checkAccessRights(userId, OBJECT_ACCESS_READ))
         continue;
      const Rack &rack = static_cast<const Rack &>(*child);
      json_t *placement = rack.roomPlacementToJson();
      json_object_set_new(placement, "id", json_integer(rack.getId()));
      json_object_set_new(placement, "name", json_string_w(rack.getName()));
      json_object_set_new(placement, "status", json_integer(child->getStatus()));
      json_object_set_new(placement, "height", json_integer(rack.getHeight()));
      json_object_set_new(placement, "width", json_integer(rack.getWidth()));
      json_object_set_new(placement, "depth", json_integer(rack.getDepth()));
      // The array takes over the reference to placement, and the plan later takes over the array,
      // so releasing the plan releases everything in it.
      json_array_append_new(racks, placement);
   }
   json_object_set_new(plan, "racks", racks);
   return plan;
}

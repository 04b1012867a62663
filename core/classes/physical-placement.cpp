// An object's place in a rack or chassis as JSON: a change checked whole
// against the container and the extent its rack allows, then committed
// member by member. What a rack allows is the rack's to say: its folder
// installs the check at start-up, and until then no rack takes an object.
#include "ovcore-classes-physical-placement.h"
#include "ovcore-objects-lookup.h"

#include <ovjson.h>
#include <ovrcc.h>

#include <jansson.h>

static RackExtentCheck s_rackExtentCheck = nullptr;

void SetRackExtentCheck(RackExtentCheck check)
{
   s_rackExtentCheck = check;
}

json_t *PhysicalPlacementToJson(const PhysicalPlacementRef &placement)
{
   json_t *json = json_object();
   json_object_set_new(json, "containerId", json_integer(placement.containerId));
   json_object_set_new(json, "position", json_integer(placement.position));
   json_object_set_new(json, "height", json_integer(placement.height));
   json_object_set_new(json, "orientation", json_integer(placement.orientation));
   json_object_set_new(json, "imageFront", json_string_w(placement.imageFront.toString()));
   json_object_set_new(json, "imageRear", json_string_w(placement.imageRear.toString()));
   return json;
}

bool IsValidRackExtent(int position, int height, int rackHeight, bool topBottomNumbering)
{
   if ((position <= 0) || (position > rackHeight))
      return false;
   return topBottomNumbering ? (position + height <= rackHeight + 1) : (position >= height);
}

// An integer member in [low, high], null reading as nullValue when
// nullAllowed; an absent one keeps *value.
static bool ReadInteger(json_t *json, const char *member, bool nullAllowed, int64_t nullValue, int64_t low, int64_t high, int64_t *value)
{
   json_t *field = json_object_get(json, member);
   if (field == nullptr)
      return true;
   int64_t v;
   if (nullAllowed && json_is_null(field))
      v = nullValue;
   else if (json_is_integer(field))
      v = json_integer_value(field);
   else
      return false;
   if ((v < low) || (v > high))
      return false;
   *value = v;
   return true;
}

// A GUID text or null (none); an absent member keeps *value.
static bool ReadImage(json_t *json, const char *member, uuid *value)
{
   json_t *field = json_object_get(json, member);
   if (field == nullptr)
      return true;
   if (json_is_null(field))
   {
      *value = uuid();
      return true;
   }
   uuid_t parsed;
   if (!json_is_string(field) || !_uuid_parseA(json_string_value(field), parsed))
      return false;
   *value = uuid::parseA(json_string_value(field));
   return true;
}

// Whether the container can take the object at that extent.
static uint32_t CheckContainer(uint32_t containerId, int64_t position, int64_t height, const NetObj &object, bool allowChassis)
{
   std::shared_ptr<NetObj> container = FindObjectById(containerId);
   if ((container == nullptr) || container->isDeleted())
      return RCC_INVALID_OBJECT_ID;
   if (container->getObjectClass() == OBJECT_RACK)
   {
      if ((height < 1) || (s_rackExtentCheck == nullptr) ||
          !s_rackExtentCheck(*container, static_cast<int>(position), static_cast<int>(height)))
         return RCC_INVALID_ARGUMENT;
   }
   else if ((container->getObjectClass() != OBJECT_CHASSIS) || !allowChassis)
   {
      return RCC_INVALID_OBJECT_ID;
   }
   return object.isChild(containerId) ? RCC_OBJECT_LOOP : RCC_SUCCESS;
}

uint32_t ModifyPhysicalPlacementFromJson(json_t *json, const NetObj &object, const PhysicalPlacementRef &staging, bool allowChassis)
{
   if (!json_is_object(json))
      return RCC_INVALID_ARGUMENT;
   int64_t containerId = staging.containerId, position = staging.position, height = staging.height, orientation = staging.orientation;
   uuid imageFront = staging.imageFront, imageRear = staging.imageRear;
   if (!ReadInteger(json, "containerId", true, 0, 0, UINT32_MAX, &containerId) ||
       !ReadInteger(json, "position", false, 0, INT16_MIN, INT16_MAX, &position) ||
       !ReadInteger(json, "height", true, 0, 1, INT16_MAX, &height) ||
       !ReadInteger(json, "orientation", false, 0, 0, PHYSICAL_PLACEMENT_MAX_ORIENTATION, &orientation) ||
       !ReadImage(json, "imageFront", &imageFront) || !ReadImage(json, "imageRear", &imageRear))
      return RCC_INVALID_ARGUMENT;
   bool placementNamed = (json_object_get(json, "containerId") != nullptr) || (json_object_get(json, "position") != nullptr) ||
                         (json_object_get(json, "height") != nullptr);
   if (placementNamed && (containerId != 0))
   {
      uint32_t rcc = CheckContainer(static_cast<uint32_t>(containerId), position, height, object, allowChassis);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   staging.containerId = static_cast<uint32_t>(containerId);
   staging.position = static_cast<int16_t>(position);
   staging.height = static_cast<int16_t>(height);
   staging.orientation = static_cast<int32_t>(orientation);
   staging.imageFront = imageFront;
   staging.imageRear = imageRear;
   return RCC_SUCCESS;
}

void CommitPhysicalPlacement(json_t *json, const PhysicalPlacementRef &staging, const PhysicalPlacementRef &target)
{
   if (json_object_get(json, "containerId") != nullptr)
      target.containerId = staging.containerId;
   if (json_object_get(json, "position") != nullptr)
      target.position = staging.position;
   if (json_object_get(json, "height") != nullptr)
      target.height = staging.height;
   if (json_object_get(json, "orientation") != nullptr)
      target.orientation = staging.orientation;
   if (json_object_get(json, "imageFront") != nullptr)
      target.imageFront = staging.imageFront;
   if (json_object_get(json, "imageRear") != nullptr)
      target.imageRear = staging.imageRear;
}

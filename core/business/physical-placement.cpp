// An object's place in a rack or chassis as JSON: a change checked whole against the container
// and its height in units, then committed member by member.
#include "ovcore-business-physical-placement.h"
#include "ovcore-business-rack.h"
#include "ovcore-objects-lookup.h"

#include <ovjson.h>
#include <ovrcc.h>

#include <jansson.h>

// Uses the same six member names that ModifyPhysicalPlacementFromJson accepts. The caller owns the
// returned reference.
json_t *PhysicalPlacementToJson(const PhysicalPlacement &placement)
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

// An integer member in [low, high]; an absent one keeps *value.
static bool ReadBoundedInteger(json_t *json, const char *member, int64_t low, int64_t high, int64_t *value)
{
   json_t *field = json_object_get(json, member);
   if (field == nullptr)
      return true;
   // An explicit null is not an integer and is refused, unlike an absent member.
   if (!json_is_integer(field) || (json_integer_value(field) < low) || (json_integer_value(field) > high))
      return false;
   *value = json_integer_value(field);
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
   // Serves only to test the text; the value itself is parsed again below once the text is known
   // to be valid.
   uuid_t parsed;
   if (!json_is_string(field) || !_uuid_parseA(json_string_value(field), parsed))
      return false;
   *value = uuid::parseA(json_string_value(field));
   return true;
}

// The container's height in units, 0 for one that sets no bound; an error
// code when the container cannot take the object.
static uint32_t CheckContainer(uint32_t containerId, const NetObj &object, bool allowChassis, int64_t *height)
{
   *height = 0;
   // No container at all is a valid place, with no height to keep to.
   if (containerId == 0)
      return RCC_SUCCESS;
   std::shared_ptr<NetObj> container = FindObjectById(containerId);
   if ((container == nullptr) || container->isDeleted())
      return RCC_INVALID_OBJECT_ID;
   // An object cannot be placed in something that lies beneath it in the tree.
   if (object.isChild(containerId))
      return RCC_OBJECT_LOOP;
   if (container->getObjectClass() == OBJECT_RACK)
   {
      *height = static_cast<const Rack &>(*container).getHeight();
      return RCC_SUCCESS;
   }
   // A chassis is accepted only where the caller allows it and leaves *height at 0, so no unit
   // check follows.
   return ((container->getObjectClass() == OBJECT_CHASSIS) && allowChassis) ? RCC_SUCCESS : RCC_INVALID_OBJECT_ID;
}

// Everything is checked on local values and *copy is assigned only at the end, so an error leaves
// it as it was. CommitPhysicalPlacement then carries the accepted members over.
uint32_t ModifyPhysicalPlacementFromJson(json_t *json, const NetObj &object, PhysicalPlacement *copy, bool allowChassis)
{
   if (!json_is_object(json))
      return RCC_INVALID_ARGUMENT;
   // Held in 64 bits so that an oversized number is refused by its range instead of being cut down
   // to one that fits, and so that the sum of position and height cannot overflow.
   int64_t containerId = copy->containerId, position = copy->position, height = copy->height, orientation = copy->orientation;
   PhysicalPlacement changed = *copy;
   if (!ReadBoundedInteger(json, "containerId", 0, UINT32_MAX, &containerId) ||
       !ReadBoundedInteger(json, "position", 0, INT16_MAX, &position) || !ReadBoundedInteger(json, "height", 1, INT16_MAX, &height) ||
       !ReadBoundedInteger(json, "orientation", 0, PHYSICAL_PLACEMENT_MAX_ORIENTATION, &orientation) ||
       !ReadImage(json, "imageFront", &changed.imageFront) || !ReadImage(json, "imageRear", &changed.imageRear))
      return RCC_INVALID_ARGUMENT;
   int64_t units = 0;
   // Runs even when the JSON names no container: a change of height alone is still checked against
   // the current rack.
   uint32_t rcc = CheckContainer(static_cast<uint32_t>(containerId), object, allowChassis, &units);
   if (rcc != RCC_SUCCESS)
      return rcc;
   // The object fills units position to position + height - 1. In a rack of 42 units, position 40
   // with height 3 ends at 42 and fits; height 4 would end at 43 and is refused. Position 0 skips
   // the check.
   if ((units > 0) && (position > 0) && (position + height - 1 > units))
      return RCC_INVALID_ARGUMENT;
   changed.containerId = static_cast<uint32_t>(containerId);
   changed.position = static_cast<int16_t>(position);
   changed.height = static_cast<int16_t>(height);
   changed.orientation = static_cast<int32_t>(orientation);
   *copy = changed;
   return RCC_SUCCESS;
}

// Takes the same JSON that produced accepted, and copies only the members it names. With
// "position" alone, the other fields keep what they hold now, even if that differs from accepted
// because they changed after the copy was made.
void CommitPhysicalPlacement(json_t *json, const PhysicalPlacement &accepted, PhysicalPlacement *fields)
{
   if (json_object_get(json, "containerId") != nullptr)
      fields->containerId = accepted.containerId;
   if (json_object_get(json, "position") != nullptr)
      fields->position = accepted.position;
   if (json_object_get(json, "height") != nullptr)
      fields->height = accepted.height;
   if (json_object_get(json, "orientation") != nullptr)
      fields->orientation = accepted.orientation;
   if (json_object_get(json, "imageFront") != nullptr)
      fields->imageFront = accepted.imageFront;
   if (json_object_get(json, "imageRear") != nullptr)
      fields->imageRear = accepted.imageRear;
}

// Where an object sits in a rack or a chassis: the container, the first
// unit, the number of units, the orientation and the images of the front
// and rear view, as objects keep them and as the web API changes them.
//
// The functions are pure: they read the container's object but change
// nothing of it; the caller holds the object's fields under its own lock
// and commits an accepted change itself.
#pragma once

#include "ovcore-objects-netobj.h"

#include <ovuuid.h>

#include <cstdint>
#include <string>

typedef struct json_t json_t;

// Orientations 0 to 2 are the ones a placement accepts.
#define PHYSICAL_PLACEMENT_MAX_ORIENTATION 2

struct PhysicalPlacement
{
   uint32_t containerId = 0; // a rack, or a chassis; 0: none
   int16_t position = 0;     // first unit; 0: not placed
   int16_t height = 1;       // in units
   int32_t orientation = 0;
   uuid imageFront; // null: none
   uuid imageRear;
};

// The six placement fields of one object, or of a staging copy of them,
// by reference, so that one piece of code serves the classes that keep
// them apart and those that keep them together.
struct PhysicalPlacementRef
{
   uint32_t &containerId;
   int16_t &position;
   int16_t &height;
   int32_t &orientation;
   uuid &imageFront;
   uuid &imageRear;

   PhysicalPlacementRef(PhysicalPlacement &p)
       : containerId(p.containerId), position(p.position), height(p.height), orientation(p.orientation), imageFront(p.imageFront),
         imageRear(p.imageRear)
   {
   }
   PhysicalPlacementRef(uint32_t &containerRef, int16_t &positionRef, int16_t &heightRef, int32_t &orientationRef, uuid &frontRef,
                        uuid &rearRef)
       : containerId(containerRef), position(positionRef), height(heightRef), orientation(orientationRef), imageFront(frontRef),
         imageRear(rearRef)
   {
   }
};

// {"containerId", "position", "height", "orientation", "imageFront",
// "imageRear"} with the images as GUID text; the caller's.
json_t *PhysicalPlacementToJson(const PhysicalPlacementRef &placement);

// Whether height units from position fit a rack of rackHeight units: with
// units counted from the top the object takes position and the next
// higher-numbered units, counted from the bottom position and the next
// lower-numbered ones.
bool IsValidRackExtent(int position, int height, int rackHeight, bool topBottomNumbering);

// Whether the rack object takes height units from position. The racks'
// folder installs it at start-up.
using RackExtentCheck = bool (*)(const NetObj &rack, int position, int height);
void SetRackExtentCheck(RackExtentCheck check);

// Checks the members of json, then the container they leave the placement
// in: a rack the whole extent must fit, a chassis is a container only when
// allowChassis. A bad value or extent gives RCC_INVALID_ARGUMENT, an
// unknown container or one of another class RCC_INVALID_OBJECT_ID, a
// container below object RCC_OBJECT_LOOP; on success all six values are
// written into staging, which is left alone on a failure.
uint32_t ModifyPhysicalPlacementFromJson(json_t *json, const NetObj &object, const PhysicalPlacementRef &staging, bool allowChassis);

// Copies into target the staged values of the members json holds.
void CommitPhysicalPlacement(json_t *json, const PhysicalPlacementRef &staging, const PhysicalPlacementRef &target);

// A place in a chassis as JSON: "image" (GUID text), "height",
// "heightUnits", "width", "widthUnits", "positionHeight",
// "positionHeightUnits", "positionWidth", "positionWidthUnits" and
// "orientation" (integers). Objects keep it as UTF-8 XML below a root
// "placement", one element a line, the orientation in an element spelled
// "oritentaiton" as stored data has it.
//
// RCC_INVALID_ARGUMENT unless json is an object whose present members
// have those types (the image may be null).
uint32_t ValidateChassisPlacementJson(json_t *json);
// The XML text of a valid placement, numbers read as requests give them
// (absent: 0), a missing or unparsable image as the null GUID; at most
// 1023 bytes.
std::string ChassisPlacementToXml(json_t *json);
// The placement as new JSON for the caller, missing numbers 0; null for
// an empty text, one that does not parse or has another root.
json_t *ChassisPlacementFromXml(const char *xml);

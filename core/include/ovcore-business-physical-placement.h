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

// {"containerId", "position", "height", "orientation", "imageFront",
// "imageRear"} with the images as GUID text; the caller's.
json_t *PhysicalPlacementToJson(const PhysicalPlacement &placement);

// Checks the members of json against the container they name (or the one
// copy holds): a rack takes positions 1 to its height with the whole unit
// range inside it, a chassis is a container only when allowChassis. An
// unknown container or one of another class gives RCC_INVALID_OBJECT_ID, a
// container below object RCC_OBJECT_LOOP and any other bad value
// RCC_INVALID_ARGUMENT; on success the values are written into copy.
uint32_t ModifyPhysicalPlacementFromJson(json_t *json, const NetObj &object, PhysicalPlacement *copy, bool allowChassis);

// Copies into fields the accepted values of the members json holds.
void CommitPhysicalPlacement(json_t *json, const PhysicalPlacement &accepted, PhysicalPlacement *fields);

// A place in a chassis as JSON: "image" (GUID text), "height",
// "heightUnits", "width", "widthUnits", "positionHeight",
// "positionHeightUnits", "positionWidth", "positionWidthUnits" and
// "orientation" (integers). Objects keep it as UTF-8 XML below a root
// "placement", the orientation in an element spelled "oritentaiton" as
// stored data has it.
//
// RCC_INVALID_ARGUMENT unless json is an object whose present members
// have those types (the image may be null).
uint32_t ValidateChassisPlacementJson(json_t *json);
// The XML text of a valid placement.
std::string ChassisPlacementToXml(json_t *json);
// The placement as new JSON for the caller, missing numbers 0; null for
// an empty text, one that does not parse or has another root.
json_t *ChassisPlacementFromXml(const char *xml);

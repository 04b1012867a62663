// A room: a physical room of a site (computer room, electrical or
// mechanical plant room, telecom room) with its floor outline; the racks
// that stand in it are its children.
//
// So far only what creation gives it: the kind of room, the ceiling height
// and the floor outline in millimetres; it has no grid, background or
// passive elements yet, nothing of its own is stored and the tree load does
// not bring it back yet.
//
// Thread-safety: as DataCollectionTarget; the fields are set once, at
// construction.
#pragma once

class OVCPMessage;

#include "ovcore-classes-autobind.h"
#include "ovcore-datacoll-target.h"

#include <jansson.h>

#include <vector>

enum RoomType
{
   ROOM_COMPUTER_ROOM = 0,
   ROOM_ELECTRICAL = 1,
   ROOM_MECHANICAL = 2,
   ROOM_TELECOM = 3,
   ROOM_OTHER = 4
};

struct RoomPoint
{
   int32_t x;
   int32_t y;
};

class Room : public DataCollectionTarget, public AutoBindTarget
{
 public:
   // Reads "roomType" (a code or its name; anything else is OTHER),
   // "height" (below 1: not set) and "outline" (3 to 1024 points with
   // integer "x" and "y") of a creation request; without a valid outline
   // the floor is the rectangle of "width" and "depth" (each below 1 taken
   // as 6000).
   Room(const wchar_t *name, json_t *request);
   // A client's message: its fields are not read yet, so the new room
   // starts from the defaults.
   Room(const wchar_t *name, const OVCPMessage &request) : Room(name, static_cast<json_t *>(nullptr)) {}

   int getObjectClass() const override { return OBJECT_ROOM; }
   // Through the prototype's source node, or the object itself.
   StringMap *getInstanceList(DCObject *prototype) override { return getInstanceListFromSourceNodeOrSelf(prototype); }
   bool isContainerObject() const override { return true; }

 private:
   RoomType m_roomType;
   int32_t m_height;
   std::vector<RoomPoint> m_outline;
};

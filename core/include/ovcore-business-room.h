// A room: a physical room of a site (computer room, electrical or
// mechanical plant room, telecom room) with its floor outline; the racks
// that stand in it are its children.
//
// So far only what creation gives it: the kind of room, the ceiling height
// and the floor outline in millimetres, no reference grid (origin 0, tile 0,
// no labels) and no background image; it has no passive elements yet,
// nothing of its own is stored and the tree load does not bring it back
// yet.
//
// Thread-safety: as DataCollectionTarget; the fields are set once, at
// construction, so they are read without a lock.
#pragma once

class OVCPMessage;

#include "ovcore-classes-autobind.h"
#include "ovcore-datacoll-target.h"

#include <jansson.h>

#include <ovuuid.h>

#include <vector>

enum RoomType
{
   ROOM_COMPUTER_ROOM = 0,
   ROOM_ELECTRICAL = 1,
   ROOM_MECHANICAL = 2,
   ROOM_TELECOM = 3,
   ROOM_OTHER = 4
};

enum RoomGridLabels
{
   ROOM_GRID_LABELS_NONE = 0,
   ROOM_GRID_LABELS_LETTERS_NUMBERS = 1,
   ROOM_GRID_LABELS_NUMBERS_NUMBERS = 2
};

// "COMPUTER_ROOM", "ELECTRICAL", "MECHANICAL", "TELECOM" or "OTHER"; any
// other code is "OTHER".
const char *RoomTypeName(RoomType type);
// "NONE", "LETTERS_NUMBERS" or "NUMBERS_NUMBERS"; any other code is "NONE".
const char *RoomGridLabelsName(RoomGridLabels labels);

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
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;

   RoomType getRoomType() const { return m_roomType; }
   // 0: not set.
   int32_t getHeight() const { return m_height; }
   int32_t getGridOriginX() const { return m_gridOriginX; }
   int32_t getGridOriginY() const { return m_gridOriginY; }
   // 0: no grid.
   int32_t getGridTileSize() const { return m_gridTileSize; }
   RoomGridLabels getGridLabels() const { return m_gridLabels; }
   // The null uuid when there is none.
   uuid getBackgroundImage() const { return m_backgroundImage; }
   // The corners of the floor in order, copied.
   std::vector<RoomPoint> getOutline() const;
   // In square metres; 0 for fewer than three corners.
   double getArea() const;

 private:
   const RoomType m_roomType;
   const int32_t m_height;
   const std::vector<RoomPoint> m_outline;
   const int32_t m_gridOriginX = 0;
   const int32_t m_gridOriginY = 0;
   const int32_t m_gridTileSize = 0;
   const RoomGridLabels m_gridLabels = ROOM_GRID_LABELS_NONE;
   const uuid m_backgroundImage;
};

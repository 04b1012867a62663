// A rack: an equipment rack in which nodes and chassis are mounted, placed
// in a room.
//
// So far only what creation gives it: its height in units, its width and
// depth in millimetres, numbering from the bottom and the origin of its
// room as its place there, with no rotation; it has no passive elements
// yet, nothing of its own is stored and the tree load does not bring it
// back yet. Whether it stands in a room is the object flag
// RACK_PLACED_IN_ROOM.
//
// Thread-safety: as DataCollectionTarget; the fields are set once, at
// construction.
#pragma once

#include "ovcore-datacoll-target.h"

// The object flag of a rack that stands in a room.
#define RACK_PLACED_IN_ROOM 0x00020000

class Rack : public DataCollectionTarget
{
 public:
   // A size below 1 takes the default: 42 units, 600 and 1000 mm.
   Rack(const wchar_t *name, int height, int width, int depth);

   int getObjectClass() const override { return OBJECT_RACK; }
   OVSL_Value *createOVSLObject(OVSL_VM *vm) override;
   // In units.
   int32_t getHeight() const { return m_height; }
   // In millimetres.
   int32_t getWidth() const { return m_width; }
   int32_t getDepth() const { return m_depth; }
   bool isTopBottomNumbering() const { return m_topBottomNumbering; }
   // Its place on the room's floor plan: millimetres and degrees.
   int32_t getRoomX() const { return m_roomX; }
   int32_t getRoomY() const { return m_roomY; }
   int32_t getRoomRotation() const { return m_roomRotation; }
   bool isPlacedInRoom() const { return (getFlags() & RACK_PLACED_IN_ROOM) != 0; }
   // Through the prototype's source node, or the object itself.
   StringMap *getInstanceList(DCObject *prototype) override { return getInstanceListFromSourceNodeOrSelf(prototype); }

 private:
   const int32_t m_height;
   const int32_t m_width;
   const int32_t m_depth;
   const bool m_topBottomNumbering = false;
   const int32_t m_roomX = 0;
   const int32_t m_roomY = 0;
   const int32_t m_roomRotation = 0;
};

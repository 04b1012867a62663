// A rack: an equipment rack in which nodes and chassis are mounted, placed
// in a room.
//
// So far only what creation gives it: its height in units and its width
// and depth in millimetres; it has no passive elements or room placement
// yet, nothing of its own is stored and the tree load does not bring it
// back yet.
//
// Thread-safety: as DataCollectionTarget; the sizes are set once, at
// construction.
#pragma once

#include "ovcore-datacoll-target.h"

class Rack : public DataCollectionTarget
{
 public:
   // A size below 1 takes the default: 42 units, 600 and 1000 mm.
   Rack(const wchar_t *name, int height, int width, int depth);

   int getObjectClass() const override { return OBJECT_RACK; }
   // In units.
   int32_t getHeight() const { return m_height; }
   // Through the prototype's source node, or the object itself.
   StringMap *getInstanceList(DCObject *prototype) override { return getInstanceListFromSourceNodeOrSelf(prototype); }

 private:
   const int32_t m_height;
   const int32_t m_width;
   const int32_t m_depth;
};

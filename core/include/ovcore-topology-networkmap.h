// Network maps: a map shows objects and the links between them, laid out
// from its seed objects by its map type; map groups are the folders of the
// map tree.
//
// So far a map holds only what creation gives it: the map type, the seed
// objects and the canvas type; it has no content or polls yet. A group
// holds only its name. Nothing of their own is stored and the tree load does
// not bring them back yet.
//
// Thread-safety: as NetObj; the canvas type is read and written under the
// object's mutex, the type and seeds are set once, at construction.
#pragma once

#include "ovcore-objects-netobj.h"

#include <ovarray.h>

// Map types the constructor treats apart.
#define MAP_TYPE_CUSTOM 0
#define MAP_INTERNAL_COMMUNICATION_TOPOLOGY 3

class NetworkMap : public NetObj
{
 public:
   // A map of the server's own communication has the server's node among
   // its seeds.
   NetworkMap(int mapType, const IntegerArray<uint32_t> &seedObjects);

   int getObjectClass() const override { return OBJECT_NETWORKMAP; }

   void setCanvasType(int canvasType);

 private:
   const int m_mapType;
   IntegerArray<uint32_t> m_seedObjects;
   int m_canvasType = 0;
};

class NetworkMapGroup : public NetObj
{
 public:
   explicit NetworkMapGroup(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_NETWORKMAPGROUP; }
};

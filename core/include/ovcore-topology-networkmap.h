// Network maps: a map shows objects and the links between them, laid out
// from its seed objects by its map type; map groups are the folders of the
// map tree.
//
// So far a map holds what creation gives it (the map type, the seed objects
// and the canvas type) and a content of elements and links that clones,
// location updates and automatic connection work on
// (ovcore-topology-networkmap-content.h).
// The map has no polls yet, nothing of it is stored and the tree load does
// not bring it back yet. A group holds only its name.
//
// Thread-safety: as NetObj; the canvas type and the content are read and
// written under the object's mutex, the type and seeds are set once, at
// construction.
#pragma once

#include "ovcore-objects-netobj.h"
#include "ovcore-topology-networkmap-content.h"

#include <ovarray.h>
#include <ovstring.h>

#include <memory>
#include <vector>

// Map types the constructor treats apart.
#define MAP_TYPE_CUSTOM 0
#define MAP_INTERNAL_COMMUNICATION_TOPOLOGY 3

// Change bit of a map's elements and links.
#define CHANGE_MAP_CONTENT 0x00000200u

struct ObjLink;

class NetworkMap : public NetObj
{
 public:
   // A map of the server's own communication has the server's node among
   // its seeds.
   NetworkMap(int mapType, const IntegerArray<uint32_t> &seedObjects);

   int getObjectClass() const override { return OBJECT_NETWORKMAP; }

   void setCanvasType(int canvasType);

   // A new, published map with the same type, seeds, canvas type and
   // content, under this map's first parent (none when it has no parent).
   std::shared_ptr<NetworkMap> clone(const wchar_t *name, const wchar_t *alias);

   // Moves the elements (VID_NUM_ELEMENTS from VID_LIST_BASE, 100 fields
   // each) and takes the configuration of the links (VID_NUM_LINKS from
   // 0x40000000, 20 fields each) a client sent; unknown identifiers are
   // skipped.
   void updateObjectLocation(const OVCPMessage &msg);

   // Draws the layer-2 connections between nodes that have elements on the
   // map; the nodes' side, which maps sit below, collects them
   // (CollectL2ConnectionsBetween). Connections of nodes without elements
   // are skipped.
   void autoConnectNodes(const ObjectArray<ObjLink> &connections);

   // Puts an object element for the object at 0,0, 100 by 100; the
   // automatic map update places objects this way. Returns its identifier.
   uint32_t addObjectElement(uint32_t objectId);

   // A copy of the elements and links.
   NetworkMapContent getContent() const;

   // A fresh object (no name, nothing of the source's common properties)
   // holding a copy of the source's map flags, settings and content; the
   // caller holds the source's mutex. Public only for the object allocator:
   // copies are made by clone.
   explicit NetworkMap(const NetworkMap &source);

 private:
   // With m_mutex held.
   bool mergeLink(ObjLink &topologyLink);

   const int m_mapType;
   IntegerArray<uint32_t> m_seedObjects;
   int m_canvasType = 0;
   NetworkMapContent m_content;
   uint32_t m_nextElementId = 1;
   uint32_t m_nextLinkId = 1;
};

class NetworkMapGroup : public NetObj
{
 public:
   explicit NetworkMapGroup(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_NETWORKMAPGROUP; }
};

// The objects and links a network map shows, as built for one map view.
//
// Links join two objects through their interfaces (0: none). Unless
// duplicate links are allowed, a second link between the same two objects
// of the same type is not added.
//
// Thread-safety: one builder at a time.
#pragma once

#include <ovarray.h>
#include <ovstring.h>

#include <cstdint>
#include <vector>

// Link types.
#define LINK_TYPE_NORMAL 0

struct ObjLink
{
   uint32_t id1;
   uint32_t id2;
   uint32_t iface1;
   uint32_t iface2;
   int type;
   String port1;
   String port2;
   String name;
};

class NetworkMapObjectList
{
 public:
   // Each identifier is kept once.
   void addObject(uint32_t id);
   bool isObjectExist(uint32_t id) const { return m_objects.contains(id); }
   int getObjectCount() const { return m_objects.size(); }
   const IntegerArray<uint32_t> &getObjects() const { return m_objects; }

   // The objects are added when they are missing.
   void linkObjects(uint32_t object1, uint32_t iface1, const wchar_t *port1, uint32_t object2, uint32_t iface2, const wchar_t *port2,
                    const wchar_t *name, int type);
   // The first link between the two objects (either way round), or null.
   const ObjLink *getLink(uint32_t object1, uint32_t object2) const;
   const std::vector<ObjLink> &getLinks() const { return m_links; }

   void setAllowDuplicateLinks(bool allow) { m_allowDuplicateLinks = allow; }
   bool isAllowDuplicateLinks() const { return m_allowDuplicateLinks; }

 private:
   IntegerArray<uint32_t> m_objects{0, 16};
   std::vector<ObjLink> m_links;
   bool m_allowDuplicateLinks = false;
};

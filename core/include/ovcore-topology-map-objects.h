// The objects and links a network map shows, as built for one map view.
//
// Links join two objects (with the interfaces and port names at each end,
// when known) and carry a type and a name. An ordinary link found again
// between the same ends is updated rather than added; unless duplicate
// links are kept, an interface carries at most one ordinary link.
//
// Thread-safety: one builder at a time.
#pragma once

#include <ovarray.h>
#include <ovstring.h>

#include <cstdint>
#include <vector>

// Types of the links of a node's communication map.
#define LINK_TYPE_NORMAL 0
#define LINK_TYPE_VPN 1
#define LINK_TYPE_AGENT_TUNNEL 3
#define LINK_TYPE_AGENT_PROXY 4
#define LINK_TYPE_SSH_PROXY 5
#define LINK_TYPE_SNMP_PROXY 6
#define LINK_TYPE_ICMP_PROXY 7
#define LINK_TYPE_ZONE_PROXY 9

class OVCPMessage;

struct ObjLink
{
   uint32_t object1;
   uint32_t object2;
   uint32_t iface1;
   uint32_t iface2;
   String port1;
   String port2;
   String name;
   int type;
};

class NetworkMapObjectList
{
 public:
   // Each identifier is kept once.
   void addObject(uint32_t id);
   bool isObjectExist(uint32_t id) const { return m_objects.contains(id); }
   int getObjectCount() const { return m_objects.size(); }
   const IntegerArray<uint32_t> &getObjects() const { return m_objects; }

   // Adds the link or updates the one with the same ends (either way
   // round); nothing when either object is not in the list. Null texts
   // leave the stored ones as they are.
   void linkObjects(uint32_t object1, uint32_t iface1, const wchar_t *port1, uint32_t object2, uint32_t iface2, const wchar_t *port2,
                    const wchar_t *name, int type);
   // The first link of that type between the two objects, in either
   // direction and whatever its interfaces; null when there is none.
   const ObjLink *getLink(uint32_t object1, uint32_t object2, int type) const;
   const std::vector<ObjLink> &getLinks() const { return m_links; }

   // VID_NUM_OBJECTS and VID_OBJECT_LIST, then VID_NUM_LINKS links from
   // VID_LIST_BASE, ten ids each: ends, type, port names, name, flags
   // (always 0), interfaces.
   void createMessage(OVCPMessage *msg) const;

   void setAllowDuplicateLinks(bool allow) { m_allowDuplicateLinks = allow; }
   bool isAllowDuplicateLinks() const { return m_allowDuplicateLinks; }

 private:
   IntegerArray<uint32_t> m_objects{0, 16};
   std::vector<ObjLink> m_links;
   bool m_allowDuplicateLinks = false;
};

// The graph every topology builder fills: a set of object identifiers and
// the links between them. It holds identifiers only, never references to
// objects, so it may outlive the objects it names.
//
// Links join two objects (with the interfaces and port names at each end,
// when known) and carry a type and a name. An ordinary link found again
// between the same ends is updated rather than added; unless duplicate
// links are kept, an interface carries at most one ordinary link.
//
// Thread-safety: none; a builder fills its own instance, and a shared one
// is only read once it is complete.
#pragma once

#include <ovarray.h>
#include <ovstring.h>

#include <cstdint>
#include <memory>
#include <vector>

// Link types: what joins the two objects.
#define LINK_TYPE_NORMAL 0
#define LINK_TYPE_VPN 1
#define LINK_TYPE_AGENT_TUNNEL 3
#define LINK_TYPE_AGENT_PROXY 4
#define LINK_TYPE_SSH_PROXY 5
#define LINK_TYPE_SNMP_PROXY 6
#define LINK_TYPE_ICMP_PROXY 7
#define LINK_TYPE_SENSOR_PROXY 8
#define LINK_TYPE_ZONE_PROXY 9
#define LINK_TYPE_WIRELESS 10

// Longest connector name a link keeps, in characters.
#define MAX_CONNECTOR_NAME_LENGTH 127

class OVCPMessage;

struct ObjLink
{
   uint32_t object1 = 0;
   uint32_t object2 = 0;
   uint32_t interface1 = 0;
   uint32_t interface2 = 0;
   String connectorName1;
   String connectorName2;
   String name;
   int type = LINK_TYPE_NORMAL;
   // Carried along by every copy and sent to clients; nothing sets a bit.
   uint32_t flags = 0;

   // Takes the other link's name, type, flags, interfaces and connector
   // names, the ends turned round when the other link is this one reversed;
   // the objects stay.
   void update(const ObjLink &other);
   void swap();
};

class NetObj;
class NetworkMap;

class NetworkMapObjectList
{
 public:
   // Identifiers are kept once each, in ascending order.
   void addObject(uint32_t id);
   bool isObjectExist(uint32_t id) const;
   int getObjectCount() const { return m_objects.size(); }
   const IntegerArray<uint32_t> &getObjects() const { return m_objects; }
   // Drops the object and every link that names it.
   void removeObject(uint32_t id);
   // Drops each object the filter rejects; links naming it stay.
   void filterObjects(bool (*filter)(uint32_t id, void *context), void *context);
   void clear();

   // Adds the link or updates the one with the same ends (either way
   // round); nothing when either object is not in the list. Null texts
   // leave the stored ones as they are; the type of a stored link never
   // changes.
   void linkObjects(uint32_t object1, uint32_t interface1, const wchar_t *connectorName1, uint32_t object2, uint32_t interface2,
                    const wchar_t *connectorName2, const wchar_t *name, int type);
   // The first link of the probe's type whose objects and interfaces match
   // the probe's either way round; null when there is none.
   const ObjLink *getLink(const ObjLink &probe) const;
   // The first link of that type between the two objects, in either
   // direction and whatever its interfaces; null when there is none.
   const ObjLink *getLink(uint32_t object1, uint32_t object2, int type) const;
   const std::vector<ObjLink> &getLinks() const { return m_links; }

   // Adds the other graph's objects and links; a link of the same type
   // between the same objects without interfaces is updated from the other
   // one unless duplicate links are kept.
   void merge(const NetworkMapObjectList &other);

   // One identifier set per connected part of the graph, in order of first
   // appearance; a set may name an object more than once.
   std::vector<IntegerArray<uint32_t>> getUnconnectedSets() const;

   // VID_NUM_OBJECTS and VID_OBJECT_LIST, then VID_NUM_LINKS links from
   // VID_LIST_BASE, ten ids each: ends, type, connector names, name, flags,
   // interfaces.
   void createMessage(OVCPMessage *msg) const;

   // Objects, then links, at debug level 7.
   void dumpToLog() const;

   void setAllowDuplicateLinks(bool allow) { m_allowDuplicateLinks = allow; }
   bool isAllowDuplicateLinks() const { return m_allowDuplicateLinks; }

 private:
   IntegerArray<uint32_t> m_objects{64, 64};
   std::vector<ObjLink> m_links;
   bool m_allowDuplicateLinks = false;
};

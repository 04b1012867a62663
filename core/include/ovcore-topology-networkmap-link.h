// A line drawn between two elements of a network map, usually two object
// elements joined by a topology connection: the interfaces at its ends,
// its texts, how the client colours it, and a configuration JSON text of
// which the server reads only routing style, data sources and the objects
// that give its colour; every other member belongs to the client.
//
// A client sends a link with the connector names at base+3 and +4 and the
// element identifiers at base+5 and +6, the server sends them the other way
// round; both directions are kept as they are on the wire.
//
// Thread-safety: none; a link lives inside its map, under the map's mutex.
#pragma once

#include <ovhash.h>
#include <ovstring.h>

#include <cstdint>

#include <jansson.h>

// Map link flags: placed by the server, and kept out of automatic changes.
#define MAP_LINK_AUTO_GENERATED 0x01
#define MAP_LINK_LOCKED 0x02

// How a client colours a link; the server acts on object status and
// script only, and keeps any other value as it is.
#define MAP_LINK_COLOR_SOURCE_DEFAULT 0
#define MAP_LINK_COLOR_SOURCE_OBJECT_STATUS 1
#define MAP_LINK_COLOR_SOURCE_CUSTOM_COLOR 2
#define MAP_LINK_COLOR_SOURCE_SCRIPT 3
#define MAP_LINK_COLOR_SOURCE_AUTO 5

// A map message carries link k from this base, 20 fields each.
#define MAP_LINK_MESSAGE_BASE 0x40000000u
#define MAP_LINK_MESSAGE_FIELDS 20u

class OVCPMessage;
struct ObjLink;

class NetworkMapLink
{
 public:
   NetworkMapLink(uint32_t id, uint32_t element1, uint32_t interface1, uint32_t element2, uint32_t interface2, int type);
   // As a client sends it.
   NetworkMapLink(const OVCPMessage &msg, uint32_t base);

   // As the server sends it.
   void fillMessage(OVCPMessage *msg, uint32_t base) const;
   // A member of a map's "links": everything but the identifier, absent
   // texts as null and no "config" when there is no configuration.
   json_t *toJson() const;

   // Takes the topology link's interfaces (and, with updateNames, its
   // texts), sets the style its type asks for and drops the objects that
   // gave the colour; a locked link stays as it is. True when anything
   // changed. The caller turns the topology link to this link's
   // orientation first.
   bool update(const ObjLink &topologyLink, bool updateNames);

   // Counts (add) or uncounts the data sources the configuration shows.
   void getDciList(CountingHashSet<uint32_t> *dciSet, bool add) const;
   // Counts or uncounts the objects whose status gives the colour, when
   // the colour comes from object status.
   void updateColorSourceObjectList(CountingHashSet<uint32_t> *objectSet, bool add) const;

   uint32_t id;
   uint32_t element1;
   uint32_t element2;
   uint32_t interface1;
   uint32_t interface2;
   int type;
   // Empty when none.
   String name;
   String connectorName1;
   String connectorName2;
   uint32_t flags = 0;
   int colorSource = MAP_LINK_COLOR_SOURCE_DEFAULT;
   // 0x00BBGGRR.
   uint32_t color = 0;
   String colorProvider;
   // The configuration JSON text; empty when none.
   String config;
};

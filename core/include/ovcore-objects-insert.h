// How an object enters and leaves the global object indexes
// (ovcore-objects-indexes.h): NetObjInsert puts it into every index its class
// belongs to, NetObjDeleteFromIndexes takes it out of all but the index by
// ID, which keeps a deleted object until the syncer has deleted its rows.
//
// With AF_ENABLE_ZONING set, nodes, interfaces and subnets are indexed by
// address inside the zone of their UIN and the global address indexes stay
// empty; otherwise the global address indexes hold them.
//
// Thread-safety: any thread. Each index is changed under its own lock, one
// after the other, so for a moment an object can be in some indexes and not
// yet in others; lookups may see that.
#pragma once

#include "ovcore-objects-netobj.h"

#include <memory>

class InetAddress;
class Interface;
class Node;

// newObject: just created, not loaded: it gets a new identifier (and a GUID
// unless importedObject keeps its own), is marked modified, gets its
// per-object data tables when it collects data, and modules hear of its
// creation rather than of an insert. False, with the object in no index,
// when a new object could get no identifier (the database refused its
// mark); an object loaded is always inserted.
bool NetObjInsert(const std::shared_ptr<NetObj> &object, bool newObject, bool importedObject);
void NetObjDeleteFromIndexes(const NetObj &object);
// How a new data collection target gets its per-object data tables: set at
// start-up, before any object is inserted, by the folder that keeps the
// collected data; null (the default): none are made.
void SetObjectDataTablesCreator(void (*create)(uint32_t objectId));

// Moves an interface or a node from its old address to the new one in the
// address index of its zone (zoning on) or the global one.
void UpdateInterfaceIndex(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<Interface> &iface);
void UpdateNodeIndex(const InetAddress &oldAddress, const InetAddress &newAddress, const std::shared_ptr<Node> &node);

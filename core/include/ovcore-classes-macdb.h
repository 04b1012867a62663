// The MAC address database: which interfaces and access points carry each
// hardware address. Interfaces and access points register on insert into
// the global indexes and leave on deletion; an access point registers its
// own address and each radio's BSSID. Several objects may share an address;
// lookups answer with the one registered last.
//
// Only 6-byte unicast addresses that are not all zero are stored or looked
// up; the virtual router addresses of VRRP, HSRP and GLBP, which move
// between routers, are never stored.
//
// Thread-safety: one reader/writer lock guards the database; any thread.
// Lookups return strong references. The duplicate reporter runs after the
// lock is released.
#pragma once

#include "ovcore-objects-netobj.h"

#include <ovmacaddr.h>

#include <memory>

class AccessPoint;
class Interface;

void MacDbAddObject(const MacAddress &address, const std::shared_ptr<NetObj> &object);
// Removes the object with that ID from the address's list, if it is there.
void MacDbRemoveObject(const MacAddress &address, uint32_t objectId);
void MacDbAddInterface(const std::shared_ptr<Interface> &iface);
void MacDbAddAccessPoint(const std::shared_ptr<AccessPoint> &accessPoint);
void MacDbRemoveInterface(const Interface &iface);
void MacDbRemoveAccessPoint(const AccessPoint &accessPoint);

// The object registered last under the address; mac names 6 bytes, taken
// as they are.
std::shared_ptr<NetObj> MacDbFind(const uint8_t *mac);
// The same after the address checks: none for an address never stored.
std::shared_ptr<NetObj> MacDbFind(const MacAddress &mac);

// A 6-byte unicast address that is not all zero.
bool MacDbIsLookupAddress(const MacAddress &address);
// A lookup address that is no virtual router address.
bool MacDbIsStorableAddress(const MacAddress &address);

// Called when an interface of another node registers an address that is
// already known, once the server is active: the new interface's node, the
// address and the "node/interface" list of every object under it. The
// event layer above installs the reporter that posts the event.
using MacDbDuplicateReporter = void (*)(uint32_t nodeId, const MacAddress &address, const wchar_t *interfaces);
void SetMacDbDuplicateReporter(MacDbDuplicateReporter reporter);

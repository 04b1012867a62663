// The MAC address database: which interface or access point owns each
// hardware address. Interfaces and access points register on insert into
// the global indexes and leave on deletion.
//
// Thread-safety: one mutex guards the database; any thread. Lookups return
// strong references.
#pragma once

#include "ovcore-objects-netobj.h"

#include <ovmacaddr.h>

#include <memory>
#include <utility>
#include <vector>

class AccessPoint;
class Interface;

// An invalid (all-zero or empty) address is not registered.
void MacDbAddInterface(const std::shared_ptr<Interface> &iface);
void MacDbAddAccessPoint(const std::shared_ptr<AccessPoint> &accessPoint);
// Removes the address only while it still belongs to this object.
void MacDbRemoveInterface(const Interface &iface);
void MacDbRemoveAccessPoint(const AccessPoint &accessPoint);

// The owner of the address; mac names 6 bytes.
std::shared_ptr<NetObj> MacDbFind(const uint8_t *mac);
std::shared_ptr<NetObj> MacDbFind(const MacAddress &mac);
// Every registered address with its owner, copied under the lock so that
// the caller looks at them without it.
std::vector<std::pair<MacAddress, std::shared_ptr<NetObj>>> MacDbSnapshot();

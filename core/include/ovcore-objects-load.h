// The two steps that hang a loaded subnet into the tree: under the zone of
// its UIN while zoning is on, else under the entire network. A subnet marked
// deleted stays unlinked, as does one whose zone does not exist.
//
// Thread-safety: any thread; the links take the objects' own locks.
// CreateStoredObject learns the classes on its first call.
#pragma once

#include <memory>

class NetObj;
class Subnet;

// An empty object of a stored class, made as the tree load makes it, for a
// reload of one object; null for a class no load step makes. After the tree
// load only.
std::shared_ptr<NetObj> CreateStoredObject(int objectClass);

void LinkSubnetToZone(const std::shared_ptr<Subnet> &subnet);
void LinkSubnetToEntireNetwork(const std::shared_ptr<Subnet> &subnet);

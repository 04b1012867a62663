// The two steps that hang a loaded subnet into the tree: under the zone of
// its UIN while zoning is on, else under the entire network. A subnet marked
// deleted stays unlinked, as does one whose zone does not exist.
//
// Thread-safety: any thread; the links take the objects' own locks.
#pragma once

#include <memory>

class Subnet;

void LinkSubnetToZone(const std::shared_ptr<Subnet> &subnet);
void LinkSubnetToEntireNetwork(const std::shared_ptr<Subnet> &subnet);

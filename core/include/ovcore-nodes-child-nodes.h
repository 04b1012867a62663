// The nodes below an object that a user may read, walking only through
// readable objects (ovcore-objects-readable-children.h).
//
// Thread-safety: any thread; the list is the caller's.
#pragma once

#include <ovarray.h>

#include <cstdint>

class NetObj;
class Node;

// Adds each such node once, leaving out those the list already holds.
void AddChildNodesToList(const NetObj &parent, SharedObjectArray<Node> *nodes, uint32_t userId);

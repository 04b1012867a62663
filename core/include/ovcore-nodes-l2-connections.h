// The layer-2 connections among a set of nodes, as a network map draws them
// between its nodes when a client asks it to connect them.
//
// Thread-safety: any thread; each node's interfaces are read as they are.
#pragma once

#include <ovarray.h>

#include <cstdint>

struct ObjLink;

// For each pair i < j of the identifiers that are both nodes, node i's
// links to node j (Node::getL2Connections), appended to links.
void CollectL2ConnectionsBetween(const IntegerArray<uint32_t> &nodeIds, ObjectArray<ObjLink> *links);

// Creating a node on a client's behalf, in either request form: where the
// new node goes and how the node procedure builds it.
//
// Thread-safety: as the steps of ovcore-objects-create-steps.h; PollNewNode
// takes its own locks.
#pragma once

#include <cstdint>
#include <memory>

class NetObj;
struct NewNodeData;
struct NewObjectRequest;

// Completes a new node's address from nodeHostName (byHostName) or its host
// name from nodeAddress; a node without a parent goes below the subnet its
// address lies in.
void PlaceNewNode(NewObjectRequest *r, bool byHostName);
// The node procedure builds, inserts and links the node, below the parent
// when that is a cluster. Without a node, *rcc says why.
std::shared_ptr<NetObj> CreateNewNode(const NewObjectRequest &r, NewNodeData *data, uint32_t *rcc);

// The new-node procedure: every node the server creates at run time is
// described by a NewNodeData record and made by PollNewNode, which refuses
// an address the zone already knows, creates and inserts the node and binds
// it.
//
// So far the record holds the address, name, zone, creation flags and
// cluster, and the procedure only makes the node: it links the node below
// the subnet that holds its address (none when the zone has no such
// subnet; no subnet is created), and into the cluster when one is given,
// and publishes it. It honours no creation flag but the one that skips the
// duplicate check, runs no configuration poll and posts no event yet.
//
// Thread-safety: PollNewNode runs on the caller's thread; two calls for the
// same address at the same moment may both pass the duplicate check.
#pragma once

#include "ovcore-classes-cluster.h"
#include "ovcore-nodes-node.h"

#include <ovinetaddr.h>

#include <jansson.h>

#include <memory>

// Creation flag: make the node even when its address is already known.
#define NEW_NODE_NO_DUPLICATE_CHECK 0x0100

struct NewNodeData
{
   // The address is taken without its mask; reads "name" (empty: the node
   // is named after its address), "zoneUIN" and "creationFlags" of a
   // creation request.
   NewNodeData(json_t *request, const InetAddress &address);

   InetAddress ipAddr;
   wchar_t name[NObject::NAME_SIZE];
   int32_t zoneUIN;
   uint32_t creationFlags;
   // The cluster the new node joins; none by default.
   std::shared_ptr<Cluster> cluster;
};

// The new node, or none with the reason in rcc: RCC_ADDRESS_IN_USE when a
// node of the zone has the address or it is the network address of a
// subnet of the zone. rcc may be null; it gets RCC_SUCCESS with a node.
std::shared_ptr<Node> PollNewNode(NewNodeData *data, uint32_t *rcc);

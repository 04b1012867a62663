// What the views of a node's surroundings share: the topology graphs around
// an object, the tables its devices report (ARP cache, routing table,
// forwarding database, wireless radios and stations), and the opening of a
// request on the node or wireless object they are read from.
//
// Every view shows only what the user may read: objects of a graph, the
// neighbour nodes and the access points of a table that the user may not
// read are left out or named 0 and null, never a reason to refuse.
#pragma once

#include "restapi.h"

#include <ovcore-nodes-node.h>

#include <memory>

int H_ObjectL2Topology(Context *context);
int H_ObjectIPTopology(Context *context);
int H_ObjectOSPFTopology(Context *context);
int H_ObjectInternalTopology(Context *context);
int H_ObjectArpCache(Context *context);
int H_ObjectRoutingTable(Context *context);
int H_ObjectSwitchForwardingDatabase(Context *context);
int H_ObjectWirelessRadios(Context *context);
int H_ObjectWirelessStations(Context *context);

// The readable node of ":object-id", or null with the status to answer:
// 400, 404 and 403 without body, 400 "Object is not a node" for another
// class.
std::shared_ptr<Node> GetNodeForRequest(Context *context, int *status);
// As above for a node, an access point or a wireless domain.
std::shared_ptr<NetObj> GetWirelessObjectForRequest(Context *context, int *status);

// "nodeId" and "nodeName" of the node when there is one the user may read,
// else 0 and null.
void AddPeerNodeFields(json_t *entry, const std::shared_ptr<NetObj> &node, uint32_t userId);

// The object that stands for the server pair of a high-availability cluster
// in the object tree: a Cluster whose members are the nodes of the two
// servers, kept when the server activates and when the peer channel asks.
//
// Thread-safety: HAUpdateClusterObject is serialised by its own mutex; any
// thread (the activation thread, the poll manager).
#pragma once

#include <memory>

class Cluster;
class Node;

// Nothing outside cluster mode.
void HAUpdateClusterObject();
// The peer's node as a member: found by name or host name (moved off a
// loopback address), else the node of the peer's address, else a new one.
void HAUpdatePeerMember(const std::shared_ptr<Cluster> &cluster, const wchar_t *peerName, const wchar_t *peerAddress);
// Adds the node unless it belongs to a cluster already; logs either way.
void HARegisterClusterMember(const std::shared_ptr<Cluster> &cluster, const std::shared_ptr<Node> &node);

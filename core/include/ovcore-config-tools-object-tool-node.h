// The node an object tool runs on for the object a client names.
//
// Thread-safety: any thread.
#pragma once

#include <memory>

class NetObj;

// The object itself for a node; the parent node of an interface, a network
// service or a VPN connector; null for any other object. So far the other
// classes that stand on a node (access points, sensors, ...) find none.
std::shared_ptr<NetObj> GetParentNodeForObjectTool(const std::shared_ptr<NetObj> &object);

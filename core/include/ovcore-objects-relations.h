// Queries over the whole store that report relations between objects: who
// is whose ancestor and which rights a user holds on which objects, the
// latter written to "object_access_snapshot" for reporting.
//
// Thread-safety: any thread.
#pragma once

#include <ovarray.h>

#include <cstdint>

class NetObj;

// True when the object childId exists and parentId is among its parents at
// any depth.
bool IsParentObject(uint32_t parentId, uint32_t childId);

// Replaces the user's rows of "object_access_snapshot" with the objects of
// the class (-1 or a code outside 1..45: every object) on which the user
// holds any right, in one transaction: on failure the previous rows stay.
bool CreateObjectAccessSnapshot(uint32_t userId, int objectClass);

// What makes a node depend on another: bits of dependencyType.
// clang-format off
#define NODE_DEP_AGENT_PROXY 0x01
#define NODE_DEP_SNMP_PROXY  0x02
#define NODE_DEP_ICMP_PROXY  0x04
#define NODE_DEP_DC_SOURCE   0x08
// clang-format on

struct DependentNode
{
   uint32_t nodeId;
   uint32_t dependencyType;
};

// The nodes that use the node as a proxy or as a data collection source,
// in ID order; a new array for the caller.
StructArray<DependentNode> *GetNodeDependencies(uint32_t nodeId);

// How a node (of the nodes folder's class) depends on the node nodeId, as
// dependency bits. The nodes folder installs it at start-up; until then no
// node depends on another.
using NodeDependencyTest = uint32_t (*)(const NetObj &node, uint32_t nodeId);
void SetNodeDependencyTest(NodeDependencyTest test);

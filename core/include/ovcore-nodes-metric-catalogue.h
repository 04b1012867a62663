// The metric catalogue clients offer when a user defines an item: which
// node's catalogue of agent (or device driver) metrics, tables and lists
// applies to an object, and for objects that stand for many nodes
// (templates, clusters) the union of every node's catalogue, written into
// client messages and JSON.
//
// Thread-safety: each node's catalogue is read under that node's lock, one
// node at a time; the arrays returned are the caller's, holding copies.
#pragma once

#include "ovcore-datacoll-catalogue.h"

#include <ovarray.h>
#include <ovsrv-agent-catalogue.h>

#include <cstdint>
#include <memory>

class NetObj;
class Node;
class OVCPMessage;
struct json_t;

// Where an object's catalogue comes from.
#define METRIC_SOURCE_NONE 0
#define METRIC_SOURCE_NODE 1      // one node's, which may be gone
#define METRIC_SOURCE_ALL_NODES 2 // the union over all nodes

// A node is its own source, a chassis its controller's and a sensor its
// gateway's; node is empty for the others and when that node is gone.
int GetMetricSourceNode(const NetObj &object, std::shared_ptr<Node> *node);

// Unions over the nodes in index order: the first definition seen of each
// name (compared ignoring case) stays, in first-seen order. origin: 1
// agent, 10 device driver.
ObjectArray<AgentParameterDefinition> *GetFullAgentParameterList(int origin);
ObjectArray<AgentTableDefinition> *GetFullAgentTableList();
ObjectArray<AgentListDefinition> *GetFullAgentListList();

// The unions in the fields of a client's reply; flags: CATALOGUE_*.
void FillAgentParameterAndTableList(OVCPMessage *msg, int origin, uint16_t flags);
void FillAgentListList(OVCPMessage *msg);

// {"metrics": [...]} and, for the agent origin, "tables" and "lists"; null
// when the object has no catalogue. The caller owns the result.
json_t *GetAvailableMetricsAsJson(NetObj &object, int origin);

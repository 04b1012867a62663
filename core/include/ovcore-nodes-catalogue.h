// What a node's agent and device driver can read: the catalogues of
// metrics, tables and lists the configuration poll took from them.
//
// Thread-safety: a member of its node, read and written under the node's
// mutex, which the node's openParamList and its kin hold for the caller.
#pragma once

#include <memory>
#include <ovarray.h>
#include <ovsrv-agent-catalogue.h>

struct NodeCatalogue
{
   std::unique_ptr<ObjectArray<AgentParameterDefinition>> agentParameters;
   std::unique_ptr<ObjectArray<AgentParameterDefinition>> driverParameters;
   std::unique_ptr<ObjectArray<AgentTableDefinition>> agentTables;
   std::unique_ptr<ObjectArray<AgentListDefinition>> agentLists;
};

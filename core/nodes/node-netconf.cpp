// NETCONF of nodes. Nodes open no NETCONF session yet, so every metric is
// answered as by a node without NETCONF and no RPC batch runs.
#include "ovcore-nodes-node.h"

#include <ovsrv-agent-errors.h>

DataCollectionError Node::getMetricFromNetconf(const wchar_t *, wchar_t *, size_t)
{
   return DCE_NOT_SUPPORTED;
}

int ExecuteNetconfRpcBatch(Node *, int count, const char *const *, char **replies, uint32_t, uint32_t *error)
{
   for (int i = 0; i < count; i++)
      replies[i] = nullptr;
   *error = ERR_NOT_IMPLEMENTED;
   return -1;
}

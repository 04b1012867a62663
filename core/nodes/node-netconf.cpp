// Metrics a node gives over NETCONF. Nodes open no NETCONF session yet, so
// every name is answered as by a node without NETCONF.
#include "ovcore-nodes-node.h"

DataCollectionError Node::getMetricFromNetconf(const wchar_t *, wchar_t *, size_t)
{
   return DCE_NOT_SUPPORTED;
}

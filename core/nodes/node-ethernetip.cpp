// Metrics a node gives over EtherNet/IP. Nodes do not speak EtherNet/IP
// yet, so every name is answered as by a node without it.
#include "ovcore-nodes-node.h"

DataCollectionError Node::getMetricFromEtherNetIP(const wchar_t *, wchar_t *, size_t)
{
   return DCE_NOT_SUPPORTED;
}

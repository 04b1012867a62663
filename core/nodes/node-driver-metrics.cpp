// Metrics a node's network device driver reads. Nodes are bound to no
// driver until configuration polls run, so every name is answered as by a
// driver without metrics.
#include "ovcore-nodes-node.h"

DataCollectionError Node::getMetricFromDeviceDriver(const wchar_t *, wchar_t *, size_t)
{
   return DCE_NOT_SUPPORTED;
}

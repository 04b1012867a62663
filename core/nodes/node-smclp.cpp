// Metrics a node gives over SM-CLP, its management processor's command
// line. Nodes open no SM-CLP connection yet, so every name is answered as
// by a node without one.
#include "ovcore-nodes-node.h"

DataCollectionError Node::getMetricFromSmclp(const wchar_t *, wchar_t *, size_t)
{
   return DCE_NOT_SUPPORTED;
}

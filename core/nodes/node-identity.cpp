#include "ovcore-nodes-node.h"

bool Node::resolveName(bool, wchar_t *, const wchar_t **)
{
   return false;
}

uint32_t Node::detectNodeType(wchar_t *, wchar_t *)
{
   return 0;
}

void Node::updateClusterMembership() {}

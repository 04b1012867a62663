#include "ovcore-nodes-node.h"

bool Node::getComponentIdentification(const wchar_t *, String *, String *) const
{
   return false;
}

#include "ovcore-nodes-node.h"

bool Node::updateInterfaceConfiguration(uint32_t)
{
   return false;
}

void Node::updateInterfacesFromEntityMib(Component *) {}

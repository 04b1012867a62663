// The interface's node as the node class, which only this layer and those
// above it see; below, the interface hands out its node as a NetObj.
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"

std::shared_ptr<Node> Interface::getParentNode() const
{
   return std::static_pointer_cast<Node>(getParentNodeObject());
}

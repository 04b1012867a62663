// A template leaving a node: besides the copies of its items, the agent
// policies it installed on the node go.
#include "ovcore-classes-template.h"
#include "ovcore-nodes-node.h"

void Node::onTemplateRemove(const std::shared_ptr<DataCollectionOwner> &source, bool removeDCI)
{
   if (source->getObjectClass() == OBJECT_TEMPLATE)
      static_cast<Template &>(*source).removeAllPolicies(std::static_pointer_cast<Node>(self()));
   DataCollectionTarget::onTemplateRemove(source, removeDCI);
}

#include "ovcore-nodes-node.h"
#include "ovcore-nodes.h"

int Node::checkForDuplicates(std::shared_ptr<Node> *, wchar_t *, size_t)
{
   return 0;
}

void Node::reconcileWithDuplicateNode(Node *) {}

void DeleteDuplicateNode(const std::shared_ptr<Node> &, const std::shared_ptr<Node> &, const wchar_t *) {}

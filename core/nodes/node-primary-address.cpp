#include "ovcore-nodes-node.h"

void Node::updatePrimaryIpAddr() {}

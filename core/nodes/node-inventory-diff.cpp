#include "ovcore-nodes-node.h"

bool Node::updateSystemHardwareInformation(PollerInfo *, uint32_t)
{
   return false;
}

bool Node::updateSoftwarePackages(PollerInfo *, uint32_t)
{
   return false;
}

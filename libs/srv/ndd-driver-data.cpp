// Per-node driver state: attached to its node once the driver has analysed the device.
#include "ovsrvndd.h"

#include <ovlog.h>
#include <ovtext.h>

DriverData::DriverData() : nodeId(0), nodeName{}
{
}

void DriverData::attachToNode(uint32_t nodeId, const uuid &nodeGuid, const wchar_t *nodeName)
{
   this->nodeId = nodeId;
   this->nodeGuid = nodeGuid;
   wcslcpy(this->nodeName, nodeName, sizeof(this->nodeName) / sizeof(wchar_t));
   ovlog_debug_tag(L"ndd.common", 5, L"Driver data attached to node %ls [%u]", this->nodeName, nodeId);
}

// The Windows performance objects of a node; no agent is asked yet, so no node has any.
#include "ovcore-dc-services-winperf.h"

ObjectArray<WinPerfObject> *WinPerfObject::getWinPerfObjectsFromNode(Node *, AgentConnection *)
{
   return nullptr;
}

uint32_t WinPerfObject::fillMessage(OVCPMessage *, uint32_t baseId) const
{
   return baseId;
}

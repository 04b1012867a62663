#include "ovcore-dc-services-winperf.h"

ObjectArray<WinPerfObject> *WinPerfObject::getWinPerfObjectsFromNode(Node *, AgentConnection *)
{
   return nullptr;
}

uint32_t WinPerfObject::fillMessage(OVCPMessage *, uint32_t baseId) const
{
   return baseId;
}

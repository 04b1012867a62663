// Protocol version negotiation between two OVCP peers.
#include "ovcp.h"
#include "ovcp-codes.h"

#include <arpa/inet.h>

OVCP_MESSAGE *CreateOVCPCapsRequest(uint32_t requestId, bool announceVersion)
{
   OVCPMessage request(CMD_GET_OVCP_CAPS, requestId);
   request.setControlData(0);
   OVCP_MESSAGE *raw = request.serialize(false);
   if (announceVersion)
      raw->flags = htons(ntohs(raw->flags) | (OVCP_VERSION << MF_VERSION_SHIFT));
   return raw;
}

OVCPMessage *CreateOVCPCapsAnswer(const OVCPMessage &request, int version, uint32_t capabilities)
{
   auto answer = new OVCPMessage(CMD_OVCP_CAPS, request.getId());
   answer->setControlData((static_cast<uint32_t>(version) << 24) | (capabilities & 0x00FFFFFF));
   return answer;
}

int GetPeerOVCPVersion(const OVCPMessage *answer, uint32_t *capabilities)
{
   if (capabilities != nullptr)
      *capabilities = 0;
   if (answer == nullptr || !answer->isControl())
      return 1;
   if (capabilities != nullptr)
      *capabilities = answer->getControlData() & 0x00FFFFFF;
   return static_cast<int>(answer->getControlData() >> 24);
}

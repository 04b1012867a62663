// Protocol version negotiation between two OVCP peers.
#include "ovcp.h"
#include "ovcommchannel.h"
#include "ovcp-codes.h"
#include "ovsocket.h"

#include <arpa/inet.h>
#include <chrono>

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

namespace
{
// Reads exactly size bytes unless the time runs out (0), the channel ends or fails (-1).
int ReadExactlyFromChannel(AbstractCommChannel *channel, uint8_t *buffer, size_t size, std::chrono::steady_clock::time_point deadline)
{
   size_t done = 0;
   while (done < size)
   {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0)
         return 0;
      ssize_t n = channel->recv(buffer + done, size - done, static_cast<uint32_t>(left));
      if ((n == RECV_TIMEOUT) || (n == RECV_WOULD_BLOCK))
         return 0;
      if (n <= 0)
         return -1;
      done += static_cast<size_t>(n);
   }
   return 1;
}

// Reads and drops the body of a message that is not the answer, so the
// stream stays at a message boundary.
int SkipMessageBody(AbstractCommChannel *channel, size_t size, std::chrono::steady_clock::time_point deadline)
{
   uint8_t buffer[4096];
   while (size > 0)
   {
      size_t chunk = std::min(size, sizeof(buffer));
      int rc = ReadExactlyFromChannel(channel, buffer, chunk, deadline);
      if (rc <= 0)
         return rc;
      size -= chunk;
   }
   return 1;
}
}

bool OVCPGetPeerProtocolVersion(AbstractCommChannel *channel, int *version, uint32_t *capabilities, Mutex *sendMutex, uint32_t timeoutMs)
{
   OVCP_MESSAGE *request = CreateOVCPCapsRequest(0, true);
   size_t requestSize = ntohl(request->size);
   bool sent = channel->send(request, requestSize, sendMutex) == static_cast<ssize_t>(requestSize);
   MemFree(request);
   if (!sent)
      return false;

   auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
   OVCP_MESSAGE header;
   int rc = ReadExactlyFromChannel(channel, reinterpret_cast<uint8_t *>(&header), OVCP_HEADER_SIZE, deadline);
   if (rc < 0)
      return false;

   OVCPMessage *answer = nullptr;
   if (rc > 0)
   {
      size_t size = ntohl(header.size);
      if ((size < OVCP_HEADER_SIZE) || (size % 8 != 0))
         return false;
      if ((ntohs(header.flags) & MF_CONTROL) && (size == OVCP_HEADER_SIZE))
         answer = OVCPMessage::deserialize(&header, OVCP_HEADER_SIZE);
      else if (SkipMessageBody(channel, size - OVCP_HEADER_SIZE, deadline) < 0)
         return false;
   }
   *version = GetPeerOVCPVersion(answer, capabilities);
   delete answer;
   return true;
}

// Sending of one OVCP message on a socket, encrypted first when the session has a context.
#include "ovcp-crypto.h"
#include "ovsocket.h"

#include <arpa/inet.h>

bool SendOVCPMessage(int socket, const OVCP_MESSAGE *msg, OVCPEncryptionContext *context, Mutex *lock, uint32_t timeoutMs)
{
   const void *data = msg;
   size_t size = ntohl(msg->size);
   OVCP_ENCRYPTED_MESSAGE *frame = nullptr;
   if (context != nullptr)
   {
      frame = context->encryptMessage(msg);
      if (frame == nullptr)
         return false;
      data = frame;
      size = ntohl(frame->size);
   }
   bool sent = SendEx(socket, data, size, 0, lock, timeoutMs) == static_cast<ssize_t>(size);
   MemFree(frame);
   return sent;
}

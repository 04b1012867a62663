// Message receiver on a byte channel (a socket or a channel multiplexed
// inside another connection).
#include "ovcp-receiver.h"
#include "ovcommchannel.h"
#include "ovsocket.h"

CommChannelMessageReceiver::CommChannelMessageReceiver(std::shared_ptr<AbstractCommChannel> channel, size_t initialSize, size_t maxSize)
    : AbstractMessageReceiver(initialSize, maxSize), m_channel(std::move(channel))
{
}

size_t CommChannelMessageReceiver::readBytes(uint8_t *buffer, size_t size, uint32_t timeout, MessageReceiverResult *result)
{
   ssize_t n = m_channel->recv(buffer, size, timeout);
   if (n > 0)
      return static_cast<size_t>(n);
   if (n == 0)
      *result = MSGRECV_CLOSED;
   else if ((n == RECV_TIMEOUT) || (n == RECV_WOULD_BLOCK))
      *result = MSGRECV_TIMEOUT;
   else
      *result = MSGRECV_COMM_FAILURE;
   return 0;
}

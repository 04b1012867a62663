// The encapsulation layer: one framed message out, its reply read whole before a deadline
// and checked for command and status, and the search for an item in a reply's item list.
#include "eip-encapsulation.h"

#include <ovbytestream.h>
#include <ovtime.h>

// Sends a request as header and data in one buffer, then reads the reply in two steps: the fixed
// header first, then as many data bytes as the header declares. EIP_Exchange joins the two halves
// and stops at the first failure. The time-out applies to the send and then afresh to the whole
// reply, so an exchange may last about twice the given value. EIP_FindItem needs no socket and
// works on reply data already in memory.
EIP_Status EIP_SendMessage(SOCKET s, uint16_t command, uint32_t session, const std::vector<uint8_t> &data, uint32_t timeoutMs)
{
   ByteStream frame(EIP_HEADER_SIZE + data.size());
   frame.writeL(command);
   frame.writeL(static_cast<uint16_t>(data.size()));
   frame.writeL(session);
   frame.writeL(static_cast<uint32_t>(0)); // status
   frame.writeL(static_cast<uint64_t>(0)); // sender context
   frame.writeL(static_cast<uint32_t>(0)); // options
   frame.write(data.data(), data.size());
   if (SendEx(s, frame.buffer(), frame.size(), 0, nullptr, timeoutMs) != static_cast<ssize_t>(frame.size()))
      return EIP_Status::callFailure(EIP_CALL_COMM_ERROR);
   return EIP_Status::success();
}

// Fills the whole buffer before the deadline (monotonic clock).
static EIP_Status ReceiveExactly(SOCKET s, uint8_t *buffer, size_t size, int64_t deadline)
{
   size_t received = 0;
   while (received < size)
   {
      // Recomputed on every pass, so a device that sends a few bytes at a time cannot stretch the
      // total wait.
      int64_t left = deadline - GetMonotonicClockTime();
      if (left <= 0)
         return EIP_Status::callFailure(EIP_CALL_TIMEOUT);
      ssize_t rc = RecvEx(s, buffer + received, size - received, 0, static_cast<uint32_t>(left));
      if (rc == RECV_TIMEOUT)
         return EIP_Status::callFailure(EIP_CALL_TIMEOUT);
      // A result of 0 means that the peer closed the connection before the buffer was full.
      if (rc <= 0)
         return EIP_Status::callFailure(EIP_CALL_COMM_ERROR);
      received += static_cast<size_t>(rc);
   }
   return EIP_Status::success();
}

// Header and data share one deadline. Only the first 12 header bytes are parsed; the sender
// context and options are read off the socket but not looked at.
static EIP_Status ReceiveMessage(SOCKET s, uint32_t timeoutMs, EIP_Message *message)
{
   int64_t deadline = GetMonotonicClockTime() + timeoutMs;
   uint8_t header[EIP_HEADER_SIZE];
   EIP_Status status = ReceiveExactly(s, header, sizeof(header), deadline);
   if (!status.isSuccess())
      return status;
   ConstByteStream in(header, sizeof(header));
   message->command = in.readUInt16L();
   uint16_t length = in.readUInt16L();
   message->session = in.readUInt32L();
   message->status = in.readUInt32L();
   // The length has 16 bits, so a reply can make this buffer at most 65535 bytes long. With length
   // 0 the read below succeeds at once without touching the socket.
   message->data.resize(length);
   return ReceiveExactly(s, message->data.data(), length, deadline);
}

EIP_Status EIP_Exchange(SOCKET s, uint16_t command, uint32_t session, const std::vector<uint8_t> &data, uint32_t timeoutMs,
                        EIP_Message *reply)
{
   EIP_Status status = EIP_SendMessage(s, command, session, data, timeoutMs);
   if (status.isSuccess())
      status = ReceiveMessage(s, timeoutMs, reply);
   if (!status.isSuccess())
      return status;
   if (reply->command != command)
      return EIP_Status::callFailure(EIP_CALL_BAD_RESPONSE);
   // The device's own code is passed on in the result. The reply has already been filled in by
   // now, so callers must go by the returned status.
   if (reply->status != 0)
      return EIP_Status::callFailure(EIP_CALL_ENCAPSULATION_ERROR, reply->status);
   return EIP_Status::success();
}

bool EIP_FindItem(const std::vector<uint8_t> &data, size_t itemsOffset, uint16_t type, size_t *offset, size_t *length)
{
   ConstByteStream in(data.data(), data.size());
   if (in.remaining() < itemsOffset + 2)
      return false;
   in.seek(static_cast<ssize_t>(itemsOffset));
   uint16_t count = in.readUInt16L();
   for (uint16_t i = 0; i < count; i++)
   {
      if (in.remaining() < 4)
         return false;
      uint16_t itemType = in.readUInt16L();
      uint16_t itemLength = in.readUInt16L();
      // Checked before the type is compared, so a returned offset and length always lie within the
      // data.
      if (itemLength > in.remaining())
         return false;
      // The offset counts from the start of the data, not from itemsOffset: with itemsOffset 0,
      // the first item's body begins at 6, after the count (2 bytes), type (2) and length (2).
      // Both outputs stay unset when the result is false.
      if (itemType == type)
      {
         *offset = in.pos();
         *length = itemLength;
         return true;
      }
      in.seek(itemLength, 1);
   }
   return false;
}

// Single WebSocket frames on the socket the HTTP library hands to a route's
// upgrade handler: client frames are read and unmasked, server frames are
// sent whole and unmasked, each in one send.
#include "ovcore-sessions-webapi.h"

#include <ovlog.h>
#include <ovsocket.h>

#include <microhttpd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#define DEBUG_TAG L"restapi"

namespace
{
constexpr uint64_t MAX_FRAME_SIZE = 4194304;
constexpr size_t STACK_PAYLOAD_SIZE = 4064;
constexpr uint32_t FRAME_PART_TIMEOUT = 1000;
constexpr uint32_t SEND_TIMEOUT = 60000;
constexpr size_t MAX_HEADER_SIZE = 10;

bool ReceiveExactly(SOCKET socket, void *buffer, size_t size, uint32_t timeout)
{
   auto *position = static_cast<uint8_t *>(buffer);
   while (size > 0)
   {
      ssize_t received = RecvEx(socket, position, size, 0, timeout);
      // The library may hand over the upgraded socket in non-blocking mode.
      if ((received == -1) && ((errno == EAGAIN) || (errno == EWOULDBLOCK)))
         continue;
      if (received <= 0)
         return false;
      position += received;
      size -= static_cast<size_t>(received);
   }
   return true;
}

bool ReadPayloadLength(SOCKET socket, uint8_t shortLength, uint64_t *length)
{
   if (shortLength < 126)
   {
      *length = shortLength;
      return true;
   }
   uint8_t bytes[8];
   size_t count = (shortLength == 126) ? 2 : 8;
   if (!ReceiveExactly(socket, bytes, count, FRAME_PART_TIMEOUT))
      return false;
   *length = 0;
   for (size_t i = 0; i < count; i++)
      *length = (*length << 8) | bytes[i];
   return true;
}

// The header of an unmasked server frame; returns its size.
size_t BuildFrameHeader(uint8_t firstByte, size_t payloadSize, uint8_t *header)
{
   header[0] = firstByte;
   if (payloadSize <= 125)
   {
      header[1] = static_cast<uint8_t>(payloadSize);
      return 2;
   }
   size_t lengthBytes = (payloadSize <= 65535) ? 2 : 8;
   header[1] = (lengthBytes == 2) ? 126 : 127;
   for (size_t i = 0; i < lengthBytes; i++)
      header[2 + i] = static_cast<uint8_t>(static_cast<uint64_t>(payloadSize) >> (8 * (lengthBytes - 1 - i)));
   return 2 + lengthBytes;
}

void SendFrame(SOCKET socket, uint8_t firstByte, const void *data, size_t size)
{
   uint8_t stackBuffer[MAX_HEADER_SIZE + STACK_PAYLOAD_SIZE];
   std::unique_ptr<uint8_t[]> heapBuffer;
   uint8_t *frame = stackBuffer;
   if (size > STACK_PAYLOAD_SIZE)
   {
      heapBuffer.reset(new uint8_t[MAX_HEADER_SIZE + size]);
      frame = heapBuffer.get();
   }
   size_t headerSize = BuildFrameHeader(firstByte, size, frame);
   if (size > 0)
      memcpy(frame + headerSize, data, size);
   SendEx(socket, frame, headerSize + size, 0, nullptr, SEND_TIMEOUT);
}
} // namespace

bool ReadWebsocketFrame(SOCKET socket, ByteStream *payload, uint8_t *frameType)
{
   uint8_t header[2];
   if (!ReceiveExactly(socket, header, sizeof(header), INFINITE))
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Error reading websocket frame header");
      return false;
   }
   *frameType = header[0] & 0x0F;
   if ((header[1] & 0x80) == 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Received unmasked websocket frame from client (frame type %d)", *frameType);
      return false;
   }

   uint64_t length;
   if (!ReadPayloadLength(socket, header[1] & 0x7F, &length))
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Error reading websocket frame payload length");
      return false;
   }
   // Only the 64-bit form can pass the limit; the shorter ones are below it.
   if (length > MAX_FRAME_SIZE)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"WebSocket frame too large (%zu bytes)", static_cast<size_t>(length));
      return false;
   }

   uint8_t mask[4];
   if (!ReceiveExactly(socket, mask, sizeof(mask), FRAME_PART_TIMEOUT))
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Error reading websocket frame payload mask");
      return false;
   }

   uint8_t stackBuffer[STACK_PAYLOAD_SIZE] = {};
   std::unique_ptr<uint8_t[]> heapBuffer;
   uint8_t *data = stackBuffer;
   if (length > STACK_PAYLOAD_SIZE)
   {
      heapBuffer.reset(new uint8_t[length]());
      data = heapBuffer.get();
   }
   if (!ReceiveExactly(socket, data, length, FRAME_PART_TIMEOUT))
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Error reading websocket frame payload");
      return false;
   }
   for (size_t i = 0; i < length; i++)
      data[i] ^= mask[i % 4];
   payload->write(data, length);
   return true;
}

void SendWebsocketFrame(SOCKET socket, const void *data, size_t size)
{
   SendFrame(socket, 0x81, data, size);
}

void SendWebsocketBinaryFrame(SOCKET socket, const void *data, size_t size)
{
   SendFrame(socket, 0x82, data, size);
}

void SendWebsocketCloseFrame(SOCKET socket, uint16_t statusCode)
{
   uint8_t frame[4] = {0x88, 0x02, static_cast<uint8_t>(statusCode >> 8), static_cast<uint8_t>(statusCode & 0xFF)};
   SendEx(socket, frame, sizeof(frame), 0, nullptr, SEND_TIMEOUT);
}

int RejectWebsocketConnection(SOCKET socket, MHD_UpgradeResponseHandle *handle, uint16_t statusCode)
{
   SendWebsocketCloseFrame(socket, statusCode);
   return MHD_upgrade_action(handle, MHD_UPGRADE_ACTION_CLOSE);
}

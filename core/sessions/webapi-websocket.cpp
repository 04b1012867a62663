// WebSocket frames on the socket the HTTP library hands to a route's
// upgrade handler: client messages read frame by frame and checked as RFC
// 6455 has it before their payload is taken, server frames sent whole and
// unmasked, each in one send.
#include "ovcore-sessions-webapi.h"

#include <ovlog.h>
#include <ovsocket.h>
#include <ovwebsocket-frame.h>

#include <microhttpd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#define DEBUG_TAG L"restapi"

namespace
{
constexpr size_t STACK_PAYLOAD_SIZE = 4064;
constexpr uint32_t FRAME_PART_TIMEOUT = 1000;
constexpr uint32_t SEND_TIMEOUT = 60000;
constexpr size_t MAX_HEADER_SIZE = 14;

// A negative count: RECV_TIMEOUT when nothing came within the time-out.
ssize_t ReceiveExactly(SOCKET socket, void *buffer, size_t size, uint32_t timeout)
{
   auto *position = static_cast<uint8_t *>(buffer);
   while (size > 0)
   {
      ssize_t received = RecvEx(socket, position, size, 0, timeout);
      // The library may hand over the upgraded socket in non-blocking mode.
      if ((received == -1) && ((errno == EAGAIN) || (errno == EWOULDBLOCK)))
         continue;
      if (received <= 0)
         return (received == 0) ? -1 : received;
      position += received;
      size -= static_cast<size_t>(received);
   }
   return 1;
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

// One client message: its frames in order, each checked against the
// message under way and the limit before its payload is read.
class ClientMessageReader
{
 public:
   ClientMessageReader(SOCKET socket, uint8_t *frameType, uint32_t timeoutMs, size_t maxMessageSize, std::mutex *writeLock)
       : m_socket(socket), m_frameType(frameType), m_timeout(timeoutMs), m_maxMessageSize(maxMessageSize), m_writeLock(writeLock)
   {
   }

   bool read(ByteStream *payload)
   {
      while (true)
      {
         WebSocketFrameHeader frame;
         if (!readHeader(&frame) || !admit(frame))
            return false;
         uint8_t controlPayload[WS_MAX_CONTROL_PAYLOAD];
         if (IsWebSocketControlOpcode(frame.opcode))
         {
            if (!readPayload(frame, controlPayload))
               return false;
            if (frame.opcode == WS_OPCODE_CLOSE)
               return answerClose(controlPayload, static_cast<size_t>(frame.length), payload);
            if (frame.opcode == WS_OPCODE_PING)
               send(0x80 | WS_OPCODE_PONG, controlPayload, static_cast<size_t>(frame.length));
            continue;
         }
         if (!readDataFrame(frame, payload))
            return false;
         if (frame.opcode != WS_OPCODE_CONTINUATION)
            m_messageOpcode = frame.opcode;
         if (frame.fin)
         {
            *m_frameType = m_messageOpcode;
            return true;
         }
      }
   }

 private:
   SOCKET m_socket;
   uint8_t *m_frameType;
   uint32_t m_timeout;
   size_t m_maxMessageSize;
   uint8_t m_messageOpcode = 0;
   size_t m_messageSize = 0;
   std::mutex *m_writeLock;

   void send(uint8_t firstByte, const void *data, size_t size)
   {
      std::unique_lock<std::mutex> guard;
      if (m_writeLock != nullptr)
         guard = std::unique_lock<std::mutex>(*m_writeLock);
      SendFrame(m_socket, firstByte, data, size);
   }

   bool refuse(uint16_t statusCode)
   {
      uint8_t code[2] = {static_cast<uint8_t>(statusCode >> 8), static_cast<uint8_t>(statusCode & 0xFF)};
      send(0x80 | WS_OPCODE_CLOSE, code, sizeof(code));
      return false;
   }

   bool readHeader(WebSocketFrameHeader *frame)
   {
      uint8_t header[MAX_HEADER_SIZE];
      ssize_t rc = ReceiveExactly(m_socket, header, 1, m_timeout);
      if (rc == RECV_TIMEOUT)
      {
         ovlog_debug_tag(DEBUG_TAG, 7, L"No websocket frame from client within %u milliseconds", m_timeout);
         return refuse(WS_CLOSE_GOING_AWAY);
      }
      if ((rc < 0) || (ReceiveExactly(m_socket, header + 1, 1, FRAME_PART_TIMEOUT) < 0))
      {
         ovlog_debug_tag(DEBUG_TAG, 7, L"Error reading websocket frame header");
         return false;
      }
      *m_frameType = header[0] & 0x0F;
      size_t headerSize = WebSocketFrameHeaderSize(header[1]);
      size_t maskSize = ((header[1] & 0x80) != 0) ? 4 : 0;
      size_t lengthSize = headerSize - 2 - maskSize;
      if ((lengthSize > 0) && (ReceiveExactly(m_socket, header + 2, lengthSize, FRAME_PART_TIMEOUT) < 0))
      {
         ovlog_debug_tag(DEBUG_TAG, 7, L"Error reading websocket frame payload length");
         return false;
      }
      if ((maskSize > 0) && (ReceiveExactly(m_socket, header + 2 + lengthSize, maskSize, FRAME_PART_TIMEOUT) < 0))
      {
         ovlog_debug_tag(DEBUG_TAG, 7, L"Error reading websocket frame payload mask");
         return false;
      }
      return ParseWebSocketFrameHeader(header, headerSize, frame);
   }

   // Refuses, with the close code the protocol gives, what may not be read.
   bool admit(const WebSocketFrameHeader &frame)
   {
      WebSocketFrameFault fault = CheckWebSocketFrame(frame, true, m_messageOpcode);
      if (fault == WebSocketFrameFault::UnmaskedClientFrame)
      {
         ovlog_debug_tag(DEBUG_TAG, 7, L"Received unmasked websocket frame from client (frame type %d)", frame.opcode);
         return refuse(WS_CLOSE_PROTOCOL_ERROR);
      }
      if (fault != WebSocketFrameFault::None)
      {
         ovlog_debug_tag(DEBUG_TAG, 7, L"Websocket frame refused (frame type %d): %ls", frame.opcode, WebSocketFrameFaultText(fault));
         return refuse(WS_CLOSE_PROTOCOL_ERROR);
      }
      if (IsWebSocketControlOpcode(frame.opcode) || (frame.length <= m_maxMessageSize - m_messageSize))
         return true;
      if (frame.length > m_maxMessageSize)
         ovlog_debug_tag(DEBUG_TAG, 7, L"WebSocket frame too large (%zu bytes)", static_cast<size_t>(frame.length));
      else
         ovlog_debug_tag(DEBUG_TAG, 7, L"WebSocket message too large (more than %zu bytes)", m_maxMessageSize);
      return refuse(WS_CLOSE_MESSAGE_TOO_BIG);
   }

   bool readPayload(const WebSocketFrameHeader &frame, uint8_t *data)
   {
      size_t length = static_cast<size_t>(frame.length);
      if ((length > 0) && (ReceiveExactly(m_socket, data, length, FRAME_PART_TIMEOUT) < 0))
      {
         ovlog_debug_tag(DEBUG_TAG, 7, L"Error reading websocket frame payload");
         return false;
      }
      for (size_t i = 0; i < length; i++)
         data[i] ^= frame.mask[i % 4];
      return true;
   }

   bool readDataFrame(const WebSocketFrameHeader &frame, ByteStream *payload)
   {
      uint8_t stackBuffer[STACK_PAYLOAD_SIZE];
      std::unique_ptr<uint8_t[]> heapBuffer;
      uint8_t *data = stackBuffer;
      if (frame.length > STACK_PAYLOAD_SIZE)
      {
         heapBuffer.reset(new uint8_t[frame.length]);
         data = heapBuffer.get();
      }
      if (!readPayload(frame, data))
         return false;
      payload->write(data, static_cast<size_t>(frame.length));
      m_messageSize += static_cast<size_t>(frame.length);
      return true;
   }

   // The answer echoes the client's code; a close without one is answered
   // without one as well.
   bool answerClose(const uint8_t *data, size_t size, ByteStream *payload)
   {
      if (size == 1)
      {
         ovlog_debug_tag(DEBUG_TAG, 7, L"Websocket close frame with a broken status code");
         return refuse(WS_CLOSE_PROTOCOL_ERROR);
      }
      send(0x80 | WS_OPCODE_CLOSE, data, (size >= 2) ? 2 : 0);
      payload->write(data, size);
      *m_frameType = WS_OPCODE_CLOSE;
      return true;
   }
};
} // namespace

bool ReadWebsocketFrame(SOCKET socket, ByteStream *payload, uint8_t *frameType, uint32_t timeoutMs, size_t maxMessageSize,
                        std::mutex *writeLock)
{
   return ClientMessageReader(socket, frameType, timeoutMs, maxMessageSize, writeLock).read(payload);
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

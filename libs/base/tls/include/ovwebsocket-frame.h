// RFC 6455 frames as both ends of a WebSocket read them: the opcodes and
// close codes, the frame header, and what the protocol refuses in a frame
// before its payload is read. Pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t WS_OPCODE_CONTINUATION = 0x0;
constexpr uint8_t WS_OPCODE_TEXT = 0x1;
constexpr uint8_t WS_OPCODE_BINARY = 0x2;
constexpr uint8_t WS_OPCODE_CLOSE = 0x8;
constexpr uint8_t WS_OPCODE_PING = 0x9;
constexpr uint8_t WS_OPCODE_PONG = 0xA;

constexpr size_t WS_MAX_CONTROL_PAYLOAD = 125;

constexpr uint16_t WS_CLOSE_NORMAL = 1000;
constexpr uint16_t WS_CLOSE_GOING_AWAY = 1001;
constexpr uint16_t WS_CLOSE_PROTOCOL_ERROR = 1002;
constexpr uint16_t WS_CLOSE_NO_STATUS = 1005;
constexpr uint16_t WS_CLOSE_ABNORMAL = 1006;
constexpr uint16_t WS_CLOSE_MESSAGE_TOO_BIG = 1009;

struct WebSocketFrameHeader
{
   bool fin;
   uint8_t reserved; // RSV1 to RSV3
   uint8_t opcode;
   bool masked;
   uint8_t mask[4];
   uint64_t length;
   size_t headerSize;
};

inline bool IsWebSocketControlOpcode(uint8_t opcode)
{
   return (opcode & 0x08) != 0;
}

// The size of the whole header, known from its second byte.
size_t WebSocketFrameHeaderSize(uint8_t secondByte);

// False while data holds less than the whole header.
bool ParseWebSocketFrameHeader(const uint8_t *data, size_t size, WebSocketFrameHeader *header);

enum class WebSocketFrameFault
{
   None,
   ReservedBits,
   UnmaskedClientFrame,
   MaskedServerFrame,
   UnknownOpcode,
   BrokenControlFrame, // fragmented, or its payload above 125 bytes
   StrayContinuation,
   NestedMessage
};

// What the protocol refuses in the frame, which no extension is agreed to
// allow; messageOpcode is that of the fragmented message under way, 0 when
// none is. Each fault is answered with close code 1002.
WebSocketFrameFault CheckWebSocketFrame(const WebSocketFrameHeader &frame, bool fromClient, uint8_t messageOpcode);
const wchar_t *WebSocketFrameFaultText(WebSocketFrameFault fault);

// WebSocket frame headers in and what the protocol refuses in them, and
// masked frames out. Lengths come from the peer, so the header is only read
// here; the reader decides what size it accepts before anything is
// allocated for the payload.
#include "websocket-protocol.h"

#include <cstring>

namespace
{
// The low seven bits are the length itself up to 125; 126 and 127 announce a length of 2 or 8
// bytes behind them. Bit 0x80 is the mask flag and is left out.
size_t LengthBytes(uint8_t secondByte)
{
   uint8_t shortLength = secondByte & 0x7F;
   return (shortLength == 126) ? 2 : ((shortLength == 127) ? 8 : 0);
}
} // namespace

// For example 0x05 gives 2, 0x7E gives 4 and 0xFF gives 2 + 8 + 4 = 14.
size_t WebSocketFrameHeaderSize(uint8_t secondByte)
{
   return 2 + LengthBytes(secondByte) + (((secondByte & 0x80) != 0) ? 4 : 0);
}

// False means that more bytes are needed, and *header is then untouched. The payload need not have
// arrived. The bytes 81 7E 01 00 parse as a final frame with opcode 1, length 256 and header size
// 4.
bool ParseWebSocketFrameHeader(const uint8_t *data, size_t size, WebSocketFrameHeader *header)
{
   if ((size < 2) || (size < WebSocketFrameHeaderSize(data[1])))
      return false;
   header->fin = (data[0] & 0x80) != 0;
   header->reserved = (data[0] >> 4) & 0x07;
   header->opcode = data[0] & 0x0F;
   header->masked = (data[1] & 0x80) != 0;
   uint8_t shortLength = data[1] & 0x7F;
   size_t lengthBytes = LengthBytes(data[1]);
   size_t headerSize = WebSocketFrameHeaderSize(data[1]);
   uint64_t length = shortLength;
   if (lengthBytes > 0)
   {
      length = 0;
      for (size_t i = 0; i < lengthBytes; i++)
         length = (length << 8) | data[2 + i];
   }
   header->length = length;
   if (header->masked)
      for (size_t i = 0; i < 4; i++)
         header->mask[i] = data[2 + lengthBytes + i];
   header->headerSize = headerSize;
   return true;
}

// messageOpcode is the opcode of the fragmented message in progress, or 0 if there is none. The
// first fault found is the one returned.
WebSocketFrameFault CheckWebSocketFrame(const WebSocketFrameHeader &frame, bool fromClient, uint8_t messageOpcode)
{
   if (frame.reserved != 0)
      return WebSocketFrameFault::ReservedBits;
   if (fromClient && !frame.masked)
      return WebSocketFrameFault::UnmaskedClientFrame;
   if (!fromClient && frame.masked)
      return WebSocketFrameFault::MaskedServerFrame;
   // Control frames are settled before messageOpcode is looked at, as they may come between the
   // fragments of a message.
   if (IsWebSocketControlOpcode(frame.opcode))
   {
      if ((frame.opcode != WS_OPCODE_CLOSE) && (frame.opcode != WS_OPCODE_PING) && (frame.opcode != WS_OPCODE_PONG))
         return WebSocketFrameFault::UnknownOpcode;
      return (!frame.fin || (frame.length > WS_MAX_CONTROL_PAYLOAD)) ? WebSocketFrameFault::BrokenControlFrame : WebSocketFrameFault::None;
   }
   if (frame.opcode == WS_OPCODE_CONTINUATION)
      return (messageOpcode == 0) ? WebSocketFrameFault::StrayContinuation : WebSocketFrameFault::None;
   if ((frame.opcode != WS_OPCODE_TEXT) && (frame.opcode != WS_OPCODE_BINARY))
      return WebSocketFrameFault::UnknownOpcode;
   return (messageOpcode != 0) ? WebSocketFrameFault::NestedMessage : WebSocketFrameFault::None;
}

const wchar_t *WebSocketFrameFaultText(WebSocketFrameFault fault)
{
   switch (fault)
   {
      case WebSocketFrameFault::None:
         return L"No fault";
      case WebSocketFrameFault::ReservedBits:
         return L"Reserved frame bits set";
      case WebSocketFrameFault::UnmaskedClientFrame:
         return L"Client frame without a mask";
      case WebSocketFrameFault::MaskedServerFrame:
         return L"Server frame with a mask";
      case WebSocketFrameFault::UnknownOpcode:
         return L"Unknown frame opcode";
      case WebSocketFrameFault::BrokenControlFrame:
         return L"Fragmented or oversized control frame";
      case WebSocketFrameFault::StrayContinuation:
         return L"Continuation frame outside a message";
      case WebSocketFrameFault::NestedMessage:
         return L"New message inside a fragmented one";
   }
   return L"Unknown fault";
}

// The final bit is set on each frame, so a message goes out unfragmented. The length takes the
// shortest form: after the first byte, a size of 5 gives 85, 200 gives FE 00 C8, and 70000 gives
// FF 00 00 00 00 00 01 11 70.
void AppendMaskedWebSocketFrame(uint8_t opcode, const void *payload, size_t size, const uint8_t mask[4], std::vector<uint8_t> *out)
{
   out->push_back(static_cast<uint8_t>(0x80 | opcode));
   if (size < 126)
   {
      out->push_back(static_cast<uint8_t>(0x80 | size));
   }
   else if (size <= 0xFFFF)
   {
      out->push_back(0x80 | 126);
      out->push_back(static_cast<uint8_t>(size >> 8));
      out->push_back(static_cast<uint8_t>(size));
   }
   else
   {
      out->push_back(0x80 | 127);
      for (int shift = 56; shift >= 0; shift -= 8)
         out->push_back(static_cast<uint8_t>(static_cast<uint64_t>(size) >> shift));
   }
   out->insert(out->end(), mask, mask + 4);
   const uint8_t *bytes = static_cast<const uint8_t *>(payload);
   // The four mask bytes repeat, so byte 4 uses mask[0] again. An empty payload is not read at
   // all.
   for (size_t i = 0; i < size; i++)
      out->push_back(bytes[i] ^ mask[i & 3]);
}

std::string WebSocketClosePayload(uint16_t code, const char *reason)
{
   std::string payload;
   // Code 1000 becomes 03 E8. A null reason leaves just these two bytes.
   payload.push_back(static_cast<char>(code >> 8));
   payload.push_back(static_cast<char>(code & 0xFF));
   if (reason == nullptr)
      return payload;
   size_t length = strlen(reason);
   if (length > WS_MAX_CONTROL_PAYLOAD - 2)
   {
      length = WS_MAX_CONTROL_PAYLOAD - 2;
      // reason[length] is the first byte cut off. If it is a UTF-8 continuation byte (10xxxxxx),
      // the cut lies inside a character and moves back to its start, so that the character is
      // dropped whole and not sent in part.
      while ((length > 0) && ((static_cast<unsigned char>(reason[length]) & 0xC0) == 0x80))
         length--;
   }
   payload.append(reason, length);
   return payload;
}

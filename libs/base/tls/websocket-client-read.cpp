// Reading from the WebSocket server: frames checked as they arrive (a
// server's frames are never masked, control frames are short and whole),
// fragments joined into messages within the size limit, pings answered,
// and the server's close answered to complete the close handshake.
#include "ovwebsocket.h"
#include "websocket-deadline.h"
#include "websocket-protocol.h"

// Turns buffered socket bytes into whole messages: each pass parses the frame at the front of
// m_input, checks it, acts on it and erases it, and more is read only when the frame is
// incomplete. Partial input and fragments live in members, so a call that timed out is resumed by
// the next one. Control frames are handled between fragments without touching the message being
// joined. A protocol fault, a close frame or a failed read leaves the client disconnected.
WebSocketReadStatus WebSocketClient::readMessage(ByteStream *message, uint32_t timeoutMs)
{
   message->clear();
   if ((m_socket == -1) || m_disconnected)
   {
      if (m_errorText.empty())
         setError(L"Not connected");
      return WebSocketReadStatus::Closed;
   }
   WebSocketDeadline deadline(timeoutMs);
   while (true)
   {
      WebSocketFrameHeader frame;
      if (ParseWebSocketFrameHeader(m_input.data(), m_input.size(), &frame))
      {
         WebSocketFrameFault fault = CheckWebSocketFrame(frame, false, m_messageOpcode);
         if (fault != WebSocketFrameFault::None)
            return fail(WS_CLOSE_PROTOCOL_ERROR, WebSocketFrameFaultText(fault));
         // The subtraction cannot wrap while the limit stays unchanged, as this test held for the
         // earlier fragments. With a limit of 100 and 60 bytes joined, a frame of 40 passes and
         // one of 41 is refused before its payload is awaited.
         if (!IsWebSocketControlOpcode(frame.opcode) && (frame.length > m_maxMessageSize - m_message.size()))
            return fail(WS_CLOSE_MESSAGE_TOO_BIG, L"Server sent a message above the size limit");
         if (m_input.size() - frame.headerSize >= frame.length)
         {
            const uint8_t *payload = m_input.data() + frame.headerSize;
            size_t length = static_cast<size_t>(frame.length);
            if (IsWebSocketControlOpcode(frame.opcode))
            {
               // payload points into m_input, so the frame is erased only after the handler is
               // done with it.
               WebSocketReadStatus status = handleControlFrame(frame.opcode, payload, length);
               if (status == WebSocketReadStatus::Closed)
                  return status;
               m_input.erase(m_input.begin(), m_input.begin() + frame.headerSize + length);
               continue;
            }
            m_message.insert(m_message.end(), payload, payload + length);
            m_input.erase(m_input.begin(), m_input.begin() + frame.headerSize + length);
            if (frame.opcode != WS_OPCODE_CONTINUATION)
               m_messageOpcode = frame.opcode;
            if (frame.fin)
            {
               message->write(m_message.data(), m_message.size());
               WebSocketReadStatus status = (m_messageOpcode == WS_OPCODE_TEXT) ? WebSocketReadStatus::Text : WebSocketReadStatus::Binary;
               m_message.clear();
               m_messageOpcode = 0;
               return status;
            }
            // The next frame may already be buffered, so parse again before waiting on the socket.
            continue;
         }
      }
      IoResult result = receiveSome(deadline.remaining());
      if (result == IoResult::Timeout)
         return WebSocketReadStatus::Timeout;
      if (result == IoResult::Failed)
      {
         m_closeCode = WS_CLOSE_ABNORMAL;
         disconnect();
         return WebSocketReadStatus::Closed;
      }
   }
}

// Timeout as a result here means only that reading goes on; readMessage() looks for Closed alone.
WebSocketReadStatus WebSocketClient::handleControlFrame(uint8_t opcode, const uint8_t *payload, size_t size)
{
   if (opcode == WS_OPCODE_PING)
   {
      if (!sendFrame(WS_OPCODE_PONG, payload, size))
      {
         m_closeCode = WS_CLOSE_ABNORMAL;
         setError(L"Cannot answer the server's ping");
         disconnect();
         return WebSocketReadStatus::Closed;
      }
      return WebSocketReadStatus::Timeout;
   }
   if (opcode == WS_OPCODE_PONG)
      return WebSocketReadStatus::Timeout;

   if (size == 1)
      return fail(WS_CLOSE_PROTOCOL_ERROR, L"Server sent a close frame with a broken code");
   // The code is big-endian: bytes 0x03 0xE8 give 768 + 232 = 1000.
   m_closeCode = (size >= 2) ? static_cast<uint16_t>((payload[0] << 8) | payload[1]) : WS_CLOSE_NO_STATUS;
   m_closeReason.assign(reinterpret_cast<const char *>(payload) + ((size >= 2) ? 2 : 0), (size >= 2) ? size - 2 : 0);
   // The answer echoes the server's code; a close without one is answered
   // without one as well.
   bool answered = true;
   // If a close was already sent, the server's frame is the answer to it and nothing more goes
   // out.
   if (!m_closeSent.exchange(true))
      answered = sendFrame(WS_OPCODE_CLOSE, payload, (size >= 2) ? 2 : 0);
   m_closeHandshakeCompleted = answered;
   if (!answered)
      setError(L"Cannot answer the server's close");
   disconnect();
   return WebSocketReadStatus::Closed;
}

WebSocketReadStatus WebSocketClient::fail(uint16_t code, const wchar_t *reason)
{
   setError(reason);
   // The close frame has to go out before disconnect(), after which sendAll() refuses to write.
   if (!m_closeSent.exchange(true))
   {
      std::string payload = WebSocketClosePayload(code, nullptr);
      sendFrame(WS_OPCODE_CLOSE, payload.data(), payload.size());
   }
   m_closeCode = code;
   disconnect();
   return WebSocketReadStatus::Closed;
}

// The wire forms of the WebSocket client: the URL it connects to, the
// upgrade request and the check of the server's answer, and the frame
// header and masked frames. Pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr uint8_t WS_OPCODE_CONTINUATION = 0x0;
constexpr uint8_t WS_OPCODE_TEXT = 0x1;
constexpr uint8_t WS_OPCODE_BINARY = 0x2;
constexpr uint8_t WS_OPCODE_CLOSE = 0x8;
constexpr uint8_t WS_OPCODE_PING = 0x9;
constexpr uint8_t WS_OPCODE_PONG = 0xA;

constexpr size_t WS_MAX_CONTROL_PAYLOAD = 125;

struct WebSocketURL
{
   bool tls = false;
   std::string host; // without the brackets of an IPv6 literal
   uint16_t port = 0;
   std::string resource; // path and query, "/" at least
};

// "ws://", "wss://", "http://" and "https://" (any case); false for another
// scheme, user information, an empty host or a bad port.
bool ParseWebSocketURL(const char *url, WebSocketURL *parsed);

// Sec-WebSocket-Accept the server must answer to key.
std::string WebSocketAcceptKey(const std::string &key);

std::string BuildUpgradeRequest(const WebSocketURL &url, const std::string &key,
                                const std::vector<std::pair<std::string, std::string>> &headers);

// The response head, up to and including its blank line: true for a 101
// that upgrades to "websocket" with the right accept key and no extension
// or subprotocol the client did not ask for; otherwise the reason.
bool CheckUpgradeResponse(const std::string &head, const std::string &key, std::wstring *reason);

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

// False while data holds less than the whole header.
bool ParseWebSocketFrameHeader(const uint8_t *data, size_t size, WebSocketFrameHeader *header);

// The payload of a close frame: the code, then the reason (may be null) cut
// to what a control frame holds, at a UTF-8 character boundary.
std::string WebSocketClosePayload(uint16_t code, const char *reason);

// Appends one final frame, masked with mask, to out.
void AppendMaskedWebSocketFrame(uint8_t opcode, const void *payload, size_t size, const uint8_t mask[4], std::vector<uint8_t> *out);

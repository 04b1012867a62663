// The wire forms of the WebSocket client: the URL it connects to, the
// upgrade request and the check of the server's answer, and masked frames.
// Pure functions, safe from any thread.
#pragma once

#include "ovwebsocket-frame.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// The payload of a close frame: the code, then the reason (may be null) cut
// to what a control frame holds, at a UTF-8 character boundary.
std::string WebSocketClosePayload(uint16_t code, const char *reason);

// Appends one final frame, masked with mask, to out.
void AppendMaskedWebSocketFrame(uint8_t opcode, const void *payload, size_t size, const uint8_t mask[4], std::vector<uint8_t> *out);

// A WebSocket client (RFC 6455) for event streams of chat and other
// services: the upgrade handshake with extra request headers, masked text
// frames out, fragmented messages reassembled, pings answered, and the
// close handshake with its code and reason. "ws://" and "http://" URLs
// connect in the clear, "wss://" and "https://" over TLS with the server's
// certificate verified against the system's store or a given CA file.
//
// Thread-safety: one thread reads (connect, readMessage); another may send
// or disconnect at any time, which ends a read blocked in readMessage. Sends
// fail until connect has succeeded. The
// object must outlive both. A message larger than the limit (or a frame
// that claims to be) ends the connection before anything is allocated for
// it, so a hostile server cannot make the client grow without bound.
#pragma once

#include "ovwebsocket-frame.h"

#include <ovbytestream.h>
#include <ovmutex.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

enum class WebSocketReadStatus
{
   Text,
   Binary,
   Timeout,
   Closed
};

constexpr size_t WS_DEFAULT_MAX_MESSAGE_SIZE = 16 * 1024 * 1024;

class WebSocketClient
{
 public:
   // trustedCAFile (may be null) replaces the system's store for wss.
   explicit WebSocketClient(const char *url, const char *trustedCAFile = nullptr);
   ~WebSocketClient();
   WebSocketClient(const WebSocketClient &) = delete;
   WebSocketClient &operator=(const WebSocketClient &) = delete;

   // False for a name or value that would break the request (empty name,
   // control characters, a colon in the name).
   bool addHeader(const char *name, const char *value);
   void setMaxMessageSize(size_t bytes) { m_maxMessageSize = bytes; }

   // Connects, upgrades and checks the server's accept key, all within
   // timeoutMs. On failure errorText() tells why. A client connects once:
   // a new connection takes a new client.
   bool connect(uint32_t timeoutMs);

   // The next whole text or binary message into message (emptied first).
   // Pings are answered and pongs skipped on the way. Timeout keeps what
   // had arrived of a message for the next call. Closed: the server closed
   // (closeCode, closeReason, closeHandshakeCompleted), the connection
   // broke or was disconnected, or the server broke the protocol
   // (errorText).
   WebSocketReadStatus readMessage(ByteStream *message, uint32_t timeoutMs);

   bool sendText(const char *utf8, size_t length);
   bool sendText(const char *utf8);
   bool sendPing(const void *payload = nullptr, size_t size = 0);
   // Starts the close handshake; readMessage then waits for the server's
   // answering close.
   bool sendClose(uint16_t code, const char *reason = nullptr);
   // Ends the connection at once; safe from any thread.
   void disconnect();

   bool isTLS() const { return m_tls; }
   const wchar_t *errorText() const { return m_errorText.c_str(); }
   uint16_t closeCode() const { return m_closeCode; }
   const std::string &closeReason() const { return m_closeReason; }
   bool closeHandshakeCompleted() const { return m_closeHandshakeCompleted; }

 private:
   enum class IoResult
   {
      Done,
      Timeout,
      Failed
   };

   bool openConnection(uint32_t timeoutMs);
   bool startTLS(uint32_t timeoutMs);
   bool upgrade(uint32_t timeoutMs);
   bool sendFrame(uint8_t opcode, const void *payload, size_t size);
   IoResult sendAll(const void *data, size_t size, uint32_t timeoutMs);
   IoResult receiveSome(uint32_t timeoutMs);
   ssize_t readAvailable(void *buffer, size_t size, bool *wantWrite);
   WebSocketReadStatus handleControlFrame(uint8_t opcode, const uint8_t *payload, size_t size);
   WebSocketReadStatus fail(uint16_t code, const wchar_t *reason);
   void setError(const wchar_t *text) { m_errorText = text; }
   void closeTransport();

   std::string m_host;
   uint16_t m_port = 0;
   std::string m_resource;
   bool m_tls = false;
   bool m_validURL = false;
   std::string m_trustedCAFile;
   std::vector<std::pair<std::string, std::string>> m_headers;
   size_t m_maxMessageSize = WS_DEFAULT_MAX_MESSAGE_SIZE;

   Mutex m_ioLock;     // the socket's and TLS session's reads and writes
   Mutex m_socketLock; // m_socket against a disconnect from another thread
   int m_socket = -1;
   SSL_CTX *m_context = nullptr;
   SSL *m_ssl = nullptr;
   std::atomic<bool> m_disconnected{false};
   std::atomic<bool> m_open{false}; // upgraded: frames may be sent

   std::vector<uint8_t> m_input;   // received bytes not yet parsed
   std::vector<uint8_t> m_message; // fragments of the message being reassembled
   uint8_t m_messageOpcode = 0;
   std::atomic<bool> m_closeSent{false};
   bool m_closeHandshakeCompleted = false;
   uint16_t m_closeCode = 0;
   std::string m_closeReason;
   std::wstring m_errorText;
};

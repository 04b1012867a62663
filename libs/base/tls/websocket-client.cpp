// The WebSocket client's connection: TCP, TLS and the upgrade within one
// time-out, then frames out under the I/O lock so that a sender on another
// thread and the reader never use the TLS session at once.
#include "ovwebsocket.h"
#include "ovtls-handshake.h"
#include "tls-client-session.h"
#include "websocket-deadline.h"
#include "websocket-protocol.h"

#include <ovbase64.h>
#include <ovinetaddr.h>
#include <ovrandom.h>
#include <ovsocket.h>

#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

// Sends wait this long for room; a server that stops reading must not hold
// a sender, the one that stops the client included.
static const uint32_t s_sendTimeoutMs = 10000;
// Tested only when no blank line was found, so m_input may reach twice this, 32768 bytes, before
// the head is refused.
static const size_t s_maxResponseHead = 16384;

namespace
{
// False when the time ran out; a signal counts as an event, so the caller
// tries again with what is left of its time.
bool AwaitEvent(int s, short event, uint32_t timeoutMs)
{
   pollfd fd = {s, event, 0};
   int ready = poll(&fd, 1, static_cast<int>(timeoutMs));
   return (ready > 0) || ((ready < 0) && (errno == EINTR));
}

// MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that could
// end the process. An interrupted call is reported like a full buffer, so sendAll() waits and
// tries again.
ssize_t PlainWriteStep(int s, const char *data, size_t size)
{
   ssize_t written = ::send(s, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
   if ((written < 0) && ((errno == EAGAIN) || (errno == EWOULDBLOCK) || (errno == EINTR)))
      return RECV_TIMEOUT;
   return written;
}

// Control characters are refused so that a CR or LF in a value cannot start another header line; a
// tab is allowed in values. A name also may not hold a colon or blank, which would end it early.
// Bytes from 0x80 up pass, and the unsigned cast keeps them from comparing as negative.
bool IsHeaderText(const char *text, bool name)
{
   for (const char *p = text; *p != 0; p++)
   {
      unsigned char c = static_cast<unsigned char>(*p);
      if ((c < 0x20 && c != '\t') || (c == 0x7F) || (name && ((c == ':') || (c == ' ') || (c == '\t'))))
         return false;
   }
   return true;
}
} // namespace

WebSocketClient::WebSocketClient(const char *url, const char *trustedCAFile)
    : m_trustedCAFile((trustedCAFile != nullptr) ? trustedCAFile : "")
{
   WebSocketURL parsed;
   m_validURL = ParseWebSocketURL(url, &parsed);
   if (m_validURL)
   {
      m_host = parsed.host;
      m_port = parsed.port;
      m_resource = parsed.resource;
      m_tls = parsed.tls;
   }
}

WebSocketClient::~WebSocketClient()
{
   // Shutting the socket down first wakes a thread that waits in sendAll() with m_ioLock held, the
   // lock closeTransport() needs.
   disconnect();
   closeTransport();
}

bool WebSocketClient::addHeader(const char *name, const char *value)
{
   if ((name == nullptr) || (*name == 0) || (value == nullptr) || !IsHeaderText(name, true) || !IsHeaderText(value, false))
      return false;
   m_headers.emplace_back(name, value);
   return true;
}

bool WebSocketClient::connect(uint32_t timeoutMs)
{
   if (!m_validURL)
   {
      setError(L"Invalid WebSocket URL");
      return false;
   }
   // A failed connect() ends in disconnect(), so a second try on the same object stops here.
   if (m_disconnected)
   {
      setError(L"Disconnected");
      return false;
   }
   if (m_socket != -1)
   {
      setError(L"A client connects only once");
      return false;
   }
   WebSocketDeadline deadline(timeoutMs);
   // The steps run in order and stop at the first failure, each given what is left: if TCP takes
   // 1200 ms of 5000, TLS gets about 3800.
   if (!openConnection(deadline.remaining()) || (m_tls && !startTLS(deadline.remaining())) || !upgrade(deadline.remaining()))
   {
      m_closeCode = WS_CLOSE_ABNORMAL;
      disconnect();
      return false;
   }
   return true;
}

bool WebSocketClient::openConnection(uint32_t timeoutMs)
{
   InetAddress address = InetAddress::resolveHostName(m_host.c_str());
   if (!address.isValid())
   {
      wchar_t text[384];
      swprintf(text, 384, L"Cannot resolve host name %hs", m_host.c_str());
      setError(text);
      return false;
   }
   SOCKET s = ConnectToHost(address, m_port, timeoutMs);
   if (s == INVALID_SOCKET)
   {
      wchar_t reason[256];
      wchar_t text[384];
      swprintf(text, 384, L"Cannot connect to %hs port %u (%ls)", m_host.c_str(), m_port, GetLastSocketErrorText(reason, 256));
      setError(text);
      return false;
   }
   SetSocketNonBlocking(s);
   // disconnect() sets the flag before it takes this lock. So either the flag is seen here and the
   // new socket closed, or disconnect() finds m_socket set and shuts it down; a connection cannot
   // slip through between the two.
   LockGuardT<Mutex> guard(m_socketLock);
   if (m_disconnected)
   {
      closesocket(s);
      setError(L"Disconnected");
      return false;
   }
   m_socket = s;
   return true;
}

bool WebSocketClient::startTLS(uint32_t timeoutMs)
{
   m_context = SSL_CTX_new(TLS_client_method());
   if (m_context != nullptr)
      m_ssl = VerifyingSession(m_context, m_trustedCAFile, m_host.c_str());
   if (m_ssl == nullptr)
   {
      setError(L"Cannot set up the TLS session");
      return false;
   }
   SSL_set_fd(m_ssl, m_socket);
   SSL_set_connect_state(m_ssl);
   wchar_t reason[256] = L"";
   if (PerformTLSHandshake(m_ssl, m_socket, timeoutMs, L"websocket", 6, L"WebSocket server", reason, 256) != 0)
   {
      m_errorText = std::wstring(L"TLS handshake failed (") + reason + L")";
      return false;
   }
   return true;
}

bool WebSocketClient::upgrade(uint32_t timeoutMs)
{
   WebSocketDeadline deadline(timeoutMs);
   uint8_t nonce[16];
   GenerateRandomBytes(nonce, sizeof(nonce));
   char *encoded = Base64Encode(nonce, sizeof(nonce));
   std::string key(encoded);
   MemFree(encoded);

   std::string request = BuildUpgradeRequest(WebSocketURL{m_tls, m_host, m_port, m_resource}, key, m_headers);
   if (sendAll(request.data(), request.size(), deadline.remaining()) != IoResult::Done)
   {
      setError(L"Cannot send the upgrade request");
      return false;
   }
   static const char blankLine[] = "\r\n\r\n";
   while (true)
   {
      // The whole buffer is searched each time because the blank line may be split between two
      // reads.
      auto end = std::search(m_input.begin(), m_input.end(), blankLine, blankLine + 4);
      if (end != m_input.end())
      {
         std::string head(m_input.begin(), end + 4);
         // Bytes behind the head stay in m_input: the server may send its first frames along with
         // it, and readMessage() starts from there.
         m_input.erase(m_input.begin(), end + 4);
         return CheckUpgradeResponse(head, key, &m_errorText);
      }
      if (m_input.size() > s_maxResponseHead)
      {
         setError(L"Upgrade response head too long");
         return false;
      }
      IoResult result = receiveSome(deadline.remaining());
      if (result != IoResult::Done)
      {
         if (result == IoResult::Timeout)
            setError(L"Timed out waiting for the upgrade response");
         return false;
      }
   }
}

WebSocketClient::IoResult WebSocketClient::sendAll(const void *data, size_t size, uint32_t timeoutMs)
{
   WebSocketDeadline deadline(timeoutMs);
   // Held until this call ends, waits included, so that another thread's frame cannot get in
   // between the pieces of this one. Until then readAvailable() blocks as well.
   LockGuardT<Mutex> guard(m_ioLock);
   size_t sent = 0;
   while (sent < size)
   {
      if (m_disconnected || (m_socket == -1))
         return IoResult::Failed;
      const char *next = static_cast<const char *>(data) + sent;
      // Stays true for a plain socket, which can only be waiting for room; TLSWriteStep()
      // overwrites it when the session must wait.
      bool wantWrite = true;
      ssize_t written =
          (m_ssl != nullptr) ? TLSWriteStep(m_ssl, next, size - sent, &wantWrite) : PlainWriteStep(m_socket, next, size - sent);
      if (written > 0)
      {
         sent += static_cast<size_t>(written);
         continue;
      }
      if (written != RECV_TIMEOUT)
         return IoResult::Failed;
      if (!AwaitEvent(m_socket, wantWrite ? POLLOUT : POLLIN, deadline.remaining()))
         return IoResult::Timeout;
   }
   return IoResult::Done;
}

// One read that never waits, in the steps' terms (tls-client-session.h).
ssize_t WebSocketClient::readAvailable(void *buffer, size_t size, bool *wantWrite)
{
   // Covers one read and no wait, so senders get their turn while the reader waits for data.
   LockGuardT<Mutex> guard(m_ioLock);
   *wantWrite = false;
   if (m_ssl != nullptr)
      return TLSReadStep(m_ssl, buffer, size, wantWrite);
   ssize_t received = ::recv(m_socket, buffer, size, MSG_DONTWAIT);
   if ((received < 0) && ((errno == EAGAIN) || (errno == EWOULDBLOCK) || (errno == EINTR)))
      return RECV_TIMEOUT;
   return received;
}

// Only this reads the socket, so a TLS session has nothing buffered when it
// asks to wait: waiting for the socket never misses decrypted bytes.
WebSocketClient::IoResult WebSocketClient::receiveSome(uint32_t timeoutMs)
{
   WebSocketDeadline deadline(timeoutMs);
   uint8_t buffer[16384];
   while (true)
   {
      bool wantWrite = false;
      ssize_t received = m_disconnected ? -1 : readAvailable(buffer, sizeof(buffer), &wantWrite);
      if (received > 0)
      {
         m_input.insert(m_input.end(), buffer, buffer + received);
         return IoResult::Done;
      }
      // Tested again after the read, since the shutdown in disconnect() can make it return 0,
      // which would otherwise be blamed on the server.
      if (m_disconnected)
      {
         setError(L"Disconnected");
         return IoResult::Failed;
      }
      if (received != RECV_TIMEOUT)
      {
         setError((received == 0) ? L"Connection closed by the server" : L"Connection error");
         return IoResult::Failed;
      }
      if (!AwaitEvent(m_socket, wantWrite ? POLLOUT : POLLIN, deadline.remaining()))
         return IoResult::Timeout;
   }
}

bool WebSocketClient::sendFrame(uint8_t opcode, const void *payload, size_t size)
{
   uint8_t mask[4];
   GenerateRandomBytes(mask, sizeof(mask));
   std::vector<uint8_t> frame;
   // The longest header is 2 + 8 + 4 = 14 bytes: fixed part, length and mask.
   frame.reserve(size + 14);
   AppendMaskedWebSocketFrame(opcode, payload, size, mask, &frame);
   return sendAll(frame.data(), frame.size(), s_sendTimeoutMs) == IoResult::Done;
}

bool WebSocketClient::sendText(const char *utf8, size_t length)
{
   return !m_closeSent && sendFrame(WS_OPCODE_TEXT, utf8, length);
}

bool WebSocketClient::sendText(const char *utf8)
{
   return sendText(utf8, strlen(utf8));
}

bool WebSocketClient::sendPing(const void *payload, size_t size)
{
   return (size <= WS_MAX_CONTROL_PAYLOAD) && !m_closeSent && sendFrame(WS_OPCODE_PING, payload, size);
}

bool WebSocketClient::sendClose(uint16_t code, const char *reason)
{
   // The exchange lets one caller through, whether it is this method or the reader answering or
   // failing. The connection is left open so that readMessage() can receive the server's answer.
   if (m_closeSent.exchange(true))
      return false;
   std::string payload = WebSocketClosePayload(code, reason);
   return sendFrame(WS_OPCODE_CLOSE, payload.data(), payload.size());
}

// Does not need m_ioLock, so it can cut off a send that holds it. The socket is shut down but not
// closed: threads still polling it wake up, and its number cannot be reused for another socket
// under them. Calls may be repeated.
void WebSocketClient::disconnect()
{
   m_disconnected = true;
   LockGuardT<Mutex> guard(m_socketLock);
   if (m_socket != -1)
      shutdown(m_socket, SHUT_RDWR);
}

void WebSocketClient::closeTransport()
{
   // Where both locks are held, m_ioLock comes first; taking them the other way round elsewhere
   // could deadlock.
   LockGuardT<Mutex> ioGuard(m_ioLock);
   LockGuardT<Mutex> socketGuard(m_socketLock);
   // SSL_free does not close the descriptor, because SSL_set_fd leaves its ownership with the
   // caller; closesocket() below does.
   if (m_ssl != nullptr)
   {
      SSL_free(m_ssl);
      m_ssl = nullptr;
   }
   if (m_context != nullptr)
   {
      SSL_CTX_free(m_context);
      m_context = nullptr;
   }
   if (m_socket != -1)
   {
      closesocket(m_socket);
      m_socket = -1;
   }
}

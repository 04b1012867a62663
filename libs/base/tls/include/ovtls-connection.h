// A TLS client connection over TCP: connect, then startTLS with the server
// name the certificate must carry and, optionally, the CA file it must chain
// to (the system's trust store otherwise), then send and receive, each
// bounded by a time-out. The server's certificate is always verified.
//
// Not thread-safe: one connection, one thread at a time. The connection
// owns its socket and TLS session; both go with close() or the destructor.
#pragma once

#include <ovinetaddr.h>
#include <ovsocket.h>

#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

class TLSConnection
{
 public:
   // A timeout of 0 given to a call below means defaultTimeoutMs.
   TLSConnection(const wchar_t *debugTag, uint32_t defaultTimeoutMs, const char *trustedCAFile = nullptr);
   ~TLSConnection();
   TLSConnection(const TLSConnection &) = delete;
   TLSConnection &operator=(const TLSConnection &) = delete;

   bool connect(const InetAddress &address, uint16_t port, uint32_t timeoutMs = 0);
   // The handshake; false also when the certificate does not verify or does
   // not name serverName (a host name or an address literal).
   bool startTLS(uint32_t timeoutMs, const char *serverName);
   // True only when every byte was sent.
   bool send(const void *data, size_t size, uint32_t timeoutMs = 0);
   // The byte count, 0 when the peer closed with a TLS close notification,
   // -1 on error (a close without notification included), RECV_TIMEOUT
   // when nothing came within the time-out.
   ssize_t recv(void *buffer, size_t size, uint32_t timeoutMs = 0);
   void close();

 private:
   uint32_t timeoutOrDefault(uint32_t timeoutMs) const { return (timeoutMs != 0) ? timeoutMs : m_defaultTimeout; }

   std::wstring m_debugTag;
   uint32_t m_defaultTimeout;
   std::string m_trustedCAFile;
   SOCKET m_socket = INVALID_SOCKET;
   SSL_CTX *m_context = nullptr;
   SSL *m_ssl = nullptr;
};

// A verified TLS client connection with bounded handshake, sends and receives.
#include "ovtls-connection.h"
#include "ovtls-handshake.h"
#include "tls-client-session.h"

#include <ovlog.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>

// Takes a client connection through TCP connect, TLS set-up and then timed sends and receives.
// connect() must succeed before startTLS(), and both before send() or recv(), which refuse to work
// without a session. The I/O loops try a step that never waits and go to the socket only when the
// session asks for it, all within one deadline. What a failed step leaves behind stays in the
// members until close() frees it.
TLSConnection::TLSConnection(const wchar_t *debugTag, uint32_t defaultTimeoutMs, const char *trustedCAFile)
    : m_debugTag(debugTag), m_defaultTimeout(defaultTimeoutMs), m_trustedCAFile((trustedCAFile != nullptr) ? trustedCAFile : "")
{
}

TLSConnection::~TLSConnection()
{
   close();
}

bool TLSConnection::connect(const InetAddress &address, uint16_t port, uint32_t timeoutMs)
{
   close();
   m_socket = ConnectToHost(address, port, timeoutOrDefault(timeoutMs));
   return m_socket != INVALID_SOCKET;
}

static bool IsAddressLiteral(const char *name)
{
   return InetAddress::parse(name).isValid();
}

// The context stays the caller's on every path, and the returned session is the caller's to free.
// Protocol and verification settings go on the context before SSL_new, because a session copies
// them when it is created.
SSL *VerifyingSession(SSL_CTX *context, const std::string &trustedCAFile, const char *serverName)
{
   SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
   SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
   bool trusted = trustedCAFile.empty() ? SSL_CTX_set_default_verify_paths(context)
                                        : SSL_CTX_load_verify_locations(context, trustedCAFile.c_str(), nullptr);
   if (!trusted)
      return nullptr;
   SSL *ssl = SSL_new(context);
   if (ssl == nullptr)
      return nullptr;
   // An address is matched against the certificate's IP entries and is not sent as SNI, which
   // carries host names only.
   bool named = IsAddressLiteral(serverName) ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), serverName)
                                             : (SSL_set_tlsext_host_name(ssl, serverName) && SSL_set1_host(ssl, serverName));
   // Without a name set, a certificate issued to some other host by a trusted CA would pass.
   if (!named)
   {
      SSL_free(ssl);
      return nullptr;
   }
   return ssl;
}

bool TLSConnection::startTLS(uint32_t timeoutMs, const char *serverName)
{
   if ((m_socket == INVALID_SOCKET) || (m_ssl != nullptr))
      return false;
   m_context = SSL_CTX_new(TLS_client_method());
   if (m_context == nullptr)
      return false;
   m_ssl = VerifyingSession(m_context, m_trustedCAFile, serverName);
   if (m_ssl == nullptr)
   {
      ovlog_debug_tag(m_debugTag.c_str(), 4, L"Cannot set up TLS session (CA file \"%hs\")", m_trustedCAFile.c_str());
      return false;
   }
   SSL_set_fd(m_ssl, m_socket);
   SSL_set_connect_state(m_ssl);
   wchar_t description[128];
   swprintf(description, 128, L"TLS connection to %hs", serverName);
   return PerformTLSHandshake(m_ssl, m_socket, timeoutOrDefault(timeoutMs), m_debugTag.c_str(), 6, description, nullptr, 0) == 0;
}

// Waits for what the session asked for; false when the time left ran out.
static bool AwaitSocket(SOCKET s, bool wantWrite, std::chrono::steady_clock::time_point deadline)
{
   // Counted in whole milliseconds: 0.6 ms left becomes 0 and is taken as run out.
   auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
   if (left <= 0)
      return false;
   return wantWrite ? SocketCanWrite(s, static_cast<uint32_t>(left)) : SocketCanRead(s, static_cast<uint32_t>(left));
}

bool TLSConnection::send(const void *data, size_t size, uint32_t timeoutMs)
{
   if (m_ssl == nullptr)
      return false;
   auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutOrDefault(timeoutMs));
   size_t sent = 0;
   while (sent < size)
   {
      bool wantWrite = false;
      // After a wait the same pointer and length are offered again, as OpenSSL requires of a
      // repeated write; sent moves on only when bytes were taken.
      ssize_t written = TLSWriteStep(m_ssl, static_cast<const char *>(data) + sent, size - sent, &wantWrite);
      if (written > 0)
         sent += static_cast<size_t>(written);
      else if ((written != RECV_TIMEOUT) || !AwaitSocket(m_socket, wantWrite, deadline))
         return false;
   }
   return true;
}

ssize_t TLSConnection::recv(void *buffer, size_t size, uint32_t timeoutMs)
{
   if (m_ssl == nullptr)
      return -1;
   auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutOrDefault(timeoutMs));
   while (true)
   {
      bool wantWrite = false;
      // Reading comes before waiting, since the session may hold decrypted bytes that the socket
      // no longer signals.
      ssize_t received = TLSReadStep(m_ssl, buffer, size, &wantWrite);
      if (received != RECV_TIMEOUT)
         return received;
      if (!AwaitSocket(m_socket, wantWrite, deadline))
         return RECV_TIMEOUT;
   }
}

void TLSConnection::close()
{
   if (m_ssl != nullptr)
   {
      // The close notification needs the session and the socket still open, so it goes first; the
      // peer's own is not awaited.
      SSL_shutdown(m_ssl);
      SSL_free(m_ssl);
      m_ssl = nullptr;
   }
   if (m_context != nullptr)
   {
      SSL_CTX_free(m_context);
      m_context = nullptr;
   }
   if (m_socket != INVALID_SOCKET)
   {
      closesocket(m_socket);
      m_socket = INVALID_SOCKET;
   }
}

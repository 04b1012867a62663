// One syslog TLS connection on a thread of its own: the handshake with the client certificate
// check, reads until the peer, the listener or a framing error ends it, and messages queued.
#include "syslog-tls-session.h"

#include <ovcore-comm-agent-relays.h>

#include <ovlog.h>
#include <ovtls-handshake.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

// The session thread runs acceptPeer, then loops in receive, where readOnce passes decrypted bytes
// to the framer and the framer calls queueMessage for each whole message. Other threads touch the
// session only through the finished flag, finish and join. The TLS objects and the descriptor stay
// valid until the destructor has joined the thread.
#define TLS_SESSION_DEBUG_TAG L"syslog.tls"

static const uint32_t TLS_HANDSHAKE_TIMEOUT_MS = 10000;
// An idle session wakes this often to look at the stop flag.
static const uint32_t TLS_POLL_PERIOD_MS = 1000;
static const int TLS_READ_SIZE = 4096;

// The framer keeps a pointer into m_peerText, so that member must stay declared before m_framer:
// it is then built first and destroyed last.
SyslogTlsSession::SyslogTlsSession(SOCKET s, const InetAddress &peer, SSL_CTX *context, SSL *ssl, bool requireClientCertificate,
                                   const std::atomic<bool> *stop)
    : m_socket(s), m_context(context), m_ssl(ssl), m_peer(peer), m_peerText(peer.toString()),
      m_requireClientCertificate(requireClientCertificate), m_stop(stop), m_framer(m_peerText.cstr())
{
}

SyslogTlsSession::~SyslogTlsSession()
{
   // The thread uses the SSL object and the socket to its very end, so nothing may be freed before
   // this join.
   join();
   SSL_free(m_ssl);
   SSL_CTX_free(m_context);
   closesocket(m_socket);
}

bool SyslogTlsSession::start()
{
   m_thread = ThreadCreateEx(&SyslogTlsSession::run, this);
   return m_thread != INVALID_THREAD_HANDLE;
}

void SyslogTlsSession::finish()
{
   // The flag goes first, so the thread woken by the shutdown finds it set. The descriptor is not
   // closed here, since its number could be reused while the thread still polls it.
   m_finished = true;
   ::shutdown(m_socket, SHUT_RDWR);
}

void SyslogTlsSession::join()
{
   if (m_thread != INVALID_THREAD_HANDLE)
      ThreadJoin(m_thread);
   m_thread = INVALID_THREAD_HANDLE;
}

void SyslogTlsSession::run()
{
   ThreadSetName("SyslogTLS");
   bool accepted = acceptPeer();
   if (accepted)
      receive();
   // Set before the peer can see the end, so a connection it opens next finds the slot free.
   m_finished = true;
   // OpenSSL's closing alert belongs only to a connection whose handshake was completed.
   if (accepted)
      SSL_shutdown(m_ssl);
   ::shutdown(m_socket, SHUT_RDWR);
}

bool SyslogTlsSession::acceptPeer()
{
   wchar_t description[128];
   swprintf(description, 128, L"Syslog TLS connection from %ls", m_peerText.cstr());
   if (PerformTLSHandshake(m_ssl, m_socket, TLS_HANDSHAKE_TIMEOUT_MS, TLS_SESSION_DEBUG_TAG, 4, description, nullptr, 0) != 0)
      return false;
   if (m_requireClientCertificate)
   {
      X509 *certificate = SSL_get1_peer_certificate(m_ssl);
      if (certificate == nullptr)
      {
         ovlog_debug_tag(TLS_SESSION_DEBUG_TAG, 4, L"Dropping syslog TLS connection from %ls: client certificate required but not provided",
                         m_peerText.cstr());
         return false;
      }
      // SSL_get1_peer_certificate returns a counted reference, which has to be released.
      X509_free(certificate);
   }
   ovlog_debug_tag(TLS_SESSION_DEBUG_TAG, 5, L"Accepted syslog TLS connection from %ls", m_peerText.cstr());
   return true;
}

void SyslogTlsSession::receive()
{
   while (!m_finished && !*m_stop)
   {
      // Bytes OpenSSL has already decrypted are invisible to poll. After 4096 bytes of a
      // 16384-byte record, 12288 are still pending, and polling could wait although they are
      // there.
      if (SSL_pending(m_ssl) == 0)
      {
         pollfd socket = {m_socket, POLLIN, 0};
         int ready = poll(&socket, 1, TLS_POLL_PERIOD_MS);
         if ((ready < 0) && (errno != EINTR))
            break;
         // A timeout or an interrupting signal only leads back to the loop condition, where the
         // flags are checked.
         if (ready <= 0)
            continue;
      }
      if (!readOnce())
         break;
   }
}

// False when the connection is to be closed.
bool SyslogTlsSession::readOnce()
{
   char buffer[TLS_READ_SIZE];
   // SSL_get_error also looks at this thread's error queue, so a stale entry could make a harmless
   // retry look like a failure.
   ERR_clear_error();
   int bytes = SSL_read(m_ssl, buffer, TLS_READ_SIZE);
   if (bytes <= 0)
   {
      int error = SSL_get_error(m_ssl, bytes);
      // No application data is ready yet, for instance because a record has arrived only in part;
      // the connection stays open.
      if ((error == SSL_ERROR_WANT_READ) || (error == SSL_ERROR_WANT_WRITE))
         return true;
      if (error == SSL_ERROR_ZERO_RETURN)
         ovlog_debug_tag(TLS_SESSION_DEBUG_TAG, 5, L"Syslog TLS connection from %ls closed by peer", m_peerText.cstr());
      else
         ovlog_debug_tag(TLS_SESSION_DEBUG_TAG, 5, L"Read error on syslog TLS connection from %ls", m_peerText.cstr());
      return false;
   }
   if (!m_framer.feed(buffer, static_cast<size_t>(bytes), [this](const char *message, size_t length) { queueMessage(message, length); }))
   {
      ovlog_debug_tag(TLS_SESSION_DEBUG_TAG, 5, L"Protocol error on syslog TLS connection from %ls, closing connection", m_peerText.cstr());
      return false;
   }
   return true;
}

void SyslogTlsSession::queueMessage(const char *message, size_t length)
{
   QueueSyslogMessage(m_peer, 0, 0, time(nullptr), message, length);
}

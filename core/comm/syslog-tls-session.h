// One accepted syslog TLS connection: its own thread completes the TLS
// handshake (so a silent client holds only its own session), checks the
// client certificate when one is required, then reads, frames and queues
// messages until the peer closes, an error or a framing error occurs, or the
// service stops.
//
// Owned by the session list of the listener. The thread sets the finished
// flag when it ends; the owner then joins it (join) and deletes the session,
// which frees the TLS objects and closes the socket. finish may be called
// from any thread and wakes the session thread at once.
#pragma once

#include "syslog-tls-framer.h"

#include <ovinetaddr.h>
#include <ovsocket.h>
#include <ovstring.h>
#include <ovthread.h>

#include <atomic>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

class SyslogTlsSession
{
 public:
   // Takes over the socket, the context and the session (in accept state on the socket).
   SyslogTlsSession(SOCKET s, const InetAddress &peer, SSL_CTX *context, SSL *ssl, bool requireClientCertificate,
                    const std::atomic<bool> *stop);
   ~SyslogTlsSession();
   SyslogTlsSession(const SyslogTlsSession &) = delete;
   SyslogTlsSession &operator=(const SyslogTlsSession &) = delete;

   // False when the thread cannot be started.
   bool start();
   bool isFinished() const { return m_finished; }
   void finish();
   void join();

 private:
   void run();
   bool acceptPeer();
   void receive();
   bool readOnce();
   void queueMessage(const char *message, size_t length);

   SOCKET m_socket;
   SSL_CTX *m_context;
   SSL *m_ssl;
   InetAddress m_peer;
   String m_peerText;
   bool m_requireClientCertificate;
   const std::atomic<bool> *m_stop;
   THREAD m_thread = INVALID_THREAD_HANDLE;
   std::atomic<bool> m_finished{false};
   SyslogTlsFramer m_framer;
};

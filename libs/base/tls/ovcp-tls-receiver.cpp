// Message receiver on a TLS session shared with writers on other threads.
#include "ovcp-tls-receiver.h"
#include "ovsocket.h"

#include <cerrno>
#include <climits>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>

// Reads decrypted bytes from a TLS session for a message receiver, waiting on the socket first and
// taking the session lock just around the SSL calls. What SSL_read reports decides whether the
// next pass waits for readable or writable, since TLS may need to write in order to read. A byte
// count goes back as the return value; on 0 the reason is in *result, which is left alone on
// success. The lock may be null.
TlsMessageReceiver::TlsMessageReceiver(int socket, SSL *ssl, Mutex *sessionLock, size_t initialSize, size_t maxSize)
    : AbstractMessageReceiver(initialSize, maxSize), m_socket(socket), m_ssl(ssl), m_sessionLock(sessionLock)
{
}

namespace
{
// A peer that drops the TCP connection without close_notify ends the
// session as surely as one that sends it.
bool IsUnexpectedEof(int error)
{
   if (error == SSL_ERROR_SYSCALL)
      return ERR_peek_error() == 0;
   if (error == SSL_ERROR_SSL)
      return ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
   return false;
}
}

size_t TlsMessageReceiver::readBytes(uint8_t *buffer, size_t size, uint32_t timeout, MessageReceiverResult *result)
{
   int64_t start = monotonicMs();
   short waitEvents = POLLIN;
   while (true)
   {
      // Wait outside the lock so that writers are never held up by a reader.
      if (waitEvents != 0 && !(waitEvents == POLLIN && SSL_has_pending(m_ssl)))
      {
         uint32_t wait = remainingTime(timeout, start);
         bool ready = (waitEvents == POLLOUT) ? SocketCanWrite(m_socket, wait) : SocketCanRead(m_socket, wait);
         if (!ready)
         {
            *result = (errno != ETIMEDOUT) ? MSGRECV_COMM_FAILURE : (waitEvents == POLLOUT && timeout == 0) ? MSGRECV_WANT_WRITE : MSGRECV_TIMEOUT;
            return 0;
         }
      }

      if (m_sessionLock != nullptr)
         m_sessionLock->lock();
      ERR_clear_error();
      int n = SSL_read(m_ssl, buffer, static_cast<int>(std::min<size_t>(size, INT_MAX)));
      // The verdict is taken before unlocking because SSL_get_error looks at the session's state,
      // which a writer could change, and at this thread's error queue. The end-of-file test must
      // also come before the queue is cleared.
      int error = (n > 0) ? SSL_ERROR_NONE : SSL_get_error(m_ssl, n);
      bool eof = IsUnexpectedEof(error);
      ERR_clear_error();
      if (m_sessionLock != nullptr)
         m_sessionLock->unlock();

      if (n > 0)
         return static_cast<size_t>(n);
      switch (error)
      {
         case SSL_ERROR_ZERO_RETURN:
            *result = MSGRECV_CLOSED;
            return 0;
         case SSL_ERROR_WANT_READ:
            waitEvents = POLLIN;
            break;
         case SSL_ERROR_WANT_WRITE:
            waitEvents = POLLOUT;
            break;
         default:
            *result = eof ? MSGRECV_CLOSED : MSGRECV_COMM_FAILURE;
            return 0;
      }
      // A zero time-out gets one SSL_read, and the caller then learns which event to wait for
      // itself.
      if (timeout == 0)
      {
         *result = (waitEvents == POLLOUT) ? MSGRECV_WANT_WRITE : MSGRECV_WANT_READ;
         return 0;
      }
   }
}

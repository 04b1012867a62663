// One TLS read or write that never waits, with what the session needs
// before it can go on: the shared core of the client connections' I/O.
#include "tls-client-session.h"

#include <ovsocket.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

static ssize_t StepResult(SSL *ssl, bool *wantWrite)
{
   int error = SSL_get_error(ssl, 0);
   if ((error != SSL_ERROR_WANT_READ) && (error != SSL_ERROR_WANT_WRITE))
      return -1;
   *wantWrite = (error == SSL_ERROR_WANT_WRITE);
   return RECV_TIMEOUT;
}

ssize_t TLSReadStep(SSL *ssl, void *buffer, size_t size, bool *wantWrite)
{
   size_t received = 0;
   ERR_clear_error();
   if (SSL_read_ex(ssl, buffer, size, &received) == 1)
      return static_cast<ssize_t>(received);
   if (SSL_get_error(ssl, 0) == SSL_ERROR_ZERO_RETURN)
      return 0;
   return StepResult(ssl, wantWrite);
}

ssize_t TLSWriteStep(SSL *ssl, const void *data, size_t size, bool *wantWrite)
{
   size_t written = 0;
   ERR_clear_error();
   if (SSL_write_ex(ssl, data, size, &written) == 1)
      return static_cast<ssize_t>(written);
   return StepResult(ssl, wantWrite);
}

// A TLS handshake on a non-blocking socket, bounded by a time-out, with the reason of a failure
// logged and handed back.
#include "ovtls-handshake.h"

#include <ovlog.h>
#include <ovsocket.h>
#include <ovunicode.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>

// Drives a TLS handshake to its end, waiting between attempts for the direction the session names
// until the deadline. The result is 0 on success, -1 on a time-out and otherwise the SSL_get_error
// code. Both failure paths end in one helper, which copies the reason to the caller's buffer if
// there is one, logs it and passes the code through.
static int FailHandshake(int code, const char *reason, const wchar_t *debugTag, int debugLevel, const wchar_t *description,
                         wchar_t *errorText, size_t errorTextSize)
{
   if ((errorText != nullptr) && (errorTextSize > 0))
      utf8_to_wchar(reason, -1, errorText, errorTextSize);
   ovlog_debug_tag(debugTag, debugLevel, L"%ls: TLS handshake failed (%hs)", description, reason);
   return code;
}

int PerformTLSHandshake(SSL *ssl, int socket, uint32_t timeoutMs, const wchar_t *debugTag, int debugLevel, const wchar_t *description,
                        wchar_t *errorText, size_t errorTextSize)
{
   // Without this SSL_do_handshake could block past the deadline. The socket stays non-blocking
   // afterwards, which the read and write steps of TLSConnection count on.
   SetSocketNonBlocking(socket);
   auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
   while (true)
   {
      ERR_clear_error();
      int rc = SSL_do_handshake(ssl);
      if (rc == 1)
         return 0;
      int error = SSL_get_error(ssl, rc);
      if ((error != SSL_ERROR_WANT_READ) && (error != SSL_ERROR_WANT_WRITE))
      {
         // Stays as the reason when OpenSSL queued no error, as when the peer just hangs up.
         char reason[256] = "connection closed";
         unsigned long queued = ERR_get_error();
         if (queued != 0)
            ERR_error_string_n(queued, reason, sizeof(reason));
         return FailHandshake(error, reason, debugTag, debugLevel, description, errorText, errorTextSize);
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      bool ready = (left > 0) && ((error == SSL_ERROR_WANT_READ) ? SocketCanRead(socket, static_cast<uint32_t>(left))
                                                                 : SocketCanWrite(socket, static_cast<uint32_t>(left)));
      if (!ready)
         return FailHandshake(-1, "timeout", debugTag, debugLevel, description, errorText, errorTextSize);
   }
}

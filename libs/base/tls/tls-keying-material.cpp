// RFC 5705 keying material of a TLS session, taken under the lock its readers
// and writers share.
#include "ovtls-keying.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstring>

bool ExportTLSKeyingMaterial(SSL *ssl, Mutex *sessionLock, const char *label, uint8_t *out, size_t size)
{
   if ((ssl == nullptr) || (label == nullptr))
      return false;
   if (sessionLock != nullptr)
      sessionLock->lock();
   ERR_clear_error();
   bool exported = SSL_is_init_finished(ssl) && (SSL_export_keying_material(ssl, out, size, label, strlen(label), nullptr, 0, 0) == 1);
   ERR_clear_error();
   if (sessionLock != nullptr)
      sessionLock->unlock();
   return exported;
}

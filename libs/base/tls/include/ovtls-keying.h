// Keying material exported from an established TLS session (RFC 5705): both
// ends of one session derive the same bytes for the same label, and no other
// session gives them, so a code computed over them cannot be replayed or
// relayed into another connection.
//
// Thread-safety: the export is made under sessionLock (may be null), the
// lock that the session's readers and writers share.
#pragma once

#include <ovmutex.h>

#include <cstddef>
#include <cstdint>

typedef struct ssl_st SSL;

// Fills size bytes of out for label, without a context value; false when
// the session cannot export (handshake not done, or the TLS layer refused).
bool ExportTLSKeyingMaterial(SSL *ssl, Mutex *sessionLock, const char *label, uint8_t *out, size_t size);

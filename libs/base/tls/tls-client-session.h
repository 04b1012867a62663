// The client session every outgoing TLS connection of the tree starts
// from, and the single non-waiting read and write steps on it that each
// connection wraps in its own waiting.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

// TLS 1.2 at least, the peer verified against a CA file (or the system's
// store when it is empty) and required to carry serverName. Null when the
// trust store cannot be loaded or the name not set.
SSL *VerifyingSession(SSL_CTX *context, const std::string &trustedCAFile, const char *serverName);

// The byte count, 0 at the peer's close notification (reads), -1 on an
// error, RECV_TIMEOUT when the session must first wait for the socket: to
// become readable when *wantWrite comes back false, writable otherwise.
ssize_t TLSReadStep(SSL *ssl, void *buffer, size_t size, bool *wantWrite);
ssize_t TLSWriteStep(SSL *ssl, const void *data, size_t size, bool *wantWrite);

// The server or client side of a TLS handshake on a socket, bounded by a
// time-out so that a peer that goes silent cannot hold the calling thread.
//
// The session must already be in accept or connect state and attached to
// the socket. The socket is left non-blocking, as the reads that follow on
// such sessions expect.
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct ssl_st SSL;

// Returns 0 when the handshake completed; otherwise the OpenSSL error code
// of the failure, or -1 when the time-out passed. The reason goes to
// errorText (may be null) and, with the description of the connection, to
// the debug log under debugTag at debugLevel.
int PerformTLSHandshake(SSL *ssl, int socket, uint32_t timeoutMs, const wchar_t *debugTag, int debugLevel, const wchar_t *description,
                        wchar_t *errorText, size_t errorTextSize);

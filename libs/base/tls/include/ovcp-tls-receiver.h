// The message receiver on a TLS session (see ovcp-receiver.h), in a library
// of its own: it alone needs the TLS library, which every program of the base
// library would otherwise load at start.
#pragma once

#include "ovcp-receiver.h"

typedef struct ssl_st SSL;

// Receiver on a TLS session whose handshake is done. Neither the socket nor
// the session is owned. Every TLS call is made under sessionLock (may be
// null) so writers on other threads can share the session; the lock is never
// held while waiting. The socket should be non-blocking, otherwise a partly
// received TLS record can block a read while the lock is held.
class TlsMessageReceiver : public AbstractMessageReceiver
{
   int m_socket;
   SSL *m_ssl;
   Mutex *m_sessionLock;

protected:
   size_t readBytes(uint8_t *buffer, size_t size, uint32_t timeout, MessageReceiverResult *result) override;

public:
   TlsMessageReceiver(int socket, SSL *ssl, Mutex *sessionLock, size_t initialSize, size_t maxSize);
};

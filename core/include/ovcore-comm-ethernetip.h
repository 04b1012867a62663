// EtherNet/IP reads of the server: a device's identity through a proxy
// agent, and single CIP attributes directly or through a proxy agent. The
// proxy forms give the same records and result codes as the direct ones,
// so callers treat both alike.
//
// Thread-safety: the functions keep no state; each direct read opens its
// own TCP connection and session. Ownership: an identity belongs to the
// caller, who releases it with MemFree.
#pragma once

#include "ovcore-datacoll-error.h"

#include <eipclient.h>

#include <cstddef>
#include <cstdint>

class AgentConnection;

// The identity the proxy agent reads from the device ("EtherNetIP.ListIdentity"),
// or null with the status set: a time-out for an agent time-out, a
// communication failure for any other agent error.
CIP_Identity *EIP_ListIdentityViaProxy(AgentConnection *connection, const InetAddress &address, uint16_t port, EIP_Status *status);

// The attribute at the path ("class.instance.attribute") as text, size in
// characters. Through the proxy agent every agent error is a communication
// failure.
DataCollectionError GetEtherNetIPAttributeViaProxy(AgentConnection *connection, const InetAddress &address, uint16_t port,
                                                   const wchar_t *symbolicPath, wchar_t *buffer, size_t size);
DataCollectionError GetEtherNetIPAttribute(const InetAddress &address, uint16_t port, const wchar_t *symbolicPath, uint32_t timeoutMs,
                                           wchar_t *buffer, size_t size);

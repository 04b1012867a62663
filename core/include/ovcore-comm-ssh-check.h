// Whether a device takes an SSH login, asked of a proxy node's agent, which
// tries the login itself.
//
// Thread-safety: any thread; nothing is kept between calls.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>

// The proxy's agent logs in to address:port with the login and the password
// or the stored key; false when the proxy is unknown or unreachable, its
// link may not carry the password, or the login fails.
bool SSHCheckConnection(uint32_t proxyId, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                        uint32_t keyId);

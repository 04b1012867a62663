// Whether a NETCONF server answers at the address and port, asked through
// the agent of the proxy node, with the device's capabilities (capabilities
// may be null). Not built yet: no server is reached, the answer is false.
#pragma once

#include <ovinetaddr.h>
#include <ovstrlist.h>

#include <cstdint>

bool NetconfCheckConnection(uint32_t proxyId, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                            uint32_t keyId, StringList *capabilities);

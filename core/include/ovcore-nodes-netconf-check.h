// NETCONF of devices reached through the agent of a proxy node: the agent
// opens the SSH session to the device and runs the requests, the server only
// sends it messages over the agent link.
#pragma once

#include <ovinetaddr.h>
#include <ovstrlist.h>

#include <cstdint>

// Whether a NETCONF server answers at the address and port, asked through
// the agent of the proxy node. On success the device's capabilities replace
// the list's contents (capabilities may be null).
bool NetconfCheckConnection(uint32_t proxyId, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                            uint32_t keyId, StringList *capabilities);

// SSH and VNC reachability of a device, tested by the agent of a proxy node:
// the server opens no such connection itself. Each check asks the proxy's
// agent one metric ("SSH.CheckConnection", "SSH.CheckCommandMode",
// "SSH.CheckShellChannel", "VNC.ServerState") whose arguments name the
// target and, for SSH, the credentials; the searches try the zone's
// well-known ports and, for SSH, its stored credentials in their order.
//
// Credentials are quoted with their double quotes doubled, so no login or
// password can end its argument early. A password is sent only over a
// proxy link nobody else can read (encrypted, a tunnel or loopback); on
// any other link the check fails without asking.
//
// Thread-safety: no state; each call blocks for its agent requests, made
// over the proxy node's primary agent connection.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>

class Node;
struct SSHCredentials;

bool SSHCheckConnection(Node *proxy, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                        uint32_t keyId);
bool SSHCheckConnection(uint32_t proxyId, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                        uint32_t keyId);
// Command and expected output are UTF-8 (null or empty: the built-in test).
bool SSHCheckCommandMode(Node *proxy, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                         uint32_t keyId, const char *command, const char *expectedOutput);
bool SSHCheckCommandMode(uint32_t proxyId, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                         uint32_t keyId, const char *command, const char *expectedOutput);
// Prompt pattern and terminal type are UTF-8 (null or empty: the defaults).
bool SSHCheckShellChannel(Node *proxy, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                          uint32_t keyId, const char *promptPattern, const char *terminalType);
bool SSHCheckShellChannel(uint32_t proxyId, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                          uint32_t keyId, const char *promptPattern, const char *terminalType);
// True when the reply's first character is "1".
bool VNCCheckConnection(Node *proxy, const InetAddress &address, uint16_t port);
bool VNCCheckConnection(uint32_t proxyId, const InetAddress &address, uint16_t port);

// Whether the password may go to the proxy's agent (always without one);
// a refusal is logged.
bool SSHProxyCanCarryPassword(Node *proxy, const wchar_t *password);

// The first working port and credentials, port by port; outputs may be null.
bool SSHCheckCommSettings(uint32_t proxyId, const InetAddress &address, int32_t zoneUIN, SSHCredentials *selectedCredentials,
                          uint16_t *selectedPort);
bool VNCCheckCommSettings(uint32_t proxyId, const InetAddress &address, int32_t zoneUIN, uint16_t *selectedPort);

// The server settings that bound HTTP requests made by scripts: whether they
// are allowed at all, their default and largest time-outs (seconds), and
// the link-local addresses they may reach all the same.
//
// Thread-safety: one writer (ReadScriptHttpRequestSettings, at start-up and
// after a change of an "OVSL.HttpRequests." variable, whose handler its
// first call registers), any number of readers. The default time-out never
// exceeds the largest; the allow-list is read under its own lock.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>

extern bool g_scriptHttpRequestsEnabled;
extern int32_t g_scriptHttpMaxTimeout;
extern int32_t g_scriptHttpDefaultTimeout;

void ReadScriptHttpRequestSettings();

// False for a link-local address (169.254.0.0/16, fe80::/10, also in its
// IPv4-mapped form) that "OVSL.HttpRequests.AllowedLinkLocalAddresses"
// (addresses or networks, comma-separated) does not name: such addresses
// lead to the cloud metadata services of the host the server runs on.
bool IsScriptHttpAddressAllowed(const InetAddress &address);

// The UniFi controller's site API: the reply of one endpoint, authenticated
// by an API key or by a login cookie kept per domain and renewed once when
// the controller refuses it.
//
// Thread-safety: any thread; concurrent calls for one domain may each log
// in, and the last cookie stored wins.
#pragma once

#include <jansson.h>

class WirelessDomain;

#define UNIFI_DEBUG_TAG L"wlanlink.unifi"

// Null on failure (logged).
json_t *UnifiRequest(WirelessDomain *domain, const char *endpoint);

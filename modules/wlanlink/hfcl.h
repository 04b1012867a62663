// The HFCL bridge's pieces: the controller's JSON API with a login token
// kept per domain, and the per-domain reader thread that merges metric
// reads into batch calls.
//
// Thread-safety: every function may be called from any thread; none holds
// a lock across a transfer.
#pragma once

#include <jansson.h>

#include <cstddef>
#include <string>

class WirelessDomain;

#define HFCL_DEBUG_TAG L"wlanlink.hfcl"

// The reply of endpoint (under "<base URL>/api/"), logged in as needed;
// null on failure. A body makes the request a POST.
json_t *HfclRequest(WirelessDomain *domain, const std::string &endpoint, json_t *body);
// The data the controller holds for the access point of that serial
// number, read in a batch by the domain's reader; null when the controller
// returned none or the answer did not come within the request time-out.
json_t *ReadAccessPointDataThroughReader(WirelessDomain *domain, const std::string &serial);
// The entries the bridge's three caches hold now.
size_t HfclCacheEntryCount();

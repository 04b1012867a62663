// The admission of agent configuration requests that come before any
// login: each source address may ask AGENT_CONFIG_REQUEST_BURST times at
// once, then once a second, since every request runs the filter scripts.
//
// Thread-safety: any thread.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>

constexpr int AGENT_CONFIG_REQUEST_BURST = 10;

// False when the address has used up its requests for now. now is the
// monotonic clock in milliseconds.
bool AdmitAgentConfigRequest(const InetAddress &source, int64_t now);

// How the server reaches a node's agent and knows it again: the agent's
// identifier, port, cache, compression and TLS modes, shared secret,
// certificate mapping, the tunnel it is bound to and the pinned
// certificate. All of it is stored with the node (the secret encrypted).
//
// Thread-safety: a member of its node, read and written under the node's
// mutex.
#pragma once

#include <cstdint>
#include <ovstring.h>
#include <ovuuid.h>

struct NodeAgentSettings
{
   uuid id;
   uint16_t port = 4700;
   int16_t cacheMode = 0;
   int16_t compressionMode = 0;
   // 0 disabled, 1 allowed, 2 required.
   int16_t tlsMode = 1;
   String secret;
   int certificateMappingMethod = 2;
   String certificateMappingData;
   uuid tunnelId;
   String certificateSubject;
   uint8_t certificateFingerprint[32] = {};
   bool certificateFingerprintValid = false;
};

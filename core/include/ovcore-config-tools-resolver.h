// Host name resolution as seen from a zone: what the polling, node changes
// and object creation use to turn a node's primary name into its address.
//
// A name inside a zone is the zone proxy's to resolve; until agents answer
// the server's requests no proxy answers, so with zoning on and a zone given
// the name resolves on the server host only when
// "Objects.Nodes.FallbackToLocalResolver" allows it.
//
// Thread-safety: any thread; it keeps no state and may block on the
// system's resolver.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>

// addressFamilyHint: AF_INET, AF_INET6, or 0 for the setting
// "Objects.Nodes.Resolver.AddressFamilyHint" (1 IPv4, 2 IPv6, else any).
// Text that already is an address is returned as parsed. An invalid address
// when the name does not resolve.
InetAddress ResolveHostName(int32_t zoneUIN, const wchar_t *hostname, int addressFamilyHint);

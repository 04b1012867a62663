// Host name resolution as seen from a zone: what the polling, node changes
// and object creation use to turn a node's primary name into its address.
//
// A name inside a zone is the zone proxy's to resolve: its agent is asked
// for "Net.Resolver.AddressByName". Only when the proxy gives no address and
// "Objects.Nodes.FallbackToLocalResolver" allows it does the server host
// resolve the name itself.
//
// Thread-safety: any thread; it keeps no state and may block on the zone
// proxy's agent and on the system's resolver.
#pragma once

#include <ovinetaddr.h>

#include <cstddef>
#include <cstdint>

// addressFamilyHint: AF_INET, AF_INET6, or 0 for the setting
// "Objects.Nodes.Resolver.AddressFamilyHint" (1 IPv4, 2 IPv6, else any).
// Text that already is an address is returned as parsed. An invalid address
// when the name does not resolve.
InetAddress ResolveHostName(int32_t zoneUIN, const wchar_t *hostname, int addressFamilyHint);

// Reads one metric from the agent of the zone's primary proxy into value
// (size characters); false when the zone, its proxy node or the answer is
// missing. Zones and their proxies live above this layer, so the nodes
// register the reader.
typedef bool (*ZoneProxyMetricReader)(int32_t zoneUIN, const wchar_t *metric, wchar_t *value, size_t size);
void SetZoneProxyMetricReader(ZoneProxyMetricReader reader);

// Who may be offered the stored credentials (shared secrets, communities,
// USM users, SSH logins): addresses that the server found itself (ARP
// caches, routes, active discovery) or that lie inside the discovery filter
// address list. A trap, a syslog message or an agent registration can come
// from any host, which must not receive every secret by sending one. The
// discovery probe asks it of a candidate address, and every configuration
// poll of a node that discovery made from such an address asks it again,
// since the node keeps where its address came from.
//
// Thread-safety: any thread; the filter list is read from the database at
// each call.
#pragma once

#include "ovcore-topology-discovery-records.h"

#include <ovinetaddr.h>

#include <cstdint>

bool MayOfferStoredCredentials(DiscoveredAddressSourceType source, const InetAddress &address, int32_t zoneUIN);
bool MayOfferStoredCredentials(const DiscoveredAddress &record);
// Whether an element of the discovery filter address list (type 2) holds
// the address in its zone; false for a missing or empty list.
bool IsInDiscoveryFilterRange(const InetAddress &address, int32_t zoneUIN);
bool IsInDiscoveryFilterRange(const DiscoveredAddress &record);

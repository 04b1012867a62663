// The admission rule of a listener for connections that have not yet shown
// who they are (a client that has not logged in, a terminal before its
// handshake). Such connections cost a peer nothing to open and hold, so
// they share a bounded number of places, one address group holds at most
// a few of them, and when every place is taken a connection of the group
// holding the most places gives its place to the newcomer, the one of that
// group that has waited longest. Connections inside their grace time keep
// their place unless their group holds at least two more than the
// newcomer's: a client logging in over one connection gets in and stays
// however fast a few addresses reopen theirs, and every peer has a few
// seconds to complete what it came for.
//
// Thread-safety: pure functions over the caller's snapshot, which the
// caller takes and acts on under its own registry lock.
#pragma once

#include "ovinetaddr.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// How long a waiting connection keeps its place against newcomers, in
// milliseconds: room for a login or a handshake over a slow network.
constexpr int64_t DEFAULT_WAITING_GRACE_MS = 3000;

struct WaitingConnection
{
   InetAddress peer;
   // Monotonic milliseconds at which it began to wait.
   int64_t since;
};

struct WaitingLimits
{
   // How many connections may wait at once.
   size_t places;
   // How many of them one address group may hold; 0 for no limit.
   uint32_t perAddressGroup;
   // How long one keeps its place against newcomers once it waits.
   int64_t graceMs;
};

enum class WaitingAdmission
{
   Admitted,
   // Every place is taken, each by a connection still in its grace time,
   // and no group holds two places more than the newcomer's.
   PlacesTaken,
   // The newcomer's address group holds all the places it may.
   AddressGroupFull
};

struct WaitingAdmissionDecision
{
   WaitingAdmission outcome;
   // Set when the newcomer is admitted in the place of a waiting
   // connection: its index in the snapshot. The caller closes it.
   std::optional<size_t> displaced;
};

// Whether a newcomer from peer may wait beside the waiting connections, at
// now on the clock of their "since".
WaitingAdmissionDecision AdmitWaitingConnection(const std::vector<WaitingConnection> &waiting, const InetAddress &peer,
                                                const WaitingLimits &limits, int64_t now);

// Whether two peers count as one against a per-address limit: IPv4 by
// address; IPv6 by the /64 prefix, which one host is given whole and can
// draw addresses from at will; an IPv4-mapped IPv6 address as its IPv4
// address.
bool IsSameAddressGroup(const InetAddress &a, const InetAddress &b);

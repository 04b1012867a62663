// The hysteresis of one access method of a node: how many polls in a row
// must disagree with the method's reachability before it flips, and when a
// method that stopped answering loses its capability.
//
// Plain values: the status poll copies them out of the node and back under
// the node's mutex.
#pragma once

#include <cstdint>
#include <ctime>

struct AccessReachability
{
   bool unreachable;
   int32_t count;
};

enum class AccessStep
{
   NONE,
   // The method did not answer for the required number of polls: the
   // caller marks it unreachable (or first moves the node to a new address).
   THRESHOLD_REACHED,
   // The method answered for the required number of polls and is reachable
   // again.
   RESTORED
};

// An answer counts towards recovery while the method is unreachable. While
// it is reachable, an answer resets the count of failures: only failures in
// a row make it unreachable.
AccessStep CountAnswer(AccessReachability *state, int32_t required);
// A failure counts towards loss while the method is reachable; at the
// threshold the count is left for the caller, which marks the loss with
// MarkUnreachable. While unreachable a failure changes nothing.
AccessStep CountNoAnswer(AccessReachability *state, int32_t required);
void MarkUnreachable(AccessReachability *state);

struct CapabilityExpiry
{
   time_t now;
   time_t failTime;
   time_t recoveryTime;
   uint32_t expiration;
   uint32_t gracePeriod;
   bool expected;
   bool nodeUnreachable;
};

// A method that is unreachable and failed again: true when its capability
// goes, which it never does while expected, while the whole node is down,
// within the expiration after it failed or within the grace period after
// the node came back.
bool IsCapabilityExpired(const CapabilityExpiry &expiry);

// The admission rule for connections that have not shown who they are yet
// (ovwaiting-admission.h).
#include "ovwaiting-admission.h"

#include <algorithm>
#include <cstring>

static const size_t IPV6_GROUP_PREFIX_BYTES = 8;

static bool IsIPv4Mapped(const InetAddress &address)
{
   static const uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
   return (address.getFamily() == AF_INET6) && (memcmp(address.getAddressV6(), prefix, sizeof(prefix)) == 0);
}

static InetAddress AsGroupAddress(const InetAddress &address)
{
   if (!IsIPv4Mapped(address))
      return address;
   const uint8_t *v4 = address.getAddressV6() + 12;
   return InetAddress((static_cast<uint32_t>(v4[0]) << 24) | (v4[1] << 16) | (v4[2] << 8) | v4[3]);
}

bool IsSameAddressGroup(const InetAddress &a, const InetAddress &b)
{
   InetAddress first = AsGroupAddress(a), second = AsGroupAddress(b);
   if ((first.getFamily() != AF_INET6) || (second.getFamily() != AF_INET6))
      return first.equals(second);
   return memcmp(first.getAddressV6(), second.getAddressV6(), IPV6_GROUP_PREFIX_BYTES) == 0;
}

static size_t CountGroup(const std::vector<WaitingConnection> &waiting, const InetAddress &peer)
{
   return static_cast<size_t>(
       std::count_if(waiting.begin(), waiting.end(), [&peer](const WaitingConnection &c) { return IsSameAddressGroup(c.peer, peer); }));
}

// Places shrunk below the waiting count by new limits free none by one
// displacement, so nothing is closed for a newcomer that could not stay.
static WaitingAdmissionDecision TakeLongestWaitingPlace(const std::vector<WaitingConnection> &waiting, const WaitingLimits &limits,
                                                        int64_t now)
{
   if (waiting.empty() || (waiting.size() > limits.places))
      return {WaitingAdmission::PlacesTaken, std::nullopt};
   auto longest = std::min_element(waiting.begin(), waiting.end(),
                                   [](const WaitingConnection &a, const WaitingConnection &b) { return a.since < b.since; });
   if (now - longest->since < limits.graceMs)
      return {WaitingAdmission::PlacesTaken, std::nullopt};
   return {WaitingAdmission::Admitted, static_cast<size_t>(longest - waiting.begin())};
}

WaitingAdmissionDecision AdmitWaitingConnection(const std::vector<WaitingConnection> &waiting, const InetAddress &peer,
                                                const WaitingLimits &limits, int64_t now)
{
   if ((limits.perAddressGroup > 0) && (CountGroup(waiting, peer) >= limits.perAddressGroup))
      return {WaitingAdmission::AddressGroupFull, std::nullopt};
   if (waiting.size() < limits.places)
      return {WaitingAdmission::Admitted, std::nullopt};
   return TakeLongestWaitingPlace(waiting, limits, now);
}

// The admission rule for connections that have not shown who they are yet
// (ovwaiting-admission.h).
#include "ovwaiting-admission.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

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

// The bytes that name a connection's address group: the family and the
// address, an IPv6 one cut to its prefix.
static std::string GroupKey(const InetAddress &address)
{
   InetAddress group = AsGroupAddress(address);
   if (group.getFamily() == AF_INET6)
      return std::string(1, '6') + std::string(reinterpret_cast<const char *>(group.getAddressV6()), IPV6_GROUP_PREFIX_BYTES);
   uint32_t v4 = group.getAddressV4();
   return std::string(1, '4') + std::string(reinterpret_cast<const char *>(&v4), sizeof(v4));
}

bool IsSameAddressGroup(const InetAddress &a, const InetAddress &b)
{
   return GroupKey(a) == GroupKey(b);
}

static size_t CountGroup(const std::vector<WaitingConnection> &waiting, const InetAddress &peer)
{
   return static_cast<size_t>(
       std::count_if(waiting.begin(), waiting.end(), [&peer](const WaitingConnection &c) { return IsSameAddressGroup(c.peer, peer); }));
}

// How many places the group of each waiting connection holds.
static std::vector<size_t> GroupSizes(const std::vector<WaitingConnection> &waiting)
{
   std::vector<std::string> keys;
   keys.reserve(waiting.size());
   std::unordered_map<std::string, size_t> counts;
   for (const WaitingConnection &c : waiting)
   {
      keys.push_back(GroupKey(c.peer));
      counts[keys.back()]++;
   }
   std::vector<size_t> sizes;
   sizes.reserve(waiting.size());
   for (const std::string &key : keys)
      sizes.push_back(counts[key]);
   return sizes;
}

// The connection of the group holding the most places that has waited
// longest, of those the filter lets through.
template <typename Filter>
static std::optional<size_t> LongestWaitingOfBiggestGroup(const std::vector<WaitingConnection> &waiting, const std::vector<size_t> &sizes,
                                                          Filter eligible)
{
   std::optional<size_t> chosen;
   for (size_t i = 0; i < waiting.size(); i++)
   {
      if (!eligible(i))
         continue;
      if (!chosen.has_value() || (sizes[i] > sizes[*chosen]) || ((sizes[i] == sizes[*chosen]) && (waiting[i].since < waiting[*chosen].since)))
         chosen = i;
   }
   return chosen;
}

// Places shrunk below the waiting count by new limits free none by one
// displacement, so nothing is closed for a newcomer that could not stay.
//
// The place is taken from the address group that holds the most: a peer
// that reopens its connections faster than the grace time then displaces
// its own, or those of another such peer, and not the one connection of a
// client logging in. A group that holds at least two places more than the
// newcomer's gives one up even within its grace, so that no number of
// fast reconnections from a few addresses keeps another address out; past
// that, only a connection past its grace gives up its place.
static WaitingAdmissionDecision TakePlaceFromBiggestGroup(const std::vector<WaitingConnection> &waiting, size_t newcomerGroup,
                                                          const WaitingLimits &limits, int64_t now)
{
   if (waiting.empty() || (waiting.size() > limits.places))
      return {WaitingAdmission::PlacesTaken, std::nullopt};
   std::vector<size_t> sizes = GroupSizes(waiting);
   std::optional<size_t> biggest = LongestWaitingOfBiggestGroup(waiting, sizes, [](size_t) { return true; });
   if (sizes[*biggest] >= newcomerGroup + 2)
      return {WaitingAdmission::Admitted, biggest};
   std::optional<size_t> pastGrace =
       LongestWaitingOfBiggestGroup(waiting, sizes, [&](size_t i) { return now - waiting[i].since >= limits.graceMs; });
   if (!pastGrace.has_value())
      return {WaitingAdmission::PlacesTaken, std::nullopt};
   return {WaitingAdmission::Admitted, pastGrace};
}

WaitingAdmissionDecision AdmitWaitingConnection(const std::vector<WaitingConnection> &waiting, const InetAddress &peer,
                                                const WaitingLimits &limits, int64_t now)
{
   size_t newcomerGroup = CountGroup(waiting, peer);
   if ((limits.perAddressGroup > 0) && (newcomerGroup >= limits.perAddressGroup))
      return {WaitingAdmission::AddressGroupFull, std::nullopt};
   if (waiting.size() < limits.places)
      return {WaitingAdmission::Admitted, std::nullopt};
   return TakePlaceFromBiggestGroup(waiting, newcomerGroup, limits, now);
}

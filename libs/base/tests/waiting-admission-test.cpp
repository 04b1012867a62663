// The admission rule for connections that have not shown who they are: the
// places, the newcomer that takes the place of the connection waiting
// longest once it is past its grace time, the cap of an address group, and
// which addresses form one group in either family and spelling.
#include <ovwaiting-admission.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr int64_t NOW = 1000000;
constexpr int64_t GRACE = 3000;

InetAddress Address(const char *text)
{
   InetAddress address = InetAddress::parse(text);
   EXPECT_TRUE(address.isValid()) << text;
   return address;
}

// Connections from distinct IPv4 addresses that began to wait that many
// milliseconds ago.
std::vector<WaitingConnection> WaitingFor(std::initializer_list<int64_t> ages)
{
   std::vector<WaitingConnection> waiting;
   for (int64_t age : ages)
      waiting.push_back({InetAddress(0xC6336400 + static_cast<uint32_t>(waiting.size())), NOW - age});
   return waiting;
}
} // namespace

TEST(WaitingAdmissionTest, AFullShareGivesTheLongestWaitingPlacePastItsGraceToTheNewcomer)
{
   struct Case
   {
      const char *what;
      std::initializer_list<int64_t> ages;
      size_t places;
      WaitingAdmission outcome;
      std::optional<size_t> displaced;
   } cases[] = {
       {"a free place", {GRACE * 10, 0}, 3, WaitingAdmission::Admitted, std::nullopt},
       {"the oldest, wherever it stands", {GRACE, GRACE * 40, 5, GRACE * 2}, 4, WaitingAdmission::Admitted, 1},
       {"just at its grace's end", {1, GRACE, GRACE - 1}, 3, WaitingAdmission::Admitted, 1},
       {"every one within its grace", {GRACE - 1, 0, GRACE / 2}, 3, WaitingAdmission::PlacesTaken, std::nullopt},
       {"more waiting than places", {GRACE * 10, GRACE * 20, GRACE * 30}, 2, WaitingAdmission::PlacesTaken, std::nullopt},
       {"no place at all", {}, 0, WaitingAdmission::PlacesTaken, std::nullopt},
   };
   for (const Case &c : cases)
   {
      WaitingAdmissionDecision decision = AdmitWaitingConnection(WaitingFor(c.ages), Address("203.0.113.9"), {c.places, 0, GRACE}, NOW);
      EXPECT_EQ(decision.outcome, c.outcome) << c.what;
      EXPECT_EQ(decision.displaced, c.displaced) << c.what;
   }
}

TEST(WaitingAdmissionTest, AnAddressGroupStopsAtItsCapWhetherPlacesAreFreeOrNot)
{
   std::vector<WaitingConnection> waiting = {
       {Address("2001:db8:1:2::1"), NOW}, {Address("2001:db8:1:2:ffff:ffff:ffff:fffe"), NOW}, {Address("2001:db8:1:3::1"), NOW - GRACE}};
   struct Case
   {
      const char *newcomer;
      size_t places;
      uint32_t cap;
      WaitingAdmission outcome;
   } cases[] = {
       {"2001:db8:1:2:abcd::7", 100, 2, WaitingAdmission::AddressGroupFull},
       {"2001:db8:1:2:abcd::7", 3, 2, WaitingAdmission::AddressGroupFull},
       {"2001:db8:1:2:abcd::7", 100, 3, WaitingAdmission::Admitted},
       {"2001:db8:1:2:abcd::7", 100, 0, WaitingAdmission::Admitted},
       {"2001:db8:1:3::2", 100, 1, WaitingAdmission::AddressGroupFull},
       {"2001:db8:1:4::1", 100, 1, WaitingAdmission::Admitted},
       {"2001:db8:1:4::1", 3, 1, WaitingAdmission::Admitted},
   };
   for (const Case &c : cases)
   {
      WaitingAdmissionDecision decision = AdmitWaitingConnection(waiting, Address(c.newcomer), {c.places, c.cap, GRACE}, NOW);
      EXPECT_EQ(decision.outcome, c.outcome) << c.newcomer << ", " << c.places << " places, cap " << c.cap;
   }
   EXPECT_EQ(AdmitWaitingConnection(waiting, Address("2001:db8:1:4::1"), {3, 1, GRACE}, NOW).displaced, 2u)
       << "a full share with room in the newcomer's group displaces the longest waiting";
}

TEST(WaitingAdmissionTest, IPv4CountsByAddressAndIPv6ByItsSixtyFourBitPrefix)
{
   struct Case
   {
      const char *a;
      const char *b;
      bool same;
   } cases[] = {
       {"192.0.2.1", "192.0.2.1", true},
       {"192.0.2.1", "192.0.2.2", false},
       {"10.0.0.1", "10.1.0.1", false},
       {"2001:db8:1:2::1", "2001:db8:1:2::2", true},
       {"2001:db8:1:2::1", "2001:db8:1:2:8000::1", true},
       {"2001:db8:1:2:1234:5678:9abc:def0", "2001:db8:1:2::", true},
       {"2001:db8:1:2::1", "2001:db8:1:3::1", false},
       {"2001:db8:1:2::1", "2001:db9:1:2::1", false},
       {"fe80::1", "fe80::2", true},
       {"::1", "::2", true},
       {"::ffff:192.0.2.1", "192.0.2.1", true},
       {"::ffff:192.0.2.1", "::ffff:192.0.2.2", false},
       {"::ffff:192.0.2.1", "::ffff:c000:201", true},
       {"192.0.2.1", "::c000:201", false},
       {"0.0.0.0", "::", false},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(IsSameAddressGroup(Address(c.a), Address(c.b)), c.same) << c.a << " and " << c.b;
      EXPECT_EQ(IsSameAddressGroup(Address(c.b), Address(c.a)), c.same) << c.b << " and " << c.a;
   }
}

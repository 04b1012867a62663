// The admission rule for connections that have not shown who they are: the
// places, the newcomer that takes the place of the connection waiting
// longest once it is past its grace time, or at once from an address group
// two places above its own, the cap of an address group, and which
// addresses form one group in either family and spelling.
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
   EXPECT_EQ(AdmitWaitingConnection(waiting, Address("2001:db8:1:4::1"), {3, 1, GRACE}, NOW).displaced, 0u)
       << "a full share with room in the newcomer's group displaces from the group holding the most";
}

namespace
{
// Connections of numbered address groups (IPv4 addresses, or IPv6 ones
// whose /64 is numbered) that began to wait that many milliseconds ago.
struct GroupAge
{
   int group;
   int64_t age;
};

InetAddress GroupAddress(int group, bool ipv6, int host)
{
   std::string text = ipv6 ? "2001:db8:0:" + std::to_string(group) + "::" + std::to_string(host) : "198.51.100." + std::to_string(group);
   return Address(text.c_str());
}
} // namespace

// A full share gives up a place of the address group that holds the most,
// its longest waiting connection; within their grace only a group two
// places above the newcomer's gives one up. The same in both families.
TEST(WaitingAdmissionTest, AFullShareTakesThePlaceFromTheAddressGroupHoldingTheMost)
{
   struct Case
   {
      const char *what;
      std::vector<GroupAge> waiting;
      int newcomer;
      WaitingAdmission outcome;
      std::optional<size_t> displaced;
   } cases[] = {
       {"two above the newcomer's, within its grace", {{1, 10}, {1, 20}, {2, GRACE * 5}}, 9, WaitingAdmission::Admitted, 1},
       {"one above the newcomer's, none past its grace", {{1, 10}, {1, 20}, {2, 5}}, 2, WaitingAdmission::PlacesTaken, std::nullopt},
       {"one above the newcomer's: the biggest group's past its grace",
        {{1, GRACE}, {2, GRACE * 9}, {2, GRACE * 2}, {3, GRACE * 20}},
        3,
        WaitingAdmission::Admitted,
        1},
       {"the newcomer's own group the biggest", {{1, GRACE * 2}, {1, GRACE * 3}, {2, GRACE * 9}}, 1, WaitingAdmission::Admitted, 1},
       {"groups of one each, within their grace", {{1, 10}, {2, 20}, {3, 30}}, 9, WaitingAdmission::PlacesTaken, std::nullopt},
       {"groups of equal size: the longest waiting of them", {{1, 10}, {2, 40}, {1, 30}, {2, 20}}, 9, WaitingAdmission::Admitted, 1},
   };
   for (bool ipv6 : {false, true})
      for (const Case &c : cases)
      {
         std::vector<WaitingConnection> waiting;
         for (const GroupAge &g : c.waiting)
            waiting.push_back({GroupAddress(g.group, ipv6, static_cast<int>(waiting.size()) + 1), NOW - g.age});
         WaitingAdmissionDecision decision = AdmitWaitingConnection(waiting, GroupAddress(c.newcomer, ipv6, 99), {waiting.size(), 0, GRACE}, NOW);
         EXPECT_EQ(decision.outcome, c.outcome) << c.what << (ipv6 ? ", IPv6" : ", IPv4");
         EXPECT_EQ(decision.displaced, c.displaced) << c.what << (ipv6 ? ", IPv6" : ", IPv4");
      }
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

// The primary address following the host name: host names that are
// address texts resolve to themselves, ".invalid" names to nothing.
#include "reconcile-fixture.h"

#include <ovcore-events-codes.h>

namespace
{
using PrimaryAddress = ReconcileTest;

TEST_F(PrimaryAddress, ANameThatMovedMovesTheNodeAndANameThatWasTheAddress)
{
   struct Case
   {
      const wchar_t *name;
      const wchar_t *hostName;
      const wchar_t *resolvedTo; // the primary address afterwards
      const wchar_t *nameAfter;
   } cases[] = {
       {L"10.0.0.5", L"10.0.0.6", L"10.0.0.6", L"10.0.0.6"},
       {L"router", L"10.0.0.6", L"10.0.0.6", L"router"},
       {L"linklocal", L"169.254.0.9", L"10.0.0.5", L"linklocal"},
       {L"unset", L"0.0.0.0", L"0.0.0.0", L"unset"},
   };
   for (const Case &c : cases)
   {
      auto node = Insert(std::make_shared<Node>(c.name, Address(L"10.0.0.5"), 0));
      node->setPrimaryHostName(c.hostName);
      // Taken just before the update, so that the count below covers only what the update itself
      // posts.
      takeEvents();
      node->updatePrimaryIpAddr();
      EXPECT_TRUE(node->getPrimaryIpAddress().equals(Address(c.resolvedTo))) << c.hostName;
      EXPECT_STREQ(node->getName(), c.nameAfter);
      bool moved = wcscmp(c.resolvedTo, L"10.0.0.5") != 0;
      EXPECT_EQ(eventsWithCode(SYS_IP_ADDRESS_CHANGED).size(), moved ? 1u : 0u) << c.hostName;
      node->deleteObject();
   }
}

// The same failing name is updated twice. Without the setting the old address stays; with it the
// address becomes invalid and a single event carries the old one.
TEST_F(PrimaryAddress, AFailedResolutionClearsTheAddressOnlyWhenAsked)
{
   auto node = Insert(std::make_shared<Node>(L"host", Address(L"10.0.0.5"), 0));
   node->setPrimaryHostName(L"no-such-host.invalid");
   node->updatePrimaryIpAddr();
   EXPECT_TRUE(node->getPrimaryIpAddress().equals(Address(L"10.0.0.5")));

   ConfigCache().store(L"Objects.Nodes.ClearIPAddressOnDNSFailure", L"1");
   takeEvents();
   node->updatePrimaryIpAddr();
   // Switched off before the checks, because a failing ASSERT_EQ returns at once and would leave
   // the setting on for later tests.
   ConfigCache().store(L"Objects.Nodes.ClearIPAddressOnDNSFailure", L"0");
   EXPECT_FALSE(node->getPrimaryIpAddress().isValid());
   std::vector<SeenEvent> failed = eventsWithCode(SYS_DNS_RESOLUTION_FAILED);
   ASSERT_EQ(failed.size(), 1u);
   EXPECT_EQ(failed[0].parameters[L"oldIpAddress"], L"10.0.0.5");
}

TEST_F(PrimaryAddress, AnAddressHeldInTheSameZoneIsRefusedWithTheConflict)
{
   SetServerFlag(AF_ENABLE_ZONING);
   Insert(std::make_shared<Zone>(0, L"default"));
   auto zone7 = Insert(std::make_shared<Zone>(7, L"seven"));
   auto holder = Insert(std::make_shared<Node>(L"holder", Address(L"10.0.0.6"), 0));
   auto elsewhere = Insert(std::make_shared<Node>(L"elsewhere", Address(L"10.0.0.7"), 7));
   ConfigCache().store(L"Objects.Nodes.CheckIPConflictOnDNSResolve", L"1");
   auto node = Insert(std::make_shared<Node>(L"mover", Address(L"10.0.0.5"), 0));
   node->setPrimaryHostName(L"10.0.0.6");
   takeEvents();
   node->updatePrimaryIpAddr();
   EXPECT_TRUE(node->getPrimaryIpAddress().equals(Address(L"10.0.0.5")));
   std::vector<SeenEvent> conflicts = eventsWithCode(SYS_DNS_RESOLVE_CONFLICT);
   ASSERT_EQ(conflicts.size(), 1u);
   EXPECT_EQ(conflicts[0].parameters[L"conflictingNodeName"], L"holder");

   node->setPrimaryHostName(L"10.0.0.7");
   node->updatePrimaryIpAddr();
   ConfigCache().store(L"Objects.Nodes.CheckIPConflictOnDNSResolve", L"0");
   EXPECT_TRUE(node->getPrimaryIpAddress().equals(Address(L"10.0.0.7"))) << "a node of another zone is no conflict";
}
} // namespace

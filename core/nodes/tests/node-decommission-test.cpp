// Decommissioning: the node stays, unmanaged and out of the address index
// when asked, until RECOMMISSION clears the state or the housekeeper
// deletes it once its expiration time has passed.
#include <ovcore-nodes-housekeeping.h>
#include "reconcile-fixture.h"

#include <ovcore-classes-interface.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-server-console.h>

#include <ovsrvbufferconsole.h>

namespace
{
// Nothing waits for this moment: the housekeeper is given the current time as an argument, so a
// test can stand one second before it or exactly on it.
constexpr time_t EXPIRY = 2000000000;

class Decommission : public ReconcileTest
{
 protected:
   void SetUp() override
   {
      ReconcileTest::SetUp();
      node = Insert(std::make_shared<Node>(L"old-host", Address(L"10.60.0.5"), 0));
      InetAddressList addresses;
      addresses.add(Address(L"10.60.0.5", 24));
      iface = Insert(std::make_shared<Interface>(L"eth0", L"eth0", nullptr, 1, addresses, 6, 0));
      ASSERT_TRUE(NetObj::linkObjects(node, iface));
      // Starts from managed, so that the unmanaged status the tests expect has to come from
      // decommission().
      node->setMgmtStatus(true);
   }

   static std::wstring Console(const std::wstring &command)
   {
      StringBufferConsole console;
      ProcessConsoleCommand(command.c_str(), &console);
      return console.getOutput().cstr();
   }

   std::shared_ptr<Node> node;
   std::shared_ptr<Interface> iface;
};

TEST_F(Decommission, KeepsTheAddressesUnlessAskedAndStaysUnmanaged)
{
   node->decommission(EXPIRY, false);
   EXPECT_EQ(node->getDecommissionTime(), EXPIRY);
   EXPECT_EQ(node->getStatus(), STATUS_UNMANAGED);
   EXPECT_FALSE(node->setMgmtStatus(true)) << "a decommissioned node cannot be managed again";
   EXPECT_EQ(FindNodeByIP(0, Address(L"10.60.0.5")), node);

   // A second call on a node already decommissioned still takes effect, and the flag now empties
   // the node, the index and the interface.
   node->decommission(EXPIRY, true);
   EXPECT_FALSE(node->getPrimaryIpAddress().isValid());
   EXPECT_EQ(FindNodeByIP(0, Address(L"10.60.0.5")), nullptr);
   EXPECT_EQ(iface->getIpAddressList().size(), 0);
}

TEST_F(Decommission, RecommissionClearsTheStateButLeavesTheNodeUnmanaged)
{
   std::wstring id = std::to_wstring(node->getId());
   EXPECT_EQ(Console(L"recommission " + id), L"ERROR: Node old-host [" + id + L"] is not decommissioned\n\n");
   node->decommission(EXPIRY, false);
   // The identifier belongs to an existing object of the wrong class, which is told apart from a
   // node in the wrong state.
   EXPECT_EQ(Console(L"recommission " + std::to_wstring(iface->getId())), L"ERROR: Object is not a node\n\n");
   // The command takes the node's name here and its identifier above; both forms have to find it.
   EXPECT_EQ(Console(L"recommission old-host"), L"Node old-host [" + id + L"] recommissioned; node remains unmanaged\n\n");
   EXPECT_EQ(node->getDecommissionTime(), 0);
   EXPECT_EQ(node->getStatus(), STATUS_UNMANAGED);
   EXPECT_TRUE(node->setMgmtStatus(true)) << "managed again once recommissioned";
}

TEST_F(Decommission, TheHousekeeperDeletesNodesWhoseExpiryHasPassed)
{
   auto kept = Insert(std::make_shared<Node>(L"in-service", Address(L"10.60.0.6"), 0));
   node->decommission(EXPIRY, false);
   // The limit is inclusive: EXPIRY - 1 spares the node, EXPIRY deletes it.
   DeleteExpiredDecommissionedNodes(EXPIRY - 1);
   EXPECT_FALSE(node->isDeleted()) << "one second before the expiry";
   DeleteExpiredDecommissionedNodes(EXPIRY);
   EXPECT_TRUE(node->isDeleted());
   EXPECT_FALSE(kept->isDeleted()) << "a node in service has no expiry";
}
} // namespace

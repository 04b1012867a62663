// What scripts see of interfaces and subnets through their script classes,
// one table of sources run with the object as "$object": attributes,
// methods, and the methods refused under the read-only security context.
#include "lookup-tree.h"
#include "object-script-run.h"

#include <ovcore-classes-interface-script.h>
#include <ovcore-script-objects-security.h>
#include <ovcore-classes-subnet-script.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
class ScriptClasses : public testing::Test
{
 protected:
   void SetUp() override
   {
      // The node comes first because Port links each interface to it; the peers are joined only
      // once both ports exist.
      node = Insert(std::make_shared<Node>(L"switch", Address(L"10.50.0.1"), 0));
      iface = Port(L"ge-1", 1);
      peer = Port(L"ge-2", 2);
      iface->setPhysicalPort(InterfacePhysicalLocation{0, 1, 0, 1});
      iface->setIncludeInIcmpPoll(true);
      iface->setCustomAttribute(L"site", SharedString(L"north"), 0, StateChange::SET);
      // One call joins both sides, which is why ClearPeerNeedsTheModifyRight can look at the
      // peer's own record as well.
      ASSERT_TRUE(Interface::setPeerInterface(iface, peer));
      subnet = Insert(std::make_shared<Subnet>(Address(L"10.50.0.0", 24), 0, true));
   }
   void TearDown() override { ResetObjectStore(); }

   std::shared_ptr<Interface> Port(const wchar_t *name, uint32_t ifIndex)
   {
      InetAddressList addresses;
      addresses.add(Address(L"10.50.0.1", 24));
      auto port = Insert(std::make_shared<Interface>(name, name, nullptr, ifIndex, addresses, 6, 0));
      // An EXPECT is used because an ASSERT returns without a value and does not compile in a
      // function that returns one.
      EXPECT_TRUE(NetObj::linkObjects(node, port));
      return port;
   }

   // Without a context of its own the script may change the object; with the read-only one its
   // changes are refused. The result comes back as text, also for numbers ("2") and for a script
   // that fails ("error 15").
   std::wstring Run(const wchar_t *source, const std::shared_ptr<NetObj> &object, bool readOnly)
   {
      return RunObjectScript(source, object, readOnly ? new OVSL_ReadOnlySecurityContext() : nullptr);
   }

   std::shared_ptr<Node> node;
   std::shared_ptr<Interface> iface;
   std::shared_ptr<Interface> peer;
   std::shared_ptr<Subnet> subnet;
};
} // namespace

TEST_F(ScriptClasses, InterfacesAndSubnetsShowTheirAttributesAndMethods)
{
   struct Case
   {
      const char *what;
      const wchar_t *source;
      bool onSubnet;
      bool readOnly;
      const wchar_t *expected;
   };
   // A refused or invalid setter does not end the script: the statement after it still runs and
   // returns the state as it was. So 7, which is out of range, and 1 under the read-only context
   // both read back as 0, while 2 and the name 'Down' are taken and read back as 2 and 1.
   const Case cases[] = {
       {"class and flags",
        L"o = $object; return classof(o) .. ' ' .. o->isPhysicalPort .. o->isIncludedInIcmpPoll .. o->isLoopback .. "
        L"o->isExcludedFromTopology .. o->isManuallyCreated .. ' ' .. o->expectedState;",
        false, false, L"Interface truetruefalsefalsefalse 0"},
       {"custom attributes stay", L"return $object->site;", false, false, L"north"},
       {"no attribute beyond those", L"return $object->noSuchAttribute;", false, false, L"error 15"},
       {"expected state set", L"$object->setExpectedState(2); return $object->expectedState;", false, false, L"2"},
       {"expected state out of range", L"$object->setExpectedState(7); return $object->expectedState;", false, false, L"0"},
       {"expected state by name", L"$object->setExpectedState('Down'); return $object->expectedState;", false, false, L"1"},
       {"read-only scripts cannot set it", L"$object->setExpectedState(1); return $object->expectedState;", false, true, L"0"},
       {"subnet", L"return classof($object) .. ' ' .. $object->isSyntheticMask;", true, false, L"Subnet true"},
   };
   for (const Case &c : cases)
   {
      // Pointers to Subnet and to Interface do not convert to each other, so both branches are
      // cast to the common base to give the conditional one type.
      std::shared_ptr<NetObj> object = c.onSubnet ? std::static_pointer_cast<NetObj>(subnet) : std::static_pointer_cast<NetObj>(iface);
      EXPECT_EQ(Run(c.source, object, c.readOnly), c.expected) << c.what;
      // The rows share one interface, so the state goes back after each. Without this the
      // out-of-range row would read the 2 left by the row before it instead of 0.
      iface->setExpectedState(IF_EXPECTED_STATE_UP);
   }
}

TEST_F(ScriptClasses, ClearPeerNeedsTheModifyRight)
{
   // The script returns 1 whether or not the peer was cleared, so only the peer ids tell a refusal
   // from a success. The read-only run has to come first, while there is still a peer to keep.
   EXPECT_EQ(Run(L"$object->clearPeer(); return 1;", iface, true), L"1");
   EXPECT_EQ(iface->getPeerInterfaceId(), peer->getId());
   EXPECT_EQ(Run(L"$object->clearPeer(); return 1;", iface, false), L"1");
   EXPECT_EQ(iface->getPeerInterfaceId(), 0u);
   EXPECT_EQ(peer->getPeerInterfaceId(), 0u) << "the other side forgets it too";
}

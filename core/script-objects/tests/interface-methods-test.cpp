// The script class "Interface" on the port "ge-1" of the NetObj tree and a second port on the spare node:
// every method's good call, argument errors, refusal and audit text, the polling switches as flag bits,
// peers made and cleared on both sides, and wake-on-LAN under the control right alone.
#include "netobj-script-fixture.h"

#include "audit-recorder.h"
#include "log-capture.h"

#include <ovcore-classes-interface.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>

#include <jansson.h>

namespace
{
// One script call and what it must give. The members are pointers to literals, so a row owns
// nothing and the table can stay constant.
struct InterfaceCase
{
   const char *what;
   // Rows under VIEWER test the refusal, which reads "false" for the methods in this table. Rows
   // under NONE look at arguments and results and expect no audit record.
   ScriptUser user;
   const char *other;     // "$other": "ge-2" (the spare node's port) or an object of the tree
   const wchar_t *source; // $object: ge-1
   const wchar_t *expected;
   const wchar_t *audit; // a text of the one record expected; null: none
};

// The right is checked before the argument: setExpectedState(null) is error 17 for OPERATOR but
// plain false for VIEWER, and setPeer('ge-2') is error 14 for NONE but false for VIEWER. One test
// runs the rows from top to bottom, so the clearPeer row that expects no peer has to stay above
// the rows that set one. wakeUp answers false both when it is refused and when ge-1 has no MAC
// address; only the audit text tells those two rows apart.
const InterfaceCase s_interfaceCases[] = {
    {"clearPeer without a peer", ScriptUser::OPERATOR, "ge-2", L"return $object->clearPeer();", L"null", nullptr},
    {"clearPeer refused", ScriptUser::VIEWER, "ge-2", L"return $object->clearPeer();", L"false", nullptr},
    {"clearPeer with an argument", ScriptUser::NONE, "ge-2", L"return $object->clearPeer(1);", L"error 12", nullptr},
    {"setPeer by object", ScriptUser::OPERATOR, "ge-2", L"return $object->setPeer($other);", L"true", L"Peer of interface ge-1 ["},
    {"setPeer by identifier", ScriptUser::OPERATOR, "ge-2", L"return $object->setPeer($other->id);", L"true", L"set to interface ge-2 ["},
    {"setPeer to itself", ScriptUser::NONE, "ge-2", L"return $object->setPeer($object);", L"false", nullptr},
    {"setPeer to a node's identifier", ScriptUser::NONE, "spare-node", L"return $object->setPeer($other->id);", L"false", nullptr},
    {"setPeer to a node object", ScriptUser::NONE, "spare-node", L"return $object->setPeer($other);", L"error 14", nullptr},
    {"setPeer to text", ScriptUser::NONE, "ge-2", L"return $object->setPeer('ge-2');", L"error 14", nullptr},
    {"setPeer refused before the argument", ScriptUser::VIEWER, "ge-2", L"return $object->setPeer('ge-2');", L"false", nullptr},
    {"setExcludeFromTopology", ScriptUser::OPERATOR, "ge-2",
     L"$object->setExcludeFromTopology(true); return $object->isExcludedFromTopology;", L"true",
     L"Object ge-1 modified by script (Interface::setExcludeFromTopology called)"},
    {"setExcludeFromTopology refused", ScriptUser::VIEWER, "ge-2", L"return $object->setExcludeFromTopology(true);", L"false", nullptr},
    {"setIncludeInIcmpPoll", ScriptUser::OPERATOR, "ge-2", L"$object->setIncludeInIcmpPoll(1); return $object->isIncludedInIcmpPoll;",
     L"true", L"Object ge-1 modified by script (Interface::setIncludeInIcmpPoll called)"},
    {"setIncludeInIcmpPoll refused", ScriptUser::VIEWER, "ge-2", L"return $object->setIncludeInIcmpPoll(true);", L"false", nullptr},
    {"setExpectedState by name in any case", ScriptUser::OPERATOR, "ge-2",
     L"$object->setExpectedState('down'); return $object->expectedState;", L"1", L"Expected state of interface ge-1 ["},
    {"setExpectedState names its node", ScriptUser::OPERATOR, "ge-2", L"return $object->setExpectedState(2);", L"null",
     L"on node switch changed by script"},
    {"setExpectedState 3", ScriptUser::NONE, "ge-2", L"$object->setExpectedState(3); return $object->expectedState;", L"0", nullptr},
    {"setExpectedState UNKNOWN", ScriptUser::NONE, "ge-2", L"return $object->setExpectedState('UNKNOWN');", L"null", nullptr},
    {"setExpectedState null", ScriptUser::OPERATOR, "ge-2", L"return $object->setExpectedState(null);", L"error 17", nullptr},
    {"setExpectedState array", ScriptUser::NONE, "ge-2", L"return $object->setExpectedState([1]);", L"error 17", nullptr},
    {"setExpectedState refused before the argument", ScriptUser::VIEWER, "ge-2", L"return $object->setExpectedState(null);", L"false",
     nullptr},
    {"setPollCountForStatusChange", ScriptUser::OPERATOR, "ge-2", L"return $object->setPollCountForStatusChange(0);", L"null",
     L"Object ge-1 modified by script (Interface::setPollCountForStatusChange called)"},
    {"setPollCountForStatusChange negative", ScriptUser::NONE, "ge-2", L"return $object->setPollCountForStatusChange(-1);", L"null",
     nullptr},
    {"setPollCountForStatusChange text", ScriptUser::NONE, "ge-2", L"return $object->setPollCountForStatusChange('x');", L"error 19",
     nullptr},
    {"setPollCountForStatusChange refused", ScriptUser::VIEWER, "ge-2", L"return $object->setPollCountForStatusChange(3);", L"false",
     nullptr},
    {"enableSNMPStatusPolling refused", ScriptUser::VIEWER, "ge-2", L"return $object->enableSNMPStatusPolling(true);", L"false", nullptr},
    {"wakeUp without a MAC address", ScriptUser::OPERATOR, "ge-2", L"return $object->wakeUp();", L"false",
     L"Wakeup packet sent via interface ge-1 ["},
    {"wakeUp refused", ScriptUser::VIEWER, "ge-2", L"return $object->wakeUp();", L"false", nullptr},
};

// Adds ge-2 on the spare node to the tree of the base class, so a peer can be set between ports of
// two different nodes. Each test gets its own fixture, so peers and flags do not pass from one
// test to the next.
class InterfaceScriptTest : public NetObjScriptTest
{
 protected:
   void SetUp() override
   {
      // Has to come first: the port made below is linked to the spare node, which this class does
      // not create itself.
      NetObjScriptTest::SetUp();
      InetAddressList addresses;
      addresses.add(Address(L"10.60.0.2", 24));
      otherPort = Insert(std::make_shared<Interface>(L"ge-2", L"ge-2", nullptr, 1, addresses, 6, 0));
      // A failed assertion here keeps the test body from running, so no test works on a port
      // without its node.
      ASSERT_TRUE(NetObj::linkObjects(spareNode, otherPort));
      // The operator gets every right bit on ge-2 and the viewer only read. A viewer given more
      // rights on ge-1 is therefore still refused whatever needs modify on ge-2.
      otherPort->setUserAccess(s_operator, UINT64_MAX);
      otherPort->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
   }

   // ge-2 is known only to this class, so it is answered here and any other name goes to the
   // lookup of the base class.
   std::shared_ptr<NetObj> Other(const char *name) const { return (strcmp(name, "ge-2") == 0) ? otherPort : Named(name); }

   // Reads the count from the port's JSON form. A missing key would also read as 0, because
   // jansson returns 0 for anything that is not an integer, so a test should see a non-zero count
   // before it relies on 0.
   int32_t StoredPollCount() const
   {
      json_t *json = port->toJson(0);
      int32_t count = static_cast<int32_t>(json_integer_value(json_object_get(json, "requiredPollCount")));
      // The object looked up above is a borrowed reference inside this document, so the number has
      // to be copied out before the document is released.
      json_decref(json);
      return count;
   }

   std::shared_ptr<Interface> otherPort;
};
} // namespace

TEST_F(InterfaceScriptTest, EveryMethodChecksItsArgumentsAndRightsAndAuditsItsChange)
{
   for (const InterfaceCase &c : s_interfaceCases)
      CheckCase(
          c.what, c.user, [&] { return Run(c.source, port, c.user, Other(c.other)); }, c.expected, c.audit);
}

TEST_F(InterfaceScriptTest, StatusPollingSwitchesClearTheirDisabledBitOnTrueAndSetItOtherwise)
{
   // Each switch is paired with the flag bit that disables its poll, so the sense is inverted:
   // enableSNMPStatusPolling(false) sets 0x80 and enableSNMPStatusPolling(true) clears it.
   const std::pair<const wchar_t *, uint32_t> switches[] = {
       {L"enableSNMPStatusPolling", 0x80}, {L"enableICMPStatusPolling", 0x100}, {L"enableAgentStatusPolling", 0x200}};
   // The order makes every call after the first flip the bit: false sets it, true clears it, null
   // sets it, 1 clears it. A call that did nothing would then fail, since the bit left by the call
   // before is the wrong one.
   const std::pair<const wchar_t *, bool> arguments[] = {{L"false", false}, {L"true", true}, {L"null", false}, {L"1", true}};
   for (const auto &[method, bit] : switches)
      for (const auto &[argument, isTrue] : arguments)
      {
         // Made anew for each call, because true and 1 leave the same text and the earlier record
         // must not count for the later call.
         AuditRecorder audit;
         std::wstring source = std::wstring(L"return $object->") + method + L"(" + argument + L");";
         EXPECT_EQ(Run(source.c_str(), port, ScriptUser::OPERATOR), L"null") << source;
         EXPECT_EQ((port->getFlags() & bit) != 0, !isTrue) << source;
         // The text carries the argument as a truth value and not as written: null is recorded as
         // "false" and 1 as "true".
         std::wstring text =
             std::wstring(L"Object ge-1 modified by script (") + method + L"(" + (isTrue ? L"true" : L"false") + L") called)";
         EXPECT_TRUE(audit.contains(text)) << source << "\n" << audit.dump();
      }
}

TEST_F(InterfaceScriptTest, PeersAreMadeMutualAndClearedOnBothSides)
{
   EXPECT_EQ(Run(L"return $object->setPeer($other);", port, ScriptUser::OPERATOR, otherPort), L"true");
   EXPECT_EQ(port->getPeerInterfaceId(), otherPort->getId());
   EXPECT_EQ(otherPort->getPeerInterfaceId(), port->getId());

   // Created after setPeer, so the search below is about clearPeer's own record.
   AuditRecorder audit;
   // Only ge-1 is passed in; ge-2 has to be reached through the stored peer identifier. An
   // identifier of 0 means no peer.
   EXPECT_EQ(Run(L"return $object->clearPeer();", port, ScriptUser::OPERATOR), L"null");
   EXPECT_EQ(port->getPeerInterfaceId(), 0u);
   EXPECT_EQ(otherPort->getPeerInterfaceId(), 0u);
   EXPECT_TRUE(audit.contains(L"Object ge-1 modified by script (Interface::clearPeer called)")) << audit.dump();
}

TEST_F(InterfaceScriptTest, SetPeerNeedsTheModifyRightOnThePeerToo)
{
   // With modify granted on ge-1, the refusal can only come from ge-2, where the viewer still has
   // read alone.
   port->setUserAccess(s_viewer, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   LogCapture log(7);
   EXPECT_EQ(Run(L"return $object->setPeer($other);", port, ScriptUser::VIEWER, otherPort), L"false");
   // setPeer also answers false for an unsuitable peer such as the port itself, so the log line is
   // what shows that a right was missing.
   EXPECT_TRUE(log.contains(SECURITY_LINE));
   EXPECT_EQ(port->getPeerInterfaceId(), 0u);
}

TEST_F(InterfaceScriptTest, PollCountForStatusChangeIsStoredUnlessNegative)
{
   EXPECT_EQ(Run(L"return $object->setPollCountForStatusChange(4);", port), L"null");
   EXPECT_EQ(StoredPollCount(), 4);
   // A negative count answers null just like an accepted one, so only the stored value, still 4,
   // shows that it was ignored. 0 is a valid count and replaces the 4 below.
   EXPECT_EQ(Run(L"return $object->setPollCountForStatusChange(-1);", port), L"null");
   EXPECT_EQ(StoredPollCount(), 4);
   EXPECT_EQ(Run(L"return $object->setPollCountForStatusChange(0);", port), L"null");
   EXPECT_EQ(StoredPollCount(), 0);
}

TEST_F(InterfaceScriptTest, WakeUpNeedsTheControlRightBeyondModify)
{
   // Read and modify together still lack the control right, so the call below has to be refused.
   port->setUserAccess(s_viewer, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   AuditRecorder audit;
   EXPECT_EQ(Run(L"return $object->wakeUp();", port, ScriptUser::VIEWER), L"false");
   EXPECT_TRUE(audit.records().empty()) << audit.dump();

   // The answer is false again, now because there is no MAC address to wake. This attempt passed
   // the rights check, so unlike the refused one it leaves a record, marked as a failure.
   EXPECT_EQ(Run(L"return $object->wakeUp();", port, ScriptUser::OPERATOR), L"false");
   ASSERT_NE(audit.last(), nullptr);
   EXPECT_TRUE(audit.contains(L"failure user ")) << audit.dump();
}

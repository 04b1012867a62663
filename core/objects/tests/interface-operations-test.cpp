// What clients, polls and maintenance change of an interface, seen through
// its readers, its JSON form, the address indexes and the event observer,
// with zoning on and off.
#include "json-text.h"
#include "lookup-tree.h"
#include "magic-packet-receiver.h"
#include "netobj-test-observers.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-events-codes.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects-lookup.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <jansson.h>

#include <algorithm>
#include <functional>

namespace
{
class InterfaceOperations : public ZonedStoreTest
{
 protected:
   // The zone number is not 0, so a lookup that ignores the zone shows up when zoning is on.
   static constexpr int32_t UIN = 5;

   void SetUp() override
   {
      // The base class prepares the store first. The zone then has to come before the node and the
      // interfaces, whose addresses are indexed under it.
      ZonedStoreTest::SetUp();
      Insert(std::make_shared<Zone>(UIN, L"lab"));
      node = Insert(std::make_shared<Node>(L"switch", Address(L"10.30.0.1"), UIN));
      iface = NewInterface(L"ge-1", 1, Address(L"10.30.1.1", 24));
      peer = NewInterface(L"ge-2", 2, Address(L"10.30.2.1", 24));
   }

   std::shared_ptr<Interface> NewInterface(const wchar_t *name, uint32_t ifIndex, const InetAddress &address)
   {
      InetAddressList addresses;
      addresses.add(address);
      auto created = Insert(std::make_shared<Interface>(name, name, nullptr, ifIndex, addresses, 6, UIN));
      // The link to the node matters to the tests below, which expect interface events to carry
      // the node as their source. EXPECT is used because the ASSERT macros do not work in a
      // function that returns a value.
      EXPECT_TRUE(NetObj::linkObjects(node, created));
      return created;
   }

   // The objects carry UIN 5 in both runs, but with zoning off their addresses are looked up in
   // zone 0.
   int32_t lookupZone() const { return GetParam() ? UIN : 0; }
   std::shared_ptr<Interface> Found(const wchar_t *address) const { return FindInterfaceByIP(lookupZone(), Address(address)); }

   // Sends the document through the same entry point as a client's request and returns its result
   // code. The parsed JSON is released here once the call is over.
   uint32_t ModifyJson(const char *document)
   {
      json_error_t error;
      json_t *request = json_loads(document, 0, &error);
      EXPECT_NE(request, nullptr) << document;
      uint32_t rcc = iface->modifyFromJSON(request, nullptr);
      json_decref(request);
      return rcc;
   }

   std::string Form() const
   {
      json_t *json = iface->toJson(0);
      // The time stamp is taken out so that two forms made at different moments compare equal when
      // nothing else changed.
      json_object_del(json, "timestamp");
      return Dump(json);
   }

   std::vector<PostedEvent> EventsOf(uint32_t code)
   {
      std::vector<PostedEvent> all = recorder.events(), matching;
      std::copy_if(all.begin(), all.end(), std::back_inserter(matching), [code](const PostedEvent &e) { return e.code == code; });
      return matching;
   }

   // Names and values are parallel lists, so the position of the name gives the value. The marker
   // tells a missing parameter from one that is present but empty.
   static std::wstring Parameter(const PostedEvent &event, const wchar_t *name)
   {
      for (size_t i = 0; i < event.parameterNames.size(); i++)
         if (wcscmp(event.parameterNames[i].cstr(), name) == 0)
            return event.parameterValues[i].cstr();
      return L"<absent>";
   }

   // As a member the recorder exists before SetUp runs, so it may also hold events from there. The
   // tests therefore filter by code or count from a position.
   EventRecorder recorder;
   std::shared_ptr<Node> node;
   std::shared_ptr<Interface> iface;
   std::shared_ptr<Interface> peer;
};
} // namespace

TEST_P(InterfaceOperations, RefusedRequestsLeaveEveryFieldUnchanged)
{
   struct Case
   {
      const char *document;
      uint32_t rcc;
   };
   // Several rows put valid fields next to one bad value, for example a poll count of 3 with an
   // expected state of 4. A request must be checked as a whole before any of it is applied, or the
   // valid part would remain.
   const Case cases[] = {
       {R"({"macAddress": "02:00:00:00:00:01"})", RCC_INCOMPATIBLE_OPERATION},
       {R"({"userFlags": {"excludeFromTopology": 1}})", RCC_INVALID_ARGUMENT},
       {R"({"userFlags": true})", RCC_INVALID_ARGUMENT},
       {R"({"requiredPollCount": 3, "userFlags": {"includeInIcmpPoll": true}, "expectedState": 4})", RCC_INVALID_ARGUMENT},
       {R"({"requiredPollCount": "3"})", RCC_INVALID_ARGUMENT},
       {R"({"expectedState": 1, "name": "renamed", "peer": "x"})", RCC_INVALID_ARGUMENT},
       {R"({"expectedState": 1, "peer": 999999})", RCC_INVALID_OBJECT_ID},
   };
   // One snapshot serves all rows, because each refused request must lead back to exactly this
   // form.
   std::string before = Form();
   for (const Case &c : cases)
   {
      EXPECT_EQ(ModifyJson(c.document), c.rcc) << c.document;
      EXPECT_EQ(Form(), before) << c.document;
   }
   // An interface cannot be its own peer, and the request gets the same code as one with an
   // unknown identifier.
   EXPECT_EQ(ModifyJson((R"({"peer": )" + std::to_string(iface->getId()) + "}").c_str()), static_cast<uint32_t>(RCC_INVALID_OBJECT_ID));
   EXPECT_EQ(Form(), before);

   OVCPMessage msg;
   msg.setField(VID_MAC_ADDR, MacAddress::parse(L"02:00:00:00:00:01"));
   // The poll count would be acceptable alone; it must not be applied because the MAC address in
   // the same message is refused.
   msg.setField(VID_REQUIRED_POLLS, static_cast<int16_t>(7));
   EXPECT_EQ(iface->modifyFromMessage(msg, nullptr), static_cast<uint32_t>(RCC_INCOMPATIBLE_OPERATION));
   EXPECT_EQ(Form(), before);
   // Refused documents above also carried an expected state, and they must not announce a change
   // that did not happen.
   EXPECT_TRUE(EventsOf(SYS_IF_EXPECTED_STATE_DOWN).empty());
}

TEST_P(InterfaceOperations, AcceptedRequestsChangeOnlyWhatTheyName)
{
   uint32_t flags = iface->getFlags();
   // A null poll count is accepted and changes nothing. The whole flag word is compared next, so a
   // change to any other flag would fail the test.
   ASSERT_EQ(ModifyJson(R"({"userFlags": {"includeInIcmpPoll": true}, "requiredPollCount": null})"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(iface->getFlags(), flags | IF_INCLUDE_IN_ICMP_POLL);

   // The MAC address can be set by a client just for interfaces created by hand. The same field
   // without this flag is refused in the test above.
   iface->setFlags(iface->getFlags() | IF_CREATED_MANUALLY);
   OVCPMessage msg;
   msg.setField(VID_MAC_ADDR, MacAddress::parse(L"02:00:00:00:00:01"));
   msg.setField(VID_EXPECTED_STATE, static_cast<int16_t>(IF_EXPECTED_STATE_IGNORE));
   ASSERT_EQ(iface->modifyFromMessage(msg, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(iface->getMacAddress().toString(), String(L"02:00:00:00:00:01"));
   EXPECT_EQ(iface->getExpectedState(), IF_EXPECTED_STATE_IGNORE);

   ASSERT_EQ(ModifyJson((R"({"peer": )" + std::to_string(peer->getId()) + "}").c_str()), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(iface->getPeerInterfaceId(), peer->getId());
   // A request to one interface changes both: the peer gets the link back, and clearing it below
   // has to clear both sides again.
   EXPECT_EQ(peer->getPeerInterfaceId(), iface->getId());
   EXPECT_EQ(iface->getPeerDiscoveryProtocol(), LL_PROTO_MANUAL);
   // For the peer, null is a value and removes the link, unlike the null poll count above, which
   // is ignored.
   ASSERT_EQ(ModifyJson(R"({"peer": null})"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(iface->getPeerInterfaceId(), 0u);
   EXPECT_EQ(peer->getPeerInterfaceId(), 0u);
}

TEST_P(InterfaceOperations, APeerChangeIsAnnouncedOnceAndAConfirmationDropsTheReflectionFlag)
{
   // The last argument marks the peer as learned by reflection. The next call reports the same
   // peer without it, which drops the flag but is no change of peer and so posts no second event.
   iface->setPeer(node.get(), peer.get(), LL_PROTO_LLDP, true);
   EXPECT_NE(iface->getFlags() & IF_PEER_REFLECTION, 0u);
   iface->setPeer(node.get(), peer.get(), LL_PROTO_LLDP, false);
   EXPECT_EQ(iface->getFlags() & IF_PEER_REFLECTION, 0u);
   // The interface is offered as its own peer. The call must change nothing, which is why the old
   // peer is still expected further down.
   iface->setPeer(node.get(), iface.get(), LL_PROTO_LLDP, false);

   std::vector<PostedEvent> events = EventsOf(SYS_IF_PEER_CHANGED);
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(events[0].sourceObjectId, node->getId());
   EXPECT_EQ(Parameter(events[0], L"remoteIfName"), L"ge-2");
   EXPECT_EQ(Parameter(events[0], L"remoteIfIP"), L"10.30.2.1");
   EXPECT_EQ(Parameter(events[0], L"protocol"), L"3");
   EXPECT_EQ(iface->getPeerInterfaceId(), peer->getId());

   EXPECT_FALSE(iface->clearExpiredPeerData(86400));
   // Deleting the peer must also clear the link on this side, or the interface would point to an
   // object that is gone.
   peer->deleteObject();
   EXPECT_EQ(iface->getPeerInterfaceId(), 0u);
   EXPECT_FALSE(peer->clearExpiredPeerData(86400));
}

TEST_P(InterfaceOperations, ExpectedStatesOtherThanAutoAreAnnouncedWithTheInterfaceName)
{
   struct Case
   {
      int state;
      uint32_t event;
   };
   // The rows build on each other, as each starts from the state the one before it left. The
   // second DOWN therefore asks for the state already set and must stay silent.
   const Case cases[] = {{IF_EXPECTED_STATE_AUTO, 0},
                         {IF_EXPECTED_STATE_DOWN, SYS_IF_EXPECTED_STATE_DOWN},
                         {IF_EXPECTED_STATE_DOWN, 0},
                         {IF_EXPECTED_STATE_IGNORE, SYS_IF_EXPECTED_STATE_IGNORE},
                         {IF_EXPECTED_STATE_UP, SYS_IF_EXPECTED_STATE_UP}};
   for (const Case &c : cases)
   {
      size_t before = recorder.events().size();
      ASSERT_EQ(ModifyJson(("{\"expectedState\": " + std::to_string(c.state) + "}").c_str()), static_cast<uint32_t>(RCC_SUCCESS));
      EXPECT_EQ(iface->getExpectedState(), c.state);
      std::vector<PostedEvent> events = recorder.events();
      // What was recorded before this request is cut off, so that the checks see just the events
      // it caused.
      events.erase(events.begin(), events.begin() + static_cast<long>(before));
      if (c.event == 0)
      {
         EXPECT_TRUE(events.empty()) << c.state;
         continue;
      }
      ASSERT_EQ(events.size(), 1u) << c.state;
      EXPECT_EQ(events[0].code, c.event);
      EXPECT_EQ(events[0].sourceObjectId, node->getId());
      EXPECT_EQ(Parameter(events[0], L"interfaceName"), L"ge-1");
      EXPECT_EQ(Parameter(events[0], L"interfaceIndex"), L"1");
   }
}

TEST_P(InterfaceOperations, MaintenanceSavesTheStatesAndReplaysWhatChanged)
{
   // The saved state is kept under the identifier of the object whose maintenance began.
   iface->saveStateBeforeMaintenance(node->getId());
   EXPECT_TRUE(iface->hasSavedMaintenanceState(node->getId()));
   // The end of another object's maintenance must neither replay nor drop the state saved for this
   // node.
   iface->generateEventsAfterMaintenace(node->getId() + 1);
   EXPECT_TRUE(iface->hasSavedMaintenanceState(node->getId()));
   iface->generateEventsAfterMaintenace(node->getId());
   EXPECT_FALSE(iface->hasSavedMaintenanceState(node->getId()));
   // Nothing changed between saving and replaying, so no event is due.
   EXPECT_TRUE(EventsOf(SYS_IF_STP_STATE_CHANGED).empty());
}

TEST_P(InterfaceOperations, TheAddressIndexFollowsAddressesAndTheExcludeFlag)
{
   struct Step
   {
      const char *name;
      std::function<void(Interface &)> change;
      bool firstFound;
      bool secondFound;
   };
   const Step steps[] = {
       {"second address added", [](Interface &i) { i.addIpAddress(Address(L"10.30.9.1", 24)); }, true, true},
       {"first address deleted", [](Interface &i) { i.deleteIpAddress(Address(L"10.30.1.1")); }, false, true},
       {"first address back", [](Interface &i) { i.addIpAddress(Address(L"10.30.1.1", 24)); }, true, true},
       {"excluded from topology", [](Interface &i) { i.setExcludeFromTopology(true); }, false, false},
       {"address added while excluded", [](Interface &i) { i.addIpAddress(Address(L"10.30.8.1", 24)); }, false, false},
       {"included again", [](Interface &i) { i.setExcludeFromTopology(false); }, true, true},
       {"excluded by a client",
        [](Interface &i)
        {
           // Builds {"userFlags": {"excludeFromTopology": true}}. A client's request must update
           // the address index just as the direct setter does in the steps above.
           json_t *request = json_pack("{s:{s:b}}", "userFlags", "excludeFromTopology", true);
           i.modifyFromJSON(request, nullptr);
           json_decref(request);
        },
        false, false},
       {"included by a client",
        [](Interface &i)
        {
           json_t *request = json_pack("{s:{s:b}}", "userFlags", "excludeFromTopology", false);
           i.modifyFromJSON(request, nullptr);
           json_decref(request);
        },
        true, true},
       {"addresses cleared", [](Interface &i) { i.clearIpAddresses(); }, false, false},
   };
   for (const Step &step : steps)
   {
      step.change(*iface);
      // The result is compared with the interface itself, so finding some other interface at the
      // address does not count as found.
      EXPECT_EQ(Found(L"10.30.1.1") == iface, step.firstFound) << step.name;
      EXPECT_EQ(Found(L"10.30.9.1") == iface, step.secondFound) << step.name;
   }
   EXPECT_EQ(Found(L"10.30.2.1"), peer);
   // With zoning on, the address is known in zone 5 and must not show up in zone 0.
   if (GetParam())
      EXPECT_EQ(FindInterfaceByIP(0, Address(L"10.30.2.1")), nullptr);
}

TEST_P(InterfaceOperations, ListsAndAddressShapes)
{
   auto ordered = new IntegerArray<uint32_t>();
   ordered->add(10);
   ordered->add(20);
   // The array is handed over by this call and not deleted here, so each update gets a newly
   // allocated one.
   iface->updateVlans(ordered);
   // A complete save cycle clears the marks of earlier changes, so the next check sees the effect
   // of the following update alone.
   iface->endSave(iface->beginSave());
   auto same = new IntegerArray<uint32_t>();
   same->add(10);
   same->add(20);
   iface->updateVlans(same);
   EXPECT_EQ(iface->getModified() & CHANGE_INTERFACE_DATA, 0u);
   // The same two numbers in another order count as a change, so the lists are compared position
   // by position.
   auto reversed = new IntegerArray<uint32_t>();
   reversed->add(20);
   reversed->add(10);
   iface->updateVlans(reversed);
   EXPECT_NE(iface->getModified() & CHANGE_INTERFACE_DATA, 0u);
   EXPECT_EQ(iface->getVlans().get(0), 20u);

   EXPECT_FALSE(iface->isPointToPoint());
   iface->setIpAddress(Address(L"10.30.7.1", 30));
   EXPECT_TRUE(iface->isPointToPoint());
   EXPECT_EQ(Found(L"10.30.7.1"), iface);
   EXPECT_EQ(Found(L"10.30.1.1"), nullptr);
   iface->addIpAddress(Address(L"10.30.6.1", 24));
   iface->setIpAddress(Address(L"10.30.5.1", 24));
   EXPECT_EQ(iface->getIpAddressList().size(), 2);
   EXPECT_EQ(Found(L"10.30.5.1"), nullptr);
}

TEST_P(InterfaceOperations, ManagementChangesAreAnnouncedAndUnmanagingMayClearThePeer)
{
   struct Case
   {
      const wchar_t *clearPeer;
      bool peerKept;
   };
   for (const Case &c : {Case{L"0", true}, Case{L"1", false}})
   {
      ASSERT_TRUE(ConfigWriteStr(L"Objects.Interfaces.ClearPeerOnUnmanage", c.clearPeer, true));
      // The peer is set in each pass, and the pass ends with the interface managed again, so both
      // settings are tried from the same starting point.
      ASSERT_TRUE(Interface::setPeerInterface(iface, peer));
      ASSERT_TRUE(iface->setMgmtStatus(false));
      EXPECT_EQ(iface->getPeerInterfaceId() != 0, c.peerKept);
      // The peer's side has to agree with this one; clearing just one of them would leave a
      // one-sided link.
      EXPECT_EQ(peer->getPeerInterfaceId() != 0, c.peerKept);
      ASSERT_TRUE(iface->setMgmtStatus(true));
   }
   std::vector<PostedEvent> unmanaged = EventsOf(SYS_IF_UNMANAGED);
   ASSERT_EQ(unmanaged.size(), 2u);
   EXPECT_EQ(unmanaged[0].sourceObjectId, node->getId());
   EXPECT_EQ(Parameter(unmanaged[0], L"interfaceIpAddress"), L"10.30.1.1");
   // Each return to management puts the interface into the unknown state, which gives one event
   // for each of the two passes.
   EXPECT_EQ(EventsOf(SYS_IF_UNKNOWN).size(), 2u);
}

TEST_P(InterfaceOperations, NamesFollowThePatternWhenThereIsOne)
{
   struct Case
   {
      const wchar_t *pattern;
      const wchar_t *expected;
   };
   // An empty pattern leaves the name alone. In the second row %n becomes Gi0/1, the missing
   // variable becomes nothing and the outer spaces are trimmed, which gives "Gi0/1 on". A pattern
   // of blanks expands to nothing, so the original name is used.
   const Case cases[] = {{L"", L"Gi0/1"}, {L"  %n on %{missing}  ", L"Gi0/1 on"}, {L"   ", L"Gi0/1"}};
   for (const Case &c : cases)
   {
      ASSERT_TRUE(ConfigWriteStr(L"Objects.Interfaces.NamePattern", c.pattern, true));
      wchar_t name[NetObj::NAME_SIZE];
      iface->expandName(L"Gi0/1", name);
      EXPECT_STREQ(name, c.expected) << c.pattern;
   }
   ASSERT_TRUE(ConfigWriteStr(L"Objects.Interfaces.NamePattern", L"", true));
}

// The tests defined below this line run with both values too, since GoogleTest applies an
// instantiation to the whole suite wherever its tests are defined.
INSTANTIATE_TEST_SUITE_P(Zoning, InterfaceOperations, testing::Bool(), ZoningName);

TEST_P(InterfaceOperations, WakeUpNeedsAMacAndAnIPv4Address)
{
   struct Case
   {
      const char *what;
      const wchar_t *mac;
      const wchar_t *address;
   };
   // The last two rows have a usable MAC address but no IPv4 address to derive a broadcast from,
   // and they are answered with the same code as a missing MAC address.
   const Case cases[] = {
       {"no MAC address", nullptr, L"10.30.1.1"},
       {"all-zero MAC address", L"00:00:00:00:00:00", L"10.30.1.1"},
       {"only an IPv6 address", L"02:00:5E:00:00:01", L"2001:db8::1"},
       {"only a link-local address", L"02:00:5E:00:00:01", L"169.254.3.4"},
   };
   for (const Case &c : cases)
   {
      auto host = NewInterface(L"wol", 9, Address(c.address, 24));
      // A null entry leaves the MAC address unset, which is a different case from one set to all
      // zeros.
      if (c.mac != nullptr)
         host->setMacAddress(MacAddress::parse(c.mac), false);
      EXPECT_EQ(host->wakeUp(), static_cast<uint32_t>(RCC_NO_MAC_ADDRESS)) << c.what;
   }
}

TEST_P(InterfaceOperations, WakeUpSendsFiveMagicPackets)
{
   // The receiver must be listening before wakeUp is called, or the packets would be lost.
   MagicPacketReceiver receiver;
   ASSERT_TRUE(receiver.ready());
   auto host = NewInterface(L"wol", 9, Address(L"10.30.1.9", 24));
   host->setMacAddress(MacAddress::parse(L"02:00:5E:00:00:01"), false);
   EXPECT_EQ(host->wakeUp(), static_cast<uint32_t>(RCC_SUCCESS));
   for (int i = 0; i < 5; i++)
   {
      std::vector<uint8_t> packet = receiver.next();
      // A magic packet is 6 bytes of 0xFF followed by the MAC address 16 times: 6 + 16 * 6 = 102.
      ASSERT_EQ(packet.size(), 102u) << "packet " << i;
      EXPECT_EQ(packet[5], 0xFF);
      // The offset is 6 + 90 + 5 = 101, the last byte of the sixteenth copy of the address, so the
      // repetition is complete up to its end.
      EXPECT_EQ(packet[6 + 15 * 6 + 5], 0x01);
   }
   EXPECT_TRUE(receiver.next(100).empty()) << "five, no more";
}

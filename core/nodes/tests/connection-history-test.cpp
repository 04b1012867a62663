// The connection history of two switches recorded from their forwarding-table snapshots: rows
// and events for connects, moves on one switch and between switches, the disconnect that a move
// elsewhere makes stale, and the changes that are no changes.
#include "core-db-environment.h"
#include "fdb-snapshot.h"
#include "log-capture.h"
#include "reconcile-fixture.h"
#include "refused-writes.h"

#include <ovcore-classes-interface.h>
#include <ovcore-events-codes.h>
#include <ovcore-nodes-connection-history.h>

#include <string>

namespace
{
MacAddress HostMac(uint8_t last)
{
   uint8_t bytes[6] = {0x02, 0x48, 0, 0, 0, last};
   return MacAddress(bytes, 6);
}

class ConnectionHistoryTest : public ReconcileTest
{
 protected:
   void SetUp() override
   {
      ReconcileTest::SetUp();
      ClearTables({L"connection_history"});
      switchA = addSwitch(L"switch-a", {5, 7});
      switchB = addSwitch(L"switch-b", {3});
      host = Insert(std::make_shared<Node>(L"host", InetAddress::parse(L"192.0.2.10"), 0));
      InetAddressList addresses;
      addresses.add(InetAddress::parse(L"192.0.2.10"));
      hostIf = Insert(std::make_shared<Interface>(L"eth0", L"eth0", L"eth0", 1, addresses, 6, 0));
      hostIf->setMacAddress(HostMac(1), true);
      NetObj::linkObjects(host, hostIf);
      takeEvents();
   }

   std::shared_ptr<Node> addSwitch(const wchar_t *name, std::initializer_list<uint32_t> portIndexes)
   {
      auto node = Insert(std::make_shared<Node>(name, InetAddress(), 0));
      for (uint32_t ifIndex : portIndexes)
      {
         std::wstring portName = std::wstring(name) + L"-if" + std::to_wstring(ifIndex);
         auto port = Insert(std::make_shared<Interface>(portName.c_str(), portName.c_str(), portName.c_str(), ifIndex, InetAddressList(), 6, 0));
         NetObj::linkObjects(node, port);
         ports[portName] = port;
      }
      return node;
   }

   uint32_t portId(const std::wstring &name) { return ports.at(name)->getId(); }

   static std::wstring Rows() { return QueryValue(L"SELECT COUNT(*) FROM connection_history"); }
   // The newest row's columns, joined by commas.
   static std::wstring NewestRow()
   {
      std::wstring sql = L"SELECT " + std::wstring(g_dbSyntax == DB_SYNTAX_PGSQL ? L"concat_ws(','," : L"(") +
                        L"mac_address" + Join(L"ip_address") + Join(L"node_id") + Join(L"switch_id") + Join(L"interface_id") +
                        Join(L"vlan_id") + Join(L"event_type") + Join(L"old_switch_id") + Join(L"old_interface_id") +
                        L") FROM connection_history ORDER BY record_id DESC LIMIT 1";
      return QueryValue(sql.c_str());
   }
   static std::wstring Join(const wchar_t *column)
   {
      return (g_dbSyntax == DB_SYNTAX_PGSQL) ? std::wstring(L",") + column : std::wstring(L" || ',' || COALESCE(") + column + L",'')";
   }

   std::shared_ptr<Node> switchA;
   std::shared_ptr<Node> switchB;
   std::shared_ptr<Node> host;
   std::shared_ptr<Interface> hostIf;
   std::map<std::wstring, std::shared_ptr<Interface>> ports;
};
} // namespace

TEST_F(ConnectionHistoryTest, ConnectsAndMovesAreRecordedAndAMoveElsewhereSuppressesTheDisconnect)
{
   const std::wstring hostText = HostMac(1).toString(MacAddressNotation::FLAT_STRING).cstr();
   const std::wstring a = std::to_wstring(switchA->getId());
   const std::wstring b = std::to_wstring(switchB->getId());
   auto firstA = FdbSnapshot(switchA->getId(), {{HostMac(1), 5, 3}, {HostMac(2), 7, 3}, {HostMac(3), 7, 3}});
   UpdateConnectionHistory(switchA->getId(), firstA, nullptr);
   EXPECT_EQ(L"0", Rows()) << "the first poll has nothing to compare";

   // The host appears alone on port 5; port 7 is shared until one of its two addresses leaves.
   auto secondA = FdbSnapshot(switchA->getId(), {{HostMac(1), 5, 3}, {HostMac(2), 7, 3}});
   UpdateConnectionHistory(switchA->getId(), secondA, FdbSnapshot(switchA->getId(), {{HostMac(2), 7, 3}, {HostMac(3), 7, 3}}));
   EXPECT_EQ(L"2", Rows());
   std::vector<SeenEvent> connected = eventsWithCode(SYS_MAC_CONNECTED);
   ASSERT_EQ(2u, connected.size());
   EXPECT_EQ(L"02:48:00:00:00:01", connected[0].parameters[L"macAddress"]);
   EXPECT_EQ(L"switch-a-if5", connected[0].parameters[L"portName"]);
   EXPECT_EQ(L"192.0.2.10", connected[0].parameters[L"ipAddress"]);
   EXPECT_EQ(L"switch-a-if7", connected[1].parameters[L"portName"]);

   auto thirdA = FdbSnapshot(switchA->getId(), {{HostMac(1), 7, 3}});
   UpdateConnectionHistory(switchA->getId(), thirdA, FdbSnapshot(switchA->getId(), {{HostMac(1), 5, 3}}));
   EXPECT_EQ(hostText + L",192.0.2.10," + std::to_wstring(host->getId()) + L"," + a + L"," + std::to_wstring(portId(L"switch-a-if7")) +
                 L",1,2,0," + std::to_wstring(portId(L"switch-a-if5")),
             NewestRow());
   std::vector<SeenEvent> moved = eventsWithCode(SYS_MAC_MOVED);
   ASSERT_EQ(1u, moved.size());
   EXPECT_EQ(L"switch-a-if5", moved[0].parameters[L"oldPortName"]);
   EXPECT_EQ(L"switch-a-if7", moved[0].parameters[L"newPortName"]);
   EXPECT_EQ(a, moved[0].parameters[L"oldSwitchId"]);

   // The host turns up on switch B before switch A notices it gone.
   UpdateConnectionHistory(switchB->getId(), FdbSnapshot(switchB->getId(), {{HostMac(1), 3, 3}}), FdbSnapshot(switchB->getId(), {}));
   EXPECT_EQ(hostText + L",192.0.2.10," + std::to_wstring(host->getId()) + L"," + b + L"," + std::to_wstring(portId(L"switch-b-if3")) +
                 L",1,2," + a + L"," + std::to_wstring(portId(L"switch-a-if7")),
             NewestRow());
   moved = eventsWithCode(SYS_MAC_MOVED);
   ASSERT_EQ(1u, moved.size());
   EXPECT_EQ(L"switch-a", moved[0].parameters[L"oldSwitchName"]);
   EXPECT_EQ(L"switch-a-if7", moved[0].parameters[L"oldPortName"]);
   EXPECT_EQ(L"switch-b-if3", moved[0].parameters[L"newPortName"]);

   const std::wstring rows = Rows();
   UpdateConnectionHistory(switchA->getId(), FdbSnapshot(switchA->getId(), {}), thirdA);
   EXPECT_EQ(rows, Rows()) << "the host is on switch B now";
   EXPECT_TRUE(eventsWithCode(SYS_MAC_DISCONNECTED).empty());
}

// One refused row takes the whole batch back: none of its changes is
// announced, and the log says why.
TEST_F(ConnectionHistoryTest, ChangesThatCannotBeStoredAreLoggedAndNotAnnounced)
{
   const std::wstring refusedMac = L"'" + std::wstring(HostMac(9).toString(MacAddressNotation::FLAT_STRING).cstr()) + L"'";
   RefusedValue refused(L"connection_history", L"mac_address", refusedMac);
   LogCapture log(9);
   UpdateConnectionHistory(switchA->getId(), FdbSnapshot(switchA->getId(), {{HostMac(1), 5, 3}, {HostMac(9), 7, 3}}),
                           FdbSnapshot(switchA->getId(), {}));
   EXPECT_EQ(L"0", Rows());
   EXPECT_TRUE(eventsWithCode(SYS_MAC_CONNECTED).empty());
   EXPECT_TRUE(log.contains(L"changes not stored, their events not posted")) << log.dump();
}

TEST_F(ConnectionHistoryTest, NoChangeAndDisabledCollectionRecordNothing)
{
   StructArray<ForwardingDatabaseEntry> entries;
   ForwardingDatabaseEntry entry{};
   entry.macAddr = HostMac(1);
   entry.ifIndex = 5;
   entry.vlanId = 10;
   entry.type = 3;
   entries.add(entry);
   auto inVlan10 = std::make_shared<ForwardingDatabase>(switchA->getId(), entries, nullptr);
   UpdateConnectionHistory(switchA->getId(), FdbSnapshot(switchA->getId(), {{HostMac(1), 5, 3}}), inVlan10);
   EXPECT_EQ(L"0", Rows()) << "another VLAN on the same port";

   ConfigCache().store(L"ConnectionHistory.EnableCollection", L"0");
   UpdateConnectionHistory(switchA->getId(), FdbSnapshot(switchA->getId(), {{HostMac(1), 7, 3}}), inVlan10);
   ConfigCache().store(L"ConnectionHistory.EnableCollection", L"1");
   EXPECT_EQ(L"0", Rows());

   UpdateConnectionHistory(switchA->getId(), FdbSnapshot(switchA->getId(), {{HostMac(1), 7, 3}}), inVlan10);
   EXPECT_EQ(L"1", Rows());
   EXPECT_TRUE(takeEvents().size() == 1);
}

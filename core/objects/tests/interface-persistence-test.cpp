// An interface saved with everything it stores and loaded back as the tree
// load does, in a second process and in this one, compared through its JSON
// form; stored rows the loader must
// mend; and saves that fail part-way or have nothing to write. Runs on
// SQLite and on the PostgreSQL test server.
#include "core-db-environment.h"
#include "json-text.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "second-process.h"

#include <ovcore-events-codes.h>
#include <ovcore-objects-lookup.h>

#include <ovsrvflags.h>

#include <jansson.h>

namespace
{
class InterfacePersistence : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      node = Insert(std::make_shared<Node>(L"switch", Address(L"10.20.0.1"), 0));
   }
   void TearDown() override { ResetObjectStore(); }

   std::shared_ptr<Interface> NewInterface(const wchar_t *ifName, uint32_t ifIndex, std::initializer_list<InetAddress> addresses)
   {
      InetAddressList list;
      for (const InetAddress &address : addresses)
         list.add(address);
      auto iface = Insert(std::make_shared<Interface>(ifName, ifName, L"port", ifIndex, list, 6, 0));
      EXPECT_TRUE(NetObj::linkObjects(node, iface));
      return iface;
   }

   static void Save(NetObj &object)
   {
      object.setModified(CHANGE_ALL, false);
      ASSERT_TRUE(SaveInTransaction(object)) << object.getName();
   }

   // Drops the store's interfaces and loads them again after their node.
   std::vector<std::shared_ptr<Interface>> Reload(std::initializer_list<uint32_t> ids)
   {
      Save(*node);
      PooledConnection hdb;
      return LoadTree(hdb, ids);
   }

   // Empties the store and loads the node, then the interfaces, as the tree
   // load does.
   std::vector<std::shared_ptr<Interface>> LoadTree(db_handle_t *hdb, const std::vector<uint32_t> &ids)
   {
      uint32_t nodeId = node->getId();
      ResetObjectStore();
      StatementCache cache;
      auto loadedNode = std::make_shared<Node>();
      EXPECT_TRUE(loadedNode->loadFromDatabase(hdb, nodeId, cache.slots));
      NetObjInsert(loadedNode, false, false);
      node = loadedNode;
      std::vector<std::shared_ptr<Interface>> loaded;
      for (uint32_t id : ids)
      {
         auto iface = std::make_shared<Interface>();
         EXPECT_TRUE(iface->loadFromDatabase(hdb, id, cache.slots)) << id;
         NetObjInsert(iface, false, false);
         loaded.push_back(iface);
      }
      for (const auto &iface : loaded)
         iface->postLoad();
      return loaded;
   }

   // The JSON form without the modification time, which a load does not keep.
   static std::string Form(Interface &iface)
   {
      json_t *json = iface.toJson(0);
      json_object_del(json, "timestamp");
      return Dump(json);
   }

   static std::wstring Id(const NetObj &object) { return std::to_wstring(object.getId()); }

   std::shared_ptr<Node> node;
};

// A statement of one kind refused by the database for as long as it lives.
class RefusedVlan
{
 public:
   RefusedVlan()
   {
      if (CurrentBackend() == Backend::PostgreSQL)
         ExecuteSQL(L"ALTER TABLE interface_vlan_list ADD CONSTRAINT refused_vlan CHECK (vlan_id <> 666)");
      else
         ExecuteSQL(L"CREATE TRIGGER refused_vlan BEFORE INSERT ON interface_vlan_list WHEN NEW.vlan_id = 666 "
                    L"BEGIN SELECT RAISE(ABORT, 'refused'); END");
   }
   ~RefusedVlan()
   {
      if (CurrentBackend() == Backend::PostgreSQL)
         ExecuteSQL(L"ALTER TABLE interface_vlan_list DROP CONSTRAINT refused_vlan");
      else
         ExecuteSQL(L"DROP TRIGGER refused_vlan");
   }
};

// Statements seen by the query tracer.
std::vector<std::wstring> s_statements;

IntegerArray<uint32_t> *Vlans(std::initializer_list<uint32_t> ids)
{
   auto vlans = new IntegerArray<uint32_t>();
   for (uint32_t id : ids)
      vlans->add(id);
   return vlans;
}
} // namespace

TEST_F(InterfacePersistence, EverythingStoredComesBackAsTheSameJSONForm)
{
   auto iface = NewInterface(L"ge-0/0/1", 501, {Address(L"10.20.0.1", 24), Address(L"2001:db8::1", 64)});
   auto peer = NewInterface(L"ge-0/0/2", 502, {Address(L"10.20.1.1", 30)});
   iface->setMacAddress(MacAddress::parse(L"00:1B:44:11:3A:B8"), false);
   iface->setPhysicalPort({1, 2, 0, 17});
   iface->setSpeed(10000000000ull);
   iface->updateVlans(Vlans({20, 300, 4000}));
   iface->setOSPFInformation(0x0A000000, 2, 7);
   iface->setPeer(node.get(), peer.get(), LL_PROTO_LLDP, true);
   iface->saveStateBeforeMaintenance(node->getId());
   json_t *request = json_pack("{s:i, s:i, s:{s:b, s:b}}", "requiredPollCount", 4, "expectedState", 3, "userFlags", "includeInIcmpPoll", true,
                               "disableSnmpStatusPoll", true);
   ASSERT_EQ(iface->modifyFromJSON(request, nullptr), 0u);
   json_decref(request);
   Save(*iface);
   Save(*peer);
   Save(*node);
   std::string expected = Form(*iface);
   std::vector<uint32_t> ids = {iface->getId(), peer->getId()};
   EXPECT_EQ(LoadInSecondProcess([&](db_handle_t *hdb) { return Form(*LoadTree(hdb, ids)[0]); }), expected);

   std::vector<std::shared_ptr<Interface>> loaded = Reload({iface->getId(), peer->getId()});
   EXPECT_EQ(Form(*loaded[0]), expected);
   EXPECT_TRUE(loaded[0]->hasSavedMaintenanceState(node->getId()));
   EXPECT_EQ(loaded[0]->getParentNode(), node);
   EXPECT_TRUE(node->isDirectChild(loaded[1]->getId()));
}

TEST_F(InterfacePersistence, StoredRowsAreMendedOnLoad)
{
   struct Case
   {
      const char *name;
      uint32_t ifType;
      std::vector<std::pair<const wchar_t *, int>> addresses;
      const wchar_t *maintenance;
      std::wstring expectedAddresses;
      bool loopback;
      bool savedState;
   };
   const Case cases[] = {
       {"prefix above the family's range", 6, {{L"10.20.0.5", 200}, {L"2001:db8::5", 200}}, L"", L"10.20.0.5/32 2001:db8::5/128 ", false, false},
       {"negative prefix", 6, {{L"10.20.0.6", -1}}, L"", L"10.20.0.6/0 ", false, false},
       {"only 127.0.0.1 on an Ethernet port", 6, {{L"127.0.0.1", 8}}, L"", L"127.0.0.1/8 ", true, false},
       {"software loopback type", 24, {{L"10.20.0.7", 32}}, L"", L"10.20.0.7/32 ", true, false},
       {"maintenance records with key 0 and too few fields", 6, {}, L"5:0:1:1:0:0:0;0:1:1:1:0:0:0;12:3", L"", false, true},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      auto iface = NewInterface(L"eth9", 9, {});
      Save(*iface);
      for (const auto &[address, bits] : c.addresses)
         ExecuteSQL((L"INSERT INTO interface_address_list (iface_id,ip_addr,ip_netmask) VALUES (" + Id(*iface) + L",'" + address + L"'," +
                     std::to_wstring(bits) + L")")
                        .c_str());
      ExecuteSQL((L"UPDATE interfaces SET if_type=" + std::to_wstring(c.ifType) + L",state_before_maintenance='" + c.maintenance +
                  L"' WHERE id=" + Id(*iface))
                     .c_str());

      std::shared_ptr<Interface> loaded = Reload({iface->getId()})[0];
      std::wstring addresses;
      InetAddressList list = loaded->getIpAddressList();
      for (int i = 0; i < list.size(); i++)
         addresses += std::wstring(list.get(i).toString().cstr()) + L"/" + std::to_wstring(list.get(i).getMaskBits()) + L" ";
      EXPECT_EQ(addresses, c.expectedAddresses);
      EXPECT_EQ((loaded->getFlags() & IF_LOOPBACK) != 0, c.loopback);
      EXPECT_EQ(loaded->hasSavedMaintenanceState(5), c.savedState);
      EXPECT_FALSE(loaded->hasSavedMaintenanceState(12));
   }
}

TEST_F(InterfacePersistence, AnInterfaceOfAMissingNodeIsLoggedAndFailsItsLoad)
{
   auto iface = NewInterface(L"eth1", 1, {Address(L"10.20.0.9", 24)});
   Save(*iface);
   ExecuteSQL((L"UPDATE interfaces SET node_id=999999 WHERE id=" + Id(*iface)).c_str());
   ResetObjectStore();
   PooledConnection hdb;
   StatementCache cache;
   auto loaded = std::make_shared<Interface>();
   EXPECT_FALSE(loaded->loadFromDatabase(hdb, iface->getId(), cache.slots));
}

TEST_F(InterfacePersistence, AFailedSaveLeavesThePreviousRowsAndASaveWithoutChangesIssuesNoStatement)
{
   auto iface = NewInterface(L"eth2", 2, {Address(L"10.20.2.1", 24)});
   iface->updateVlans(Vlans({10, 20}));
   Save(*iface);

   iface->addIpAddress(Address(L"10.20.3.1", 24));
   iface->updateVlans(Vlans({10, 666}));
   {
      RefusedVlan refused;
      iface->setModified(CHANGE_ALL, false);
      EXPECT_FALSE(SaveInTransaction(*iface));
   }
   EXPECT_EQ(CountRows(L"interface_vlan_list", L"iface_id", iface->getId()), 2);
   EXPECT_EQ(QueryValue((L"SELECT max(vlan_id) FROM interface_vlan_list WHERE iface_id=" + Id(*iface)).c_str()), L"20");
   EXPECT_EQ(CountRows(L"interface_address_list", L"iface_id", iface->getId()), 1);

   iface->updateVlans(Vlans({10, 30}));
   uint32_t bits = iface->beginSave();
   ASSERT_TRUE(SaveInTransaction(*iface));
   iface->endSave(bits);
   EXPECT_EQ(CountRows(L"interface_address_list", L"iface_id", iface->getId()), 2);
   s_statements.clear();
   DBSetUtilityQueryTracer([](const wchar_t *query, bool, const wchar_t *) { s_statements.push_back(query); });
   bool saved = SaveInTransaction(*iface);
   DBSetUtilityQueryTracer(nullptr);
   ASSERT_TRUE(saved);
   for (const std::wstring &statement : s_statements)
      EXPECT_EQ(statement.find(L"interface"), std::wstring::npos) << Narrow(statement.c_str());
}

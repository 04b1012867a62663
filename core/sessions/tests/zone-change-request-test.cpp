// The zone change of a node or a cluster: the address conflicts in the
// target zone (a node of the same address, or a subnet of that network
// address), the exempt external gateway, cluster members, and what is
// neither node nor cluster; a move is in the database when it is answered.
#include "agent-config-fixture.h"
#include "refused-writes.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup-address.h>

namespace
{
std::function<void(OVCPMessage &)> IntoZone(int32_t uin)
{
   return [uin](OVCPMessage &msg) { msg.setField(VID_ZONE_UIN, uin); };
}
} // namespace

class ZoneChangeRequestTest : public AgentRequestTest
{
 protected:
   void SetUp() override
   {
      AgentRequestTest::SetUp();
      SetServerFlag(AF_ENABLE_ZONING);
      Insert(std::make_shared<Zone>(7, L"from"));
      Insert(std::make_shared<Zone>(9, L"to"));
   }

   std::shared_ptr<Node> nodeAt(const wchar_t *name, const wchar_t *address, int32_t zone)
   {
      return Insert(std::make_shared<Node>(name, Address(address), zone));
   }
   int64_t move(uint32_t objectId, int32_t zone)
   {
      return request(CMD_CHANGE_OBJECT_ZONE, objectId, IntoZone(zone))->getFieldAsUInt32(VID_RCC);
   }
};

TEST_F(ZoneChangeRequestTest, ANodeMovesUnlessItsAddressIsKnownThereOrItIsAClusterMember)
{
   auto free = nodeAt(L"free", L"10.6.0.5", 7);
   auto twin = nodeAt(L"twin", L"10.3.0.5", 7);
   nodeAt(L"holder", L"10.3.0.5", 9);
   auto onSubnetAddress = nodeAt(L"on-subnet-address", L"10.4.0.0", 7);
   Insert(std::make_shared<Subnet>(L"net", Address(L"10.4.0.0", 24), 9));
   auto gateway = nodeAt(L"gateway", L"10.3.0.5", 7);
   gateway->setFlags(gateway->getFlags() | NF_EXTERNAL_GATEWAY);
   auto member = nodeAt(L"member", L"10.7.0.5", 7);
   auto cluster = Insert(std::make_shared<Cluster>(L"cluster", 7));
   NetObj::linkObjects(cluster, member);

   struct Case
   {
      const char *what;
      std::shared_ptr<Node> node;
      uint32_t result;
      int32_t zoneAfter;
   };
   const Case cases[] = {
       {"a node of the same address is there", twin, RCC_ZONE_CONFLICT, 7},
       {"a subnet of that network address is there", onSubnetAddress, RCC_ZONE_CONFLICT, 7},
       {"an external gateway takes its address anywhere", gateway, RCC_SUCCESS, 9},
       {"a cluster member moves with its cluster only", member, RCC_NODE_IN_CLUSTER, 7},
       {"nothing in the way", free, RCC_SUCCESS, 9},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(move(c.node->getId(), 9), c.result) << c.what;
      EXPECT_EQ(c.node->getZoneUIN(), c.zoneAfter) << c.what;
   }
   EXPECT_EQ(FindNodeByIP(9, Address(L"10.6.0.5")), free);
}

TEST_F(ZoneChangeRequestTest, AClusterMovesAndIsAnsweredWithoutACode)
{
   auto cluster = Insert(std::make_shared<Cluster>(L"cluster", 7));
   auto reply = request(CMD_CHANGE_OBJECT_ZONE, cluster->getId(), IntoZone(9));
   EXPECT_EQ(reply->getCode(), CMD_REQUEST_COMPLETED);
   EXPECT_FALSE(reply->isFieldExist(VID_RCC)) << "clients read the missing code as success";
   EXPECT_EQ(cluster->getZoneUIN(), 9);
}

TEST_F(ZoneChangeRequestTest, RefusalsComeInTheirOrder)
{
   auto node = nodeAt(L"node", L"10.8.0.5", 7);
   auto iface = Insert(std::make_shared<Interface>(L"eth0", L"eth0", nullptr, 2, InetAddressList(), 6, 7));
   RecordingClientSession reader(5);
   reader.enterState(true, true);
   node->setUserAccess(5, OBJECT_ACCESS_READ);

   EXPECT_EQ(move(999999, 9), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(request(reader, CMD_CHANGE_OBJECT_ZONE, node->getId(), IntoZone(9))->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   EXPECT_EQ(move(iface->getId(), 9), RCC_INCOMPATIBLE_OPERATION);
   EXPECT_EQ(move(node->getId(), 42), RCC_INVALID_ZONE_ID);
   EXPECT_EQ(node->getZoneUIN(), 7);
}

// Read on a connection of the test's own: no syncer runs in this program.
TEST_F(ZoneChangeRequestTest, AMoveAnsweredDoneIsStoredAndOneTheDatabaseRefusesAnswersItsFailure)
{
   struct Case
   {
      const char *what;
      std::shared_ptr<NetObj> object;
      const wchar_t *table;
   };
   const Case cases[] = {
       {"node", nodeAt(L"stored", L"10.9.0.5", 7), L"nodes"},
       {"cluster", Insert(std::make_shared<Cluster>(L"stored cluster", 7)), L"clusters"},
   };
   for (const Case &c : cases)
   {
      std::wstring id = std::to_wstring(c.object->getId());
      std::wstring storedZone = std::wstring(L"SELECT zone_guid FROM ") + c.table + L" WHERE id=" + id;
      {
         RefusedValue refused(c.table, L"id", id);
         EXPECT_EQ(move(c.object->getId(), 9), RCC_DB_FAILURE) << c.what;
      }
      EXPECT_EQ(QueryCommittedValue(storedZone.c_str()), L"<none>") << c.what;
      EXPECT_EQ(move(c.object->getId(), 7), RCC_SUCCESS) << c.what;
      EXPECT_EQ(QueryCommittedValue(storedZone.c_str()), L"7") << c.what;
   }
}

// The topology maps, comments, responsible users, notifications, address
// lists and the component reset as clients reach them over a real
// connection: the maps' objects and links, the radius that falls back to
// the server's default, each handler's rights and audit records, and
// address lists stored, read back and applied to the excluded subnets.
#include "audit-recorder.h"
#include "object-session-fixture.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-topology.h>

#include <ovdb.h>

#include <set>

namespace
{
// Returns a filler that the request helpers run on the outgoing message. A radius of 0 is still
// sent as a field, and the server takes it as a request for its configured default.
std::function<void(OVCPMessage &)> Radius(int32_t radius)
{
   return [radius](OVCPMessage &msg) { msg.setField(VID_DISCOVERY_RADIUS, radius); };
}

// Collects the ids of a map's objects for comparison without regard to order. The buffer holds 64
// ids, so the maps built in these tests have to stay below that. The array's length is also
// checked against the reply's separate counter; a mismatch is reported but the set is still
// returned.
std::set<uint32_t> MapObjects(const OVCPMessage &reply)
{
   uint32_t ids[64] = {};
   size_t count = reply.getFieldAsInt32Array(VID_OBJECT_LIST, 64, ids);
   EXPECT_EQ(count, reply.getFieldAsUInt32(VID_NUM_OBJECTS));
   return std::set<uint32_t>(ids, ids + count);
}

// One link's ends, lower id first.
std::set<std::pair<uint32_t, uint32_t>> MapLinks(const OVCPMessage &reply)
{
   // A set of ordered pairs merges a link reported twice or from either end, so its size counts
   // distinct links. Callers that look one up must order the two ids the same way.
   std::set<std::pair<uint32_t, uint32_t>> links;
   for (uint32_t i = 0; i < reply.getFieldAsUInt32(VID_NUM_LINKS); i++)
   {
      // Each link takes a block of ten field ids with its two ends in the first two: link 2 is
      // read from VID_LIST_BASE + 20 and + 21.
      uint32_t a = reply.getFieldAsUInt32(VID_LIST_BASE + i * 10), b = reply.getFieldAsUInt32(VID_LIST_BASE + i * 10 + 1);
      links.insert({std::min(a, b), std::max(a, b)});
   }
   return links;
}

// One address list entry as a test writes it. Type 0 is a subnet and uses maskBits; the other type
// is a range and uses last, so the member that does not apply is left 0 or null. The strings are
// literals and are not owned.
struct ListEntry
{
   int16_t type;
   const wchar_t *first;
   int maskBits;        // subnets
   const wchar_t *last; // ranges
   int32_t zone;
   const wchar_t *comment;
};

// Builds the request that stores a whole list. The entries are captured by value, so the filler
// stays valid after the vector passed in is gone.
std::function<void(OVCPMessage &)> AddressList(int32_t type, std::vector<ListEntry> entries)
{
   return [type, entries](OVCPMessage &msg)
   {
      msg.setField(VID_ADDR_LIST_TYPE, type);
      msg.setField(VID_NUM_RECORDS, static_cast<uint32_t>(entries.size()));
      // Entries lie ten ids apart and use the first six: the second one starts at VID_LIST_BASE +
      // 10. ListEntries reads the same layout back.
      uint32_t id = VID_LIST_BASE;
      for (const ListEntry &e : entries)
      {
         msg.setField(id, e.type);
         msg.setField(id + 1, Address(e.first));
         // The third field changes its meaning with the type: a mask length for a subnet, an
         // address for a range. The last address is null in the subnet entries, so it is read only
         // in the other branch.
         if (e.type == 0)
            msg.setField(id + 2, static_cast<int16_t>(e.maskBits));
         else
            msg.setField(id + 2, Address(e.last));
         msg.setField(id + 3, e.zone);
         msg.setField(id + 4, static_cast<uint32_t>(0));
         msg.setField(id + 5, e.comment);
         id += 10;
      }
   };
}

// Reading a list back needs nothing but its type, unlike AddressList, which also sends the
// entries.
std::function<void(OVCPMessage &)> ListType(int32_t type)
{
   return [type](OVCPMessage &msg) { msg.setField(VID_ADDR_LIST_TYPE, type); };
}

// "addr/bits" or "first-last", then "@zone" and the comment, per entry of a reply.
std::vector<std::wstring> ListEntries(const OVCPMessage &reply)
{
   std::vector<std::wstring> entries;
   for (uint32_t i = 0; i < reply.getFieldAsUInt32(VID_NUM_RECORDS); i++)
   {
      uint32_t id = VID_LIST_BASE + i * 10;
      std::wstring text = reply.getFieldAsInetAddress(id + 1).toString().cstr();
      if (reply.getFieldAsInt16(id) == 0)
         text += L"/" + std::to_wstring(reply.getFieldAsInt16(id + 2));
      else
         text += std::wstring(L"-") + reply.getFieldAsInetAddress(id + 2).toString().cstr();
      wchar_t comment[256];
      text += L"@" + std::to_wstring(reply.getFieldAsInt32(id + 3)) + L" " + reply.getFieldAsString(id + 5, comment, 256);
      entries.push_back(text);
   }
   return entries;
}
} // namespace

// Builds a chain a - s1 - b - s2 - c for every test. Node b sits in both subnets and is the only
// way from a to c, which is what makes the radius visible.
class TopologyRequestTest : public ObjectSessionTest
{
 protected:
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      // The table is emptied before the exclusions are loaded again. In the other order, subnets
      // stored by an earlier test would stay in force in memory.
      ClearTables({L"address_lists"});
      ReloadExcluded();
      a = Insert(std::make_shared<Node>(L"a", Address(L"10.60.1.1"), 0));
      b = Insert(std::make_shared<Node>(L"b", Address(L"10.60.1.2"), 0));
      c = Insert(std::make_shared<Node>(L"c", Address(L"10.60.2.3"), 0));
      s1 = Insert(std::make_shared<Subnet>(L"s1", Address(L"10.60.1.0", 24), 0));
      s2 = Insert(std::make_shared<Subnet>(L"s2", Address(L"10.60.2.0", 24), 0));
      // Membership comes from these explicit links and not from the addresses: b has an address in
      // s1 only, yet it is also linked to s2.
      NetObj::linkObjects(s1, a);
      NetObj::linkObjects(s1, b);
      NetObj::linkObjects(s2, b);
      NetObj::linkObjects(s2, c);
   }
   static void ReloadExcluded() { LoadTopologyExcludedSubnets(); }

   std::shared_ptr<Node> a, b, c;
   std::shared_ptr<Subnet> s1, s2;
};

TEST_F(TopologyRequestTest, TheIPTopologyReachesAsFarAsTheRadiusOrTheServersDefault)
{
   LoggedInClient &admin = connectAs(0);
   // The default is 1 just for the first request and is set to 5 before that reply is examined, so
   // an ASSERT that ends the test early on the reply cannot leave the 1 behind.
   ASSERT_TRUE(ConfigWriteInt(L"Topology.DefaultDiscoveryRadius", 1, true));
   std::unique_ptr<OVCPMessage> near = admin.request(CMD_QUERY_IP_TOPOLOGY, a->getId(), Radius(0));
   ASSERT_TRUE(ConfigWriteInt(L"Topology.DefaultDiscoveryRadius", 5, true));
   ASSERT_NE(near, nullptr);
   EXPECT_EQ(near->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   // A subnet does not use up a step of its own: radius 1 goes from a through s1 to b, and radius
   // 2 goes on through s2 to c.
   EXPECT_EQ(MapObjects(*near), (std::set<uint32_t>{a->getId(), b->getId(), s1->getId()})) << "radius 0 took the default of 1";
   EXPECT_EQ(MapLinks(*near).size(), 2u) << "both nodes of the subnet are linked to it";

   std::unique_ptr<OVCPMessage> far = admin.request(CMD_QUERY_IP_TOPOLOGY, a->getId(), Radius(2));
   EXPECT_EQ(MapObjects(*far), (std::set<uint32_t>{a->getId(), b->getId(), c->getId(), s1->getId(), s2->getId()}));
   // The ends are put in min/max order because MapLinks stores them so; which of the two ids is
   // lower depends on how they were assigned.
   EXPECT_EQ(MapLinks(*far).count({std::min(b->getId(), s2->getId()), std::max(b->getId(), s2->getId())}), 1u);
}

TEST_F(TopologyRequestTest, EachMapNeedsReadAccessAndAnObjectThatHasOne)
{
   uint32_t readerId = NewUser(L"reader");
   // The subnet is readable too, so its RCC_INCOMPATIBLE_OPERATION below comes from its class and
   // not from a missing right. Node c gets no access and serves the denied cases.
   for (const std::shared_ptr<NetObj> &object : std::initializer_list<std::shared_ptr<NetObj>>{a, s1})
      object->setUserAccess(readerId, OBJECT_ACCESS_READ);
   auto router = Insert(std::make_shared<Node>(L"router", Address(L"10.60.3.1"), 0));
   // The router and node a are both readable nodes; the OSPF capability is what separates success
   // for the one from RCC_INTERNAL_ERROR for the other.
   router->setCapabilities(NC_IS_OSPF);
   router->setUserAccess(readerId, OBJECT_ACCESS_READ);
   LoggedInClient &reader = connectAs(readerId);

   const std::initializer_list<ObjectRequestCase> cases = {
       {CMD_QUERY_IP_TOPOLOGY, s1->getId(), RCC_INCOMPATIBLE_OPERATION},
       {CMD_QUERY_IP_TOPOLOGY, c->getId(), RCC_ACCESS_DENIED},
       {CMD_QUERY_IP_TOPOLOGY, 999999, RCC_INVALID_OBJECT_ID},
       {CMD_QUERY_L2_TOPOLOGY, s1->getId(), RCC_INCOMPATIBLE_OPERATION},
       {CMD_QUERY_L2_TOPOLOGY, c->getId(), RCC_ACCESS_DENIED},
       {CMD_QUERY_OSPF_TOPOLOGY, a->getId(), RCC_INTERNAL_ERROR},
       {CMD_QUERY_OSPF_TOPOLOGY, s1->getId(), RCC_INCOMPATIBLE_OPERATION},
       {CMD_QUERY_OSPF_TOPOLOGY, router->getId(), RCC_SUCCESS},
       {CMD_QUERY_INTERNAL_COMMUNICATION_TOPOLOGY, s1->getId(), RCC_INCOMPATIBLE_OPERATION},
       {CMD_QUERY_INTERNAL_COMMUNICATION_TOPOLOGY, c->getId(), RCC_ACCESS_DENIED},
   };
   ExpectResults(reader, cases);

   // These two maps are checked only for containing the node they start from, not for their exact
   // set of objects.
   for (uint16_t code : {CMD_QUERY_L2_TOPOLOGY, CMD_QUERY_INTERNAL_COMMUNICATION_TOPOLOGY})
   {
      std::unique_ptr<OVCPMessage> reply = reader.request(code, a->getId());
      ASSERT_NE(reply, nullptr);
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS) << "code " << code;
      EXPECT_EQ(MapObjects(*reply).count(a->getId()), 1u) << "code " << code;
   }
}

TEST_F(TopologyRequestTest, CommentsAndResponsibleUsersNeedModifyOrTheirOwnRight)
{
   uint32_t commenterId = NewUser(L"commenter");
   uint32_t readerId = NewUser(L"reader");
   uint32_t assignerId = NewUser(L"assigner");
   // Each user can read the node, and two of them hold one further right each. The commenter is
   // therefore refused the responsible users, and the plain reader is refused the comments.
   a->setUserAccess(commenterId, OBJECT_ACCESS_READ | OBJECT_ACCESS_EDIT_COMMENTS);
   a->setUserAccess(readerId, OBJECT_ACCESS_READ);
   a->setUserAccess(assignerId, OBJECT_ACCESS_READ | OBJECT_ACCESS_EDIT_RESP_USERS);
   LoggedInClient &commenter = connectAs(commenterId);
   LoggedInClient &reader = connectAs(readerId);
   LoggedInClient &assigner = connectAs(assignerId);
   auto comments = [](OVCPMessage &msg) { msg.setField(VID_COMMENTS, L"rack 4"); };
   auto responsible = [readerId](OVCPMessage &msg)
   {
      // An entry takes two consecutive ids, the user's id and then a text. Only the id is checked
      // on the object afterwards.
      msg.setField(VID_RESPONSIBLE_USERS_COUNT, static_cast<uint32_t>(1));
      msg.setField(VID_RESPONSIBLE_USERS_BASE, readerId);
      msg.setField(VID_RESPONSIBLE_USERS_BASE + 1, L"L2");
   };

   EXPECT_EQ(reader.rcc(CMD_UPDATE_OBJECT_COMMENTS, a->getId(), comments), RCC_ACCESS_DENIED);
   // The whole reply is kept because the check is for a missing field, and the stored text is then
   // read from the object itself.
   std::unique_ptr<OVCPMessage> reply = commenter.request(CMD_UPDATE_OBJECT_COMMENTS, a->getId(), comments);
   ASSERT_NE(reply, nullptr);
   EXPECT_FALSE(reply->isFieldExist(VID_RCC)) << "success is answered without a code";
   EXPECT_STREQ(a->getComments().cstr(), L"rack 4");
   EXPECT_EQ(commenter.rcc(CMD_UPDATE_OBJECT_COMMENTS, 999999, comments), RCC_INVALID_OBJECT_ID);
   // Sent without a filler, so VID_COMMENTS is not in the message at all. The result shows on the
   // object, which held "rack 4" until now.
   commenter.request(CMD_UPDATE_OBJECT_COMMENTS, a->getId());
   EXPECT_STREQ(a->getComments().cstr(), L"") << "an absent text clears the comments";

   EXPECT_EQ(commenter.rcc(CMD_UPDATE_RESPONSIBLE_USERS, a->getId(), responsible), RCC_ACCESS_DENIED);
   EXPECT_EQ(assigner.rcc(CMD_UPDATE_RESPONSIBLE_USERS, a->getId(), responsible), RCC_SUCCESS);
   // The list is handed over to the caller, so the unique_ptr frees it.
   std::unique_ptr<StructArray<ResponsibleUser>> users(a->getResponsibleUsers());
   ASSERT_NE(users, nullptr);
   ASSERT_EQ(users->size(), 1);
   EXPECT_EQ(users->get(0)->userId, readerId);
}

// Both users name the same missing channel and get different answers, which shows that the right
// is checked before the channel is looked up.
TEST_F(TopologyRequestTest, NotificationsNeedTheirRightAndAnExistingChannel)
{
   LoggedInClient &sender = connectAs(NewUser(L"sender"), SYSTEM_ACCESS_SEND_NOTIFICATION);
   LoggedInClient &other = connectAs(NewUser(L"other"));
   auto toChannel = [](OVCPMessage &msg)
   {
      msg.setField(VID_CHANNEL_NAME, L"no-such-channel");
      msg.setField(VID_RCPT_ADDR, L"ops@example.org");
      msg.setField(VID_MESSAGE, L"disk full");
   };
   EXPECT_EQ(other.rcc(CMD_SEND_NOTIFICATION, 0, toChannel), RCC_ACCESS_DENIED);
   EXPECT_EQ(sender.rcc(CMD_SEND_NOTIFICATION, 0, toChannel), RCC_NO_SUCH_NOTIFICATION_CHANNEL);
}

TEST_F(TopologyRequestTest, AddressListsAreReplacedWholeReadBackAndExcludeSubnetsAtOnce)
{
   LoggedInClient &admin = connectAs(NewUser(L"admin"), SYSTEM_ACCESS_SERVER_CONFIG);
   LoggedInClient &other = connectAs(NewUser(L"other"));
   AuditRecorder audit;
   // The subnet is entered for zone -1 and the range for zone 5. The quotes in the first comment
   // must survive being stored and read back.
   std::vector<ListEntry> entries = {{0, L"10.70.0.0", 24, nullptr, -1, L"lab \"west\""},
                                     {1, L"10.71.0.10", 0, L"10.71.0.20", 5, L"range"}};

   EXPECT_EQ(other.rcc(CMD_SET_ADDR_LIST, 0, AddressList(3, entries)), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied on modify address list 3")) << audit.dump();
   EXPECT_EQ(other.rcc(CMD_GET_ADDR_LIST, 0, ListType(3)), RCC_ACCESS_DENIED);
   // The refused request must have changed nothing: the address lies in the subnet it tried to
   // add.
   EXPECT_FALSE(IsAddressInTopologyExcludedSubnet(0, Address(L"10.70.0.7")));

   EXPECT_EQ(admin.rcc(CMD_SET_ADDR_LIST, 0, AddressList(3, entries)), RCC_SUCCESS);
   EXPECT_TRUE(audit.contains(L"Address list 3 modified")) << audit.dump();
   std::unique_ptr<OVCPMessage> reply = admin.request(CMD_GET_ADDR_LIST, 0, ListType(3));
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(ListEntries(*reply), (std::vector<std::wstring>{L"10.70.0.0/24@-1 lab \"west\"", L"10.71.0.10-10.71.0.20@5 range"}));

   struct Exclusion
   {
      int32_t zone;
      const wchar_t *address;
      bool excluded;
   };
   const Exclusion exclusions[] = {
       {0, L"10.70.0.255", true}, {9, L"10.70.0.1", true},   {5, L"10.71.0.20", true},
       {5, L"10.71.0.21", false}, {0, L"10.71.0.15", false}, {0, L"10.72.0.1", false},
   };
   for (const Exclusion &e : exclusions)
      EXPECT_EQ(IsAddressInTopologyExcludedSubnet(e.zone, Address(e.address)), e.excluded) << e.address << " in zone " << e.zone;

   EXPECT_EQ(admin.request(CMD_GET_ADDR_LIST, 0, ListType(1))->getFieldAsUInt32(VID_NUM_RECORDS), 0u) << "other lists stay apart";
   // Storing an empty list removes both entries, since a new list replaces the old one. The test
   // never calls ReloadExcluded here, so the request itself has to bring the exclusions in memory
   // up to date.
   EXPECT_EQ(admin.rcc(CMD_SET_ADDR_LIST, 0, AddressList(3, {})), RCC_SUCCESS);
   EXPECT_EQ(admin.request(CMD_GET_ADDR_LIST, 0, ListType(3))->getFieldAsUInt32(VID_NUM_RECORDS), 0u);
   EXPECT_FALSE(IsAddressInTopologyExcludedSubnet(0, Address(L"10.70.0.7")));
}

TEST_F(TopologyRequestTest, AStoredSubnetMaskReadsAsBitsOrDottedAndIsClamped)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   ASSERT_TRUE(DBQuery(hdb, L"INSERT INTO address_lists (list_type,community_id,zone_uin,proxy_id,addr_type,addr1,addr2,comments) VALUES "
                            L"(2,0,0,0,0,'10.80.0.0','255.255.255.0',''),(2,0,0,0,0,'10.81.0.0','24',''),"
                            L"(2,0,0,0,0,'10.82.0.0','40','')"));
   DBConnectionPoolReleaseConnection(hdb);
   LoggedInClient &admin = connectAs(0);
   std::unique_ptr<OVCPMessage> reply = admin.request(CMD_GET_ADDR_LIST, 0, ListType(2));
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(ListEntries(*reply), (std::vector<std::wstring>{L"10.80.0.0/24@0 ", L"10.81.0.0/24@0 ", L"10.82.0.0/32@0 "}));
}

TEST_F(TopologyRequestTest, OnlyTheDiscoveryPollerIsReset)
{
   LoggedInClient &admin = connectAs(NewUser(L"admin"), SYSTEM_ACCESS_SERVER_CONFIG);
   LoggedInClient &other = connectAs(NewUser(L"other"));
   // The inner filler copies the id, as the outer parameter is gone by the time the request is
   // filled. Id 1 is the component that is accepted, and the user without the right is refused
   // even for that one.
   auto component = [](uint32_t id) { return [id](OVCPMessage &msg) { msg.setField(VID_COMPONENT_ID, id); }; };
   EXPECT_EQ(other.rcc(CMD_RESET_COMPONENT, 0, component(1)), RCC_ACCESS_DENIED);
   EXPECT_EQ(admin.rcc(CMD_RESET_COMPONENT, 0, component(2)), RCC_INVALID_ARGUMENT);
   EXPECT_EQ(admin.rcc(CMD_RESET_COMPONENT, 0, component(1)), RCC_SUCCESS);
}

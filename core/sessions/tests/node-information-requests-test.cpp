// What a client reads of one node or object over a real connection: each
// handler's object classes, read check and audited refusals, the replies
// of nodes that hold no data, paths traced along a routing table, a
// subnet's address map, effective rights and the status explanation.
#include "audit-recorder.h"
#include "object-session-fixture.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-topology-paths.h>
#include <ovsrv-routing-table.h>

#include <jansson.h>

namespace
{
// Returns a closure that holds both ids by value, so it stays valid after this call has ended and
// can be run later on the message being built. The two ends travel in fields of their own, which
// is why the path requests below pass 0 as their object id.
std::function<void(OVCPMessage &)> Path(uint32_t from, uint32_t to)
{
   return [from, to](OVCPMessage &msg)
   {
      msg.setField(VID_SOURCE_OBJECT_ID, from);
      msg.setField(VID_TARGET_OBJECT_ID, to);
   };
}

// The user asked about is separate from the user who is logged in, so a test can let one client
// ask for its own rights or for those of another.
std::function<void(OVCPMessage &)> ForUser(uint32_t userId)
{
   return [userId](OVCPMessage &msg) { msg.setField(VID_USER_ID, userId); };
}
} // namespace

// Holds one object for each kind of answer: a node, an interface and a container that the reader
// may read, and a second node that the reader may not. The nodes get neither a routing table nor
// any other data here, so a test that needs some has to add it itself.
class NodeInformationRequestTest : public ObjectSessionTest
{
 protected:
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      node = Insert(std::make_shared<Node>(L"node", Address(L"10.40.0.3"), 0));
      other = Insert(std::make_shared<Node>(L"other", Address(L"10.40.0.4"), 0));
      // The interface is built with the id of the node, so the node has to be created first.
      iface = Insert(std::make_shared<Interface>(L"port-1", node->getId(), 0));
      container = Insert(std::make_shared<Container>(L"container"));
      readerId = NewUser(L"reader");
      // The second node is left out on purpose: the refusals expected below rest on the reader
      // having no right on it. The list type is spelled out because the three pointers have
      // different types and a bare braced list could not be deduced.
      for (const std::shared_ptr<NetObj> &object : std::initializer_list<std::shared_ptr<NetObj>>{node, iface, container})
         object->setUserAccess(readerId, OBJECT_ACCESS_READ);
   }

   std::shared_ptr<Node> node, other;
   std::shared_ptr<Interface> iface;
   std::shared_ptr<Container> container;
   // Zero is also the id with which the subnet test connects its administrator, so a test must not
   // use this field before SetUp has filled it.
   uint32_t readerId = 0;
};

TEST_F(NodeInformationRequestTest, EachHandlerFindsItsClassAndAnswersForNodesWithoutData)
{
   LoggedInClient &reader = connectAs(readerId);
   AuditRecorder audit;
   // The class and no-data rows use objects the reader can read, so a denial cannot hide the code
   // under test. The last three rows turn this round: the object fits the request and only the
   // right is lacking. The code for a wrong class depends on the handler: the same interface gives
   // RCC_INCOMPATIBLE_OPERATION for VLANs but RCC_INVALID_OBJECT_ID for wireless stations.
   const std::initializer_list<ObjectRequestCase> cases = {
       {CMD_GET_VLANS, iface->getId(), RCC_INCOMPATIBLE_OPERATION},
       {CMD_GET_VLANS, node->getId(), RCC_RESOURCE_NOT_AVAILABLE},
       {CMD_GET_NODE_COMPONENTS, container->getId(), RCC_INVALID_OBJECT_ID},
       {CMD_GET_NODE_COMPONENTS, node->getId(), RCC_NO_COMPONENTS},
       {CMD_GET_DEVICE_VIEW, node->getId(), RCC_NO_DEVICE_VIEW},
       {CMD_GET_NODE_SOFTWARE, node->getId(), RCC_NO_SOFTWARE_PACKAGE_DATA},
       {CMD_GET_NODE_HARDWARE, node->getId(), RCC_NO_HARDWARE_DATA},
       {CMD_GET_WIRELESS_STATIONS, node->getId(), RCC_INCOMPATIBLE_OPERATION},
       {CMD_GET_WIRELESS_STATIONS, iface->getId(), RCC_INVALID_OBJECT_ID},
       {CMD_GET_SUBNET_ADDRESS_MAP, node->getId(), RCC_INVALID_OBJECT_ID},
       {CMD_GET_USER_SESSIONS, node->getId(), RCC_NO_CONNECTION_TO_AGENT},
       {CMD_GET_STATUS_EXPLANATION, container->getId(), RCC_SUCCESS},
       {CMD_GET_VLANS, other->getId(), RCC_ACCESS_DENIED},
       {CMD_GET_NODE_COMPONENTS, other->getId(), RCC_ACCESS_DENIED},
       {CMD_GET_STATUS_EXPLANATION, other->getId(), RCC_ACCESS_DENIED},
   };
   ExpectResults(reader, cases);
   // Three VLAN requests were sent: one to a wrong class, one to a node without VLANs and one
   // without the right. None of them may leave the entry of a successful read; the third must
   // leave the refusal checked next.
   EXPECT_FALSE(audit.contains(L"VLAN information read")) << "nothing was read";
   EXPECT_TRUE(audit.contains(L"Access denied on reading VLAN information")) << audit.dump();
}

TEST_F(NodeInformationRequestTest, RefusalsAreAuditedWhereTheHandlerNamesOne)
{
   LoggedInClient &reader = connectAs(readerId);
   AuditRecorder audit;
   EXPECT_EQ(reader.rcc(CMD_GET_WIN_PERF_OBJECTS, other->getId()), RCC_ACCESS_DENIED);
   EXPECT_EQ(reader.rcc(CMD_GET_USER_SESSIONS, other->getId()), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied on reading list of Windows performance counters")) << audit.dump();
   EXPECT_TRUE(audit.contains(L"Access denied on reading user session list")) << audit.dump();

   // The whole reply is fetched because the point is the absence of a field, which a bare result
   // code could not show.
   std::unique_ptr<OVCPMessage> reply = reader.request(CMD_GET_WIN_PERF_OBJECTS, node->getId());
   ASSERT_NE(reply, nullptr);
   EXPECT_FALSE(reply->isFieldExist(VID_RCC)) << "the performance objects are answered without a code";
   EXPECT_EQ(reply->getFieldAsUInt32(VID_NUM_OBJECTS), 0u);
}

TEST_F(NodeInformationRequestTest, PathsNeedTwoReadableNodesAndFollowTheRoutingTable)
{
   // This test makes the second node readable, so a further node without any rights takes over the
   // part of the refused one.
   other->setUserAccess(readerId, OBJECT_ACCESS_READ);
   auto hidden = Insert(std::make_shared<Node>(L"hidden", Address(L"10.40.0.9"), 0));
   auto routes = std::make_shared<RoutingTable>(1);
   routes->add(ROUTE{Address(L"10.40.0.0", 24), Address(L"10.40.0.4"), 2, 4, 1, 2});
   // Only this node gets a table. The other one has none, and the empty way back at the end of the
   // test depends on that.
   node->setCachedRoutingTable(routes);
   LoggedInClient &reader = connectAs(readerId);

   struct Case
   {
      uint16_t code;
      uint32_t from, to;
      uint32_t rcc;
   };
   // The source is the same readable node in each row, so the target alone decides the code. A
   // target that exists but is hidden gives a denial, while an unknown id gives
   // RCC_INVALID_OBJECT_ID.
   const Case cases[] = {
       {CMD_GET_NETWORK_PATH, node->getId(), iface->getId(), RCC_INCOMPATIBLE_OPERATION},
       {CMD_GET_NETWORK_PATH, node->getId(), hidden->getId(), RCC_ACCESS_DENIED},
       {CMD_GET_NETWORK_PATH, node->getId(), 999999, RCC_INVALID_OBJECT_ID},
       {CMD_GET_L2_NETWORK_PATH, node->getId(), other->getId(), RCC_SUCCESS},
       {CMD_GET_L2_NETWORK_PATH, node->getId(), hidden->getId(), RCC_ACCESS_DENIED},
   };
   for (const Case &c : cases)
      EXPECT_EQ(reader.rcc(c.code, 0, Path(c.from, c.to)), c.rcc) << "code " << c.code << " from " << c.from << " to " << c.to;

   std::unique_ptr<OVCPMessage> reply = reader.request(CMD_GET_NETWORK_PATH, 0, Path(node->getId(), other->getId()));
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   // One step makes two hops, because the destination has an entry of its own after the node where
   // the path starts.
   EXPECT_EQ(reply->getFieldAsInt16(VID_HOP_COUNT), 2);
   EXPECT_EQ(reply->getFieldAsInt16(VID_IS_COMPLETE), 1);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_LIST_BASE_4), node->getId());
   EXPECT_EQ(reply->getFieldAsInetAddress(VID_LIST_BASE_4 + 1), Address(L"10.40.0.4"));
   EXPECT_EQ(reply->getFieldAsUInt32(VID_LIST_BASE_4 + 2), 2u);
   // Entries lie ten fields apart: the first starts at VID_LIST_BASE_4, the second at plus 10.
   // Plus 13 is therefore the field at offset 3 of the second entry, which marks it as the
   // destination.
   EXPECT_EQ(reply->getFieldAsUInt32(VID_LIST_BASE_4 + 10), other->getId());
   EXPECT_EQ(reply->getFieldAsInt16(VID_LIST_BASE_4 + 13), NETWORK_PATH_HOP_DESTINATION);

   // The way back has no route: an empty, incomplete path.
   reply = reader.request(CMD_GET_NETWORK_PATH, 0, Path(other->getId(), node->getId()));
   ASSERT_NE(reply, nullptr);
   // A path that cannot be traced is still a successful request. A client has to look at
   // VID_IS_COMPLETE, not at the result code, to learn whether the target was reached.
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(reply->getFieldAsInt16(VID_HOP_COUNT), 0);
   EXPECT_EQ(reply->getFieldAsInt16(VID_IS_COMPLETE), 0);
}

TEST_F(NodeInformationRequestTest, ASubnetsAddressMapNamesTheNodeOfEachAddress)
{
   auto subnet = Insert(std::make_shared<Subnet>(L"net", Address(L"10.40.0.0", 29), 0));
   // A /8 spans 2^24 = 16777216 addresses, far above the limit of 65536.
   auto wide = Insert(std::make_shared<Subnet>(L"wide", Address(L"10.0.0.0", 8), 0));
   LoggedInClient &admin = connectAs(0);

   std::unique_ptr<OVCPMessage> reply = admin.request(CMD_GET_SUBNET_ADDRESS_MAP, subnet->getId());
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t map[8] = {};
   // The length is asserted before the content, since the array starts zeroed and entries that
   // were not filled would look like addresses without a node.
   ASSERT_EQ(reply->getFieldAsInt32Array(VID_ADDRESS_MAP, 8, map), 8u);
   // The nodes at .3 and .4 appear at indexes 3 and 4. The first and last address carry
   // 0xFFFFFFFF, and 0 stands for an address that no node holds.
   const uint32_t expected[8] = {0xFFFFFFFF, 0, 0, node->getId(), other->getId(), 0, 0, 0xFFFFFFFF};
   EXPECT_TRUE(std::equal(std::begin(map), std::end(map), std::begin(expected)));
   EXPECT_EQ(admin.rcc(CMD_GET_SUBNET_ADDRESS_MAP, wide->getId()), RCC_INTERNAL_ERROR) << "more than 65536 addresses have no map";
}

TEST_F(NodeInformationRequestTest, OwnRightsAreAlwaysReadOthersNeedTheAccessListRight)
{
   uint32_t strangerId = NewUser(L"stranger");
   uint32_t ownerId = NewUser(L"owner");
   // The right to read access lists is given on this node only, so the same user can be tried on
   // an object with it and on one without it.
   other->setUserAccess(ownerId, OBJECT_ACCESS_READ | OBJECT_ACCESS_ACL);
   LoggedInClient &stranger = connectAs(strangerId);
   LoggedInClient &owner = connectAs(ownerId);

   // The stranger has no right on the node, not even to read it, and still gets an answer about
   // itself: success with a rights value of 0, not a denial.
   std::unique_ptr<OVCPMessage> own = stranger.request(CMD_GET_EFFECTIVE_RIGHTS, other->getId(), ForUser(strangerId));
   ASSERT_NE(own, nullptr);
   EXPECT_EQ(own->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(own->getFieldAsUInt64(VID_EFFECTIVE_RIGHTS), 0u);
   EXPECT_EQ(stranger.rcc(CMD_GET_EFFECTIVE_RIGHTS, other->getId(), ForUser(ownerId)), RCC_ACCESS_DENIED);
   std::unique_ptr<OVCPMessage> others = owner.request(CMD_GET_EFFECTIVE_RIGHTS, node->getId(), ForUser(readerId));
   EXPECT_EQ(others->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED) << "the owner holds the right on the other node only";
   others = owner.request(CMD_GET_EFFECTIVE_RIGHTS, other->getId(), ForUser(ownerId));
   EXPECT_EQ(others->getFieldAsUInt64(VID_EFFECTIVE_RIGHTS), OBJECT_ACCESS_READ | OBJECT_ACCESS_ACL);
   // The user asks about itself here, which needs no right, so the code can only come from the
   // missing object.
   EXPECT_EQ(owner.rcc(CMD_GET_EFFECTIVE_RIGHTS, 999999, ForUser(ownerId)), RCC_INVALID_OBJECT_ID);
}

TEST_F(NodeInformationRequestTest, TheStatusExplanationIsIndentedJson)
{
   LoggedInClient &reader = connectAs(readerId);
   std::unique_ptr<OVCPMessage> reply = reader.request(CMD_GET_STATUS_EXPLANATION, node->getId());
   ASSERT_NE(reply, nullptr);
   char text[4096];
   reply->getFieldAsUtf8String(VID_VALUE, text, sizeof(text));
   json_error_t error;
   json_t *explanation = json_loads(text, 0, &error);
   ASSERT_NE(explanation, nullptr) << text;
   EXPECT_TRUE(json_is_object(explanation));
   json_decref(explanation);
   // Indentation is lost in parsing, so it is looked for in the raw text: a line break, two blanks
   // and the opening quote of a key. An explanation without members would fail here even though it
   // parses.
   EXPECT_NE(std::string(text).find("\n  \""), std::string::npos) << "two blanks of indentation: " << text;
}

// Network map, interface peer and node detail requests on sessions without
// a socket: a clone needs only read access, layer-2 peers become map links,
// a location update moves elements and routes links, peers are set and
// cleared only with modify access on each interface, and node details are
// read with the right checks.
#include "object-request-fixture.h"

#include <ovcore-classes-interface.h>
#include <ovcore-classes-networkmap.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-nodes-node.h>

#include <algorithm>

namespace
{
constexpr uint32_t LINK_BASE = 0x40000000;

class NetworkMapRequestTest : public ObjectRequestTest
{
 protected:
   std::shared_ptr<Node> node(const wchar_t *name) { return Insert(std::make_shared<Node>(name, InetAddress::LOOPBACK, 0)); }
   std::shared_ptr<NetworkMap> map(const wchar_t *name)
   {
      auto m = Insert(std::make_shared<NetworkMap>(MAP_TYPE_CUSTOM, IntegerArray<uint32_t>()));
      m->setName(name);
      return m;
   }
   static std::function<void(OVCPMessage &)> Field(uint32_t fieldId, uint32_t value)
   {
      return [fieldId, value](OVCPMessage &msg) { msg.setField(fieldId, value); };
   }
   static bool Audited(const RecordingClientSession &s, const std::wstring &text, bool success)
   {
      for (const RecordedAuditRecord &r : s.audit())
         if ((r.text == text) && (r.success == success))
            return true;
      return false;
   }
   static std::vector<std::shared_ptr<NetworkMap>> MapsUnder(const NetObj &parent)
   {
      std::vector<std::shared_ptr<NetworkMap>> maps;
      std::unique_ptr<SharedObjectArray<NetObj>> children(parent.getChildren(OBJECT_NETWORKMAP));
      for (int i = 0; i < children->size(); i++)
         maps.push_back(std::static_pointer_cast<NetworkMap>(children->getShared(i)));
      return maps;
   }
   static const NetworkMapObject &ElementOf(const NetworkMapContent &content, uint32_t id)
   {
      auto found = std::find_if(content.elements.begin(), content.elements.end(),
                                [id](const std::unique_ptr<NetworkMapElement> &e) { return e->getId() == id; });
      return dynamic_cast<const NetworkMapObject &>(**found);
   }
};
} // namespace

TEST_F(NetworkMapRequestTest, ACloneNeedsOnlyReadAccessAndCopiesTheContentUnderTheSourcesParent)
{
   auto group = Insert(std::make_shared<NetworkMapGroup>(L"maps"));
   auto source = map(L"source");
   NetObj::linkObjects(group, source);
   auto router = node(L"router");
   uint32_t element = source->addObjectElement(router->getId());
   auto reader = userSession();
   source->setUserAccess(reader->getUserId(), OBJECT_ACCESS_READ);
   auto stranger = userSession();

   auto clone = [&](RecordingClientSession &s, uint32_t mapId)
   {
      return result(s, CMD_CLONE_NETWORK_MAP,
                    [mapId](OVCPMessage &msg)
                    {
                       msg.setField(VID_MAP_ID, mapId);
                       msg.setField(VID_NAME, L"copy of \"source\"");
                       msg.setField(VID_ALIAS, L"the copy");
                    });
   };
   EXPECT_EQ(clone(*stranger, source->getId()), RCC_ACCESS_DENIED);
   EXPECT_TRUE(Audited(*stranger, L"Access denied on clone network map", false));
   EXPECT_EQ(clone(*reader, router->getId()), RCC_INVALID_OBJECT_ID) << "a node is no map";
   ASSERT_EQ(MapsUnder(*group).size(), 1u);

   ASSERT_EQ(clone(*reader, source->getId()), RCC_SUCCESS);
   EXPECT_TRUE(Audited(*reader, L"Network map cloned successfully", true));
   std::vector<std::shared_ptr<NetworkMap>> maps = MapsUnder(*group);
   ASSERT_EQ(maps.size(), 2u);
   std::shared_ptr<NetworkMap> copy = (maps[0] == source) ? maps[1] : maps[0];
   EXPECT_STREQ(copy->getName(), L"copy of \"source\"");
   EXPECT_STREQ(copy->getAlias().cstr(), L"the copy");
   EXPECT_NE(copy->getId(), source->getId());
   EXPECT_FALSE(copy->isUnpublished());
   NetworkMapContent content = copy->getContent();
   ASSERT_EQ(content.elements.size(), 1u);
   EXPECT_EQ(ElementOf(content, element).getObjectId(), router->getId());
}

TEST_F(NetworkMapRequestTest, PeeredNodesOnTheMapAreLinkedAndALocationUpdateMovesElementsAndRoutesLinks)
{
   auto left = node(L"left");
   auto right = node(L"right");
   auto offMap = node(L"off-map");
   auto eth0 = interfaceOf(left, L"eth0");
   auto eth1 = interfaceOf(right, L"eth1");
   auto eth2 = interfaceOf(right, L"eth2");
   auto eth3 = interfaceOf(offMap, L"eth3");
   ASSERT_TRUE(Interface::setPeerInterface(eth0, eth1));
   ASSERT_TRUE(Interface::setPeerInterface(eth2, eth3));
   auto m = map(L"campus");
   uint32_t leftElement = m->addObjectElement(left->getId());
   uint32_t rightElement = m->addObjectElement(right->getId());
   auto viewer = userSession();
   m->setUserAccess(viewer->getUserId(), OBJECT_ACCESS_READ);
   auto editor = userSession();
   m->setUserAccess(editor->getUserId(), OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);

   auto connect = [&](RecordingClientSession &s)
   {
      return result(s, CMD_AUTO_CONNECT_NETWORK_MAP_NODES,
                    [&](OVCPMessage &msg)
                    {
                       msg.setField(VID_MAP_ID, m->getId());
                       uint32_t ids[] = {left->getId(), right->getId(), offMap->getId()};
                       msg.setFieldFromInt32Array(VID_NODE_LIST, 3, ids);
                    });
   };
   EXPECT_EQ(connect(*viewer), RCC_ACCESS_DENIED);
   EXPECT_TRUE(Audited(*viewer, L"Access denied on auto-connecting network map nodes", false));
   ASSERT_EQ(connect(*editor), RCC_SUCCESS);
   ASSERT_EQ(connect(*editor), RCC_SUCCESS) << "a second run finds the same link";
   EXPECT_TRUE(Audited(*editor, L"Network map nodes auto-connected successfully", true));
   std::vector<NetworkMapLink> links = m->getContent().links;
   ASSERT_EQ(links.size(), 1u) << "only the nodes with elements are linked, once";
   EXPECT_EQ(links[0].element1, leftElement);
   EXPECT_EQ(links[0].interface1, eth0->getId());
   EXPECT_EQ(links[0].element2, rightElement);
   EXPECT_EQ(links[0].interface2, eth1->getId());
   EXPECT_EQ(links[0].flags, static_cast<uint32_t>(MAP_LINK_AUTO_GENERATED));

   auto move = [&](RecordingClientSession &s)
   {
      return result(s, CMD_UPDATE_NETWORK_MAP_ELEMENT_LOCATION,
                    [&](OVCPMessage &msg)
                    {
                       msg.setField(VID_MAP_ID, m->getId());
                       msg.setField(VID_NUM_ELEMENTS, 3u);
                       msg.setField(VID_LIST_BASE, leftElement);
                       msg.setField(VID_LIST_BASE + 1, static_cast<int16_t>(MAP_ELEMENT_OBJECT));
                       msg.setField(VID_LIST_BASE + 2, 10);
                       msg.setField(VID_LIST_BASE + 3, 20);
                       msg.setField(VID_LIST_BASE + 11, 30);
                       msg.setField(VID_LIST_BASE + 12, 40);
                       // Sent as a decoration: the object element takes the position only.
                       msg.setField(VID_LIST_BASE + 100, rightElement);
                       msg.setField(VID_LIST_BASE + 101, static_cast<int16_t>(MAP_ELEMENT_DECORATION));
                       msg.setField(VID_LIST_BASE + 102, 50);
                       msg.setField(VID_LIST_BASE + 103, 60);
                       msg.setField(VID_LIST_BASE + 113, 1);
                       msg.setField(VID_LIST_BASE + 114, 1);
                       msg.setField(VID_LIST_BASE + 200, 9999u);
                       msg.setField(VID_NUM_LINKS, 1u);
                       msg.setField(LINK_BASE, links[0].id);
                       msg.setField(LINK_BASE + 11, L"{\"routing\":2}");
                    });
   };
   EXPECT_EQ(move(*viewer), RCC_ACCESS_DENIED);
   EXPECT_TRUE(
       Audited(*viewer, L"Access denied on \"campus\" [" + std::to_wstring(m->getId()) + L"] network map object location update", false));
   EXPECT_EQ(ElementOf(m->getContent(), leftElement).getPosX(), 0);

   ASSERT_EQ(move(*editor), RCC_SUCCESS);
   NetworkMapContent content = m->getContent();
   ASSERT_EQ(content.elements.size(), 2u);
   const NetworkMapObject &moved = ElementOf(content, leftElement);
   EXPECT_EQ(moved.getPosX(), 10);
   EXPECT_EQ(moved.getPosY(), 20);
   EXPECT_EQ(moved.getWidth(), 30u);
   EXPECT_EQ(moved.getHeight(), 40u);
   const NetworkMapObject &other = ElementOf(content, rightElement);
   EXPECT_EQ(other.getPosX(), 50);
   EXPECT_EQ(other.getPosY(), 60);
   EXPECT_EQ(other.getWidth(), 100u);
   EXPECT_EQ(other.getHeight(), 100u);
   EXPECT_STREQ(content.links[0].config.cstr(), L"{\"routing\":2}");
   EXPECT_EQ(content.links[0].interface1, eth0->getId()) << "a location update leaves the link's ends";
   std::vector<RecordedAuditRecord> audit = editor->audit();
   ASSERT_FALSE(audit.empty());
   EXPECT_EQ(audit.back().text, L"Object campus modified from client");
   EXPECT_TRUE(audit.back().hasValues);
}

TEST_F(NetworkMapRequestTest, PeersAreSetAndClearedOnlyWithModifyAccessOnEachInterface)
{
   auto left = node(L"left");
   auto right = node(L"right");
   auto eth0 = interfaceOf(left, L"eth0");
   auto eth1 = interfaceOf(right, L"eth1");
   auto eth2 = interfaceOf(right, L"eth2");
   auto operatorSession = userSession();
   uint32_t user = operatorSession->getUserId();
   eth0->setUserAccess(user, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   eth1->setUserAccess(user, OBJECT_ACCESS_READ);
   eth2->setUserAccess(user, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);

   auto pair = [](uint32_t local, uint32_t peer)
   {
      return [local, peer](OVCPMessage &msg)
      {
         msg.setField(VID_LOCAL_INTERFACE_ID, local);
         msg.setField(VID_PEER_INTERFACE_ID, peer);
      };
   };
   EXPECT_EQ(result(*operatorSession, CMD_UPDATE_PEER_INTERFACE, pair(eth0->getId(), eth1->getId())), RCC_ACCESS_DENIED);
   EXPECT_TRUE(Audited(*operatorSession, L"Access denied on setting peer interface", false));
   EXPECT_EQ(eth0->getPeerInterfaceId(), 0u) << "nothing changes without the right on the peer";
   EXPECT_EQ(result(*operatorSession, CMD_UPDATE_PEER_INTERFACE, pair(eth0->getId(), eth0->getId())), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(result(*operatorSession, CMD_UPDATE_PEER_INTERFACE, pair(eth0->getId(), right->getId())), RCC_INVALID_OBJECT_ID);

   ASSERT_EQ(result(*operatorSession, CMD_UPDATE_PEER_INTERFACE, pair(eth0->getId(), eth2->getId())), RCC_SUCCESS);
   EXPECT_EQ(eth0->getPeerInterfaceId(), eth2->getId());
   EXPECT_EQ(eth2->getPeerInterfaceId(), eth0->getId());
   EXPECT_TRUE(Audited(*operatorSession, L"Peer interface set to eth2 [" + std::to_wstring(eth2->getId()) + L"]", true));
   EXPECT_TRUE(Audited(*operatorSession, L"Peer interface set to eth0 [" + std::to_wstring(eth0->getId()) + L"]", true));

   EXPECT_EQ(result(*operatorSession, CMD_CLEAR_PEER_INTERFACE, Field(VID_INTERFACE_ID, eth1->getId())), RCC_ACCESS_DENIED);
   EXPECT_TRUE(Audited(*operatorSession, L"Access denied on clearing interface peer", false));
   ASSERT_EQ(result(*operatorSession, CMD_CLEAR_PEER_INTERFACE, Field(VID_INTERFACE_ID, eth2->getId())), RCC_SUCCESS);
   EXPECT_EQ(eth2->getPeerInterfaceId(), 0u);
   EXPECT_EQ(eth0->getPeerInterfaceId(), 0u) << "the peer is cleared with it";
   EXPECT_EQ(result(*operatorSession, CMD_CLEAR_PEER_INTERFACE, Field(VID_INTERFACE_ID, eth2->getId())), RCC_SUCCESS)
       << "an interface without a peer is cleared too";
   std::vector<RecordedAuditRecord> audit = operatorSession->audit();
   EXPECT_EQ(std::count_if(audit.begin(), audit.end(),
                           [](const RecordedAuditRecord &r) { return r.text == L"Interface peer information cleared"; }),
             2);
}

TEST_F(NetworkMapRequestTest, NodeDetailsAreReadWithTheirChecks)
{
   auto router = node(L"router");
   auto eth0 = interfaceOf(router, L"eth0");
   auto eth1 = interfaceOf(router, L"eth1");
   auto addItem = [&](const wchar_t *tag, uint32_t relatedObject, const wchar_t *unit)
   {
      uint32_t id = CreateUniqueId(IDG_ITEM);
      auto item = new DCItem(id, tag, DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr,
                             router, nullptr, tag);
      item->setRelatedObject(relatedObject);
      item->setUnitName(unit);
      EXPECT_TRUE(router->addDCObject(item, false, false));
      return id;
   };
   addItem(L"iface.inbound.bits", eth1->getId(), L"b/s");
   uint32_t inbound = addItem(L"iface.inbound.bytes", eth0->getId(), L"B/s");
   uint32_t outboundUtil = addItem(L"iface.outbound.util", eth0->getId(), L"%");

   std::shared_ptr<OVCPMessage> traffic = request(CMD_GET_INTERFACE_TRAFFIC_DCIS, 0, Field(VID_INTERFACE_ID, eth0->getId()));
   ASSERT_EQ(traffic->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t ids[4] = {};
   ASSERT_EQ(traffic->getFieldAsInt32Array(VID_TRAFFIC_DCI_IDS, 4, ids), 4u);
   EXPECT_EQ(ids[0], inbound);
   EXPECT_EQ(ids[1], 0u) << "an item of another interface does not count";
   EXPECT_EQ(ids[2], 0u);
   EXPECT_EQ(ids[3], outboundUtil);
   EXPECT_EQ(FieldText(*traffic, 0x10000000), L"B/s");
   EXPECT_EQ(FieldText(*traffic, 0x10000001), L"");
   EXPECT_EQ(FieldText(*traffic, 0x10000003), L"%");

   // The interface alone is not enough: its node must be readable too, by
   // delegation at least.
   auto viewer = userSession();
   eth0->setUserAccess(viewer->getUserId(), OBJECT_ACCESS_READ);
   EXPECT_EQ(result(*viewer, CMD_GET_INTERFACE_TRAFFIC_DCIS, Field(VID_INTERFACE_ID, eth0->getId())), RCC_ACCESS_DENIED);
   router->setUserAccess(viewer->getUserId(), OBJECT_ACCESS_DELEGATED_READ);
   EXPECT_EQ(result(*viewer, CMD_GET_INTERFACE_TRAFFIC_DCIS, Field(VID_INTERFACE_ID, eth0->getId())), RCC_SUCCESS);

   struct Case
   {
      const char *what;
      RecordingClientSession *s;
      uint16_t code;
      std::function<void(OVCPMessage &)> fill;
      uint32_t rcc;
   };
   auto stranger = userSession();
   const Case cases[] = {
       {"OSPF of a node without OSPF", &session, CMD_GET_OSPF_DATA, Field(VID_NODE_ID, router->getId()), RCC_INCOMPATIBLE_OPERATION},
       {"OSPF of an interface", &session, CMD_GET_OSPF_DATA, Field(VID_NODE_ID, eth0->getId()), RCC_INVALID_OBJECT_ID},
       {"OSPF without read access", stranger.get(), CMD_GET_OSPF_DATA, Field(VID_NODE_ID, router->getId()), RCC_ACCESS_DENIED},
       {"SM-CLP of a node", &session, CMD_GET_SMCLP_PROPERTIES, Field(VID_OBJECT_ID, router->getId()), RCC_SUCCESS},
       {"SM-CLP of an interface", &session, CMD_GET_SMCLP_PROPERTIES, Field(VID_OBJECT_ID, eth0->getId()), RCC_INCOMPATIBLE_OPERATION},
       {"SM-CLP of nothing", &session, CMD_GET_SMCLP_PROPERTIES, Field(VID_OBJECT_ID, 999999), RCC_INVALID_OBJECT_ID},
       {"traffic of a node", &session, CMD_GET_INTERFACE_TRAFFIC_DCIS, Field(VID_INTERFACE_ID, router->getId()), RCC_INVALID_OBJECT_ID},
   };
   for (const Case &c : cases)
      EXPECT_EQ(result(*c.s, c.code, c.fill), c.rcc) << c.what;
   EXPECT_TRUE(Audited(*stranger, L"Access denied on reading OSPF information", false));

   router->setCapabilities(router->getCapabilities() | NC_IS_OSPF);
   std::shared_ptr<OVCPMessage> ospf = request(CMD_GET_OSPF_DATA, 0, Field(VID_NODE_ID, router->getId()));
   EXPECT_EQ(ospf->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_TRUE(ospf->isFieldExist(VID_OSPF_AREA_COUNT));
}

TEST_F(NetworkMapRequestTest, MibCompilationNeedsTheServerFilesRightAndAnswersAtOnceWhenTheCompilerCannotStart)
{
   auto stranger = userSession();
   EXPECT_EQ(result(*stranger, CMD_COMPILE_MIBS, nullptr), RCC_ACCESS_DENIED);
   EXPECT_TRUE(Audited(*stranger, L"Access denied on compiling MIB files", false));

   setenv("ORVANE_BINDIR", "/nonexistent-orvane-bin", 1);
   EXPECT_EQ(result(CMD_COMPILE_MIBS, nullptr), RCC_INTERNAL_ERROR);
   unsetenv("ORVANE_BINDIR");
   EXPECT_FALSE(Audited(session, L"MIB compilation started", true));
}

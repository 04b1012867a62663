// The layer-2 map from a seed over the stored neighbour lists: switches to
// the depth, end nodes only when asked, access points always, a neighbour
// reached twice added once, a node without a list ending the walk,
// wireless clients of an access point node and cables when layer 1 is
// asked for; the node's own wrapper.
#include "l2-world.h"

#include <ovcore-business-physical-links.h>
#include <ovcore-business-rack.h>
#include <ovcore-nodes-l2-topology.h>
#include <ovcore-topology-map-objects.h>

#include <ovcp.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
class L2Topology : public L2World
{
 protected:
   // s1 - s2 - s3 in a line, s1 and s3 also joined (a loop), h behind s1,
   // the access point object ap on s2, s4 behind s3 with no list of its own.
   void SetUp() override
   {
      L2World::SetUp();
      s1 = node(L"s1", NC_IS_BRIDGE);
      s2 = node(L"s2", NC_IS_BRIDGE);
      s3 = node(L"s3", NC_IS_BRIDGE);
      s4 = node(L"s4", NC_IS_BRIDGE);
      h = node(L"h", 0);
      for (const auto &sw : {s1, s2, s3, s4})
         for (uint32_t ifIndex = 1; ifIndex <= 4; ifIndex++)
            port(sw, ifIndex, Mac(static_cast<uint8_t>(sw->getId()), 0, static_cast<uint8_t>(ifIndex)));
      port(h, 1, Mac(9, 9, 9));
      ap = Insert(std::make_shared<AccessPoint>(L"ap", 0, Mac(8, 8, 8)));
      neighbors(s1, {relation(1, s2, 1), relation(2, s3, 2), relation(3, h, 1)});
      neighbors(s2, {relation(1, s1, 1), relation(2, s3, 1), relation(3, ap, 1)});
      neighbors(s3, {relation(1, s2, 2), relation(2, s1, 2), relation(3, s4, 1)});
      neighbors(h, {relation(1, s1, 3)});
   }

   std::set<uint32_t> build(int depth, bool includeEndNodes)
   {
      topology.clear();
      BuildL2Topology(&topology, s1.get(), nullptr, depth, includeEndNodes, false, false);
      std::set<uint32_t> ids;
      for (int i = 0; i < topology.getObjects().size(); i++)
         ids.insert(topology.getObjects().get(i));
      return ids;
   }

   std::shared_ptr<Node> s1, s2, s3, s4, h;
   std::shared_ptr<AccessPoint> ap;
   NetworkMapObjectList topology;
};

TEST_F(L2Topology, TheDepthBoundsTheWalk)
{
   EXPECT_EQ(build(0, false), (std::set<uint32_t>{s1->getId()}));
   EXPECT_EQ(build(1, false), (std::set<uint32_t>{s1->getId(), s2->getId(), s3->getId()}));
   // The walk goes depth first: s3 joins through s2 with no depth left and
   // is not opened again from s1, so s4 waits for one more hop.
   EXPECT_EQ(build(2, false), (std::set<uint32_t>{s1->getId(), s2->getId(), s3->getId(), ap->getId()}));
   EXPECT_EQ(build(3, false), (std::set<uint32_t>{s1->getId(), s2->getId(), s3->getId(), s4->getId(), ap->getId()}));
}

TEST_F(L2Topology, EndNodesComeOnlyWhenAsked)
{
   EXPECT_EQ(build(5, false).count(h->getId()), 0u);
   EXPECT_EQ(build(5, true).count(h->getId()), 1u);
}

TEST_F(L2Topology, EachLinkJoinsTheInterfacesAtBothEndsOnce)
{
   build(5, false);
   const ObjLink *link = topology.getLink(s1->getId(), s3->getId(), LINK_TYPE_NORMAL);
   ASSERT_NE(link, nullptr) << "the loop's second path is still linked";
   std::set<uint32_t> interfaces = {link->interface1, link->interface2};
   EXPECT_EQ(interfaces, (std::set<uint32_t>{s1->findInterfaceByIndex(2)->getId(), s3->findInterfaceByIndex(2)->getId()}));

   link = topology.getLink(s2->getId(), ap->getId(), LINK_TYPE_NORMAL);
   ASSERT_NE(link, nullptr);
   EXPECT_EQ(link->interface1, s2->findInterfaceByIndex(3)->getId());
   EXPECT_EQ(link->interface2, 0u);

   EXPECT_EQ(topology.getLinks().size(), 5u) << "s1-s2, s1-s3, s2-s3, s2-ap and s3-s4, each once";
}

TEST_F(L2Topology, AWirelessClientJoinsItsAccessPointNode)
{
   auto apNode = node(L"ap-node", NC_IS_WIFI_AP | NC_IS_BRIDGE);
   auto radio = port(apNode, 7, Mac(6, 0, 7));
   auto laptop = node(L"laptop", 0);
   auto laptopPort = port(laptop, 1, Mac(6, 6, 6));
   station(apNode, Mac(6, 6, 6), 7, 0, laptop->getId());

   NetworkMapObjectList clients;
   BuildL2Topology(&clients, apNode.get(), nullptr, 0, false, false, true);
   const ObjLink *link = clients.getLink(apNode->getId(), laptop->getId(), LINK_TYPE_WIRELESS);
   ASSERT_NE(link, nullptr);
   EXPECT_EQ(link->interface1, radio->getId());
   EXPECT_EQ(link->interface2, laptopPort->getId());
   EXPECT_EQ(link->name, String(L"lab"));

   NetworkMapObjectList without;
   BuildL2Topology(&without, apNode.get(), nullptr, 0, false, false, false);
   EXPECT_FALSE(without.isObjectExist(laptop->getId()));
}

// A cable between two ends, each an interface or a rack's patch panel port
// (its front face, or its rear when the port number is negative), as a
// client makes it.
struct CableEnd
{
   uint32_t objectId;
   uint32_t patchPanelId = 0;
   int port = 0;
};

uint32_t Cable(const CableEnd &from, const CableEnd &to)
{
   OVCPMessage msg;
   msg.setField(0x40000000, static_cast<uint32_t>(0));
   uint32_t field = 0x40000002;
   for (const CableEnd *end : {&from, &to})
   {
      msg.setField(field, end->objectId);
      msg.setField(field + 1, end->patchPanelId);
      msg.setField(field + 2, static_cast<uint32_t>((end->port < 0) ? -end->port : end->port));
      msg.setField(field + 3, end->port >= 0);
      field += 4;
   }
   return UpdatePhysicalLinkFromMessage(msg, 0);
}

TEST_F(L2Topology, ACableJoinsTheMapOnlyWhenLayerOneIsAsked)
{
   auto s5 = node(L"s5", NC_IS_BRIDGE);
   auto s5Port = port(s5, 1, Mac(5, 5, 1));
   auto s6 = node(L"s6", NC_IS_BRIDGE);
   auto s6Port = port(s6, 1, Mac(6, 6, 1));
   auto rack = Insert(std::make_shared<Rack>(L"rack 2", 42, 0, 0));
   json_t *definition = json_pack("{s:i,s:i,s:i,s:s}", "type", 0, "position", 1, "orientation", 1, "name", "panel 1");
   json_t *element = nullptr;
   ASSERT_EQ(rack->createPassiveElementFromJson(definition, &element), RCC_SUCCESS);
   uint32_t panel = static_cast<uint32_t>(json_integer_value(json_object_get(element, "id")));
   json_decref(element);
   json_decref(definition);
   ASSERT_EQ(Cable({s1->findInterfaceByIndex(4)->getId()}, {rack->getId(), panel, 5}), RCC_SUCCESS);
   ASSERT_EQ(Cable({rack->getId(), panel, -5}, {s5Port->getId()}), RCC_SUCCESS);
   ASSERT_EQ(Cable({s4->findInterfaceByIndex(4)->getId()}, {s6Port->getId()}), RCC_SUCCESS);

   NetworkMapObjectList withCables;
   BuildL2Topology(&withCables, s1.get(), nullptr, 5, false, true, false);
   const ObjLink *link = withCables.getLink(s1->getId(), s5->getId(), LINK_TYPE_NORMAL);
   ASSERT_NE(link, nullptr) << "through the patch panel";
   EXPECT_EQ(link->interface1, s1->findInterfaceByIndex(4)->getId());
   EXPECT_EQ(link->interface2, s5Port->getId());
   EXPECT_EQ(link->name, String(L"rack 2/FRONT 1/1 (panel 1)/5"));
   EXPECT_FALSE(withCables.isObjectExist(s6->getId())) << "s4 has no neighbour list, so its cables are not followed either";

   EXPECT_EQ(build(5, false).count(s5->getId()), 0u);
   DeleteObjectPhysicalLinks(rack->getId());
   DeleteObjectPhysicalLinks(s4->findInterfaceByIndex(4)->getId());
}

TEST_F(L2Topology, TheNodeWrapperRefusesASwitchWithoutNeighbourList)
{
   s4->setCapabilities(NC_IS_BRIDGE | NC_IS_SNMP);
   EXPECT_EQ(s4->buildL2Topology(1, false, false, false, nullptr), nullptr);
   std::shared_ptr<NetworkMapObjectList> map = s1->buildL2Topology(1, false, false, false, nullptr);
   ASSERT_NE(map, nullptr);
   EXPECT_TRUE(map->isObjectExist(s2->getId()));
}
} // namespace

// Physical links: the rules a new cable meets, concurrent cables on one
// port, modify access on both ends, the listing with the ends the user may
// not read hidden, the walk through patch panels to the far node, a loop
// of panels, removal with an interface announced once, and the rows
// written in the background and loaded again. Runs on SQLite and on the
// PostgreSQL test server.
#include "plant-test-support.h"

#include <ovcore-business-physical-links.h>
#include <ovcore-business-rack.h>
#include <ovcore-objects-lookup.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A user whose access rights are checked. User id 0, the default of Cable(), is let through where
// this one is refused.
constexpr uint32_t USER_ID = 31;

// One end of a cable. An interface needs only its object id; a patch panel end adds the panel's
// id, the port and the face, with the rack as the object.
struct End
{
   uint32_t objectId;
   uint32_t panel = 0;
   uint32_t port = 0;
   bool front = true;
};

// The id is at 0x40000000 and the description at the next field. Each end then takes four fields,
// object, panel, port and front: the left from 0x40000002, the right from 0x40000006. The listings
// read back below use the same offsets.
OVCPMessage LinkMessage(uint32_t linkId, const End &left, const End &right, const wchar_t *description = L"")
{
   OVCPMessage msg;
   msg.setField(0x40000000, linkId);
   msg.setField(0x40000001, description);
   uint32_t field = 0x40000002;
   for (const End *end : {&left, &right})
   {
      msg.setField(field, end->objectId);
      msg.setField(field + 1, end->panel);
      msg.setField(field + 2, end->port);
      msg.setField(field + 3, end->front);
      field += 4;
   }
   return msg;
}

// Link id 0 asks for a new cable; any other id changes an existing one.
uint32_t Cable(const End &left, const End &right, uint32_t userId = 0)
{
   return UpdatePhysicalLinkFromMessage(LinkMessage(0, left, right), userId);
}

// Outside the fixture because the notifier lambda captures nothing, and atomic because the
// concurrent test makes links from several threads.
std::atomic<int> s_notifications{0};

// Gives each test a rack R with two patch panels of 24 ports, P1 and P2, whose ids are in
// panels[0] and panels[1]. Links are kept by the server and not by the fixture, so TearDown
// removes those of the rack and of each interface made.
class PhysicalLinkTest : public PlantTest
{
 protected:
   void SetUp() override
   {
      PlantTest::SetUp();
      ASSERT_TRUE(LoadPhysicalLinks()) << "starts from the empty table";
      s_notifications = 0;
      SetPhysicalLinksChangeNotifier([] { s_notifications++; });
      rack = Insert(std::make_shared<Rack>(L"R", 42, 600, 1000));
      json_t *element = nullptr;
      for (const char *name : {"P1", "P2"})
      {
         json_t *definition =
             Parse(std::string("{\"type\":0,\"position\":3,\"orientation\":1,\"portCount\":24,\"name\":\"") + name + "\"}");
         // Each call hands back a new JSON object through element; the panel's id is read from it
         // before it is released.
         ASSERT_EQ(rack->createPassiveElementFromJson(definition, &element), RCC_SUCCESS);
         panels.push_back(static_cast<uint32_t>(json_integer_value(json_object_get(element, "id"))));
         json_decref(element);
         json_decref(definition);
      }
   }
   void TearDown() override
   {
      // The notifier goes first, so that the cleanup below is not announced to it.
      SetPhysicalLinksChangeNotifier(nullptr);
      DeleteObjectPhysicalLinks(rack->getId());
      for (const auto &iface : interfaces)
         DeleteObjectPhysicalLinks(iface->getId());
      PlantTest::TearDown();
   }

   // A node with one interface; the interface.
   std::shared_ptr<Interface> nodeInterface(const wchar_t *name, const wchar_t *address)
   {
      // Nodes and interfaces are stored in step, so nodes[i] owns interfaces[i] and tests can
      // index them in the order of creation.
      auto node = Insert(std::make_shared<Node>(name, Address(address), 0));
      auto iface = Insert(std::make_shared<Interface>(L"eth0", node->getId(), 0));
      NetObj::linkObjects(node, iface);
      nodes.push_back(node);
      interfaces.push_back(iface);
      return iface;
   }

   std::shared_ptr<Rack> rack;
   std::vector<uint32_t> panels;
   std::vector<std::shared_ptr<Node>> nodes;
   std::vector<std::shared_ptr<Interface>> interfaces;
};
} // namespace

TEST_F(PhysicalLinkTest, AnInterfaceTakesOneCableAndAPanelPortOnePerFace)
{
   auto a = nodeInterface(L"a", L"10.62.0.1")->getId();
   auto b = nodeInterface(L"b", L"10.62.0.2")->getId();
   auto c = nodeInterface(L"c", L"10.62.0.3")->getId();
   auto d = nodeInterface(L"d", L"10.62.0.4")->getId();
   uint32_t r = rack->getId(), p1 = panels[0];
   struct Case
   {
      const char *what;
      End left, right;
      uint32_t rcc;
   };
   // The rows build on each other: a cable accepted in one row takes its place for the later ones.
   // Port 5 of P1 takes a cable on the front and another on the rear, because a face and not a
   // port is what gets occupied. The refused attempts leave c and d free for their own rows. An
   // object that does not exist is reported as denied access, not as a bad link.
   const Case cases[] = {
       {"a to b", {a}, {b}, RCC_SUCCESS},
       {"a again", {a}, {c}, RCC_INVALID_PHYSICAL_LINK_ID},
       {"a again, as the right end", {d}, {a}, RCC_INVALID_PHYSICAL_LINK_ID},
       {"an interface to itself", {c}, {c}, RCC_INVALID_PHYSICAL_LINK_ID},
       {"c to the front of P1/5", {c}, {r, p1, 5, true}, RCC_SUCCESS},
       {"d to the rear of P1/5", {d}, {r, p1, 5, false}, RCC_SUCCESS},
       {"a third on the front of P1/5", {r, p1, 5, true}, {r, p1, 6, true}, RCC_INVALID_PHYSICAL_LINK_ID},
       {"one port's front to the same port's rear", {r, p1, 7, true}, {r, p1, 7, false}, RCC_SUCCESS},
       {"one port face to itself", {r, p1, 8, true}, {r, p1, 8, true}, RCC_INVALID_PHYSICAL_LINK_ID},
       {"an end that does not exist", {r, p1, 9, true}, {999999}, RCC_ACCESS_DENIED},
   };
   for (const Case &c : cases)
      EXPECT_EQ(Cable(c.left, c.right), c.rcc) << c.what;
   // Accepted are a to b, the two on P1/5 and front to rear on P1/7. The six refusals must stay
   // silent.
   EXPECT_EQ(s_notifications.load(), 4) << "one announcement per accepted cable";
}

TEST_F(PhysicalLinkTest, ConcurrentCablesOnOnePortGiveOneLink)
{
   std::vector<uint32_t> ends;
   // Each thread gets an interface of its own, made before any thread starts, so the front of port
   // 1 is the only thing they compete for.
   for (int i = 0; i < 8; i++)
      ends.push_back(nodeInterface((L"n" + std::to_wstring(i)).c_str(), (L"10.62.1." + std::to_wstring(i + 1)).c_str())->getId());
   std::atomic<int> accepted{0}, refused{0};
   std::vector<std::thread> threads;
   // end is captured by value because the loop variable changes; the rest may be captured by
   // reference, as the threads are joined before those locals go away.
   for (uint32_t end : ends)
      threads.emplace_back(
          [&, end]
          {
             uint32_t rcc = Cable({end}, {rack->getId(), panels[0], 1, true});
             (rcc == RCC_SUCCESS ? accepted : refused)++;
             // Without this, an unrelated error would be counted as a refusal and the 1 to 7 split
             // would still look right.
             EXPECT_TRUE((rcc == RCC_SUCCESS) || (rcc == RCC_INVALID_PHYSICAL_LINK_ID)) << rcc;
          });
   for (std::thread &t : threads)
      t.join();
   EXPECT_EQ(accepted.load(), 1);
   EXPECT_EQ(refused.load(), 7);
}

TEST_F(PhysicalLinkTest, ChangesNeedModifyAccessOnBothEndsOfTheNewAndTheStoredLink)
{
   auto a = nodeInterface(L"a", L"10.62.2.1");
   auto b = nodeInterface(L"b", L"10.62.2.2");
   auto c = nodeInterface(L"c", L"10.62.2.3");
   for (const auto &iface : {a, b, c})
      iface->setUserAccess(USER_ID, ACCESS_READ | ACCESS_MODIFY);
   // Takes modify access on b away again, which leaves a and c as the ends the user may change.
   b->setUserAccess(USER_ID, ACCESS_READ);
   EXPECT_EQ(Cable({a->getId()}, {b->getId()}, USER_ID), RCC_ACCESS_DENIED) << "read access alone on one end";
   ASSERT_EQ(Cable({a->getId()}, {b->getId()}), RCC_SUCCESS);
   OVCPMessage listed;
   // Cable() returns only a result code, so the new link's id is read from the listing of a, whose
   // first entry starts at 0x40000000.
   FillPhysicalLinksMessage(a.get(), 0, 0, &listed);
   uint32_t linkId = listed.getFieldAsUInt32(0x40000000);

   // The user may modify both new ends, a and c. Only the check of the stored ends can refuse
   // this; without it the user could pull the cable out of b.
   EXPECT_EQ(UpdatePhysicalLinkFromMessage(LinkMessage(linkId, {a->getId()}, {c->getId()}), USER_ID), RCC_ACCESS_DENIED)
       << "the stored link's end b may not be changed by the user";
   EXPECT_FALSE(DeletePhysicalLink(linkId, USER_ID));
   // Sent as user 0, so missing access cannot be the reason for the refusal.
   EXPECT_EQ(UpdatePhysicalLinkFromMessage(LinkMessage(linkId + 1000, {a->getId()}, {c->getId()}), 0), RCC_INVALID_PHYSICAL_LINK_ID)
       << "an id that names no link";

   b->setUserAccess(USER_ID, ACCESS_READ | ACCESS_MODIFY);
   ASSERT_EQ(UpdatePhysicalLinkFromMessage(LinkMessage(linkId, {a->getId()}, {c->getId()}, L"moved"), USER_ID), RCC_SUCCESS);
   PhysicalLink link;
   ASSERT_TRUE(GetPhysicalLink(linkId, &link)) << "a change keeps the id";
   json_t *json = link.toJson();
   EXPECT_EQ(Text(json), "{\"description\":\"moved\",\"id\":" + std::to_string(linkId) +
                             ",\"leftFront\":true,\"leftObjectId\":" + std::to_string(a->getId()) +
                             ",\"leftPatchPannelId\":0,\"leftPortNumber\":0,\"rightFront\":true,\"rightObjectId\":" +
                             std::to_string(c->getId()) + ",\"rightPatchPannelId\":0,\"rightPortNumber\":0}");
   json_decref(json);
   // The change moved the cable's right end from b to c, so b's place has to be released along
   // with it.
   EXPECT_EQ(Cable({b->getId()}, {rack->getId(), panels[0], 2, true}), RCC_SUCCESS) << "b is free again";
   EXPECT_TRUE(DeletePhysicalLink(linkId, USER_ID));
   EXPECT_FALSE(GetPhysicalLink(linkId, &link));
}

TEST_F(PhysicalLinkTest, TheListingHidesTheEndsTheUserMayNotRead)
{
   auto a = nodeInterface(L"a", L"10.62.3.1");
   auto hidden = nodeInterface(L"hidden", L"10.62.3.2");
   auto b = nodeInterface(L"b", L"10.62.3.3");
   a->setUserAccess(USER_ID, ACCESS_READ);
   rack->setUserAccess(USER_ID, ACCESS_READ);
   // Puts the node of a under the rack, so the first cable below has both of its ends inside this
   // rack.
   NetObj::linkObjects(rack, nodes[0]);
   ASSERT_EQ(Cable({rack->getId(), panels[0], 4, true}, {a->getId()}), RCC_SUCCESS);
   ASSERT_EQ(Cable({hidden->getId()}, {rack->getId(), panels[1], 4, true}), RCC_SUCCESS);
   ASSERT_EQ(Cable({b->getId()}, {rack->getId(), panels[1], 4, false}), RCC_SUCCESS);

   OVCPMessage all;
   FillPhysicalLinksMessage(nullptr, USER_ID, 0, &all);
   EXPECT_EQ(all.getFieldAsUInt32(VID_PHYSICAL_LINK_COUNT), 3u) << "each has the rack as a readable end";
   OVCPMessage mine;
   FillPhysicalLinksMessage(a.get(), USER_ID, 0, &mine);
   ASSERT_EQ(mine.getFieldAsUInt32(VID_PHYSICAL_LINK_COUNT), 1u);
   // In the stored link a is the right end. The listing swaps the ends so that the object asked
   // for is on the left.
   EXPECT_EQ(mine.getFieldAsUInt32(0x40000002), a->getId()) << "the end that matched comes first";

   OVCPMessage panel2;
   FillPhysicalLinksMessage(rack.get(), USER_ID, panels[1], &panel2);
   ASSERT_EQ(panel2.getFieldAsUInt32(VID_PHYSICAL_LINK_COUNT), 2u);
   // Entries are 0x14 fields apart. Within one, +2 is the left object, +6 the right object and +8
   // the right port. The rack end was stored on the right and comes first here because it matched
   // the request.
   for (uint32_t base : {0x40000000u, 0x40000014u})
   {
      EXPECT_EQ(panel2.getFieldAsUInt32(base + 2), rack->getId());
      EXPECT_EQ(panel2.getFieldAsUInt32(base + 6), 0u) << "an unreadable end is all zeros";
      EXPECT_EQ(panel2.getFieldAsUInt32(base + 8), 0u);
   }
   OVCPMessage withNodes;
   FillPhysicalLinksMessage(rack.get(), USER_ID, 0, &withNodes);
   // The cable between the rack and a touches the rack and the node linked below it, yet it is
   // listed once: 3 entries for 3 cables.
   EXPECT_EQ(withNodes.getFieldAsUInt32(VID_PHYSICAL_LINK_COUNT), 3u);

   hidden->setUserAccess(USER_ID, 0);
   rack->setUserAccess(USER_ID, 0);
   OVCPMessage none;
   FillPhysicalLinksMessage(nullptr, USER_ID, 0, &none);
   // With the rack's access gone, a is the only object the user can still read, so just the cable
   // between the rack and a remains.
   EXPECT_EQ(none.getFieldAsUInt32(VID_PHYSICAL_LINK_COUNT), 1u) << "a link with no readable end is left out";
}

TEST_F(PhysicalLinkTest, NeighboursAreFoundThroughPatchPanels)
{
   auto x = nodeInterface(L"x", L"10.62.4.1");
   auto y = nodeInterface(L"y", L"10.62.4.2");
   auto z = nodeInterface(L"z", L"10.62.4.3");
   uint32_t r = rack->getId();
   // The path runs from x into the front of P1/5, out of its rear to the front of P2/7, and out of
   // that rear to y. A panel port joins its own front and rear without a stored link.
   ASSERT_EQ(Cable({x->getId()}, {r, panels[0], 5, true}), RCC_SUCCESS);
   ASSERT_EQ(Cable({r, panels[0], 5, false}, {r, panels[1], 7, true}), RCC_SUCCESS);
   ASSERT_EQ(Cable({y->getId()}, {r, panels[1], 7, false}), RCC_SUCCESS);
   ASSERT_EQ(Cable({z->getId()}, {r, panels[1], 9, true}), RCC_SUCCESS) << "nothing on the rear of P2/9";

   std::vector<L1_NEIGHBOR_INFO> neighbors = GetL1Neighbors(nodes[0]->getId());
   ASSERT_EQ(neighbors.size(), 1u);
   EXPECT_EQ(neighbors[0].ifLocal, x->getId());
   EXPECT_EQ(neighbors[0].ifRemote, y->getId());
   EXPECT_EQ(neighbors[0].objectId, nodes[1]->getId());
   // Each panel passed adds one part, with the rack, the panel and the port, in walking order. The
   // cable ends at x and y are not part of the text.
   EXPECT_STREQ(neighbors[0].routeInfo.cstr(), L"R/FRONT 3/1 (P1)/5 -> R/FRONT 3/1 (P2)/7");

   // The same path walked from the other side has to lead back to x.
   neighbors = GetL1Neighbors(nodes[1]->getId());
   ASSERT_EQ(neighbors.size(), 1u);
   EXPECT_EQ(neighbors[0].ifRemote, x->getId());
   // The cable from z enters P2/9 at the front and nothing is plugged into the rear, so the walk
   // ends without a neighbour.
   EXPECT_TRUE(GetL1Neighbors(nodes[2]->getId()).empty()) << "a path that ends at a bare port";
}

TEST_F(PhysicalLinkTest, ALoopOfPanelsStoredBeforeTheRulesEndsTheWalk)
{
   auto x = nodeInterface(L"x", L"10.62.5.1");
   uint32_t r = rack->getId();
   // From x into the front of P1/1, rear to the front of P2/1, and from that rear back into the
   // rear of P1/1. The walk then leaves by the front of P1/1 and arrives at x again. The rear of
   // P1/1 has two cables, which the update call refuses, so the rows are written straight into the
   // table.
   std::wstring rows[] = {L"1,'',%X,0,0,'1',%R,%P1,1,'1'", L"2,'',%R,%P1,1,'0',%R,%P2,1,'1'", L"3,'',%R,%P2,1,'0',%R,%P1,1,'0'"};
   for (std::wstring row : rows)
   {
      // Puts the real ids in place of the marks. The inner loop repeats because %R can occur twice
      // in a row; it ends since the digits put in contain no mark.
      for (auto [mark, value] :
           {std::pair<std::wstring, uint32_t>{L"%X", x->getId()}, {L"%R", r}, {L"%P1", panels[0]}, {L"%P2", panels[1]}})
         for (size_t at; (at = row.find(mark)) != std::wstring::npos;)
            row.replace(at, mark.size(), std::to_wstring(value));
      ExecuteSQL((L"INSERT INTO physical_links (id,description,left_object_id,left_patch_pannel_id,left_port_number,left_front,"
                  L"right_object_id,right_patch_pannel_id,right_port_number,right_front) VALUES (" +
                  row + L")")
                     .c_str());
   }
   ASSERT_TRUE(LoadPhysicalLinks());
   EXPECT_TRUE(GetL1Neighbors(nodes[0]->getId()).empty()) << "the path comes back to the start";
}

TEST_F(PhysicalLinkTest, RemovingAnInterfaceRemovesItsCableAndAnnouncesItOnce)
{
   auto a = nodeInterface(L"a", L"10.62.6.1");
   auto b = nodeInterface(L"b", L"10.62.6.2");
   ASSERT_EQ(Cable({a->getId()}, {rack->getId(), panels[0], 1, true}), RCC_SUCCESS);
   ASSERT_EQ(Cable({b->getId()}, {rack->getId(), panels[0], 1, false}), RCC_SUCCESS);
   // Rows are written by background tasks, so the table is read only after they have finished.
   drainPools();
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM physical_links"), L"2");
   EXPECT_EQ(QueryValue((L"SELECT left_front FROM physical_links WHERE left_object_id=" + std::to_wstring(b->getId())).c_str()), L"1");

   // Reset after the two cables were announced, so that the count covers the removal alone.
   s_notifications = 0;
   a->prepareForDeletion();
   EXPECT_EQ(s_notifications.load(), 1);
   drainPools();
   // Replaces the links in memory with the stored rows, so the listing below shows what was
   // written and not what memory still held.
   ASSERT_TRUE(LoadPhysicalLinks()) << "the rows the change left";
   OVCPMessage listed;
   FillPhysicalLinksMessage(nullptr, 0, 0, &listed);
   EXPECT_EQ(listed.getFieldAsUInt32(VID_PHYSICAL_LINK_COUNT), 1u);
   EXPECT_EQ(listed.getFieldAsUInt32(0x40000002), b->getId());
   // Fields 7, 8 and 9 of the entry are the right end's panel, port and face: P1, port 1, and 0
   // for the rear.
   EXPECT_EQ(listed.getFieldAsUInt32(0x40000007), panels[0]) << "the rack end as stored";
   EXPECT_EQ(listed.getFieldAsUInt32(0x40000008), 1u);
   EXPECT_EQ(listed.getFieldAsInt16(0x40000009), 0);

   s_notifications = 0;
   DeleteObjectPhysicalLinks(a->getId());
   EXPECT_EQ(s_notifications.load(), 0) << "nothing removed, nothing announced";
   // Removing the panel takes the last cable, from b to the rear of P1/1, with it. That is one
   // change and one announcement, and it leaves the table empty.
   EXPECT_EQ(rack->deletePassiveElement(panels[0]), RCC_SUCCESS);
   EXPECT_EQ(s_notifications.load(), 1);
   drainPools();
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM physical_links"), L"0");
}

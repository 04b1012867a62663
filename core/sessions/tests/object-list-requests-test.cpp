// The client's copy of the object tree over a real connection: the full
// list and the list since a time, filtered by the user's read access with
// zones kept as frames, node components on request, node credentials
// masked for users who may not see them, and chosen objects read directly
// or through a dashboard that shows them.
#include "object-session-fixture.h"

#include <ovcore-classes-dashboard.h>
#include <ovcore-objects-access-rights.h>

#include <jansson.h>

#include <algorithm>
#include <map>

namespace
{
struct ObjectList
{
   // Stays at NO_REPLY when sending fails or no reply arrives, so a comparison with a real result
   // code fails instead of passing by accident.
   uint32_t rcc = OVCPTestClient::NO_REPLY;
   // The map owns the messages and keeps the last one for each id. Repeats and order are visible
   // in codes alone, which is why exact sequences are checked there.
   std::map<uint32_t, std::unique_ptr<OVCPMessage>> objects; // by object id
   std::vector<uint16_t> codes;                              // of every message after the first reply

   bool has(uint32_t id) const { return objects.count(id) > 0; }
   // at() throws for an id that was not received, so assert has() first where the object may be
   // absent.
   bool isPartial(uint32_t id) const { return objects.at(id)->getFieldAsBoolean(VID_PARTIAL_OBJECT); }
};

void Collect(ObjectList *list, std::vector<std::unique_ptr<OVCPMessage>> stream)
{
   for (std::unique_ptr<OVCPMessage> &msg : stream)
   {
      // The code has to be read before the message may be moved into the map, which leaves msg
      // null.
      list->codes.push_back(msg->getCode());
      // Both codes carry an object, so both fill the map; other messages, such as the end marker,
      // leave just their code. Reading the id in the same statement as std::move is fine, because
      // the pointer changes hands in the assignment, after the id was read.
      if ((msg->getCode() == CMD_OBJECT) || (msg->getCode() == CMD_OBJECT_UPDATE))
         list->objects[msg->getFieldAsUInt32(VID_OBJECT_ID)] = std::move(msg);
   }
}

// The first reply's code and, when it succeeded and isLast is given, the
// stream after it up to the message for which isLast holds.
ObjectList RunListRequest(OVCPTestClient &client, const OVCPMessage &msg, const std::function<bool(const OVCPMessage &)> &isLast)
{
   ObjectList list;
   if (!client.send(msg))
      return list;
   std::unique_ptr<OVCPMessage> first = client.waitForReply(msg.getId());
   if (first == nullptr)
      return list;
   list.rcc = first->getFieldAsUInt32(VID_RCC);
   // A refused request is followed by no stream, so waiting for its end marker would be in vain.
   // An empty isLast likewise means that the first reply is the whole answer.
   if ((list.rcc == RCC_SUCCESS) && isLast)
      Collect(&list, StreamUntil(client, msg.getId(), isLast));
   return list;
}

// A since of 0 asks for the full list; another value limits it to objects modified at that time or
// later.
ObjectList GetObjects(OVCPTestClient &client, bool withComponents, time_t since)
{
   OVCPMessage msg(CMD_GET_OBJECTS, client.newRequestId());
   msg.setField(VID_SYNC_NODE_COMPONENTS, static_cast<uint16_t>(withComponents ? 1 : 0));
   msg.setField(VID_TIMESTAMP, static_cast<int64_t>(since));
   return RunListRequest(client, msg, [](const OVCPMessage &m) { return m.getCode() == CMD_OBJECT_LIST_END; });
}

ObjectList GetSelectedObjects(OVCPTestClient &client, uint16_t flags, uint32_t mapId, const std::vector<uint32_t> &ids)
{
   OVCPMessage msg(CMD_GET_SELECTED_OBJECTS, client.newRequestId());
   msg.setField(VID_FLAGS, flags);
   msg.setField(VID_MAP_ID, mapId);
   msg.setFieldFromInt32Array(VID_OBJECT_LIST, ids.size(), ids.data());
   std::function<bool(const OVCPMessage &)> isLast;
   // Bit 0x02 makes the helper expect objects after the first reply, closed by
   // CMD_REQUEST_COMPLETED. Without it isLast stays empty and nothing more is read.
   if (flags & 0x02)
      isLast = [](const OVCPMessage &m) { return m.getCode() == CMD_REQUEST_COMPLETED; };
   return RunListRequest(client, msg, isLast);
}

json_t *Json(const char *text)
{
   return json_loads(text, 0, nullptr);
}
} // namespace

class ObjectListRequestTest : public ObjectSessionTest
{
 protected:
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      readable = Insert(std::make_shared<Node>(L"readable", Address(L"10.20.0.1"), 0));
      hidden = Insert(std::make_shared<Node>(L"hidden", Address(L"10.20.0.2"), 0));
      zone = Insert(std::make_shared<Zone>(17, L"zone-17"));
      iface = Insert(std::make_shared<Interface>(L"eth0", L"eth0", nullptr, 2, InetAddressList(), 6, 0));
      // The interface gets no rights of its own; the reader can see it only through this link to
      // the readable node.
      NetObj::linkObjects(readable, iface);
      readerId = NewUser(L"reader");
      // The hidden node and the zone get no grant for the reader, so whatever arrives of them
      // comes from another rule.
      readable->setUserAccess(readerId, OBJECT_ACCESS_READ);
   }

   std::shared_ptr<Node> readable;
   std::shared_ptr<Node> hidden;
   std::shared_ptr<Zone> zone;
   std::shared_ptr<Interface> iface;
   uint32_t readerId = 0;
};

TEST_F(ObjectListRequestTest, TheFullListHoldsWhatTheUserMayReadWithZonesAsFramesAndComponentsOnRequest)
{
   LoggedInClient &reader = connectAs(readerId);
   ObjectList list = GetObjects(reader.client, false, 0);
   // A refused request leaves codes empty, and back() on an empty vector is undefined, so the
   // result code is asserted first.
   ASSERT_EQ(list.rcc, RCC_SUCCESS);
   ASSERT_EQ(list.codes.back(), CMD_OBJECT_LIST_END);
   EXPECT_TRUE(list.has(readable->getId()));
   EXPECT_FALSE(list.isPartial(readable->getId()));
   EXPECT_FALSE(list.has(hidden->getId())) << "not readable";
   ASSERT_TRUE(list.has(zone->getId())) << "a zone is sent to everyone";
   EXPECT_TRUE(list.isPartial(zone->getId())) << "with its essential fields only";
   EXPECT_FALSE(list.has(iface->getId())) << "components only on request";
   EXPECT_TRUE(reader.session->getFlags() & CS_FLAG_OBJECTS_SENT);

   list = GetObjects(reader.client, true, 0);
   EXPECT_TRUE(list.has(iface->getId())) << "the interface inherits read access from its node";
   EXPECT_FALSE(list.has(hidden->getId()));
}

TEST_F(ObjectListRequestTest, TheListSinceATimeHoldsOnlyObjectsChangedSinceThen)
{
   LoggedInClient &reader = connectAs(readerId);
   // An hour ahead leaves room for changes made while the test runs. The exact comparison below
   // also shows that the zone, otherwise sent to everyone, is subject to the time filter.
   ObjectList future = GetObjects(reader.client, true, time(nullptr) + 3600);
   EXPECT_EQ(future.rcc, RCC_SUCCESS);
   EXPECT_EQ(future.codes, std::vector<uint16_t>{CMD_OBJECT_LIST_END}) << "nothing changed after a time still to come";

   // Asking with the node's own modification time tests the boundary: the comparison includes
   // equality.
   ObjectList past = GetObjects(reader.client, true, readable->getLastModified());
   EXPECT_TRUE(past.has(readable->getId())) << "a change at the time itself counts";
}

TEST_F(ObjectListRequestTest, NodeCredentialsAreMaskedForUsersWhoMayNotSeeThem)
{
   for (const CredentialViewer &c : CredentialViewers(*readable, readerId))
   {
      // Each viewer gets a connection of its own, since the masking depends on the user who is
      // logged in.
      LoggedInClient &client = connectAs(c.userId);
      ObjectList list = GetObjects(client.client, false, 0);
      ASSERT_TRUE(list.has(readable->getId())) << c.who;
      // The reference points into list, which has to outlive it.
      const OVCPMessage &node = *list.objects.at(readable->getId());
      wchar_t secret[64], sshPassword[64];
      node.getFieldAsString(VID_SHARED_SECRET, secret, 64);
      node.getFieldAsString(VID_SSH_PASSWORD, sshPassword, 64);
      // Comparing two booleans covers both directions: a masked viewer must get exactly the eight
      // asterisks, and an unmasked one must get something else.
      EXPECT_EQ(std::wstring(secret) == L"********", c.masked) << c.who;
      EXPECT_EQ(std::wstring(sshPassword) == L"********", c.masked) << c.who << ": also a field the node never set";
      // Not being masked does not by itself promise the real value here; it is expected just for
      // the viewers marked with seesSecret.
      if (c.seesSecret)
      {
         EXPECT_STREQ(secret, L"agent-secret");
      }
   }
}

TEST_F(ObjectListRequestTest, ChosenObjectsAreReadDirectlyOrThroughADashboardThatShowsThem)
{
   auto dashboard = Insert(std::make_shared<Dashboard>(L"overview"));
   // The dashboard refers to the node by id: for id 42 the element is {"objectId":42}.
   std::string element = "{\"objectId\":" + std::to_string(hidden->getId()) + "}";
   uuid guid;
   ASSERT_EQ(dashboard->addElement(1, Json(element.c_str()), nullptr, 0, &guid), RCC_SUCCESS);
   auto unshown = Insert(std::make_shared<Node>(L"unshown", Address(L"10.20.0.3"), 0));
   dashboard->setUserAccess(readerId, OBJECT_ACCESS_READ);
   // Both nodes get the same delegated right, so the dashboard's element is the one difference
   // that decides which of them is sent.
   hidden->setUserAccess(readerId, OBJECT_ACCESS_DELEGATED_READ);
   unshown->setUserAccess(readerId, OBJECT_ACCESS_DELEGATED_READ);
   LoggedInClient &reader = connectAs(readerId);
   std::vector<uint32_t> ids = {readable->getId(), hidden->getId(), unshown->getId(), 999999};

   // Of the four ids, the readable node comes in full and the hidden one in part; the unshown node
   // and 999999 are dropped. That leaves two objects and the end marker.
   ObjectList viaMap = GetSelectedObjects(reader.client, 0x04 | 0x02, dashboard->getId(), ids);
   ASSERT_EQ(viaMap.rcc, RCC_SUCCESS);
   EXPECT_EQ(viaMap.codes, (std::vector<uint16_t>{CMD_OBJECT, CMD_OBJECT, CMD_REQUEST_COMPLETED}))
       << "the readable and the shown object, then the end marker; unknown ids are skipped";
   ASSERT_TRUE(viaMap.has(hidden->getId()));
   EXPECT_TRUE(viaMap.isPartial(hidden->getId())) << "delegated read gives the essential fields";
   EXPECT_FALSE(viaMap.isPartial(readable->getId()));
   EXPECT_FALSE(viaMap.has(unshown->getId())) << "delegated read only for what the dashboard shows";
   EXPECT_TRUE(reader.session->getFlags() & CS_FLAG_OBJECTS_SENT);

   // With bit 0x01 objects arrive as CMD_OBJECT_UPDATE instead of CMD_OBJECT. Delegated read
   // counts for nothing without a map, so one object is left of the four.
   ObjectList direct = GetSelectedObjects(reader.client, 0x01 | 0x02, 0, ids);
   EXPECT_EQ(direct.codes, (std::vector<uint16_t>{CMD_OBJECT_UPDATE, CMD_REQUEST_COMPLETED})) << "without a map, only what it may read";

   // The reader may read this node, so the refusal is due to its type and not to missing rights.
   EXPECT_EQ(GetSelectedObjects(reader.client, 0x04, readable->getId(), ids).rcc, RCC_INVALID_OBJECT_ID) << "a node shows nothing";
   // Taking the right away on the open connection shows that access is checked at each request,
   // not once at login.
   dashboard->setUserAccess(readerId, 0);
   EXPECT_EQ(GetSelectedObjects(reader.client, 0x04 | 0x02, dashboard->getId(), ids).rcc, RCC_ACCESS_DENIED);
}

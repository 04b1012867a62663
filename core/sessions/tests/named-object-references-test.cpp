// Objects a client's message names beside the one it changes, over a real
// connection: a user who may modify one node and not read another cannot
// make the first poll through, collect from or show the second, by any of
// the fields or requests that name it (a change, a new node, an item, a
// map, a move to a zone, an item's copy); with read access it can, 0 stays allowed, and a
// reference the object already holds may be sent back unchanged.
#include "audit-recorder.h"
#include "object-session-fixture.h"

#include <ovcore-classes-networkmap.h>
#include <ovcore-classes-roots.h>
#include <ovcore-classes-zone.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-nodes-newnode.h>
#include <ovcore-objects-lookup.h>

#include <string>
#include <vector>

namespace
{
// Read is part of the set, so a test that grants only OBJECT_ACCESS_READ differs from this by the
// modify bit alone.
constexpr uint64_t MODIFY_RIGHTS = OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY;

// A field naming an object, alone or as a one-member list.
struct ReferenceField
{
   // Text for failure messages, so that a failed expectation inside the loop tells which row it
   // belongs to.
   const char *what;
   uint32_t fieldId;
   bool list;
   // The access to the named object with which the request must succeed; it also decides whether
   // the step with read access alone is run.
   uint64_t needed;
};

// Fields through which the node acts by way of the other object need modify rights on it; the two
// that only display or open it, drill-down and dashboards, need read.
const ReferenceField NODE_REFERENCE_FIELDS[] = {
    {"agent proxy", VID_AGENT_PROXY, false, MODIFY_RIGHTS},
    {"SNMP proxy", VID_SNMP_PROXY, false, MODIFY_RIGHTS},
    {"ICMP proxy", VID_ICMP_PROXY, false, MODIFY_RIGHTS},
    {"EtherNet/IP proxy", VID_ETHERNET_IP_PROXY, false, MODIFY_RIGHTS},
    {"MQTT proxy", VID_MQTT_PROXY, false, MODIFY_RIGHTS},
    {"ModBus proxy", VID_MODBUS_PROXY, false, MODIFY_RIGHTS},
    {"SSH proxy", VID_SSH_PROXY, false, MODIFY_RIGHTS},
    {"NETCONF proxy", VID_NETCONF_PROXY, false, MODIFY_RIGHTS},
    {"VNC proxy", VID_VNC_PROXY, false, MODIFY_RIGHTS},
    {"poller node", VID_POLLER_NODE_ID, false, MODIFY_RIGHTS},
    {"drill-down object", VID_DRILL_DOWN_OBJECT_ID, false, OBJECT_ACCESS_READ},
    {"dashboards", VID_DASHBOARDS, true, OBJECT_ACCESS_READ},
};

// The result keeps a reference to the field and the bare name pointer, so both must outlive the
// request; callers pass table rows and literals. The name travels in the same message as the
// reference, which lets a test see whether the rest of the message was applied.
std::function<void(OVCPMessage &)> Naming(const ReferenceField &field, uint32_t id, const wchar_t *name)
{
   return [&field, id, name](OVCPMessage &msg)
   {
      msg.setField(VID_OBJECT_NAME, name);
      // For a list field, id 0 is sent as an empty list and not as a list holding 0, so "names
      // none" has the same meaning for both kinds of field.
      if (field.list)
         msg.setFieldFromInt32Array(field.fieldId, (id != 0) ? 1 : 0, &id);
      else
         msg.setField(field.fieldId, id);
   };
}

// What the object names in the field today: its first list member, or 0.
uint32_t Named(NetObj &object, const ReferenceField &field)
{
   // The object is read through the message it fills, under the same field id the request uses, so
   // one function serves single and list fields without a getter for each.
   OVCPMessage msg;
   object.fillMessage(&msg, 0, true);
   if (!field.list)
      return msg.getFieldAsUInt32(field.fieldId);
   IntegerArray<uint32_t> ids = ReadInt32Array(msg, field.fieldId);
   return ids.isEmpty() ? 0 : ids.get(0);
}

// The address doubles as the object's name, so a test can look the node up by it afterwards. Only
// the pointer is captured, so the string behind it must live until the request has been built.
std::function<void(OVCPMessage &)> NewNode(const wchar_t *address, uint32_t fieldId, uint32_t id)
{
   return [=](OVCPMessage &msg)
   {
      msg.setField(VID_OBJECT_CLASS, static_cast<uint16_t>(OBJECT_NODE));
      msg.setField(VID_OBJECT_NAME, address);
      msg.setField(VID_IP_ADDRESS, InetAddress::parse(address));
      msg.setField(VID_CREATION_FLAGS, static_cast<uint32_t>(NEW_NODE_CREATE_UNMANAGED));
      msg.setField(fieldId, id);
   };
}

// An item id of 0 asks for a new item, another id changes that item. The source node travels in
// VID_AGENT_PROXY, the field that names the agent proxy in a node's own message.
std::function<void(OVCPMessage &)> ItemNaming(uint32_t dciId, const wchar_t *name, uint32_t sourceNode, uint32_t relatedObject)
{
   return [=](OVCPMessage &msg)
   {
      msg.setField(VID_DCI_ID, dciId);
      msg.setField(VID_DCOBJECT_TYPE, static_cast<int16_t>(DCO_TYPE_ITEM));
      msg.setField(VID_NAME, name);
      msg.setField(VID_DCI_STATUS, static_cast<int16_t>(ITEM_STATUS_ACTIVE));
      msg.setField(VID_AGENT_PROXY, sourceNode);
      msg.setField(VID_RELATED_OBJECT, relatedObject);
   };
}

// A map's content of one object element per object, and its seeds.
std::function<void(OVCPMessage &)> MapContent(std::vector<uint32_t> placed, std::vector<uint32_t> seeds)
{
   // Both vectors are copied into the callable, so callers can pass brace lists that are gone by
   // the time the message is filled.
   return [placed, seeds](OVCPMessage &msg)
   {
      msg.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(placed.size()));
      for (uint32_t k = 0; k < placed.size(); k++)
      {
         // Each element owns a block of MAP_ELEMENT_MESSAGE_FIELDS ids. The second object (k = 1)
         // starts one block after the base and gets element id 2, with its type at offset 1 and
         // the object's id at offset 10.
         uint32_t base = MAP_ELEMENT_MESSAGE_BASE + k * MAP_ELEMENT_MESSAGE_FIELDS;
         msg.setField(base, k + 1);
         msg.setField(base + 1, static_cast<int16_t>(MAP_ELEMENT_OBJECT));
         msg.setField(base + 10, placed[k]);
      }
      msg.setField(VID_NUM_LINKS, 0u);
      // An empty vector sends a list of length 0, which is how a test removes the seeds a map
      // holds.
      msg.setFieldFromInt32Array(VID_SEED_OBJECTS, seeds.size(), seeds.data());
   };
}

int ItemCount(DataCollectionOwner &owner)
{
   // The returned list is deleted here by the caller, so its size is taken first.
   auto items = owner.getAllDCObjects(0);
   int count = items->size();
   delete items;
   return count;
}
} // namespace

class NamedObjectReferenceTest : public ObjectSessionTest
{
 protected:
   // The base fixture is set up first, then both nodes are made anew for each test. No access to
   // the hidden node is granted here; tests add it step by step.
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      node = Insert(std::make_shared<Node>(L"node", Address(L"10.31.0.1"), 0));
      hidden = Insert(std::make_shared<Node>(L"hidden", Address(L"10.31.0.2"), 0));
   }

   // A user who may modify the node and nothing else, logged in.
   LoggedInClient &modifier()
   {
      // The field loop calls this once per row: a row ends with its user holding rights on the
      // hidden node, and the next row needs a user without them.
      uint32_t userId = NewUser(L"modifier");
      node->setUserAccess(userId, MODIFY_RIGHTS);
      return connectAs(userId);
   }

   std::shared_ptr<Node> node;
   std::shared_ptr<Node> hidden;
};

TEST_F(NamedObjectReferenceTest, ANodeChangeNamesOnlyObjectsTheUserMayUse)
{
   AuditRecorder audit;
   // User 0 plays the administrator, who can store a reference the modifier may not set and can
   // clean up between rows.
   LoggedInClient &admin = connectAs(0);
   for (const ReferenceField &field : NODE_REFERENCE_FIELDS)
   {
      LoggedInClient &user = modifier();
      EXPECT_EQ(user.rcc(CMD_MODIFY_OBJECT, node->getId(), Naming(field, hidden->getId(), L"refused")), RCC_ACCESS_DENIED) << field.what;
      EXPECT_EQ(Named(*node, field), 0u) << field.what;
      EXPECT_STREQ(node->getName(), L"node") << field.what << ": nothing of a refused message is applied";
      EXPECT_TRUE(audit.contains(L"Access denied on naming object hidden [" + std::to_wstring(hidden->getId()) + L"]")) << audit.dump();
      EXPECT_EQ(user.rcc(CMD_MODIFY_OBJECT, node->getId(), Naming(field, 0, L"node")), RCC_SUCCESS) << field.what << ": 0 names none";

      // The administrator stores the reference while the user still has no access to the hidden
      // node, so the next request can succeed only because the node already holds it.
      ASSERT_EQ(admin.rcc(CMD_MODIFY_OBJECT, node->getId(), Naming(field, hidden->getId(), L"node")), RCC_SUCCESS) << field.what;
      EXPECT_EQ(user.rcc(CMD_MODIFY_OBJECT, node->getId(), Naming(field, hidden->getId(), L"resent")), RCC_SUCCESS)
          << field.what << ": a reference the node holds may be sent back";
      EXPECT_STREQ(node->getName(), L"resent") << field.what;
      // Clearing the field matters for what follows: a reference still held would be accepted as
      // unchanged, and the access checks below would prove nothing.
      ASSERT_EQ(user.rcc(CMD_MODIFY_OBJECT, node->getId(), Naming(field, 0, L"node")), RCC_SUCCESS) << field.what;

      // Rows that need only read are skipped, because for them this request would rightly succeed.
      if (field.needed != OBJECT_ACCESS_READ)
      {
         hidden->setUserAccess(user.userId, OBJECT_ACCESS_READ);
         EXPECT_EQ(user.rcc(CMD_MODIFY_OBJECT, node->getId(), Naming(field, hidden->getId(), L"node")), RCC_ACCESS_DENIED)
             << field.what << ": read alone does not let the node act through it";
      }
      hidden->setUserAccess(user.userId, field.needed);
      EXPECT_EQ(user.rcc(CMD_MODIFY_OBJECT, node->getId(), Naming(field, hidden->getId(), L"node")), RCC_SUCCESS) << field.what;
      EXPECT_EQ(Named(*node, field), hidden->getId()) << field.what;
      // The node goes back to naming nothing under its first name, which the next row's
      // expectations after its refusal rely on.
      ASSERT_EQ(admin.rcc(CMD_MODIFY_OBJECT, node->getId(), Naming(field, 0, L"node")), RCC_SUCCESS) << field.what;
   }
}

TEST_F(NamedObjectReferenceTest, ANewNodeNamesOnlyProxiesTheUserMayChange)
{
   const uint32_t fields[] = {VID_AGENT_PROXY, VID_SNMP_PROXY, VID_ICMP_PROXY, VID_SSH_PROXY, VID_WEB_SERVICE_PROXY};
   uint32_t userId = NewUser(L"creator");
   // The right to create comes from the network root, so the refusals below are due to the proxy
   // named and not to creation itself.
   g_entireNetwork->setUserAccess(userId, OBJECT_ACCESS_READ | OBJECT_ACCESS_CREATE);
   LoggedInClient &creator = connectAs(userId);
   int host = 10;
   for (uint32_t fieldId : fields)
   {
      std::wstring refused = L"127.0.31." + std::to_wstring(host++);
      EXPECT_EQ(creator.rcc(CMD_CREATE_OBJECT, 0, NewNode(refused.c_str(), fieldId, hidden->getId())), RCC_ACCESS_DENIED)
          << "field " << fieldId;
      EXPECT_EQ(FindObjectByName(refused.c_str(), OBJECT_NODE), nullptr) << "field " << fieldId << ": no node is made";
   }
   // The control case: the same user and the same kind of request, but with proxy 0, is accepted.
   std::wstring unnamed = L"127.0.31." + std::to_wstring(host++);
   EXPECT_EQ(creator.rcc(CMD_CREATE_OBJECT, 0, NewNode(unnamed.c_str(), VID_AGENT_PROXY, 0)), RCC_SUCCESS);

   hidden->setUserAccess(userId, OBJECT_ACCESS_READ);
   std::wstring readOnly = L"127.0.31." + std::to_wstring(host++);
   EXPECT_EQ(creator.rcc(CMD_CREATE_OBJECT, 0, NewNode(readOnly.c_str(), VID_SNMP_PROXY, hidden->getId())), RCC_ACCESS_DENIED);
   hidden->setUserAccess(userId, MODIFY_RIGHTS);
   std::wstring allowed = L"127.0.31." + std::to_wstring(host++);
   EXPECT_EQ(creator.rcc(CMD_CREATE_OBJECT, 0, NewNode(allowed.c_str(), VID_SNMP_PROXY, hidden->getId())), RCC_SUCCESS);
   std::shared_ptr<NetObj> created = FindObjectByName(allowed.c_str(), OBJECT_NODE);
   ASSERT_NE(created, nullptr);
   // Success alone would not show that the proxy was stored, so it is read back from the created
   // node.
   OVCPMessage msg;
   created->fillMessage(&msg, 0, true);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_SNMP_PROXY), hidden->getId());
}

TEST_F(NamedObjectReferenceTest, AnItemCollectsFromAndRelatesToOnlyObjectsTheUserMayChange)
{
   AuditRecorder audit;
   LoggedInClient &user = modifier();
   uint32_t hiddenId = hidden->getId();
   // Source and relation are tried one at a time with the other at 0, so each refusal proves the
   // check of its own field.
   EXPECT_EQ(user.rcc(CMD_MODIFY_NODE_DCI, node->getId(), ItemNaming(0, L"by source", hiddenId, 0)), RCC_ACCESS_DENIED);
   EXPECT_EQ(user.rcc(CMD_MODIFY_NODE_DCI, node->getId(), ItemNaming(0, L"by relation", 0, hiddenId)), RCC_ACCESS_DENIED);
   EXPECT_EQ(ItemCount(*node), 0) << "a refused new item is not made";
   EXPECT_TRUE(audit.contains(L"Access denied on naming object hidden")) << audit.dump();

   // An item without references is allowed, and the reply carries the id it was given, which the
   // change requests below need.
   std::unique_ptr<OVCPMessage> created = user.request(CMD_MODIFY_NODE_DCI, node->getId(), ItemNaming(0, L"own", 0, 0));
   ASSERT_NE(created, nullptr);
   ASSERT_EQ(created->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t dciId = created->getFieldAsUInt32(VID_DCI_ID);
   // This is the node's own item and not a snapshot, so later expectations on it see what each
   // request did or did not change.
   std::shared_ptr<DCObject> item = node->getDCObjectById(dciId, 0);
   ASSERT_NE(item, nullptr);
   EXPECT_EQ(user.rcc(CMD_MODIFY_NODE_DCI, node->getId(), ItemNaming(dciId, L"by source", hiddenId, 0)), RCC_ACCESS_DENIED);
   EXPECT_EQ(user.rcc(CMD_MODIFY_NODE_DCI, node->getId(), ItemNaming(dciId, L"by relation", 0, hiddenId)), RCC_ACCESS_DENIED);
   EXPECT_STREQ(item->getName().cstr(), L"own");
   EXPECT_EQ(item->getSourceNode(), 0u);
   EXPECT_EQ(item->getRelatedObject(), 0u);

   // The references are set directly on the item, bypassing the request, to reach a state this
   // user could not have created.
   item->setSourceNode(hiddenId);
   item->setRelatedObject(hiddenId);
   EXPECT_EQ(user.rcc(CMD_MODIFY_NODE_DCI, node->getId(), ItemNaming(dciId, L"resent", hiddenId, hiddenId)), RCC_SUCCESS)
       << "references the item holds may be sent back";
   EXPECT_STREQ(item->getName().cstr(), L"resent");
   // The held references are dropped again, so that the requests below name the hidden node as
   // something new and depend on access alone.
   ASSERT_EQ(user.rcc(CMD_MODIFY_NODE_DCI, node->getId(), ItemNaming(dciId, L"own", 0, 0)), RCC_SUCCESS);

   hidden->setUserAccess(user.userId, OBJECT_ACCESS_READ);
   EXPECT_EQ(user.rcc(CMD_MODIFY_NODE_DCI, node->getId(), ItemNaming(dciId, L"by source", hiddenId, 0)), RCC_ACCESS_DENIED);
   EXPECT_EQ(user.rcc(CMD_MODIFY_NODE_DCI, node->getId(), ItemNaming(dciId, L"by relation", 0, hiddenId)), RCC_ACCESS_DENIED);
   hidden->setUserAccess(user.userId, MODIFY_RIGHTS);
   EXPECT_EQ(user.rcc(CMD_MODIFY_NODE_DCI, node->getId(), ItemNaming(dciId, L"readable", hiddenId, hiddenId)), RCC_SUCCESS);
   EXPECT_EQ(item->getSourceNode(), hiddenId);
   EXPECT_EQ(item->getRelatedObject(), hiddenId);
   // A new item holds nothing beforehand, so here the access granted above is the only reason for
   // success.
   EXPECT_EQ(user.rcc(CMD_MODIFY_NODE_DCI, node->getId(), ItemNaming(0, L"new readable", hiddenId, 0)), RCC_SUCCESS);
}

TEST_F(NamedObjectReferenceTest, AMapShowsAndGrowsFromOnlyObjectsTheUserMayRead)
{
   auto map = Insert(std::make_shared<NetworkMap>(MAP_TYPE_CUSTOM, IntegerArray<uint32_t>()));
   map->publish();
   uint32_t userId = NewUser(L"map-editor");
   map->setUserAccess(userId, MODIFY_RIGHTS);
   // The editor can read this node but not the hidden one, so a refused map content can only be
   // due to the hidden node.
   node->setUserAccess(userId, OBJECT_ACCESS_READ);
   LoggedInClient &editor = connectAs(userId);
   LoggedInClient &admin = connectAs(0);
   uint32_t nodeId = node->getId(), hiddenId = hidden->getId();
   // Named is reused with a makeshift row whose field id is the element count, so it returns how
   // many elements the map reports rather than an object id.
   auto placedCount = [&] { return Named(*map, {"elements", VID_NUM_ELEMENTS, false}); };

   EXPECT_EQ(editor.rcc(CMD_MODIFY_OBJECT, map->getId(), MapContent({nodeId, hiddenId}, {})), RCC_ACCESS_DENIED) << "an element";
   // The element in this request is readable and only the seed is not, so seeds must be checked
   // separately from elements.
   EXPECT_EQ(editor.rcc(CMD_MODIFY_OBJECT, map->getId(), MapContent({nodeId}, {hiddenId})), RCC_ACCESS_DENIED) << "a seed";
   EXPECT_EQ(placedCount(), 0u);
   ASSERT_EQ(editor.rcc(CMD_MODIFY_OBJECT, map->getId(), MapContent({nodeId}, {nodeId})), RCC_SUCCESS);

   // After this the map holds the hidden node both as an element and as its seed, put there by the
   // administrator.
   ASSERT_EQ(admin.rcc(CMD_MODIFY_OBJECT, map->getId(), MapContent({nodeId, hiddenId}, {hiddenId})), RCC_SUCCESS);
   // The content need not be identical to pass: one element is dropped and a readable seed is
   // added, while the hidden node stays in both places where the map held it.
   EXPECT_EQ(editor.rcc(CMD_MODIFY_OBJECT, map->getId(), MapContent({hiddenId}, {hiddenId, nodeId})), RCC_SUCCESS)
       << "what the map holds may be sent back";
   // The map is emptied so that the hidden node is no longer held and the next request has to pass
   // on read access.
   ASSERT_EQ(admin.rcc(CMD_MODIFY_OBJECT, map->getId(), MapContent({}, {})), RCC_SUCCESS);

   hidden->setUserAccess(userId, OBJECT_ACCESS_READ);
   EXPECT_EQ(editor.rcc(CMD_MODIFY_OBJECT, map->getId(), MapContent({nodeId, hiddenId}, {hiddenId})), RCC_SUCCESS);
   EXPECT_EQ(placedCount(), 2u);
}

TEST_F(NamedObjectReferenceTest, ANodeMovesOrIsMadeOnlyInAZoneTheUserMayRead)
{
   // The flag belongs to the server and not to this fixture, so it is cleared at the end to keep
   // it from reaching later tests. The checks in this body are EXPECT, which carry on after a
   // failure, so that last statement is still reached.
   SetServerFlag(AF_ENABLE_ZONING);
   Insert(std::make_shared<Zone>(31, L"from"));
   auto to = Insert(std::make_shared<Zone>(32, L"to"));
   auto mover = Insert(std::make_shared<Node>(L"mover", Address(L"10.31.0.3"), 31));
   uint32_t userId = NewUser(L"mover");
   // The user may modify the moving node but has no access to zone 32, which leaves the target
   // zone as the reason for the refusal.
   mover->setUserAccess(userId, MODIFY_RIGHTS);
   LoggedInClient &user = connectAs(userId);
   auto into = [](int32_t uin) { return [uin](OVCPMessage &msg) { msg.setField(VID_ZONE_UIN, uin); }; };

   EXPECT_EQ(user.rcc(CMD_CHANGE_OBJECT_ZONE, mover->getId(), into(32)), RCC_ACCESS_DENIED);
   EXPECT_EQ(mover->getZoneUIN(), 31);
   // Without the right to create, the next request would be refused for that reason and would say
   // nothing about the zone.
   g_entireNetwork->setUserAccess(userId, OBJECT_ACCESS_CREATE);
   auto created = [](int32_t uin)
   {
      return [uin](OVCPMessage &msg)
      {
         // The plain new-node fields are written first by calling the helper's result at once,
         // then the zone is added to the same message. Proxy 0 keeps the proxy check out of this
         // case.
         NewNode(L"127.0.31.40", VID_AGENT_PROXY, 0)(msg);
         msg.setField(VID_ZONE_UIN, uin);
      };
   };
   EXPECT_EQ(user.rcc(CMD_CREATE_OBJECT, 0, created(32)), RCC_ACCESS_DENIED) << "a new node";
   EXPECT_EQ(FindObjectByName(L"127.0.31.40", OBJECT_NODE), nullptr);

   // Read access to the zone is the only thing that changes; the two requests refused above are
   // then repeated and succeed.
   to->setUserAccess(userId, OBJECT_ACCESS_READ);
   EXPECT_EQ(user.rcc(CMD_CHANGE_OBJECT_ZONE, mover->getId(), into(32)), RCC_SUCCESS);
   EXPECT_EQ(mover->getZoneUIN(), 32);
   EXPECT_EQ(user.rcc(CMD_CREATE_OBJECT, 0, created(32)), RCC_SUCCESS);
   ClearServerFlag(AF_ENABLE_ZONING);
}

TEST_F(NamedObjectReferenceTest, AnItemIsCopiedOrMovedOnlyWithASourceAndRelationTheUserMayChange)
{
   auto source = Insert(std::make_shared<Node>(L"source", Address(L"10.31.0.4"), 0));
   // Items are built directly on the source node, so they can hold references to the hidden node
   // that the user could not have set by request.
   auto addItem = [&](const wchar_t *name, uint32_t sourceNode, uint32_t relatedObject)
   {
      auto item = new DCItem(CreateUniqueId(IDG_ITEM), name, DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, source);
      item->setSourceNode(sourceNode);
      item->setRelatedObject(relatedObject);
      EXPECT_TRUE(source->addDCObject(item, false, false));
      return item->getId();
   };
   uint32_t hiddenId = hidden->getId();
   uint32_t bySource = addItem(L"by source", hiddenId, 0);
   uint32_t byRelation = addItem(L"by relation", 0, hiddenId);
   LoggedInClient &user = modifier();
   // The user gets what copying and moving need on the source node, and modifier() has granted the
   // target, so the hidden node is the only object left to cause a refusal.
   source->setUserAccess(user.userId, MODIFY_RIGHTS | OBJECT_ACCESS_READ_DC_CONFIG);
   // The lambdas capture by reference, including the address of the id, which works because the
   // message is filled and sent before the call returns.
   auto copy = [&](uint32_t id, bool move)
   {
      return user.rcc(CMD_COPY_DCI, 0,
                      [&](OVCPMessage &m)
                      {
                         m.setField(VID_SOURCE_OBJECT_ID, source->getId());
                         m.setField(VID_TARGET_OBJECT_ID, node->getId());
                         m.setField(VID_MOVE_FLAG, static_cast<uint16_t>(move ? 1 : 0));
                         m.setField(VID_NUM_ITEMS, 1u);
                         m.setFieldFromInt32Array(VID_ITEM_LIST, 1, &id);
                      });
   };

   // Both modes are tried with both items. The refusal is reported as RCC_DCI_COPY_ERRORS, not as
   // RCC_ACCESS_DENIED as in the other requests.
   for (bool move : {false, true})
   {
      EXPECT_EQ(copy(bySource, move), RCC_DCI_COPY_ERRORS) << "move " << move;
      EXPECT_EQ(copy(byRelation, move), RCC_DCI_COPY_ERRORS) << "move " << move;
   }
   EXPECT_EQ(ItemCount(*node), 0);
   EXPECT_EQ(ItemCount(*source), 2) << "a refused move leaves the item where it was";

   hidden->setUserAccess(user.userId, OBJECT_ACCESS_READ);
   EXPECT_EQ(copy(bySource, false), RCC_DCI_COPY_ERRORS) << "read alone is not enough to collect from it";
   hidden->setUserAccess(user.userId, MODIFY_RIGHTS);
   // The copy leaves its original in place and the move takes it away: the target goes from 0 to 2
   // items, the source from 2 to 1.
   EXPECT_EQ(copy(bySource, false), RCC_SUCCESS);
   EXPECT_EQ(copy(byRelation, true), RCC_SUCCESS);
   EXPECT_EQ(ItemCount(*node), 2);
   EXPECT_EQ(ItemCount(*source), 1);
}

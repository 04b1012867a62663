// What a client over a real connection is told is done with an object (its
// creation, change or deletion, and the changes beside its properties:
// maintenance and the management state down a tree, children bound and
// unbound, comments, responsible users, asset properties and links, data
// collection items and tables made, changed and deleted, agent policies,
// peer interfaces, decommissioning) is
// committed when the reply arrives: read on a connection of the test's own,
// with no syncer in the program. A write the database refuses is answered
// with its failure code instead.
#include "object-session-fixture.h"
#include "refused-writes.h"

#include <ovcore-business-asset-schema.h>
#include <ovcore-business-asset.h>
#include <ovcore-classes-container.h>
#include <ovcore-classes-interface.h>
#include <ovcore-classes-roots.h>
#include <ovcore-classes-template.h>
#include <ovcore-objects-immediate-save.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects-lookup.h>

#include <future>

namespace
{
std::wstring StoredName(uint32_t objectId)
{
   return QueryCommittedValue((L"SELECT name FROM object_properties WHERE object_id=" + std::to_wstring(objectId)).c_str());
}

std::function<void(OVCPMessage &)> NewContainer(const wchar_t *name)
{
   return [name](OVCPMessage &msg)
   {
      msg.setField(VID_OBJECT_CLASS, static_cast<uint16_t>(OBJECT_CONTAINER));
      msg.setField(VID_OBJECT_NAME, name);
      msg.setField(VID_PARENT_ID, g_infrastructureServiceRoot->getId());
   };
}

std::function<void(OVCPMessage &)> WithNewName(const wchar_t *name)
{
   return [name](OVCPMessage &msg) { msg.setField(VID_OBJECT_NAME, name); };
}

std::wstring Id(const NetObj &object)
{
   return std::to_wstring(object.getId());
}

std::wstring Committed(const std::wstring &sql)
{
   return QueryCommittedValue(sql.c_str());
}

// The object a request goes to, the one whose rows it writes (the same but
// for a change that passes down a tree or is kept by a parent) and the
// other object a link names.
struct Subject
{
   std::shared_ptr<NetObj> target;
   std::shared_ptr<NetObj> written;
   std::shared_ptr<NetObj> other;
};

// A live refusal, whichever kind it is.
using Refusal = std::shared_ptr<void>;

struct StoredChange
{
   const char *what;
   std::function<Subject()> make;
   uint16_t code;
   std::function<void(const Subject &, OVCPMessage &)> fill;
   std::function<std::wstring(const Subject &)> stored;
   std::wstring done;
   std::function<Refusal(const Subject &)> refuse;
};

// Refuses new and changed rows of the table that belong to the written
// object.
std::function<Refusal(const Subject &)> RefuseRowsOf(const wchar_t *table, const wchar_t *keyColumn)
{
   return [table, keyColumn](const Subject &s) { return std::make_shared<RefusedValue>(table, keyColumn, Id(*s.written)); };
}

std::function<void(const Subject &, OVCPMessage &)> Link(uint32_t parentField, uint32_t childField)
{
   return [parentField, childField](const Subject &s, OVCPMessage &msg)
   {
      msg.setField(parentField, s.target->getId());
      msg.setField(childField, s.other->getId());
   };
}
} // namespace

class ObjectRequestsStoredTest : public ObjectSessionTest
{
 protected:
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      uint32_t userId = NewUser(L"editor");
      constexpr uint64_t rights = OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_CREATE | OBJECT_ACCESS_DELETE |
                                  OBJECT_ACCESS_MAINTENANCE;
      g_infrastructureServiceRoot->setUserAccess(userId, rights);
      g_assetRoot->setUserAccess(userId, rights);
      editor = &connectAs(userId);
      ClearAssetAttributes();
      RegisterAssetAttribute({.name = L"note"});
   }

   template <typename T> static std::shared_ptr<T> below(std::shared_ptr<T> object, const std::shared_ptr<NetObj> &parent)
   {
      NetObjInsert(object, true, false);
      EXPECT_TRUE(NetObj::linkObjects(parent, object));
      return object;
   }

   static std::shared_ptr<Node> newNode(const std::shared_ptr<NetObj> &parent)
   {
      static int s_address = 0;
      ++s_address;
      std::wstring address = L"10.68." + std::to_wstring(s_address / 250) + L"." + std::to_wstring(s_address % 250 + 1);
      return below(std::make_shared<Node>(L"stored node", InetAddress::parse(address.c_str()), 0), parent);
   }

   static Subject Alone(const std::shared_ptr<NetObj> &object) { return {object, object, nullptr}; }
   static Subject ChangedContainer() { return Alone(below(std::make_shared<Container>(L"changed"), g_infrastructureServiceRoot)); }

   // A container holding a container holding a node: a change of the top
   // one writes the node two levels down.
   static Subject NodeTwoLevelsDown()
   {
      auto top = below(std::make_shared<Container>(L"top"), g_infrastructureServiceRoot);
      auto middle = below(std::make_shared<Container>(L"middle"), top);
      return {top, newNode(middle), nullptr};
   }

   static Subject ParentAndNewChild()
   {
      Subject s = ChangedContainer();
      s.other = below(std::make_shared<Container>(L"new child"), g_infrastructureServiceRoot);
      return s;
   }

   // A parent whose stored link to its child is what the change writes; the
   // child has another parent, so that unbinding leaves it in the tree.
   static Subject ParentWithStoredChild()
   {
      Subject s = ParentAndNewChild();
      EXPECT_TRUE(NetObj::linkObjects(s.target, s.other));
      EXPECT_TRUE(SaveObjectWithRelativesNow(s.target));
      return s;
   }

   // The asset is saved before the object it is linked with, whose row
   // the change writes.
   static Subject AssetAndTarget()
   {
      auto asset = below(std::make_shared<Asset>(L"linked asset"), g_assetRoot);
      auto target = newNode(g_infrastructureServiceRoot);
      return {asset, target, target};
   }

   static void ItemFields(OVCPMessage &msg, uint32_t dciId, const wchar_t *name, int16_t type = DCO_TYPE_ITEM)
   {
      msg.setField(VID_DCI_ID, dciId);
      msg.setField(VID_DCOBJECT_TYPE, type);
      msg.setField(VID_NAME, name);
      msg.setField(VID_DCI_STATUS, static_cast<int16_t>(ITEM_STATUS_ACTIVE));
   }
   static void NewItem(const Subject &, OVCPMessage &msg) { ItemFields(msg, 0, L"cpu"); }
   static uint32_t OnlyItemId(const Subject &s)
   {
      std::unique_ptr<SharedObjectArray<DCObject>> items(static_cast<DataCollectionOwner &>(*s.target).getAllDCObjects(0));
      return (items->size() == 1) ? items->get(0)->getId() : 0;
   }
   // Named after its owner: PostgreSQL refuses by a constraint that the
   // rows already stored must meet.
   static std::wstring NewItemName(const Subject &s) { return L"cpu load " + Id(*s.written); }
   static void RenamedItem(const Subject &s, OVCPMessage &msg) { ItemFields(msg, OnlyItemId(s), NewItemName(s).c_str()); }
   static std::wstring StoredItemName(const Subject &s) { return Committed(L"SELECT name FROM items WHERE node_id=" + Id(*s.written)); }

   // A template with a stored item and its list open: the list holds the
   // template's changes back from its targets until it closes, not from
   // the database.
   Subject templateWithOpenList() const
   {
      auto owner = below(std::make_shared<Template>(L"open list"), g_templateRoot);
      owner->setUserAccess(editor->userId, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DC_CONFIG | OBJECT_ACCESS_MODIFY);
      EXPECT_EQ(editor->rcc(CMD_MODIFY_NODE_DCI, owner->getId(), [](OVCPMessage &msg) { ItemFields(msg, 0, L"cpu"); }), RCC_SUCCESS);
      std::unique_ptr<OVCPMessage> opened = editor->request(CMD_OPEN_NODE_DCI_LIST, owner->getId());
      EXPECT_NE(opened, nullptr);
      if (opened != nullptr)
      {
         EXPECT_EQ(opened->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
         EXPECT_EQ(StreamUntil(editor->client, opened->getId(), [](const OVCPMessage &msg) { return msg.isEndOfSequence(); }).size(), 2u)
             << "the item and the list's end";
      }
      return Alone(owner);
   }

   // A node with one item of the kind, stored by the request that made it.
   Subject nodeWithStoredItem(int16_t type) const
   {
      Subject s = Alone(newNode(g_infrastructureServiceRoot));
      s.target->setUserAccess(editor->userId, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DC_CONFIG | OBJECT_ACCESS_MODIFY);
      EXPECT_EQ(editor->rcc(CMD_MODIFY_NODE_DCI, s.target->getId(), [type](OVCPMessage &msg) { ItemFields(msg, 0, L"removed", type); }),
                RCC_SUCCESS);
      return s;
   }
   static std::function<void(const Subject &, OVCPMessage &)> OnlyItemRemoved(int16_t type)
   {
      return [type](const Subject &s, OVCPMessage &msg)
      {
         msg.setField(VID_DCI_ID, OnlyItemId(s));
         msg.setField(VID_DCOBJECT_TYPE, type);
      };
   }
   static std::function<std::wstring(const Subject &)> RowsOnNode(const wchar_t *table)
   {
      return [table](const Subject &s) { return Committed(L"SELECT COUNT(*) FROM " + std::wstring(table) + L" WHERE node_id=" + Id(*s.written)); };
   }

   Subject policyTemplate() const
   {
      auto owner = below(std::make_shared<Template>(L"policies"), g_templateRoot);
      owner->setUserAccess(editor->userId, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_MANAGE_POLICIES);
      return Alone(owner);
   }

   static std::shared_ptr<Interface> NewInterface()
   {
      auto iface = std::make_shared<Interface>(L"eth0", L"eth0", nullptr, 2, InetAddressList(), 6, 0);
      return below(iface, newNode(g_infrastructureServiceRoot));
   }

   // Interfaces of two nodes, the first written by the link.
   static Subject TwoInterfaces()
   {
      auto local = NewInterface();
      return {local, local, NewInterface()};
   }

   std::vector<StoredChange> changes() const
   {
      std::wstring editorId = std::to_wstring(editor->userId);
      return {
          {"maintenance entered down a tree", NodeTwoLevelsDown, CMD_ENTER_MAINTENANCE_MODE, nullptr,
           [](const Subject &s) { return Committed(L"SELECT maint_initiator FROM object_properties WHERE object_id=" + Id(*s.written)); },
           editorId, RefuseRowsOf(L"object_properties", L"object_id")},
          {"management state switched down a tree", NodeTwoLevelsDown, CMD_CHANGE_OBJECT_MGMT_STATUS,
           [](const Subject &, OVCPMessage &msg) { msg.setField(VID_MGMT_STATUS, false); },
           [](const Subject &s) { return Committed(L"SELECT status FROM object_properties WHERE object_id=" + Id(*s.written)); },
           std::to_wstring(STATUS_UNMANAGED), RefuseRowsOf(L"object_properties", L"object_id")},
          {"child bound", ParentAndNewChild, CMD_BIND_OBJECT, Link(VID_PARENT_ID, VID_CHILD_ID),
           [](const Subject &s) { return Committed(L"SELECT COUNT(*) FROM container_members WHERE container_id=" + Id(*s.written)); },
           L"1", RefuseRowsOf(L"container_members", L"container_id")},
          {"child unbound", ParentWithStoredChild, CMD_UNBIND_OBJECT, Link(VID_PARENT_ID, VID_CHILD_ID),
           [](const Subject &s) { return Committed(L"SELECT COUNT(*) FROM container_members WHERE container_id=" + Id(*s.written)); },
           L"0", [](const Subject &) { return std::make_shared<RefusedDeletion>(L"container_members"); }},
          {"comments changed", ChangedContainer, CMD_UPDATE_OBJECT_COMMENTS,
           [](const Subject &, OVCPMessage &msg) { msg.setField(VID_COMMENTS, L"checked"); },
           [](const Subject &s) { return Committed(L"SELECT comments FROM object_properties WHERE object_id=" + Id(*s.written)); },
           L"checked", RefuseRowsOf(L"object_properties", L"object_id")},
          {"responsible users replaced", ChangedContainer, CMD_UPDATE_RESPONSIBLE_USERS,
           [this](const Subject &, OVCPMessage &msg)
           {
              msg.setField(VID_RESPONSIBLE_USERS_COUNT, static_cast<uint32_t>(1));
              msg.setField(VID_RESPONSIBLE_USERS_BASE, editor->userId);
              msg.setField(VID_RESPONSIBLE_USERS_BASE + 1, L"on call");
           },
           [](const Subject &s) { return Committed(L"SELECT tag FROM responsible_users WHERE object_id=" + Id(*s.written)); },
           L"on call", RefuseRowsOf(L"responsible_users", L"object_id")},
          {"asset property set", [] { return Alone(below(std::make_shared<Asset>(L"stored asset"), g_assetRoot)); },
           CMD_SET_ASSET_PROPERTY,
           [](const Subject &, OVCPMessage &msg)
           {
              msg.setField(VID_NAME, L"note");
              msg.setField(VID_VALUE, L"checked");
           },
           [](const Subject &s) { return Committed(L"SELECT value FROM asset_properties WHERE asset_id=" + Id(*s.written)); },
           L"checked", RefuseRowsOf(L"asset_properties", L"asset_id")},
          {"asset linked", AssetAndTarget, CMD_LINK_ASSET,
           [](const Subject &s, OVCPMessage &msg)
           {
              msg.setField(VID_ASSET_ID, s.target->getId());
              msg.setField(VID_OBJECT_ID, s.other->getId());
           },
           [](const Subject &s)
           {
              return Committed(L"SELECT COUNT(*) FROM object_properties WHERE object_id=" + Id(*s.written) + L" AND asset_id=" +
                               Id(*s.target));
           },
           L"1", RefuseRowsOf(L"object_properties", L"object_id")},
          {"data collection item created", [] { return Alone(newNode(g_infrastructureServiceRoot)); }, CMD_MODIFY_NODE_DCI, NewItem,
           StoredItemName, L"cpu", RefuseRowsOf(L"items", L"node_id")},
          {"data collection item changed on a template whose list is open", [this] { return templateWithOpenList(); },
           CMD_MODIFY_NODE_DCI, RenamedItem,
           [](const Subject &s)
           { return Committed(L"SELECT COUNT(*) FROM items WHERE node_id=" + Id(*s.written) + L" AND name='" + NewItemName(s) + L"'"); },
           L"1", [](const Subject &s) { return std::make_shared<RefusedValue>(L"items", L"name", L"'" + NewItemName(s) + L"'"); }},
          {"data collection item deleted", [this] { return nodeWithStoredItem(DCO_TYPE_ITEM); }, CMD_DELETE_NODE_DCI,
           OnlyItemRemoved(DCO_TYPE_ITEM), RowsOnNode(L"items"), L"0", [](const Subject &) { return std::make_shared<RefusedDeletion>(L"items"); }},
          {"data collection table deleted", [this] { return nodeWithStoredItem(DCO_TYPE_TABLE); }, CMD_DELETE_NODE_DCI,
           OnlyItemRemoved(DCO_TYPE_TABLE), RowsOnNode(L"dc_tables"), L"0",
           [](const Subject &) { return std::make_shared<RefusedDeletion>(L"dc_tables"); }},
          {"agent policy added", [this] { return policyTemplate(); }, CMD_UPDATE_POLICY,
           [](const Subject &s, OVCPMessage &msg)
           {
              msg.setField(VID_TEMPLATE_ID, s.target->getId());
              msg.setField(VID_NAME, L"logs");
              msg.setField(VID_POLICY_TYPE, L"LogParserConfig");
           },
           [](const Subject &s) { return Committed(L"SELECT policy_name FROM ap_common WHERE owner_id=" + Id(*s.written)); }, L"logs",
           RefuseRowsOf(L"ap_common", L"owner_id")},
          {"peer interface set", TwoInterfaces, CMD_UPDATE_PEER_INTERFACE, Link(VID_LOCAL_INTERFACE_ID, VID_PEER_INTERFACE_ID),
           [](const Subject &s)
           {
              return Committed(L"SELECT COUNT(*) FROM interfaces WHERE id=" + Id(*s.written) + L" AND peer_if_id=" + Id(*s.other));
           },
           L"1", RefuseRowsOf(L"interfaces", L"id")},
          {"node decommissioned", [] { return Alone(newNode(g_infrastructureServiceRoot)); }, CMD_DECOMMISSION_NODE,
           [](const Subject &, OVCPMessage &msg) { msg.setField(VID_DECOMMISSION_TIME, static_cast<int64_t>(time(nullptr) + 86400)); },
           [](const Subject &s)
           { return Committed(L"SELECT CASE WHEN decommission_time>0 THEN 1 ELSE 0 END FROM nodes WHERE id=" + Id(*s.written)); },
           L"1", RefuseRowsOf(L"nodes", L"id")},
      };
   }

   // The new object's identifier, 0 when the reply has none.
   uint32_t create(const wchar_t *name, uint32_t expectedRcc = RCC_SUCCESS)
   {
      std::unique_ptr<OVCPMessage> reply = editor->request(CMD_CREATE_OBJECT, 0, NewContainer(name));
      EXPECT_NE(reply, nullptr);
      if (reply == nullptr)
         return 0;
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), expectedRcc) << "creating " << Narrow(name);
      return reply->getFieldAsUInt32(VID_OBJECT_ID);
   }

   LoggedInClient *editor = nullptr;
};

TEST_F(ObjectRequestsStoredTest, WhatTheClientIsToldIsDoneIsInTheDatabase)
{
   uint32_t id = create(L"client made");
   ASSERT_NE(id, 0u);
   EXPECT_EQ(StoredName(id), L"client made");
   EXPECT_EQ(QueryCommittedValue((L"SELECT COUNT(*) FROM container_members WHERE object_id=" + std::to_wstring(id)).c_str()), L"1");

   EXPECT_EQ(editor->rcc(CMD_MODIFY_OBJECT, id, WithNewName(L"client renamed")), RCC_SUCCESS);
   EXPECT_EQ(StoredName(id), L"client renamed");

   EXPECT_EQ(editor->rcc(CMD_DELETE_OBJECT, id), RCC_SUCCESS);
   EXPECT_EQ(StoredName(id), L"<none>");
}

// One refusal for both writes: the database refuses the name, in a new row
// and in a changed one.
TEST_F(ObjectRequestsStoredTest, AWriteTheDatabaseRefusesAnswersItsFailure)
{
   uint32_t id = create(L"kept name");
   ASSERT_NE(id, 0u);
   {
      RefusedValue refused(L"object_properties", L"name", L"'refused'");
      EXPECT_EQ(create(L"refused", RCC_DB_FAILURE), 0u) << "no identifier for an object not stored";
      EXPECT_EQ(editor->rcc(CMD_MODIFY_OBJECT, id, WithNewName(L"refused")), RCC_DB_FAILURE);
   }
   std::unique_ptr<SharedObjectArray<NetObj>> left = g_idxObjectById.getObjects([id](NetObj *object) {
      return (object->getId() != id) && !wcscmp(object->getName(), L"refused");
   });
   EXPECT_EQ(left->size(), 0);
   EXPECT_EQ(StoredName(id), L"kept name");
}

// Longer than the few seconds a creation once waited for a connection
// before it was refused and undone.
TEST_F(ObjectRequestsStoredTest, ACreationWaitsForAPoolBusyWithOtherWork)
{
   std::vector<db_handle_t *> held;
   for (db_handle_t *hdb; (hdb = DBConnectionPoolAcquireConnectionWithin(0)) != nullptr;)
      held.push_back(hdb);
   auto release = [&held]
   {
      for (db_handle_t *hdb : held)
         DBConnectionPoolReleaseConnection(hdb);
      held.clear();
   };
   std::future<uint32_t> created = std::async(std::launch::async,
                                              [this]
                                              {
                                                 OVCPMessage msg(CMD_CREATE_OBJECT, 0);
                                                 NewContainer(L"made behind a busy pool")(msg);
                                                 std::unique_ptr<OVCPMessage> reply = editor->client.request(&msg, 120000);
                                                 return (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : OVCPTestClient::NO_REPLY;
                                              });
   bool answeredWhileBusy = created.wait_for(std::chrono::seconds(7)) == std::future_status::ready;
   release();
   EXPECT_FALSE(answeredWhileBusy) << "answered with " << created.get() << " before the pool gave a connection";
   if (!answeredWhileBusy)
      EXPECT_EQ(created.get(), RCC_SUCCESS);
   EXPECT_EQ(Committed(L"SELECT COUNT(*) FROM object_properties WHERE name='made behind a busy pool'"), L"1");
}

TEST_F(ObjectRequestsStoredTest, EachChangeTheClientIsToldIsDoneIsInTheDatabaseAndOneRefusedAnswersItsFailure)
{
   for (const StoredChange &change : changes())
   {
      auto send = [&change, this](const Subject &s)
      {
         return editor->rcc(change.code, s.target->getId(),
                            [&change, &s](OVCPMessage &msg)
                            {
                               if (change.fill)
                                  change.fill(s, msg);
                            });
      };
      Subject accepted = change.make();
      EXPECT_EQ(send(accepted), RCC_SUCCESS) << change.what;
      EXPECT_EQ(change.stored(accepted), change.done) << change.what;

      Subject refused = change.make();
      std::wstring before = change.stored(refused);
      {
         Refusal refusal = change.refuse(refused);
         EXPECT_EQ(send(refused), RCC_DB_FAILURE) << change.what;
      }
      EXPECT_EQ(change.stored(refused), before) << change.what << ": the refused change is not stored";
      EXPECT_NE(refused.written->getModified(), 0u) << change.what << ": the change waits for the syncer's next pass";
   }
}

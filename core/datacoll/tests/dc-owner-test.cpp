// Owners and their items: a new owner's name, GUID, status and
// publication, items added (made due, re-enabled unless
// disabled, refused on a known identifier), deleted (with their instance
// discovery children, deferred while the collector holds them, put back
// when the deletion they wait on cannot be stored), their
// status set for clients, found by every lookup with per-item access (the
// count of changes that lookups depend on moving with each), and
// a client's bulk change and a client's change of one item (handed on to the
// items a prototype's discovery made), items bound to their owner again,
// and the commits of a batch of changes, at once on nodes and deferred on
// clusters and templates.
#include "dc-test-fixture.h"
#include "log-capture.h"

#include <ovcore-classes-cluster.h>
#include <ovcore-classes-template.h>
#include <ovcore-datacoll-template-updates.h>
#include <ovcore-script-env-server.h>

#include <ovcp.h>
#include <ovcp-fields.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsl-array.h>
#include <ovsl-vm.h>

#include <functional>
#include <thread>

namespace
{
// Records what clients are told of the owners' items.
class ItemSession : public ClientSession
{
 public:
   // Registering in the constructor and unregistering in the destructor ties delivery to the
   // object's life: the registry is handed the raw pointer, so no notice may arrive after the
   // recorder is gone.
   ItemSession() { RegisterClientSession(this); }
   ~ItemSession() override { UnregisterClientSession(this); }

   // User 0 is the one for which the lookups below also return items restricted to another user,
   // so this recorder stands for a client without such limits.
   uint32_t getUserId() const override { return 0; }
   // The owner's identifier is dropped, so notices from different owners land in one list. The
   // tests can tell them apart because add() gives each item its own number.
   void onDCIUpdate(uint32_t, const DCObject &item) override { updates.push_back(item.getId()); }
   void onDCIDelete(uint32_t, uint32_t dciId) override { deletions.push_back(dciId); }

   std::vector<uint32_t> updates;
   std::vector<uint32_t> deletions;
};

// A node that counts the commits of its item changes.
class CountingNode : public Node
{
 public:
   // Both overrides replace the inherited reaction to a commit instead of calling it, so a commit
   // on this node does nothing here but move a counter.
   CountingNode() : Node(L"counting", Address(L"10.7.0.9"), 0) {}
   void onDataCollectionChange() override { changes++; }
   void onInstanceDiscoveryChange() override { instanceChanges++; }

   int changes = 0;
   int instanceChanges = 0;
};

// Base of the tests below. Its members are built anew for each test, after the base fixture and
// destroyed before it, so recorded notices and item numbers do not carry over.
class DCOwnerTest : public DataCollectionTest
{
 protected:
   // Added to the owner, which owns it.
   CountingItem *add(const wchar_t *name, const std::shared_ptr<DataCollectionOwner> &owner = nullptr)
   {
      std::shared_ptr<DataCollectionOwner> target = (owner != nullptr) ? owner : node;
      // The counter moves before use, so the first item is 1001 and m_lastId stays the identifier
      // of the newest item, which some tests rely on. The identifier 4242 used below as an unknown
      // one is far above what a test reaches.
      auto item = new CountingItem(++m_lastId, name, DCI_ORIGIN_INTERNAL, DCI_SCHEDULE_DEFAULT, nullptr, target);
      // With false as the last argument no item update reaches the session; tests that compare
      // session.updates with an exact list depend on these additions being silent.
      EXPECT_TRUE(target->addDCObject(item, false, false));
      // The plain pointer is a view on an item the owner holds. A test that reads the item after
      // deleting it takes a shared pointer from a lookup first.
      return item;
   }

   // Builds an access list of one user. The tests restrict an item to user 9 and then ask as user
   // 7, who is refused, or as user 0, who is not.
   IntegerArray<uint32_t> onlyUser(uint32_t userId)
   {
      IntegerArray<uint32_t> list;
      list.add(userId);
      return list;
   }

   ItemSession session;
   uint32_t m_lastId = 1000;
};
} // namespace

// Each item is given a status, an old poll time and a busy flag before it is added, so the checks
// show what adding resets: a not supported item becomes active, a disabled one stays disabled, and
// the poll time and the flag are cleared for all three.
TEST_F(DCOwnerTest, AddedItemsAreDueAndActiveUnlessDisabled)
{
   struct Case
   {
      int status;
      int expected;
   } cases[] = {{ITEM_STATUS_ACTIVE, ITEM_STATUS_ACTIVE}, {ITEM_STATUS_NOT_SUPPORTED, ITEM_STATUS_ACTIVE}, {ITEM_STATUS_DISABLED, ITEM_STATUS_DISABLED}};
   for (const Case &c : cases)
   {
      auto item = new CountingItem(++m_lastId, L"Agent.Uptime", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, node);
      item->setStatus(c.status, false, false);
      item->setLastPollTime(123456);
      item->setBusyFlag();
      // True as the last argument makes the addition known to clients, which is why three updates
      // are expected after the loop.
      ASSERT_TRUE(node->addDCObject(item, false, true));
      EXPECT_EQ(item->getStatus(), c.expected) << c.status;
      EXPECT_EQ(item->getLastPollTime(), 0);
      EXPECT_FALSE(item->isBusy());
   }
   EXPECT_EQ(session.updates.size(), 3u);

   // m_lastId is not advanced here, so this item carries the number of the third one. A refused
   // item does not pass to the owner, hence the unique_ptr that frees it and the get() that hands
   // over a plain view.
   auto duplicate = std::make_unique<CountingItem>(m_lastId, L"other", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, node);
   EXPECT_FALSE(node->addDCObject(duplicate.get(), false, true));
   // The array returned by getAllDCObjects belongs to the caller; the unique_ptr frees it and with
   // it the references to the items.
   std::unique_ptr<SharedObjectArray<DCObject>> all(node->getAllDCObjects(0));
   EXPECT_EQ(all->size(), 3);
   EXPECT_EQ(session.updates.size(), 3u);
}

TEST_F(DCOwnerTest, DeletedItemsLeaveTheListAndTheirDataIsDeleted)
{
   CountingItem *open = add(L"open");
   CountingItem *closed = add(L"closed");
   closed->setAccessList(onlyUser(9));
   // This reference keeps the item alive once the owner has dropped it, so its deletion counter
   // and status can still be read at the end.
   std::shared_ptr<DCObject> kept = node->getDCObjectById(open->getId(), 0);

   struct Case
   {
      uint32_t itemId;
      uint32_t userId;
      bool deleted;
      // The two refusals come first and must leave the list as it was. User 7 may delete the open
      // item because it has no access list.
      uint32_t rcc;
   } cases[] = {{closed->getId(), 7, false, RCC_ACCESS_DENIED}, {4242, 0, false, RCC_INVALID_DCI_ID}, {open->getId(), 7, true, RCC_SUCCESS}};
   for (const Case &c : cases)
   {
      // A value that no case expects, so a call that forgets to set the code is noticed.
      uint32_t rcc = 0xFFFF;
      EXPECT_EQ(node->deleteDCObject(c.itemId, true, c.userId, &rcc), c.deleted) << c.itemId;
      EXPECT_EQ(rcc, c.rcc) << c.itemId;
   }
   EXPECT_EQ(node->getDCObjectById(open->getId(), 0), nullptr);
   EXPECT_NE(node->getDCObjectById(closed->getId(), 0), nullptr);
   // The counter shows that the item's data was deleted once; the item itself is also left
   // disabled, so a holder of an old reference does not see it as active.
   EXPECT_EQ(static_cast<CountingItem *>(kept.get())->deletions, 1);
   EXPECT_EQ(kept->getStatus(), ITEM_STATUS_DISABLED);
   EXPECT_EQ(session.deletions, std::vector<uint32_t>{open->getId()});
}

// Deletion has two halves here: the item leaves the list at once, while its data is deleted when
// the busy flag is cleared. Deleting the data earlier would pull it from under a collector that is
// still working on the item.
TEST_F(DCOwnerTest, DeletingABusyItemIsDeferredUntilItIsFree)
{
   LogCapture log;
   CountingItem *item = add(L"busy");
   // Stands for the collector's reference. Without it the plain pointer used after the deletion
   // could refer to a destroyed item.
   std::shared_ptr<DCObject> collector = node->getDCObjectById(item->getId(), 0);
   item->setBusyFlag();

   ASSERT_TRUE(node->deleteDCObject(item->getId(), true, 0));
   EXPECT_EQ(node->getDCObjectById(item->getId(), 0), nullptr);
   EXPECT_EQ(item->deletions, 0);
   EXPECT_TRUE(log.contains(L"DataCollectionOwner::deleteDCObject: destruction of DCO " + std::to_wstring(item->getId()) + L" delayed"));

   // Clearing the flag is what completes the waiting deletion: the counter goes from 0 to 1 within
   // this call, with no further call on the node.
   item->clearBusyFlag();
   EXPECT_EQ(item->deletions, 1);
}

TEST_F(DCOwnerTest, DeletingAPrototypeDeletesTheItemsItsDiscoveryCreated)
{
   CountingItem *prototype = add(L"FileSystem.Free({instance})");
   prototype->setInstanceDiscoveryMethod(IDM_AGENT_LIST);
   CountingItem *other = add(L"Agent.Uptime");
   std::vector<std::shared_ptr<DCObject>> children;
   for (const wchar_t *name : {L"FileSystem.Free(/)", L"FileSystem.Free(/var)"})
   {
      CountingItem *child = add(name);
      // A discovered item is tied to its prototype by this pair: the node's own identifier as the
      // template and the prototype's identifier as the template item. The unrelated item lacks the
      // pair and so survives.
      child->setTemplateId(node->getId(), prototype->getId());
      // References are kept because the children are read after the prototype's deletion has
      // removed them from the node.
      children.push_back(node->getDCObjectById(child->getId(), 0));
   }

   // The identifier is copied because no reference to the prototype is held, so its pointer must
   // not be used after the deletion.
   uint32_t prototypeId = prototype->getId();
   ASSERT_TRUE(node->deleteDCObject(prototypeId, true, 0));
   std::unique_ptr<SharedObjectArray<DCObject>> left(node->getAllDCObjects(0));
   ASSERT_EQ(left->size(), 1);
   EXPECT_EQ(left->get(0), other);
   // The order matters: the children are reported before the prototype they came from.
   EXPECT_EQ(session.deletions, (std::vector<uint32_t>{children[0]->getId(), children[1]->getId(), prototypeId}));
   for (const std::shared_ptr<DCObject> &child : children)
      EXPECT_EQ(static_cast<CountingItem *>(child.get())->deletions, 1);
}

// A deletion that holds only once stored: while the store is refused the
// prototype and the items its discovery made stand where they stood, their
// data kept and nobody told; stored, they go as any deletion does. An item
// the user may not delete or that does not exist never reaches the store.
TEST_F(DCOwnerTest, ADeletionOnceStoredPutsTheItemAndItsChildrenBackWhenTheStoreIsRefused)
{
   // The items are added in the order prototype, first child, unrelated item, second child. With
   // the unrelated item in between, putting the removed ones back at the end of the list would
   // give another order and fail the comparison.
   CountingItem *prototype = add(L"FileSystem.Free({instance})");
   prototype->setInstanceDiscoveryMethod(IDM_AGENT_LIST);
   CountingItem *first = add(L"FileSystem.Free(/)");
   CountingItem *other = add(L"Agent.Uptime");
   CountingItem *second = add(L"FileSystem.Free(/var)");
   for (CountingItem *child : {first, second})
      child->setTemplateId(node->getId(), prototype->getId());
   other->setAccessList(onlyUser(9));
   // Returns the items in list order, so comparing two results checks both membership and
   // position.
   auto listed = [this]
   {
      std::unique_ptr<SharedObjectArray<DCObject>> all(node->getAllDCObjects(0));
      std::vector<DCObject *> items;
      for (int i = 0; i < all->size(); i++)
         items.push_back(all->get(i));
      return items;
   };
   const std::vector<DCObject *> before = listed();

   // Counts calls of the store callback. The callback itself would report success, so the two
   // refusals that follow come from the checks made before it, and the count stays at 0.
   int stores = 0;
   json_t *deleted = nullptr;
   EXPECT_EQ(node->deleteDCObjectOnceStored(other->getId(), 7, [&] { return ++stores > 0; }, &deleted), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(node->deleteDCObjectOnceStored(4242, 0, [&] { return ++stores > 0; }, &deleted), static_cast<uint32_t>(RCC_INVALID_DCI_ID));
   EXPECT_EQ(stores, 0);

   // Runs in the middle of the deletion, when the prototype and both children are already out of
   // the list, and then answers false to make the deletion fail.
   auto refused = [&]
   {
      EXPECT_EQ(listed(), std::vector<DCObject *>{other}) << "the store sees the items out of the list";
      return false;
   };
   // Kept to show that after the refusal a lookup by identifier returns the same object, not one
   // made anew.
   std::shared_ptr<DCObject> held = node->getDCObjectById(prototype->getId(), 0);
   EXPECT_EQ(node->deleteDCObjectOnceStored(prototype->getId(), 0, refused, &deleted),
             static_cast<uint32_t>(RCC_DB_FAILURE));
   EXPECT_EQ(listed(), before);
   // On refusal the description is not handed out, so there is nothing for the caller to release.
   EXPECT_EQ(deleted, nullptr);
   EXPECT_EQ(node->getDCObjectById(prototype->getId(), 0), held);
   for (CountingItem *item : {prototype, first, second})
   {
      // Neither the data nor the status may be touched before the store has answered, since
      // neither could be undone by putting the item back in the list.
      EXPECT_EQ(item->deletions, 0) << item->getName().cstr();
      EXPECT_NE(item->getStatus(), ITEM_STATUS_DISABLED);
   }
   EXPECT_TRUE(session.deletions.empty());

   // The callback reports success only if the list holds just the unrelated item at that moment; a
   // wrong list would turn into a failed store and show in the code.
   EXPECT_EQ(node->deleteDCObjectOnceStored(prototype->getId(), 0, [&] { return listed() == std::vector<DCObject *>{other}; }, &deleted),
             static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_NE(deleted, nullptr);
   EXPECT_STREQ(json_string_value(json_object_get(deleted, "name")), "FileSystem.Free({instance})");
   // The description is a JSON object that belongs to the caller after a successful deletion.
   json_decref(deleted);
   EXPECT_EQ(listed(), std::vector<DCObject *>{other});
   for (CountingItem *item : {prototype, first, second})
      EXPECT_EQ(item->deletions, 1);
   EXPECT_EQ(session.deletions.size(), 3u);
}

TEST_F(DCOwnerTest, StatusOfSeveralItemsAnswersOneCodePerIdentifier)
{
   StatusSession statuses(0);
   CountingItem *open = add(L"open");
   CountingItem *closed = add(L"closed");
   closed->setAccessList(onlyUser(9));
   IntegerArray<uint32_t> ids;
   ids.add(open->getId());
   ids.add(4242);
   ids.add(closed->getId());

   // The answers stand at the positions of the identifiers asked for, so one bad identifier
   // neither shifts the others nor stops the rest: the item before the unknown one is still
   // disabled. The caller frees the array.
   std::unique_ptr<IntegerArray<uint32_t>> codes(node->setItemStatus(ids, ITEM_STATUS_DISABLED, 7, true));
   ASSERT_EQ(codes->size(), 3);
   EXPECT_EQ(codes->get(0), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(codes->get(1), static_cast<uint32_t>(RCC_INVALID_DCI_ID));
   EXPECT_EQ(codes->get(2), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(open->getStatus(), ITEM_STATUS_DISABLED);
   EXPECT_EQ(closed->getStatus(), ITEM_STATUS_ACTIVE);
   // One notice for three identifiers: the refused and the unknown one cause none.
   ASSERT_EQ(statuses.notices.size(), 1u);
   EXPECT_EQ(statuses.notices[0].dciId, open->getId());
}

// Lookups by identifier and name go through an index that items may be
// renamed behind and that adds and deletes drop.
TEST_F(DCOwnerTest, LookupsByIdentifierAndNameFollowRenamesAddsAndDeletes)
{
   CountingItem *first = add(L"Disk.Free");
   CountingItem *second = add(L"Disk.Used");
   // Besides checking that case is ignored, this lookup runs before the rename so that an index
   // holding the old name can exist when the item changes behind it.
   EXPECT_EQ(node->getDCObjectByName(L"disk.free", 0).get(), first);
   EXPECT_EQ(node->getDCObjectById(second->getId(), 0).get(), second);

   first->setName(L"Disk.Total");
   EXPECT_EQ(node->getDCObjectByName(L"Disk.Free", 0), nullptr) << "a stale entry";
   EXPECT_EQ(node->getDCObjectByName(L"DISK.TOTAL", 0).get(), first) << "a new name";

   uint32_t secondId = second->getId();
   ASSERT_TRUE(node->deleteDCObject(secondId, true, 0));
   EXPECT_EQ(node->getDCObjectById(secondId, 0), nullptr);
   EXPECT_EQ(node->getDCObjectByName(L"Disk.Used", 0), nullptr);
   // A new item takes the name of the deleted one under another identifier; both lookups must lead
   // to the new item and not to a leftover entry.
   CountingItem *third = add(L"Disk.Used");
   EXPECT_EQ(node->getDCObjectByName(L"Disk.Used", 0).get(), third);
   EXPECT_EQ(node->getDCObjectById(third->getId(), 0).get(), third);
}

// Every change of a field that lookups select by moves the owner's count,
// so that the name side is built again and an answer kept by a caller is
// known to be stale; the items of one name are tried in list order.
TEST_F(DCOwnerTest, ChangesOfLookedUpFieldsMoveTheItemChangeCount)
{
   // The two names differ in case alone, so for a lookup they are one name, and the filter decides
   // between them. With both active the one added first is found.
   CountingItem *first = add(L"Disk.Free");
   CountingItem *second = add(L"disk.free");
   auto active = [](DCObject *item) { return item->getStatus() == ITEM_STATUS_ACTIVE; };
   EXPECT_EQ(node->getDCObjectByName(L"DISK.FREE", active, 0).get(), first);

   // The document is shared by the table through a reference and so is released after the loop has
   // run.
   json_t *rename = json_loads(R"({"name":"Disk.Total"})", 0, nullptr);
   struct Case
   {
      const char *change;
      std::function<void()> make;
   } cases[] = {
       {"status", [&] { first->setStatus(ITEM_STATUS_DISABLED, false, false); }},
       {"name", [&] { second->setName(L"Disk.Used"); }},
       {"name from a client's document", [&] { ASSERT_EQ(second->updateFromJSON(rename, false), static_cast<uint32_t>(RCC_SUCCESS)); }},
       {"origin", [&] { first->setOrigin(DCI_ORIGIN_PUSH); }},
       {"instance discovery method", [&] { first->setInstanceDiscoveryMethod(IDM_OTLP); }},
       {"instance discovery data", [&] { first->setInstanceDiscoveryData(L"disk.*;mount"); }},
       {"template", [&] { second->setTemplateId(node->getId(), first->getId()); }},
       {"instance macros", [&] { second->expandInstance(); }},
       {"item added", [&] { add(L"Disk.Inodes"); }},
   };
   // The changes run in order and build on each other: the second item becomes Disk.Used, then
   // Disk.Total, and the first stays disabled, which the lookups after the loop rely on.
   for (const Case &c : cases)
   {
      uint64_t before = node->getItemChangeCount();
      c.make();
      // Compared for difference and not for a step of one: what callers may rely on is that the
      // count is no longer the same.
      EXPECT_NE(node->getItemChangeCount(), before) << c.change;
   }
   json_decref(rename);
   EXPECT_EQ(node->getDCObjectByName(L"disk.free", active, 0), nullptr) << "the first disabled, the second renamed";
   EXPECT_EQ(node->getDCObjectByName(L"disk.total", active, 0).get(), second);
   // Enabling the item again must bring it back under its unchanged name, although the lookup just
   // before answered that there was none.
   first->setStatus(ITEM_STATUS_ACTIVE, false, false);
   EXPECT_EQ(node->getDCObjectByName(L"disk.free", active, 0).get(), first);
}

TEST_F(DCOwnerTest, LookupsMatchTheirFieldAndTheFirstMatchDecidesAccess)
{
   CountingItem *web = add(L"Net.HTTP.Status");
   web->setDescription(L"Status of web service");
   web->setUserTag(L"WebServer");
   // This item gets no user tag, so the filter on tags below leaves it out, while it still counts
   // among the four items of the node.
   CountingItem *systemTagged = new CountingItem(++m_lastId, L"System.Tagged", DCI_ORIGIN_INTERNAL, DCI_SCHEDULE_DEFAULT, nullptr, node);
   ASSERT_TRUE(node->addDCObject(systemTagged, false, false));
   CountingItem *child = add(L"Child");
   // The lookup by template item uses the second number, 55; the first, 77, is the template.
   child->setTemplateId(77, 55);
   CountingItem *hidden = add(L"Hidden");
   // The tag shares the start "web" with the other one, so the patterns need their fourth letter:
   // WEBS* reaches the first item and webc* this one, which user 7 gets as no result and user 9 as
   // the item.
   hidden->setUserTag(L"webcache");
   hidden->setAccessList(onlyUser(9));

   // All lookups run while the table is being filled; the loop after it merely compares the
   // results.
   struct Case
   {
      const char *lookup;
      std::shared_ptr<DCObject> found;
      DCObject *expected;
   } cases[] = {
       {"name", node->getDCObjectByName(L"net.http.STATUS", 7), web},
       {"description", node->getDCObjectByDescription(L"STATUS OF WEB SERVICE", 7), web},
       {"tag", node->getDCObjectByTag(L"webserver", 7), web},
       {"tag pattern", node->getDCObjectByTagPattern(L"WEBS*", 7), web},
       {"tag pattern, first match hidden", node->getDCObjectByTagPattern(L"webc*", 7), nullptr},
       {"tag pattern, hidden match for its user", node->getDCObjectByTagPattern(L"webc*", 9), hidden},
       {"template item", node->getDCObjectByTemplateId(55, 7), child},
       {"GUID", node->getDCObjectByGUID(child->getGuid(), 7), child},
       {"unknown name", node->getDCObjectByName(L"none", 0), nullptr},
       {"hidden by identifier", node->getDCObjectById(hidden->getId(), 7), nullptr},
       {"hidden for the system", node->getDCObjectById(hidden->getId(), 0), hidden},
   };
   for (const Case &c : cases)
      EXPECT_EQ(c.found.get(), c.expected) << c.lookup;

   // Two items have a user tag, but one is restricted to user 9, so user 7 gets one.
   SharedObjectArray<DCObject> tagged = node->getDCObjectsByFilter([](DCObject *item) { return !item->getUserTag().isEmpty(); }, 7);
   ASSERT_EQ(tagged.size(), 1);
   EXPECT_EQ(tagged.get(0), web);
   std::unique_ptr<SharedObjectArray<DCObject>> all(node->getAllDCObjects(0));
   EXPECT_EQ(all->size(), 4);
   std::unique_ptr<SharedObjectArray<DCObject>> visible(node->getAllDCObjects(7));
   EXPECT_EQ(visible->size(), 3);
}

TEST_F(DCOwnerTest, RegularExpressionsMatchNamesOrDescriptions)
{
   CountingItem *web = add(L"Net.HTTP.Status");
   web->setDescription(L"Status of web service");
   add(L"Agent.Uptime")->setDescription(L"Uptime of the agent");

   struct Case
   {
      const wchar_t *regex;
      bool searchName;
      // For example, "^status" matches no name, as Net.HTTP.Status does not begin with it, but
      // matches the description "Status of web service"; "of" occurs in both descriptions and
      // gives 2. Case is ignored.
      int matches;
   } cases[] = {{L"status", true, 1}, {L"^status", true, 0}, {L"^status", false, 1}, {L"uptime|http", true, 2}, {L"of", false, 2}};
   for (const Case &c : cases)
   {
      std::unique_ptr<SharedObjectArray<DCObject>> found(node->getDCObjectsByRegex(c.regex, c.searchName, 0));
      ASSERT_NE(found, nullptr) << c.regex;
      EXPECT_EQ(found->size(), c.matches) << c.regex << " " << c.searchName;
   }
   // An expression that cannot be compiled gives null, unlike one that matches nothing, which
   // gives an empty array. Callers have to tell the two apart.
   EXPECT_EQ(node->getDCObjectsByRegex(L"(unclosed", true, 0), nullptr);
}

TEST_F(DCOwnerTest, EnumerationStopsWhereTheCallbackSaysSo)
{
   for (const wchar_t *name : {L"a", L"b", L"c"})
      add(name);
   std::vector<uint32_t> visited;
   // The callback is a plain function without captures, so its results travel through the context
   // pointer. It continues at index 0 and stops at index 1, so the third item is not visited.
   auto upToSecond = [](const std::shared_ptr<DCObject> &, uint32_t index, void *context)
   {
      static_cast<std::vector<uint32_t> *>(context)->push_back(index);
      return index < 1;
   };
   EXPECT_FALSE(node->enumDCObjects(upToSecond, &visited));
   EXPECT_EQ(visited, (std::vector<uint32_t>{0, 1}));
   visited.clear();
   // The result tells whether the walk reached the end: true here, false above where the callback
   // ended it.
   EXPECT_TRUE(node->enumDCObjects([](const std::shared_ptr<DCObject> &, uint32_t, void *) { return true; }, nullptr));
}

TEST_F(DCOwnerTest, NodesCommitEveryChangeAndClustersOnlyWhenAsked)
{
   auto counting = Insert(std::make_shared<CountingNode>());
   CountingItem *item = add(L"Agent.Uptime", counting);
   add(L"FileSystem.Free({instance})", counting);
   // The method is set after the item was added, so at the time of the addition it was no
   // prototype and the count of instance discovery changes stays at 0.
   counting->getDCObjectByName(L"FileSystem.Free({instance})", 0)->setInstanceDiscoveryMethod(IDM_AGENT_LIST);
   ASSERT_TRUE(counting->deleteDCObject(item->getId(), true, 0));
   // Two additions and one deletion, each committed by itself.
   EXPECT_EQ(counting->changes, 3);
   EXPECT_EQ(counting->instanceChanges, 0);

   auto prototype = new CountingItem(++m_lastId, L"Process.Count({instance})", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, counting);
   // Set before the addition this time, so adding the item raises both counters.
   prototype->setInstanceDiscoveryMethod(IDM_AGENT_LIST);
   ASSERT_TRUE(counting->addDCObject(prototype, false, false));
   EXPECT_EQ(counting->changes, 4);
   EXPECT_EQ(counting->instanceChanges, 1);

   auto cluster = Insert(std::make_shared<Cluster>(L"cluster", 0));
   // Ending a save with the flags that beginning it returned clears them. Done first so that flags
   // left from creating the cluster do not hide what the addition sets.
   cluster->endSave(cluster->beginSave());
   add(L"Cluster.Uptime", cluster);
   EXPECT_EQ(cluster->beginSave() & CHANGE_DATA_COLLECTION, CHANGE_DATA_COLLECTION);
   cluster->endSave(cluster->beginSave());
   // The flag has just been cleared, yet the commit sets it again because the added item was still
   // waiting to be committed. The second commit further down finds nothing waiting and leaves the
   // flag clear.
   cluster->applyDCIChanges(false);
   EXPECT_EQ(cluster->beginSave() & CHANGE_DATA_COLLECTION, CHANGE_DATA_COLLECTION);
   cluster->endSave(cluster->beginSave());
   cluster->applyDCIChanges(false);
   EXPECT_EQ(cluster->beginSave() & CHANGE_DATA_COLLECTION, 0u);
}

TEST_F(DCOwnerTest, ATemplateQueuesItsTargetsWhenItsChangesAreCommitted)
{
   auto tmpl = Insert(std::make_shared<Template>(L"template"));
   // The node must be a target before the commit, since the commit queues one task for each
   // target.
   ASSERT_TRUE(tmpl->applyToTarget(node));
   add(L"Agent.Uptime", tmpl);
   // The queue is global, so this check also needs it to be empty when the test starts.
   EXPECT_EQ(g_templateUpdateQueue.size(), 0u);
   tmpl->applyDCIChanges(false);
   ASSERT_EQ(g_templateUpdateQueue.size(), 1u);
   // The task taken from the queue belongs to the test, which frees it.
   std::unique_ptr<TemplateUpdateTask> task(g_templateUpdateQueue.get());
   EXPECT_EQ(task->targetId, node->getId());
   EXPECT_EQ(task->updateType, TEMPLATE_UPDATE_APPLY);
}

TEST_F(DCOwnerTest, ABulkChangeSetsTheGivenFieldsOfTheItemsTheUserMaySee)
{
   CountingItem *open = add(L"open");
   CountingItem *closed = add(L"closed");
   closed->setAccessList(onlyUser(9));
   // Clears the flags set by the additions, so the checks below see just what the bulk change
   // does.
   node->endSave(node->beginSave());

   OVCPMessage empty;
   // A message without a list of items changes nothing and does not mark the node as modified.
   EXPECT_EQ(node->updateMultipleDCObjects(empty, 7), 0);
   EXPECT_EQ(node->beginSave() & CHANGE_DATA_COLLECTION, 0u);

   OVCPMessage msg;
   uint32_t ids[] = {open->getId(), 4242, closed->getId()};
   msg.setFieldFromInt32Array(VID_ITEM_LIST, 3, ids);
   msg.setField(VID_POLLING_SCHEDULE_TYPE, static_cast<int16_t>(DCI_SCHEDULE_CUSTOM));
   // The interval travels as text and is read back as the number 120; it is sent together with the
   // custom schedule type.
   msg.setField(VID_POLLING_INTERVAL, L"120");
   msg.setField(VID_UNITS_NAME, L"B/s");
   msg.setFieldFromTime(VID_THRESHOLDS_DISABLE_END_TIME, 1800000000);
   // Three identifiers are sent and one item is changed: the unknown one and the one hidden from
   // user 7 are passed over without failing the call.
   EXPECT_EQ(node->updateMultipleDCObjects(msg, 7), 1);

   EXPECT_EQ(open->getPollingScheduleType(), DCI_SCHEDULE_CUSTOM);
   EXPECT_EQ(open->getEffectivePollingInterval(), 120);
   EXPECT_STREQ(open->getUnitName(), L"B/s");
   EXPECT_EQ(open->getThresholdDisableEndTime(), 1800000000);
   // A field the message does not carry keeps its value; the retention type stands for those.
   EXPECT_EQ(open->getRetentionType(), DCI_RETENTION_DEFAULT);
   EXPECT_EQ(closed->getPollingScheduleType(), DCI_SCHEDULE_DEFAULT);
   EXPECT_EQ(session.updates, std::vector<uint32_t>{open->getId()});
   EXPECT_EQ(node->beginSave() & CHANGE_DATA_COLLECTION, CHANGE_DATA_COLLECTION);
}

TEST_F(DCOwnerTest, ScriptsGetTheItemsThatMatchEveryCriterion)
{
   CountingItem *web = add(L"Net.HTTP.Status");
   web->setUserTag(L"web");
   web->setRelatedObject(77);
   add(L"Net.HTTP.Time")->setUserTag(L"web");
   add(L"Agent.Uptime");
   add(L"Net.HTTP.Hidden")->setAccessList(onlyUser(9));

   struct Case
   {
      const wchar_t *name;
      const wchar_t *tag;
      uint32_t relatedObject;
      // Null or 0 means that a criterion is not applied. User 7 does not see the hidden item, so
      // no criteria give 3 and not 4, and net.http.* gives 2 and not 3. Tag and related object
      // together leave 1.
      int count;
   } cases[] = {{nullptr, nullptr, 0, 3}, {L"net.http.*", nullptr, 0, 2}, {nullptr, L"WEB", 0, 2}, {L"*", L"web", 77, 1}, {L"none", nullptr, 0, 0}};
   OVSL_VM vm(new OVSL_ServerEnv());
   for (const Case &c : cases)
   {
      // Each case fills an array of its own, since the call adds to the array it is given; the
      // value is released before the next case.
      OVSL_Value *array = vm.createValue(new OVSL_Array(&vm));
      node->getAllDCObjectsForOVSL(array->getValueAsArray(), &vm, c.name, nullptr, c.tag, c.relatedObject, 7);
      EXPECT_EQ(array->getValueAsArray()->size(), c.count) << (c.name != nullptr ? c.name : L"") << " " << c.relatedObject;
      vm.releaseValue(array);
   }
}

TEST_F(DCOwnerTest, AClientChangesAnItemItMaySeeAndAPrototypeHandsItOn)
{
   CountingItem *prototype = add(L"FileSystem.Free({instance})");
   prototype->setInstanceDiscoveryMethod(IDM_AGENT_LIST);
   CountingItem *child = add(L"FileSystem.Free(/var)");
   child->setTemplateId(node->getId(), prototype->getId());
   // The instance that replaces {instance} when the prototype's fields are handed on, so
   // FileSystem.Used({instance}) becomes FileSystem.Used(/var) in the child.
   child->setInstanceDiscoveryData(L"/var");
   CountingItem *closed = add(L"closed");
   closed->setAccessList(onlyUser(9));
   node->endSave(node->beginSave());
   session.updates.clear();

   OVCPMessage msg;
   // The message starts from the prototype's present fields, so what is not overwritten below
   // arrives unchanged, including the instance discovery method.
   prototype->createMessage(&msg);
   msg.setField(VID_NAME, L"FileSystem.Used({instance})");
   msg.setField(VID_RETENTION_TYPE, static_cast<int16_t>(DCI_RETENTION_CUSTOM));
   msg.setField(VID_RETENTION_TIME, L"14");
   struct Case
   {
      uint32_t itemId;
      uint32_t userId;
      uint32_t rcc;
   } cases[] = {{closed->getId(), 7, RCC_ACCESS_DENIED}, {4242, 0, RCC_INVALID_DCI_ID}, {prototype->getId(), 7, RCC_SUCCESS}};
   for (const Case &c : cases)
   {
      // The count starts at 99 to show that a successful call sets it to 0. The pointers start as
      // null because they are freed after refused calls as well.
      uint32_t numMaps = 99, *mapIndex = nullptr, *mapId = nullptr;
      EXPECT_EQ(node->updateDCObject(c.itemId, msg, &numMaps, &mapIndex, &mapId, c.userId), c.rcc) << c.itemId;
      if (c.rcc == RCC_SUCCESS)
      {
         EXPECT_EQ(numMaps, 0u);
      }
      MemFree(mapIndex);
      MemFree(mapId);
   }

   EXPECT_STREQ(prototype->getName(), L"FileSystem.Used({instance})");
   EXPECT_STREQ(child->getName(), L"FileSystem.Used(/var)");
   EXPECT_EQ(child->getEffectiveRetentionTime(), 14);
   // The message carries the prototype's discovery method, but the child must not take it over, or
   // it would become a prototype itself.
   EXPECT_EQ(child->getInstanceDiscoveryMethod(), IDM_NONE);
   // The child's change is reported to clients as an item update; the prototype's own change is
   // not among these notices.
   EXPECT_EQ(session.updates, std::vector<uint32_t>{child->getId()});
   EXPECT_EQ(node->beginSave() & CHANGE_DATA_COLLECTION, CHANGE_DATA_COLLECTION);
}

namespace
{
// Counts the notices of object changes and, while it is told of a
// deletion, has another thread look the owner's items up, as a session's
// own thread would; under the list's write lock that thread would wait for
// ever.
class LookingSession : public ItemSession
{
 public:
   explicit LookingSession(const std::shared_ptr<DataCollectionOwner> &owner) : m_owner(owner) {}
   void onObjectChange(const std::shared_ptr<NetObj> &, bool) override { objectChanges++; }
   void onDCIDelete(uint32_t objectId, uint32_t dciId) override
   {
      ItemSession::onDCIDelete(objectId, dciId);
      // No list has this size, so a lookup that did not run would show in the result.
      int left = -1;
      std::thread lookup(
          [this, &left]()
          {
             std::unique_ptr<SharedObjectArray<DCObject>> items(m_owner->getAllDCObjects(0));
             left = items->size();
          });
      // Waiting here keeps the notifying thread inside the notice until the lookup is done, which
      // is what exposes a held lock. It also keeps the local variable alive while the other thread
      // writes to it.
      lookup.join();
      itemsLeft.push_back(left);
   }

   int objectChanges = 0;
   std::vector<int> itemsLeft;

 private:
   std::shared_ptr<DataCollectionOwner> m_owner;
};
} // namespace

TEST_F(DCOwnerTest, ClientsHearOfAnAddedItemOnceAndOfADeletedOneOutsideTheListLock)
{
   LookingSession looking(node);
   CountingItem *prototype = add(L"Process.Count({instance})");
   EXPECT_EQ(looking.objectChanges, 1);
   prototype->setInstanceDiscoveryMethod(IDM_AGENT_LIST);
   CountingItem *child = add(L"Process.Count(sshd)");
   child->setTemplateId(node->getId(), prototype->getId());
   add(L"Agent.Uptime");

   uint32_t prototypeId = prototype->getId(), childId = child->getId();
   json_t *description = nullptr;
   ASSERT_TRUE(node->deleteDCObject(prototypeId, true, 0, nullptr, &description));
   EXPECT_EQ(looking.deletions, (std::vector<uint32_t>{childId, prototypeId}));
   // Both notices find one item left, not two and then one: the prototype and its child are out of
   // the list before the first notice goes out.
   EXPECT_EQ(looking.itemsLeft, (std::vector<int>{1, 1}));
   ASSERT_NE(description, nullptr);
   EXPECT_STREQ(json_string_value(json_object_get(description, "name")), "Process.Count({instance})");
   // The description shows the item as it was before the deletion, which leaves it disabled.
   EXPECT_STREQ(json_string_value(json_object_get(description, "status")), "active");
   json_decref(description);
}

TEST_F(DCOwnerTest, AssociatingItemsBindsThemToTheOwnerWithTheirIdentifiers)
{
   auto other = Insert(std::make_shared<Node>(L"other", Address(L"10.7.0.2"), 0));
   // The item is made for one node and added to another, so the owner it was built with differs
   // from the one that holds it.
   auto item = new CountingItem(++m_lastId, L"Agent.Uptime", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, other);
   ASSERT_TRUE(node->addDCObject(item, false, false));
   uuid guid = item->getGuid();
   // Binding the items again sets the owner to the node that holds them while identifier and GUID
   // stay, so references to the item by either remain valid.
   node->associateItems();
   EXPECT_EQ(item->getOwnerId(), node->getId());
   EXPECT_EQ(item->getOwner(), node);
   EXPECT_EQ(item->getId(), m_lastId);
   EXPECT_TRUE(item->getGuid().equals(guid));
}

namespace
{
class NewOwner : public DataCollectionOwner
{
 public:
   using DataCollectionOwner::DataCollectionOwner;
   // Opens the creation time, which the base class does not offer publicly, to the test.
   time_t creationTime() const { return m_creationTime; }
};
} // namespace

TEST_F(DCOwnerTest, ANewOwnerIsNormalUnpublishedAndKeepsAGivenGuid)
{
   LookingSession looking(node);
   uuid guid = uuid::generate();
   time_t before = time(nullptr);
   // The 80 characters exceed the room for a name, which is cut to NAME_SIZE - 1 characters to
   // leave space for the terminator.
   auto owner = Insert(std::make_shared<NewOwner>(std::wstring(80, L'x').c_str(), guid));
   EXPECT_EQ(wcslen(owner->getName()), NetObj::NAME_SIZE - 1);
   EXPECT_TRUE(owner->getGuid().equals(guid));
   EXPECT_GE(owner->creationTime(), before);
   EXPECT_EQ(owner->getStatus(), STATUS_NORMAL);
   add(L"Agent.Uptime", owner);
   // Adding an item to the published node in the test above gave one object change; for this
   // owner, not yet published, clients hear nothing.
   EXPECT_EQ(looking.objectChanges, 0);

   // A null GUID asks for a new one, so an owner does not end up without an identity.
   auto withoutGuid = Insert(std::make_shared<NewOwner>(L"other", uuid::NULL_UUID));
   EXPECT_FALSE(withoutGuid->getGuid().isNull());
}

// The automatic binding polls of dashboards and dashboard templates over a
// small tree ("web1" and "web2" of role web, "db1" of role db), run through
// their polling parts as the poll manager runs them: a dashboard joins the
// dashboards of the objects its filter accepts; a template keeps one
// instance per accepted object across polls, renames, re-creates and
// deletes them, and rewrites them when a client changes its elements.
#include "lookup-tree.h"
#include "wait-until.h"

#include <ovcore-classes-dashboard.h>
#include <ovcore-classes-roots.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects.h>
#include <ovcore-server.h>
#include <ovcore-sessions.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovthread.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <string>
#include <vector>

namespace
{
// The filter reads the custom attribute "role" through $object. node() below sets it, so web1 and
// web2 pass and db1 is rejected until a test changes an attribute.
const wchar_t WEB_FILTER[] = L"return $object.role == \"web\";";
// Bit 0x1 turns binding on and bit 0x2 adds unbinding, so 3 is both. Bit 0x2 alone leaves the poll
// disabled, as the second test shows.
const uint32_t BIND_ONLY = 1;
const uint32_t BIND_AND_UNBIND = 3;

// Keeps the text of each poller message in order, so a test can look for one line with said() or
// compare the whole output of a poll.
class LineSession : public ClientSession
{
 public:
   uint32_t getUserId() const override { return 0; }
   void sendPollerMsg(uint32_t, const wchar_t *text) override { lines.push_back(text); }

   std::vector<std::wstring> lines;
};

class DashboardAutoBindTest : public testing::Test
{
 protected:
   // The pool is shared by the tests of the suite. It has to outlive each poll, because an
   // instance that loses its object is deleted after autobindPoll has returned.
   static void SetUpTestSuite() { g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2); }
   static void TearDownTestSuite()
   {
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
   }

   // The object store is set up before the first node goes in. The three nodes share one address,
   // so only the name and the role tell them apart.
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      InitObjects();
      web1 = node(L"web1", L"web");
      web2 = node(L"web2", L"web");
      db1 = node(L"db1", L"db");
   }
   void TearDown() override { ResetObjectStore(); }

   std::shared_ptr<Node> node(const wchar_t *name, const wchar_t *role)
   {
      auto n = Insert(std::make_shared<Node>(name, Address(L"10.6.0.1"), 0));
      n->setCustomAttribute(L"role", SharedString(role), 0, StateChange::SET);
      return n;
   }

   // Clearing the lines first means that session.lines holds the output of the latest poll alone.
   // The fatal assertion leaves only this function, not the calling test, so a test still checks
   // what the poll should have produced.
   template <class T> void poll(const std::shared_ptr<T> &owner)
   {
      session.lines.clear();
      std::unique_ptr<PollerInfo> poller(RegisterPoller(PollType::AUTOBIND, owner));
      Pollable *pollable = owner->getPollable();
      ASSERT_NE(pollable, nullptr);
      // Equality rather than a bit test: the object must offer the autobind poll and no other
      // type.
      EXPECT_EQ(pollable->getPollTypes(), static_cast<uint32_t>(POLL_TYPE_AUTOBIND));
      pollable->autobindPoll(poller.get(), &session, 1);
   }

   // Builds a template whose instances differ from the defaults in every way the tests look at:
   // two columns, one element with a script, and a name and comments that both hold %n. Only the
   // flags vary between the tests.
   std::shared_ptr<DashboardTemplate> makeTemplate(uint32_t flags)
   {
      auto t = Insert(std::make_shared<DashboardTemplate>(L"per server"));
      uuid guid;
      EXPECT_EQ(t->addElement(6, json_pack("{s:s, s:i}", "script", "return $object;", "objectId", 0), nullptr, 0, &guid), RCC_SUCCESS);
      t->setColumnCount(2);
      t->setNameTemplate(L"%n board");
      t->setComments(L"made for %n");
      t->setAutoBindFilter(0, WEB_FILTER);
      t->setAutoBindFlags(flags);
      return t;
   }

   // As after a save of the object.
   static void markSaved(NetObj &object) { object.endSave(object.beginSave()); }

   // The cast itself is unchecked and relies on the class given to the lookup. A lookup that finds
   // nothing stays null through the cast, which is why callers assert on the result.
   static std::shared_ptr<Dashboard> instanceOf(const DashboardTemplate &t, const NetObj &object)
   {
      return std::static_pointer_cast<Dashboard>(FindObjectById(t.getInstanceId(object.getId()), OBJECT_DASHBOARD));
   }

   // json_string_value returns a pointer into the array, so the GUID is parsed before the array is
   // released.
   static uuid firstGuid(const DashboardBase &dashboard)
   {
      json_t *elements = dashboard.getElementsAsJson();
      uuid guid = uuid::parseA(json_string_value(json_object_get(json_array_get(elements, 0), "guid")));
      json_decref(elements);
      return guid;
   }

   // Compares whole lines, so the leading spaces and the closing \r\n are part of what a caller
   // must pass.
   bool said(const std::wstring &line) const
   {
      for (const std::wstring &l : session.lines)
      {
         if (l == line)
            return true;
      }
      return false;
   }

   // These references keep the nodes usable for the whole test, also after a rename.
   std::shared_ptr<Node> web1, web2, db1;
   LineSession session;
};
} // namespace

TEST_F(DashboardAutoBindTest, ATemplateKeepsOneInstancePerBoundObjectAcrossPolls)
{
   auto group = Insert(std::make_shared<DashboardGroup>(L"servers"));
   auto tmpl = makeTemplate(BIND_ONLY);
   // Linked before the poll, since an instance is placed below the parents that the template has
   // when it is created.
   NetObj::linkObjects(group, tmpl);
   // Clears the marks left by building the template, so that CHANGE_CLASS_DATA after the poll can
   // come only from the new instances.
   markSaved(*tmpl);
   poll(tmpl);

   EXPECT_EQ(tmpl->getInstanceCount(), 2);
   EXPECT_NE(tmpl->getModified() & CHANGE_CLASS_DATA, 0u);
   EXPECT_TRUE(said(L"   Creating dashboard instance web1 board for object web1\r\n"));
   std::shared_ptr<Dashboard> first = instanceOf(*tmpl, *web1), second = instanceOf(*tmpl, *web2);
   ASSERT_NE(first, nullptr);
   ASSERT_NE(second, nullptr);
   // An ID of 0 means that the object has no instance.
   EXPECT_EQ(tmpl->getInstanceId(db1->getId()), 0u);
   EXPECT_STREQ(first->getName(), L"web1 board");
   EXPECT_EQ(first->getForcedContextObjectId(), web1->getId());
   EXPECT_EQ(first->getColumnCount(), 2);
   EXPECT_EQ(first->getElementScript(0), String(L"return $object;"));
   EXPECT_NE(firstGuid(*first), firstGuid(*tmpl)) << "a copy has a GUID of its own";
   // In the comments %n stands for the instance, not for the node: the name first becomes "web1
   // board", and "made for %n" then becomes "made for web1 board".
   EXPECT_STREQ(first->getComments().cstr(), L"made for web1 board");
   EXPECT_TRUE(group->isDirectChild(first->getId())) << "below the template's parent";

   // The next poll finds both and changes nothing.
   markSaved(*tmpl);
   // The IDs are kept to show that the second poll finds the same objects and does not make equal
   // ones anew.
   uint32_t firstId = first->getId(), secondId = second->getId();
   poll(tmpl);
   EXPECT_EQ(tmpl->getInstanceCount(), 2);
   EXPECT_EQ(tmpl->getInstanceId(web1->getId()), firstId);
   EXPECT_EQ(tmpl->getInstanceId(web2->getId()), secondId);
   EXPECT_TRUE(session.lines.empty());
   EXPECT_EQ(tmpl->getModified() & CHANGE_CLASS_DATA, 0u);

   // A new expansion renames; a deleted instance is made again.
   web2->setName(L"web2-new");
   // The local pointer still holds the deleted object, but the template must see that it is
   // deleted and make another one.
   first->deleteObject();
   poll(tmpl);
   EXPECT_STREQ(second->getName(), L"web2-new board");
   // The line gives the old instance name, the new one, and the node's name as it is now.
   EXPECT_TRUE(said(L"   Renaming dashboard instance web2 board to web2-new board for object web2-new\r\n"));
   std::shared_ptr<Dashboard> remade = instanceOf(*tmpl, *web1);
   ASSERT_NE(remade, nullptr);
   EXPECT_NE(remade->getId(), firstId);

   // A client's new column count rewrites every instance with fresh copies.
   uuid before = firstGuid(*second);
   OVCPMessage columns;
   columns.setField(VID_NUM_COLUMNS, static_cast<int16_t>(4));
   ASSERT_EQ(tmpl->modifyFromMessage(columns, nullptr), RCC_SUCCESS);
   EXPECT_EQ(second->getColumnCount(), 4);
   EXPECT_NE(firstGuid(*second), before);
   OVCPMessage nameOnly;
   // The empty name template set here takes effect only at the next poll, which is where the names
   // are checked.
   nameOnly.setField(VID_NAME_TEMPLATE, L"");
   before = firstGuid(*second);
   ASSERT_EQ(tmpl->modifyFromMessage(nameOnly, nullptr), RCC_SUCCESS);
   EXPECT_EQ(firstGuid(*second), before) << "the name template alone rewrites nothing";

   // An empty expansion names the instance after its object; while
   // unbinding is off an object that stops matching keeps its instance.
   web2->setCustomAttribute(L"role", SharedString(L"db"), 0, StateChange::SET);
   poll(tmpl);
   // An empty template expands to nothing for web1, so the instance takes the plain name "web1"
   // instead of "web1 board".
   EXPECT_STREQ(remade->getName(), L"web1");
   EXPECT_EQ(tmpl->getInstanceId(web2->getId()), secondId);
   EXPECT_FALSE(second->isDeleted());
}

TEST_F(DashboardAutoBindTest, WithUnbindingOnARejectedObjectLosesItsInstanceInTheBackground)
{
   auto tmpl = makeTemplate(BIND_AND_UNBIND);
   poll(tmpl);
   std::shared_ptr<Dashboard> second = instanceOf(*tmpl, *web2);
   ASSERT_NE(second, nullptr);
   EXPECT_TRUE(g_dashboardRoot->isDirectChild(second->getId())) << "a template without parents puts them below the root";

   web2->setCustomAttribute(L"role", SharedString(L"db"), 0, StateChange::SET);
   // Clears the mark of the first poll, which created two instances. What is checked below then
   // belongs to the unbinding poll.
   markSaved(*tmpl);
   poll(tmpl);
   // The entry in the map is gone as soon as the poll returns, while the instance itself may still
   // exist. Its deletion is therefore waited for below and not checked at once.
   EXPECT_EQ(tmpl->getInstanceId(web2->getId()), 0u);
   EXPECT_EQ(tmpl->getInstanceCount(), 1);
   EXPECT_TRUE(said(L"   Deleting dashboard instance web2 board for object web2\r\n"));
   EXPECT_TRUE(WaitUntil([&second] { return second->isDeleted(); }, 20000));
   EXPECT_NE(tmpl->getModified() & CHANGE_CLASS_DATA, 0u) << "every poll that unbinds marks the map";

   // Unbinding without binding: the poll says that it is disabled and stops, so web1 keeps its
   // instance.
   tmpl->setAutoBindFlags(0x2);
   poll(tmpl);
   EXPECT_EQ(session.lines, std::vector<std::wstring>{L"Automatic object binding is disabled\r\n"});
   EXPECT_EQ(tmpl->getInstanceCount(), 1);
}

TEST_F(DashboardAutoBindTest, ADashboardJoinsTheDashboardsOfTheObjectsItsFilterAccepts)
{
   auto dashboard = Insert(std::make_shared<Dashboard>(L"web health"));
   dashboard->setAutoBindFilter(0, WEB_FILTER);
   dashboard->setAutoBindFlags(BIND_AND_UNBIND);
   // No save follows until the end of the test, so the last check covers both polls.
   markSaved(*dashboard);
   poll(dashboard);
   EXPECT_TRUE(said(L"   Adding to node web1\r\n"));
   // addDashboard tells whether the ID was newly added, so false here proves that the poll had
   // already listed it.
   for (const std::shared_ptr<Node> &n : {web1, web2})
      EXPECT_FALSE(n->addDashboard(dashboard->getId())) << "already listed";
   EXPECT_TRUE(db1->addDashboard(dashboard->getId())) << "not listed";
   // The check on db1 has just added the dashboard there. Without this removal the next poll would
   // unbind db1 too and report a second line, which the exact comparison below would not accept.
   db1->removeDashboard(dashboard->getId());

   web2->setCustomAttribute(L"role", SharedString(L"db"), 0, StateChange::SET);
   poll(dashboard);
   // web1 is still accepted and already lists the dashboard, so nothing is said about it.
   EXPECT_EQ(session.lines, std::vector<std::wstring>{L"   Removing from node web2\r\n"});
   EXPECT_FALSE(web2->removeDashboard(dashboard->getId())) << "no longer listed";
   // The list of dashboards belongs to the node, so binding and unbinding change the nodes and
   // leave the dashboard's own data alone.
   EXPECT_EQ(dashboard->getModified() & CHANGE_CLASS_DATA, 0u) << "the dashboard itself is not marked";
}

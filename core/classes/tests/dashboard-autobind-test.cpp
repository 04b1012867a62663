// The automatic binding poll of dashboards over a small tree ("web1" and
// "web2" of role web, "db1" of role db), run through the polling part as
// the poll manager will: a dashboard joins the dashboards of the objects
// its filter accepts.
#include "lookup-tree.h"

#include <ovcore-classes-dashboard.h>
#include <ovcore-nodes-poller-info.h>
#include <ovcore-objects.h>
#include <ovcore-sessions.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const wchar_t WEB_FILTER[] = L"return $object.role == \"web\";";
const uint32_t BIND_AND_UNBIND = 3;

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

   template <class T> void poll(const std::shared_ptr<T> &owner)
   {
      session.lines.clear();
      std::unique_ptr<PollerInfo> poller(RegisterPoller(PollType::AUTOBIND, owner));
      Pollable *pollable = owner->getPollable();
      ASSERT_NE(pollable, nullptr);
      EXPECT_EQ(pollable->getPollTypes(), static_cast<uint32_t>(POLL_TYPE_AUTOBIND));
      pollable->autobindPoll(poller.get(), &session, 1);
   }

   // As after a save of the object.
   static void markSaved(NetObj &object) { object.endSave(object.beginSave()); }

   bool said(const std::wstring &line) const
   {
      for (const std::wstring &l : session.lines)
      {
         if (l == line)
            return true;
      }
      return false;
   }

   std::shared_ptr<Node> web1, web2, db1;
   LineSession session;
};
} // namespace

TEST_F(DashboardAutoBindTest, ADashboardJoinsTheDashboardsOfTheObjectsItsFilterAccepts)
{
   auto dashboard = Insert(std::make_shared<Dashboard>(L"web health"));
   dashboard->setAutoBindFilter(0, WEB_FILTER);
   dashboard->setAutoBindFlags(BIND_AND_UNBIND);
   markSaved(*dashboard);
   poll(dashboard);
   EXPECT_TRUE(said(L"   Adding to node web1\r\n"));
   for (const std::shared_ptr<Node> &n : {web1, web2})
      EXPECT_FALSE(n->addDashboard(dashboard->getId())) << "already listed";
   EXPECT_TRUE(db1->addDashboard(dashboard->getId())) << "not listed";
   db1->removeDashboard(dashboard->getId());

   web2->setCustomAttribute(L"role", SharedString(L"db"), 0, StateChange::SET);
   poll(dashboard);
   EXPECT_EQ(session.lines, std::vector<std::wstring>{L"   Removing from node web2\r\n"});
   EXPECT_FALSE(web2->removeDashboard(dashboard->getId())) << "no longer listed";
   EXPECT_EQ(dashboard->getModified() & CHANGE_CLASS_DATA, 0u) << "the dashboard itself is not marked";
}

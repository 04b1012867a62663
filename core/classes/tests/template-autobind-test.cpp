// The template's own automatic binding poll, as one table over a small tree
// (the management node, "web1" of role web, "db1" of role db) on the test
// scheduler clock: each case gives the template its filter and flags,
// places "web1" below it or below a rival template, maybe with a removal
// already pending, runs the poll through the template's polling part and
// checks where "web1" ends up, its copies of the template's item, the
// event, the removal task and the lines the requester and the debug log
// saw.
#include "automatic-rules-fixture.h"
#include "log-capture.h"
#include "posted-event-parameters.h"
#include "scheduler-test-support.h"

#include <ovcore-classes-template.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-events-codes.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-kernel-scheduler.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const uint32_t BIND_ONLY = 1;
const wchar_t REJECT_ALL[] = L"return $object.role == \"none\";";

enum class WebBefore
{
   UNRELATED,
   CHILD,
   CHILD_REMOVAL_PENDING,
   CHILD_OF_RIVAL,
};

struct PollCase
{
   const char *name;
   const wchar_t *filter;
   uint32_t flags;
   int gracePeriodDays;
   WebBefore before;
   bool webIsChildAfter;
   bool appliedNow;     // the item copied and SYS_TEMPLATE_AUTOAPPLY posted
   bool removalPending; // after the poll
   const wchar_t *line; // the requester's only line; null for none
   // "{web}" and "{template}" stand for the identifiers.
   const wchar_t *debugLine;
};

const PollCase s_pollCases[] = {
    {"applies to a matching node", ROLE_FILTER, BIND_ONLY, 0, WebBefore::UNRELATED, true, true, false, L"   Applying to \"web1\"\r\n",
     L"Template::autobindPoll(): binding object \"web1\" [{web}] to template \"web servers\" [{template}]"},
    {"leaves a target it applies to alone", ROLE_FILTER, BIND_AND_UNBIND, 0, WebBefore::CHILD, true, false, false, nullptr,
     L"Finished autobind poll of template \"web servers\" [{template}])"},
    {"cancels a pending removal and does nothing else", ROLE_FILTER, BIND_ONLY, 1, WebBefore::CHILD_REMOVAL_PENDING, true, false, false,
     L"   Pending removal from \"web1\" cancelled\r\n",
     L"Template::autobindPoll(): pending removal of template \"web servers\" [{template}] from object \"web1\" [{web}] cancelled"},
    {"skips a target of a template of its exclusion group", ROLE_FILTER, BIND_ONLY, 0, WebBefore::CHILD_OF_RIVAL, false, false, false,
     L"   Skipping \"web1\" - template \"apache\" from the same exclusion group \"http\" already applied\r\n",
     L"Template::autobindPoll(): skipping binding of template \"web servers\" [{template}] to object \"web1\" [{web}] - template "
     L"\"apache\" ["},
    {"schedules the removal of a rejected target", REJECT_ALL, BIND_AND_UNBIND, 1, WebBefore::CHILD, true, false, true,
     L"   Scheduled removal of template web servers from web1\r\n", L"scheduled removal of template \"web servers\" [{template}]"},
    {"keeps a rejected target while unbinding is off", REJECT_ALL, BIND_ONLY, 1, WebBefore::CHILD, true, false, false, nullptr,
     L"Finished autobind poll of template \"web servers\" [{template}])"},
    {"does nothing while the bind bit is clear", L"return true;", 2, 0, WebBefore::UNRELATED, false, false, false,
     L"Automatic object binding is disabled\r\n", L"Finished autobind poll of template web servers [{template}])"},
};

class TemplateAutoBindTest : public AutomaticRulesTest
{
 protected:
   static void SetUpTestSuite()
   {
      AutomaticRulesTest::SetUpTestSuite();
      SetSchedulerClock(TestClock);
   }
   static void TearDownTestSuite() { SetSchedulerClock(nullptr); }

   void SetUp() override
   {
      AutomaticRulesTest::SetUp();
      auto db = Insert(std::make_shared<Node>(L"db1", Address(L"10.8.0.3"), 0));
      db->setCustomAttribute(L"role", SharedString(L"db"), 0, StateChange::SET);
   }

   void TearDown() override
   {
      ConfigDelete(L"DataCollection.TemplateRemovalGracePeriod");
      AutomaticRulesTest::TearDown();
   }

   std::shared_ptr<Template> makeTemplate(const wchar_t *name)
   {
      auto t = Insert(std::make_shared<Template>(name));
      addTemplateItem(t, L"Requests");
      return t;
   }

   void place(const std::shared_ptr<Template> &tmpl, WebBefore before)
   {
      if (before == WebBefore::UNRELATED)
         return;
      if (before == WebBefore::CHILD_OF_RIVAL)
      {
         std::shared_ptr<Template> rival = makeTemplate(L"apache");
         rival->setExclusionGroup(L"http");
         tmpl->setExclusionGroup(L"http");
         NetObj::linkObjects(rival, web);
         return;
      }
      NetObj::linkObjects(tmpl, web);
      if (before == WebBefore::CHILD_REMOVAL_PENDING)
         web->scheduleTemplateRemoval(tmpl.get(), tmpl.get());
   }

   // Through the polling part, as the poll manager calls it.
   void poll(const std::shared_ptr<Template> &tmpl)
   {
      session.messages.clear();
      std::unique_ptr<PollerInfo> poller(RegisterPoller(PollType::AUTOBIND, tmpl));
      Pollable *pollable = tmpl->getPollable();
      ASSERT_NE(pollable, nullptr);
      EXPECT_EQ(pollable->getPollTypes(), static_cast<uint32_t>(POLL_TYPE_AUTOBIND));
      pollable->autobindPoll(poller.get(), &session, 1);
      EXPECT_NE(pollable->getPollState(7).getLastCompleted(), 0) << "the poll's time is recorded";
   }

   std::vector<PostedEvent> appliedEventsSince(size_t skipped)
   {
      std::vector<PostedEvent> all = events.events();
      std::vector<PostedEvent> selected;
      for (size_t i = skipped; i < all.size(); i++)
      {
         if (all[i].code == SYS_TEMPLATE_AUTOAPPLY)
            selected.push_back(all[i]);
      }
      return selected;
   }

   std::wstring withIds(const wchar_t *text, const NetObj &tmpl) const
   {
      std::wstring result(text);
      for (const auto &[placeholder, id] : {std::pair<std::wstring, uint32_t>{L"{web}", web->getId()}, {L"{template}", tmpl.getId()}})
      {
         size_t at = result.find(placeholder);
         if (at != std::wstring::npos)
            result.replace(at, placeholder.size(), std::to_wstring(id));
      }
      return result;
   }
};
} // namespace

TEST_F(TemplateAutoBindTest, PollTable)
{
   for (const PollCase &c : s_pollCases)
   {
      SCOPED_TRACE(c.name);
      ConfigWriteStr(L"DataCollection.TemplateRemovalGracePeriod", std::to_wstring(c.gracePeriodDays).c_str(), true);
      std::shared_ptr<Template> tmpl = makeTemplate(L"web servers");
      tmpl->setAutoBindFilter(0, c.filter);
      tmpl->setAutoBindFlags(c.flags);
      place(tmpl, c.before);
      size_t earlierEvents = events.events().size();
      LogCapture log;

      poll(tmpl);

      EXPECT_EQ(tmpl->isDirectChild(web->getId()), c.webIsChildAfter);
      EXPECT_EQ(tmpl->getChildrenCount(-1), c.webIsChildAfter ? 1 : 0) << "the filters never accept db1 or the server";
      EXPECT_EQ(session.messages, (c.line != nullptr) ? std::vector<std::wstring>{c.line} : std::vector<std::wstring>{});
      EXPECT_TRUE(log.contains(withIds(c.debugLine, *tmpl))) << log.dump();
      std::unique_ptr<SharedObjectArray<DCObject>> copies(web->getAllDCObjects(0));
      EXPECT_EQ(copies->size(), c.appliedNow ? 1 : 0);
      std::vector<PostedEvent> applied = appliedEventsSince(earlierEvents);
      EXPECT_EQ(applied.size(), c.appliedNow ? 1u : 0u);
      if (c.appliedNow && (applied.size() == 1))
      {
         EXPECT_EQ(applied[0].sourceObjectId, g_dwMgmtNode);
         EXPECT_EQ(ParameterNames(applied[0]), (std::vector<std::wstring>{L"nodeId", L"nodeName", L"templateId", L"templateName"}));
         wchar_t webId[16];
         swprintf(webId, 16, L"0x%08X", web->getId());
         EXPECT_EQ(Parameter(applied[0], L"nodeId"), webId);
         EXPECT_EQ(Parameter(applied[0], L"templateName"), L"web servers");
      }
      EXPECT_EQ(CountScheduledTasksByKey(removalKey(*tmpl, *web).c_str()), c.removalPending ? 1 : 0);
      if (c.removalPending)
      {
         ScheduledTask *task = FindScheduledTaskByHandlerId(L"DataCollection.RemoveTemplate", false);
         EXPECT_EQ((task != nullptr) ? task->getScheduledExecutionTime() : 0, s_now + 86400);
      }

      DeleteScheduledTasksByKey(removalKey(*tmpl, *web).c_str());
      std::unique_ptr<SharedObjectArray<NetObj>> parents(web->getParents(OBJECT_TEMPLATE));
      for (const std::shared_ptr<NetObj> &parent : *parents)
      {
         web->onTemplateRemove(std::static_pointer_cast<DataCollectionOwner>(parent), true);
         NetObj::unlinkObjects(parent, web);
      }
      tmpl->deleteObject(nullptr);
   }
}

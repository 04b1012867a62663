// The automatic rules of a target's configuration poll on the test
// database: the server flag that enables them on, a management node as
// the source of their events, the event templates loaded, the poll's
// progress messages and the events caught, and a node "web1" whose custom
// attribute "role" the filters read.
#pragma once

#include "writer-fixture.h"

#include "lookup-tree.h"
#include "netobj-test-observers.h"

#include <ovcore-classes-template.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-events-templates.h>
#include <ovcore-objects.h>

#include <ovsrvflags.h>

#include <string>
#include <vector>

inline const wchar_t ROLE_FILTER[] = L"return $object.role == \"web\";";
// Filter 0 binds and unbinds automatically.
inline const uint32_t BIND_AND_UNBIND = 3;

class PollSession : public ClientSession
{
 public:
   uint32_t getUserId() const override { return 0; }
   void sendPollerMsg(uint32_t, const wchar_t *text) override { messages.push_back(text); }

   std::vector<std::wstring> messages;
};

class AutomaticRulesTest : public testing::Test
{
 protected:
   static void SetUpTestSuite() { ASSERT_TRUE(LoadEventTemplates()); }

   void SetUp() override
   {
      SetServerFlag(AF_AUTOBIND_ON_CONF_POLL);
      g_dwMgmtNode = Insert(std::make_shared<Node>(L"server", Address(L"10.8.0.1"), 0))->getId();
      web = Insert(std::make_shared<Node>(L"web1", Address(L"10.8.0.2"), 0));
      web->setCustomAttribute(L"role", SharedString(L"web"), 0, StateChange::SET);
   }

   void TearDown() override
   {
      g_dwMgmtNode = 0;
      ClearServerFlag(AF_AUTOBIND_ON_CONF_POLL);
      ResetObjectStore();
   }

   // The automatic rules as the configuration poll runs them, its
   // progress going to the session.
   void poll(const std::shared_ptr<Node> &node)
   {
      session.messages.clear();
      node->setPollRequestor(&session, 1);
      node->applyTemplates();
      node->updateContainerMembership();
      node->setPollRequestor(nullptr, 0);
   }

   std::vector<PostedEvent> eventsOf(uint32_t code)
   {
      std::vector<PostedEvent> selected;
      for (const PostedEvent &event : events.events())
      {
         if (event.code == code)
            selected.push_back(event);
      }
      return selected;
   }

   // A new single-value item of the template, as a client adds one.
   DCItem *addTemplateItem(const std::shared_ptr<Template> &owner, const wchar_t *name)
   {
      auto item = new DCItem(++m_lastItemId, name, DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, owner, L"from the template");
      EXPECT_TRUE(owner->addDCObject(item, false, false));
      return item;
   }

   // The key of the scheduled removal of a template from a target.
   static std::wstring removalKey(const NetObj &t, const NetObj &target)
   {
      return L"Delete.Template." + std::to_wstring(t.getId()) + L".NetObj." + std::to_wstring(target.getId());
   }

   bool reported(const std::wstring &message) const
   {
      for (const std::wstring &m : session.messages)
      {
         if (m == message)
            return true;
      }
      return false;
   }

   WriterRun writers{true, {{L"DataCollection.OnDCIDelete.TerminateRelatedAlarms", L"0"}}};
   std::shared_ptr<Node> web;
   PollSession session;
   EventRecorder events;
   uint32_t m_lastItemId = 7000;
};

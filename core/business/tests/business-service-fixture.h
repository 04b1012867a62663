// A business service test: the object store with its roots, the "MAIN"
// pool for ticket and state jobs, the events posted and the check changes
// announced, on a database made by the creation script. Objects of any
// class with a status a test sets stand in for monitored objects.
#pragma once

#include "core-db-environment.h"
#include "lookup-tree.h"
#include "main-pool-run.h"
#include "netobj-test-object.h"
#include "netobj-test-observers.h"

#include <ovcore-business-service-tickets.h>
#include <ovcore-business-service.h>
#include <ovcore-classes-roots.h>
#include <ovcore-events-templates.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects.h>
#include <ovcore-sessions.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class StatusObject : public TestObject
{
 public:
   StatusObject(const wchar_t *objectName, int objectClass) : TestObject(0, objectName, objectClass) {}
   void setStatus(int status) { m_status = status; }
};

// The lines a poll sends to the client that asked for it.
class PollLog : public ClientSession
{
 public:
   uint32_t getUserId() const override { return 0; }
   void sendPollerMsg(uint32_t, const wchar_t *text) override
   {
      std::lock_guard<std::mutex> lock(m_lock);
      m_text += text;
   }
   std::wstring take()
   {
      std::lock_guard<std::mutex> lock(m_lock);
      std::wstring text;
      text.swap(m_text);
      return text;
   }

 private:
   std::mutex m_lock;
   std::wstring m_text;
};

class BusinessServiceTest : public testing::Test
{
 protected:
   static void SetUpTestSuite() { ASSERT_TRUE(LoadEventTemplates()); }

   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ClearTables({L"business_service_tickets", L"business_service_downtime", L"business_service_checks", L"business_services",
                   L"business_service_prototypes"});
      InitObjects();
      SetBusinessServiceCheckObservers({[this](const NetObj &, const BusinessServiceCheck &check) { noteCheck(L"update", check.getId()); },
                                        [this](const NetObj &, uint32_t checkId) { noteCheck(L"delete", checkId); }});
   }
   void TearDown() override
   {
      drainTicketJobs();
      SetBusinessServiceCheckObservers({});
      ResetObjectStore();
   }

   std::shared_ptr<StatusObject> object(const wchar_t *name, int status, int objectClass = OBJECT_GENERIC)
   {
      auto o = Insert(std::make_shared<StatusObject>(name, objectClass));
      o->setStatus(status);
      return o;
   }
   // A service below the root, or below parent.
   std::shared_ptr<BusinessService> service(const wchar_t *name, const std::shared_ptr<NetObj> &parent = nullptr)
   {
      auto s = Insert(std::make_shared<BusinessService>(name));
      NetObj::linkObjects((parent != nullptr) ? parent : std::static_pointer_cast<NetObj>(g_businessServiceRoot), s);
      return s;
   }
   // A user check made as a client makes it; its identifier.
   static uint32_t addCheck(BaseBusinessService &owner, BusinessServiceCheckType type, uint32_t relatedObject, int32_t threshold = 0,
                            const wchar_t *script = nullptr, uint32_t relatedDci = 0)
   {
      OVCPMessage msg;
      msg.setField(VID_CHECK_ID, static_cast<uint32_t>(0));
      msg.setField(VID_CHECK_TYPE, static_cast<int16_t>(type));
      msg.setField(VID_RELATED_OBJECT, relatedObject);
      msg.setField(VID_RELATED_DCI, relatedDci);
      msg.setField(VID_STATUS_THRESHOLD, threshold);
      if (script != nullptr)
         msg.setField(VID_SCRIPT, script);
      std::shared_ptr<BusinessServiceCheck> check;
      EXPECT_EQ(owner.modifyCheckFromMessage(msg, &check), static_cast<uint32_t>(RCC_SUCCESS));
      return (check != nullptr) ? check->getId() : 0;
   }
   // Polls as a client forces them (each counts itself pending); the poll's
   // lines go to the log.
   void statusPoll(const std::shared_ptr<BusinessService> &s)
   {
      s->doForcedStatusPoll(RegisterPoller(PollType::STATUS, s), &log, 1);
   }
   void configurationPoll(const std::shared_ptr<BusinessService> &s)
   {
      s->doForcedConfigurationPoll(RegisterPoller(PollType::CONFIGURATION, s), &log, 1);
   }
   void instanceDiscoveryPoll(const std::shared_ptr<BusinessServicePrototype> &p)
   {
      p->doForcedInstanceDiscoveryPoll(RegisterPoller(PollType::INSTANCE_DISCOVERY, p), &log, 1);
   }

   // Waits, with a bound, for every ticket write queued so far.
   static void drainTicketJobs()
   {
      if (g_mainThreadPool == nullptr)
         return;
      auto done = std::make_shared<std::promise<void>>();
      std::future<void> finished = done->get_future();
      QueueTicketJob([done] { done->set_value(); });
      ASSERT_EQ(finished.wait_for(std::chrono::seconds(60)), std::future_status::ready);
   }
   // Event codes posted since the last call.
   std::vector<uint32_t> newEvents()
   {
      std::vector<PostedEvent> all = events.events();
      std::vector<uint32_t> codes;
      for (size_t i = m_seenEvents; i < all.size(); i++)
         codes.push_back(all[i].code);
      m_seenEvents = all.size();
      return codes;
   }
   std::vector<std::wstring> checkNotices()
   {
      std::lock_guard<std::mutex> lock(m_noticeLock);
      std::vector<std::wstring> notices;
      notices.swap(m_notices);
      return notices;
   }

   MainPoolRun pool;
   EventRecorder events;
   PollLog log;

 private:
   void noteCheck(const wchar_t *what, uint32_t checkId)
   {
      std::lock_guard<std::mutex> lock(m_noticeLock);
      m_notices.push_back(std::wstring(what) + L" " + std::to_wstring(checkId));
   }

   size_t m_seenEvents = 0;
   std::mutex m_noticeLock;
   std::vector<std::wstring> m_notices;
};

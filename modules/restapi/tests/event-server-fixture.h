// The web API server of restapi-server-fixture.h with the event side of the
// core up for each suite: templates, the processing policy, server actions
// and event forwarders (with a driver of the test's own), and the audit
// records of the requests read back from table audit_log.
//
// The forwarder driver "web-outlet" accepts every event; told to fail
// (configuration {"refuse": true}) it gives no driver, so the forwarder
// stands without one.
#pragma once

#include "audit-rows.h"
#include "restapi-server-fixture.h"

#include "core-db-environment.h"

#include <ovcore-datacoll.h>
#include <ovcore-events-actions.h>
#include <ovcore-events-forwarders.h>
#include <ovcore-events-policy.h>
#include <ovcore-events.h>
#include <ovcore-security-audit-counter.h>

#include <string>
#include <vector>

// The records written from its making on.
class AuditTrail
{
 public:
   AuditTrail() : m_after(GetLastAuditRecordId()) {}

   // In the order written, once the background writer has stored them.
   std::vector<AuditRow> rows() const { return ReadAuditRowsAfter(m_after); }

   // The trail holds exactly one record: a "SYSCFG" record of the user,
   // about no object, written from the test's own address, with this text.
   void expectOne(const ApiUser &user, bool success, const std::wstring &message) const
   {
      std::vector<AuditRow> written = rows();
      ASSERT_EQ(written.size(), 1u);
      EXPECT_EQ(written[0].subsystem, L"SYSCFG");
      EXPECT_EQ(written[0].success, success);
      EXPECT_EQ(written[0].userId, user.id);
      EXPECT_EQ(written[0].objectId, 0u);
      EXPECT_TRUE((written[0].workstation == L"127.0.0.1") || (written[0].workstation == L"::1")) << Narrow(written[0].workstation.c_str());
      EXPECT_EQ(written[0].message, message);
   }

 private:
   int32_t m_after;
};

// A request and the answer it must get: the status and the reason of the
// error body ("" for none).
struct ExpectedAnswer
{
   const ApiUser *user;
   const char *method;
   std::string path;
   std::string body;
   int status;
   const char *reason;
};

class EventServerTest : public RestApiServerTest
{
 protected:
   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      StartDBWriter();
      ASSERT_TRUE(InitEventSubsystem());
      ASSERT_TRUE(InitActions());
      RegisterEventForwarderDriver(L"web-outlet",
                                   [](json_t *configuration) -> EventForwarderDriver *
                                   { return json_is_true(json_object_get(configuration, "refuse")) ? nullptr : new AcceptingDriver(); });
      InitEventForwarders();
   }
   static void TearDownTestSuite()
   {
      ShutdownEventForwarders();
      ShutdownActions();
      ShutdownEventSubsystem();
      StopDBWriter();
   }

   static void ExpectAnswers(const std::vector<ExpectedAnswer> &cases)
   {
      for (const ExpectedAnswer &c : cases)
      {
         ApiReply reply = Request(*c.user, c.method, c.path, c.body);
         EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path << " " << c.body << ": " << reply.body;
         EXPECT_EQ(Reason(reply), c.reason) << c.method << " " << c.path << " " << c.body;
      }
   }

   // A new server action of the type that names the channel or forwarder
   // (the test deletes it); 0 when it could not be made.
   static uint32_t ActionUsing(const wchar_t *actionName, int type, const char *channelName)
   {
      uint32_t actionId = 0;
      if (CreateAction(actionName, &actionId) != RCC_SUCCESS)
         return 0;
      json_t *change = json_pack("{s:i,s:s}", "type", type, "notificationChannelName", channelName);
      json_t *oldValue = nullptr, *newValue = nullptr;
      uint32_t rcc = ModifyActionFromJson(actionId, change, &oldValue, &newValue);
      json_decref(change);
      json_decref(oldValue);
      json_decref(newValue);
      return (rcc == RCC_SUCCESS) ? actionId : 0;
   }

   static std::string Text(json_t *document, const char *member)
   {
      const char *text = json_string_value(json_object_get(document, member));
      return (text != nullptr) ? text : "";
   }
   static int64_t Number(json_t *document, const char *member) { return json_integer_value(json_object_get(document, member)); }

 private:
   class AcceptingDriver : public EventForwarderDriver
   {
    public:
      bool forward(const Event *, const wchar_t *, const std::shared_ptr<NetObj> &) override { return true; }
   };
};

// The Jira link's tests share one fake Jira (fake-jira.py) and one link,
// registered with the server with its web hook on the web API server of
// the alarm fixture; every test starts with the fake's default answers,
// the link's settings pointing at it and the system clock.
#pragma once

#include "alarm-api-fixture.h"
#include "jira-link.h"

#include <script-peer.h>

#include <ovcore-events-alarm-helpdesk.h>
#include <ovcore-kernel-configvars.h>
#include <ovsecret.h>
#include <ovunicode-string.h>

class JiraTest : public AlarmApiTest
{
 protected:
   static constexpr const char *LOGIN = "orvane-test";
   static constexpr const char *PASSWORD = "s3cret-pass";
   static constexpr const char *SECRET = "hook-Secret-1";

   static ScriptPeer &fake()
   {
      static ScriptPeer peer;
      return peer;
   }
   static JiraLink &link()
   {
      static JiraLink jira;
      return jira;
   }

   static void SetUpTestSuite()
   {
      AlarmApiTest::SetUpTestSuite();
      static bool started = false;
      if (started)
         return;
      started = true;
      ASSERT_TRUE(fake().start({"python3", FAKE_JIRA, LOGIN, PASSWORD}));
      ASSERT_TRUE(RegisterHelpDeskLink(&link()));
      RegisterJiraWebhook(&link());
   }

   void SetUp() override
   {
      SetJiraClock(nullptr);
      ASSERT_EQ(fake().call("POST", "/_fake/set", R"({"loginStatus":null,"createStatus":201,"createBody":null,"components":[],)"
                                                   R"("hookUrl":null,"requests":[],"echoes":[],"prefix":""})")
                    .status,
                200);
      char encrypted[256];
      ASSERT_TRUE(EncryptPasswordA(LOGIN, PASSWORD, encrypted, sizeof(encrypted)));
      SetVariable(L"Jira.ServerURL", fake().url());
      SetVariable(L"Jira.Login", LOGIN);
      SetVariable(L"Jira.Password", encrypted);
      SetVariable(L"Jira.ProjectCode", "OPS");
      SetVariable(L"Jira.ProjectComponent", "");
      SetVariable(L"Jira.IssueType", "Incident");
      SetVariable(L"Jira.Webhook.Secret", SECRET);
      SetVariable(L"Jira.ResolvedStatus", "Done");
   }

   static void SetVariable(const wchar_t *name, const std::string &value)
   {
      ASSERT_TRUE(ConfigWriteStr(name, UTF8ToWide(value.c_str()).c_str(), true));
   }
   static void SetFake(const std::string &settings) { ASSERT_EQ(fake().call("POST", "/_fake/set", settings).status, 200); }

   // What the fake received since the test began, and the statuses the
   // server gave to its echoes of the server's comments.
   static JsonDocument Received()
   {
      PeerReply reply = fake().call("GET", "/_fake/requests");
      return JsonDocument(json_loads(reply.body.c_str(), 0, nullptr));
   }
   static size_t EchoCount() { return json_array_size(json_object_get(Received().get(), "echoes")); }
   static json_t *LastRequest(json_t *received)
   {
      json_t *requests = json_object_get(received, "requests");
      return json_array_get(requests, json_array_size(requests) - 1);
   }
   static std::string Member(json_t *object, const char *name)
   {
      const char *text = json_string_value(json_object_get(object, name));
      return (text != nullptr) ? text : "";
   }

   // The fake calls the hook with this event as Jira would; its status.
   static int FireHook(const std::string &payload, const std::string &query = std::string("?secret=") + SECRET)
   {
      SetFake(R"({"hookUrl":")" + HookUrl(query) + R"("})");
      PeerReply reply = fake().call("POST", "/_fake/hook", payload);
      JsonDocument answer(json_loads(reply.body.c_str(), 0, nullptr));
      return static_cast<int>(json_integer_value(json_object_get(answer.get(), "status")));
   }
   static std::string HookUrl(const std::string &query = std::string("?secret=") + SECRET)
   {
      return "http://127.0.0.1:" + std::to_string(GetRestAPIPort()) + "/jira-webhook" + query;
   }

   // A new alarm linked to the issue.
   static uint32_t AlarmOfIssue(const wchar_t *key)
   {
      uint32_t alarmId = Raise(sites().node1->getId());
      EXPECT_EQ(SetHelpdeskReference(alarmId, key), static_cast<uint32_t>(RCC_SUCCESS));
      return alarmId;
   }
   static int CommentCount(uint32_t alarmId)
   {
      std::unique_ptr<Alarm> alarm = Active(alarmId);
      return (alarm != nullptr) ? alarm->getCommentCount() : -1;
   }
   static int State(uint32_t alarmId)
   {
      std::unique_ptr<Alarm> alarm = Active(alarmId);
      return (alarm != nullptr) ? alarm->getState() : -1;
   }
};

// The web API server of restapi-server-fixture.h with the AI assistant
// started on the tests' own language-model service (fake-llm-server.h:
// scripted replies in order, every request recorded) and the audit records
// of the requests read back from table audit_log. Set up once per process;
// the service's script is reset after each test.
#pragma once

#include "audit-rows.h"
#include "restapi-server-fixture.h"

#include <core-db-environment.h>
#include <fake-llm-server.h>

#include <ovcore-ai-guard.h>
#include <ovcore-ai.h>
#include <ovcore-datacoll.h>
#include <ovcore-kernel-components.h>
#include <ovcore-kernel-config.h>
#include <ovcore-security-audit-counter.h>
#include <ovcore-security-audit.h>
#include <ovcore-security-system-rights.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// A request that is to be answered with the status and reason ("" for no
// reason).
struct ExpectedRefusal
{
   const char *name;
   const ApiUser *user;
   const char *method;
   std::string path;
   std::string body;
   int status;
   std::string reason;
};

class AIApiTest : public RestApiServerTest
{
 protected:
   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      // The writer's queues must be empty and its threads gone when the
      // process exits, so each suite runs its own.
      StartDBWriter();
      static bool started = false;
      if (started)
         return;
      started = true;
      ConnectAuditLog();
      Service().setModelInfo("/v1/models", R"({"data": []})");
      std::string ini = "[AI/Provider/main]\nURL = " + Service().url("/v1/chat/completions") + "\n";
      ASSERT_TRUE(g_serverConfig.loadConfigFromMemory(ini.c_str(), ini.size(), nullptr));
      ASSERT_TRUE(InitAIAssistant());
      ASSERT_TRUE(IsComponentRegistered(L"AI-ASSISTANT"));
      // The guard would ask the service too and take the scripted replies.
      SetPromptInjectionGuardEnabled(false);
   }

   static void TearDownTestSuite() { StopDBWriter(); }

   void TearDown() override { Service().clear(); }

   static FakeLLMServer &Service()
   {
      static FakeLLMServer *service = new FakeLLMServer();
      return *service;
   }

   // Where the audit log stands; OnlyAuditRowAfter and ReadAuditRowsAfter
   // (audit-rows.h) read what came after.
   static int32_t AuditMark() { return GetLastAuditRecordId(); }

   // Sends each request expecting its status and reason.
   static void ExpectAnswers(const std::vector<ExpectedRefusal> &requests)
   {
      for (const ExpectedRefusal &r : requests)
      {
         ApiReply reply = Request(*r.user, r.method, r.path, r.body);
         EXPECT_EQ(reply.status, r.status) << r.name << ": " << reply.body;
         EXPECT_EQ(Reason(reply), r.reason) << r.name << ": " << reply.body;
      }
   }

   // Asks again (at most about 10 s) until the answer satisfies the test.
   static ApiReply PollUntil(const ApiUser &user, const std::string &path, const std::function<bool(const ApiReply &)> &done)
   {
      ApiReply reply;
      for (int i = 0; i < 1000; i++)
      {
         reply = Get(user, path);
         if (done(reply))
            break;
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return reply;
   }

   static std::string Text(json_t *object, const char *member)
   {
      const char *text = json_string_value(json_object_get(object, member));
      return (text != nullptr) ? text : "<none>";
   }
   static json_int_t Integer(json_t *object, const char *member) { return json_integer_value(json_object_get(object, member)); }

   // The text member of each element of the answer's array, in order.
   static std::vector<std::string> ListedTexts(const ApiReply &list, const char *member)
   {
      std::vector<std::string> texts;
      size_t index;
      json_t *element;
      json_array_foreach(list.json.get(), index, element)
      {
         texts.push_back(Text(element, member));
      }
      return texts;
   }
};

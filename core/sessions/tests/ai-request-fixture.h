// The ground of the AI request tests: users with chosen system rights on a
// database made by the creation script, sessions without a socket that play
// them, and one request at a time answered through the handler under test.
// The test language-model service's answer is cleared after each test.
#pragma once

#include "fake-llm-server.h"
#include "recording-client-session.h"

#include <ovcore-ai.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class AIRequestFixture : public testing::Test
{
 protected:
   using Handler = void (*)(ClientSession &session, const OVCPMessage &request);
   using Fill = std::function<void(OVCPMessage &)>;

   static void StartUsers()
   {
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
   }
   static void TearDownTestSuite() { ShutdownUsers(); }
   void TearDown() override { SetTestLLMAnswer(nullptr); }

   static uint32_t NewUser(const wchar_t *name, uint64_t rights)
   {
      uint32_t id = 0;
      EXPECT_EQ(CreateNewUser(name, false, &id), static_cast<uint32_t>(RCC_SUCCESS));
      SetRights(id, rights);
      return id;
   }

   // Replaces the user's own system rights.
   static void SetRights(uint32_t id, uint64_t rights)
   {
      json_t *update = json_pack("{s:I}", "systemRights", static_cast<json_int_t>(rights));
      json_t *before = nullptr;
      json_t *after = nullptr;
      EXPECT_EQ(ModifyUserDatabaseObjectFromJson(id, update, &before, &after), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(update);
      json_decref(before);
      json_decref(after);
   }

   static std::unique_ptr<RecordingClientSession> SessionOf(uint32_t userId)
   {
      auto session = std::make_unique<RecordingClientSession>(userId);
      session->enterState(true, true);
      EXPECT_TRUE(session->takeRightsOfItsUser());
      return session;
   }

   // The last message the handler sent, or an empty one.
   static std::shared_ptr<OVCPMessage> Ask(RecordingClientSession &session, Handler handler, const Fill &fill = nullptr)
   {
      session.clearSent();
      OVCPMessage request(CMD_REQUEST_COMPLETED, 17);
      if (fill)
         fill(request);
      handler(session, request);
      auto sent = session.sent();
      return sent.empty() ? std::make_shared<OVCPMessage>() : sent.back();
   }
   static uint32_t Rcc(const std::shared_ptr<OVCPMessage> &reply) { return reply->getFieldAsUInt32(VID_RCC); }
};

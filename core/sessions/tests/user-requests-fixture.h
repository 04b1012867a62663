// The fixture of the user database requests on sessions without a socket:
// a manager of users and a plain user, made by the user database, sessions
// of theirs with rights read from it, and the request helpers.
#pragma once

#include "core-db-environment.h"
#include "recording-client-session.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-passwords.h>
#include <ovcore-security-userdb-objects.h>
#include <ovcore-security.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A CMD_UPDATE_USER request naming the fields of the mask; fill sets them.
inline std::function<void(OVCPMessage &)> Change(uint32_t id, uint32_t mask, const std::function<void(OVCPMessage &)> &fill)
{
   return [id, mask, fill](OVCPMessage &m)
   {
      m.setField(VID_USER_ID, id);
      m.setField(VID_NUM_MEMBERS, mask);
      fill(m);
   };
}

class UserRequestsTest : public testing::Test
{
 protected:
   uint32_t manager = 0;
   uint32_t plain = 0;

   void SetUp() override
   {
      ConfigWriteInt(L"Server.Security.PasswordHash.MemoryCostKB", 8, true);
      ConfigWriteInt(L"Server.Security.PasswordHash.TimeCost", 1, true);
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
      ClearTables({L"user_profiles"});
      int serial = ++s_serial;
      ASSERT_EQ(CreateNewUser((L"manager-" + std::to_wstring(serial)).c_str(), false, &manager), RCC_SUCCESS);
      ASSERT_EQ(CreateNewUser((L"plain-" + std::to_wstring(serial)).c_str(), false, &plain), RCC_SUCCESS);
      json_t *rights = json_pack("{s:I}", "systemRights", static_cast<json_int_t>(SYSTEM_ACCESS_MANAGE_USERS));
      json_t *before = nullptr;
      json_t *after = nullptr;
      ASSERT_EQ(ModifyUserDatabaseObjectFromJson(manager, rights, &before, &after), RCC_SUCCESS);
      json_decref(rights);
      json_decref(before);
      json_decref(after);
      ASSERT_EQ(SetUserPassword(plain, "plain-old", nullptr, false), RCC_SUCCESS);
   }
   void TearDown() override { ShutdownUsers(); }

   // An authenticated, encrypted session of the user with its rights from the user database.
   static std::unique_ptr<RecordingClientSession> SessionOf(uint32_t userId)
   {
      auto session = std::make_unique<RecordingClientSession>(userId);
      session->enterState(true, true);
      EXPECT_TRUE(session->takeRightsOfItsUser());
      session->clearSent();
      return session;
   }

   static std::shared_ptr<OVCPMessage> Request(RecordingClientSession &session, uint16_t code,
                                               const std::function<void(OVCPMessage &)> &fill)
   {
      session.clearSent();
      auto msg = new OVCPMessage(code, 5);
      fill(*msg);
      session.dispatch(msg);
      std::vector<std::shared_ptr<OVCPMessage>> sent = session.sent();
      EXPECT_FALSE(sent.empty()) << "code " << code;
      return sent.empty() ? std::make_shared<OVCPMessage>() : sent.back();
   }
   static uint32_t Result(RecordingClientSession &session, uint16_t code, const std::function<void(OVCPMessage &)> &fill)
   {
      return Request(session, code, fill)->getFieldAsUInt32(VID_RCC);
   }
   static bool PasswordIs(uint32_t userId, const char *password)
   {
      bool valid = false;
      return ValidateUserPassword(userId, L"", password, &valid) == RCC_SUCCESS && valid;
   }

   static inline int s_serial = 0;
};

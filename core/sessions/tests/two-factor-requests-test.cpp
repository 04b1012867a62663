// The client's two-factor requests on sessions without a socket, with users
// of the database made by the creation script: what the method list shows
// with and without the right to manage methods, refusals and their audit
// records, renames audited only when they happen, and users' own bindings.
#include "core-db-environment.h"
#include "recording-client-session.h"
#include "two-factor-requests.h"

#include <ovcore-kernel-ids.h>
#include <ovcore-security-2fa.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// SetUpTestSuite creates the two users once. A test then builds a session with SessionOf, sends a
// request with Ask or Rename and reads the result code with Rcc. The method list outlives a single
// test, so SetUp puts it back to a known state each time.
class TwoFactorRequestTest : public testing::Test
{
 protected:
   // Zero until SetUpTestSuite fills them in. They are static because that function runs once,
   // before an instance of the fixture exists.
   static inline uint32_t s_plain = 0;
   static inline uint32_t s_manager = 0;

   static void SetUpTestSuite()
   {
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
      ASSERT_EQ(CreateNewUser(L"tf-plain", false, &s_plain), static_cast<uint32_t>(RCC_SUCCESS));
      ASSERT_EQ(CreateNewUser(L"tf-manager", false, &s_manager), static_cast<uint32_t>(RCC_SUCCESS));
      // The format's "I" makes json_pack read a json_int_t from its variable arguments, so the
      // cast is needed to pass one of that width. Managing methods and managing users are separate
      // rights: the method tests need the first, the binding test the second.
      json_t *rights = json_pack("{s:I}", "systemRights", static_cast<json_int_t>(SYSTEM_ACCESS_2FA_METHODS | SYSTEM_ACCESS_MANAGE_USERS));
      json_t *before = nullptr;
      json_t *after = nullptr;
      // The two out parameters receive JSON objects that are released here. json_decref accepts
      // null, so either may stay unset.
      ASSERT_EQ(ModifyUserDatabaseObjectFromJson(s_manager, rights, &before, &after), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(rights);
      json_decref(before);
      json_decref(after);
   }
   static void TearDownTestSuite() { ShutdownUsers(); }

   void SetUp() override
   {
      // Puts back "Codes", which the rename test takes away, and then drops the "Renamed" it
      // leaves. The deletion's result is ignored because in the other tests there is nothing to
      // delete.
      ASSERT_EQ(Modify2FAMethod(L"Codes", L"Message", L"texts", "ChannelName = sms\nToken = s3cret\n"), static_cast<uint32_t>(RCC_SUCCESS));
      Delete2FAMethod(L"Renamed");
   }

   // The rights are read from the user database, so a session has what SetUpTestSuite stored
   // there. EXPECT is used because ASSERT macros return without a value and do not compile in a
   // function that returns one.
   static std::unique_ptr<RecordingClientSession> SessionOf(uint32_t userId)
   {
      auto session = std::make_unique<RecordingClientSession>(userId);
      session->enterState(true, true);
      EXPECT_TRUE(session->takeRightsOfItsUser());
      return session;
   }

   // The reply of the handler to a request the filler builds.
   static std::shared_ptr<OVCPMessage> Ask(RecordingClientSession &session,
                                           void (*handler)(ClientSession &session, const OVCPMessage &request),
                                           const std::function<void(OVCPMessage &)> &fill = nullptr)
   {
      // Replies to earlier requests go first, so that the last message sent can only belong to
      // this one.
      session.clearSent();
      // The same code serves every handler, because the handler is called directly and no
      // dispatcher chooses by it.
      OVCPMessage request(CMD_GET_2FA_METHODS, 11);
      if (fill)
         fill(request);
      handler(session, request);
      auto sent = session.sent();
      // There is no waiting: the reply must have been sent by the time the handler returns. An
      // empty message takes the place of a missing one, so callers can read fields without testing
      // for null.
      return sent.empty() ? std::make_shared<OVCPMessage>() : sent.back();
   }

   static std::shared_ptr<OVCPMessage> Rename(RecordingClientSession &session, const wchar_t *from, const wchar_t *to)
   {
      // Capturing by reference is enough, as Ask runs the filler before it returns.
      return Ask(session, &HandleRename2FAMethod,
                 [&](OVCPMessage &m)
                 {
                    m.setField(VID_NAME, from);
                    m.setField(VID_NEW_NAME, to);
                 });
   }

   static uint32_t Rcc(const std::shared_ptr<OVCPMessage> &reply) { return reply->getFieldAsUInt32(VID_RCC); }
};

TEST_F(TwoFactorRequestTest, MethodListShowsConfigurationOnlyToMethodManagers)
{
   for (uint32_t user : {s_plain, s_manager})
   {
      auto session = SessionOf(user);
      auto reply = Ask(*session, &HandleGet2FAMethods);
      EXPECT_EQ(Rcc(reply), static_cast<uint32_t>(RCC_SUCCESS));
      uint32_t count = reply->getFieldAsUInt32(VID_2FA_METHOD_COUNT);
      bool found = false;
      // Entries lie ten field ids apart: the first name is at VID_LIST_BASE, the second at
      // VID_LIST_BASE + 10, and an entry's other fields follow its name.
      for (uint32_t i = 0, base = VID_LIST_BASE; i < count; i++, base += 10)
      {
         // Read without a buffer, the string is allocated for the caller, hence the MemFree at the
         // end of each pass.
         wchar_t *name = reply->getFieldAsString(base);
         if (!wcscmp(name, L"Codes"))
         {
            found = true;
            EXPECT_TRUE(reply->isFieldExist(base + 2));
            // One comparison covers both users: the field must be present for the manager and
            // absent for the plain user.
            EXPECT_EQ(reply->isFieldExist(base + 3), user == s_manager) << "configuration texts for user " << user;
         }
         MemFree(name);
      }
      // Without this a list lacking "Codes" would pass, since the checks in the loop would never
      // run.
      EXPECT_TRUE(found);
   }
}

TEST_F(TwoFactorRequestTest, MethodChangesNeedTheRightAndRefusalsAreAudited)
{
   auto plain = SessionOf(s_plain);
   struct
   {
      void (*handler)(ClientSession &session, const OVCPMessage &request);
      const wchar_t *audit;
   } refused[] = {
       {&HandleGet2FADrivers, L"Access denied on reading two-factor authentication driver list"},
       {&HandleModify2FAMethod, L"Access denied on modify 2FA method"},
       {&HandleRename2FAMethod, L"Access denied on two-factor authentication method rename"},
       {&HandleDelete2FAMethod, L"Access denied on deleting 2FA method"},
   };
   for (const auto &r : refused)
   {
      EXPECT_EQ(Rcc(Ask(*plain, r.handler, [](OVCPMessage &m) { m.setField(VID_NAME, L"Codes"); })),
                static_cast<uint32_t>(RCC_ACCESS_DENIED));
      // back() on an empty list is undefined, so the test stops here first. The four texts differ,
      // so a handler that recorded nothing would be caught by the previous row's text.
      ASSERT_FALSE(plain->audit().empty());
      EXPECT_EQ(plain->audit().back().text, r.audit);
      EXPECT_FALSE(plain->audit().back().success);
   }
   // The refused delete named this existing method, so its survival shows that the refusal came
   // before any change.
   EXPECT_TRUE(Is2FAMethodExists(L"Codes"));

   auto manager = SessionOf(s_manager);
   auto drivers = Ask(*manager, &HandleGet2FADrivers);
   EXPECT_EQ(Rcc(drivers), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(drivers->getFieldAsUInt32(VID_DRIVER_COUNT), 2u);
   // No configuration is sent, and the method is still created.
   auto modified = Ask(*manager, &HandleModify2FAMethod,
                       [](OVCPMessage &m)
                       {
                          m.setField(VID_NAME, L"Phone");
                          m.setField(VID_DRIVER_NAME, L"TOTP");
                          m.setField(VID_DESCRIPTION, L"app");
                       });
   EXPECT_EQ(Rcc(modified), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(Is2FAMethodExists(L"Phone"));
   EXPECT_EQ(Rcc(Ask(*manager, &HandleModify2FAMethod,
                     [](OVCPMessage &m)
                     {
                        m.setField(VID_NAME, L"X");
                        m.setField(VID_DRIVER_NAME, L"Fax");
                     })),
             static_cast<uint32_t>(RCC_NO_SUCH_2FA_DRIVER));
   EXPECT_EQ(Rcc(Ask(*manager, &HandleDelete2FAMethod, [](OVCPMessage &m) { m.setField(VID_NAME, L"Phone"); })),
             static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_FALSE(Is2FAMethodExists(L"Phone"));
   EXPECT_TRUE(manager->audit().empty()) << "method changes other than renames are not audited on success";
}

TEST_F(TwoFactorRequestTest, RenameIsRefusedOrDoneAndAuditedOnlyWhenDone)
{
   auto manager = SessionOf(s_manager);
   // An empty old name is reported as invalid, not as missing. Renaming a method to its own name
   // is refused like an empty new name.
   struct
   {
      const wchar_t *from;
      const wchar_t *to;
      uint32_t rcc;
   } refused[] = {
       {L"", L"Renamed", RCC_INVALID_2FA_METHOD_NAME},
       {L"Missing", L"Renamed", RCC_NO_SUCH_2FA_METHOD},
       {L"Codes", L"", RCC_INVALID_2FA_METHOD_NAME},
       {L"Codes", L"Codes", RCC_INVALID_2FA_METHOD_NAME},
   };
   for (const auto &r : refused)
      EXPECT_EQ(Rcc(Rename(*manager, r.from, r.to)), r.rcc) << "\"" << r.from << "\" to \"" << r.to << "\"";
   // Four refusals leave no record, so the single record counted below belongs to the rename that
   // succeeded.
   EXPECT_TRUE(manager->audit().empty());

   EXPECT_EQ(Rcc(Rename(*manager, L"Codes", L"Renamed")), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(Is2FAMethodExists(L"Renamed"));
   EXPECT_FALSE(Is2FAMethodExists(L"Codes"));
   ASSERT_EQ(manager->audit().size(), 1u);
   EXPECT_EQ(manager->audit()[0].text, L"Two-factor authentication method \"Codes\" renamed to \"Renamed\"");
   EXPECT_TRUE(manager->audit()[0].success);
}

TEST_F(TwoFactorRequestTest, UsersManageTheirOwnBindingsAndManagersEveryones)
{
   auto plain = SessionOf(s_plain);
   // The inner lambda copies user and method, because the outer one's parameters are gone when Ask
   // calls the filler.
   auto modify = [](uint32_t user, const wchar_t *method)
   {
      return [user, method](OVCPMessage &m)
      {
         m.setField(VID_USER_ID, user);
         m.setField(VID_2FA_METHOD, method);
         // The count is in pairs: one pair takes two fields, the key at VID_LIST_BASE and the
         // value right after it.
         m.setField(VID_2FA_METHOD_COUNT, static_cast<uint32_t>(1));
         m.setField(VID_LIST_BASE, L"Recipient");
         m.setField(VID_LIST_BASE + 1, L"+15550001");
      };
   };
   EXPECT_EQ(Rcc(Ask(*plain, &HandleModifyUser2FABinding, modify(s_plain, L"Codes"))), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(Rcc(Ask(*plain, &HandleModifyUser2FABinding, modify(s_plain, L"Nothing"))), static_cast<uint32_t>(RCC_NO_SUCH_2FA_METHOD));
   EXPECT_EQ(Rcc(Ask(*plain, &HandleModifyUser2FABinding, modify(s_manager, L"Codes"))), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(plain->audit().back().text, L"Access denied on modify 2FA method binding for user \"tf-manager\"");

   auto bindings = Ask(*plain, &HandleGetUser2FABindings, [](OVCPMessage &m) { m.setField(VID_USER_ID, s_plain); });
   // Exactly one binding: the refused request for "Nothing" left none behind.
   ASSERT_EQ(bindings->getFieldAsUInt32(VID_2FA_METHOD_COUNT), 1u);
   wchar_t *method = bindings->getFieldAsString(VID_LIST_BASE);
   EXPECT_STREQ(method, L"Codes");
   MemFree(method);
   // The request carried only one pair, yet the stored binding lists two.
   EXPECT_EQ(bindings->getFieldAsUInt32(VID_LIST_BASE + 9), 2u) << "Recipient and Subject";
   EXPECT_EQ(Rcc(Ask(*plain, &HandleGetUser2FABindings, [](OVCPMessage &m) { m.setField(VID_USER_ID, s_manager); })),
             static_cast<uint32_t>(RCC_ACCESS_DENIED));

   auto manager = SessionOf(s_manager);
   auto remove = [](uint32_t user, const wchar_t *method)
   {
      return [user, method](OVCPMessage &m)
      {
         m.setField(VID_USER_ID, user);
         // A delete request names the method in VID_2FA_RESPONSE, unlike the modify request, which
         // uses VID_2FA_METHOD.
         m.setField(VID_2FA_RESPONSE, method);
      };
   };
   // The manager has no such binding, as the attempt to add it was refused. The answer is still a
   // denial, so the right is checked before the binding is looked up.
   EXPECT_EQ(Rcc(Ask(*plain, &HandleDeleteUser2FABinding, remove(s_manager, L"Codes"))), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(Rcc(Ask(*manager, &HandleDeleteUser2FABinding, remove(s_plain, L"Codes"))), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(manager->audit().back().text, L"2FA method \"Codes\" binding deleted for user \"tf-plain\"");
   EXPECT_EQ(Rcc(Ask(*manager, &HandleDeleteUser2FABinding, remove(s_plain, L"Codes"))), static_cast<uint32_t>(RCC_NO_SUCH_2FA_BINDING));
   // A group's id is refused as not being a user, which is a different answer from a user without
   // the binding.
   EXPECT_EQ(Rcc(Ask(*manager, &HandleDeleteUser2FABinding, remove(GROUP_EVERYONE, L"Codes"))), static_cast<uint32_t>(RCC_INVALID_USER_ID));
}
} // namespace

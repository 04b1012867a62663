// What a client is told is done with users and groups (creation, a change of
// name, flags, rights, memberships and members, a password, a deletion) is
// committed when the reply comes: read on a connection of the test's own,
// with no syncer in the program. A write the database refuses is answered
// with its failure code and undone: a creation leaves no account behind, a
// change leaves the accounts as they were.
#include "refused-writes.h"
#include "stored-accounts.h"
#include "user-requests-fixture.h"

#include <ovcore-security-2fa.h>

#include <atomic>

#include <ovcore-security-system-rights.h>

namespace
{
std::wstring Committed(const std::wstring &sql)
{
   return QueryCommittedValue(sql.c_str());
}

std::wstring Id(uint32_t id)
{
   return std::to_wstring(id);
}

bool IsListed(const std::wstring &name, bool group)
{
   json_t *accounts = GetUserDatabaseObjectsAsJson(group);
   char *text = json_dumps(accounts, 0);
   bool listed = std::string(text).find(std::string(name.begin(), name.end())) != std::string::npos;
   free(text);
   json_decref(accounts);
   return listed;
}

std::function<void(OVCPMessage &)> Creation(const std::wstring &name, bool group)
{
   return [name, group](OVCPMessage &m)
   {
      m.setField(VID_USER_NAME, name.c_str());
      m.setField(VID_IS_GROUP, static_cast<uint16_t>(group));
   };
}

std::wstring StoredPasswordIsTheOneInMemory(uint32_t userId)
{
   std::vector<std::unique_ptr<UserDatabaseObject>> copies = FindUserDBObjects({userId});
   if (copies.size() != 1)
      return L"<no user>";
   std::wstring hash = static_cast<const User &>(*copies[0]).getPasswordHash().toText();
   return Committed(L"SELECT password FROM users WHERE id=" + Id(userId)) == hash ? L"yes" : L"no";
}
} // namespace

class UserRequestsStoredTest : public UserRequestsTest
{
 protected:
   uint32_t create(const std::wstring &name, bool group, uint32_t expectedRcc = RCC_SUCCESS)
   {
      std::shared_ptr<OVCPMessage> reply = Request(*m_managerSession, CMD_CREATE_USER, Creation(name, group));
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), expectedRcc);
      return reply->getFieldAsUInt32(VID_USER_ID);
   }

   uint32_t send(uint16_t code, const std::function<void(OVCPMessage &)> &fill) { return Result(*m_managerSession, code, fill); }

   std::wstring uniqueName(const wchar_t *base) const { return base + std::to_wstring(s_serial); }

   void SetUp() override
   {
      UserRequestsTest::SetUp();
      m_managerSession = SessionOf(manager);
   }

   std::unique_ptr<RecordingClientSession> m_managerSession;
};

TEST_F(UserRequestsStoredTest, EachChangeTheClientIsToldIsDoneIsInTheDatabase)
{
   std::wstring userName = uniqueName(L"stored-user-");
   uint32_t user = create(userName, false);
   ASSERT_NE(user, 0u);
   EXPECT_EQ(Committed(L"SELECT name FROM users WHERE id=" + Id(user)), userName) << "user created";
   uint32_t group = create(uniqueName(L"stored-group-"), true);
   ASSERT_NE(group, 0u);
   EXPECT_EQ(Committed(L"SELECT COUNT(*) FROM user_groups WHERE id=" + Id(group)), L"1") << "group created";

   struct StoredChange
   {
      const char *what;
      uint16_t code;
      std::function<void(OVCPMessage &)> fill;
      std::wstring stored;
      std::wstring done;
   };
   const uint32_t groups[] = {group};
   const StoredChange changes[] = {
       {"user renamed", CMD_UPDATE_USER,
        Change(user, 0x0001, [&](OVCPMessage &m) { m.setField(VID_USER_NAME, (userName + L"-renamed").c_str()); }),
        L"SELECT name FROM users WHERE id=" + Id(user), userName + L"-renamed"},
       {"user disabled", CMD_UPDATE_USER,
        Change(user, 0x0008, [](OVCPMessage &m) { m.setField(VID_USER_FLAGS, static_cast<uint16_t>(UF_DISABLED)); }),
        L"SELECT flags FROM users WHERE id=" + Id(user), std::to_wstring(UF_DISABLED)},
       {"user given rights", CMD_UPDATE_USER,
        Change(user, 0x0010, [](OVCPMessage &m) { m.setField(VID_USER_SYS_RIGHTS, static_cast<uint64_t>(SYSTEM_ACCESS_VIEW_EVENT_DB)); }),
        L"SELECT system_access FROM users WHERE id=" + Id(user), std::to_wstring(SYSTEM_ACCESS_VIEW_EVENT_DB)},
       {"user put in a group", CMD_UPDATE_USER,
        Change(user, 0x1000,
               [&](OVCPMessage &m)
               {
                  m.setField(VID_NUM_GROUPS, 1u);
                  m.setFieldFromInt32Array(VID_GROUPS, 1, groups);
               }),
        L"SELECT COUNT(*) FROM user_group_members WHERE group_id=" + Id(group) + L" AND user_id=" + Id(user), L"1"},
       {"group's members replaced", CMD_UPDATE_USER,
        Change(group, 0x0020,
               [&](OVCPMessage &m)
               {
                  m.setField(VID_NUM_GROUP_MEMBERS, 1u);
                  m.setField(VID_GROUP_MEMBER_BASE, manager);
               }),
        L"SELECT user_id FROM user_group_members WHERE group_id=" + Id(group), Id(manager)},
       {"group disabled", CMD_UPDATE_USER,
        Change(group, 0x0008, [](OVCPMessage &m) { m.setField(VID_USER_FLAGS, static_cast<uint16_t>(UF_DISABLED)); }),
        L"SELECT flags FROM user_groups WHERE id=" + Id(group), std::to_wstring(UF_DISABLED)},
       {"password set", CMD_SET_PASSWORD,
        [&](OVCPMessage &m)
        {
           m.setField(VID_USER_ID, plain);
           m.setFieldFromUtf8String(VID_PASSWORD, "stored-new");
        },
        L"", L"yes"},
       {"group deleted", CMD_DELETE_USER, [&](OVCPMessage &m) { m.setField(VID_USER_ID, group); },
        L"SELECT COUNT(*) FROM user_groups WHERE id=" + Id(group), L"0"},
       {"user deleted", CMD_DELETE_USER, [&](OVCPMessage &m) { m.setField(VID_USER_ID, user); },
        L"SELECT COUNT(*) FROM users WHERE id=" + Id(user), L"0"},
   };
   for (const StoredChange &change : changes)
   {
      EXPECT_EQ(send(change.code, change.fill), RCC_SUCCESS) << change.what;
      std::wstring stored = change.stored.empty() ? StoredPasswordIsTheOneInMemory(plain) : Committed(change.stored);
      EXPECT_EQ(stored, change.done) << change.what;
   }
   EXPECT_TRUE(PasswordIs(plain, "stored-new"));
}

// A refused creation leaves no account behind, in memory or for a later write.
TEST_F(UserRequestsStoredTest, ACreationTheDatabaseRefusesLeavesNoAccount)
{
   for (bool group : {false, true})
   {
      std::wstring name = uniqueName(group ? L"refused-group-" : L"refused-");
      size_t audited = m_managerSession->audit().size();
      {
         RefusedValue refused(group ? L"user_groups" : L"users", L"name", L"'" + name + L"'");
         create(name, group, RCC_DB_FAILURE);
      }
      EXPECT_EQ(m_managerSession->audit().size(), audited) << "no record of a creation that did not happen";
      EXPECT_FALSE(IsListed(name, group));
      SaveUsersNow();
      EXPECT_EQ(Committed(std::wstring(L"SELECT COUNT(*) FROM ") + (group ? L"user_groups" : L"users") + L" WHERE name='" + name + L"'"),
                L"0");
      EXPECT_NE(create(name, group), 0u) << "the name is free again";
   }
}

// Each kind of change, refused by the database for one row it writes: the
// failure is answered with no audit record, a later read shows the accounts
// as they were, and once the database takes writes again the next writes
// (a change of the same account, the syncer's pass) store the old state.
TEST_F(UserRequestsStoredTest, AChangeTheDatabaseRefusesLeavesTheAccountsAsTheyWere)
{
   ASSERT_EQ(Modify2FAMethod(L"Codes", L"Message", L"texts", "ChannelName = sms\nToken = s3cret\n"), RCC_SUCCESS);
   uint32_t user = create(uniqueName(L"refused-change-"), false);
   uint32_t group = create(uniqueName(L"refused-change-group-"), true);
   ASSERT_NE(user, 0u);
   ASSERT_NE(group, 0u);
   const uint32_t groups[] = {group};
   auto binding = [this](const wchar_t *recipient)
   {
      return [this, recipient](OVCPMessage &m)
      {
         m.setField(VID_USER_ID, plain);
         m.setField(VID_2FA_METHOD, L"Codes");
         m.setField(VID_2FA_METHOD_COUNT, static_cast<uint32_t>(1));
         m.setField(VID_LIST_BASE, L"Recipient");
         m.setField(VID_LIST_BASE + 1, recipient);
      };
   };
   auto membership = [&groups](uint32_t count)
   {
      return [count, &groups](OVCPMessage &m)
      {
         m.setField(VID_NUM_GROUPS, count);
         m.setFieldFromInt32Array(VID_GROUPS, count, groups);
      };
   };
   ASSERT_EQ(send(CMD_UPDATE_USER, Change(user, 0x1000, membership(1))), RCC_SUCCESS);
   ASSERT_EQ(send(CMD_MODIFY_USER_2FA_BINDING, binding(L"+15550001")), RCC_SUCCESS);
   SaveUsersNow();

   struct RefusedChange
   {
      const char *what;
      const wchar_t *table;
      uint32_t row;
      uint16_t code;
      std::function<void(OVCPMessage &)> fill;
   };
   const RefusedChange changes[] = {
       {"user renamed", L"users", user, CMD_UPDATE_USER,
        Change(user, 0x0001, [this](OVCPMessage &m) { m.setField(VID_USER_NAME, uniqueName(L"refused-rename-").c_str()); })},
       {"user given rights", L"users", user, CMD_UPDATE_USER,
        Change(user, 0x0010, [](OVCPMessage &m) { m.setField(VID_USER_SYS_RIGHTS, static_cast<uint64_t>(SYSTEM_ACCESS_MANAGE_USERS)); })},
       {"user disabled", L"users", user, CMD_UPDATE_USER,
        Change(user, 0x0008, [](OVCPMessage &m) { m.setField(VID_USER_FLAGS, static_cast<uint16_t>(UF_DISABLED)); })},
       {"user taken out of its group", L"user_groups", group, CMD_UPDATE_USER, Change(user, 0x1000, membership(0))},
       {"group's members replaced", L"user_groups", group, CMD_UPDATE_USER,
        Change(group, 0x0020,
               [this](OVCPMessage &m)
               {
                  m.setField(VID_NUM_GROUP_MEMBERS, 1u);
                  m.setField(VID_GROUP_MEMBER_BASE, plain);
               })},
       {"group given rights", L"user_groups", group, CMD_UPDATE_USER,
        Change(group, 0x0010, [](OVCPMessage &m) { m.setField(VID_USER_SYS_RIGHTS, static_cast<uint64_t>(SYSTEM_ACCESS_MANAGE_USERS)); })},
       {"password set", L"users", plain, CMD_SET_PASSWORD,
        [this](OVCPMessage &m)
        {
           m.setField(VID_USER_ID, plain);
           m.setFieldFromUtf8String(VID_PASSWORD, "refused-new");
        }},
       {"two-factor binding changed", L"users", plain, CMD_MODIFY_USER_2FA_BINDING, binding(L"+15550002")},
       {"two-factor binding deleted", L"users", plain, CMD_DELETE_USER_2FA_BINDING,
        [this](OVCPMessage &m)
        {
           m.setField(VID_USER_ID, plain);
           m.setField(VID_2FA_RESPONSE, L"Codes");
        }},
       {"user detached from the directory", L"users", user, CMD_DETACH_LDAP_USER,
        [user](OVCPMessage &m) { m.setField(VID_USER_ID, user); }},
       {"user deleted", L"users", user, CMD_DELETE_USER, [user](OVCPMessage &m) { m.setField(VID_USER_ID, user); }},
       {"group deleted", L"user_groups", group, CMD_DELETE_USER, [group](OVCPMessage &m) { m.setField(VID_USER_ID, group); }},
   };
   const std::vector<uint32_t> accounts = {user, plain, group};
   for (const RefusedChange &change : changes)
   {
      std::string inMemory = AccountsInMemory(accounts);
      std::wstring inDatabase = AccountsInDatabase(accounts);
      size_t audited = m_managerSession->audit().size();
      {
         RefusedRow refused(change.table, L"id", change.row);
         EXPECT_EQ(send(change.code, change.fill), RCC_DB_FAILURE) << change.what;
      }
      EXPECT_EQ(m_managerSession->audit().size(), audited) << change.what << ": no record of a change that did not happen";
      EXPECT_EQ(AccountsInMemory(accounts), inMemory) << change.what;
      EXPECT_EQ(send(CMD_UPDATE_USER, Change(change.row, 0x0002, [](OVCPMessage &m) { m.setField(VID_USER_DESCRIPTION, L""); })),
                RCC_SUCCESS)
          << change.what << ": the account takes changes again";
      SaveUsersNow();
      EXPECT_EQ(AccountsInDatabase(accounts), inDatabase) << change.what;
      EXPECT_EQ(AccountsInMemory(accounts), inMemory) << change.what;
   }
   EXPECT_TRUE(PasswordIs(plain, "plain-old"));
}

// One account whose row the database keeps refusing holds back no other: a
// change of another account is stored and answered done, and the syncer's
// pass stores every other pending account.
TEST_F(UserRequestsStoredTest, AnAccountWhoseRowKeepsFailingHoldsBackNoOther)
{
   uint32_t stuck = create(uniqueName(L"stuck-"), false);
   uint32_t other = create(uniqueName(L"other-"), false);
   ASSERT_NE(stuck, 0u);
   ASSERT_NE(other, 0u);
   SaveUsersNow();
   RefusedRow refused(L"users", L"id", stuck);
   SetUserDbObjectAttr(stuck, L"pending", L"stuck");
   SaveUsersNow();

   EXPECT_EQ(send(CMD_UPDATE_USER, Change(other, 0x0002, [](OVCPMessage &m) { m.setField(VID_USER_DESCRIPTION, L"stored"); })),
             RCC_SUCCESS);
   EXPECT_EQ(Committed(L"SELECT description FROM users WHERE id=" + Id(other)), L"stored");

   SetUserDbObjectAttr(other, L"pending", L"other");
   SaveUsersNow();
   auto pending = [](uint32_t id)
   { return Committed(L"SELECT attr_value FROM userdb_custom_attributes WHERE attr_name='pending' AND object_id=" + Id(id)); };
   EXPECT_EQ(pending(other), L"other") << "the syncer's pass stores the others";
   EXPECT_EQ(pending(stuck), L"<none>");
   EXPECT_EQ(GetUserDbObjectAttr(stuck, L"pending").value_or(L""), L"stuck") << "and keeps the refused change for the next pass";
}

// The clean-ups other subsystems do for a deleted account run only once its
// rows are gone: a refused deletion leaves its access lists, tokens and
// stored entries in place.
TEST_F(UserRequestsStoredTest, ARefusedDeletionRunsNoCleanUpOfOtherSubsystems)
{
   static std::atomic<uint32_t> s_cleanedUp{0};
   static const bool s_hooked = (AddUserDeletionHook([](uint32_t id) { s_cleanedUp = id; }), true);
   ASSERT_TRUE(s_hooked);
   uint32_t user = create(uniqueName(L"cleaned-up-"), false);
   ASSERT_NE(user, 0u);
   SaveUsersNow();
   s_cleanedUp = 0;
   auto deletion = [user](OVCPMessage &m) { m.setField(VID_USER_ID, user); };
   {
      RefusedRow refused(L"users", L"id", user);
      EXPECT_EQ(send(CMD_DELETE_USER, deletion), RCC_DB_FAILURE);
   }
   EXPECT_EQ(s_cleanedUp.load(), 0u);
   EXPECT_EQ(send(CMD_DELETE_USER, deletion), RCC_SUCCESS);
   EXPECT_EQ(s_cleanedUp.load(), user);
}

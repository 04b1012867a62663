// What a client is told is done with users and groups (creation, a change of
// name, flags, rights, memberships and members, a password, a deletion) is
// committed when the reply comes: read on a connection of the test's own,
// with no syncer in the program. A write the database refuses is answered
// with its failure code, and a creation it refused leaves no account behind.
#include "refused-writes.h"
#include "user-requests-fixture.h"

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

// The database refuses a name, in a new row and then in a changed one.
TEST_F(UserRequestsStoredTest, AWriteTheDatabaseRefusesAnswersItsFailure)
{
   std::wstring keptName = uniqueName(L"kept-");
   uint32_t kept = create(keptName, false);
   ASSERT_NE(kept, 0u);
   std::wstring refusedName = uniqueName(L"refused-");
   std::wstring refusedRename = uniqueName(L"refused-rename-");
   {
      RefusedValue refused(L"users", L"name", L"'" + refusedName + L"'");
      create(refusedName, false, RCC_DB_FAILURE);
   }
   EXPECT_EQ(ResolveUserName(refusedName.c_str()), 0xFFFFFFFFu) << "the refused creation left no account";
   {
      RefusedValue refused(L"users", L"name", L"'" + refusedRename + L"'");
      EXPECT_EQ(send(CMD_UPDATE_USER, Change(kept, 0x0001, [&](OVCPMessage &m) { m.setField(VID_USER_NAME, refusedRename.c_str()); })),
                RCC_DB_FAILURE);
   }
   EXPECT_EQ(Committed(L"SELECT name FROM users WHERE id=" + Id(kept)), keptName);
   EXPECT_EQ(Committed(L"SELECT COUNT(*) FROM users WHERE name='" + refusedName + L"'"), L"0");
   EXPECT_TRUE(StoreUserDatabaseChangesNow()) << "the refused change is left for the next write";
   EXPECT_EQ(Committed(L"SELECT name FROM users WHERE id=" + Id(kept)), refusedRename);
   EXPECT_EQ(Committed(L"SELECT COUNT(*) FROM users WHERE name='" + refusedName + L"'"), L"0");
}

TEST_F(UserRequestsStoredTest, ADeletionTheDatabaseRefusesAnswersItsFailureAndStaysMarked)
{
   uint32_t user = create(uniqueName(L"kept-deleted-"), false);
   ASSERT_NE(user, 0u);
   {
      RefusedDeletion refused(L"users");
      EXPECT_EQ(send(CMD_DELETE_USER, [user](OVCPMessage &m) { m.setField(VID_USER_ID, user); }), RCC_DB_FAILURE);
   }
   EXPECT_EQ(Committed(L"SELECT COUNT(*) FROM users WHERE id=" + Id(user)), L"1");
   EXPECT_TRUE(GetUserDatabaseMessages({user}).empty()) << "gone for clients";
   EXPECT_TRUE(StoreUserDatabaseChangesNow());
   EXPECT_EQ(Committed(L"SELECT COUNT(*) FROM users WHERE id=" + Id(user)), L"0");
}

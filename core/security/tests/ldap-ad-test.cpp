// Directory synchronisation against a samba domain controller, the peer that speaks as an
// Active Directory does: binary objectGUIDs as unique ids that keep a user across a move, and a
// large group's members read in ranges to the end.
#include "core-db-environment.h"
#include "samba-dc-peer.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-ldap.h>
#include <ovcore-security-userdb-objects.h>
#include <ovcore-security.h>

#include <ldap.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <string>

// Sends the first search itself instead of going through syncUsers, so the list is split whatever
// value limit the directory has. updateMembers receives only the first chunk and has to fetch the
// others.
class LDAPRangedReadProbe
{
 public:
   // The members of the group, starting with a ranged request for the
   // first chunk as a directory with a value limit would send it.
   static size_t readMembers(const std::string &groupDn, int firstChunk)
   {
      LDAPConnection connection;
      connection.initLDAP();
      // A failed login gives 0 members, which the caller's comparison with MEMBER_COUNT reports as
      // a failure.
      if (connection.loginLDAP(true) != RCC_SUCCESS)
         return 0;
      // Both ends of a range are included, so a chunk of 40 asks for "member;range=0-39".
      std::string attribute = "member;range=0-" + std::to_string(firstChunk - 1);
      char *attributes[] = {attribute.data(), nullptr};
      LDAPMessage *result = nullptr;
      LDAP_Object group;
      if (ldap_search_ext_s(connection.m_session, groupDn.c_str(), LDAP_SCOPE_BASE, "(objectClass=*)", attributes, 0, nullptr, nullptr,
                            nullptr, LDAP_NO_LIMIT, &result) == LDAP_SUCCESS)
      {
         LDAPMessage *entry = ldap_first_entry(connection.m_session, result);
         BerElement *ber = nullptr;
         berval dn = {0, nullptr};
         berval name = {0, nullptr};
         berval *values = nullptr;
         // The order matters: ldap_get_dn_ber sets up ber at the start of the attributes, and
         // ldap_get_attribute_ber reads on from there. The name returned carries the range the
         // server really sent, which tells updateMembers where to go on.
         if (entry != nullptr && ldap_get_dn_ber(connection.m_session, entry, &ber, &dn) == LDAP_SUCCESS &&
             ldap_get_attribute_ber(connection.m_session, entry, ber, &name, &values) == LDAP_SUCCESS && name.bv_val != nullptr)
            connection.updateMembers(&group, std::string(name.bv_val, name.bv_len), values, groupDn);
         // Only the array is freed here, as the values themselves lie inside the search result.
         // For the same reason ber_free gets 0, which leaves the buffer alone, and ldap_msgfree
         // comes last.
         ber_memfree(values);
         ber_free(ber, 0);
      }
      ldap_msgfree(result);
      return group.members.size();
   }
};

namespace
{
const int MEMBER_COUNT = 150;

// The name is inserted without escaping, so it must not contain characters that are special in a
// DN, such as a comma.
std::string AccountDn(const std::string &cn)
{
   return "CN=" + cn + ",CN=Users,DC=orv,DC=test";
}

// Builds the LDIF text for ldapadd. The users come before the group, because the group's member
// lines refer to entries that should already exist. A blank line ends each record.
std::string Accounts()
{
   std::string ldif;
   std::string group = "dn: " + AccountDn("crowd") + "\nobjectClass: group\nsAMAccountName: crowd\n";
   for (int i = 1; i <= MEMBER_COUNT; i++)
   {
      std::string name = "ad" + std::to_string(i);
      ldif += "dn: " + AccountDn(name) + "\nobjectClass: user\nsAMAccountName: " + name + "\ndescription: account " + name + "\n\n";
      group += "member: " + AccountDn(name) + "\n";
   }
   return ldif + group + "\n";
}

std::wstring Wide(const std::string &text)
{
   return std::wstring(text.begin(), text.end());
}

SambaDomainController *s_controller = nullptr;

// All tests share one domain controller with its accounts, so a test that changes the directory
// has to put it back. The user database, in contrast, is loaded anew for each test.
class ActiveDirectoryTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      s_controller = new SambaDomainController();
      // An empty text from unavailable means the controller runs; otherwise it holds the reason,
      // which SetUp shows when it skips each test.
      if (s_controller->unavailable().empty() && !s_controller->run("ldapadd", Accounts()))
         ADD_FAILURE() << "the accounts could not be added";
   }
   static void TearDownTestSuite()
   {
      delete s_controller;
      s_controller = nullptr;
   }

   void SetUp() override
   {
      if (!s_controller->unavailable().empty())
         GTEST_SKIP() << s_controller->unavailable();
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
      ConfigWriteStr(L"LDAP.ConnectionString", Wide(s_controller->uri()).c_str(), true);
      ConfigWriteStr(L"LDAP.SearchBase", L"CN=Users,DC=orv,DC=test", true);
      ConfigWriteStr(L"LDAP.SyncUser", Wide(SambaDomainController::ADMIN_DN).c_str(), true);
      ConfigWriteStr(L"LDAP.SyncUserPassword", Wide(SambaDomainController::ADMIN_PASSWORD).c_str(), true);
      ConfigWriteStr(L"LDAP.UserClass", L"user", true);
      ConfigWriteStr(L"LDAP.GroupClass", L"group", true);
      ConfigWriteStr(L"LDAP.Mapping.UserName", L"sAMAccountName", true);
      ConfigWriteStr(L"LDAP.Mapping.GroupName", L"sAMAccountName", true);
      ConfigWriteStr(L"LDAP.Mapping.Description", L"description", true);
      // With objectGUID as the unique id an account is recognised by a value that stays the same
      // when its DN changes.
      ConfigWriteStr(L"LDAP.UserUniqueId", L"objectGUID", true);
      ConfigWriteStr(L"LDAP.GroupUniqueId", L"objectGUID", true);
      ConfigWriteInt(L"LDAP.UserDeleteAction", 1, true);
   }
   void TearDown() override { ShutdownUsers(); }

   static void Sync()
   {
      LDAPConnection connection;
      connection.syncUsers();
   }

   // Gives null when no object has the id. The search for the group relies on this, as it also
   // tries ids that are not in use.
   static std::unique_ptr<UserDatabaseObject> Copy(uint32_t id)
   {
      auto copies = FindUserDBObjects({id});
      return copies.empty() ? nullptr : std::move(copies.front());
   }
};

TEST_F(ActiveDirectoryTest, BinaryGuidsKeepTheUserAcrossAMove)
{
   Sync();
   uint32_t id = ResolveUserName(L"ad7");
   ASSERT_NE(id, 0xFFFFFFFFu);
   std::wstring guidId = Copy(id)->getLdapId().value_or(L"");
   // A GUID has 16 bytes and would take 32 hexadecimal digits, so the stored id is not simply
   // those digits. The next check makes sure that two accounts do not end up with the same id.
   EXPECT_EQ(guidId.size(), 64u);
   EXPECT_NE(Copy(ResolveUserName(L"ad8"))->getLdapId().value_or(L""), guidId);

   // Changes the CN and with it the DN, while sAMAccountName and objectGUID stay. The user can
   // therefore still be found as ad7 after the next synchronisation.
   ASSERT_TRUE(s_controller->run("ldapmodrdn -r", AccountDn("ad7") + "\nCN=moved7\n"));
   Sync();
   auto moved = Copy(ResolveUserName(L"ad7"));
   ASSERT_NE(moved, nullptr);
   // The same id shows that the existing user was kept and given the new DN. Matching by DN would
   // have taken the old account for deleted and moved7 for a new one.
   EXPECT_EQ(moved->getId(), id);
   EXPECT_EQ(moved->getLdapId().value_or(L""), guidId);
   EXPECT_EQ(moved->getLdapDn().value_or(L""), Wide(AccountDn("moved7")));
   EXPECT_FALSE(moved->isDisabled());
   // The directory is shared with the other tests, so the account gets its old name back.
   ASSERT_TRUE(s_controller->run("ldapmodrdn -r", AccountDn("moved7") + "\nCN=ad7\n"));
}

TEST_F(ActiveDirectoryTest, LargeGroupKeepsEveryMember)
{
   Sync();
   uint32_t group = 0xFFFFFFFF;
   // Each test's start of the id table begins past the block of group ids
   // the one before reserved, so the ids spread beyond the groups made.
   for (uint32_t id = GROUP_FLAG; id < GROUP_FLAG + 4096 && group == 0xFFFFFFFF; id++)
   {
      auto object = Copy(id);
      if (object != nullptr && wcscmp(object->getName(), L"crowd") == 0)
         group = id;
   }
   // Without the group's id the membership checks below would mean nothing, so the test stops
   // here.
   ASSERT_NE(group, 0xFFFFFFFFu);
   for (int i = 1; i <= MEMBER_COUNT; i++)
      EXPECT_TRUE(CheckUserMembership(ResolveUserName(Wide("ad" + std::to_string(i)).c_str()), group)) << i;
}

TEST_F(ActiveDirectoryTest, RangedMembersAreReadToTheLastChunk)
{
   // The first chunks leave 149, 110 and 1 members to be read. The last case asks for 0-148, so
   // stopping one step early would lose exactly one member.
   for (int firstChunk : {1, 40, MEMBER_COUNT - 1})
      EXPECT_EQ(LDAPRangedReadProbe::readMembers(AccountDn("crowd"), firstChunk), static_cast<size_t>(MEMBER_COUNT)) << firstChunk;
}
} // namespace

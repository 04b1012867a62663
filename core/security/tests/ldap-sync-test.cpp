// Directory synchronisation and bind logins against a real slapd (size limit 50, 200 users):
// paged reads past the limit, renames that keep the user, vanished entries disabled once or
// deleted, a read without users refused, group members following the directory, bind logins
// plain and over ldaps with and without certificate verification, the sync error event, the
// library hook script that drops and renames entries, LDAPSYNC from the console, and the
// sessions' rights refreshed once after a sync's deletions. The user
// database runs on SQLite and on PostgreSQL.
#include "capturing-console.h"
#include "core-db-environment.h"
#include "recording-client-session.h"
#include "slapd-peer.h"
#include "slapd-sync-settings.h"

#include <ovcore-events-builder.h>
#include <ovcore-events-codes.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects.h>
#include <ovcore-security-ldap.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-userdb-objects.h>
#include <ovcore-security.h>
#include <ovcore-script-objects.h>
#include <ovcore-server-console.h>

#include <ovsl-environment.h>
#include <ovsl-library.h>

#include <ovrcc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Has to equal the number of people Entries() makes: 195 numbered users plus five named ones. Many
// tests compare it with CountLDAPUsers(), so a user added to the directory for good has to be
// counted here too.
const int USER_COUNT = 200;

// The blank line at the end closes the LDIF record, so entries can simply be strung together.
// Tests rely on the derived values: user010 binds with "pw-user010" and user195 has the full name
// "Full user195". The uid goes in as it is, so it must need no escaping in a DN.
std::string UserEntry(const std::string &uid, int number)
{
   return "dn: uid=" + uid + ",ou=people,dc=orv,dc=test\nobjectClass: inetOrgPerson\nuid: " + uid + "\ncn: Full " + uid +
          "\nsn: S\nemployeeNumber: " + std::to_string(number) + "\nmail: " + uid + "@orv.test\ndescription: d-" + uid +
          "\nuserPassword: pw-" + uid + "\n\n";
}

// The schema of groupOfNames demands at least one member, so memberDns must not be empty.
std::string GroupEntry(const std::string &cn, const std::vector<std::string> &memberDns)
{
   std::string entry = "dn: cn=" + cn + ",ou=groups,dc=orv,dc=test\nobjectClass: groupOfNames\ncn: " + cn + "\n";
   for (const std::string &member : memberDns)
      entry += "member: " + member + "\n";
   return entry + "\n";
}

// Has to spell the DN just as UserEntry() does, since group members, deletions and logins refer to
// the entries by it.
std::string UserDn(const std::string &uid)
{
   return "uid=" + uid + ",ou=people,dc=orv,dc=test";
}

std::string Entries()
{
   std::string ldif;
   for (int i = 1; i <= USER_COUNT - 5; i++)
   {
      // "user001" takes seven characters and the closing zero, so 16 bytes are enough. The padding
      // to three digits keeps all these names the same length.
      char uid[16];
      snprintf(uid, sizeof(uid), "user%03d", i);
      ldif += UserEntry(uid, i);
   }
   // Employee numbers well clear of 1 to 195. "mover" gets 9000, "leaver-kept" 9001 and
   // "leaver-gone" 9002, the numbers VanishedEntryIsDisabledOnceOrDeleted uses when it adds the
   // two leavers back.
   int number = 9000;
   for (const char *uid : {"mover", "leaver-kept", "leaver-gone", "member-a", "member-b"})
      ldif += UserEntry(uid, number++);
   ldif += GroupEntry("staff", {UserDn("member-a"), UserDn("member-b")});
   // "staff" is itself a member of "ops", so member-a and member-b belong to "ops" only through
   // the nested group, while user001 is a direct member.
   ldif += GroupEntry("ops", {"cn=staff,ou=groups,dc=orv,dc=test", UserDn("user001")});
   return ldif;
}

// One directory for the whole program: starting slapd is the slow part.
SlapdPeer *s_directory = nullptr;

// The directory is shared by all tests, while the user database is loaded and shut down around
// each one. A test that changes the directory therefore puts the entries back at its end, so that
// the next one finds the 200 users and two groups again.
class LDAPSyncTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      s_directory = new SlapdPeer(Entries());
      // The sync error event needs a source: the management node.
      auto node = std::make_shared<Node>(L"management", InetAddress(0x7F000001), 0);
      NetObjInsert(node, true, false);
      g_dwMgmtNode = node->getId();
      // libldap reads its trust anchors once per process.
      setenv("LDAPTLS_CACERT", s_directory->caFile().c_str(), 1);
   }
   static void TearDownTestSuite()
   {
      delete s_directory;
      s_directory = nullptr;
   }

   // Without a usable slapd the test is skipped before any user is loaded. googletest still calls
   // TearDown() then, so the cleanup there also runs after a skipped start.
   void SetUp() override
   {
      if (!s_directory->unavailable().empty())
         GTEST_SKIP() << s_directory->unavailable();
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
      Configure(s_directory->plainUri(), "dc=orv,dc=test");
      SetEventObserver(
          [this](const PostedEvent &event)
          {
             if (event.code != SYS_LDAP_SYNC_ERROR)
                return;
             // The observer runs in whatever thread posts the event, so the list is filled and
             // read under the same lock. The last event parameter is the error text the tests look
             // at, so the event must carry at least one.
             std::lock_guard<std::mutex> lock(m_eventLock);
             m_syncErrors.push_back(event.parameterValues.back().cstr());
          });
   }
   // The observer holds a pointer to this fixture and has to go before the fixture does. Both
   // callbacks are removed before the users are shut down, so neither can be called from the
   // shutdown.
   void TearDown() override
   {
      SetEventObserver(nullptr);
      SetUserDBUpdateSender(nullptr);
      ShutdownUsers();
   }

   static void Configure(const std::string &servers, const std::string &searchBase) { WriteSlapdSyncSettings(servers, searchBase); }

   // Each run gets a connection of its own, so nothing one run leaves in the object can reach the
   // next.
   static void Sync()
   {
      LDAPConnection connection;
      connection.syncUsers();
   }

   // Gives the caller ownership of the object found, or null. A group may come back although it is
   // marked deleted, so callers that care must ask isDeleted(). Tests search again after a sync
   // instead of relying on an object fetched before it.
   static std::unique_ptr<UserDatabaseObject> Find(const wchar_t *name, bool group = false)
   {
      std::vector<uint32_t> ids;
      if (!group)
      {
         // An unknown name resolves to 0xFFFFFFFF. The comparison of names below decides whether
         // the object is really the one asked for.
         ids.push_back(ResolveUserName(name));
      }
      else
      {
         // Each test's start of the id table begins past the block of group
         // ids the one before reserved, so the ids spread beyond the groups made.
         for (uint32_t id = GROUP_FLAG; id < GROUP_FLAG + 4096; id++)
            ids.push_back(id);
      }
      for (auto &object : FindUserDBObjects(ids))
         if (wcscmp(object->getName(), name) == 0)
            return std::move(object);
      return nullptr;
   }

   // Returns a copy made under the lock, so the caller can walk through it while further events
   // arrive.
   std::vector<std::wstring> syncErrors()
   {
      std::lock_guard<std::mutex> lock(m_eventLock);
      return m_syncErrors;
   }

   std::mutex m_eventLock;
   std::vector<std::wstring> m_syncErrors;
};

TEST_F(LDAPSyncTest, PagedReadBringsEveryUserPastTheSizeLimit)
{
   // A page of 1000 asks for more than the server's limit of 50 and for more than there are users.
   // With 30 to a page, below the limit, the 200 users need at least seven pages, so the read has
   // to continue from page to page.
   for (int pageSize : {1000, 30})
   {
      ShutdownUsers();
      ASSERT_TRUE(LoadUsers());
      ConfigWriteInt(L"LDAP.PageSize", pageSize, true);
      Sync();
      EXPECT_EQ(CountLDAPUsers(), USER_COUNT) << "page size " << pageSize;
      auto user = Find(L"user195");
      ASSERT_NE(user, nullptr);
      EXPECT_TRUE(user->hasFlag(UF_LDAP_USER));
      EXPECT_STREQ(static_cast<User &>(*user).getFullName(), L"Full user195");
      EXPECT_EQ(static_cast<User &>(*user).getAuthMethod(), UserAuthenticationMethod::LDAP);
      EXPECT_EQ(user->getLdapDn().value_or(L""), L"uid=user195,ou=people,dc=orv,dc=test");
      // 32 bytes of hash written as hexadecimal digits make 64 characters.
      EXPECT_EQ(user->getLdapId().value_or(L"").size(), 64u) << "a SHA-256 of the unique id attribute";
   }
}

TEST_F(LDAPSyncTest, RenamedEntryKeepsItsUser)
{
   Sync();
   uint32_t id = ResolveUserName(L"mover");
   ASSERT_NE(id, 0xFFFFFFFFu);
   // With -r the old uid value is removed, so "moved" is the entry's only uid. The DN and login
   // name change while the entry stays the same one, so the user can only be matched by its unique
   // id.
   ASSERT_TRUE(s_directory->run("ldapmodrdn -r", "uid=mover,ou=people,dc=orv,dc=test\nuid=moved\n"));
   Sync();
   EXPECT_EQ(ResolveUserName(L"moved"), id);
   EXPECT_EQ(ResolveUserName(L"mover"), 0xFFFFFFFFu);
   EXPECT_EQ(Find(L"moved")->getLdapDn().value_or(L""), L"uid=moved,ou=people,dc=orv,dc=test");
   EXPECT_FALSE(Find(L"moved")->isDisabled());
   ASSERT_TRUE(s_directory->run("ldapmodrdn -r", "uid=moved,ou=people,dc=orv,dc=test\nuid=mover\n"));
}

TEST_F(LDAPSyncTest, VanishedEntryIsDisabledOnceOrDeleted)
{
   Sync();
   uint32_t kept = ResolveUserName(L"leaver-kept");
   uint32_t gone = ResolveUserName(L"leaver-gone");
   ASSERT_TRUE(s_directory->run("ldapdelete", UserDn("leaver-kept") + "\n" + UserDn("leaver-gone") + "\n"));

   // The sender runs under the user database's lock: it only counts.
   static std::atomic<int> s_announcements;
   static std::atomic<uint32_t> s_watched;
   // The two statics outlive the test, so they are set afresh here, before the sender that reads
   // them is installed.
   s_announcements = 0;
   s_watched = kept;
   SetUserDBUpdateSender(
       [](int code, uint32_t id, const UserDatabaseObject *)
       {
          if (code == USERDB_UPDATE_MODIFIED && id == s_watched)
             s_announcements++;
       });
   Sync();
   auto disabled = Find(L"leaver-kept");
   ASSERT_NE(disabled, nullptr);
   EXPECT_TRUE(disabled->isDisabled());
   EXPECT_STREQ(disabled->getDescription(), L"LDAP entry was deleted.");
   EXPECT_EQ(s_announcements.load(), 1);
   // The entry is still missing in this run. A sync that disabled the user again would raise the
   // count to 2.
   Sync();
   EXPECT_EQ(s_announcements.load(), 1) << "a user disabled as gone is not disabled and announced again";

   // Action 0 deletes instead of disabling. It has to reach "leaver-kept" as well, which the
   // earlier runs had already disabled.
   ConfigWriteInt(L"LDAP.UserDeleteAction", 0, true);
   Sync();
   auto deleted = FindUserDBObjects({gone, kept});
   for (auto &object : deleted)
      EXPECT_TRUE(object->isDeleted()) << object->getName();

   ASSERT_TRUE(s_directory->run("ldapadd", UserEntry("leaver-kept", 9001) + UserEntry("leaver-gone", 9002)));
}

TEST_F(LDAPSyncTest, ReadWithoutUsersChangesNothing)
{
   Sync();
   ASSERT_EQ(CountLDAPUsers(), USER_COUNT);
   ConfigWriteInt(L"LDAP.UserDeleteAction", 0, true);
   // Below this base there are groups but no people. With deletion switched on, a sync that took
   // the missing users for vanished ones would delete all 200.
   ConfigWriteStr(L"LDAP.SearchBase", L"ou=groups,dc=orv,dc=test", true);
   Sync();
   EXPECT_EQ(CountLDAPUsers(), USER_COUNT);
   auto user = Find(L"user001");
   ASSERT_NE(user, nullptr);
   EXPECT_FALSE(user->isDeleted());
}

TEST_F(LDAPSyncTest, GroupMembersFollowTheDirectoryAndHandAddedStay)
{
   Sync();
   auto staff = Find(L"staff", true);
   auto ops = Find(L"ops", true);
   ASSERT_NE(staff, nullptr);
   ASSERT_NE(ops, nullptr);
   uint32_t memberA = ResolveUserName(L"member-a");
   uint32_t memberB = ResolveUserName(L"member-b");
   EXPECT_TRUE(CheckUserMembership(memberA, staff->getId()));
   EXPECT_TRUE(CheckUserMembership(memberB, ops->getId())) << "through the nested group";
   EXPECT_TRUE(CheckUserMembership(ResolveUserName(L"user001"), ops->getId()));

   uint32_t local = 0;
   ASSERT_EQ(CreateNewUser(L"local-member", false, &local), static_cast<uint32_t>(RCC_SUCCESS));
   uint32_t staffId = staff->getId();
   // Takes a count and an array of group ids, here an array of one.
   UpdateUserGroupMembership(local, 1, &staffId);
   // Naming the value removes only member-a. The group keeps member-b, and so the one member its
   // object class requires.
   ASSERT_TRUE(s_directory->run(
       "ldapmodify", "dn: cn=staff,ou=groups,dc=orv,dc=test\nchangetype: modify\ndelete: member\nmember: " + UserDn("member-a") + "\n"));
   Sync();
   EXPECT_FALSE(CheckUserMembership(memberA, staffId));
   EXPECT_TRUE(CheckUserMembership(memberB, staffId));
   EXPECT_TRUE(CheckUserMembership(local, staffId)) << "a member added by hand stays";
   ASSERT_TRUE(s_directory->run(
       "ldapmodify", "dn: cn=staff,ou=groups,dc=orv,dc=test\nchangetype: modify\nadd: member\nmember: " + UserDn("member-a") + "\n"));
}

// Two groups that gave a logged-in member its rights vanish from the
// directory and are deleted: the sessions' rights are refreshed once, after
// both deletions, so the member's session is told once and of the rights
// left without either group.
TEST_F(LDAPSyncTest, GroupsDeletedByASyncRefreshTheSessionsRightsOnce)
{
   ASSERT_TRUE(s_directory->run("ldapadd", GroupEntry("gone-x", {UserDn("member-a")}) + GroupEntry("gone-y", {UserDn("member-a")})));
   Sync();
   uint32_t member = ResolveUserName(L"member-a");
   // The member's rights while neither new group grants any. They are the expected value once both
   // groups are gone.
   const uint64_t everyone = GetEffectiveSystemRights(member);
   // If the member already had one of these rights from elsewhere, losing the group would not show
   // in the comparisons below.
   ASSERT_EQ(everyone & (SYSTEM_ACCESS_MANAGE_USERS | SYSTEM_ACCESS_CONFIGURE_TRAPS), 0u);
   for (const auto &[name, rights] :
        {std::pair(L"gone-x", SYSTEM_ACCESS_MANAGE_USERS), std::pair(L"gone-y", SYSTEM_ACCESS_CONFIGURE_TRAPS)})
   {
      auto group = Find(name, true);
      ASSERT_NE(group, nullptr) << "group from the directory";
      // The "I" format reads a json_int_t from the variable arguments, so the cast has to give
      // exactly that type.
      json_t *change = json_pack("{s:I}", "systemRights", static_cast<json_int_t>(rights));
      json_t *before = nullptr;
      json_t *after = nullptr;
      ASSERT_EQ(ModifyUserDatabaseObjectFromJson(group->getId(), change, &before, &after), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(change);
      json_decref(before);
      json_decref(after);
   }
   RecordingClientSession session(member);
   session.enterState(true, false);
   ASSERT_TRUE(session.takeRightsOfItsUser());
   ASSERT_EQ(session.getSystemAccessRights(), everyone | SYSTEM_ACCESS_MANAGE_USERS | SYSTEM_ACCESS_CONFIGURE_TRAPS);
   ASSERT_TRUE(RegisterClientSession(&session));
   // Drops what was sent up to here, so only messages caused by the sync are counted.
   session.clearSent();

   ConfigWriteInt(L"LDAP.UserDeleteAction", 0, true);
   ASSERT_TRUE(s_directory->run("ldapdelete", "cn=gone-x,ou=groups,dc=orv,dc=test\ncn=gone-y,ou=groups,dc=orv,dc=test\n"));
   Sync();
   // The session lives on this function's stack, so it must leave the server's list before the
   // function returns.
   UnregisterClientSession(&session);
   ConfigWriteInt(L"LDAP.UserDeleteAction", 1, true);

   for (const wchar_t *name : {L"gone-x", L"gone-y"})
   {
      auto group = Find(name, true);
      EXPECT_TRUE(group == nullptr || group->isDeleted());
   }
   EXPECT_EQ(session.getSystemAccessRights(), everyone);
   // Comparing the whole list checks number and content together. A refresh after each deletion
   // would give two values, the first still holding the right of the group not yet deleted.
   std::vector<uint64_t> told;
   for (const auto &message : session.sent())
      if (message->getCode() == CMD_UPDATE_SYSTEM_ACCESS_RIGHTS)
         told.push_back(message->getFieldAsUInt64(VID_USER_SYS_RIGHTS));
   EXPECT_EQ(told, std::vector<uint64_t>{everyone}) << "told once, of the rights after both deletions";
}

TEST_F(LDAPSyncTest, NameHeldByALocalUserGetsAGeneratedNameAndAnEvent)
{
   uint32_t local = 0;
   // The local user is made before the sync, so the name is already taken when the entry user002
   // arrives.
   ASSERT_EQ(CreateNewUser(L"user002", false, &local), static_cast<uint32_t>(RCC_SUCCESS));
   Sync();
   EXPECT_EQ(ResolveUserName(L"user002"), local);
   auto errors = syncErrors();
   bool reported = false;
   // Only the start of the text is compared, up to "_LDAP", which leaves the rest of the generated
   // name open.
   for (const std::wstring &error : errors)
      reported |= error.find(L"User with name \"user002\" already exists. Unique user name have been generated: \"user002_LDAP") == 0;
   EXPECT_TRUE(reported);
}

TEST_F(LDAPSyncTest, DetachedUserIsNoLongerTiedToItsEntry)
{
   Sync();
   uint32_t id = ResolveUserName(L"user006");
   ASSERT_NE(id, 0xFFFFFFFFu);
   EXPECT_EQ(DetachLDAPUser(0x3FFFFFFF), static_cast<uint32_t>(RCC_INVALID_USER_ID));
   ASSERT_EQ(DetachLDAPUser(id), static_cast<uint32_t>(RCC_SUCCESS));
   // The entry user006 is still in the directory but no user is tied to it, so the run makes a new
   // one. The detached user holds the name, hence the generated name. 199 tied users and the new
   // one make 200 again.
   Sync();
   auto detached = Find(L"user006");
   ASSERT_NE(detached, nullptr);
   EXPECT_EQ(detached->getId(), id);
   EXPECT_FALSE(detached->hasFlag(UF_LDAP_USER));
   EXPECT_FALSE(detached->isDisabled()) << "a detached user is not the run's to disable";
   EXPECT_EQ(CountLDAPUsers(), USER_COUNT) << "a new user for the entry";
   bool generated = false;
   for (const std::wstring &error : syncErrors())
      generated |= error.find(L"User with name \"user006\" already exists") == 0;
   EXPECT_TRUE(generated);
}

TEST_F(LDAPSyncTest, WrongSyncPasswordPostsTheEventAndChangesNothing)
{
   ConfigWriteStr(L"LDAP.SyncUserPassword", L"wrong", true);
   Sync();
   EXPECT_EQ(CountLDAPUsers(), 0);
   auto errors = syncErrors();
   // Exactly one event: the failed bind ends the run before any entry is read.
   ASSERT_EQ(errors.size(), 1u);
   EXPECT_EQ(errors[0].find(L"Cannot login to LDAP server (Invalid credentials"), 0u) << errors[0];
}

// One login attempt. namedAddress matters only when secure is set, as it picks which ldaps address
// is used: one the certificate names or one it does not.
struct BindCase
{
   const char *name;
   bool secure;
   bool namedAddress;
   bool verify;
   const char *password;
   uint32_t expected;
};

TEST_F(LDAPSyncTest, BindLoginChecksThePasswordAndTheServer)
{
   // The last two rows use the same address, which the certificate does not name: refused with
   // verification, accepted without. A simple bind with a DN and an empty password can count as an
   // anonymous success in LDAP, so that row must be refused although the server might agree.
   const BindCase cases[] = {
       {"right password", false, true, true, "pw-user010", RCC_SUCCESS},
       {"wrong password", false, true, true, "nope", RCC_ACCESS_DENIED},
       {"empty password: no anonymous bind", false, true, true, "", RCC_ACCESS_DENIED},
       {"ldaps, certificate names the server", true, true, true, "pw-user010", RCC_SUCCESS},
       {"ldaps, certificate for another address", true, false, true, "pw-user010", RCC_ACCESS_DENIED},
       {"ldaps without verification", true, false, false, "pw-user010", RCC_SUCCESS},
   };
   for (const BindCase &c : cases)
   {
      Configure(c.secure ? s_directory->secureUri(c.namedAddress) : s_directory->plainUri(), "dc=orv,dc=test");
      ConfigWriteStr(L"LDAP.VerifyServerCertificate", c.verify ? L"1" : L"0", true);
      // Made inside the loop, after the settings of the case are written, so no case uses a
      // connection from the one before.
      LDAPConnection connection;
      EXPECT_EQ(connection.authenticateUser(WideAscii(UserDn("user010")).c_str(), c.password), c.expected) << c.name;
   }
   EXPECT_TRUE(syncErrors().empty()) << "logins post no sync events";
}

TEST_F(LDAPSyncTest, ServerDownRefusesTheLogin)
{
   // A second, empty slapd, started only to be stopped. Its address is then a real one with no
   // server behind it, and the shared directory keeps running.
   SlapdPeer stopped("");
   if (!stopped.unavailable().empty())
      GTEST_SKIP() << stopped.unavailable();
   stopped.stop();
   Configure(stopped.plainUri(), "dc=orv,dc=test");
   LDAPConnection connection;
   EXPECT_EQ(connection.authenticateUser(WideAscii(UserDn("user010")).c_str(), "pw-user010"), static_cast<uint32_t>(RCC_ACCESS_DENIED));
}

TEST_F(LDAPSyncTest, HookScriptDropsAndRenamesEntries)
{
   // Shows the three outcomes of the hook: false drops the entry, a changed loginName renames the
   // user, and null keeps the entry.
   const wchar_t *source = L"if ($ldapObject.loginName == \"user003\") return false;\n"
                           L"if ($ldapObject.isUser and $ldapObject.loginName == \"user004\") $ldapObject.loginName = \"renamed004\";\n"
                           L"return null;";
   OVSL_Environment env;
   OVSL_Library *library = GetServerScriptLibrary();
   library->lock();
   library->addScript(new OVSL_LibraryScript(1, uuid::generate(), L"Hook::LDAPSynchronization", MemCopyStringW(source), &env));
   library->unlock();
   Sync();
   // The library serves the whole process, so a script left in it would drop and rename entries in
   // later tests too.
   library->lock();
   library->deleteScript(L"Hook::LDAPSynchronization");
   library->unlock();

   EXPECT_EQ(ResolveUserName(L"user003"), 0xFFFFFFFFu) << "vetoed";
   EXPECT_EQ(ResolveUserName(L"user004"), 0xFFFFFFFFu);
   EXPECT_NE(ResolveUserName(L"renamed004"), 0xFFFFFFFFu) << "renamed by the script";
   EXPECT_NE(ResolveUserName(L"user005"), 0xFFFFFFFFu) << "null keeps the entry";
   // Only the vetoed user003 is missing. The renamed user004 still counts.
   EXPECT_EQ(CountLDAPUsers(), USER_COUNT - 1);
}

TEST_F(LDAPSyncTest, ConsoleLdapsyncRunsASynchronisation)
{
   CapturingConsole console(true);
   ProcessConsoleCommand(L"ldapsync", &console);
   EXPECT_EQ(CountLDAPUsers(), USER_COUNT);
   EXPECT_NE(ResolveUserName(L"user100"), 0xFFFFFFFFu);
}

TEST(LDAPConnectionText, ServerListsAndSearchBases)
{
   bool secure = false;
   EXPECT_EQ(LDAPConnection::normalizeServerList(L"ldap://a:1, ldap://b c:3", &secure), "ldap://a:1 ldap://b ldap://c:3");
   EXPECT_FALSE(secure);
   EXPECT_EQ(LDAPConnection::normalizeServerList(L"ldap://a,ldaps://b:636", &secure), "ldaps://a ldaps://b:636");
   EXPECT_TRUE(secure);
   // The text holds a backslash before the first semicolon, which makes it part of the name and is
   // kept in the result. Only the second semicolon splits the list.
   auto bases = LDAPConnection::splitSearchBase(L"ou=a\\;b,dc=x;ou=c,dc=x");
   ASSERT_EQ(bases.size(), 2u);
   EXPECT_EQ(bases[0], L"ou=a\\;b,dc=x");
   EXPECT_EQ(bases[1], L"ou=c,dc=x");
   EXPECT_EQ(LDAPConnection::uniqueIdOf({}), L"");
   EXPECT_EQ(LDAPConnection::uniqueIdOf({std::string(1025, 'x')}), L"") << "a first value over 1024 bytes";
   // 2 and 1023 bytes make 1025, one over the limit of 1024, so the second value is left out and
   // the id equals that of "ab" alone.
   EXPECT_EQ(LDAPConnection::uniqueIdOf({"ab", std::string(1023, 'x')}), LDAPConnection::uniqueIdOf({"ab"}));
   // The explicit length of 2 is needed, as a string built from the literal alone would end at its
   // first zero byte and be empty.
   EXPECT_EQ(LDAPConnection::uniqueIdOf({std::string("\0\1", 2)}).size(), 64u) << "binary values with zero bytes";
}
} // namespace

// The user database on the tables the creation script makes (SQLite, then the PostgreSQL test
// server): load with built-in objects missing, nested groups, renames, saves and deletes that
// fail and are retried, unreadable hashes, and SHOW USERS.
#include "core-db-environment.h"
#include "security/userdb-internal.h"

#include <ovcore-kernel-ids.h>
#include <ovcore-kernel-scheduler.h>
#include <ovcore-security-console.h>
#include <ovcore-security-userdb-objects.h>
#include <ovcore-security.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovsrvbufferconsole.h>

#include <gtest/gtest.h>
#include <jansson.h>

namespace
{
// With the flag bit this is 1073741825, the group_id that the SQL text further down uses for the
// same group.
const uint32_t ADMINS = GROUP_FLAG | 1;
// The rights the seeded Everyone group gives. A user with no other source of rights, such as
// anonymous (id 2), ends up with exactly this value.
const uint64_t EVERYONE_RIGHTS = UINT64_C(0x4000000010);
// Puts the table back after FailedSaveKeepsTheObjectModifiedAndIsRetried has dropped it to make a
// save fail.
const wchar_t CUSTOM_ATTRIBUTES_TABLE[] =
    L"CREATE TABLE userdb_custom_attributes (object_id integer not null, attr_name varchar(127) not null, "
    L"attr_value text null, PRIMARY KEY(object_id,attr_name))";
// Does the same for the bindings table, which the failed delete test drops.
const wchar_t BINDINGS_TABLE[] = L"CREATE TABLE two_factor_auth_bindings (user_id integer not null, name varchar(63) not null, "
                                 L"configuration text null, PRIMARY KEY(user_id,name))";

// Each test starts with the users loaded from the tables and ends with them dropped from memory. A
// test that needs other rows calls ShutdownUsers, changes the tables and calls LoadUsers again, so
// that the load itself is what gets tested.
class UserDatabaseTest : public testing::Test
{
 protected:
   // A failed assertion here is fatal, and the test body is then not run.
   void SetUp() override
   {
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
   }
   void TearDown() override { ShutdownUsers(); }

   // Runs the save step by hand, so a test can look at the tables before and after it and choose
   // the moment at which a save fails.
   static void Save()
   {
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      SaveUsers(hdb, -1);
      DBConnectionPoolReleaseConnection(hdb);
   }

   // Gives null when no object has the id. The caller owns the result, and tests fetch a new copy
   // after each change instead of reading an old one again.
   static std::unique_ptr<UserDatabaseObject> Copy(uint32_t id)
   {
      auto copies = FindUserDBObjects({id});
      return copies.empty() ? nullptr : std::move(copies.front());
   }

   // The check is not fatal: a refused creation is reported with the name and the test goes on,
   // with id 0 unless the call wrote another value.
   static uint32_t Create(const wchar_t *name, bool group)
   {
      uint32_t id = 0;
      EXPECT_EQ(CreateNewUser(name, group, &id), static_cast<uint32_t>(RCC_SUCCESS)) << name;
      return id;
   }

   // Applies a change written as JSON and returns only the result code. The before and after
   // values start as null and json_decref accepts null, so the clean-up also holds when the call
   // refuses the change and sets neither.
   static uint32_t Modify(uint32_t id, const char *jsonText)
   {
      json_t *json = json_loads(jsonText, 0, nullptr);
      json_t *before = nullptr;
      json_t *after = nullptr;
      uint32_t rcc = ModifyUserDatabaseObjectFromJson(id, json, &before, &after);
      json_decref(json);
      json_decref(before);
      json_decref(after);
      return rcc;
   }

   // Returns the query's value as text, which is why counts are compared with strings such as "1".
   // Some tests also use it to fetch a column value instead of a count.
   static std::wstring Count(const std::wstring &sql) { return QueryValue(sql.c_str()); }
};

TEST_F(UserDatabaseTest, SeedRowsLoadWithTheirGroupsAndRights)
{
   EXPECT_EQ(ResolveUserName(L"admin"), 1u);
   // Admins is a group, and a group's name does not resolve as a user; 0xFFFFFFFF is the answer
   // for a name that is not found.
   EXPECT_EQ(ResolveUserName(L"Admins"), 0xFFFFFFFFu);
   EXPECT_TRUE(CheckUserMembership(1, ADMINS));
   EXPECT_EQ(GetEffectiveSystemRights(1), SYSTEM_ACCESS_FULL);
   EXPECT_EQ(GetEffectiveSystemRights(2), EVERYONE_RIGHTS);
   // Effective rights are worked out for users only, so a group's id gives 0 whatever rights the
   // group itself holds.
   EXPECT_EQ(GetEffectiveSystemRights(ADMINS), 0u);
}

TEST_F(UserDatabaseTest, MissingSystemUserAndEveryoneAreRebuilt)
{
   // The objects are dropped before their rows are deleted, so the load that follows has only the
   // tables to go by.
   ShutdownUsers();
   ExecuteSQL(L"DELETE FROM users WHERE id=0");
   ExecuteSQL(L"DELETE FROM user_groups WHERE id=1073741824");
   ASSERT_TRUE(LoadUsers());

   // The two objects are rebuilt differently: the group's row is in the table as soon as the load
   // returns, while the system user exists only in memory, marked as modified, until Save writes
   // it.
   EXPECT_EQ(Count(L"SELECT count(*) FROM user_groups WHERE id=1073741824"), L"1");
   auto system = Copy(0);
   ASSERT_NE(system, nullptr);
   EXPECT_STREQ(system->getName(), L"system");
   EXPECT_EQ(system->getSystemRights(), SYSTEM_ACCESS_FULL);
   EXPECT_TRUE(system->isModified());
   EXPECT_TRUE(system->hasFlag(UF_CHANGE_PASSWORD));
   // Starts as true, so the later check for false shows that the call set it.
   bool needsUpgrade = true;
   EXPECT_TRUE(static_cast<User &>(*system).validatePassword("kelpud", &needsUpgrade)) << "the default of the setting";
   EXPECT_FALSE(needsUpgrade);
   EXPECT_EQ(Count(L"SELECT count(*) FROM users WHERE id=0"), L"0");
   Save();
   EXPECT_EQ(Count(L"SELECT count(*) FROM users WHERE id=0"), L"1");
   EXPECT_EQ(Copy(GROUP_EVERYONE)->getSystemRights(), EVERYONE_RIGHTS);
}

// The user is in a, a is in b, and b is in a again. The walk through the groups has to end in
// spite of the loop and still reach both groups.
TEST_F(UserDatabaseTest, NestedGroupsInALoopGiveEveryRightOnce)
{
   uint32_t user = Create(L"loop-user", false);
   uint32_t a = Create(L"loop-a", true);
   uint32_t b = Create(L"loop-b", true);
   UpdateUserGroupMembership(user, 1, &a);
   UpdateUserGroupMembership(a, 1, &b);
   UpdateUserGroupMembership(b, 1, &a);
   ASSERT_EQ(Modify(user, R"({"systemRights":1})"), static_cast<uint32_t>(RCC_SUCCESS));
   // Rights are accepted as a number or as text with a hexadecimal prefix; "0x100" is 256.
   ASSERT_EQ(Modify(a, R"({"systemRights":"0x100"})"), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(Modify(b, R"({"systemRights":1024})"), static_cast<uint32_t>(RCC_SUCCESS));

   // 0x1 of the user, 0x100 of a and 0x400 (1024) of b make 0x501, joined with what Everyone
   // gives.
   EXPECT_EQ(GetEffectiveSystemRights(user), 0x501 | EVERYONE_RIGHTS);
   EXPECT_TRUE(CheckUserMembership(user, b));
   EXPECT_FALSE(CheckUserMembership(2, b));

   // The user reaches b only through a, so disabling a takes away the rights of both groups, 0x500
   // in all, as well as the membership in b. The user's own 0x1 stays.
   ASSERT_EQ(Modify(a, R"({"flags":{"disabled":true}})"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(GetEffectiveSystemRights(user), 0x1 | EVERYONE_RIGHTS);
   EXPECT_FALSE(CheckUserMembership(user, b));
}

TEST_F(UserDatabaseTest, RenameToAHeldNameIsRefused)
{
   uint32_t alice = Create(L"alice", false);
   uint32_t bob = Create(L"bob", false);
   Create(L"ops", true);
   // The refused call gets the variable that holds alice's id. The lookup of "alice" below
   // compares with it, so it also shows that the refusal left the id as it was.
   EXPECT_EQ(CreateNewUser(L"alice", false, &alice), static_cast<uint32_t>(RCC_OBJECT_ALREADY_EXISTS));

   EXPECT_EQ(Modify(bob, R"({"name":"alice"})"), static_cast<uint32_t>(RCC_OBJECT_ALREADY_EXISTS));
   // Users and groups share one set of names, so a user cannot take the name of a group either.
   EXPECT_EQ(Modify(bob, R"({"name":"ops"})"), static_cast<uint32_t>(RCC_OBJECT_ALREADY_EXISTS));
   EXPECT_EQ(Modify(bob, R"({"name":""})"), static_cast<uint32_t>(RCC_INVALID_OBJECT_NAME));
   // After three refusals both names must still lead to their old owners, which shows that no
   // refused rename was half applied.
   EXPECT_EQ(ResolveUserName(L"bob"), bob);
   EXPECT_EQ(ResolveUserName(L"alice"), alice);

   EXPECT_EQ(Modify(bob, R"({"name":"carol"})"), static_cast<uint32_t>(RCC_SUCCESS));
   // A successful rename frees the old name at once, without a save.
   EXPECT_EQ(ResolveUserName(L"bob"), 0xFFFFFFFFu);
   EXPECT_EQ(ResolveUserName(L"carol"), bob);
   // The name is held by bob himself, so asking for it again is no conflict.
   EXPECT_EQ(Modify(bob, R"({"name":"carol"})"), static_cast<uint32_t>(RCC_SUCCESS));
}

TEST_F(UserDatabaseTest, FailedSaveKeepsTheObjectModifiedAndIsRetried)
{
   uint32_t id = Create(L"save-retry", false);
   // The attribute gives the save a row to write into the custom attributes table; with that table
   // dropped, the save of this user has to fail.
   SetUserDbObjectAttr(id, L"Client.Colour", L"blue");
   ExecuteSQL(L"DROP TABLE userdb_custom_attributes");
   Save();
   // The object stays marked as modified, and that mark is what makes the next Save try it again.
   EXPECT_TRUE(Copy(id)->isModified());
   // No row in users is left behind either, so a save that fails on the attributes does not leave
   // half an object in the tables.
   EXPECT_EQ(Count(L"SELECT count(*) FROM users WHERE name='save-retry'"), L"0");

   ExecuteSQL(CUSTOM_ATTRIBUTES_TABLE);
   Save();
   EXPECT_FALSE(Copy(id)->isModified());
   EXPECT_EQ(Count(L"SELECT count(*) FROM users WHERE name='save-retry'"), L"1");
   EXPECT_EQ(Count(L"SELECT attr_value FROM userdb_custom_attributes WHERE attr_name='Client.Colour'"), L"blue");
}

TEST_F(UserDatabaseTest, FailedDeleteKeepsTheObjectUntilItsRowsAreGone)
{
   uint32_t group = Create(L"delete-group", true);
   uint32_t id = Create(L"delete-retry", false);
   UpdateUserGroupMembership(id, 1, &group);
   // The user must have rows in the tables before it is deleted, or there would be nothing whose
   // removal could fail.
   Save();
   ASSERT_EQ(Count(L"SELECT count(*) FROM users WHERE name='delete-retry'"), L"1");

   DeleteUserDatabaseObject(id);
   // The membership ends with the delete call itself, before any save has touched the tables.
   EXPECT_FALSE(CheckUserMembership(id, group));
   // Removing the user's rows includes its bindings, so the missing table makes the removal fail.
   ExecuteSQL(L"DROP TABLE two_factor_auth_bindings");
   Save();
   auto copy = Copy(id);
   ASSERT_NE(copy, nullptr);
   // The object stays in memory, marked as deleted, because it is the only record that its rows
   // still have to go; the next Save tries again.
   EXPECT_TRUE(copy->isDeleted());
   EXPECT_EQ(Count(L"SELECT count(*) FROM users WHERE name='delete-retry'"), L"1");

   ExecuteSQL(BINDINGS_TABLE);
   uint32_t other;
   EXPECT_EQ(CreateNewUser(L"delete-retry", false, &other), static_cast<uint32_t>(RCC_SUCCESS)) << "the name is free before the rows are gone";
   Save();
   // Once the rows are gone the object goes too, and the user created under the same name is
   // written in the same Save.
   EXPECT_EQ(Copy(id), nullptr);
   EXPECT_EQ(Count(L"SELECT count(*) FROM users WHERE id=" + std::to_wstring(id)), L"0");
   EXPECT_EQ(Count(L"SELECT id FROM users WHERE name='delete-retry'"), std::to_wstring(other));
   EXPECT_EQ(ResolveUserName(L"delete-retry"), other) << "the old object's removal leaves the new one's name";
}

TEST_F(UserDatabaseTest, NoPasswordIsAcceptedForANewUserOrAnUnreadableHash)
{
   uint32_t id = Create(L"fresh", false);
   bool needsUpgrade = false;
   // A user created without a password refuses the empty text as well as the default that the
   // rebuilt system user accepts.
   EXPECT_FALSE(static_cast<User &>(*Copy(id)).validatePassword("", &needsUpgrade));
   EXPECT_FALSE(static_cast<User &>(*Copy(id)).validatePassword("kelpud", &needsUpgrade));

   ShutdownUsers();
   ExecuteSQL(L"UPDATE users SET password='$Agarbage' WHERE id=1");
   ASSERT_TRUE(LoadUsers());
   auto admin = Copy(1);
   // A hash that cannot be read does not stop the load. The account is loaded with type NONE,
   // which then matches neither of the passwords tried below.
   EXPECT_EQ(static_cast<User &>(*admin).getPasswordHash().type, PasswordHashType::NONE);
   EXPECT_FALSE(static_cast<User &>(*admin).validatePassword("kelpud", &needsUpgrade));
   EXPECT_FALSE(static_cast<User &>(*admin).validatePassword("", &needsUpgrade));
}

TEST_F(UserDatabaseTest, ShowUsersListsUsersWithEffectiveRights)
{
   StringBufferConsole console;
   DumpUsers(&console);
   std::wstring output = console.getOutput().cstr();
   // Position 0 means that the header opens the output, with nothing printed before it.
   EXPECT_EQ(output.find(L"Login name           GUID                                 System rights\n"
                         L"-----------------------------------------------------------------------\n"),
             0u);
   // Names are padded to 20 columns and rights are printed as 16 hexadecimal digits. The rights
   // are the effective ones: anonymous shows what it gets from Everyone.
   EXPECT_NE(output.find(L"admin                00000000-0000-0000-0000-000000000000 0x1FFFFFFFFFFFFFFF\n"), std::wstring::npos)
       << Narrow(output.c_str());
   EXPECT_NE(output.find(L"anonymous            00000000-0000-0000-0000-000000000000 0x0000004000000010\n"), std::wstring::npos);
   // Groups are not listed, although their rights are counted in.
   EXPECT_EQ(output.find(L"Everyone"), std::wstring::npos);
   EXPECT_EQ(output.substr(output.size() - 2), L"\n\n");
}
} // namespace

namespace
{
// The second argument is a bit mask that says which fields of the request to apply; it travels in
// VID_NUM_MEMBERS. The caller adds the fields themselves, for example VID_USER_NAME for 0x0001 or
// the member list for 0x0020.
OVCPMessage ChangeRequest(uint32_t id, uint32_t fields)
{
   OVCPMessage request;
   request.setField(VID_USER_ID, id);
   request.setField(VID_NUM_MEMBERS, fields);
   return request;
}

// The counterpart of Modify for requests that arrive as messages, with the same release of the
// before and after values on success and on refusal.
uint32_t ModifyByMessage(const OVCPMessage &request)
{
   json_t *before = nullptr;
   json_t *after = nullptr;
   uint32_t rcc = ModifyUserDatabaseObject(request, &before, &after);
   json_decref(before);
   json_decref(after);
   return rcc;
}

TEST_F(UserDatabaseTest, ChangeRequestsByMessageKeepTheFlagRulesAndNames)
{
   // The mask 0x3E1C covers eight changeable bits. From a request that sets every flag, the system
   // user keeps only 0x0004 and 0x0008, Everyone only 0x0008 and 0x0200, and the ordinary account
   // 2 keeps all eight.
   struct
   {
      uint32_t id;
      uint32_t storedFlags; // of the changeable bits, after a request setting all 16
   } flagCases[] = {{0, 0x000C}, {GROUP_EVERYONE, 0x0208}, {2, 0x3E1C}};
   for (const auto &c : flagCases)
   {
      OVCPMessage request = ChangeRequest(c.id, 0x0008 | 0x0010);
      request.setField(VID_USER_FLAGS, static_cast<uint16_t>(0xFFFF));
      request.setField(VID_USER_SYS_RIGHTS, static_cast<uint64_t>(0));
      ASSERT_EQ(ModifyByMessage(request), static_cast<uint32_t>(RCC_SUCCESS)) << c.id;
      // The mask leaves out bits that the request cannot change, so their state does not affect
      // the comparison.
      EXPECT_EQ(Copy(c.id)->getFlags() & 0x3E1C, c.storedFlags) << c.id;
   }
   // The request asked for rights of 0 and was answered with success, yet the system user keeps
   // full rights: the change is passed over, not refused.
   EXPECT_EQ(Copy(0)->getSystemRights(), SYSTEM_ACCESS_FULL);

   uint32_t dave = Create(L"dave", false);
   uint32_t team = Create(L"team", true);
   OVCPMessage rename = ChangeRequest(dave, 0x0001);
   rename.setField(VID_USER_NAME, L"team");
   EXPECT_EQ(ModifyByMessage(rename), static_cast<uint32_t>(RCC_OBJECT_ALREADY_EXISTS));
   // The mask names 0x0040, but the request carries no field beyond the id and the mask, and it is
   // refused as an invalid argument.
   EXPECT_EQ(ModifyByMessage(ChangeRequest(dave, 0x0040)), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
   EXPECT_EQ(ModifyByMessage(ChangeRequest(4242, 0x0002)), static_cast<uint32_t>(RCC_INVALID_USER_ID));

   OVCPMessage members = ChangeRequest(team, 0x0020);
   // The list sent is dave, 2, dave. The stored one is 2, dave: sorted by id, with the duplicate
   // dropped.
   members.setField(VID_NUM_GROUP_MEMBERS, static_cast<uint32_t>(3));
   members.setField(VID_GROUP_MEMBER_BASE, dave);
   members.setField(VID_GROUP_MEMBER_BASE + 1, static_cast<uint32_t>(2));
   members.setField(VID_GROUP_MEMBER_BASE + 2, dave);
   ASSERT_EQ(ModifyByMessage(members), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(static_cast<Group &>(*Copy(team)).getMembers(), (std::vector<uint32_t>{2, dave}));

   // Counts far beyond the fields sent are read as far as the message goes.
   OVCPMessage falseCounts = ChangeRequest(dave, 0x1000 | 0x0400);
   // The count claims 4294967295 groups while the array on the next line holds one; the membership
   // check below shows that this one is still applied.
   falseCounts.setField(VID_NUM_GROUPS, UINT32_MAX);
   falseCounts.setFieldFromInt32Array(VID_GROUPS, 1, &team);
   falseCounts.setField(VID_NUM_CUSTOM_ATTRIBUTES, UINT32_MAX);
   ASSERT_EQ(ModifyByMessage(falseCounts), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(CheckUserMembership(dave, team));

   OVCPMessage described;
   // The caller of fillMessage holds the read lock of the user database while the message is
   // filled.
   UserDatabaseLock().readLock();
   Copy(dave)->fillMessage(&described);
   UserDatabaseLock().unlock();
   EXPECT_EQ(described.getFieldAsUInt32(VID_NUM_GROUPS), 1u);
   // There is room for two ids although one is expected, so a surplus group would show up in the
   // returned count.
   uint32_t groups[2] = {};
   EXPECT_EQ(described.getFieldAsInt32Array(VID_GROUPS, 2, groups), 1u);
   EXPECT_EQ(groups[0], team);
}
} // namespace

namespace
{
// The attributes, members and bindings read through the start-up cache and
// straight from the tables; a binding that is no JSON is skipped.
TEST_F(UserDatabaseTest, DetailRowsLoadWithAndWithoutTheStartupCache)
{
   // The rows are inserted while no users are loaded, and both rounds of the loop then load the
   // same rows.
   ShutdownUsers();
   ExecuteSQL(L"INSERT INTO userdb_custom_attributes (object_id,attr_name,attr_value) VALUES (2,'Client.Theme','dark')");
   ExecuteSQL(L"INSERT INTO two_factor_auth_bindings (user_id,name,configuration) VALUES (2,'TOTP','{\"secret\":\"abc\"}')");
   ExecuteSQL(L"INSERT INTO two_factor_auth_bindings (user_id,name,configuration) VALUES (2,'Broken','not json')");
   ExecuteSQL(L"INSERT INTO user_group_members (group_id,user_id) VALUES (1073741825,2)");
   for (bool cached : {false, true})
   {
      // Has to be set before LoadUsers, which is where the choice between cache and tables takes
      // effect. The first round clears the flag and the second sets it.
      SetServerFlag(AF_CACHE_DB_ON_STARTUP, cached);
      ASSERT_TRUE(LoadUsers());
      auto anonymous = Copy(2);
      EXPECT_STREQ(anonymous->getCustomAttribute(L"Client.Theme"), L"dark") << cached;
      // The reference points into the copy held by anonymous, so it is good until the end of this
      // round.
      const auto &bindings = static_cast<User &>(*anonymous).get2FABindings();
      ASSERT_EQ(bindings.size(), 1u) << cached;
      EXPECT_EQ(*bindings.at(L"TOTP"), "{\"secret\":\"abc\"}");
      EXPECT_TRUE(CheckUserMembership(2, ADMINS)) << cached;
      ShutdownUsers();
   }
   // The flag is cleared and the inserted rows are deleted again, so later loads do not see them.
   // The last LoadUsers leaves users in memory for TearDown to drop.
   ClearServerFlag(AF_CACHE_DB_ON_STARTUP);
   ExecuteSQL(L"DELETE FROM userdb_custom_attributes WHERE object_id=2");
   ExecuteSQL(L"DELETE FROM two_factor_auth_bindings WHERE user_id=2");
   ExecuteSQL(L"DELETE FROM user_group_members WHERE user_id=2");
   ASSERT_TRUE(LoadUsers());
}
} // namespace

namespace
{
TEST_F(UserDatabaseTest, LookupsOfOneUserFollowItsGroups)
{
   uint32_t erin = Create(L"erin", false);
   uint32_t a = Create(L"rules-a", true);
   uint32_t b = Create(L"rules-b", true);
   uint32_t groups[] = {a, b};
   UpdateUserGroupMembership(erin, 2, groups);
   ASSERT_EQ(Modify(a, R"({"uiAccessRules":"a","flags":{"closeOtherSessions":true}})"), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(Modify(b, R"({"uiAccessRules":"b","flags":{"twoFAEnforce":true}})"), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(Modify(erin, R"({"fullName":"Erin Example","attributes":{"limit":"0x10"}})"), static_cast<uint32_t>(RCC_SUCCESS));

   EXPECT_EQ(GetEffectiveUIAccessRules(0), L"*");
   // The rules of both groups are joined with a semicolon. The user has no rules of its own, and
   // that adds no empty part.
   EXPECT_EQ(GetEffectiveUIAccessRules(erin), L"a;b");
   // A group's id gives an empty text even though this group has the rule "a", because the lookup
   // is for users.
   EXPECT_EQ(GetEffectiveUIAccessRules(a), L"");
   EXPECT_TRUE(IsCloseOtherSessionsRequested(erin));
   EXPECT_FALSE(IsCloseOtherSessionsRequested(2));
   EXPECT_TRUE(Is2FAEnforcedForUser(erin));
   EXPECT_FALSE(Is2FAEnforcedForUser(0));
   EXPECT_FALSE(Is2FAEnforcedForUser(2));
   EXPECT_EQ(GetUserFullName(erin), L"Erin Example");
   EXPECT_EQ(GetUserFullName(a), L"");
   // The attribute keeps the text it was given, and the numeric lookup below reads the same text
   // by its prefix, so "0x10" becomes 16.
   EXPECT_EQ(GetUserDbObjectAttr(erin, L"limit"), std::optional<std::wstring>(L"0x10"));
   EXPECT_EQ(GetUserDbObjectAttr(erin, L"none"), std::nullopt);
   EXPECT_EQ(GetUserDbObjectAttrAsULong(erin, L"limit"), 16u);

   wchar_t login[64];
   uint64_t rights = 0;
   uint32_t rcc = 0;
   EXPECT_TRUE(ValidateUserId(erin, login, &rights, &rcc));
   EXPECT_STREQ(login, L"erin");
   // These are effective rights: neither the user nor its two groups were given any, so only those
   // of Everyone remain.
   EXPECT_EQ(rights, EVERYONE_RIGHTS);
   EXPECT_FALSE(ValidateUserId(a, login, &rights, &rcc));
   EXPECT_EQ(rcc, static_cast<uint32_t>(RCC_INVALID_USER_ID));
   // A disabled user gets a code of its own, distinct from the one for an id that is no user.
   ASSERT_EQ(Modify(erin, R"({"flags":{"disabled":true}})"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_FALSE(ValidateUserId(erin, login, &rights, &rcc));
   EXPECT_EQ(rcc, static_cast<uint32_t>(RCC_ACCOUNT_DISABLED));
}
} // namespace

namespace
{
TEST_F(UserDatabaseTest, TwoFactorBindingsAndGraceLoginsAsData)
{
   ShutdownUsers();
   ExecuteSQL(L"INSERT INTO two_factor_auth_bindings (user_id,name,configuration) VALUES (2,'TOTP','{\"secret\":\"abc\"}')");
   ASSERT_TRUE(LoadUsers());

   EXPECT_EQ(GetUserConfigured2FAMethods(2), std::optional<std::vector<std::wstring>>({L"TOTP"}));
   // No value at all means that the id is not a user, which a caller can tell from a user with an
   // empty list.
   EXPECT_EQ(GetUserConfigured2FAMethods(ADMINS), std::nullopt);
   ASSERT_NE(GetUser2FABinding(2, L"TOTP"), nullptr);
   EXPECT_EQ(*GetUser2FABinding(2, L"TOTP"), "{\"secret\":\"abc\"}");
   json_t *bindings = GetUser2FABindingsAsJson(2);
   EXPECT_EQ(json_array_size(bindings), 1u);
   json_decref(bindings);

   // The two refusals differ: a user without such a binding gives one code, a group's id another.
   EXPECT_EQ(DeleteUser2FAMethodBinding(2, L"SMS"), static_cast<uint32_t>(RCC_NO_SUCH_2FA_BINDING));
   EXPECT_EQ(DeleteUser2FAMethodBinding(ADMINS, L"TOTP"), static_cast<uint32_t>(RCC_INVALID_USER_ID));
   EXPECT_EQ(DeleteUser2FAMethodBinding(2, L"TOTP"), static_cast<uint32_t>(RCC_SUCCESS));
   // The binding is removed in memory first; its row leaves the table with this save.
   Save();
   EXPECT_EQ(Count(L"SELECT count(*) FROM two_factor_auth_bindings WHERE user_id=2"), L"0");

   // The count goes from 5 to 4 and back to 5 on reset. A group's id gives 0 instead of an error.
   EXPECT_EQ(Get2FAGraceLogins(2), 5u);
   Decrease2FAGraceLogins(2);
   EXPECT_EQ(Get2FAGraceLogins(2), 4u);
   Reset2FAGraceLogins(2);
   EXPECT_EQ(Get2FAGraceLogins(2), 5u);
   EXPECT_EQ(Get2FAGraceLogins(ADMINS), 0u);
}
} // namespace

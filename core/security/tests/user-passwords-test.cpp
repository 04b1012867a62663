// Passwords outside a login on the tables the creation script makes (SQLite, then the PostgreSQL
// test server): the policy's length, complexity and history (also after the history setting is
// lowered), the administrator's change, checks by method with the hash upgrade, the account
// status pass, and user variables with wildcards.
#include "core-db-environment.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-passwords.h>
#include <ovcore-security-userdb-objects.h>
#include <ovcore-security.h>

#include <ovrcc.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <map>

namespace
{
// Each test gets a new user with the password "start" and the policy settings at 0. Users are
// worked on in memory and written by Save(). Tests that alter a user's flags, times or password by
// SQL therefore shut the users down and load them again, while the password history is changed in
// the table alone and takes effect without a reload.
class UserPasswordsTest : public testing::Test
{
 protected:
   uint32_t user = 0;

   void SetUp() override
   {
      // Low memory and time costs keep the many Argon2 hashes of these tests quick.
      ConfigWriteInt(L"Server.Security.PasswordHash.MemoryCostKB", 8, true);
      ConfigWriteInt(L"Server.Security.PasswordHash.TimeCost", 1, true);
      // Settings outlive a test, so they are put back to 0 here: no minimum length, no complexity
      // rule, no history and no blocking of inactive accounts.
      for (const wchar_t *name : {L"Server.Security.MinPasswordLength", L"Server.Security.PasswordComplexity",
                                  L"Server.Security.PasswordHistoryLength", L"BlockInactiveUserAccounts"})
         ConfigWriteInt(name, 0, true);
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
      ClearTables({L"user_profiles"});
      // The tests do not delete their users, so the serial number keeps the login names apart from
      // one test to the next.
      ASSERT_EQ(CreateNewUser((L"pw-" + std::to_wstring(++s_serial)).c_str(), false, &user), RCC_SUCCESS);
      // Set the administrator's way, without an old password and outside the history, so a history
      // test starts with no entries.
      ASSERT_EQ(SetUserPassword(user, "start", nullptr, false), RCC_SUCCESS);
      // Writes the new user's row, which the UPDATE and SELECT statements of the tests rely on.
      Save();
   }
   void TearDown() override { ShutdownUsers(); }

   static void Save()
   {
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      SaveUsers(hdb, -1);
      DBConnectionPoolReleaseConnection(hdb);
   }
   // Passes ownership of the object found to the caller, or gives null when the id is unknown. The
   // cast is unchecked, so the id must be a user's and not a group's. Call it again after a change
   // to see the new state.
   static std::unique_ptr<User> Copy(uint32_t id)
   {
      auto copies = FindUserDBObjects({id});
      return copies.empty() ? nullptr : std::unique_ptr<User>(static_cast<User *>(copies.front().release()));
   }
   // The two output documents belong to the caller and are released here. json_decref accepts
   // null, so this also holds when the change fails and leaves them unset.
   static void Modify(uint32_t id, const char *jsonText)
   {
      json_t *json = json_loads(jsonText, 0, nullptr);
      json_t *before = nullptr;
      json_t *after = nullptr;
      EXPECT_EQ(ModifyUserDatabaseObjectFromJson(id, json, &before, &after), RCC_SUCCESS) << jsonText;
      json_decref(json);
      json_decref(before);
      json_decref(after);
   }
   // Own changes from the current password to each of the next ones.
   std::vector<uint32_t> changeInTurn(std::string *current, std::initializer_list<const char *> passwords)
   {
      // The current password moves on only after a success, so a refused change leaves the right
      // old password for the next attempt. From "start", an accepted "p1" becomes the old password
      // for "p2"; had "p1" been refused, "p2" would still be tried with "start".
      std::vector<uint32_t> results;
      for (const char *next : passwords)
      {
         results.push_back(SetUserPassword(user, next, current->c_str(), true));
         if (results.back() == RCC_SUCCESS)
            *current = next;
      }
      return results;
   }
   std::wstring history() const { return QueryValue((L"SELECT password_history FROM users WHERE id=" + std::to_wstring(user)).c_str()); }

   // Static because the fixture object is built anew for each test and a plain member would start
   // again at 0.
   static inline int s_serial = 0;
};

struct PolicyCase
{
   const char *what;
   int32_t serverMinimum;
   // -1 leaves the server's minimum in force; another value replaces it, even a lower one.
   int32_t userMinimum;
   // A bit mask, as the rows below show: 0x01 digit, 0x02 upper case, 0x04 lower case, 0x08
   // special character, 0x10 no alphabetical run, 0x20 no keyboard run. 0x3F sets all six.
   uint32_t complexity;
   const char *password;
   uint32_t result;
};

TEST_F(UserPasswordsTest, OwnChangeFollowsLengthAndComplexity)
{
   // Both run rules look for three neighbours in order: "abc" and "XYZ" are caught, "aBc" is not
   // because the case changes, and "qew" is not because the order is broken. The last password has
   // exactly the 10 characters its row demands, with each kind of character and no run.
   const PolicyCase cases[] = {
       {"7 bytes under a server minimum of 8", 8, -1, 0, "1234567", RCC_WEAK_PASSWORD},
       {"8 bytes under a server minimum of 8", 8, -1, 0, "12345678", RCC_SUCCESS},
       {"the user's own minimum of 4 wins", 8, 4, 0, "abcd", RCC_SUCCESS},
       {"a digit is wanted", 0, -1, 0x01, "abcdef", RCC_WEAK_PASSWORD},
       {"with a digit", 0, -1, 0x01, "abcde1", RCC_SUCCESS},
       {"an upper-case letter is wanted", 0, -1, 0x02, "abc1", RCC_WEAK_PASSWORD},
       {"with an upper-case letter", 0, -1, 0x02, "aBc1", RCC_SUCCESS},
       {"a lower-case letter is wanted", 0, -1, 0x04, "ABC1", RCC_WEAK_PASSWORD},
       {"a special character is wanted", 0, -1, 0x08, "Abc1", RCC_WEAK_PASSWORD},
       {"with a special character", 0, -1, 0x08, "Ab\"c1", RCC_SUCCESS},
       {"a, b, c in a row", 0, -1, 0x10, "xabcx", RCC_WEAK_PASSWORD},
       {"a run in mixed case passes", 0, -1, 0x10, "xaBcx", RCC_SUCCESS},
       {"X, Y, Z in a row", 0, -1, 0x10, "1XYZ", RCC_WEAK_PASSWORD},
       {"q, w, e on the keyboard", 0, -1, 0x20, "1qwe1", RCC_WEAK_PASSWORD},
       {"q, e, w is no run", 0, -1, 0x20, "1qew1", RCC_SUCCESS},
       {"a shifted row", 0, -1, 0x20, "x!@#x", RCC_WEAK_PASSWORD},
       {"all rules met", 10, -1, 0x3F, "Tq7!mZp#e2", RCC_SUCCESS},
   };
   // Carried through all rows, so each change starts from the last password that was accepted.
   std::string current = "start";
   for (const PolicyCase &c : cases)
   {
      ConfigWriteInt(L"Server.Security.MinPasswordLength", c.serverMinimum, true);
      ConfigWriteInt(L"Server.Security.PasswordComplexity", static_cast<int32_t>(c.complexity), true);
      Modify(user, ("{\"minPasswordLength\":" + std::to_string(c.userMinimum) + "}").c_str());
      EXPECT_EQ(changeInTurn(&current, {c.password}).front(), c.result) << c.what;
   }
   bool needsUpgrade;
   // Confirms that the last accepted password is really the one in force, beyond the result codes.
   EXPECT_TRUE(Copy(user)->validatePassword("Tq7!mZp#e2", &needsUpgrade));
}

// The second refusal is given the right old password, so it comes from the flag. The group and the
// unknown id are tried as an administrator, where neither the old password nor the flag stands in
// the way. The password must be unchanged after all four.
TEST_F(UserPasswordsTest, OwnChangeNeedsTheOldPasswordAndTheRightToChange)
{
   EXPECT_EQ(SetUserPassword(user, "next", "wrong", true), RCC_ACCESS_DENIED);
   Modify(user, R"({"flags":{"cannotChangePassword":true}})");
   EXPECT_EQ(SetUserPassword(user, "next", "start", true), RCC_ACCESS_DENIED);
   EXPECT_EQ(SetUserPassword(GROUP_EVERYONE, "next", "start", false), RCC_INVALID_USER_ID);
   EXPECT_EQ(SetUserPassword(999999, "next", "start", false), RCC_INVALID_USER_ID);
   bool needsUpgrade;
   EXPECT_TRUE(Copy(user)->validatePassword("start", &needsUpgrade));
}

TEST_F(UserPasswordsTest, AdministratorKeepsTheChangeFlagAndLeavesTheHistory)
{
   ConfigWriteInt(L"Server.Security.PasswordHistoryLength", 3, true);
   Modify(user, R"({"flags":{"changePassword":true}})");
   // Set before the change, because the change is what gives the user this number of grace logins.
   ConfigWriteInt(L"Server.Security.GraceLoginCount", 2, true);
   EXPECT_EQ(SetUserPassword(user, "set-by-admin", nullptr, false), RCC_SUCCESS);
   auto copy = Copy(user);
   EXPECT_TRUE(copy->hasFlag(UF_CHANGE_PASSWORD));
   EXPECT_EQ(copy->getGraceLogins(), 2);
   // Empty although the history length is 3: an administrator's change adds no entry.
   EXPECT_EQ(history(), L"");
   // SetUp does not reset this setting, so the test puts it back to 5 itself.
   ConfigWriteInt(L"Server.Security.GraceLoginCount", 5, true);
}

// Entries are salted hashes; the history keeps the newest entries, also
// once the setting is lowered below what is stored.
TEST_F(UserPasswordsTest, HistoryComparesAndKeepsTheNewestEntries)
{
   // The history receives each new password, not the one it replaces. "start" is not in it, so
   // five changes fill it exactly with p1 to p5, and p1 is still refused.
   ConfigWriteInt(L"Server.Security.PasswordHistoryLength", 5, true);
   std::string current = "start";
   EXPECT_EQ(changeInTurn(&current, {"p1", "p2", "p3", "p4", "p5"}), std::vector<uint32_t>(5, RCC_SUCCESS));
   EXPECT_EQ(changeInTurn(&current, {"p1"}).front(), RCC_REUSED_PASSWORD) << "five kept";
   std::wstring stored = history();
   // Entries are separated by semicolons, so four of them mean five entries.
   EXPECT_EQ(std::count(stored.begin(), stored.end(), L';'), 4);
   EXPECT_EQ(stored.find(L"$argon2id$"), 0u) << "no bare SHA-1";

   // Five entries are still stored, but only p3, p4 and p5 are compared now. p2 therefore passes,
   // and storing it trims the history to p4, p5, p2.
   ConfigWriteInt(L"Server.Security.PasswordHistoryLength", 3, true);
   EXPECT_EQ(changeInTurn(&current, {"p2"}).front(), RCC_SUCCESS) << "the oldest entries are past the newest three";
   // Refused passwords are not stored, so the history is the same after both attempts.
   EXPECT_EQ(changeInTurn(&current, {"p4", "p5"}), std::vector<uint32_t>(2, RCC_REUSED_PASSWORD));
   stored = history();
   EXPECT_EQ(std::count(stored.begin(), stored.end(), L';'), 2) << "three kept: p4, p5 and p2";
   // From p4, p5, p2 the history becomes p5, p2, p6 and then p2, p6, p7. By the third change p4 is
   // gone and may be used again.
   EXPECT_EQ(changeInTurn(&current, {"p6", "p7", "p4"}), std::vector<uint32_t>(3, RCC_SUCCESS)) << "p4 fell out";

   // With length 0 the NULL column does no harm and p7 may even follow itself. The change leaves
   // the column NULL, so once the length is 2 the next change finds no readable history and is
   // refused rather than let through unchecked.
   ConfigWriteInt(L"Server.Security.PasswordHistoryLength", 0, true);
   ExecuteSQL((L"UPDATE users SET password_history=NULL WHERE id=" + std::to_wstring(user)).c_str());
   EXPECT_EQ(changeInTurn(&current, {"p7"}).front(), RCC_SUCCESS) << "no history: neither read nor refused";
   ConfigWriteInt(L"Server.Security.PasswordHistoryLength", 2, true);
   EXPECT_EQ(changeInTurn(&current, {"p8"}).front(), RCC_DB_FAILURE) << "an unreadable history refuses";
}

TEST_F(UserPasswordsTest, OlderSha1HistoryEntriesStillCount)
{
   // "p1" and "p2" as SHA-1 hashes run together, the way older databases kept them.
   ConfigWriteInt(L"Server.Security.PasswordHistoryLength", 3, true);
   std::wstring sha1OfP1 = HashPasswordSHA1("p1").toText();
   // The two hashes follow each other without a semicolon, unlike entries written now, so the
   // reader has to recognise this form as well.
   ExecuteSQL((L"UPDATE users SET password_history='" + sha1OfP1 + HashPasswordSHA1("p2").toText() + L"' WHERE id=" +
               std::to_wstring(user))
                  .c_str());
   std::string current = "start";
   EXPECT_EQ(changeInTurn(&current, {"p1", "p2", "p3"}), (std::vector<uint32_t>{RCC_REUSED_PASSWORD, RCC_REUSED_PASSWORD, RCC_SUCCESS}));
   // The old entry keeps its SHA-1 form and its place at the front: p1, p2 and the new p3 just
   // fill the limit of three, so nothing is dropped.
   EXPECT_EQ(history().find(sha1OfP1), 0u);
}

TEST_F(UserPasswordsTest, ValidationByMethodUpgradesAnOldHash)
{
   // Starts as true so that the check has to set it to false. The result code tells only that the
   // check was carried out; whether the password fits is in isValid.
   bool isValid = true;
   EXPECT_EQ(ValidateUserPassword(user, L"", "wrong", &isValid), RCC_SUCCESS);
   EXPECT_FALSE(isValid);

   // The hash is replaced while no users are loaded, and the load afterwards brings the SHA-1 hash
   // into memory. Without the reload the check would still use the hash of "start".
   ShutdownUsers();
   ExecuteSQL((L"UPDATE users SET password='" + HashPasswordSHA1("legacy").toText() + L"' WHERE id=" + std::to_wstring(user)).c_str());
   ASSERT_TRUE(LoadUsers());
   EXPECT_EQ(ValidateUserPassword(user, L"", "legacy", &isValid), RCC_SUCCESS);
   EXPECT_TRUE(isValid);
   // The successful check replaced the SHA-1 hash by an Argon2id one, as the clear password is at
   // hand at that moment.
   EXPECT_EQ(Copy(user)->getPasswordHash().type, PasswordHashType::ARGON2ID);

   Modify(user, R"({"authMethod":2})");
   EXPECT_EQ(ValidateUserPassword(user, L"", "legacy", &isValid), RCC_UNSUPPORTED_AUTH_METHOD);
   Modify(user, R"({"authMethod":5})");
   // Set to true again so that the false below must come from this call.
   isValid = true;
   EXPECT_EQ(ValidateUserPassword(user, L"", "legacy", &isValid), RCC_SUCCESS) << "not a directory user";
   EXPECT_FALSE(isValid);
   EXPECT_EQ(ValidateUserPassword(GROUP_EVERYONE, L"", "legacy", &isValid), RCC_INVALID_USER_ID);
}

// Four accounts go through the same pass: one whose lockout has run out, one idle for too long,
// one idle as long but enabled again, and one that never logged in. Their past is written by SQL
// and then loaded.
TEST_F(UserPasswordsTest, StatusPassEndsLockoutsAndDisablesInactiveAccounts)
{
   const time_t now = time(nullptr);
   uint32_t locked, idle, reenabled, never;
   ASSERT_EQ(CreateNewUser(L"status-locked", false, &locked), RCC_SUCCESS);
   ASSERT_EQ(CreateNewUser(L"status-idle", false, &idle), RCC_SUCCESS);
   ASSERT_EQ(CreateNewUser(L"status-reenabled", false, &reenabled), RCC_SUCCESS);
   ASSERT_EQ(CreateNewUser(L"status-never", false, &never), RCC_SUCCESS);
   Save();
   // The lockout ended one second before the time given to the pass, so it is due for removal.
   ExecuteSQL((L"UPDATE users SET flags=36, disabled_until=" + std::to_wstring(now - 1) + L", auth_failures=3 WHERE id=" +
               std::to_wstring(locked))
                  .c_str());
   // 31 days of 86400 seconds, one day more than the limit of 30 set below.
   for (uint32_t id : {idle, reenabled})
      ExecuteSQL((L"UPDATE users SET last_login=" + std::to_wstring(now - 31 * 86400) + L" WHERE id=" + std::to_wstring(id)).c_str());
   ExecuteSQL((L"UPDATE users SET flags=4 WHERE id=" + std::to_wstring(reenabled)).c_str());
   ShutdownUsers();
   ASSERT_TRUE(LoadUsers());
   // Has to follow the load, since it works on the users in memory. Enabling the account starts a
   // new period of inactivity, which is why it survives the first pass despite the same last login
   // as the idle one.
   Modify(reenabled, R"({"flags":{"disabled":false}})");
   ConfigWriteInt(L"BlockInactiveUserAccounts", 30, true);

   // The pass takes the time as a parameter, so the second call can move 31 days ahead without
   // waiting.
   UpdateUserAccountStatus(now);
   auto lockedCopy = Copy(locked);
   EXPECT_FALSE(lockedCopy->hasFlag(UF_DISABLED | UF_INTRUDER_LOCKOUT));
   EXPECT_EQ(lockedCopy->getDisabledUntil(), 0);
   EXPECT_TRUE(Copy(idle)->isDisabled()) << "31 days without a login";
   EXPECT_FALSE(Copy(reenabled)->isDisabled()) << "30 more days from its re-enabling";
   // Without a last login there is no period to measure, so the account stays enabled.
   EXPECT_FALSE(Copy(never)->isDisabled()) << "never logged in";
   UpdateUserAccountStatus(now + 31 * 86400);
   EXPECT_TRUE(Copy(reenabled)->isDisabled());
}

TEST_F(UserPasswordsTest, VariablesWithWildcardsCopiesAndMoves)
{
   uint32_t other;
   ASSERT_EQ(CreateNewUser(L"vars-other", false, &other), RCC_SUCCESS);
   // Each variable first gets its own name as its value, so a later check can tell an original
   // value from a changed one.
   for (const wchar_t *name : {L"ui.layout", L"ui.theme", L"report.last"})
      ASSERT_EQ(SetUserVariable(user, name, name), RCC_SUCCESS) << name;
   EXPECT_EQ(SetUserVariable(user, L"ui.theme", L"dark"), RCC_SUCCESS) << "updated in place";
   // The limit for a name is 127 characters: 128 are refused, 127 are accepted. A null value is
   // stored as an empty string, while a null name is refused.
   EXPECT_EQ(SetUserVariable(user, std::wstring(128, L'n').c_str(), L"x"), RCC_INVALID_OBJECT_NAME);
   EXPECT_EQ(SetUserVariable(user, std::wstring(127, L'n').c_str(), nullptr), RCC_SUCCESS);
   EXPECT_EQ(SetUserVariable(user, nullptr, L"x"), RCC_INVALID_OBJECT_NAME);

   std::wstring value;
   EXPECT_EQ(GetUserVariable(user, L"ui.theme", &value), RCC_SUCCESS);
   EXPECT_EQ(value, L"dark");
   EXPECT_EQ(GetUserVariable(user, std::wstring(127, L'n').c_str(), &value), RCC_SUCCESS);
   // The string still held "dark" from the read before, so the empty value shows that the call
   // really wrote it.
   EXPECT_EQ(value, L"");
   EXPECT_EQ(GetUserVariable(other, L"ui.theme", &value), RCC_VARIABLE_NOT_FOUND);

   std::map<std::wstring, std::wstring> found;
   EXPECT_EQ(EnumerateUserVariables(user, L"ui.*", &found), RCC_SUCCESS);
   EXPECT_EQ(found, (std::map<std::wstring, std::wstring>{{L"ui.layout", L"ui.layout"}, {L"ui.theme", L"dark"}}));
   found.clear();
   EXPECT_EQ(EnumerateUserVariables(user, L"*", &found), RCC_SUCCESS);
   // ui.layout, ui.theme, report.last and the name of 127 letters.
   EXPECT_EQ(found.size(), 4u);
   found.clear();
   EXPECT_EQ(EnumerateUserVariables(user, L"UI.*", &found), RCC_SUCCESS);
   EXPECT_TRUE(found.empty()) << "case-sensitive";

   // Gives the target a value of its own under a name that the copy also brings, to see which one
   // wins.
   ASSERT_EQ(SetUserVariable(other, L"ui.theme", L"light"), RCC_SUCCESS);
   std::vector<std::wstring> handled;
   auto record = [&handled](const wchar_t *name) { handled.push_back(name); };
   // The callback is told each variable handled, here ui.layout and ui.theme. The fourth argument
   // chooses between a copy (false) and a move (true).
   EXPECT_EQ(CopyUserVariables(user, other, L"ui.*", false, record), RCC_SUCCESS);
   EXPECT_EQ(handled.size(), 2u);
   EXPECT_EQ(GetUserVariable(other, L"ui.theme", &value), RCC_SUCCESS);
   EXPECT_EQ(value, L"dark") << "overwritten";
   EXPECT_EQ(GetUserVariable(user, L"ui.theme", &value), RCC_SUCCESS) << "a copy keeps the source";

   handled.clear();
   EXPECT_EQ(CopyUserVariables(user, other, L"report.*", true, record), RCC_SUCCESS);
   EXPECT_EQ(handled, std::vector<std::wstring>{L"report.last"});
   EXPECT_EQ(GetUserVariable(user, L"report.last", &value), RCC_VARIABLE_NOT_FOUND) << "a move removes the source";
   // Source and target are the same rows here, so a move that deleted its source after writing
   // would wipe out the variables.
   EXPECT_EQ(CopyUserVariables(user, user, L"*", true, record), RCC_SUCCESS);
   EXPECT_EQ(GetUserVariable(user, L"ui.theme", &value), RCC_SUCCESS) << "a move onto the same user loses nothing";
   handled.clear();
   // A pattern without a match is no error; it succeeds and the callback is not called.
   EXPECT_EQ(CopyUserVariables(user, other, L"nothing.*", false, record), RCC_SUCCESS);
   EXPECT_TRUE(handled.empty());

   EXPECT_EQ(DeleteUserVariable(user, L"ui.theme"), RCC_SUCCESS);
   EXPECT_EQ(DeleteUserVariable(user, L"ui.theme"), RCC_SUCCESS) << "also when gone";
   EXPECT_EQ(GetUserVariable(user, L"ui.theme", &value), RCC_VARIABLE_NOT_FOUND);
}
} // namespace

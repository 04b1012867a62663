// The version gate, "upgrade" on databases the tool cannot or need not
// upgrade, and the lock, account and monitoring repairs, through the program
// on the real schema.
#include "tool-runner.h"

#include <argon2.h>

namespace
{
// The prefix test pins the Argon2id variant; the verify call then recomputes the hash from the
// costs and salt encoded in the string itself, so a test needs no salt of its own. An empty value
// or the "<error>" of a failed query fails the prefix test, and && keeps it from reaching the
// verify call.
bool IsArgon2idOf(const std::string &hash, const std::string &password)
{
   return hash.starts_with("$argon2id$") && argon2id_verify(hash.c_str(), password.data(), password.size()) == ARGON2_OK;
}

// The test parameter is the database engine, so each test body below runs once per engine listed
// at the end of the file. Tests edit tables directly between runs of the tool, then read the
// effect back through value().
class CommandsTest : public RealSchemaTest
{
 protected:
   std::string value(const std::string &sql) const { return m_db.queryValue(sql); }
   // Changes the minor number alone; the major one stays, so "61" reads as 70.61. The text is
   // pasted between SQL quotes as it stands, so pass plain digits.
   void setMinor(const char *minor)
   {
      exec(std::string("UPDATE metadata SET var_value='") + minor + "' WHERE var_name='SchemaVersionMinor'");
   }
};

// Walks the minor version through older, newer, equal and missing. The steps share one database
// and each builds on the rows the one before it left.
TEST_P(CommandsTest, VersionGateNamesWhatToDo)
{
   setMinor("61");
   EXPECT_TRUE(has(run({"unlock-user", "admin"}),
                   "Your database has format version 70.61, this tool is compiled for version 70.66.\nUse \"upgrade\" "
                   "command to upgrade your database first.\n"));
   setMinor("67");
   EXPECT_TRUE(has(run({"unlock-user", "admin"}), "You need to upgrade your server before using this database.\n"));
   // Back to the version the tool is compiled for. Without this the version gate would end the
   // run, and the lock set next would not be reached.
   setMinor("66");
   exec("UPDATE config SET var_value='10.0.0.1' WHERE var_name='DBLockStatus'");
   exec("UPDATE config SET var_value='other host' WHERE var_name='DBLockInfo'");
   // The -f switch answers questions, but it must not carry this command past the lock: the output
   // may name the holder and must not contain a new password.
   ToolResult locked = run({"-f", "reset-system-account"});
   EXPECT_TRUE(has(locked, "Database is locked by server 10.0.0.1 [other host]\n")) << locked.output;
   EXPECT_FALSE(has(locked, "account password")) << locked.output;
   // The lock rows from above are still in place, so the version message is expected here even on
   // a locked database.
   exec("DELETE FROM metadata WHERE var_name='SchemaVersionMinor'");
   EXPECT_TRUE(has(run({"unlock-user", "admin"}), "Unable to determine database schema version\n"));
}

// Three outcomes of one command: 70.66 has nothing to do and succeeds, 71.0 is newer than the tool
// and fails, and 45.6 is older but has no procedure to start from and fails too.
TEST_P(CommandsTest, UpgradeOfCurrentNewerAndUnknownVersions)
{
   ToolResult current = run({"upgrade"});
   EXPECT_EQ(current.exitCode, 0);
   EXPECT_TRUE(has(current, "Upgrading database...\nCore database schema is up to date\nDatabase upgrade succeeded\n")) << current.output;
   // Major and minor are separate rows, so both must be written to get 71.0; changing the major
   // alone would give 71.66.
   exec("UPDATE metadata SET var_value='71' WHERE var_name='SchemaVersionMajor'");
   exec("UPDATE metadata SET var_value='0' WHERE var_name='SchemaVersionMinor'");
   EXPECT_EQ(run({"upgrade"}).exitCode, 1);
   exec("UPDATE metadata SET var_value='45' WHERE var_name='SchemaVersionMajor'");
   exec("UPDATE metadata SET var_value='6' WHERE var_name='SchemaVersionMinor'");
   ToolResult old = run({"upgrade"});
   EXPECT_EQ(old.exitCode, 1);
   EXPECT_TRUE(has(old, "Unable to find upgrade procedure for version 45.6\nDatabase upgrade failed\n")) << old.output;
}

// Covers the unlocked case, a lock shown by the flag alone, and a cluster lock with its lease. The
// second forced run works because the first one put the flag back to 0.
TEST_P(CommandsTest, UnlockClearsTheLockAndAStaleClusterLease)
{
   EXPECT_TRUE(has(run({"unlock"}), "Database is not locked\n"));
   // The status row still says UNLOCKED, which is why the message names UNLOCKED as the holder
   // with empty details. A flag of 1 is enough to count as a lock.
   exec("UPDATE config SET var_value='1' WHERE var_name='DBLockFlag'");
   ToolResult flagged = run({"-f", "unlock"});
   EXPECT_TRUE(has(flagged, "Database is locked by server UNLOCKED []\nDo you wish to force database unlock?")) << flagged.output;
   EXPECT_TRUE(has(flagged, "Database lock removed\n")) << flagged.output;
   EXPECT_EQ(value("SELECT var_value FROM config WHERE var_name='DBLockFlag'"), "0");

   exec("UPDATE config SET var_value='CLUSTER' WHERE var_name='DBLockStatus'");
   // The expiry is in seconds since 1970, so 99 is long past and the lease is stale.
   exec("UPDATE ha_lease SET holder_name='node-b',holder_guid='g',acquired_at=5,expires_at=99 WHERE lease_id=1");
   ToolResult cluster = run({"-f", "unlock"});
   EXPECT_TRUE(has(cluster, "HA cluster lease is held by node node-b and may be stale")) << cluster.output;
   EXPECT_TRUE(has(cluster, "HA cluster lease cleared\n")) << cluster.output;
   EXPECT_EQ(value("SELECT var_value FROM config WHERE var_name='DBLockStatus'"), "UNLOCKED");
   EXPECT_EQ(value("SELECT expires_at FROM ha_lease WHERE lease_id=1"), "0");
   // count(column) skips NULLs. The lease row itself stays, as the query for its expiry shows, so
   // a 0 here means the holder name was set to NULL.
   EXPECT_EQ(value("SELECT count(holder_name) FROM ha_lease"), "0");
}

// A password the tool refuses leaves the stored one and ends the tool with
// a failure; the longest one the server takes, counted in UTF-8 bytes, is set.
TEST_P(CommandsTest, PasswordsAreSetOnlyWhenBothEntriesMatchWithinTheLimit)
{
   // Kept to prove that none of the refused entries below touched the stored hash.
   std::string before = value("SELECT password FROM users WHERE name='admin'");
   // The second string is 254 one-byte letters plus one letter of two bytes: 255 characters but
   // 256 bytes. A limit counted in characters would let it through.
   std::string tooLong(256, 'x'), twoByteTooLong = std::string(254, 'x') + "\xC3\xA9";
   // Each input holds the lines typed at the two password prompts. The empty one meets the end of
   // input at the first prompt, "only-one" at the second, and both must give the same message.
   struct
   {
      std::string input;
      const char *says;
   } refused[] = {
       {"first\nsecond\n", "ERROR: Passwords do not match\n"},
       {"", "Cannot read password\n"},
       {"only-one\n", "Cannot read password\n"},
       {tooLong + "\n" + tooLong + "\n", "ERROR: Password is longer than 255 bytes\n"},
       {twoByteTooLong + "\n" + twoByteTooLong + "\n", "ERROR: Password is longer than 255 bytes\n"},
   };
   for (const auto &c : refused)
   {
      ToolResult result = run({"set-user-password", "admin"}, c.input);
      EXPECT_TRUE(has(result, c.says)) << result.output;
      EXPECT_NE(result.exitCode, 0) << c.says;
   }
   EXPECT_EQ(value("SELECT password FROM users WHERE name='admin'"), before);
   // The two entries match and are short, so the unknown user name is the one reason left to fail.
   ToolResult unknown = run({"set-user-password", "nobody"}, "x\nx\n");
   EXPECT_TRUE(has(unknown, "User \"nobody\" not found\n"));
   EXPECT_NE(unknown.exitCode, 0);

   // 253 + 2 = 255 bytes, exactly the limit, with the two-byte letter at the very end, where a cut
   // by one byte would break it.
   std::string longest = std::string(253, 'x') + "\xC3\xA9";
   ToolResult atLimit = run({"set-user-password", "admin"}, longest + "\n" + longest + "\n");
   EXPECT_EQ(atLimit.exitCode, 0) << atLimit.output;
   // Verifying against the full UTF-8 string fails if the tool had cut the password or hashed it
   // in another encoding.
   EXPECT_TRUE(IsArgon2idOf(value("SELECT password FROM users WHERE name='admin'"), longest)) << "the whole password, in UTF-8";

   ToolResult changed = run({"set-user-password", "admin"}, "New-Secret-1\nNew-Secret-1\n");
   EXPECT_TRUE(has(changed, "Password for user \"admin\" changed successfully\n")) << changed.output;
   std::string after = value("SELECT password FROM users WHERE name='admin'");
   EXPECT_TRUE(IsArgon2idOf(after, "New-Secret-1")) << after;
   EXPECT_EQ(changed.output.find("New-Secret-1"), std::string::npos) << "the password is never echoed";
}

// The must-change flag stays, as when an administrator sets a password on
// the server, and the grace logins come back so the new password logs in.
TEST_P(CommandsTest, NewPasswordComesWithTheConfiguredGraceLogins)
{
   // Flag value 8 is the must-change bit. Zero grace logins make sure that the 3 expected below
   // can come from nowhere but the setting.
   exec("UPDATE users SET flags=8,grace_logins=0 WHERE name='admin'");
   // The count is deliberately not 5, the number the unlock test gets without touching the
   // setting. ASSERT stops here, since the later check means nothing if the setting was not
   // stored.
   ASSERT_EQ(run({"set", "Server.Security.GraceLoginCount", "3"}).exitCode, 0);
   ToolResult changed = run({"set-user-password", "admin"}, "New-Secret-1\nNew-Secret-1\n");
   EXPECT_TRUE(has(changed, "Password for user \"admin\" changed successfully\n")) << changed.output;
   EXPECT_EQ(value("SELECT grace_logins FROM users WHERE name='admin'"), "3");
   EXPECT_EQ(value("SELECT flags FROM users WHERE name='admin'"), "8");
}

// A lock-out sets the disabled bit with its own; both go, every other bit
// stays, and the account gets back the grace logins the server gives.
TEST_P(CommandsTest, UnlockUserEndsALockOutAndGivesBackGraceLogins)
{
   // 0x20 is the lock-out bit and 0x04 the disabled bit. The sum is 32 + 4 + 8 + 256 = 300;
   // unlocking takes off 36 and must leave 264, which is 0x08 | 0x100.
   exec("UPDATE users SET flags=" + std::to_string(0x20 | 0x04 | 0x08 | 0x100) + ",auth_failures=7,disabled_until=99,grace_logins=0 WHERE name='admin'");
   EXPECT_TRUE(has(run({"unlock-user", "admin"}), "User \"admin\" unlocked successfully\n"));
   EXPECT_EQ(value("SELECT flags FROM users WHERE name='admin'"), std::to_string(0x08 | 0x100));
   EXPECT_EQ(value("SELECT auth_failures FROM users WHERE name='admin'"), "0");
   EXPECT_EQ(value("SELECT disabled_until FROM users WHERE name='admin'"), "0");
   // This test sets no grace login count, so 5 is the value already configured in the schema.
   EXPECT_EQ(value("SELECT grace_logins FROM users WHERE name='admin'"), "5");
   // The quotes belong to the name. Pasted raw into a WHERE clause the text would match every
   // user, so "not found" shows it is compared as one plain value.
   ToolResult unknown = run({"unlock-user", "x' OR '1'='1"});
   EXPECT_TRUE(has(unknown, "not found"));
   EXPECT_NE(unknown.exitCode, 0);
}

// Here 0x04 is set without 0x20, so no lock-out put it there. The command must refuse, and the
// flags (12) and disabled_until must stay as they were.
TEST_P(CommandsTest, UnlockUserLeavesAnAccountAnAdministratorDisabled)
{
   exec("UPDATE users SET flags=" + std::to_string(0x04 | 0x08) + ",auth_failures=2,disabled_until=99,grace_logins=0 WHERE name='admin'");
   ToolResult result = run({"unlock-user", "admin"});
   EXPECT_TRUE(has(result, "User \"admin\" is disabled, not locked out\n")) << result.output;
   EXPECT_FALSE(has(result, "unlocked successfully")) << result.output;
   EXPECT_NE(result.exitCode, 0);
   EXPECT_EQ(value("SELECT flags FROM users WHERE name='admin'"), std::to_string(0x04 | 0x08));
   EXPECT_EQ(value("SELECT disabled_until FROM users WHERE name='admin'"), "99");
}

// The fast salted SHA-256 hash an older tool stored gives way to Argon2id.
TEST_P(CommandsTest, SystemAccountGetsANewPassword)
{
   const std::string fastHash = "$A0102030405060708fcf85edc0c0fdca589c280076265df7efa0e7cdccf7d689522b76cac1de13d62";
   // Id 0 is the system account. Its flags start as 32, the lock-out bit, and must end as 8: the
   // lock-out gone and the must-change bit set.
   exec("UPDATE users SET flags=32,auth_failures=3,password='" + fastHash + "' WHERE id=0");
   ToolResult result = run({"-f", "reset-system-account"});
   const std::string label = "\nNew \"system\" account password: ";
   size_t at = result.output.find(label);
   // The generated password is known from the output alone. Were the label not found, npos plus
   // the label length would wrap round and the substr below would take unrelated text, so the test
   // must stop here.
   ASSERT_NE(at, std::string::npos) << result.output;
   // Exactly 16 characters follow the label; a change in the length of generated passwords has to
   // be made here as well.
   std::string password = result.output.substr(at + label.size(), 16);
   EXPECT_EQ(value("SELECT flags FROM users WHERE id=0"), "8");
   EXPECT_EQ(value("SELECT grace_logins FROM users WHERE id=0"), "5");
   EXPECT_TRUE(IsArgon2idOf(value("SELECT password FROM users WHERE id=0"), password)) << result.output;
}

// The costs are the server's settings, so the server neither asks to hash
// the password again nor holds a cheaper hash than it would make.
TEST_P(CommandsTest, HashesHaveTheCostsOfTheServerSettings)
{
   // These settings must be stored before the two password commands run, because the costs are
   // fixed in a hash when it is made.
   ASSERT_EQ(run({"set", "Server.Security.PasswordHash.TimeCost", "2"}).exitCode, 0);
   ASSERT_EQ(run({"set", "Server.Security.PasswordHash.MemoryCostKB", "4096"}).exitCode, 0);
   ASSERT_EQ(run({"set", "Server.Security.PasswordHash.Parallelism", "2"}).exitCode, 0);
   ASSERT_EQ(run({"-f", "reset-system-account"}).exitCode, 0);
   ASSERT_EQ(run({"set-user-password", "admin"}, "New-Secret-1\nNew-Secret-1\n").exitCode, 0);
   // Users 0 and 1 are the system account and admin, whose hashes come from two different
   // commands; both must follow the settings.
   for (const char *id : {"0", "1"})
   {
      std::string hash = value(std::string("SELECT password FROM users WHERE id=") + id);
      EXPECT_TRUE(hash.starts_with("$argon2id$v=19$m=4096,t=2,p=2$")) << "user " << id << ": " << hash;
   }
}

// The same broken schema is used twice: first the failure must undo everything, then -X must let
// the rest go through.
TEST_P(CommandsTest, ResetMonitoringIsAllOrNothingUnlessErrorsAreIgnored)
{
   seed("alarms", {{"alarm_id", "1"}, {"alarm_state", "0"}});
   seed("alarm_events", {{"alarm_id", "1"}});

   // With this table gone a statement of the reset fails. It is not created again, so the second
   // run meets the same error and succeeds just because of -X.
   exec("DROP TABLE icmp_statistics");
   ToolResult failed = run({"-f", "reset-monitoring"});
   EXPECT_TRUE(has(failed, "SQL query failed")) << failed.output;
   EXPECT_FALSE(has(failed, "Monitoring state successfully reset")) << failed.output;
   // The alarm still in state 0 and its event still present show that no part of the failed reset
   // was kept.
   EXPECT_EQ(value("SELECT alarm_state FROM alarms"), "0");
   EXPECT_EQ(value("SELECT count(*) FROM alarm_events"), "1");

   ToolResult ignored = run({"-f", "-X", "reset-monitoring"});
   EXPECT_TRUE(has(ignored, "Monitoring state successfully reset\n")) << ignored.output;
   EXPECT_EQ(value("SELECT alarm_state FROM alarms"), "3");
   EXPECT_EQ(value("SELECT count(*) FROM alarm_events"), "0");
   EXPECT_EQ(value("SELECT var_value FROM config WHERE var_name='Internal.MonitoringStateReset'"), "1");
}

// EngineName supplies the suffix of each test name, so a failure shows which engine it came from.
INSTANTIATE_TEST_SUITE_P(Engines, CommandsTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace

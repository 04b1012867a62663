// The "init" command: a filled database with stock images, GUIDs and Argon2id hashes of the built-in
// accounts' passwords, the admin's password shown once, a second init refused, a failure leaving it empty, and DBA creation.
#include "tool-runner.h"

#include <argon2.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t CountOf(const std::string &text, const std::string &part)
{
   size_t count = 0;
   for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
      count++;
   return count;
}

// Expected whether the admin's password is generated or given. It does not contain "Password: "
// with a capital and a colon, so it adds nothing to the count of that label below.
const char SYSTEM_ACCOUNT_NOTE[] =
    "The \"system\" account has a random password of its own; \"ovdbmgr reset-system-account\" sets and shows a new one.\n";

// The database is left empty here, and each test runs init itself, because the first run and its
// outcome are what is tested.
class InitCommandTest : public testing::TestWithParam<Engine>
{
 protected:
   FreshDatabase m_db{GetParam()};

   // Builds names such as init-sqlite.sql or broken-pgsql.sql from the kind and the engine's
   // dialect.
   std::string script(const char *kind) const { return TestDataFile(std::string(kind) + "-" + m_db.dialect() + ".sql"); }
   // Options go between the configuration file and the command word: {"-p", "Given-Pass1"} runs as
   // -q -c <config> -p Given-Pass1 init <script>.
   ToolResult init(const std::string &scriptPath, std::vector<std::string> options = {})
   {
      std::vector<std::string> args = {"-q", "-c", m_db.config()};
      args.insert(args.end(), options.begin(), options.end());
      args.push_back("init");
      args.push_back(scriptPath);
      return RunTool(args);
   }
};

TEST_P(InitCommandTest, FillsDatabaseAndShowsGeneratedPasswordOnce)
{
   ToolResult result = init(script("init"));
   ASSERT_EQ(result.exitCode, 0) << result.output;
   EXPECT_EQ(CountOf(result.output, "IMPORTANT: Generated admin password"), 1u) << result.output;
   size_t at = result.output.find("   Password: ");
   // Must be fatal: npos is the largest size_t, so at + 13 would wrap around to 12 and the
   // password would be cut from unrelated text.
   ASSERT_NE(at, std::string::npos);
   // The label is 13 characters long, three spaces, "Password:" and one more space; the 16
   // characters after it are the password.
   std::string password = result.output.substr(at + 13, 16);
   EXPECT_EQ(CountOf(result.output, password), 1u) << "the password appears once only";
   // Searched from the label onwards, so the note must follow the password.
   EXPECT_NE(result.output.find(SYSTEM_ACCOUNT_NOTE, at), std::string::npos) << result.output;
   EXPECT_EQ(CountOf(result.output, "Password: "), 1u) << "the system account's password is never shown";
   EXPECT_TRUE(result.output.ends_with("Database initialized successfully\n")) << result.output;

   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM images WHERE category='Network Objects' AND mimetype='image/png' AND protected=1"), "9");
   // 36 is the length of a GUID as text, 32 hex digits and 4 hyphens; a row left without one would
   // lower the count.
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM users WHERE length(guid)=36"), "3");
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM user_groups WHERE length(guid)=36"), "2");
   // The script sets no hash costs, so the server's defaults hold.
   std::string admin = m_db.queryValue("SELECT password FROM users WHERE id=1");
   std::string system = m_db.queryValue("SELECT password FROM users WHERE id=0");
   // The encoded hash carries its own costs: m is in KiB, so 65536 is 64 MiB, with t=3 passes and
   // p=1 lane. A change of the server's defaults changes this prefix.
   EXPECT_TRUE(admin.starts_with("$argon2id$v=19$m=65536,t=3,p=1$")) << admin;
   EXPECT_TRUE(system.starts_with("$argon2id$v=19$m=65536,t=3,p=1$")) << system;
   // The salt is random, so the hash cannot be compared with a fixed text; argon2id_verify reads
   // salt and costs from the encoded string and computes the hash again. This also proves that the
   // password shown is the one stored.
   EXPECT_EQ(argon2id_verify(admin.c_str(), password.data(), password.size()), ARGON2_OK) << admin;
   EXPECT_NE(argon2id_verify(system.c_str(), password.data(), password.size()), ARGON2_OK) << "not the admin's password";
}

TEST_P(InitCommandTest, GivenPasswordIsNotShown)
{
   ToolResult result = init(script("init"), {"-p", "Given-Pass1"});
   ASSERT_EQ(result.exitCode, 0) << result.output;
   EXPECT_EQ(result.output.find("Generated admin password"), std::string::npos);
   EXPECT_EQ(result.output.find("Given-Pass1"), std::string::npos);
   // The system account's password is random even when the admin's is given, so the note still
   // appears.
   EXPECT_EQ(CountOf(result.output, SYSTEM_ACCOUNT_NOTE), 1u) << result.output;
}

TEST_P(InitCommandTest, SecondInitIsRefused)
{
   ASSERT_EQ(init(script("init")).exitCode, 0);
   ToolResult result = init(script("init"));
   // A refusal ends with 1, unlike an init that starts and fails, which ends with 10.
   EXPECT_EQ(result.exitCode, 1);
   EXPECT_NE(result.output.find("ERROR: Database is already initialized\n"), std::string::npos) << result.output;
}

TEST_P(InitCommandTest, MetadataWithoutSchemaVersionCountsAsInitialized)
{
   std::string script = MakeTempFolder() + "/metadata.sql";
   // The table stays without rows: its presence alone must be enough for init to refuse.
   WriteTextFile(script, "CREATE TABLE metadata (var_name varchar(63), var_value varchar(255));\n");
   ASSERT_EQ(RunTool({"-q", "-c", m_db.config(), "batch", script}).exitCode, 0);
   // The local string hides the member function of the same name, hence this->script.
   EXPECT_EQ(init(this->script("init")).exitCode, 1);
}

TEST_P(InitCommandTest, FailureHalfWayLeavesDatabaseEmpty)
{
   ToolResult failed = init(script("broken"));
   EXPECT_EQ(failed.exitCode, 10) << failed.output;
   EXPECT_NE(failed.output.find("Database initialization failed\n"), std::string::npos) << failed.output;
   // Not even the metadata table may stay behind. If it did, the retry below would be refused as
   // already initialized, as in the test before this one.
   EXPECT_EQ(m_db.tableCount(), 0);

   ToolResult retried = init(script("init"));
   EXPECT_EQ(retried.exitCode, 0) << retried.output;
}

TEST_P(InitCommandTest, MissingScriptFails)
{
   ToolResult result = init("/nonexistent/dbinit.sql");
   EXPECT_EQ(result.exitCode, 10);
   EXPECT_NE(result.output.find("ERROR: Cannot load SQL command file /nonexistent/dbinit.sql\n"), std::string::npos) << result.output;
}

TEST_P(InitCommandTest, TypeNameFindsScriptInSharedFolder)
{
   std::string shared = MakeTempFolder();
   // The script is copied under the name that init derives from the type, for example
   // sql/dbinit_pgsql.sql. The && makes the result 0 only when both the folder and the copy were
   // made.
   ASSERT_EQ(
       system(("mkdir -p " + shared + "/sql && cp " + script("init") + " " + shared + "/sql/dbinit_" + m_db.dialect() + ".sql").c_str()),
       0);
   ToolResult result = RunTool({"-q", "-c", m_db.config(), "init", m_db.dialect()}, "", {{"ORVANE_SHAREDIR", shared}});
   EXPECT_EQ(result.exitCode, 0) << result.output;
}

// The creation script shipped with the build, found where the build tree keeps shared files.
TEST_P(InitCommandTest, ShippedScriptCreatesCurrentSchema)
{
   ToolResult result = RunTool({"-q", "-c", m_db.config(), "init", m_db.dialect()});
   ASSERT_EQ(result.exitCode, 0) << result.output;
   // These two numbers follow the schema version in the shipped script and have to be changed
   // along with it.
   EXPECT_EQ(m_db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMajor'"), "70");
   EXPECT_EQ(m_db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'"), "66");
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM images"), "9");
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM users WHERE length(guid)=36"), "3");

   // Reading a variable back shows that another command accepts the new database and finds it
   // unlocked.
   ToolResult get = RunTool({"-q", "-m", "-c", m_db.config(), "get", "DBLockStatus"});
   EXPECT_EQ(get.output, "DBLockStatus=UNLOCKED\n");
}

INSTANTIATE_TEST_SUITE_P(Engines, InitCommandTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

// Without a terminal there is nobody to choose TimescaleDB, so the driver's
// own type is taken, as the help text promises.
TEST(InitDatabaseTypeTest, PostgreSQLDriverWithoutTerminalTakesPlainPostgreSQL)
{
   FreshDatabase db(Engine::PostgreSQL);
   // No type or script follows "init", so the type has to come from the configured driver.
   ToolResult result = RunTool({"-q", "-c", db.config(), "init"});
   EXPECT_EQ(result.exitCode, 0) << result.output;
   // An exit code of 0 would not tell which type was taken; the Syntax row written to the database
   // does.
   EXPECT_EQ(db.queryValue("SELECT var_value FROM metadata WHERE var_name='Syntax'"), "PGSQL");
}

TEST(InitDatabaseTypeTest, SQLiteDriverNamesItsOwnType)
{
   FreshDatabase db(Engine::SQLite);
   std::string shared = MakeTempFolder();
   ASSERT_EQ(
       system(("mkdir -p " + shared + "/sql && cp " + TestDataFile("init-sqlite.sql") + " " + shared + "/sql/dbinit_sqlite.sql").c_str()),
       0);
   // With only dbinit_sqlite.sql in the shared folder, success means that the driver led to the
   // type "sqlite" with no argument naming it.
   ToolResult result = RunTool({"-q", "-c", db.config(), "init"}, "", {{"ORVANE_SHAREDIR", shared}});
   EXPECT_EQ(result.exitCode, 0) << result.output;
}

// The file holds the password hashes; the server never creates it, so a
// missing file stays missing for every other command.
TEST(InitSQLiteFileTest, InitCreatesThePrivateFileAndOtherCommandsDoNot)
{
   FreshDatabase db(Engine::SQLite);
   // The fixture has already made the file, so it is removed first; the assertion makes sure that
   // it was there and is now gone.
   ASSERT_EQ(unlink(db.name().c_str()), 0);
   ToolResult get = RunTool({"-q", "-c", db.config(), "get", "%"});
   EXPECT_EQ(get.exitCode, 4) << get.output;
   // SQLite's default way of opening creates an absent file, so the exit code alone would not show
   // that "get" left nothing behind.
   EXPECT_NE(access(db.name().c_str(), F_OK), 0);

   ToolResult init = RunTool({"-q", "-c", db.config(), "init", "sqlite"});
   ASSERT_EQ(init.exitCode, 0) << init.output;
   struct stat st;
   ASSERT_EQ(stat(db.name().c_str(), &st), 0);
   // The mask drops the file type bits and keeps the permissions: read and write for the owner,
   // nothing for group and others.
   EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Names with quotes must stay names: the DBA statements quote them as identifiers.
TEST(CreateDatabaseTest, PostgreSQLCreatesDatabaseAndOwnerWithOddNames)
{
   FreshDatabase db(Engine::PostgreSQL);
   // The database name holds a quote and a space, the login a quote. Inside a quoted SQL
   // identifier a quote is doubled, so ov"user has to appear as "ov""user" in the traced statement
   // below.
   db.rewriteConfig("DBName = ov\"db x\nDBLogin = ov\"user\nDBPassword = Sekr3t-pw\n");
   std::string dba = "ovtest/";
   // The -t option prints the statements, which the checks on CREATE USER and on the masked
   // password read.
   ToolResult result = RunTool({"-q", "-t", "-C", dba, "-c", db.config(), "init", TestDataFile("init-pgsql.sql")});
   EXPECT_EQ(result.exitCode, 0) << result.output;
   EXPECT_NE(result.output.find("CREATE USER \"ov\"\"user\" WITH PASSWORD"), std::string::npos) << result.output;
   EXPECT_EQ(result.output.find("Sekr3t-pw"), std::string::npos) << "the trace masks the password literal";
   EXPECT_NE(result.output.find("Database created successfully\n"), std::string::npos) << result.output;

   // Database and user exist by now, so creating them fails with 9 before any init script matters.
   // Without -t, the failure message is what could reveal the password, so masking is checked
   // there as well.
   ToolResult again = RunTool({"-q", "-C", dba, "-c", db.config(), "init", TestDataFile("init-pgsql.sql")});
   EXPECT_EQ(again.exitCode, 9) << again.output;
   EXPECT_NE(again.output.find("Unable to create database or user\n"), std::string::npos) << again.output;
   EXPECT_EQ(again.output.find("Sekr3t-pw"), std::string::npos) << "the password literal is masked in the failure\n" << again.output;
}
} // namespace

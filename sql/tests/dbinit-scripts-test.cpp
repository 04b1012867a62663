// Runs both generated creation scripts statement by statement, cut the way
// the database manager cuts them, into a fresh SQLite file and a fresh
// PostgreSQL schema, then compares what they built.
#include "db-test-backend.h"
#include "schema-shape.h"
#include <ovdbmgr.h>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace
{

// Builds a database on each engine from the generated scripts and then queries the result.
// CreatedDatabases does this once, before the first test, and keeps the two handles in a static
// map that the tests read through get. A backend that could not be connected leaves a null handle,
// so tests check for null before they query. The DbinitScripts tests look at the script text or
// compare the two schemas, while CreatedDatabaseTest runs the same checks on each backend in turn.
std::string ReadScript(const char *type)
{
   std::ifstream in(std::string(ORVANE_SCHEMA_OUTPUT_DIR) + "/dbinit_" + type + ".sql", std::ios::binary);
   std::ostringstream text;
   text << in.rdbuf();
   return text.str();
}

// The library allocates the converted text, so it is copied into the result before MemFree
// releases it.
std::wstring Wide(const std::string &utf8)
{
   wchar_t *wide = WideStringFromUTF8String(utf8.c_str());
   std::wstring result = wide;
   MemFree(wide);
   return result;
}

// The process id keeps programs that run at the same time out of each other's schema. It stays the
// same for the whole run, so TearDown drops the schema that SetUp made.
std::string PostgresSchemaName()
{
   return "dbinit_test_" + std::to_string(getpid());
}

// One database per engine, built once for the whole program.
class CreatedDatabases : public testing::Environment
{
 public:
   // Null when the connection failed; the environment keeps ownership, so tests must not
   // disconnect the handle.
   static db_handle_t *get(Backend backend) { return s_handles[backend]; }

   void SetUp() override
   {
      s_handles[Backend::SQLite] = ConnectTestDatabase(Backend::SQLite);
      s_handles[Backend::PostgreSQL] = connectPostgresSchema();
      // A failed assertion in runScript leaves only runScript, so the PostgreSQL script still runs
      // after the SQLite one has failed.
      runScript(Backend::SQLite, "sqlite");
      runScript(Backend::PostgreSQL, "pgsql");
   }

   void TearDown() override
   {
      // The handles are closed first, so the connection that used the schema is gone before
      // another one drops it.
      for (auto &[backend, db] : s_handles)
         if (db != nullptr)
            DBDisconnect(db);
      db_handle_t *admin = ConnectTestDatabase(Backend::PostgreSQL);
      if (admin != nullptr)
      {
         // CASCADE is needed because the schema still holds the tables of the script, and
         // PostgreSQL refuses to drop a schema that is not empty.
         DBQuery(admin, Wide("DROP SCHEMA " + PostgresSchemaName() + " CASCADE").c_str());
         DBDisconnect(admin);
      }
   }

 private:
   static inline std::map<Backend, db_handle_t *> s_handles;

   // The server's database is shared with other test programs, so the
   // script builds its tables in a schema of its own.
   static db_handle_t *connectPostgresSchema()
   {
      // This first connection only creates the schema; the handle handed to the tests comes from a
      // second one, opened with the schema's name.
      db_handle_t *admin = ConnectTestDatabase(Backend::PostgreSQL);
      if (admin == nullptr)
         return nullptr;
      bool created = DBQuery(admin, Wide("CREATE SCHEMA " + PostgresSchemaName()).c_str());
      // Closed before the result is looked at, so the failure path does not leak the connection.
      DBDisconnect(admin);
      if (!created)
      {
         ADD_FAILURE() << "cannot create schema " << PostgresSchemaName();
         return nullptr;
      }
      ConnectionFacts facts = TestConnectionFacts(Backend::PostgreSQL);
      wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
      db_handle_t *db = DBConnect(TestDriver(Backend::PostgreSQL), facts.server.c_str(), facts.database.c_str(), facts.login.c_str(), L"",
                                  Wide(PostgresSchemaName()).c_str(), error);
      if (db == nullptr)
         ADD_FAILURE() << "cannot connect: " << Narrow(error);
      return db;
   }

   // Returns void because the ASSERT macros leave the function with a plain return. The first
   // statement that fails ends the run, as later ones may need the table it should have made.
   static void runScript(Backend backend, const char *type)
   {
      db_handle_t *db = s_handles[backend];
      if (db == nullptr)
         return;
      std::string script = ReadScript(type);
      // ReadScript gives an empty text for a file it cannot open. Without this check the loop
      // would run no statement and the missing script would show up only later, as missing tables.
      ASSERT_FALSE(script.empty()) << "dbinit_" << type << ".sql is missing";
      for (const std::string &statement : SplitSQLBatch(script))
      {
         wchar_t error[DBDRV_MAX_ERROR_TEXT] = L"";
         ASSERT_TRUE(DBQueryEx(db, Wide(statement).c_str(), error)) << type << ": " << Narrow(error) << "\nSQL: " << statement;
      }
   }
};

// Registered while static objects are initialised, and so before the tests run. GoogleTest takes
// ownership of the object and deletes it, so nothing here may.
testing::Environment *const s_databases = testing::AddGlobalTestEnvironment(new CreatedDatabases);

// Types correspond when spelled alike or when both dialects spell one portable type.
bool TypesCorrespond(const std::string &sqliteType, const std::string &postgresType)
{
   if (sqliteType == postgresType)
      return true;
   // Walks the type codes as consecutive integers from TEXT to DOUBLE. "blob" and "bytea"
   // correspond because SQL_TYPE_BLOB yields the first for SQLite and the second for PostgreSQL;
   // "blob" against "text" finds no such code and fails.
   for (int type = SQL_TYPE_TEXT; type <= SQL_TYPE_DOUBLE; type++)
      if (Wide(sqliteType) == GetSQLTypeNameForSyntax(type, DB_SYNTAX_SQLITE) &&
          Wide(postgresType) == GetSQLTypeNameForSyntax(type, DB_SYNTAX_PGSQL))
         return true;
   return false;
}

TEST(DbinitScripts, EndEveryStatementWithTerminatorAndLineFeed)
{
   for (const char *type : {"sqlite", "pgsql"})
   {
      std::string script = ReadScript(type);
      // Must stop the test for a shorter text, as size() - 2 would wrap around and make substr
      // throw.
      ASSERT_GE(script.size(), 2u) << type;
      EXPECT_EQ(script.substr(script.size() - 2), ";\n") << type;
      EXPECT_EQ(script.find("--"), std::string::npos) << type;
      EXPECT_EQ(script.find("$SQL:"), std::string::npos) << type;
   }
}

TEST(DbinitScripts, BothDialectsCreateTheSameTablesAndColumns)
{
   ASSERT_NE(CreatedDatabases::get(Backend::SQLite), nullptr);
   ASSERT_NE(CreatedDatabases::get(Backend::PostgreSQL), nullptr);
   SchemaShape sqlite = ReadSchemaShape(CreatedDatabases::get(Backend::SQLite));
   SchemaShape postgres = ReadSchemaShape(CreatedDatabases::get(Backend::PostgreSQL));
   ASSERT_FALSE(sqlite.tables.empty());
   // The walk goes from SQLite to PostgreSQL only. The size comparisons close the other direction:
   // if each SQLite name is found and the counts are equal, PostgreSQL can have no extra table or
   // column.
   for (const auto &[table, shape] : sqlite.tables)
   {
      ASSERT_TRUE(postgres.tables.count(table)) << "table " << table << " only in SQLite";
      // operator[] would add an empty entry for an unknown table and so change the count compared
      // at the end; the assertion above rules that out.
      const TableShape &other = postgres.tables[table];
      for (const auto &[column, columnShape] : shape.columns)
      {
         ASSERT_TRUE(other.columns.count(column)) << table << "." << column << " only in SQLite";
         EXPECT_TRUE(TypesCorrespond(columnShape.type, other.columns.at(column).type))
             << table << "." << column << ": SQLite " << columnShape.type << ", PostgreSQL " << other.columns.at(column).type;
      }
      EXPECT_EQ(shape.columns.size(), other.columns.size()) << "columns of " << table;
      EXPECT_EQ(shape.primaryKey, other.primaryKey) << "primary key of " << table;
   }
   EXPECT_EQ(sqlite.tables.size(), postgres.tables.size());
   EXPECT_FALSE(sqlite.indexes.empty());
   EXPECT_TRUE(sqlite.indexes == postgres.indexes);
}

class CreatedDatabaseTest : public testing::TestWithParam<Backend>
{
 protected:
   db_handle_t *db() const { return CreatedDatabases::get(GetParam()); }

   // The first field of the first row as text. A failed query and an empty result come back as two
   // different markers, so a failed comparison shows which of them happened.
   std::string value(const wchar_t *query)
   {
      db_result_t *result = DBSelect(db(), query);
      if (result == nullptr)
         return "<query failed>";
      std::string text = (DBGetNumRows(result) > 0) ? Narrow(DBGetFieldAsString(result, 0, 0).cstr()) : "<no row>";
      DBFreeResult(result);
      return text;
   }
};

TEST_P(CreatedDatabaseTest, CarriesSchemaVersionAndDialect)
{
   ASSERT_NE(db(), nullptr);
   int32_t major = 0, minor = 0;
   ASSERT_TRUE(DBGetSchemaVersion(db(), &major, &minor));
   EXPECT_EQ(major, 70);
   EXPECT_EQ(minor, 66);
   EXPECT_EQ(value(L"SELECT var_value FROM metadata WHERE var_name='SchemaVersion'"), "700");
   // Checks the value that "$SQL:SYNTAX" put into the script: the library has to recognise the
   // engine from it.
   EXPECT_EQ(DBGetSyntax(db()), (GetParam() == Backend::SQLite) ? DB_SYNTAX_SQLITE : DB_SYNTAX_PGSQL);
}

// SQLite keeps the collected values in the order of their key (item, time), and only them.
TEST(DbinitScripts, SQLiteStoresTheCollectedDataTablesInKeyOrder)
{
   ASSERT_NE(CreatedDatabases::get(Backend::SQLite), nullptr);
   SchemaShape sqlite = ReadSchemaShape(CreatedDatabases::get(Backend::SQLite));
   std::vector<std::string> keyOrdered;
   for (const auto &[table, shape] : sqlite.tables)
      if (shape.keyOrdered)
         keyOrdered.push_back(table);
   // The whole list is compared, so a further key-ordered table fails the test just as a missing
   // one does.
   EXPECT_EQ(keyOrdered, (std::vector<std::string>{"idata", "tdata"}));
}

// The lock is released and checked with updates and reads of existing rows only.
TEST_P(CreatedDatabaseTest, StartsUnlocked)
{
   ASSERT_NE(db(), nullptr);
   EXPECT_EQ(value(L"SELECT var_value FROM config WHERE var_name='DBLockStatus'"), "UNLOCKED");
   EXPECT_EQ(value(L"SELECT var_value FROM config WHERE var_name='DBLockFlag'"), "0");
   // One count covers both rows: it is 2 only if each exists and is hidden.
   EXPECT_EQ(value(L"SELECT count(*) FROM config WHERE var_name IN ('DBLockInfo','DBLockPID') AND is_visible=0"), "2");
}

TEST_P(CreatedDatabaseTest, HoldsBuiltInUsersAndGroups)
{
   ASSERT_NE(db(), nullptr);
   EXPECT_EQ(value(L"SELECT name FROM users WHERE id=0"), "system");
   EXPECT_EQ(value(L"SELECT name FROM users WHERE id=1"), "admin");
   EXPECT_EQ(value(L"SELECT name FROM users WHERE id=2"), "anonymous");
   // Compared as text, so the number has to come back digit for digit, without being cut to 32
   // bits or rounded.
   EXPECT_EQ(value(L"SELECT system_access FROM users WHERE id=0"), "2305843009213693951");
   EXPECT_EQ(value(L"SELECT name FROM user_groups WHERE id=1073741824"), "Everyone");
   EXPECT_EQ(value(L"SELECT system_access FROM user_groups WHERE id=1073741824"), "274877906960");
   EXPECT_EQ(value(L"SELECT name FROM user_groups WHERE id=1073741825"), "Admins");
   // Ties the rows above together: the member of group 1073741825, Admins, is user 1, admin.
   EXPECT_EQ(value(L"SELECT user_id FROM user_group_members WHERE group_id=1073741825"), "1");
}

TEST_P(CreatedDatabaseTest, HoldsCountryAndCurrencyCodes)
{
   ASSERT_NE(db(), nullptr);
   EXPECT_EQ(value(L"SELECT alpha_code || '/' || alpha3_code FROM country_codes WHERE numeric_code='840'"), "US/USA");
   // This name has both a letter outside ASCII and an apostrophe, so it shows that UTF-8 and a
   // doubled quote survive the script, the splitter and the driver.
   EXPECT_EQ(value(L"SELECT name FROM country_codes WHERE alpha_code='CI'"), "C\u00f4te d'Ivoire");
   EXPECT_EQ(value(L"SELECT count(*) FROM country_codes"), "249");
   EXPECT_EQ(value(L"SELECT exponent FROM currency_codes WHERE alpha_code='JPY'"), "0");
   EXPECT_EQ(value(L"SELECT alpha_code || ' ' || exponent FROM currency_codes WHERE numeric_code='978'"), "EUR 2");
   EXPECT_EQ(value(L"SELECT exponent FROM currency_codes WHERE alpha_code='BHD'"), "3");
}

TEST_P(CreatedDatabaseTest, KeepsImageBytesInBinaryColumn)
{
   ASSERT_NE(db(), nullptr);
   // The zero byte would cut the value short if it were handled as a C string, and 0x89 and 0xFF
   // are not valid UTF-8 here, so a conversion to text would show.
   const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0x00, 0xFF};
   db_statement_t *insert =
       DBPrepare(db(), L"INSERT INTO images (guid,name,category,mimetype,protected,image_data) VALUES (?,'Test','Tests','image/png',0,?)");
   ASSERT_NE(insert, nullptr);
   // Static binding is used for both values, so the literal and png have to stay valid until
   // DBExecute has run.
   DBBind(insert, 1, DB_SQLTYPE_VARCHAR, L"6e0e6f4b-07a4-4d3b-9b7e-3d3f3c1f0a01", DB_BIND_STATIC);
   DBBind(insert, 2, DB_SQLTYPE_TEXT, png, sizeof(png), DB_BIND_STATIC);
   ASSERT_TRUE(DBExecute(insert));
   DBFreeStatement(insert);

   db_result_t *result = DBSelect(db(), L"SELECT image_data FROM images WHERE guid='6e0e6f4b-07a4-4d3b-9b7e-3d3f3c1f0a01'");
   ASSERT_NE(result, nullptr);
   // Four bytes larger than the value, so that a column returning too much shows in the length and
   // is not hidden by the size of the buffer.
   unsigned char stored[sizeof(png) + 4];
   EXPECT_EQ(DBGetFieldBinary(result, 0, 0, stored, sizeof(stored)), static_cast<ssize_t>(sizeof(png)));
   EXPECT_EQ(memcmp(stored, png, sizeof(png)), 0);
   DBFreeResult(result);
}

INSTANTIATE_FOR_ALL_BACKENDS(CreatedDatabaseTest);

} // namespace

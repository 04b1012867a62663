// Configuration variables and metadata: creation with every attribute, existing values kept
// unless forced, the layouts of older schemas, defaults, patterns, and names that stay data.
#include "dbmgr-test-support.h"
#include <ovstrmap.h>

// These tests create the metadata and config tables afresh on each backend, write variables
// through the functions under test, and read them back with plain SQL or with the matching
// readers. The schema version rows in metadata decide which columns an insert into config names,
// so some tests drop a column and set an older version to tell the layouts apart. The base SetUp
// has to run first because it opens the connection, and metadata must exist before a version can
// be stored in it.
class ConfigVariables : public DBMgrTest
{
protected:
   void SetUp() override
   {
      DBMgrTest::SetUp();
      exec(L"CREATE TABLE metadata (var_name varchar(63) NOT NULL, var_value varchar(255), PRIMARY KEY(var_name))");
      exec(L"CREATE TABLE config (var_name varchar(63) NOT NULL, var_value varchar(2000), default_value varchar(2000), is_visible integer,"
           L" need_server_restart integer, is_public char(1), data_type char(1), description varchar(255), units varchar(36), PRIMARY KEY(var_name))");
      // Tests that need an older layout call this again; it deletes the old version rows first, so
      // the later call wins.
      setSchemaVersion(70, 62);
   }
};
INSTANTIATE_FOR_ALL_BACKENDS(ConfigVariables);

TEST_P(ConfigVariables, CreateWithAllAttributes)
{
   EXPECT_TRUE(CreateConfigParam(L"Server.Port", L"4701", L"Listen port", L"port", 'I', true, true, false, false));
   EXPECT_EQ(value(L"SELECT var_value || default_value || is_visible || need_server_restart || is_public || data_type || description || units "
                   L"FROM config WHERE var_name='Server.Port'"),
             "4701470111NIListen portport");
}

TEST_P(ConfigVariables, ExistingValueKeptUnlessForced)
{
   ASSERT_TRUE(CreateConfigParam(L"A", L"1", true, false, false));
   // The last argument is the force flag. Without it, an existing variable is left alone and the
   // call still reports success, so the value stays 1.
   EXPECT_TRUE(CreateConfigParam(L"A", L"2", true, false, false));
   EXPECT_EQ(value(L"SELECT var_value FROM config WHERE var_name='A'"), "1");
   EXPECT_TRUE(CreateConfigParam(L"A", L"3", true, false, true));
   EXPECT_EQ(value(L"SELECT var_value FROM config WHERE var_name='A'"), "3");
}

TEST_P(ConfigVariables, InsertFollowsSchemaVersion)
{
   // Without a units column the 30.21 insert works; the 30.22 one needs it.
   exec(L"ALTER TABLE config DROP COLUMN units");
   setSchemaVersion(30, 21);
   TerminalCapture terminal;
   EXPECT_TRUE(CreateConfigParam(L"Old", L"1", L"d", L"u", 'S', true, false, true, false));
   setSchemaVersion(30, 22);
   EXPECT_FALSE(CreateConfigParam(L"New", L"1", L"d", L"u", 'S', true, false, true, false));
   // The error text has to name the column, which shows that the insert failed over units and not
   // for another reason.
   EXPECT_NE(terminal.take().find("units"), std::string::npos);
}

TEST_P(ConfigVariables, OldestLayoutHasNoDefaultValue)
{
   // With the column gone, an insert that names default_value would fail, so both the short and
   // the full form must leave it out at version 0.453.
   exec(L"ALTER TABLE config DROP COLUMN default_value");
   setSchemaVersion(0, 453);
   EXPECT_TRUE(CreateConfigParam(L"Short", L"1", true, false, false));
   EXPECT_TRUE(CreateConfigParam(L"Full", L"2", L"d", nullptr, 'S', true, false, true, false));
   EXPECT_EQ(value(L"SELECT count(*) FROM config"), "2");
}

TEST_P(ConfigVariables, NamesAndValuesNeverBecomeSQL)
{
   // Pasted unescaped between quotes, this name would give var_name='X' OR var_name<>'', which is
   // true for the row Other too. A lookup would then find the wrong variable, and the forced
   // update below would overwrite it.
   const wchar_t *name = L"X' OR var_name<>'";
   ASSERT_TRUE(CreateConfigParam(L"Other", L"other", true, false, false));
   ASSERT_TRUE(CreateConfigParam(name, L"it's", true, false, false));
   EXPECT_EQ(value(L"SELECT var_value FROM config WHERE var_name='Other'"), "other");
   wchar_t buffer[64];
   EXPECT_TRUE(DBMgrConfigReadStr(name, buffer, countof(buffer), L"default"));
   EXPECT_STREQ(buffer, L"it's");
   EXPECT_TRUE(CreateConfigParam(name, L"changed", true, false, true));
   // Still the old value after a forced change of the odd name, so that update touched only its
   // own row.
   EXPECT_EQ(value(L"SELECT var_value FROM config WHERE var_name='Other'"), "other");
}

TEST_P(ConfigVariables, ReadersGiveDefaultsForMissingVariables)
{
   exec(L"INSERT INTO config (var_name,var_value) VALUES ('Hex','0x10')");
   exec(L"INSERT INTO config (var_name,var_value) VALUES ('Big','4000000000')");
   wchar_t buffer[8];
   // False means the variable was not found, yet the buffer is filled with the default, so a
   // caller can use it either way.
   EXPECT_FALSE(DBMgrConfigReadStr(L"Missing", buffer, countof(buffer), L"dflt"));
   EXPECT_STREQ(buffer, L"dflt");
   // The 0x prefix is honoured: 0x10 is read as 16, not as 0 or 10.
   EXPECT_EQ(DBMgrConfigReadInt32(L"Hex", 5), 16);
   EXPECT_EQ(DBMgrConfigReadInt32(L"Missing", 5), 5);
   // 4000000000 is above the signed 32-bit maximum of 2147483647, so it comes through only if it
   // is parsed as unsigned.
   EXPECT_EQ(DBMgrConfigReadUInt32(L"Big", 5), 4000000000u);
}

TEST_P(ConfigVariables, VariablesByPattern)
{
   // B goes in before A, so finding Beta.A as the first key below shows that the keys do not come
   // in insertion order. Gamma does not fit the pattern and must be left out.
   exec(L"INSERT INTO config (var_name,var_value) VALUES ('Beta.B','2')");
   exec(L"INSERT INTO config (var_name,var_value) VALUES ('Beta.A','1')");
   exec(L"INSERT INTO config (var_name,var_value) VALUES ('Gamma','3')");
   StringMap *variables = DBMgrGetConfigurationVariables(L"Beta.%");
   ASSERT_NE(variables, nullptr);
   StringList keys = variables->keys();
   ASSERT_EQ(keys.size(), 2);
   EXPECT_STREQ(keys.get(0), L"Beta.A");
   EXPECT_STREQ(variables->get(L"Beta.B"), L"2");
   // The map belongs to the caller.
   delete variables;
}

TEST_P(ConfigVariables, MetaDataReadAndWrite)
{
   EXPECT_TRUE(DBMgrMetaDataWriteStr(L"Syntax", L"SQLITE"));
   // A second write under the same name must replace the first; the count at the end finds one
   // row, not two.
   EXPECT_TRUE(DBMgrMetaDataWriteStr(L"Syntax", L"PGSQL"));
   EXPECT_TRUE(DBMgrMetaDataWriteInt32(L"Number", 0x1F));
   wchar_t buffer[32];
   EXPECT_TRUE(DBMgrMetaDataReadStr(L"Syntax", buffer, countof(buffer), L""));
   EXPECT_STREQ(buffer, L"PGSQL");
   // Written as 0x1F, which is 31. The default of -1 cannot be mistaken for the stored number.
   EXPECT_EQ(DBMgrMetaDataReadInt32(L"Number", -1), 31);
   EXPECT_EQ(DBMgrMetaDataReadInt32Ex(g_dbHandle, L"Missing", -1), -1);
   EXPECT_EQ(value(L"SELECT count(*) FROM metadata WHERE var_name='Syntax'"), "1");
}

TEST_P(ConfigVariables, MetaDataNameOf128CharactersRefused)
{
   std::wstring name(128, L'n');
   wchar_t buffer[16];
   EXPECT_FALSE(DBMgrMetaDataReadStr(name.c_str(), buffer, countof(buffer), L"default"));
   // The refused read still sets the buffer to the default, so no stale text is left in it.
   EXPECT_STREQ(buffer, L"default");
}

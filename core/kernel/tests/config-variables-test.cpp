// Tests of this file share the process-wide configuration cache and run in
// file order: the first one runs before the cache is loaded, as the early
// start-up does.
#include "core-db-environment.h"
#include "refused-writes.h"

#include <ovcore-kernel-configvars.h>
#include <ovsrvflags.h>

#include <string>
#include <vector>

namespace
{
// The marker default "<default>" lets a caller tell a variable that does not exist from one that
// is stored with some other text. The buffer holds 255 characters and a terminator, enough for the
// longest value read here, the 254 digits of the byte array test.
std::wstring ReadStr(const wchar_t *name, const wchar_t *defaultValue = L"<default>")
{
   wchar_t buffer[256];
   ConfigReadStr(name, buffer, 256, defaultValue);
   return buffer;
}

// One call of a change handler. seenByHandler is what a read made inside the handler returned, so
// a test can tell whether the cache already held the new value when the handler ran.
struct RecordedChange
{
   std::wstring name, value, seenByHandler;
};
// Shared by the tests that register RecordChange, so each of them clears it just before the writes
// it wants to count.
std::vector<RecordedChange> s_changes;

void RecordChange(const wchar_t *name, const wchar_t *value)
{
   // Handlers run outside the cache lock, so they may read variables.
   s_changes.push_back(RecordedChange{name, value, ReadStr(name)});
}

TEST(ConfigVariables, ReadsBeforeTheCacheIsLoadedGoToTheDatabaseAndCacheWhatTheyFind)
{
   // Rows written through ExecuteSQL bypass the configuration functions, so the cache learns of
   // them only by a later read or load.
   ExecuteSQL(L"INSERT INTO config (var_name,var_value) VALUES ('Early.Value','5')");
   EXPECT_EQ(ConfigReadInt(L"Early.Value", -1), 5);
   // Changes the row behind the cache's back: the next read gives 5 if it was answered from memory
   // and would give 6 if it went to the database again.
   ExecuteSQL(L"UPDATE config SET var_value='6' WHERE var_name='Early.Value'");
   EXPECT_EQ(ConfigReadInt(L"Early.Value", -1), 5) << "the first read is cached";
   EXPECT_EQ(ConfigReadInt(L"Early.Missing", -1), -1);
   ExecuteSQL(L"INSERT INTO config (var_name,var_value) VALUES ('Early.Missing','7')");
   EXPECT_EQ(ConfigReadInt(L"Early.Missing", -1), 7) << "a miss is not cached before the cache is loaded";
}

TEST(ConfigVariables, AfterTheCacheIsLoadedAMissIsFinal)
{
   ExecuteSQL(L"INSERT INTO config (var_name,var_value) VALUES ('Loaded.Value','a')");
   ASSERT_TRUE(LoadConfigCache());
   EXPECT_EQ(ReadStr(L"Loaded.Value"), L"a");
   EXPECT_EQ(ConfigReadInt(L"Early.Value", -1), 6) << "loading refreshes earlier values";
   // This row stays in the table without being cached. The reload test further down counts it
   // among its changes, so removing it here would break that test.
   ExecuteSQL(L"INSERT INTO config (var_name,var_value) VALUES ('Loaded.Late','b')");
   EXPECT_EQ(ReadStr(L"Loaded.Late"), L"<default>");
}

TEST(ConfigVariables, NumbersAndBooleansAreConvertedOnceTheVariableExists)
{
   // The columns differ because the readers convert differently. "0x10" is 16 for the 32-bit
   // readers but 0 for the 64-bit one, which takes decimal digits only; "010" is octal 8 for the
   // former and 10 for the latter. The unsigned reader wraps "-3" to 4294967296 - 3 = 4294967293.
   struct Case
   {
      const wchar_t *value;
      int32_t asInt;
      int64_t asInt64;
      uint32_t asULong;
      // A non-zero number or the word "TRUE" counts as true, while "yes" has no leading number and
      // reads as false.
      bool asBoolean;
   } cases[] = {
       {L"0x10", 16, 0, 16, true}, {L"abc", 0, 0, 0, false}, {L"TRUE", 0, 0, 0, true},           {L"5", 5, 5, 5, true},
       {L"yes", 0, 0, 0, false},   {L"010", 8, 10, 8, true}, {L"-3", -3, -3, 4294967293u, true}, {L"12abc", 12, 12, 12, true},
       {L"", 0, 0, 0, false},
   };
   for (const Case &c : cases)
   {
      ASSERT_TRUE(ConfigWriteStr(L"Test.Number", c.value, true));
      // No row expects 99, so a result of 99 would mean that the default was used although the
      // variable exists. Text that is not a number gives 0 instead.
      EXPECT_EQ(ConfigReadInt(L"Test.Number", 99), c.asInt) << Narrow(c.value);
      EXPECT_EQ(ConfigReadInt64(L"Test.Number", 99), c.asInt64) << Narrow(c.value);
      EXPECT_EQ(ConfigReadULong(L"Test.Number", 99), c.asULong) << Narrow(c.value);
      // The default is the opposite of the expected answer, so the check passes only if the stored
      // text decided it.
      EXPECT_EQ(ConfigReadBoolean(L"Test.Number", !c.asBoolean), c.asBoolean) << Narrow(c.value);
   }
   EXPECT_EQ(ConfigReadInt(L"Test.NoSuchNumber", 99), 99);
   EXPECT_EQ(ConfigReadUInt64(L"Test.NoSuchNumber", 99), 99u);
   EXPECT_TRUE(ConfigReadBoolean(L"Test.NoSuchNumber", true));
}

TEST(ConfigVariables, WritesRoundTripThroughDatabaseAndCache)
{
   // The name holds a single quote, double quotes, a semicolon and a comment marker, each of which
   // would alter a statement that took it unescaped. The queries below are written by hand and
   // therefore double the single quote.
   const wchar_t *name = L"Test.It's \"quoted\"; --";
   // After the permission to create come the visible flag and the restart flag. This row is made
   // with visible off and restart on, and the checks of is_visible and need_server_restart rely on
   // that.
   ASSERT_TRUE(ConfigWriteStr(name, L"O'Brien; DROP TABLE config", true, false, true));
   EXPECT_EQ(ReadStr(name), L"O'Brien; DROP TABLE config");
   EXPECT_EQ(QueryValue(L"SELECT var_value FROM config WHERE var_name='Test.It''s \"quoted\"; --'"), L"O'Brien; DROP TABLE config");
   EXPECT_EQ(QueryValue(L"SELECT is_visible FROM config WHERE var_name='Test.It''s \"quoted\"; --'"), L"0");

   // The flags passed here are the reverse of those the row was created with, so an update that
   // wrote them would turn 0 and 1 into 1 and 0. The number itself lies outside the 32-bit range.
   ASSERT_TRUE(ConfigWriteInt64(name, -5000000000LL, true, true, false));
   EXPECT_EQ(ConfigReadInt64(name, 0), -5000000000LL);
   EXPECT_EQ(QueryValue(L"SELECT is_visible FROM config WHERE var_name='Test.It''s \"quoted\"; --'"), L"0")
       << "an existing row keeps its flags";
   EXPECT_EQ(QueryValue(L"SELECT need_server_restart FROM config WHERE var_name='Test.It''s \"quoted\"; --'"), L"1");

   // This is 2^64 - 1, which a signed 64-bit step on the way in or out could not carry. Likewise
   // 4000000000 below is above the signed 32-bit maximum of 2147483647.
   ASSERT_TRUE(ConfigWriteUInt64(L"Test.Big", 18446744073709551615ULL, true));
   EXPECT_EQ(ConfigReadUInt64(L"Test.Big", 0), 18446744073709551615ULL);
   ASSERT_TRUE(ConfigWriteUInt32(L"Test.U32", 4000000000u, true));
   EXPECT_EQ(ConfigReadULong(L"Test.U32", 0), 4000000000u);

   // This overload returns a heap string that the caller must release with MemFree. With a null
   // default a missing variable gives null, so there is nothing to release.
   wchar_t *heap = ConfigReadStr(L"Test.U32", L"x");
   EXPECT_STREQ(heap, L"4000000000");
   MemFree(heap);
   heap = ConfigReadStr(L"Test.Absent", nullptr);
   EXPECT_EQ(heap, nullptr);
   // Each of the four characters takes two bytes in UTF-8. All four need 8 bytes plus a
   // terminator, one more than the buffer has; three take 6 + 1 = 7, and the last byte stays
   // unused rather than holding half a character.
   char utf8[8];
   ASSERT_TRUE(ConfigWriteStr(L"Test.Unicode", L"\u00e9\u00e9\u00e9\u00e9", true));
   EXPECT_TRUE(ConfigReadStrUTF8(L"Test.Unicode", utf8, sizeof(utf8), "d"));
   EXPECT_STREQ(utf8, "\xc3\xa9\xc3\xa9\xc3\xa9") << "cut before a character that does not fit";
   char narrow[4];
   // False says that the default was used. The default is cut like a stored value: three
   // characters and the terminator fill the four bytes.
   EXPECT_FALSE(ConfigReadStrA(L"Test.Absent", narrow, sizeof(narrow), "long default"));
   EXPECT_STREQ(narrow, "lon");
}

TEST(ConfigVariables, WritingWithoutCreationNeedsAnExistingRow)
{
   RegisterConfigChangeHandler(L"Dispatch.", RecordChange);
   s_changes.clear();
   EXPECT_FALSE(ConfigWriteStr(L"Dispatch.Missing", L"1", false));
   EXPECT_TRUE(s_changes.empty());
   EXPECT_EQ(QueryValue(L"SELECT var_value FROM config WHERE var_name='Dispatch.Missing'"), L"<none>");

   ASSERT_TRUE(ConfigWriteStr(L"Dispatch.Present", L"1", true));
   ASSERT_TRUE(ConfigWriteStr(L"Dispatch.Present", L"2", false));
   // The write that created the row and the one that updated it each ran the handler once, so
   // index 1 is the update.
   ASSERT_EQ(s_changes.size(), 2u);
   EXPECT_EQ(s_changes[1].value, L"2");
   // The read inside the handler already gave "2", so the cache is updated before handlers run.
   EXPECT_EQ(s_changes[1].seenByHandler, L"2");
}

TEST(ConfigVariables, AWriteTheDatabaseRefusesLeavesTheCachedValueAndRunsNoHandler)
{
   RegisterConfigChangeHandler(L"Refusal.", RecordChange);
   ASSERT_TRUE(ConfigWriteStr(L"Refusal.Present", L"stored", true));
   // The successful write above ran the handler as well; without this the list would not be empty
   // after the refused writes.
   s_changes.clear();
   {
      RefusedValue refused(L"config", L"var_value", L"'refused'");
      // The three refused writes take different routes: changing a row with creation allowed,
      // changing it without, and creating a row that does not exist.
      EXPECT_FALSE(ConfigWriteStr(L"Refusal.Present", L"refused", true));
      EXPECT_FALSE(ConfigWriteStr(L"Refusal.Present", L"refused", false));
      EXPECT_FALSE(ConfigWriteStr(L"Refusal.New", L"refused", true));
   }
   EXPECT_TRUE(s_changes.empty());
   EXPECT_EQ(ReadStr(L"Refusal.Present"), L"stored");
   EXPECT_EQ(ReadStr(L"Refusal.New"), L"<default>");
   EXPECT_EQ(QueryValue(L"SELECT var_value FROM config WHERE var_name='Refusal.Present'"), L"stored");
}

TEST(ConfigVariables, NameLengthLimits)
{
   // Two separate limits are tried on both sides of their edge: a write to the database takes
   // names of up to 63 characters, the cache names of up to 127.
   std::wstring name63(63, L'n'), name64(64, L'n'), name127(127, L'r'), name128(128, L'r');
   EXPECT_TRUE(ConfigWriteStr(name63.c_str(), L"v", true));
   EXPECT_FALSE(ConfigWriteStr(name64.c_str(), L"v", true));
   EXPECT_FALSE(ConfigWriteCLOB(name64.c_str(), L"v", true));
   // Called directly, this puts the value into the cache without a row in the table, which is how
   // a name too long for the write functions can get there. A name over the limit is dropped
   // without an entry.
   OnConfigVariableChange(false, name127.c_str(), L"long");
   EXPECT_EQ(ReadStr(name127.c_str()), L"long");
   OnConfigVariableChange(false, name128.c_str(), L"long");
   EXPECT_EQ(ReadStr(name128.c_str()), L"<default>");
}

TEST(ConfigVariables, ChangeDispatcherKeepsNumbersWithTheirRules)
{
   // The rows are written in order. Neighbouring rows for the same variable expect different
   // results, so a change that was not dispatched would leave the previous number and fail.
   struct Case
   {
      const wchar_t *name;
      const wchar_t *value;
      // Points at the kernel's global, which is read only after the write, so it shows what the
      // dispatcher stored there.
      const uint32_t *target;
      uint32_t expected;
   } cases[] = {
       {L"Client.FirstPacketTimeout", L"20", &g_clientFirstPacketTimeout, 100},
       {L"Client.FirstPacketTimeout", L"not a number", &g_clientFirstPacketTimeout, 2000},
       {L"Client.FirstPacketTimeout", L"0x1000", &g_clientFirstPacketTimeout, 4096},
       {L"ICMP.PingSize", L"10", &g_icmpPingSize, 28},
       {L"ICMP.PingSize", L"65535", &g_icmpPingSize, 8192},
       {L"ICMP.PingSize", L"-5", &g_icmpPingSize, 28},
       {L"SNMP.MinVersion", L"2", &g_snmpMinVersion, 127},
       {L"SNMP.MinVersion", L"3", &g_snmpMinVersion, 3},
       {L"Objects.Nodes.ResolveDNSToIPOnStatusPoll", L"7", &g_resolveDNSToIPOnStatusPoll, 0},
       {L"Objects.StatusPollingInterval", L"", &g_statusPollingInterval, 0},
       {L"Objects.StatusPollingInterval", L"30s", &g_statusPollingInterval, 60},
   };
   for (const Case &c : cases)
   {
      // Ping sizes are held between 28 and 8192. The "-5" row gives 28, so the sign is respected:
      // wrapped to unsigned, it would be huge and end at 8192. A timeout that is no number gives
      // 2000 rather than the lower bound of 100 that "20" gets.
      ASSERT_TRUE(ConfigWriteStr(c.name, c.value, true));
      EXPECT_EQ(*c.target, c.expected) << Narrow(c.name) << " = " << Narrow(c.value);
   }
}

TEST(ConfigVariables, ChangeDispatcherSetsAndClearsFlags)
{
   ASSERT_TRUE(ConfigWriteStr(L"Objects.Subnets.DeleteEmpty", L"1", true));
   EXPECT_TRUE(IsServerFlagSet(AF_DELETE_EMPTY_SUBNETS));
   ASSERT_TRUE(ConfigWriteStr(L"Objects.Subnets.DeleteEmpty", L"0", true));
   EXPECT_FALSE(IsServerFlagSet(AF_DELETE_EMPTY_SUBNETS));
   // A hexadecimal number other than zero switches the flag on just as "1" does.
   ASSERT_TRUE(ConfigWriteStr(L"Events.ProcessingMetadata", L"0x2", true));
   EXPECT_TRUE(IsServerFlagSet(AF_EVENT_PROCESSING_METADATA));

   // The order matters: the flag must be set by "2" first, or the check after "5" could not tell a
   // flag left alone from one being set or cleared.
   ASSERT_TRUE(ConfigWriteStr(L"DBWriter.HouseKeeperInterlock", L"2", true));
   EXPECT_TRUE(IsServerFlagSet(AF_DBWRITER_HK_INTERLOCK));
   ASSERT_TRUE(ConfigWriteStr(L"DBWriter.HouseKeeperInterlock", L"5", true));
   EXPECT_TRUE(IsServerFlagSet(AF_DBWRITER_HK_INTERLOCK)) << "other values leave the flag";
   ASSERT_TRUE(ConfigWriteStr(L"DBWriter.HouseKeeperInterlock", L"0", true));
   EXPECT_FALSE(IsServerFlagSet(AF_DBWRITER_HK_INTERLOCK)) << "0 clears it except on Microsoft SQL Server";

   // The global keeps 15 characters and a terminator, so the text ends after "ISO-8859-1-and-".
   ASSERT_TRUE(ConfigWriteStr(L"SNMP.Codepage", L"ISO-8859-1-and-much-more", true));
   EXPECT_STREQ(g_snmpCodepage, "ISO-8859-1-and-");
}

TEST(ConfigVariables, ByteArrays)
{
   ASSERT_TRUE(ConfigWriteStr(L"Test.Bytes", L"0A0BFF", true));
   int32_t values[5];
   EXPECT_TRUE(ConfigReadByteArray(L"Test.Bytes", values, 5, 50));
   // The text holds three pairs of hex digits: 0A is 10, 0B is 11 and FF is read as a signed byte,
   // -1. The two elements without a pair get the default 50.
   EXPECT_EQ(std::vector<int32_t>(values, values + 5), (std::vector<int32_t>{10, 11, -1, 50, 50}));
   EXPECT_FALSE(ConfigReadByteArray(L"Test.NoBytes", values, 2, 7));
   EXPECT_EQ(std::vector<int32_t>(values, values + 2), (std::vector<int32_t>{7, 7}));

   // Values are limited to the range of a signed byte, not cut to their low eight bits: 300
   // becomes 127, written 7F, where its low byte would be 2C. -1 is written FF.
   int32_t written[] = {-1, 300};
   ASSERT_TRUE(ConfigWriteByteArray(L"Test.Bytes", written, 2, true));
   EXPECT_EQ(ReadStr(L"Test.Bytes"), L"FF7F");
   ASSERT_TRUE(ConfigWriteByteArray(L"Test.Bytes", written, 0, true));
   EXPECT_EQ(ReadStr(L"Test.Bytes"), L"");
   std::vector<int32_t> many(200, -200);
   ASSERT_TRUE(ConfigWriteByteArray(L"Test.Bytes", many.data(), many.size(), true));
   // 200 values would need 400 digits. The stored text stops at 254, which is 127 whole pairs.
   EXPECT_EQ(ReadStr(L"Test.Bytes").size(), 254u);
}

TEST(ConfigVariables, DeleteRemovesRowAndCachedValue)
{
   ASSERT_TRUE(ConfigWriteStr(L"Test.Deleted", L"x", true));
   ASSERT_TRUE(ConfigDelete(L"Test.Deleted"));
   // With the cache loaded, a cached copy would still be returned here, so the default proves that
   // it went together with the row.
   EXPECT_EQ(ReadStr(L"Test.Deleted"), L"<default>");
   EXPECT_EQ(QueryValue(L"SELECT var_value FROM config WHERE var_name='Test.Deleted'"), L"<none>");
}

TEST(ConfigVariables, ReloadReportsChangedRowsAndApplyDispatchesThem)
{
   // Going through the write function first brings row, cache and flag to the same "0"; the SQL
   // below then changes the row alone.
   ASSERT_TRUE(ConfigWriteStr(L"Objects.Subnets.DeleteEmpty", L"0", true));
   ExecuteSQL(L"UPDATE config SET var_value='1', need_server_restart=1 WHERE var_name='Objects.Subnets.DeleteEmpty'");
   ExecuteSQL(L"INSERT INTO config (var_name,var_value) VALUES ('Reload.New','n')");
   ConfigChangeMap changes;
   ASSERT_TRUE(ReloadConfigCache(&changes));
   // The count depends on the tests before this one: a row they added or altered by SQL after the
   // cache was loaded, and did not write again, would be reported too. The 127-character name that
   // exists only in the cache is not counted.
   EXPECT_EQ(changes.size(), 3u) << "the two rows above and the one added after the cache was loaded";
   EXPECT_EQ(changes[L"Objects.Subnets.DeleteEmpty"], L"1");
   EXPECT_EQ(changes[L"Loaded.Late"], L"b");
   EXPECT_EQ(ReadStr(L"Reload.New"), L"n");
   EXPECT_FALSE(IsServerFlagSet(AF_DELETE_EMPTY_SUBNETS)) << "reloading alone applies nothing";
   // The row is marked as needing a restart, yet applying the change sets the flag at once.
   ConfigApplyChanges(changes);
   EXPECT_TRUE(IsServerFlagSet(AF_DELETE_EMPTY_SUBNETS));
}

TEST(ConfigVariables, LongValuesLiveInTheirOwnTable)
{
   std::vector<RecordedChange> parserChanges;
   // A lambda can use a static variable without capturing it, and only a lambda without captures
   // converts to a plain function pointer.
   static std::vector<RecordedChange> *seen = &parserChanges;
   RegisterConfigCLOBChangeHandler(L"SyslogParser",
                                   [](const wchar_t *name, const wchar_t *value) {
                                      seen->push_back(RecordedChange{name, value, L""});
                                   });

   std::wstring longValue(10000, L'x');
   // The quote tests escaping and the accented letter tests the character conversion, both at the
   // end of the text, where a cut value would lose them.
   longValue += L"'\u00e9";
   EXPECT_FALSE(ConfigWriteCLOB(L"SyslogParser", longValue.c_str(), false));
   ASSERT_TRUE(ConfigWriteCLOB(L"SyslogParser", longValue.c_str(), true));
   ASSERT_TRUE(ConfigWriteCLOB(L"SyslogParser", (longValue + L"2").c_str(), false));
   // Two calls, for the creation and the update; the first attempt, which found no row and was not
   // allowed to create one, ran no handler.
   ASSERT_EQ(parserChanges.size(), 2u);

   wchar_t *value = ConfigReadCLOB(L"SyslogParser", nullptr);
   ASSERT_NE(value, nullptr);
   EXPECT_EQ(std::wstring(value), longValue + L"2");
   MemFree(value);
   char *utf8 = ConfigReadCLOBUTF8(L"NoSuchClob", "fallback");
   EXPECT_STREQ(utf8, "fallback");
   MemFree(utf8);
   EXPECT_EQ(ConfigReadCLOB(L"NoSuchClob", nullptr), nullptr);
}

TEST(ConfigVariables, EveryDialectPathCreatesAndUpdatesRows)
{
   for (bool merge : {false, true})
   {
      // Each round uses a name of its own, so both settings of the flag meet a missing row on the
      // first write and an existing one on the second.
      SetServerFlag(AF_DB_SUPPORTS_MERGE, merge);
      std::wstring name = merge ? L"Dialect.Merge" : L"Dialect.Plain";
      ASSERT_TRUE(ConfigWriteStr(name.c_str(), L"1", true, false, true));
      ASSERT_TRUE(ConfigWriteStr(name.c_str(), L"2", true, true, false));
      EXPECT_EQ(QueryValue((L"SELECT var_value FROM config WHERE var_name='" + name + L"'").c_str()), L"2");
      EXPECT_EQ(QueryValue((L"SELECT is_visible FROM config WHERE var_name='" + name + L"'").c_str()), L"0");
   }
   ClearServerFlag(AF_DB_SUPPORTS_MERGE);
}

TEST(ConfigVariables, EnumerationSeesEveryCachedVariable)
{
   ASSERT_TRUE(ConfigWriteStr(L"Client.Theme", L"dark", true));
   std::vector<std::wstring> names;
   // The callback captures nothing and receives the vector through the context pointer instead.
   EnumerateConfigCache([](const wchar_t *name, const wchar_t *value, void *context)
                        { static_cast<std::vector<std::wstring> *>(context)->push_back(name); },
                        &names);
   EXPECT_NE(std::find(names.begin(), names.end(), L"Client.Theme"), names.end());
}
} // namespace

// Translations of entity texts: the lookups with their fallbacks, the
// message form, and the stored set, replaced all or nothing, on a database
// made by the creation script.
#include "core-db-environment.h"

#include <ovcore-config-tools-localized-strings.h>

#include <ovcp.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// The default is the word "default", which no entry uses as its text, so a result tells whether an
// entry was found or the fallback was taken.
std::wstring Resolved(const LocalizedStringSet &set, const wchar_t *language)
{
   return set.resolve(L"name", language, L"default");
}

// The localized_strings table made to refuse the text "boom", as a full
// disk or a lost link would refuse a row halfway through a save.
void RefuseBoomTexts(bool refuse)
{
   // Dropping the table also discards its rows, so the switch has to come before the rows a test
   // relies on. The table made here is the one later tests work with, so its columns and key must
   // stay usable by the save and load functions.
   ExecuteSQL(L"DROP TABLE localized_strings");
   std::wstring check = refuse ? L",CHECK (value <> 'boom')" : L"";
   ExecuteSQL((L"CREATE TABLE localized_strings (entity_class varchar(63) not null,entity_id integer not null,"
               L"field_tag varchar(31) not null,language varchar(7) not null,value text null,PRIMARY KEY(entity_class,entity_id,field_tag,language)" + check + L")")
                  .c_str());
}
} // namespace

TEST(LocalizedStrings, ALanguageFallsBackToItsBaseLanguageAndThenToTheDefault)
{
   LocalizedStringSet set;
   set.set(L"name", L"pt-BR", L"nome (Brasil)");
   set.set(L"name", L"pt", L"nome");
   set.set(L"name", L"zh", L"名称");
   // An entry with an empty text is kept and counted but never chosen: "fr-CA" goes on to the
   // default instead of showing a blank name.
   set.set(L"name", L"fr", L"");
   // Seven characters is the width of the language column. The longer code "abcdefghij-k" is cut
   // to the same seven and so finds this entry.
   set.set(L"name", L"abcdefg", L"seven");
   set.set(L"description", L"de", L"Beschreibung");
   set.set(L"", L"de", L"no tag");
   set.set(L"name", L"", L"no language");
   // Underscore and hyphen count as the same separator. "pt-PT" has no entry and drops to "pt",
   // and "zh-Hant-TW" drops to "zh". "de" has a text only under the tag "description", which must
   // not leak into "name". An empty or null language goes straight to the default.
   struct Case
   {
      const wchar_t *language;
      const wchar_t *expected;
   } cases[] = {
       {L"pt_BR", L"nome (Brasil)"}, {L"pt-BR", L"nome (Brasil)"}, {L"pt-PT", L"nome"},     {L"pt", L"nome"},
       {L"zh-Hant-TW", L"名称"},     {L"de", L"default"},         {L"fr-CA", L"default"}, {L"abcdefghij-k", L"seven"},
       {L"", L"default"},            {nullptr, L"default"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(Resolved(set, c.language), c.expected) << (c.language != nullptr ? c.language : L"(null)");
   EXPECT_EQ(set.size(), 6u) << "an empty tag or language stores nothing";
}

TEST(LocalizedStrings, TheMessageFormCarriesEveryEntryAndACountOfNoneEmptiesTheSet)
{
   LocalizedStringSet sent;
   sent.set(L"name", L"pt_BR", L"nome");
   sent.set(L"command_name", L"de", L"Befehl");
   OVCPMessage msg;
   // Field 993 carries the number of entries and 0x68000000 is where the entries begin. Loading
   // has to be given the same two numbers.
   sent.fillMessage(&msg, 993, 0x68000000);
   EXPECT_EQ(msg.getFieldAsUInt32(993), 2u);

   LocalizedStringSet received;
   // Loading replaces the set and does not merge into it, so this entry has to be gone afterwards.
   received.set(L"stale", L"en", L"gone");
   received.loadFromMessage(msg, 993, 0x68000000);
   EXPECT_EQ(received.size(), 2u);
   EXPECT_STREQ(received.resolve(L"name", L"pt-BR", L"x"), L"nome");
   EXPECT_STREQ(received.resolve(L"command_name", L"de-AT", L"x"), L"Befehl");
   EXPECT_STREQ(received.resolve(L"stale", L"en", L"x"), L"x");

   OVCPMessage none;
   // A count of zero is still an order to clear: the two entries loaded above are removed, not
   // left as they were.
   none.setField(993, 0u);
   received.loadFromMessage(none, 993, 0x68000000);
   EXPECT_TRUE(received.isEmpty());
}

// Each test starts with an empty table and ends with one that has no check on it. TearDown runs
// even when an ASSERT leaves the test early, so the table that refuses "boom" never reaches the
// next test.
class LocalizedStringStoreTest : public testing::Test
{
 protected:
   void SetUp() override { ClearTables({L"localized_strings"}); }
   void TearDown() override { RefuseBoomTexts(false); }
};

TEST_F(LocalizedStringStoreTest, ASavedSetReadsBackPerEntityAndPerClass)
{
   LocalizedStringSet first;
   first.set(L"name", L"pt_BR", L"nome");
   // An empty text is stored as a row of its own, so the loaded set counts two entries.
   first.set(L"description", L"de", L"");
   ASSERT_TRUE(SaveLocalizedStrings(L"object_tool", 7, first));
   LocalizedStringSet other;
   other.set(L"name", L"de", L"Name");
   ASSERT_TRUE(SaveLocalizedStrings(L"object_tool", 8, other));
   // The same id under another class. The row must survive the removals at the end, which proves
   // that the class is part of every key used here.
   ASSERT_TRUE(SaveLocalizedStrings(L"graph", 7, other));

   LocalizedStringSet loaded;
   ASSERT_TRUE(LoadLocalizedStrings(L"object_tool", 7, &loaded));
   EXPECT_EQ(loaded.size(), 2u);
   EXPECT_STREQ(loaded.resolve(L"name", L"pt-BR", L"x"), L"nome");
   // The language was given as "pt_BR" and is stored with a hyphen, so both spellings lead to one
   // row.
   EXPECT_EQ(QueryValue(L"SELECT language FROM localized_strings WHERE entity_class='object_tool' AND entity_id=7 AND field_tag='name'"), L"pt-BR");

   std::map<uint32_t, LocalizedStringSet> sets;
   ASSERT_TRUE(LoadLocalizedStringsForClass(L"object_tool", &sets));
   // The size is asserted first because sets[8] would quietly create an empty set if the entity
   // were absent.
   ASSERT_EQ(sets.size(), 2u);
   EXPECT_STREQ(sets[8].resolve(L"name", L"de", L"x"), L"Name");

   // Saving an empty set removes the entity's rows just as an explicit delete does; entity 7 is
   // emptied the first way and entity 8 the second.
   ASSERT_TRUE(SaveLocalizedStrings(L"object_tool", 7, LocalizedStringSet()));
   ASSERT_TRUE(DeleteLocalizedStrings(L"object_tool", 8));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM localized_strings WHERE entity_class='object_tool'"), L"0");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM localized_strings WHERE entity_class='graph'"), L"1");
}

TEST_F(LocalizedStringStoreTest, ASaveFailingHalfwayKeepsTheSetStoredBefore)
{
   RefuseBoomTexts(true);
   LocalizedStringSet old;
   old.set(L"name", L"de", L"alt");
   ASSERT_TRUE(SaveLocalizedStrings(L"object_tool", 9, old));

   // One text the table accepts and one it refuses. A save that kept part of its work would leave
   // "command_name" behind or lose the old "name"; one entry that still reads "alt" rules out
   // both.
   LocalizedStringSet broken;
   broken.set(L"command_name", L"de", L"fine");
   broken.set(L"name", L"de", L"boom");
   EXPECT_FALSE(SaveLocalizedStrings(L"object_tool", 9, broken));
   LocalizedStringSet loaded;
   ASSERT_TRUE(LoadLocalizedStrings(L"object_tool", 9, &loaded));
   EXPECT_EQ(loaded.size(), 1u);
   EXPECT_STREQ(loaded.resolve(L"name", L"de", L"x"), L"alt");

   // Inside a caller's transaction the failure rolls the caller's work back too.
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   ASSERT_TRUE(DBBegin(hdb));
   ASSERT_TRUE(DBQuery(hdb, L"DELETE FROM localized_strings"));
   EXPECT_FALSE(SaveLocalizedStrings(hdb, L"object_tool", 9, broken));
   // The commit fails because the failed save has already ended the transaction. The DELETE above
   // was undone with it, so the old text can be read again through another connection.
   EXPECT_FALSE(DBCommit(hdb));
   DBConnectionPoolReleaseConnection(hdb);
   EXPECT_EQ(QueryValue(L"SELECT value FROM localized_strings WHERE entity_id=9"), L"alt");
}

// The server's script library on the real table: changes written and
// mirrored, loads after rows changed behind the server, names unique in any
// letter case, import by GUID with its log, export records, and the AI
// assistant's registrations across reloads and deletions.
#include "core-db-environment.h"
#include "log-capture.h"

#include <ovcore-ai-functions.h>
#include <ovcore-events-import.h>
#include <ovcore-events-script-import.h>
#include <ovcore-script-objects.h>

#include <ovconfig.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsl-library.h>
#include <ovuuid.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A GUID in text form takes 36 characters and a terminator, so 64 bytes are enough. The text is
// copied into the returned string before the local buffer goes away.
std::string NewGuid()
{
   char text[64];
   return uuid::generate().toStringA(text);
}

class ScriptLibraryTest : public testing::Test
{
 protected:
   // Clearing the table does not touch the library in memory; the load that follows does. Both
   // steps are needed in this order, or scripts of an earlier test would still be found by name.
   void SetUp() override
   {
      ClearTables({L"script_library"});
      LoadScripts();
   }

   void TearDown() override
   {
      ClearTables({L"script_library"});
      LoadScripts();
   }

   // Stores through the same call the server uses and checks its result code without ending the
   // test. The returned identifier has a use only when the expected code is RCC_SUCCESS; callers
   // that expect a refusal ignore it.
   static uint32_t store(const wchar_t *name, const char *source, uint32_t expectedRcc = RCC_SUCCESS)
   {
      ScriptUpdate update;
      EXPECT_EQ(UpdateScript(name, source, &update), expectedRcc) << Narrow(name);
      return update.id;
   }

   // Names are copied while the lock is held, because the script objects belong to the library and
   // may be replaced once it is released. The order is that of the library's own walk, and the
   // tests compare it.
   static std::vector<std::wstring> libraryNames()
   {
      std::vector<std::wstring> names;
      OVSL_Library *library = GetServerScriptLibrary();
      library->lock();
      library->forEach([&names](const OVSL_LibraryScript *script) { names.push_back(script->getName()); });
      library->unlock();
      return names;
   }

   // Asks the table, not the library, so a test can tell the two apart when they differ.
   static size_t rowCount() { return std::stoul(QueryValue(L"SELECT count(*) FROM script_library")); }

   static std::wstring guidOf(uint32_t id)
   {
      return QueryValue((L"SELECT guid FROM script_library WHERE script_id=" + std::to_wstring(id)).c_str());
   }

   // Every registered AI function with its script, checked against the
   // library: a script the library no longer holds is a dangling pointer.
   static std::vector<std::wstring> aiFunctionsHeldByTheLibrary(size_t *registered)
   {
      // The library stays locked during the whole walk so that no script is replaced between
      // reading a registration and looking for it. The out count covers every registration while
      // the list has only those still held, so a count above the list's size reveals stale ones.
      std::vector<std::wstring> names;
      *registered = 0;
      OVSL_Library *library = GetServerScriptLibrary();
      library->lock();
      ForEachAIFunctionScript(
          [&](const wchar_t *name, const OVSL_LibraryScript *script)
          {
             (*registered)++;
             bool held = false;
             // Scripts are matched by address and the registered pointer is not dereferenced, so
             // the check works even when that pointer is stale.
             library->forEach([&](const OVSL_LibraryScript *s) { held = held || (s == script); });
             if (held)
                names.push_back(name);
          });
      library->unlock();
      return names;
   }

   // A null argument leaves its key out of the record, which is how the tests build incomplete
   // records. The caller receives the one reference and passes it on to importJson.
   static json_t *record(const char *name, const char *guid, const char *code)
   {
      json_t *r = json_object();
      if (name != nullptr)
         json_object_set_new(r, "name", json_string(name));
      if (guid != nullptr)
         json_object_set_new(r, "guid", json_string(guid));
      if (code != nullptr)
         json_object_set_new(r, "code", json_string(code));
      return r;
   }

   // Consumes the record: its reference is dropped here, so a record serves for one import. The
   // log text is copied out before the context is destroyed, and an import that logs nothing gives
   // an empty string.
   static std::wstring importJson(json_t *r, bool replace)
   {
      ImportContext context;
      ImportScript(r, replace, &context);
      json_decref(r);
      return context.getLog().cstr();
   }
};

TEST_F(ScriptLibraryTest, UpdateCreatesThenModifiesByNameAndKeepsIdentity)
{
   ScriptUpdate created;
   ASSERT_EQ(UpdateScript(L"Lib::Sum", "return 1 + 1;", &created), RCC_SUCCESS);
   EXPECT_TRUE(created.created);
   // A null old source marks a new script, as opposed to the earlier text that the second update
   // returns.
   EXPECT_TRUE(created.oldSource.isNull());
   std::wstring guid = guidOf(created.id);
   EXPECT_FALSE(uuid::parse(guid.c_str()).isNull());

   ScriptUpdate modified;
   ASSERT_EQ(UpdateScript(L"Lib::Sum", "return 3;", &modified), RCC_SUCCESS);
   EXPECT_FALSE(modified.created);
   EXPECT_EQ(modified.id, created.id);
   EXPECT_STREQ(modified.oldSource.cstr(), L"return 1 + 1;");
   EXPECT_EQ(guidOf(created.id), guid) << "the GUID stays with the script";
   EXPECT_EQ(QueryValue(L"SELECT script_code FROM script_library WHERE script_name='Lib::Sum'"), L"return 3;");
   EXPECT_EQ(rowCount(), 1u);

   OVSL_Library *library = GetServerScriptLibrary();
   // The pointer from findScript is used under the lock, since an update could replace the script
   // object behind it.
   library->lock();
   const OVSL_LibraryScript *script = library->findScript(created.id);
   ASSERT_NE(script, nullptr);
   EXPECT_STREQ(script->getSourceCode(), L"return 3;");
   library->unlock();

   uint32_t other = store(L"Lib::Other", "return 0;");
   EXPECT_NE(other, created.id);
   EXPECT_NE(guidOf(other), guid);
}

TEST_F(ScriptLibraryTest, RefusalsAndFailuresLeaveTableAndLibraryAlone)
{
   // The space makes the name invalid. In the next line both the identifier and the name are bad,
   // so the code that comes back shows which check runs first.
   store(L"bad name", "return 1;", RCC_INVALID_SCRIPT_NAME);
   EXPECT_EQ(RenameScript(424242, L"not valid either"), RCC_INVALID_SCRIPT_ID) << "the identifier is checked first";
   EXPECT_EQ(DeleteScript(424242), RCC_INVALID_SCRIPT_ID);
   uint32_t id = store(L"Lib::Kept", "return 1;");
   // Here the identifier exists, so the refusal can come from the name alone, which starts with a
   // digit.
   EXPECT_EQ(RenameScript(id, L"1st"), RCC_INVALID_SCRIPT_NAME);

   // The table gone from under the server: every change fails as a
   // database failure and the library keeps the script as it was.
   ExecuteSQL(L"ALTER TABLE script_library RENAME TO script_library_away");
   store(L"Lib::Kept", "return 2;", RCC_DB_FAILURE);
   EXPECT_EQ(RenameScript(id, L"Lib::Moved"), RCC_DB_FAILURE);
   EXPECT_EQ(DeleteScript(id), RCC_DB_FAILURE);
   // This load cannot read its table. It must leave the library as it was instead of emptying it,
   // which the name list at the end confirms.
   LoadScripts();
   // The import runs while the table is away, but its log is examined after the table is back. The
   // checks in between do not end the test, so the table is restored for TearDown even when one of
   // them fails.
   std::wstring log = importJson(record("Lib::Imported", nullptr, "return 1;"), true);
   ExecuteSQL(L"ALTER TABLE script_library_away RENAME TO script_library");
   EXPECT_NE(log.find(L"[ERROR] Cannot store script \"Lib::Imported\" in the database"), std::wstring::npos) << Narrow(log.c_str());
   EXPECT_EQ(libraryNames(), std::vector<std::wstring>{L"Lib::Kept"}) << "a failed load keeps the library";
   EXPECT_EQ(ResolveScriptName(L"Lib::Kept"), id);
}

TEST_F(ScriptLibraryTest, NamesAreUniqueInAnyLetterCase)
{
   uint32_t alpha = store(L"Lib::Alpha", "return 1;");
   // A name that differs only in case is neither a new script nor an update of the existing one:
   // it is refused, so the first script's source stays "return 1;".
   store(L"LIB::alpha", "return 2;", RCC_INVALID_SCRIPT_NAME);
   uint32_t beta = store(L"Lib::Beta", "return 3;");
   EXPECT_EQ(RenameScript(beta, L"lib::ALPHA"), RCC_INVALID_SCRIPT_NAME);
   // The uniqueness check must leave out the script being renamed, or this rename would collide
   // with itself.
   EXPECT_EQ(RenameScript(alpha, L"LIB::ALPHA"), RCC_SUCCESS) << "a script may change the case of its own name";
   EXPECT_EQ(ResolveScriptName(L"LIB::ALPHA"), alpha);

   // The fresh GUID makes this a different script, so replace = true does not allow it to
   // overwrite the holder of the name. The checks below expect still two rows and the first source
   // unchanged.
   std::wstring log = importJson(record("lib::Alpha", NewGuid().c_str(), "return 4;"), true);
   EXPECT_NE(log.find(L"[ERROR] Script name \"lib::Alpha\" is already used by another script"), std::wstring::npos) << Narrow(log.c_str());
   EXPECT_EQ(rowCount(), 2u);
   EXPECT_EQ(QueryValue((L"SELECT script_code FROM script_library WHERE script_id=" + std::to_wstring(alpha)).c_str()), L"return 1;");
}

TEST_F(ScriptLibraryTest, ConcurrentCreatorsOfOneNameMakeOneScript)
{
   std::vector<std::thread> threads;
   // Even threads use one spelling and odd ones the other. Whichever creates the script first,
   // threads with the same spelling may succeed as updates and the rest are refused, so the number
   // of successes varies and just a minimum of one is checked.
   std::atomic<int> succeeded{0};
   for (int i = 0; i < 6; i++)
      threads.emplace_back(
          [&succeeded, i]
          {
             ScriptUpdate update;
             std::wstring name = (i % 2 == 0) ? L"Lib::Race" : L"LIB::RACE";
             if (UpdateScript(name.c_str(), "return 1;", &update) == RCC_SUCCESS)
                succeeded++;
          });
   for (std::thread &t : threads)
      t.join();
   EXPECT_EQ(rowCount(), 1u);
   EXPECT_GE(succeeded.load(), 1);
   EXPECT_EQ(libraryNames().size(), 1u);
}

TEST_F(ScriptLibraryTest, LoadFollowsRowsChangedBehindTheServer)
{
   uint32_t gone = store(L"Lib::Gone", "return 1;");
   store(L"Lib::Stays", "return 2;");
   // Both statements go straight to the table, so the library does not learn of them until it is
   // loaded.
   ExecuteSQL((L"DELETE FROM script_library WHERE script_id=" + std::to_wstring(gone)).c_str());
   ExecuteSQL((L"INSERT INTO script_library (script_id,guid,script_name,script_code) VALUES (77001,'" +
               std::wstring(uuid::generate().toString().cstr()) + L"','Lib::Added','return 3;')")
                  .c_str());
   EXPECT_TRUE(IsValidScriptId(gone)) << "until the next load";

   LoadScripts();
   // One load has to do three things: drop the script whose row is gone, keep the untouched one
   // and add the new row.
   EXPECT_EQ(libraryNames(), (std::vector<std::wstring>{L"Lib::Stays", L"Lib::Added"}));
   EXPECT_FALSE(IsValidScriptId(gone));
   EXPECT_EQ(DeleteScript(gone), RCC_INVALID_SCRIPT_ID);
}

TEST_F(ScriptLibraryTest, BrokenScriptIsStoredWithoutProgramAndValidationReportsIt)
{
   // Capturing starts before the store because the compile warning is written during it.
   LogCapture log(7);
   // The source does not compile, yet the store succeeds: a script with errors still gets a row
   // and an identifier, so its text can be edited later.
   uint32_t id = store(L"Lib::Broken", "return (;");
   EXPECT_TRUE(IsValidScriptId(id));
   EXPECT_EQ(log.messagesStartingWith(L"W [scripts] Error compiling library script Lib::Broken [" + std::to_wstring(id) + L"]").size(), 1u)
       << log.dump();
   // Validation reports the script through the script error line, with its own name as the
   // context.
   ValidateScripts();
   EXPECT_EQ(log.count(L"context=ValidateScripts name=Lib::Broken"), 1u) << log.dump();
}

TEST_F(ScriptLibraryTest, ImportFindsScriptsByGuid)
{
   std::string guid = NewGuid();
   std::wstring log = importJson(record("Imp::One", guid.c_str(), "return 1;"), false);
   EXPECT_NE(log.find(L"[INFO] Script \"Imp::One\" successfully imported"), std::wstring::npos) << Narrow(log.c_str());
   uint32_t id = ResolveScriptName(L"Imp::One");
   ASSERT_NE(id, 0u);
   EXPECT_TRUE(IsValidScriptId(id));

   // The GUID is known and replacing is off, so the import changes nothing and logs nothing. The
   // next check shows that the new name was not taken over either.
   EXPECT_EQ(importJson(record("Imp::Renamed", guid.c_str(), "return 2;"), false), L"") << "kept silently without replacing";
   EXPECT_EQ(ResolveScriptName(L"Imp::Renamed"), 0u);

   // The same record with replacing on renames the existing script: its identifier stays and no
   // row is added.
   importJson(record("Imp::Renamed", guid.c_str(), "return 2;"), true);
   EXPECT_EQ(ResolveScriptName(L"Imp::Renamed"), id) << "the GUID, not the name, finds the script";
   EXPECT_EQ(rowCount(), 1u);

   // Without a GUID there is nothing to match by, so the import makes one, says so in its log and
   // adds a second row.
   log = importJson(record("Imp::New", nullptr, "return 3;"), false);
   EXPECT_NE(log.find(L"[INFO] GUID script \"Imp::New\" not found in configuration file, generated new GUID "), std::wstring::npos);
   EXPECT_EQ(rowCount(), 2u);

   // The records are created with the array, and importJson releases each as the loop reaches it.
   struct Case
   {
      json_t *record;
      const wchar_t *error;
   } refused[] = {
      {record(nullptr, nullptr, "return 1;"), L"[ERROR] Script name missing"},
      {record("Imp::NoCode", nullptr, nullptr), L"[ERROR] Missing source code for script \"Imp::NoCode\""},
      {record("not a name", nullptr, "return 1;"), L"[ERROR] Script name \"not a name\" is invalid"},
   };
   for (const Case &c : refused)
   {
      // Replacing is on, so the refusals come from the records themselves and not from a script
      // that is already there. The row count after the loop proves that none was stored in part.
      log = importJson(c.record, true);
      EXPECT_NE(log.find(c.error), std::wstring::npos) << Narrow(log.c_str());
   }
   EXPECT_EQ(rowCount(), 2u);
}

TEST_F(ScriptLibraryTest, ImportOfTheConfigurationFormConvertsOldSyntax)
{
   ConfigEntry entry(L"script", nullptr, L"test", 0);
   entry.createEntry(L"name")->setValue(L"Imp::Old");
   // The old source joins strings with a single dot. The stored row must hold the converted text,
   // "a" .. "b", not the text that was imported.
   entry.createEntry(L"code")->setValue(L"return \"a\" . \"b\";");
   ImportContext context;
   ImportScript(&entry, false, &context, false);
   EXPECT_EQ(QueryValue(L"SELECT script_code FROM script_library WHERE script_name='Imp::Old'"), L"return \"a\" .. \"b\";");
}

TEST_F(ScriptLibraryTest, ExportRecordsComeFromTheRow)
{
   uint32_t id = store(L"Exp::Full", "return 1;");
   std::wstring guid = guidOf(id);
   json_t *full = CreateScriptExportRecord(id);
   ASSERT_NE(full, nullptr);
   // Keeping the insertion order makes the comparison cover the order of the keys, and the compact
   // form removes the spaces that the expected text lacks. The caller frees the returned text.
   char *text = json_dumps(full, JSON_PRESERVE_ORDER | JSON_COMPACT);
   EXPECT_EQ(std::string(text), "{\"id\":" + std::to_string(id) + ",\"guid\":\"" + Narrow(guid.c_str()) +
                                    "\",\"name\":\"Exp::Full\",\"code\":\"return 1;\"}");
   free(text);
   json_decref(full);

   // This row has no script_code and is not loaded into the library, so a record for it must be
   // built from the table.
   ExecuteSQL((L"INSERT INTO script_library (script_id,guid,script_name) VALUES (77002,'" + std::wstring(uuid::generate().toString().cstr()) +
               L"','Exp::Empty')")
                  .c_str());
   json_t *empty = CreateScriptExportRecord(77002);
   ASSERT_NE(empty, nullptr);
   // The key must be present with a JSON null. A missing key would fail here, since
   // json_object_get then returns a null pointer, which json_is_null does not accept.
   EXPECT_TRUE(json_is_null(json_object_get(empty, "code")));
   json_decref(empty);
   EXPECT_EQ(CreateScriptExportRecord(424242), nullptr);
}

TEST_F(ScriptLibraryTest, AIRegistrationsFollowTheLibraryThroughReloadsAndDeletion)
{
   // The tests use "Yes" and "true" as values that register a script with the assistant, and "no"
   // as one that does not.
   const char *tool = "@meta(ai_tool = \"Yes\")\nreturn 1;";
   uint32_t first = store(L"AI::First", tool);
   store(L"AI::Second", tool);
   store(L"AI::Plain", "@meta(ai_tool = \"no\")\nreturn 1;");
   size_t registered = 0;
   EXPECT_EQ(aiFunctionsHeldByTheLibrary(&registered), (std::vector<std::wstring>{L"AI::First", L"AI::Second"}));
   EXPECT_EQ(registered, 2u);

   // The update and the load may each put a new script object in place of the old one. The names
   // would look right even if the old registration stayed, so the count of 2 is the real check.
   store(L"AI::First", "@meta(ai_tool = \"true\")\nreturn 2;");
   LoadScripts();
   EXPECT_EQ(aiFunctionsHeldByTheLibrary(&registered), (std::vector<std::wstring>{L"AI::First", L"AI::Second"}));
   EXPECT_EQ(registered, 2u) << "no registration of a replaced script stays behind";

   ExecuteSQL(L"DELETE FROM script_library WHERE script_name='AI::Second'");
   LoadScripts();
   EXPECT_EQ(aiFunctionsHeldByTheLibrary(&registered), std::vector<std::wstring>{L"AI::First"});
   EXPECT_EQ(registered, 1u) << "a script deleted behind the server leaves the assistant with the load";

   // The new source has no metadata, so the update itself must withdraw the registration, with no
   // load in between.
   store(L"AI::First", "return 3;");
   EXPECT_EQ(aiFunctionsHeldByTheLibrary(&registered), std::vector<std::wstring>{});
   // Registered once more so that the deletion has a registration to remove.
   store(L"AI::First", tool);
   EXPECT_EQ(DeleteScript(first), RCC_SUCCESS);
   EXPECT_EQ(aiFunctionsHeldByTheLibrary(&registered), std::vector<std::wstring>{});
   EXPECT_EQ(registered, 0u);
}

// The old source is read on the connection the update holds, so an update
// needs one free connection only.
TEST_F(ScriptLibraryTest, UpdateOfAnExistingScriptNeedsOneConnection)
{
   store(L"Lib::Pooled", "return 1;");
   std::vector<db_handle_t *> held;
   // Takes connections until the pool gives none, so that nothing is left for the server code to
   // use.
   for (db_handle_t *hdb = DBConnectionPoolAcquireConnectionWithin(0); hdb != nullptr; hdb = DBConnectionPoolAcquireConnectionWithin(0))
      held.push_back(hdb);
   ASSERT_FALSE(held.empty());
   // Gives exactly one back. An update that asked for a second connection while holding this one
   // could not get it, as the test holds the rest.
   DBConnectionPoolReleaseConnection(held.back());
   held.pop_back();
   ScriptUpdate update;
   EXPECT_EQ(UpdateScript(L"Lib::Pooled", "return 2;", &update), RCC_SUCCESS);
   EXPECT_STREQ(update.oldSource.cstr(), L"return 1;");
   // The others must go back before TearDown, which needs the database to clear the table and load
   // the scripts.
   for (db_handle_t *hdb : held)
      DBConnectionPoolReleaseConnection(hdb);
}
} // namespace

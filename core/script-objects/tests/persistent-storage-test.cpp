// The persistent storage on the real table: what the syncer's pass and a
// restart keep, the pending changes of each save, long keys, the storage
// operations of scripts, and a save with a key that cannot be written.
// Runs on SQLite and on the PostgreSQL test server.
#include "core-db-environment.h"
#include "log-capture.h"
#include "wait-until.h"

#include <ovcore-objects.h>
#include <ovcore-script-objects.h>

#include <ovdb.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>
#include <ovthread.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// Works on the storage in memory and on its table. Both outlive a single test, so both are emptied
// before and after each one.
class PersistentStorageTest : public testing::Test
{
 protected:
   // The memory goes first, then the table, so no entry of an earlier test is left in either
   // place.
   void SetUp() override
   {
      ShutdownPersistentStorage();
      ClearTables({L"persistent_storage"});
   }
   void TearDown() override
   {
      // PostgreSQL names the table when it drops a trigger, SQLite takes the name of the trigger
      // alone. IF EXISTS is needed because just one test creates it. The trigger must go, or later
      // tests could not store that key.
      ExecuteSQL((CurrentBackend() == Backend::PostgreSQL) ? L"DROP TRIGGER IF EXISTS refuse_bad_key ON persistent_storage"
                                                            : L"DROP TRIGGER IF EXISTS refuse_bad_key");
      ShutdownPersistentStorage();
      ClearTables({L"persistent_storage"});
   }

   // One save cycle on a pooled connection, called directly, so a test can count its cycles.
   static void save()
   {
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      SavePersistentStorage(hdb, -1);
      DBConnectionPoolReleaseConnection(hdb);
   }
   // What a restarted server reads.
   static void restart()
   {
      ShutdownPersistentStorage();
      InitPersistentStorage();
   }
   static std::wstring value(const wchar_t *key)
   {
      String v = GetPersistentStorageValue(key);
      return v.isEmpty() ? L"<none>" : v.cstr();
   }
   static std::wstring rows() { return QueryValue(L"SELECT count(*) FROM persistent_storage"); }
   // The key is put into the statement as a literal, so it must not contain a quote.
   static std::wstring storedValue(const std::wstring &key)
   {
      return QueryValue((L"SELECT value FROM persistent_storage WHERE entry_key='" + key + L"'").c_str());
   }

   // Inserts and updates of the key fail, as a key the database refuses would.
   static void refuseKey(const wchar_t *key)
   {
      std::wstring k(key);
      if (CurrentBackend() == Backend::PostgreSQL)
      {
         // A PostgreSQL trigger needs a function of its own. It raises an error for the one key
         // and returns NEW for other rows, which lets them pass.
         ExecuteSQL((L"CREATE OR REPLACE FUNCTION refuse_bad_key() RETURNS trigger AS $$ BEGIN IF NEW.entry_key = '" + k +
                     L"' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END; $$ LANGUAGE plpgsql")
                        .c_str());
         ExecuteSQL(L"CREATE TRIGGER refuse_bad_key BEFORE INSERT OR UPDATE ON persistent_storage FOR EACH ROW EXECUTE FUNCTION "
                    L"refuse_bad_key()");
      }
      else
      {
         // SQLite takes the body inside the trigger. RAISE(ABORT) makes the inserting statement
         // fail with an error.
         ExecuteSQL((L"CREATE TRIGGER refuse_bad_key BEFORE INSERT ON persistent_storage WHEN NEW.entry_key = '" + k +
                     L"' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                        .c_str());
      }
   }
};
} // namespace

TEST_F(PersistentStorageTest, TheSyncersPassAndARestartKeepEveryChange)
{
   SetPersistentStorageValue(L"kept", L"one");
   SetPersistentStorageValue(L"empty", nullptr);
   SetPersistentStorageValue(L"gone", L"x");
   // Gives the second round rows to work on, so that it has to update and delete in the table and
   // not merely insert.
   save();
   EXPECT_EQ(rows(), L"3");

   std::wstring longKey(200, L'k');
   SetPersistentStorageValue(longKey.c_str(), L"long");
   SetPersistentStorageValue(L"kept", L"two");
   EXPECT_TRUE(DeletePersistentStorageValue(L"gone"));
   EXPECT_FALSE(DeletePersistentStorageValue(L"never-set"));
   // Set, deleted and set again between two saves: only the last state, "2", may reach the table.
   SetPersistentStorageValue(L"again", L"1");
   EXPECT_TRUE(DeletePersistentStorageValue(L"again"));
   SetPersistentStorageValue(L"again", L"2");

   SetServerFlag(AF_SERVER_INITIALIZED);
   THREAD syncer = StartObjectSyncer();
   WakeupSyncerThread();
   // Of the 3 rows "gone" leaves, while the long key and "again" arrive: 3 - 1 + 2 = 4.
   bool saved = WaitUntil([] { return rows() == L"4"; }, 30000);
   SetServerFlag(AF_SHUTDOWN);
   // The second wake-up lets the syncer notice the shutdown flag. The flag stays set until the
   // thread has been joined.
   WakeupSyncerThread();
   ThreadJoin(syncer);
   ClearServerFlag(AF_SHUTDOWN);
   ClearServerFlag(AF_SERVER_INITIALIZED);
   // Checked only now, because a failed ASSERT leaves the test at once and would otherwise leave
   // the thread running and the flags set.
   ASSERT_TRUE(saved) << "rows: " << Narrow(rows().c_str());

   restart();
   EXPECT_EQ(value(L"kept"), L"two");
   EXPECT_EQ(storedValue(L"empty"), L"");
   EXPECT_EQ(value(L"gone"), L"<none>");
   EXPECT_EQ(value(L"again"), L"2");
   EXPECT_EQ(value(longKey.c_str()), L"long") << "read with all 200 characters";
   // The table holds the first 127 characters of the key, and both the full key and this shortened
   // one find the entry.
   EXPECT_EQ(value(longKey.substr(0, 127).c_str()), L"long");
   EXPECT_EQ(storedValue(longKey.substr(0, 127)), L"long");
}

TEST_F(PersistentStorageTest, ScriptsStoreTextAndDeleteWithNull)
{
   OVSL_VM vm(nullptr, GetServerPersistentStorage());
   SetPersistentStorageValue(L"doomed", L"x");
   OVSL_Value *number = vm.createValue(static_cast<int32_t>(42));
   // The test still owns the value after the write and releases it itself.
   GetServerPersistentStorage()->write(L"number", number);
   vm.releaseValue(number);
   OVSL_Value *null = vm.createValue();
   // Writing a null value removes the key, which the read after the restart confirms.
   GetServerPersistentStorage()->write(L"doomed", null);
   vm.releaseValue(null);
   save();
   restart();
   OVSL_Value *read = GetServerPersistentStorage()->read(L"number", &vm);
   // The number went in as an integer and is compared as text after the restart.
   EXPECT_STREQ(read->getValueAsCString(), L"42");
   vm.releaseValue(read);
   read = GetServerPersistentStorage()->read(L"doomed", &vm);
   EXPECT_TRUE(read->isNull());
   vm.releaseValue(read);
}

TEST_F(PersistentStorageTest, AKeyThatFailsThreeSavesInARowIsDroppedAndTheRestIsSaved)
{
   refuseKey(L"bad");
   // Many good entries around a single bad one: a save that failed halfway would leave some of
   // them in the table.
   for (int i = 0; i < 10000; i++)
      SetPersistentStorageValue((L"key" + std::to_wstring(i)).c_str(), L"v");
   SetPersistentStorageValue(L"bad", L"refused");

   LogCapture log;
   save();
   save();
   EXPECT_EQ(rows(), L"0") << "a failed save writes nothing";
   // Changed between two failed saves, so the entry kept for the next try must take the new value
   // and not the one first queued.
   SetPersistentStorageValue(L"key7", L"newest");
   save();
   EXPECT_EQ(rows(), L"0");
   EXPECT_EQ(log.count(L"Persistent storage entry \"bad\" could not be saved in 3 save cycles in a row"), 1u) << log.dump();

   // The third failure dropped "bad" from the pending changes, so this fourth save goes through
   // with the 10000 others.
   save();
   EXPECT_EQ(rows(), L"10000");
   EXPECT_EQ(storedValue(L"key7"), L"newest");
   EXPECT_EQ(value(L"bad"), L"refused") << "readers still see the value";
   // The shorter text matches the message for other keys too, so it also shows that the fourth
   // save reported nothing new.
   EXPECT_EQ(log.count(L"could not be saved"), 1u);
}

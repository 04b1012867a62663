// The common part of an object written and read back on SQLite and on the
// PostgreSQL test server: every member, the parts the change bits select,
// the repair of a missing row, deletion of every row, and the standby's
// detach and reload.
#include "core-db-environment.h"
#include "log-capture.h"
#include "persist-test-object.h"

#include <ovcore-kernel-ha-journal.h>
#include <ovcore-objects-module-data.h>

#include <gtest/gtest.h>

namespace
{
// Runs the setters in the order of the table and marks everything afterwards, because most setters
// assign fields directly and set no change bits. The guid and the map image are generated anew, so
// two objects filled with the same id still differ in these two members.
std::shared_ptr<StoredObject> FullyFilledObject(uint32_t id)
{
   auto object = std::make_shared<StoredObject>(id, L"full");
   for (const StoredObject::Member &member : StoredObject::Members())
      member.set(*object);
   object->markModified(CHANGE_ALL);
   return object;
}

// The target starts with an empty name, and whatever it holds beyond the defaults has come from
// the database. The access list is read only if the common properties loaded, and both must
// succeed for success to be true. The object is returned in either case, so a caller that cares
// has to look at the flag.
std::shared_ptr<StoredObject> Load(uint32_t id, bool ignoreEmptyResults = false, bool *success = nullptr)
{
   auto object = std::make_shared<StoredObject>(id, L"");
   PooledConnection hdb;
   StatementCache cache;
   bool loaded = object->loadCommonProperties(hdb, cache.slots, ignoreEmptyResults) && object->loadACLFromDB(hdb, cache.slots);
   if (success != nullptr)
      *success = loaded;
   return object;
}

// Compares the text form of each member, and the member's name in the failure message tells which
// one was lost. A field is covered only if it has an entry in StoredObject::Members().
void ExpectSameMembers(const StoredObject &expected, const StoredObject &actual)
{
   for (const StoredObject::Member &member : StoredObject::Members())
      EXPECT_EQ(member.text(expected), member.text(actual)) << member.name;
}
} // namespace

TEST(PersistNetObj, EveryMemberOfTheCommonPartRoundTrips)
{
   auto original = FullyFilledObject(1001);
   ASSERT_TRUE(SaveInTransaction(*original));
   // Starts as the opposite of the expected result, so the assertion can pass only if Load() has
   // written to it.
   bool loaded = false;
   auto copy = Load(1001, false, &loaded);
   ASSERT_TRUE(loaded);
   ExpectSameMembers(*original, *copy);
}

TEST(PersistNetObj, ASecondSaveUpdatesTheRowsInPlace)
{
   auto object = FullyFilledObject(1002);
   ASSERT_TRUE(SaveInTransaction(*object));
   // One change for each kind of storage: a column of the main row, a custom attribute and an
   // access right. User 1 is already in the access list, so its entry changes and the list stays
   // at two.
   object->setStatus(STATUS_NORMAL);
   object->setCustomAttribute(L"site", SharedString(L"south"), 0, StateChange::IGNORE);
   object->setAccess(1, 0x3);
   object->markModified(CHANGE_ALL);
   ASSERT_TRUE(SaveInTransaction(*object));

   // One properties row and two access rows after two saves show that the second save replaced or
   // updated rows and did not add to them.
   EXPECT_EQ(CountRows(L"object_properties", L"object_id", 1002), 1);
   EXPECT_EQ(CountRows(L"acl", L"object_id", 1002), 2);
   ExpectSameMembers(*object, *Load(1002));
}

// Each number becomes two hexadecimal digits, joined without a separator: the thresholds 80, 60,
// 40 and 20 are 50, 3C, 28 and 14, which gives "503C2814".
TEST(PersistNetObj, StatusValuesAreStoredAsHexadecimalPairsAndMissingPairsTakeDefaults)
{
   auto object = std::make_shared<StoredObject>(1003, L"status");
   const int32_t translation[4] = {1, 2, 3, 4}, thresholds[4] = {80, 60, 40, 20};
   object->setStatusBytes(translation, thresholds);
   object->markModified(CHANGE_PROPERTIES);
   ASSERT_TRUE(SaveInTransaction(*object));
   EXPECT_EQ(QueryValue(L"SELECT status_translation FROM object_properties WHERE object_id=1003"), L"01020304");
   EXPECT_EQ(QueryValue(L"SELECT status_thresholds FROM object_properties WHERE object_id=1003"), L"503C2814");

   // Strings shorter than eight digits are written by hand. '0403' gives 4 and 3 and leaves the
   // last two at their default of 1, and '0A' gives 10 and leaves three thresholds at their
   // default of 50.
   ExecuteSQL(L"UPDATE object_properties SET status_translation='0403',status_thresholds='0A' WHERE object_id=1003");
   auto loaded = Load(1003);
   EXPECT_EQ(loaded->statusTranslation(), std::vector<int32_t>({4, 3, 1, 1}));
   EXPECT_EQ(loaded->statusThresholds(), std::vector<int32_t>({10, 50, 50, 50}));
}

TEST(PersistNetObj, AnAIHintIsStoredCutTo2000Characters)
{
   auto object = std::make_shared<StoredObject>(1004, L"hint");
   // 100 characters over the limit. The object is saved without error and the first 2000
   // characters come back.
   std::wstring hint(2100, L'h');
   object->setAiHint(hint.c_str());
   object->markModified(CHANGE_PROPERTIES);
   ASSERT_TRUE(SaveInTransaction(*object));
   EXPECT_EQ(std::wstring(Load(1004)->aiHint()), hint.substr(0, 2000));
}

TEST(PersistNetObj, OnlyThePartsWhoseBitsAreSetAreRewrittenButTrustedObjectsAlwaysAre)
{
   auto object = FullyFilledObject(1005);
   ASSERT_TRUE(SaveInTransaction(*object));
   // Both rows are added behind the object's back, so whether they survive the next save tells
   // which tables that save rewrote.
   ExecuteSQL(L"INSERT INTO object_urls (object_id,url_id,url,description) VALUES (1005,9,'stale','')");
   ExecuteSQL(L"INSERT INTO trusted_objects (object_id,trusted_object_id) VALUES (1005,99)");

   // Removes the bits left from the full fill, so that the second save sees the properties bit
   // alone.
   object->clearModified();
   object->markModified(CHANGE_PROPERTIES);
   ASSERT_TRUE(SaveInTransaction(*object));
   // The two URLs of the object and the stale one make three, as the URL part was not marked. The
   // trusted objects were rewritten from memory, so 99 is gone and 31 and 32 remain.
   EXPECT_EQ(CountRows(L"object_urls", L"object_id", 1005), 3);
   EXPECT_EQ(CountRows(L"trusted_objects", L"object_id", 1005), 2);
}

// The child sees the parent's value through the link, but that value belongs to the parent's rows.
// The child gets a row of its own only when it is given a value of its own.
TEST(PersistNetObj, InheritedAttributesAreStoredWithTheObjectOnlyOnceRedefined)
{
   auto parent = std::make_shared<StoredObject>(1006, L"parent");
   auto child = std::make_shared<StoredObject>(1007, L"child");
   ASSERT_TRUE(NetObj::linkObjects(parent, child));
   parent->setCustomAttribute(L"owner", SharedString(L"ops"), 0, StateChange::SET);
   child->markModified(CHANGE_CUSTOM_ATTRIBUTES);
   ASSERT_TRUE(SaveInTransaction(*child));
   EXPECT_EQ(CountRows(L"object_custom_attributes", L"object_id", 1007), 0);

   child->setCustomAttribute(L"owner", SharedString(L"network"), 0, StateChange::IGNORE);
   ASSERT_TRUE(SaveInTransaction(*child));
   EXPECT_EQ(QueryValue(L"SELECT attr_value FROM object_custom_attributes WHERE object_id=1007 AND attr_name='owner'"), L"network");
}

// The list is present but has no entries, which is a different state from a null pointer. The
// three rows of the first save must go and nothing may take their place.
TEST(PersistNetObj, AnEmptyPortStopListThatExistsWritesNoRows)
{
   auto object = FullyFilledObject(1008);
   ASSERT_TRUE(SaveInTransaction(*object));
   object->makeEmptyPortStopList();
   object->markModified(CHANGE_PORT_STOP_LIST);
   ASSERT_TRUE(SaveInTransaction(*object));
   EXPECT_EQ(CountRows(L"port_stop_list", L"object_id", 1008), 0);
}

// No row is ever saved for id 1009. The strict load has to fail with exactly one logged error,
// while the repairing load succeeds with default values and marks the properties as changed so
// that a save can write the row.
TEST(PersistNetObj, AMissingPropertiesRowFailsTheLoadUnlessItIsToBeRepaired)
{
   LogCapture log;
   bool loaded = true;
   Load(1009, false, &loaded);
   EXPECT_FALSE(loaded);
   EXPECT_EQ(log.messagesStartingWith(L"E [obj.init] NetObj::loadCommonProperties() failed for Generic object").size(), 1u) << log.dump();

   // Taken before the load, so the modification time set by the repair cannot be earlier than
   // this.
   time_t before = time(nullptr);
   auto repaired = Load(1009, true, &loaded);
   EXPECT_TRUE(loaded);
   EXPECT_EQ(repaired->getModified(), CHANGE_PROPERTIES);
   EXPECT_GE(repaired->lastModified(), before);
   // Freshly built with the same id and name to serve as the reference. Two members are left out
   // of the comparison: the modification time, which the repair sets to the current time, and the
   // guid.
   StoredObject defaults(1009, L"");
   for (const StoredObject::Member &member : StoredObject::Members())
   {
      if (std::string(member.name) != "guid" && std::string(member.name) != "last modified")
      {
         EXPECT_EQ(member.text(defaults), member.text(*repaired)) << member.name;
      }
   }
}

namespace
{
// Counts how often the runtime save reaches the module data. It reports success each time, so it
// never causes saveRuntimeData() to fail.
class CountingModuleData : public ModuleData
{
 public:
   explicit CountingModuleData(int *runtimeSaves) : m_runtimeSaves(runtimeSaves) {}
   bool saveRuntimeData(db_handle_t *, uint32_t) override
   {
      (*m_runtimeSaves)++;
      return true;
   }

 private:
   // Belongs to the test, not to this object, and has to stay valid for as long as runtime saves
   // are made.
   int *m_runtimeSaves;
};
} // namespace

TEST(PersistNetObj, RuntimeDataWritesStatusAndStateOnlyWhenTheyChanged)
{
   auto object = FullyFilledObject(1010);
   ASSERT_TRUE(SaveInTransaction(*object));
   int moduleSaves = 0;
   object->setModuleData(L"TEST", new CountingModuleData(&moduleSaves));
   // Makes the stored status differ from the one in memory. If the next runtime save wrote the
   // status, the row would show the major status again and not 0.
   ExecuteSQL(L"UPDATE object_properties SET status=0 WHERE object_id=1010");

   PooledConnection hdb;
   ASSERT_TRUE(object->saveRuntimeData(hdb));
   EXPECT_EQ(QueryValue(L"SELECT status FROM object_properties WHERE object_id=1010"), L"0") << "unchanged status is not written";

   // Now the status differs from the one last saved, so the row has to be written.
   object->setStatus(STATUS_CRITICAL);
   ASSERT_TRUE(object->saveRuntimeData(hdb));
   EXPECT_EQ(QueryValue(L"SELECT status FROM object_properties WHERE object_id=1010"), L"4");
   // Both calls count, including the one that had no status to write: the module data is saved
   // whether or not the status changed.
   EXPECT_EQ(moduleSaves, 2);
}

TEST(PersistNetObj, DeletionRemovesEveryRowOfTheObjectAndItsLocationHistory)
{
   auto object = FullyFilledObject(1011);
   ASSERT_TRUE(SaveInTransaction(*object));
   // The second object is the control. Its rows in the same tables show that the setup fills each
   // table and that the deletion is limited to one id.
   auto other = FullyFilledObject(1012);
   ASSERT_TRUE(SaveInTransaction(*other));
   // The history table is made by hand, as its name carries the object's id and the deletion is
   // expected to drop the whole table.
   ExecuteSQL(L"CREATE TABLE gps_history_1011 (latitude varchar(20))");

   ASSERT_TRUE(DeleteInTransaction(*object));
   for (const wchar_t *table : {L"object_properties", L"object_custom_attributes", L"acl", L"trusted_objects", L"dashboard_associations",
                                L"object_urls", L"responsible_users", L"port_stop_list"})
   {
      EXPECT_EQ(CountRows(table, L"object_id", 1011), 0) << Narrow(table);
      EXPECT_GT(CountRows(table, L"object_id", 1012), 0) << Narrow(table);
   }
   PooledConnection hdb;
   EXPECT_EQ(DBIsTableExist(hdb, L"gps_history_1011"), 0);
}

// The same deletion runs twice on the same database, once under its own syntax and once with the
// syntax variable set to TimescaleDB. Only the event log and the journal may differ, with no rows
// left in the first case and one in the second.
TEST(PersistNetObj, OnTimescaleDBAnEventSourceKeepsItsEventLogAndJournalButLosesItsDowntimes)
{
   struct Case
   {
      uint32_t id;
      int syntax;
      const char *event_log_and_journal_rows;
   };
   const int nativeSyntax = g_dbSyntax;
   for (const Case &c : {Case{1013, nativeSyntax, "0"}, Case{1014, DB_SYNTAX_TSDB, "1"}})
   {
      // The class is given explicitly because the deletion has to treat this object as an event
      // source.
      auto node = std::make_shared<StoredObject>(c.id, L"node", OBJECT_NODE);
      node->markModified(CHANGE_ALL);
      ASSERT_TRUE(SaveInTransaction(*node));
      std::wstring id = std::to_wstring(c.id);
      ExecuteSQL((L"INSERT INTO event_log (event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,zone_uin,dci_id,"
                  L"event_severity,root_event_id) VALUES (" +
                  id + L",0,0,0,0," + id + L",0,0,0,0)")
                     .c_str());
      ExecuteSQL((L"INSERT INTO maintenance_journal (record_id,object_id,author,last_edited_by,creation_time,modification_time) VALUES (" +
                  id + L"," + id + L",0,0,0,0)")
                     .c_str());
      ExecuteSQL((L"INSERT INTO active_downtimes (object_id,downtime_tag,start_time) VALUES (" + id + L",'default',0)").c_str());
      ExecuteSQL((L"INSERT INTO downtime_log (object_id,start_time,end_time,downtime_tag) VALUES (" + id + L",0,0,'default')").c_str());

      // The variable is changed only around the deletion and put back before the assertion. A
      // failing ASSERT returns from the test at once and would otherwise leave the wrong syntax
      // for later tests.
      g_dbSyntax = c.syntax;
      bool deleted = DeleteInTransaction(*node);
      g_dbSyntax = nativeSyntax;
      ASSERT_TRUE(deleted);
      std::string expected = c.event_log_and_journal_rows;
      EXPECT_EQ(std::to_string(CountRows(L"event_log", L"event_source", c.id)), expected) << c.id;
      EXPECT_EQ(std::to_string(CountRows(L"maintenance_journal", L"object_id", c.id)), expected) << c.id;
      EXPECT_EQ(CountRows(L"active_downtimes", L"object_id", c.id), 0) << c.id;
      EXPECT_EQ(CountRows(L"downtime_log", L"object_id", c.id), 0) << c.id;
   }
   // The rows kept by the second case would otherwise stay behind for later tests that use these
   // tables.
   ExecuteSQL(L"DELETE FROM event_log");
   ExecuteSQL(L"DELETE FROM maintenance_journal");
}

TEST(PersistNetObj, TheStandbyDetachesAnObjectWithoutMarkingIt)
{
   auto parent = std::make_shared<StoredObject>(1015, L"parent");
   auto object = std::make_shared<StoredObject>(1016, L"object");
   auto child = std::make_shared<StoredObject>(1017, L"child");
   ASSERT_TRUE(NetObj::linkObjects(parent, object));
   ASSERT_TRUE(NetObj::linkObjects(object, child));
   // Clears what building the links may have marked, so that the zero at the end speaks for the
   // detach alone.
   object->clearModified();

   object->detachForClusterSync(true);
   // A link is recorded at both ends, so both sides are asked for the parent and for the child.
   EXPECT_FALSE(object->isLinkedTo(1015));
   EXPECT_FALSE(object->isLinkedTo(1017));
   EXPECT_FALSE(parent->isLinkedTo(1016));
   EXPECT_FALSE(child->isLinkedTo(1016));
   EXPECT_TRUE(object->isDeleted());
   EXPECT_EQ(object->getModified(), 0u);
}

TEST(PersistNetObj, TheStandbyReloadsTheCommonPartOverWhatTheObjectHolds)
{
   auto stored = FullyFilledObject(1018);
   ASSERT_TRUE(SaveInTransaction(*stored));
   // A separately filled object with the same id, never saved here. Its guid and map image differ
   // from the stored ones, and the lines below add an attribute, a user and a URL that the
   // database lacks, so a reload that merged instead of replacing would fail.
   auto object = FullyFilledObject(1018);
   object->setCustomAttribute(L"local only", SharedString(L"x"), 0, StateChange::IGNORE);
   object->setAccess(99, 0x1);
   object->addUrl(3, "http://extra/");
   object->setStatus(STATUS_NORMAL);

   PooledConnection hdb;
   StatementCache cache;
   ASSERT_TRUE(object->resyncCommonDataForClusterSync(hdb, cache.slots));
   ExpectSameMembers(*stored, *object);
}

// An append outside cluster mode counts as success, so a caller can go on with its save. In
// cluster mode the same call returns false.
TEST(PersistNetObj, TheJournalTakesNothingOutsideClusterModeAndRefusesChangesInIt)
{
   PooledConnection hdb;
   EXPECT_TRUE(HAJournalAppend(hdb, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_SAVED, 1, OBJECT_NODE));
   LoadClusterMode(true);
   // An EXPECT lets the test continue on failure, so the next line still switches cluster mode off
   // for the tests that follow.
   EXPECT_FALSE(HAJournalAppend(hdb, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_SAVED, 1, OBJECT_NODE));
   LoadClusterMode(false);
}

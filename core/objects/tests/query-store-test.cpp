// Predefined object queries on a database made by the creation script:
// creation and replacement with their rows, the message form, the load at
// activation, a query that does not compile, runs through the query engine,
// and deletion, also with a database that refuses a statement half-way.
// A SQLite file, then the PostgreSQL test server.
#include "core-db-environment.h"
#include "netobj-test-object.h"

#include <ovcore-kernel-ids.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-script-objects-query-store.h>
#include <ovcore-objects.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// One input field as a request carries it. The members stand in the order of the field's message
// offsets, 0 for the name up to 5 for the default value.
struct FieldSpec
{
   const wchar_t *name;
   int16_t type;
   const wchar_t *displayName;
   uint32_t flags;
   int16_t sequence;
   const wchar_t *defaultValue;
};

// The tests lean on these values: "limit" is at index 1, the sequence numbers follow the list
// order, and the two entries differ in every member so that mixed-up fields show.
const std::vector<FieldSpec> TWO_FIELDS = {{L"wanted", 2, L"Wanted name", 5, 1, L"alpha"}, {L"limit", 0, L"Limit", 0, 2, L"10"}};

// Builds the message that creates or replaces a query. ID 0 asks for a new query and another ID
// names the one to replace; with the null GUID left in place, the server is expected to supply
// one.
void FillRequest(OVCPMessage *msg, uint32_t id, const wchar_t *name, const wchar_t *source, const std::vector<FieldSpec> &fields,
                 const uuid &guid = uuid::NULL_UUID)
{
   msg->setField(VID_QUERY_ID, id);
   msg->setField(VID_GUID, guid);
   msg->setField(VID_NAME, name);
   msg->setField(VID_DESCRIPTION, L"Finds things");
   msg->setField(VID_SCRIPT_CODE, source);
   msg->setField(VID_NUM_PARAMETERS, static_cast<int32_t>(fields.size()));
   // Each field gets a block of ten IDs and uses the first six: the first field starts at
   // VID_LIST_BASE, the second at VID_LIST_BASE + 10. There is no query block in front here,
   // unlike in the list message, where the fields start ten IDs later.
   uint32_t fieldId = VID_LIST_BASE;
   for (const FieldSpec &field : fields)
   {
      msg->setField(fieldId, field.name);
      msg->setField(fieldId + 1, field.type);
      msg->setField(fieldId + 2, field.displayName);
      msg->setField(fieldId + 3, field.flags);
      msg->setField(fieldId + 4, field.sequence);
      msg->setField(fieldId + 5, field.defaultValue);
      fieldId += 10;
   }
}

// Saves a query and gives the ID the server reports. A failed save is recorded as a test failure
// but does not stop the test, and the result is then 0 unless the call wrote an ID.
uint32_t Save(uint32_t id, const wchar_t *name, const wchar_t *source, const std::vector<FieldSpec> &fields)
{
   OVCPMessage request;
   FillRequest(&request, id, name, source, fields);
   uint32_t savedId = 0;
   EXPECT_EQ(ModifyObjectQuery(request, &savedId), RCC_SUCCESS) << Narrow(name);
   return savedId;
}

// Appends the ID to the end of the statement, so the text has to stop right where the ID belongs:
// "... WHERE id=" with 901 becomes "... WHERE id=901". Other conditions therefore come before the
// one on the ID.
std::wstring Sql(const std::wstring &text, uint32_t id)
{
   return QueryValue((text + std::to_wstring(id)).c_str());
}

std::wstring QueryRows(uint32_t id)
{
   return Sql(L"SELECT count(*) FROM object_queries WHERE id=", id);
}

// The category is part of the condition because input_fields also holds fields of other owners,
// such as object tools under 'T', whose owner ID may be the same number.
std::wstring FieldRows(uint32_t id)
{
   return Sql(L"SELECT count(*) FROM input_fields WHERE category='Q' AND owner_id=", id);
}

// Registered queries by ID with their names.
std::map<uint32_t, std::string> Registered()
{
   std::map<uint32_t, std::string> result;
   json_t *list = GetObjectQueriesList();
   size_t index;
   json_t *entry;
   json_array_foreach(list, index, entry)
   {
      result[static_cast<uint32_t>(json_integer_value(json_object_get(entry, "id")))] = json_string_value(json_object_get(entry, "name"));
   }
   // The list is owned here and released once. The entries and names inside it are borrowed, so
   // the names are copied into the map before this.
   json_decref(list);
   return result;
}

std::wstring Text(const OVCPMessage &msg, uint32_t fieldId)
{
   // The returned wstring is a copy, so the result outlives the local buffer.
   wchar_t buffer[512];
   return msg.getFieldAsString(fieldId, buffer, 512);
}

// The outcome of one run: rows is null when the run failed, and error then holds the text.
struct QueryRun
{
   std::unique_ptr<ObjectArray<ObjectQueryResult>> rows;
   std::wstring error;
};

// Runs a stored query by its ID, without a user. The limit of 0 sets no cap: the run by kind gets
// both matching objects with it and one object with 1.
QueryRun Execute(uint32_t queryId, const StringMap *input = nullptr, const StringList *fields = nullptr, uint32_t limit = 0)
{
   QueryRun run;
   wchar_t error[256] = L"";
   // The engine hands over the result list, which run.rows then frees. The error text is copied
   // after the call, once the buffer has been filled.
   run.rows.reset(FindAndExecuteObjectQueries(queryId, 0, 0, error, 256, nullptr, false, fields, nullptr, input, 0, limit));
   run.error = error;
   return run;
}

// Makes every statement of that kind on input_fields fail until dropped.
class RefusedStatement
{
 public:
   // The event is the SQL keyword itself, because it goes into the trigger's text as well as its
   // name: L"DELETE" gives refuse_DELETE. On PostgreSQL the function shares that name.
   explicit RefusedStatement(const wchar_t *event) : m_name(std::wstring(L"refuse_") + event)
   {
      if (CurrentBackend() == Backend::PostgreSQL)
      {
         // A PostgreSQL trigger can only call an existing function, so the function is created
         // first.
         ExecuteSQL((L"CREATE FUNCTION " + m_name + L"() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END; $$ LANGUAGE plpgsql")
                        .c_str());
         ExecuteSQL((L"CREATE TRIGGER " + m_name + L" BEFORE " + event + L" ON input_fields FOR EACH STATEMENT EXECUTE FUNCTION " +
                     m_name + L"()")
                        .c_str());
      }
      else
      {
         // SQLite triggers fire per row, not per statement, so here a DELETE is refused when it
         // meets at least one row. A test needs stored fields for the refusal to happen on both
         // databases.
         ExecuteSQL((L"CREATE TRIGGER " + m_name + L" BEFORE " + event + L" ON input_fields BEGIN SELECT RAISE(ABORT, 'refused'); END")
                        .c_str());
      }
   }
   // Lifts the refusal, so a test puts the object in an inner block and can go on using the table
   // after it.
   ~RefusedStatement()
   {
      if (CurrentBackend() == Backend::PostgreSQL)
      {
         // The trigger goes first, since PostgreSQL does not drop a function that a trigger still
         // depends on.
         ExecuteSQL((L"DROP TRIGGER " + m_name + L" ON input_fields").c_str());
         ExecuteSQL((L"DROP FUNCTION " + m_name + L"()").c_str());
      }
      else
      {
         ExecuteSQL((L"DROP TRIGGER " + m_name).c_str());
      }
   }

 private:
   std::wstring m_name;
};

class ObjectQueries : public testing::Test
{
 protected:
   static void SetUpTestSuite() { ASSERT_TRUE(InitIdTable()); }

   // Each test starts with no query registered or stored.
   void SetUp() override
   {
      // Registered() returns a copy, so deleting queries inside the loop does not disturb the
      // iteration.
      for (const auto &[id, name] : Registered())
         ASSERT_EQ(DeleteObjectQuery(id), RCC_SUCCESS) << name;
      // The loop reaches registered queries only. These statements also clear rows written
      // straight into the tables and never loaded.
      ExecuteSQL(L"DELETE FROM object_queries");
      ExecuteSQL(L"DELETE FROM input_fields");
   }
};

TEST_F(ObjectQueries, CreationStoresTheRowsAndTheSameIdReplaces)
{
   // Both texts are longer than what is kept: 70 characters are cut to 63 and 300 to 255.
   const std::wstring longName(70, L'n');
   const std::wstring longDescription(300, L'd');
   OVCPMessage request;
   FillRequest(&request, 0, longName.c_str(), L"return true;", TWO_FIELDS);
   request.setField(VID_DESCRIPTION, longDescription.c_str());
   uint32_t id = 0;
   ASSERT_EQ(ModifyObjectQuery(request, &id), RCC_SUCCESS);
   ASSERT_NE(id, 0u);
   EXPECT_EQ(Sql(L"SELECT name FROM object_queries WHERE id=", id), longName.substr(0, 63));
   EXPECT_EQ(Sql(L"SELECT description FROM object_queries WHERE id=", id), longDescription.substr(0, 255));
   EXPECT_EQ(Sql(L"SELECT script FROM object_queries WHERE id=", id), L"return true;");
   EXPECT_EQ(FieldRows(id), L"2");
   EXPECT_EQ(Sql(L"SELECT input_type FROM input_fields WHERE name='wanted' AND owner_id=", id), L"2");
   EXPECT_EQ(Sql(L"SELECT display_name FROM input_fields WHERE name='wanted' AND owner_id=", id), L"Wanted name");
   // The registered name is cut like the stored one, so memory and database agree without a
   // reload.
   EXPECT_EQ(Registered(), (std::map<uint32_t, std::string>{{id, std::string(63, 'n')}}));

   // A known ID replaces the query. Going from two fields to one shows that the old field rows are
   // removed and not just added to.
   EXPECT_EQ(Save(id, L"Renamed", L"return false;", {{L"other", 1, L"Other", 0, 1, L""}}), id);
   EXPECT_EQ(QueryRows(id), L"1");
   EXPECT_EQ(Sql(L"SELECT name FROM object_queries WHERE id=", id), L"Renamed");
   EXPECT_EQ(FieldRows(id), L"1");
   EXPECT_EQ(Sql(L"SELECT name FROM input_fields WHERE owner_id=", id), L"other");
   EXPECT_EQ(Registered(), (std::map<uint32_t, std::string>{{id, "Renamed"}}));

   // An empty field list has to clear the last field row too.
   EXPECT_EQ(Save(id, L"Bare", L"return false;", {}), id);
   EXPECT_EQ(FieldRows(id), L"0");
   OVCPMessage list;
   ASSERT_EQ(GetObjectQueries(&list), RCC_SUCCESS);
   EXPECT_EQ(list.getFieldAsInt32(VID_LIST_BASE + 9), 0);
   // The block after the query's own ten IDs is where a field or a further query would start, so
   // its absence shows the message ends there.
   EXPECT_FALSE(list.isFieldExist(VID_LIST_BASE + 10));
}

TEST_F(ObjectQueries, TheListMessageGivesEachQueryAfterThePreviousOne)
{
   // The first query brings its own GUID, which must come back unchanged; the second is saved with
   // the null GUID.
   const uuid guid = uuid::generate();
   OVCPMessage request;
   FillRequest(&request, 0, L"With fields", L"return true;", TWO_FIELDS, guid);
   uint32_t first = 0;
   ASSERT_EQ(ModifyObjectQuery(request, &first), RCC_SUCCESS);
   uint32_t second = Save(0, L"Without fields", L"return false;", {});
   // The positions checked below take the queries in ID order, so the test stops here if the
   // second did not get the higher ID.
   ASSERT_GT(second, first);

   OVCPMessage list;
   ASSERT_EQ(GetObjectQueries(&list), RCC_SUCCESS);
   EXPECT_EQ(list.getFieldAsUInt32(VID_NUM_ELEMENTS), 2u);
   const uint32_t base = VID_LIST_BASE;
   EXPECT_EQ(list.getFieldAsUInt32(base), first);
   EXPECT_EQ(list.getFieldAsGUID(base + 1), guid);
   EXPECT_EQ(Text(list, base + 2), L"With fields");
   EXPECT_EQ(Text(list, base + 3), L"Finds things");
   EXPECT_EQ(Text(list, base + 4), L"return true;");
   // Offset 5 tells whether the script compiled: 1 here, 0 for a broken script.
   EXPECT_EQ(list.getFieldAsInt16(base + 5), 1);
   // Offset 9 holds the number of fields. A reader needs it to find the next query, as the blocks
   // have no fixed total length.
   EXPECT_EQ(list.getFieldAsInt32(base + 9), 2);
   for (size_t i = 0; i < TWO_FIELDS.size(); i++)
   {
      const FieldSpec &field = TWO_FIELDS[i];
      // Fields follow the query's own block of ten IDs: field 0 starts at base + 10, field 1 at
      // base + 20.
      uint32_t fieldBase = base + 10 + 10 * static_cast<uint32_t>(i);
      EXPECT_EQ(Text(list, fieldBase), field.name);
      EXPECT_EQ(list.getFieldAsInt16(fieldBase + 1), field.type);
      EXPECT_EQ(Text(list, fieldBase + 2), field.displayName);
      EXPECT_EQ(list.getFieldAsUInt32(fieldBase + 3), field.flags);
      EXPECT_EQ(list.getFieldAsInt16(fieldBase + 4), field.sequence);
      EXPECT_EQ(Text(list, fieldBase + 5), field.defaultValue);
   }
   // Ten IDs for the first query and ten for each of its two fields put the next query at base +
   // 30.
   const uint32_t next = base + 30;
   EXPECT_EQ(list.getFieldAsUInt32(next), second);
   EXPECT_FALSE(list.getFieldAsGUID(next + 1).isNull()) << "a query saved without a GUID gets one";
   EXPECT_EQ(Text(list, next + 2), L"Without fields");
   EXPECT_EQ(list.getFieldAsInt32(next + 9), 0);
   EXPECT_FALSE(list.isFieldExist(next + 10));
}

// A count far beyond the fields sent once made the server try to hold
// that many fields and fail for want of memory.
TEST_F(ObjectQueries, AMessageDescribesNoMoreFieldsThanItCarries)
{
   OVCPMessage request;
   FillRequest(&request, 0, L"Boastful", L"return true;", TWO_FIELDS);
   // Takes the place of the true count of 2 that FillRequest wrote.
   request.setField(VID_NUM_PARAMETERS, static_cast<int32_t>(1000000000));
   // Built straight from the message, so neither the database nor the registered queries are
   // involved.
   ObjectQuery query(request);
   // The list may be longer than the two real fields, as long as it stays within the number of
   // fields in the message. The assertion also guards the access to index 1 below.
   ASSERT_GE(query.getInputFields().size(), TWO_FIELDS.size());
   EXPECT_LE(query.getInputFields().size(), request.getFieldCount());
   EXPECT_STREQ(query.getInputFields()[1].name, L"limit");
}

TEST_F(ObjectQueries, LoadingReadsEveryRowWithItsFieldsInSequenceOrder)
{
   const uuid guid = uuid::generate();
   // The rows are written by SQL and not through ModifyObjectQuery, so the server knows nothing of
   // them until LoadObjectQueries runs.
   ExecuteSQL((L"INSERT INTO object_queries (id,guid,name,description,script) VALUES (901,'" + std::wstring(guid.toString().cstr()) +
               L"','Loaded','Stored','return true;')")
                  .c_str());
   ExecuteSQL((L"INSERT INTO object_queries (id,guid,name,description,script) VALUES (902,'" + std::wstring(uuid::generate().toString().cstr()) +
               L"','Broken','','return (;')")
                  .c_str());
   // The field with sequence number 2 is inserted before the one with 1, so plain insertion order
   // would give the wrong result. Its type is stored as the text '3' and expected back as the
   // number 3.
   ExecuteSQL(L"INSERT INTO input_fields (category,owner_id,name,display_name,input_type,flags,sequence_num,default_value) "
              L"VALUES ('Q',901,'second','Second','3',7,2,'b')");
   ExecuteSQL(L"INSERT INTO input_fields (category,owner_id,name,display_name,input_type,flags,sequence_num,default_value) "
              L"VALUES ('Q',901,'first','First','1',0,1,'a')");
   // Same owner ID but another category: a load that looked at the owner alone would give the
   // query three fields.
   ExecuteSQL(L"INSERT INTO input_fields (category,owner_id,name,display_name,input_type,flags,sequence_num,default_value) "
              L"VALUES ('T',901,'tool','Tool','0',0,0,'')");
   LoadObjectQueries();

   EXPECT_EQ(Registered(), (std::map<uint32_t, std::string>{{901, "Loaded"}, {902, "Broken"}}));
   OVCPMessage list;
   GetObjectQueries(&list);
   const uint32_t base = VID_LIST_BASE;
   EXPECT_EQ(list.getFieldAsGUID(base + 1), guid);
   EXPECT_EQ(Text(list, base + 3), L"Stored");
   EXPECT_EQ(list.getFieldAsInt16(base + 5), 1);
   ASSERT_EQ(list.getFieldAsInt32(base + 9), 2) << "fields of object tools are not the query's";
   EXPECT_EQ(Text(list, base + 10), L"first");
   EXPECT_EQ(Text(list, base + 20), L"second");
   EXPECT_EQ(list.getFieldAsInt16(base + 21), 3);
   EXPECT_EQ(list.getFieldAsUInt32(base + 23), 7u);
   EXPECT_EQ(Text(list, base + 25), L"b");
   // Query 901 takes ten IDs plus twenty for its two fields, so 902 starts at base + 30 and its
   // compile flag is at base + 35.
   EXPECT_EQ(list.getFieldAsUInt32(base + 30), 902u);
   EXPECT_EQ(list.getFieldAsInt16(base + 35), 0) << "a loaded query that does not compile is still listed";
   ExecuteSQL(L"DELETE FROM input_fields WHERE category='T'");
}

TEST_F(ObjectQueries, AQueryThatDoesNotCompileIsKeptAndItsRunGivesTheCompilersError)
{
   // Save expects success, so a script that fails to compile is no reason to refuse the query.
   uint32_t id = Save(0, L"Broken", L"return (;", TWO_FIELDS);
   ASSERT_NE(id, 0u);
   EXPECT_EQ(QueryRows(id), L"1");
   EXPECT_EQ(Registered().count(id), 1u);
   OVCPMessage list;
   GetObjectQueries(&list);
   EXPECT_EQ(list.getFieldAsInt16(VID_LIST_BASE + 5), 0);
   EXPECT_EQ(list.getFieldAsInt32(VID_LIST_BASE + 9), 2);

   // The expected text comes from giving the same source to the engine directly, so the test does
   // not depend on the compiler's wording. The buffer has the same 256 characters as the one in
   // Execute, so a long message would be cut alike.
   wchar_t compilerError[256] = L"";
   std::unique_ptr<ObjectArray<ObjectQueryResult>> direct(
       QueryObjects(L"return (;", 0, 0, compilerError, 256, nullptr, false, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr));
   ASSERT_EQ(direct, nullptr);
   QueryRun run = Execute(id);
   EXPECT_EQ(run.rows, nullptr);
   // Checked on its own because two empty texts would also pass the comparison below.
   EXPECT_NE(run.error, L"");
   EXPECT_EQ(run.error, compilerError);
}

TEST_F(ObjectQueries, RunsGoThroughTheQueryEngineWithTheCallersArguments)
{
   // Two objects match "alpha" and one does not, so both the filter and the limit have something
   // to leave out.
   const std::vector<std::pair<uint32_t, const wchar_t *>> objects = {{9101, L"alpha"}, {9102, L"beta"}, {9103, L"alpha"}};
   for (const auto &[objectId, kind] : objects)
   {
      auto object = std::make_shared<TestObject>(objectId, L"object");
      object->setCustomAttribute(L"kind", SharedString(kind), 0, StateChange::SET);
      // The engine looks for its candidates among the registered objects, so these have to be in
      // the index before the run.
      g_idxObjectById.put(objectId, object);
   }
   // The script compares the object's custom attribute with the caller's input, so a result shows
   // that the input map reached the script.
   uint32_t id = Save(0, L"By kind", L"return $object.kind == $INPUT[\"wanted\"];", TWO_FIELDS);

   StringMap input;
   input.set(L"wanted", L"alpha");
   StringList columns;
   // Asks for this attribute's value with each row; it is read back through values below.
   columns.add(L"kind");
   QueryRun all = Execute(id, &input, &columns);
   ASSERT_NE(all.rows, nullptr) << all.error;
   ASSERT_EQ(all.rows->size(), 2);
   EXPECT_EQ(all.rows->get(0)->object->getId(), 9101u);
   EXPECT_EQ(all.rows->get(1)->object->getId(), 9103u);
   EXPECT_STREQ(all.rows->get(1)->values->get(L"kind"), L"alpha");
   // Same arguments with a limit of 1, so the limit alone explains the smaller result.
   QueryRun limited = Execute(id, &input, &columns, 1);
   ASSERT_NE(limited.rows, nullptr) << limited.error;
   EXPECT_EQ(limited.rows->size(), 1);

   // SetUp left no other query registered, so id + 1000 is unknown. The error is then the lookup's
   // own text and not one from a script.
   QueryRun unknown = Execute(id + 1000, &input);
   EXPECT_EQ(unknown.rows, nullptr);
   EXPECT_EQ(unknown.error, L"Invalid object query ID");
   // The index is shared by the whole process, so the objects are taken out again to keep them
   // from other tests' queries.
   for (const auto &[objectId, kind] : objects)
      g_idxObjectById.remove(objectId);
}

TEST_F(ObjectQueries, DeletionRemovesBothRowsAndAnUnknownIdReachesNoDatabase)
{
   uint32_t id = Save(0, L"Doomed", L"return true;", TWO_FIELDS);
   // The counters are read right before and after the call. An equal total shows that the unknown
   // ID is turned down from memory, without a statement being sent.
   LIBOVDB_PERF_COUNTERS before, after;
   DBGetPerfCounters(&before);
   EXPECT_EQ(DeleteObjectQuery(id + 1000), RCC_INVALID_OBJECT_QUERY_ID);
   DBGetPerfCounters(&after);
   EXPECT_EQ(after.totalQueries, before.totalQueries);

   EXPECT_EQ(DeleteObjectQuery(id), RCC_SUCCESS);
   EXPECT_EQ(QueryRows(id), L"0");
   EXPECT_EQ(FieldRows(id), L"0");
   EXPECT_TRUE(Registered().empty());
   // A repeated delete meets an ID that is no longer registered and is refused like one that never
   // existed.
   EXPECT_EQ(DeleteObjectQuery(id), RCC_INVALID_OBJECT_QUERY_ID);
}

// The second delete failing once rolled nothing back: the query's row was
// gone while its fields stayed and the query was still registered.
TEST_F(ObjectQueries, AFailingDeleteOfTheFieldsKeepsTheQueryWhole)
{
   uint32_t id = Save(0, L"Survivor", L"return true;", TWO_FIELDS);
   {
      // The block ends the refusal before the checks and the second delete below.
      RefusedStatement refused(L"DELETE");
      EXPECT_EQ(DeleteObjectQuery(id), RCC_DB_FAILURE);
   }
   EXPECT_EQ(QueryRows(id), L"1");
   EXPECT_EQ(FieldRows(id), L"2");
   EXPECT_EQ(Registered().count(id), 1u);

   // The same delete now succeeds, so the failed one left the query in a state that can still be
   // removed.
   EXPECT_EQ(DeleteObjectQuery(id), RCC_SUCCESS);
   EXPECT_EQ(QueryRows(id), L"0");
   EXPECT_EQ(FieldRows(id), L"0");
}

TEST_F(ObjectQueries, AFailingSaveOfTheFieldsChangesNothing)
{
   // Stored with one field while the refused request carries two, so the row count tells which set
   // is in the table.
   uint32_t id = Save(0, L"Kept", L"return true;", {TWO_FIELDS[0]});
   OVCPMessage request;
   FillRequest(&request, id, L"Changed", L"return false;", TWO_FIELDS);
   // A value that no save here would give: finding it unchanged shows that a failed save does not
   // write the caller's ID.
   uint32_t untouched = 77;
   {
      RefusedStatement refused(L"INSERT");
      EXPECT_EQ(ModifyObjectQuery(request, &untouched), RCC_DB_FAILURE);
   }
   EXPECT_EQ(untouched, 77u);
   EXPECT_EQ(Sql(L"SELECT name FROM object_queries WHERE id=", id), L"Kept");
   // One row means that the old field is still there and none of the new ones got in, even if the
   // save removes old rows before inserting.
   EXPECT_EQ(FieldRows(id), L"1");
   EXPECT_EQ(Registered(), (std::map<uint32_t, std::string>{{id, "Kept"}}));
}
} // namespace

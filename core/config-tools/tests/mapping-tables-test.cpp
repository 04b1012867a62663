// The mapping table registry on a database made by the creation script:
// numeric keys, the message and JSON paths with their uniqueness rules,
// the merge of a JSON change, deletion, what survives a reload, the
// notifications, the configuration import (and a failed save that keeps
// the old content), and the script lookups "map", "mapList" and
// "GetMappingTableKeys".
#include "core-db-environment.h"

#include <ovcore-config-tools-mapping.h>
#include <ovcore-events-import.h>
#include <ovcore-script-env-server.h>

#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsl-array.h>
#include <ovsl-compiler.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Written by RecordNotice and read by the tests in call order. The variable outlives a single
// test, so SetUp has to empty it, or the counts and indexes checked below would include notices of
// an earlier test.
std::vector<std::pair<uint32_t, uint32_t>> s_notices;

// The registry calls this plain function with nothing but a code and a table id, so the record has
// to live outside the fixture.
void RecordNotice(uint32_t code, uint32_t id)
{
   s_notices.push_back({code, id});
}

// Hands the caller a new reference that must be released with json_decref. Text that does not
// parse is a non-fatal failure: the parser's message is reported, null is returned and the test
// goes on.
json_t *Parsed(const std::string &text)
{
   json_error_t error;
   json_t *json = json_loads(text.c_str(), 0, &error);
   EXPECT_NE(json, nullptr) << error.text << ": " << text;
   return json;
}

// Reads through a borrowed reference, so nothing is released here. Text is returned as it is and
// an integer as decimal digits; any other type and a missing member both give "?".
std::string Member(json_t *json, const char *name)
{
   json_t *value = json_object_get(json, name);
   return json_is_string(value) ? json_string_value(value) : (json_is_integer(value) ? std::to_string(json_integer_value(value)) : "?");
}

// Keys of the table's JSON form, sorted, with their values: "k=v;...".
std::string Elements(uint32_t id)
{
   // The JSON form is a new reference. It is released once its texts have been copied into items,
   // and not before, since the elements belong to it.
   json_t *json = GetMappingTableAsJson(id);
   if (json == nullptr)
      return "(none)";
   std::vector<std::string> items;
   size_t index;
   json_t *element;
   // A table without elements leaves the loop untouched and gives an empty text, which a test can
   // tell from "(none)" for a table that does not exist.
   json_array_foreach(json_object_get(json, "elements"), index, element)
      items.push_back(Member(element, "key") + "=" + Member(element, "value"));
   json_decref(json);
   // Sorting makes the result independent of the order in which the registry lists its elements.
   // It compares text and not numbers, so "16=x" comes before "2=y".
   std::sort(items.begin(), items.end());
   std::string joined;
   for (const std::string &item : items)
      joined += item + ";";
   return joined;
}

// Builds the message form of a table: the header fields, then two fields for each element. The
// message carries no GUID; a test that needs one adds VID_GUID itself.
std::unique_ptr<OVCPMessage> TableMessage(uint32_t id, const wchar_t *name, uint32_t flags,
                                          std::vector<std::pair<const wchar_t *, const wchar_t *>> elements)
{
   auto msg = std::make_unique<OVCPMessage>();
   msg->setField(VID_MAPPING_TABLE_ID, id);
   msg->setField(VID_NAME, name);
   msg->setField(VID_FLAGS, flags);
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(elements.size()));
   // Each element takes a block of ten field ids, with the key first and the value next to it. The
   // second element therefore has its key at VID_LIST_BASE + 10 and its value at VID_LIST_BASE +
   // 11.
   uint32_t base = VID_LIST_BASE;
   for (const auto &[key, value] : elements)
   {
      msg->setField(base, key);
      msg->setField(base + 1, value);
      base += 10;
   }
   return msg;
}

class MappingTableTest : public testing::Test
{
 protected:
   // The order matters: the rows go first so that the load reads empty tables, and the notices are
   // cleared last so that a test sees only what it caused itself.
   void SetUp() override
   {
      ClearTables({L"mapping_tables", L"mapping_data"});
      LoadMappingTables();
      SetMappingTableNotifier(RecordNotice);
      s_notices.clear();
   }

   // Table id 0 in the message asks for a new table, and its id comes back through the second
   // argument. A refused creation is a non-fatal failure, after which the caller goes on with
   // whatever id holds, 0 if nothing was written.
   static uint32_t create(const wchar_t *name, uint32_t flags, std::vector<std::pair<const wchar_t *, const wchar_t *>> elements)
   {
      uint32_t id = 0;
      EXPECT_EQ(UpdateMappingTable(*TableMessage(0, name, flags, std::move(elements)), &id, MappingTableAudit()),
                static_cast<uint32_t>(RCC_SUCCESS));
      return id;
   }

   // Narrow text can be compared directly and pasted into the JSON documents of the tests.
   static std::string guidOf(uint32_t id) { return Narrow(GetMappingTableGuid(id).toString().cstr()); }
};

// Runs "return CALL;" in a server script VM; the result as text, "null",
// or "error N".
std::string RunScript(const std::string &call)
{
   // Receives the compiler's findings. A script that does not compile is reported only as "compile
   // error", so that it cannot be mistaken for a run that ended with an error number.
   OVSL_CompilationDiagnostic diag;
   std::string source = "return " + call + ";\n";
   std::unique_ptr<OVSL_VM> vm(OVSLCompileAndCreateVM(source.c_str(), new OVSL_ServerEnv(), &diag));
   if (vm == nullptr)
      return "compile error";
   if (!vm->run())
      return "error " + std::to_string(vm->getErrorCode());
   // The result is read while vm is still in scope, and each path below copies it into a
   // std::string before returning.
   OVSL_Value *result = vm->getResult();
   if (result->isNull())
      return "null";
   // Arrays are handled before the plain text conversion at the end. Each item is followed by a
   // space, the last one too, so the keys 1, 2 and 31 give "[1 2 31 ]".
   if (result->isArray())
   {
      std::vector<std::string> items;
      OVSL_Array *array = result->getValueAsArray();
      for (int i = 0; i < array->size(); i++)
         items.push_back(Narrow(array->get(i)->getValueAsCString()));
      // The items are sorted as text, so an expected value does not depend on the order in which
      // the script function returns them.
      std::sort(items.begin(), items.end());
      std::string joined = "[";
      for (const std::string &item : items)
         joined += item + " ";
      return joined + "]";
   }
   return Narrow(result->getValueAsCString());
}
} // namespace

TEST_F(MappingTableTest, NumericKeysAreNormalisedAndTheTableSurvivesAReload)
{
   // The prefix decides how a key is read: 0x1F is hexadecimal 31, 031 is octal 25, and a text
   // without digits becomes 0. Four elements therefore leave three keys, which is also the count
   // the reply message must carry below.
   uint32_t id = create(L"codes", MAPPING_TABLE_NUMERIC_KEYS, {{L"0x1F", L"hex"}, {L"031", L"octal"}, {L"25", L"decimal"}, {L"none", L"zero"}});
   EXPECT_EQ(Elements(id), "0=zero;25=decimal;31=hex;") << "031 and 25 are one key; the later element stays";
   // Stops the test here if the count is wrong, because the next line reads the first entry.
   ASSERT_EQ(s_notices.size(), 1u);
   EXPECT_EQ(s_notices[0], std::make_pair(static_cast<uint32_t>(NOTIFY_MAPPING_TABLE_UPDATED), id));

   std::string guid = guidOf(id);
   // Loads the registry again from the database. Equal elements and an equal GUID afterwards show
   // that the normalised keys and the GUID were saved and not just held in memory.
   LoadMappingTables();
   EXPECT_EQ(Elements(id), "0=zero;25=decimal;31=hex;");
   EXPECT_EQ(guidOf(id), guid);

   OVCPMessage reply;
   EXPECT_EQ(GetMappingTable(id, &reply), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(reply.getFieldAsUInt32(VID_NUM_ELEMENTS), 3u);
   // The test has created a single table in an empty database, so no table has this id.
   EXPECT_EQ(GetMappingTable(id + 100, &reply), static_cast<uint32_t>(RCC_INVALID_MAPPING_TABLE_ID));
}

TEST_F(MappingTableTest, MessagesMayRepeatANameButNoPathTakesAnothersGuid)
{
   // The two names differ only in the case of their first letter. Both tables stay in place for
   // the JSON checks at the end of the test.
   uint32_t first = create(L"States", 0, {{L"1", L"up"}});
   uint32_t second = create(L"states", 0, {}) ;
   EXPECT_NE(second, 0u) << "a message may repeat a name in another letter case";

   // The message is addressed to the second table but carries the GUID of the first, so the GUID
   // is the only thing in it that can be refused.
   std::unique_ptr<OVCPMessage> stealing = TableMessage(second, L"states", 0, {});
   stealing->setField(VID_GUID, GetMappingTableGuid(first));
   // Filled in advance because the call takes a pointer to the id; the table to change is named by
   // the message itself.
   uint32_t id = second;
   EXPECT_EQ(UpdateMappingTable(*stealing, &id, MappingTableAudit()), static_cast<uint32_t>(RCC_OBJECT_ALREADY_EXISTS));

   std::string before = guidOf(second);
   EXPECT_EQ(UpdateMappingTable(*TableMessage(second, L"states", 0, {}), &id, MappingTableAudit()), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_NE(guidOf(second), before) << "a message without a GUID gives the table a new one";
   // An id other than 0 means an update, so an unknown one is an error and does not create a table
   // under that number.
   EXPECT_EQ(UpdateMappingTable(*TableMessage(9999, L"x", 0, {}), &id, MappingTableAudit()), static_cast<uint32_t>(RCC_INVALID_MAPPING_TABLE_ID));

   // The JSON path is stricter than the message path: a name that differs from a stored one only
   // in letter case is refused.
   json_t *clash = Parsed("{\"name\":\"STATES\"}");
   uint32_t created = 0;
   EXPECT_EQ(CreateMappingTableFromJson(clash, &created, MappingTableAudit()), static_cast<uint32_t>(RCC_OBJECT_ALREADY_EXISTS));
   json_decref(clash);
   // The name is free this time, so the refusal comes from the GUID alone. Both kinds of clash
   // give the same code.
   json_t *sameGuid = Parsed("{\"name\":\"other\",\"guid\":\"" + guidOf(first) + "\"}");
   EXPECT_EQ(CreateMappingTableFromJson(sameGuid, &created, MappingTableAudit()), static_cast<uint32_t>(RCC_OBJECT_ALREADY_EXISTS));
   json_decref(sameGuid);
}

TEST_F(MappingTableTest, AJsonChangeReplacesOnlyTheMembersItHoldsAndAuditsBothForms)
{
   uint32_t id = create(L"units", 0, {{L"m", L"metre"}});
   std::string guid = guidOf(id);
   // Declared before the audit object because the lambda below holds a reference to it.
   std::vector<std::wstring> audits;
   MappingTableAudit audit;
   // Notes the text and which of the two JSON forms were passed. Only their presence is recorded;
   // the JSON values are not kept beyond the call.
   audit.write = [&audits](json_t *oldValue, json_t *newValue, const wchar_t *text)
   { audits.push_back(std::wstring(text) + ((oldValue != nullptr) ? L" old" : L"") + ((newValue != nullptr) ? L" new" : L"")); };

   // The random GUID differs from the stored one, and the call still succeeds: a GUID in a change
   // is ignored and does not cause a refusal. Name and elements are left out, so both must stay as
   // they were.
   json_t *change = Parsed("{\"description\":\"SI units\",\"guid\":\"" + Narrow(uuid::generate().toString().cstr()) + "\"}");
   EXPECT_EQ(ModifyMappingTableFromJson(id, change, audit), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(change);
   json_t *stored = GetMappingTableAsJson(id);
   EXPECT_EQ(Member(stored, "description"), "SI units");
   EXPECT_EQ(Member(stored, "name"), "units");
   EXPECT_EQ(Member(stored, "guid"), guid) << "the GUID never changes";
   json_decref(stored);
   EXPECT_EQ(Elements(id), "m=metre;");

   // One change sets the numeric key flag, given as hexadecimal text, and replaces the elements.
   // The new flag already applies to them, so "0x10" is stored as 16. The entry 7 is no object and
   // is skipped, and the old key m is gone.
   json_t *flags = Parsed("{\"flags\":\"0x01\",\"elements\":[{\"key\":\"0x10\",\"value\":\"sixteen\"},7]}");
   EXPECT_EQ(ModifyMappingTableFromJson(id, flags, audit), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(flags);
   EXPECT_EQ(Elements(id), "16=sixteen;");
   EXPECT_EQ(DeleteMappingTable(id, audit), static_cast<uint32_t>(RCC_SUCCESS));
   // The second deletion finds no table. It must leave neither an audit record nor a notice, which
   // the two lists below confirm by their length.
   EXPECT_EQ(DeleteMappingTable(id, audit), static_cast<uint32_t>(RCC_INVALID_MAPPING_TABLE_ID));
   // Entries stand in call order. A change passes the old and the new form, a deletion only the
   // old one, and only the deletion text puts the name in quotes.
   EXPECT_EQ(audits, (std::vector<std::wstring>{L"Mapping table units [" + std::to_wstring(id) + L"] updated old new",
                                                L"Mapping table units [" + std::to_wstring(id) + L"] updated old new",
                                                L"Mapping table \"units\" [" + std::to_wstring(id) + L"] deleted old"}));
   ASSERT_EQ(s_notices.size(), 4u) << "one for the creation, two changes and the deletion, none for the missing table";
   EXPECT_EQ(s_notices[3], std::make_pair(static_cast<uint32_t>(NOTIFY_MAPPING_TABLE_DELETED), id));
   // The element rows must go together with their table. SetUp emptied mapping_data, so the count
   // over the whole table is enough.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM mapping_data"), L"0");
}

TEST_F(MappingTableTest, ImportsSkipOverwriteAndKeepTheOldContentWhenTheSaveFails)
{
   uint32_t id = create(L"levels", 0, {{L"1", L"low"}});
   std::string guid = guidOf(id);
   // The last three members are expectations: the return value, a part of the log text, and the
   // content of the table after the step, in the form Elements gives.
   struct Step
   {
      std::string document;
      bool overwrite;
      bool result;
      const wchar_t *logged;
      std::string elements;
   };
   // The steps work on one table and depend on their order: the third still expects what the
   // second wrote. Skipping an existing table counts as success, while a document without a GUID
   // fails even though it could be matched by name.
   const Step steps[] = {
       {"{\"name\":\"renamed\",\"guid\":\"" + guid + "\",\"elements\":[{\"key\":\"2\",\"value\":\"high\"}]}", false, true,
        L"already exists (skipping)", "1=low;"},
       {"{\"name\":\"renamed\",\"guid\":\"" + guid + "\",\"elements\":[{\"key\":\"2\",\"value\":\"high\"}]}", true, true,
        L"Mapping table \"renamed\" updated", "2=high;"},
       {"{\"name\":\"levels\"}", false, false, L"Missing mapping table GUID", "2=high;"},
   };
   for (const Step &step : steps)
   {
      // A new context for each step, so the log searched below holds nothing from the steps
      // before.
      ImportContext context;
      json_t *json = Parsed(step.document);
      EXPECT_EQ(ImportMappingTable(json, step.overwrite, &context), step.result) << step.document;
      json_decref(json);
      EXPECT_TRUE(context.getLog().contains(step.logged)) << Narrow(context.getLog().cstr());
      EXPECT_EQ(Elements(id), step.elements) << step.document;
   }
   EXPECT_EQ(guidOf(id), guid) << "the overwrite keeps id and GUID";

   // With mapping_data renamed, statements that use it fail while its rows stay untouched, which
   // makes the save fail without losing the old content.
   ExecuteSQL(L"ALTER TABLE mapping_data RENAME TO mapping_data_away");
   ImportContext failed;
   json_t *json = Parsed("{\"name\":\"renamed\",\"guid\":\"" + guid + "\",\"elements\":[{\"key\":\"3\",\"value\":\"lost\"}]}");
   // The result is kept and checked later, so that the table has its name back before anything
   // else is done with the database.
   bool imported = ImportMappingTable(json, true, &failed);
   json_decref(json);
   ExecuteSQL(L"ALTER TABLE mapping_data_away RENAME TO mapping_data");
   EXPECT_FALSE(imported);
   EXPECT_TRUE(failed.getLog().contains(L"Failed to save mapping table \"renamed\" to database")) << Narrow(failed.getLog().cstr());
   EXPECT_EQ(Elements(id), "2=high;") << "memory stays as the database is";

   ImportContext fresh;
   // An unknown GUID creates a table even without the overwrite flag, and the element list may be
   // missing.
   json = Parsed("{\"name\":\"new one\",\"guid\":\"" + Narrow(uuid::generate().toString().cstr()) + "\"}");
   EXPECT_TRUE(ImportMappingTable(json, false, &fresh));
   json_decref(json);
   EXPECT_TRUE(fresh.getLog().contains(L"Mapping table \"new one\" imported"));
   json_t *list = ListMappingTablesAsJson();
   // The table from the start of the test and this new one; the failed import has added none.
   EXPECT_EQ(json_array_size(list), 2u);
   json_decref(list);
}

TEST_F(MappingTableTest, ScriptsLookKeysUpByTableIdOrName)
{
   // The keys are stored as 31, 1 and 2. The scripts below write the name as "codes" and "CODES",
   // so the lookup by name ignores letter case.
   uint32_t id = create(L"Codes", MAPPING_TABLE_NUMERIC_KEYS, {{L"0x1F", L"thirty-one"}, {L"1", L"one"}, {L"2", L"two"}});
   create(L"names", 0, {{L"a", L"alpha"}});
   const std::string byId = std::to_string(id);
   // A script key is not normalised: the number 31 finds "31", but the text "0x1F" finds nothing
   // and gives null or the default. Too few arguments end in error 12, a null argument in error
   // 17. mapList splits "1;2" at the single semicolon although the separator is ";;", and joins
   // the results with the whole separator. A missing key without a default gives an empty item,
   // and an unknown table returns the list as it was.
   const std::pair<std::string, std::string> cases[] = {
       {"map(\"codes\", 31)", "thirty-one"},
       {"map(" + byId + ", \"1\")", "one"},
       {"map(\"codes\", \"0x1F\")", "null"},
       {"map(\"codes\", \"0x1F\", \"?\")", "?"},
       {"map(0, \"1\", \"no table\")", "no table"},
       {"map(\"codes\")", "error 12"},
       {"map(\"codes\", null)", "error 17"},
       {"mapList(\"codes\", \"1,2,9\", \",\", \"?\")", "one,two,?"},
       {"mapList(\"codes\", \"1;2\", \";;\")", "one;;two"},
       {"mapList(\"codes\", \"9\", \",\")", ""},
       {"mapList(\"nothing\", \"1,2,9\", \",\")", "1,2,9"},
       {"mapList(\"codes\", \"1\")", "error 12"},
       {"GetMappingTableKeys(\"CODES\")", "[1 2 31 ]"},
       {"GetMappingTableKeys(\"nothing\")", "null"},
       {"GetMappingTableKeys(null)", "error 17"},
   };
   // Each call is compiled and run in a VM of its own, so no case depends on the one before.
   for (const auto &[call, expected] : cases)
      EXPECT_EQ(RunScript(call), expected) << call;
}

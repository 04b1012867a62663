// The asset attribute schema on a database made by the creation script:
// the name rules, definitions stored and loaded back whole, changes the
// database refuses leaving memory as it was, and the export and import of
// the schema in the JSON and the configuration-file forms, the latter also
// through the legacy XML document.
#include "core-db-environment.h"
#include "lookup-tree.h"

#include <ovcore-business-asset-schema-messages.h>
#include <ovcore-business-asset-schema-transfer.h>
#include <ovcore-business-asset-schema.h>
#include <ovcore-business-asset.h>
#include <ovcore-business.h>
#include <ovcore-config-tools-import-flags.h>
#include <ovcore-events-import.h>
#include <ovcore-sessions-config-import.h>

#include <ovconfig.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovstrlist.h>

#include <jansson.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Json = std::unique_ptr<json_t, decltype(&json_decref)>;

// The result owns its reference and releases it by itself. Text that can't be parsed gives a null
// pointer, with no details of the error.
Json Parse(const char *text)
{
   return Json(json_loads(text, 0, nullptr), json_decref);
}

// Sorted keys and compact form make equal documents give equal text whatever the order their
// members were set in. jansson allocates the text and leaves it to the caller to free; where it
// returns none, the result is "null".
std::string Dump(json_t *json)
{
   char *text = json_dumps(json, JSON_SORT_KEYS | JSON_COMPACT);
   std::string result = (text != nullptr) ? text : "null";
   free(text);
   return result;
}

// The definitions in name order: the schema's own order follows insertion
// and the load's row order.
std::string SchemaText()
{
   // The array is owned here, but the loop below only borrows its elements, so they must not be
   // wrapped in a Json of their own.
   Json schema(GetAssetManagementSchemaAsJson(), json_decref);
   std::vector<std::string> definitions;
   size_t i;
   json_t *definition;
   json_array_foreach(schema.get(), i, definition)
      definitions.push_back(Dump(definition));
   // Sorting the finished texts makes the result depend on the definitions alone, so a schema from
   // memory can be compared with the same one after a load. A schema with no definitions gives no
   // text.
   std::sort(definitions.begin(), definitions.end());
   std::string text;
   for (const std::string &d : definitions)
      text += d + "\n";
   return text;
}

// The members use the looser spellings that must be accepted: a flag as the text "true" and
// another as 1, a hexadecimal limit as text that reads as 2, a system type in capitals, and a
// script with blanks round it that are trimmed.
const char *const SERIAL_DEFINITION = R"({"name":"serial","displayName":"Serial number","dataType":"string","isMandatory":"true",
   "isUnique":1,"isHidden":false,"autofillScript":"  return $node.name;  ","rangeMin":"0x2","rangeMax":40,"systemType":"SERIAL"})";
// The type is given by number, which comes back as "Enum", and one value of the map is a number,
// not text, and must be dropped.
const char *const COLOUR_DEFINITION = R"({"name":"colour","dataType":4,"enumMap":{"red":"Red","green":"Green","bad":7}})";

// A definition lives in the tables and in memory, so each test starts with both empty. The tables
// are not cleared at the end of a test; the next SetUp does that.
class AssetSchema : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ClearTables({L"am_attributes", L"am_enum_values", L"asset_properties"});
      ClearAssetAttributes();
   }
   void TearDown() override
   {
      ClearAssetAttributes();
      ResetObjectStore();
   }

   // A failed ASSERT in here ends only this helper, not the test that called it, so the test runs
   // on without the attribute.
   static void Create(const char *definition)
   {
      Json json = Parse(definition);
      ASSERT_EQ(CreateAssetAttributeFromJSON(json.get()), static_cast<uint32_t>(RCC_SUCCESS)) << definition;
   }
};

TEST_F(AssetSchema, NamesFollowThePatternAndDifferByLetterCase)
{
   // The order matters, as all cases run against one schema: "Serial_1" is taken the first time
   // and refused the second, while "serial_1" between them is a name of its own. Letters outside
   // ASCII are refused like blanks and hyphens.
   const std::pair<const char *, uint32_t> cases[] = {
       {"Serial_1", RCC_SUCCESS},       {"$cost", RCC_SUCCESS},          {"_x9", RCC_SUCCESS},
       {"serial_1", RCC_SUCCESS},       {"Serial_1", RCC_ASSET_ATTRIBUTE_EXISTS}, {"9lives", RCC_INVALID_OBJECT_NAME},
       {"rack-unit", RCC_INVALID_OBJECT_NAME}, {"rack unit", RCC_INVALID_OBJECT_NAME}, {"", RCC_INVALID_OBJECT_NAME},
       {"\xC3\xA9t\xC3\xA9", RCC_INVALID_OBJECT_NAME},
   };
   for (const auto &[name, rcc] : cases)
   {
      Json json(json_pack("{ss}", "name", name), json_decref);
      EXPECT_EQ(CreateAssetAttributeFromJSON(json.get()), rcc) << name;
   }
   Json nameless = Parse(R"({"displayName":"x"})");
   EXPECT_EQ(CreateAssetAttributeFromJSON(nameless.get()), static_cast<uint32_t>(RCC_INVALID_OBJECT_NAME));
   std::unique_ptr<StringSet> names(GetAssetAttributeNames(false));
   // The four are Serial_1, $cost, _x9 and serial_1; none of the refused names left a trace.
   EXPECT_EQ(names->size(), 4);
}

TEST_F(AssetSchema, DefinitionsReadLenientlyComeBackWholeFromTheDatabase)
{
   Create(SERIAL_DEFINITION);
   Create(COLOUR_DEFINITION);
   // This text is taken from memory, after the lenient input has been brought to its regular form,
   // and is what the load from the database has to reproduce.
   std::string before = SchemaText();
   EXPECT_NE(before.find(R"("autofillScript":"return $node.name;")"), std::string::npos) << before;
   EXPECT_NE(before.find(R"("dataType":"String")"), std::string::npos) << before;
   EXPECT_NE(before.find(R"("enumMap":{"green":"Green","red":"Red"})"), std::string::npos) << "a value that is no text is left out";
   AssetAttribute serial;
   ASSERT_TRUE(FindAssetAttribute(L"serial", &serial));
   EXPECT_TRUE(serial.isMandatory && serial.isUnique && !serial.isHidden);
   EXPECT_EQ(serial.rangeMin, 2);
   EXPECT_EQ(serial.systemType, AMSystemType::SERIAL);
   EXPECT_NE(serial.autofillProgram, nullptr);

   // This empties memory only. The rows stay in the tables, so whatever the load brings back comes
   // from there.
   ClearAssetAttributes();
   LoadAssetManagementSchema();
   EXPECT_EQ(SchemaText(), before);
   ASSERT_TRUE(FindAssetAttribute(L"serial", &serial));
   EXPECT_NE(serial.autofillProgram, nullptr) << "the stored script is compiled again";

   // Only two members are sent, one of them a flag as "TRUE". The full comparison below shows that
   // the type and the enum values were not reset.
   Json update = Parse(R"({"displayName":"Colour","isHidden":"TRUE"})");
   ASSERT_EQ(UpdateAssetAttributeFromJSON(L"colour", update.get()), static_cast<uint32_t>(RCC_SUCCESS));
   Json colour(GetAssetAttributeAsJson(L"colour"), json_decref);
   EXPECT_EQ(Dump(colour.get()), R"({"autofillScript":null,"dataType":"Enum","displayName":"Colour","enumMap":{"green":"Green","red":"Red"},)"
                                 R"("isHidden":true,"isMandatory":false,"isUnique":false,"name":"colour","rangeMax":0,"rangeMin":0,)"
                                 R"("systemType":"None"})")
       << "members not sent are kept";
   // An empty map that is sent differs from a map left out: it removes the values, in the database
   // too.
   Json cleared = Parse(R"({"enumMap":{}})");
   ASSERT_EQ(UpdateAssetAttributeFromJSON(L"colour", cleared.get()), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM am_enum_values"), L"0");
   // Names are looked up by exact letter case, so "Colour" does not find "colour".
   EXPECT_EQ(UpdateAssetAttributeFromJSON(L"Colour", cleared.get()), static_cast<uint32_t>(RCC_UNKNOWN_ATTRIBUTE));
}

TEST_F(AssetSchema, ARefusedUpdateOrDeleteLeavesSchemaAndAssetsAsTheyWere)
{
   Create(COLOUR_DEFINITION);
   auto asset = Insert(std::make_shared<Asset>(L"desk"));
   ASSERT_EQ(asset->setProperty(L"colour", L"red", 0).first, static_cast<uint32_t>(RCC_SUCCESS));
   std::string before = SchemaText();
   // The stored display name is read beforehand because memory alone could not show a half-done
   // change in the database.
   std::wstring storedName = QueryValue(L"SELECT display_name FROM am_attributes WHERE attr_name='colour'");

   // Only the table of enum values is taken away; the attribute's own row can still be written. An
   // update without a transaction would therefore leave the new display name behind.
   ExecuteSQL(L"ALTER TABLE am_enum_values RENAME TO am_enum_values_away");
   Json update = Parse(R"({"displayName":"Colour","enumMap":{"blue":"Blue"}})");
   uint32_t updated = UpdateAssetAttributeFromJSON(L"colour", update.get());
   uint32_t deleted = DeleteAssetAttribute(L"colour");
   // The table comes back before the checks, because a failed ASSERT ends the test and would leave
   // the database without it.
   ExecuteSQL(L"ALTER TABLE am_enum_values_away RENAME TO am_enum_values");

   EXPECT_EQ(updated, static_cast<uint32_t>(RCC_DB_FAILURE));
   EXPECT_EQ(deleted, static_cast<uint32_t>(RCC_DB_FAILURE));
   EXPECT_EQ(SchemaText(), before);
   EXPECT_EQ(QueryValue(L"SELECT display_name FROM am_attributes WHERE attr_name='colour'"), storedName) << "the update was rolled back";
   ASSERT_NE(asset->getProperty(L"colour"), nullptr);

   // The same delete now succeeds, and it also removes the value the asset held, which the refused
   // one had to leave in place.
   ASSERT_EQ(DeleteAssetAttribute(L"colour"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(asset->getProperty(L"colour"), nullptr);
   EXPECT_EQ(SchemaText(), "");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM am_attributes"), L"0");
}

TEST_F(AssetSchema, TheJsonExportImportsBackAndSkipsExistingNamesUnlessOverwritten)
{
   Create(SERIAL_DEFINITION);
   Create(COLOUR_DEFINITION);
   StringList names;
   names.add(L"colour");
   names.add(L"serial");
   // A name that is not in the schema is passed over by the export, which leaves two definitions
   // for three names.
   names.add(L"missing");
   Json exported(json_array(), json_decref);
   ExportAssetManagementSchema(exported.get(), names);
   ASSERT_EQ(json_array_size(exported.get()), 2u);
   std::string before = SchemaText();

   // Tables and memory are both cleared, so "serial" is new to the import while "colour" exists
   // with a different display name.
   ClearTables({L"am_attributes", L"am_enum_values"});
   ClearAssetAttributes();
   Create(R"({"name":"colour","displayName":"Local"})");
   // Two entries that can't be imported join the two good ones. Each must give its own error line
   // in the log without spoiling the rest. The array takes over the packed objects.
   json_array_append_new(exported.get(), json_pack("{ss}", "name", "bad-name"));
   json_array_append_new(exported.get(), json_pack("{ss}", "displayName", "nameless"));
   ImportContext skipping;
   ImportAssetManagementSchema(exported.get(), false, &skipping);
   std::wstring log = skipping.getLog().cstr();
   EXPECT_NE(log.find(L"Found existing asset attribute \"colour\" (skipping)"), std::wstring::npos) << log;
   EXPECT_NE(log.find(L"Asset attribute \"serial\" created"), std::wstring::npos) << log;
   EXPECT_NE(log.find(L"[ERROR] Invalid name format for asset attribute \"bad-name\""), std::wstring::npos) << log;
   EXPECT_NE(log.find(L"[ERROR] No name specified for asset attribute"), std::wstring::npos) << log;
   EXPECT_EQ(GetAssetAttributeDisplayName(L"colour"), String(L"Local"));

   // The same four entries are imported again. This time "colour" is replaced, and the schema has
   // to equal the exported one, so the faulty entries add nothing.
   ImportContext overwriting;
   ImportAssetManagementSchema(exported.get(), true, &overwriting);
   EXPECT_EQ(SchemaText(), before);
   // Loading once more compares the tables with the export, not just what the import left in
   // memory.
   ClearAssetAttributes();
   LoadAssetManagementSchema();
   EXPECT_EQ(SchemaText(), before) << "the imported definitions were stored";
}

TEST_F(AssetSchema, TheFileFormImportsThroughTheLegacyXmlDocument)
{
   Create(R"({"name":"colour","displayName":"Local"})");
   // The first two entries are good, except for an enum value without a name; the third has no
   // name and the fourth begins with a digit. Types are given by number here.
   const char *document = R"(<configuration><ovslVersionV5>true</ovslVersionV5><assetManagementSchema>
      <attribute id="1"><name>serial</name><displayName>Serial number</displayName><dataType>0</dataType><mandatory>true</mandatory>
         <unique>true</unique><hidden>false</hidden><script>return 1;</script><rangeMin>0</rangeMin><rangeMax>40</rangeMax>
         <systemType>1</systemType></attribute>
      <attribute id="2"><name>colour</name><dataType>4</dataType><enumValues>
         <enumValue id="1"><name>red</name><value>Red</value></enumValue><enumValue id="2"><value>nameless</value></enumValue>
      </enumValues></attribute>
      <attribute id="3"><displayName>no name</displayName></attribute>
      <attribute id="4"><name>9bad</name></attribute>
   </assetManagementSchema></configuration>)";
   // Both runs work on the same schema, one after the other: without the flag "colour" is skipped,
   // with it the entry is overwritten.
   const std::pair<uint32_t, const wchar_t *> runs[] = {
       {0, L"Found existing asset attribute \"colour\" (skipping)"},
       {IMPORT_UPDATE_ASSET_SCHEMA, L"Found existing asset attribute \"colour\" (overwrite)"},
   };
   for (const auto &[flags, line] : runs)
   {
      ImportContext *context = nullptr;
      // The import as a whole answers success even though two entries are refused; those show up
      // only in the log.
      EXPECT_EQ(ImportConfigFromContent(document, flags, 0, &context), static_cast<uint32_t>(RCC_SUCCESS));
      std::wstring log = context->getLog().cstr();
      // The import hands its context over to the caller, who deletes it. The log text is copied
      // first because the checks below still need it.
      delete context;
      EXPECT_NE(log.find(line), std::wstring::npos) << log;
      EXPECT_NE(log.find(L"[ERROR] No name specified"), std::wstring::npos) << log;
      EXPECT_NE(log.find(L"[ERROR] Invalid name format"), std::wstring::npos) << log;
      EXPECT_EQ(log.find(L"not imported"), std::wstring::npos) << log;
   }
   Json serial(GetAssetAttributeAsJson(L"serial"), json_decref);
   // Data type 0 comes out as "String" and system type 1 as "Serial". The enum map is empty
   // because the entry has no such element.
   EXPECT_EQ(Dump(serial.get()), R"({"autofillScript":"return 1;","dataType":"String","displayName":"Serial number","enumMap":{},)"
                                 R"("isHidden":false,"isMandatory":true,"isUnique":true,"name":"serial","rangeMax":40,"rangeMin":0,)"
                                 R"("systemType":"Serial"})");
   Json colour(GetAssetAttributeAsJson(L"colour"), json_decref);
   // The second enum value has no name to be stored under, so only "red" is kept.
   EXPECT_NE(Dump(colour.get()).find(R"("enumMap":{"red":"Red"})"), std::string::npos) << Dump(colour.get());
   // Two rows for four entries in two runs: overwriting adds no second row, and the refused
   // entries were never stored.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM am_attributes"), L"2");
}
} // namespace

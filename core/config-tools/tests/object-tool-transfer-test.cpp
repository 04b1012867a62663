// Object tools moved between servers through their configuration document
// element, on a database made by the creation script: a tool exported and
// imported after its server forgot it comes back whole, the icon rules
// reuse, change or create library images, and the access list of an
// imported tool is never "Everyone".
#include "core-db-environment.h"

#include <ovcore-config-tools-export.h>
#include <ovcore-config-tools-object-tool-transfer.h>
#include <ovcore-config-tools-object-tools.h>
#include <ovcore-kernel-ids.h>

#include <ovconfig.h>
#include <ovjson.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The narrow form goes into JSON records and the wide form into SQL, so the two constants must
// stay the same text for lookups to find the imported tool.
const char *const GUID = "4c0b2f7e-8a51-4d4e-9a4e-3b1f0e6a7c21";
const std::wstring WGUID = L"4c0b2f7e-8a51-4d4e-9a4e-3b1f0e6a7c21";
const char *const OTHER_IMAGE = "7d9e2a10-1b2c-4d3e-8f40-5a6b7c8d9e0f";
// Must spell the same 14 bytes as the array the export test binds into the images table, since
// that test compares the exported member with this text. The digits are upper case, as the export
// writes them.
const char *const GIF_HEX = "474946383961010001000000002C";

// The caller owns the result and has to release it. A parse error is only recorded as a failure,
// with the parser's message and the text, and null is returned.
json_t *ParseJson(const std::string &text)
{
   json_error_t error;
   json_t *json = json_loads(text.c_str(), 0, &error);
   EXPECT_NE(json, nullptr) << error.text << ": " << text;
   return json;
}

// Sorted keys make two dumps comparable as text whatever order the members were added in.
// JSON_ENCODE_ANY is needed because jansson otherwise refuses a bare string such as the "image"
// member. A missing member gives "(null)", which fails a comparison readably.
std::string DumpJson(const json_t *value)
{
   char *text = json_dumps(value, JSON_COMPACT | JSON_SORT_KEYS | JSON_ENCODE_ANY);
   std::string result = (text != nullptr) ? text : "(null)";
   free(text);
   return result;
}

// Collects what an import reports. Lines pile up over successive imports with one log, so last()
// belongs to the latest import only if that import wrote something.
struct ImportLog
{
   std::vector<std::pair<int, std::wstring>> lines;
   ImportLogWriter writer()
   {
      // The closure holds a pointer to this log, so the log must outlive the import that was given
      // the writer.
      return [this](int type, const wchar_t *label, const wchar_t *text)
      {
         EXPECT_STREQ(label, L"ImportObjectTool()");
         lines.emplace_back(type, text);
      };
   }
   // The empty case matters because assertions print last() even when an import failed without a
   // line.
   std::wstring last() const { return lines.empty() ? L"" : lines.back().second; }
};

// Parses and releases the record around one import, so a test can write its record as text. The
// log is required: its writer is taken without a null check.
bool Import(const std::string &record, bool replace, uint32_t userId, ImportLog *log)
{
   json_t *json = ParseJson(record);
   bool imported = ImportObjectTool(json, replace, userId, log->writer());
   json_decref(json);
   return imported;
}

std::wstring SqlValue(const std::wstring &query)
{
   return QueryValue(query.c_str());
}

// The id is looked up again at each use because the import assigns it and the record carries only
// the GUID.
std::wstring ToolId()
{
   return SqlValue(L"SELECT tool_id FROM object_tools WHERE guid='" + WGUID + L"'");
}

std::wstring IconOfTool()
{
   return SqlValue(L"SELECT icon FROM object_tools WHERE guid='" + WGUID + L"'");
}

// A record of the test tool with the given icon members.
std::string Record(const std::string &icon, const char *name = "Ping &host")
{
   // The icon text is spliced in after the last member, so it must be empty or start with its own
   // comma, as in `, "iconId": "..."`. Neither it nor the name is escaped, so both must already be
   // valid JSON.
   return std::string(R"({"guid": ")") + GUID + R"(", "name": ")" + name + R"(", "type": 4, "data": "http://x")" + icon + "}";
}
} // namespace

class ObjectToolTransferTest : public testing::Test
{
 protected:
   // The id table is prepared once for the suite while the tables are emptied before each test.
   // Tests therefore read a tool's id back rather than expect a particular number.
   static void SetUpTestSuite() { ASSERT_TRUE(InitIdTable()); }
   void SetUp() override
   {
      ClearTables({L"object_tools", L"object_tools_acl", L"object_tools_table_columns", L"input_fields", L"localized_strings", L"images"});
   }
};

TEST_F(ObjectToolTransferTest, AnExportedToolComesBackWholeOnAServerThatForgotIt)
{
   // Fills each part that lives in a table of its own: two columns, two input fields and one
   // translation. A part lost on the way then shows up in the comparison below.
   json_t *document = ParseJson(R"({"name": "Interfaces", "type": "snmp-table", "data": "Interfaces of %n", "description": "ifTable",
      "flags": {"generatesOutput": true}, "filter": "<objectMenuFilter><flags>1</flags></objectMenuFilter>", "remotePort": 22,
      "columns": [{"name": "Name", "oid": ".1.3.6.1.2.1.2.2.1.2", "format": 0}, {"name": "Type", "oid": ".1.3.6.1.2.1.2.2.1.3", "format": 1}],
      "inputFields": [{"name": "a", "type": 0, "displayName": "A"}, {"name": "b", "type": 1, "displayName": "B"}],
      "translations": [{"field": "name", "language": "de", "value": "Schnittstellen"}]})");
   uint32_t toolId = 0;
   ASSERT_EQ(CreateObjectToolFromJson(document, &toolId), RCC_SUCCESS);
   json_decref(document);
   // The icon is attached by SQL rather than by an import, so the export is tested without relying
   // on the import's icon rules. A GUID has 36 characters, and the iterator pair widens them one
   // by one.
   ExecuteSQL((L"UPDATE object_tools SET icon='" + std::wstring(OTHER_IMAGE, OTHER_IMAGE + 36) + L"' WHERE tool_id=" + std::to_wstring(toolId)).c_str());
   ExecuteSQL((L"INSERT INTO images (guid,name,category,mimetype,protected) VALUES ('" + std::wstring(OTHER_IMAGE, OTHER_IMAGE + 36) +
               L"','icon','Object Tools','image/gif',0)")
                  .c_str());
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // No WHERE is needed: the fixture emptied the images table and the row inserted above is the
   // only one.
   db_statement_t *stmt = DBPrepare(hdb, L"UPDATE images SET image_data=?");
   const uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x2C};
   DBBind(stmt, 1, DB_SQLTYPE_TEXT, gif, sizeof(gif), DB_BIND_STATIC);
   ASSERT_TRUE(DBExecute(stmt));
   DBFreeStatement(stmt);
   DBConnectionPoolReleaseConnection(hdb);

   json_t *record = CreateObjectToolExportRecord(toolId);
   ASSERT_NE(record, nullptr);
   // Kept as text because the record itself is released after the import, while the last
   // comparison of this test still needs it.
   std::string exported = DumpJson(record);
   EXPECT_EQ(DumpJson(json_object_get(record, "image")), std::string("\"") + GIF_HEX + "\"");
   EXPECT_EQ(DumpJson(json_object_get(record, "iconMimetype")), "\"image/gif\"");
   // The snapshot must be taken before the tables are cleared, as it is what the imported tool is
   // measured against.
   json_t *before = GetObjectToolIntoJSON(toolId, 0, true);
   std::wstring guid = SqlValue(L"SELECT guid FROM object_tools WHERE tool_id=" + std::to_wstring(toolId));

   // The other server: none of the tool's rows and no image.
   ClearTables({L"object_tools", L"object_tools_acl", L"object_tools_table_columns", L"input_fields", L"localized_strings", L"images"});
   ImportLog log;
   ASSERT_TRUE(ImportObjectTool(record, true, 0, log.writer())) << log.last();
   json_decref(record);
   std::wstring newId = SqlValue(L"SELECT tool_id FROM object_tools WHERE guid='" + guid + L"'");
   ASSERT_NE(newId, L"<none>");
   json_t *after = GetObjectToolIntoJSON(static_cast<uint32_t>(std::stoul(newId)), 0, true);
   // Members that may rightly differ are removed from both sides before comparing. The id is
   // assigned anew, the access list is checked by itself, and the order of the input fields is
   // checked through their sequence number.
   json_object_del(before, "id");
   json_object_del(after, "id");
   json_object_del(before, "acl");
   // User 0 stands for the server's own import, so no access row is written. With a real user id
   // the new tool would get that user, as the access list test shows.
   EXPECT_EQ(DumpJson(json_object_get(after, "acl")), "[]") << "the server's own import gives a new tool no user";
   json_object_del(after, "acl");
   json_object_del(before, "inputFields");
   json_object_del(after, "inputFields");
   EXPECT_EQ(DumpJson(after), DumpJson(before));
   json_decref(before);
   json_decref(after);
   EXPECT_EQ(SqlValue(L"SELECT mimetype FROM images WHERE guid='" + std::wstring(OTHER_IMAGE, OTHER_IMAGE + 36) + L"'"), L"image/gif");
   EXPECT_EQ(SqlValue(L"SELECT sequence_num FROM input_fields WHERE name='b'"), L"2");
   // Exporting the imported tool closes the circle: apart from the id, the second record must
   // equal the first, including the image bytes and the MIME type.
   json_t *again = CreateObjectToolExportRecord(static_cast<uint32_t>(std::stoul(newId)));
   json_object_del(again, "id");
   json_t *first = ParseJson(exported);
   json_object_del(first, "id");
   EXPECT_EQ(DumpJson(again), DumpJson(first)) << "the record exports again as it was";
   json_decref(again);
   json_decref(first);
}

// One tool goes through successive imports, and each step starts from the icon the previous one
// left. The steps can't be reordered or run alone without changing what they prove.
TEST_F(ObjectToolTransferTest, IconsAreReusedChangedOrCreatedByTheirRules)
{
   ImportLog log;
   std::string gif = std::string(R"(, "image": ")") + GIF_HEX + "\"";
   ASSERT_TRUE(Import(Record(gif), true, 0, &log));
   std::wstring icon = IconOfTool();
   // The tool is called "Ping &host", and the image name drops the ampersand to read "Ping host".
   EXPECT_EQ(SqlValue(L"SELECT name FROM images WHERE guid='" + icon + L"'"), L"Object tool: Ping host") << "accelerator marks go";
   EXPECT_EQ(SqlValue(L"SELECT mimetype FROM images WHERE guid='" + icon + L"'"), L"image/gif") << "guessed from the bytes";

   ASSERT_TRUE(Import(Record(gif), true, 0, &log));
   EXPECT_EQ(IconOfTool(), icon) << "equal bytes keep the icon";
   // The count shows that the second import added no image; an equal GUID alone would not rule out
   // a stray row.
   EXPECT_EQ(SqlValue(L"SELECT count(*) FROM images"), L"1");

   // Different bytes arrive while no other tool uses the icon, so the image row is rewritten under
   // its old GUID. The type then has to come from the bytes, because the given one is empty.
   ASSERT_TRUE(Import(Record(R"(, "image": "89504E470D0A1A0A00", "iconMimetype": "")"), true, 0, &log));
   EXPECT_EQ(IconOfTool(), icon) << "the tool's own unshared icon changes in place";
   EXPECT_EQ(SqlValue(L"SELECT mimetype FROM images WHERE guid='" + icon + L"'"), L"image/png") << "an empty MIME type counts as none";

   // A second tool now points at the same image, which makes it shared. From here on a change in
   // place would alter that other tool's icon too.
   ExecuteSQL((L"INSERT INTO object_tools (tool_id,guid,tool_name,tool_type,flags,remote_port,applicable_classes,icon) VALUES "
               L"(77777,'00000000-0000-0000-0000-000000077777','other',4,0,0,15,'" + icon + L"')")
                  .c_str());
   ASSERT_TRUE(Import(Record(gif), true, 0, &log));
   std::wstring created = IconOfTool();
   EXPECT_NE(created, icon) << "an icon another tool uses is left to it";
   // The plain name is still held by the first image, so the new one gets the tool id as a suffix.
   // For a tool with id 5 that is "Object tool: Ping host-5".
   EXPECT_EQ(SqlValue(L"SELECT name FROM images WHERE guid='" + created + L"'"), L"Object tool: Ping host-" + ToolId());

   std::wstring other(OTHER_IMAGE, OTHER_IMAGE + 36);
   ExecuteSQL((L"INSERT INTO images (guid,name,category,mimetype,protected) VALUES ('" + other + L"','shared','Network','image/png',0)").c_str());
   // The record names an existing image and also brings GIF bytes. The tool takes over the named
   // image, but the bytes are not written, because its category is Network; its type stays
   // image/png.
   ASSERT_TRUE(Import(Record(std::string(R"(, "iconId": ")") + OTHER_IMAGE + "\"" + gif), true, 0, &log));
   EXPECT_EQ(IconOfTool(), other);
   EXPECT_EQ(SqlValue(L"SELECT mimetype FROM images WHERE guid='" + other + L"'"), L"image/png") << "an image of another category is not touched";

   ASSERT_TRUE(Import(Record(""), true, 0, &log));
   EXPECT_EQ(IconOfTool(), L"00000000-0000-0000-0000-000000000000") << "a record without an icon removes it";

   std::string svg = "3C737667206F6E6C6F61643D22782220786D6C6E733D22687474703A2F2F7777772E77332E6F72672F323030302F737667222F3E"; // <svg onload="x" xmlns=".../svg"/>
   ASSERT_TRUE(Import(Record(std::string(R"(, "image": ")") + svg + "\""), true, 0, &log));
   std::wstring svgIcon = IconOfTool();
   EXPECT_EQ(SqlValue(L"SELECT mimetype FROM images WHERE guid='" + svgIcon + L"'"), L"image/svg+xml");
   json_t *exported = CreateObjectToolExportRecord(static_cast<uint32_t>(std::stoul(ToolId())));
   std::string hex = json_string_value(json_object_get(exported, "image"));
   json_decref(exported);
   // The needle is the word onload in the hex form the export uses, so the search runs on the
   // exported text without decoding it.
   EXPECT_EQ(hex.find("6F6E6C6F6164"), std::string::npos) << "the stored SVG lost its onload handler";

   // The import still succeeds: a refused icon costs the tool its icon, which becomes the zero
   // GUID, and not the rest of the record.
   ASSERT_TRUE(Import(Record(R"(, "image": "3C68746D6C3E", "iconMimetype": "image/svg+xml")"), true, 0, &log));
   EXPECT_EQ(IconOfTool(), L"00000000-0000-0000-0000-000000000000") << "an SVG that cannot be sanitized is refused";
}

// The declared MIME type must not decide whether an image is sanitized. Each type here comes with
// the same SVG, and the stored result must have lost its handler.
TEST_F(ObjectToolTransferTest, AnSvgIconIsSanitizedWhateverTypeItClaims)
{
   // Writes two upper case digits per byte, the form the export uses, so '<' (0x3C) becomes "3C".
   // The loop variable is unsigned because a negative char would index before the digit string.
   auto hex = [](const std::string &bytes)
   {
      std::string text;
      for (unsigned char c : bytes)
         text += "0123456789ABCDEF"[c >> 4], text += "0123456789ABCDEF"[c & 15];
      return text;
   };
   const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" onload="x"><rect width="1" height="1"/></svg>)";
   // In order: a type with a parameter, one in upper case, a different image type, and one that
   // says nothing about images.
   const char *types[] = {"image/svg+xml; charset=utf-8", "IMAGE/SVG+XML", "image/png", "application/octet-stream"};
   ImportLog log;
   for (const char *type : types)
   {
      SCOPED_TRACE(type);
      ASSERT_TRUE(Import(Record(R"(, "image": ")" + hex(svg) + R"(", "iconMimetype": ")" + type + "\""), true, 0, &log));
      json_t *exported = CreateObjectToolExportRecord(static_cast<uint32_t>(std::stoul(ToolId())));
      const char *stored = json_string_value(json_object_get(exported, "image"));
      // A record without an image becomes an empty string, so the check below fails with a message
      // instead of building a string from null.
      std::string storedHex = (stored != nullptr) ? stored : "";
      json_decref(exported);
      // Finding the rectangle proves that the icon was kept. Without this check an icon dropped
      // altogether would also pass the search for onload.
      EXPECT_NE(storedHex.find(hex("<rect")), std::string::npos) << storedHex;
      EXPECT_EQ(storedHex.find(hex("onload")), std::string::npos) << storedHex;
   }

   std::string deep = R"(<svg xmlns="http://www.w3.org/2000/svg">)";
   // The groups are balanced, so the document is well formed and only its depth can be the reason
   // for refusing it.
   for (int i = 0; i < 100000; i++)
      deep += "<g>";
   for (int i = 0; i < 100000; i++)
      deep += "</g>";
   ASSERT_TRUE(Import(Record(R"(, "image": ")" + hex(deep + "</svg>") + "\""), true, 0, &log));
   EXPECT_EQ(IconOfTool(), L"00000000-0000-0000-0000-000000000000") << "an icon nested beyond any drawing is refused";
}

TEST_F(ObjectToolTransferTest, AnImportedToolNeverGrantsEveryone)
{
   ImportLog log;
   ASSERT_TRUE(Import(Record(""), true, 41, &log));
   // A newly created tool gets one access row, for the user who imports it.
   EXPECT_EQ(SqlValue(L"SELECT user_id FROM object_tools_acl WHERE tool_id=" + ToolId()), L"41");
   EXPECT_NE(log.last().find(L"importing user"), std::wstring::npos) << log.last();

   // A second entry is added by hand so that keeping the list differs visibly from rebuilding it.
   // A rebuilt list would have one row, and one extended by user 42 would have three.
   ExecuteSQL((L"INSERT INTO object_tools_acl (tool_id,user_id) VALUES (" + ToolId() + L",1073741830)").c_str());
   ASSERT_TRUE(Import(Record("", "Renamed"), true, 42, &log));
   EXPECT_EQ(SqlValue(L"SELECT count(*) FROM object_tools_acl WHERE tool_id=" + ToolId()), L"2") << "a replaced tool keeps its list";
   EXPECT_EQ(SqlValue(L"SELECT tool_name FROM object_tools WHERE tool_id=" + ToolId()), L"Renamed");
   EXPECT_NE(log.last().find(L"kept"), std::wstring::npos) << log.last();

   size_t lines = log.lines.size();
   // With replacing off, an existing tool counts as a successful import although nothing changes.
   // The number of log lines is remembered first because the log already holds lines from the
   // earlier imports.
   ASSERT_TRUE(Import(Record("", "Not applied"), false, 42, &log));
   EXPECT_EQ(SqlValue(L"SELECT tool_name FROM object_tools WHERE tool_id=" + ToolId()), L"Renamed") << "replacing off leaves it alone";
   EXPECT_EQ(log.lines.size(), lines) << "and reports nothing";
}

TEST_F(ObjectToolTransferTest, FaultyRecordsAreRefusedWithTheirReason)
{
   // Pairs a record with the one log line it must produce. The GUID is judged before the type: the
   // second record has a valid type and is still refused for its GUID.
   struct Case
   {
      std::string record;
      std::wstring line;
   } cases[] = {
       {R"({"name": "x", "type": 4})", L"Missing object tool GUID"},
       {R"({"guid": "not-a-guid", "type": 4})", L"Object tool GUID not-a-guid is invalid"},
       {std::string(R"({"guid": ")") + GUID + R"(", "type": 0})", L"Object tool " + WGUID + L" has unsupported type 0"},
       {std::string(R"({"guid": ")") + GUID + R"(", "type": "11"})", L"Object tool " + WGUID + L" has unsupported type 11"},
   };
   for (const Case &c : cases)
   {
      ImportLog log;
      EXPECT_FALSE(Import(c.record, true, 0, &log)) << c.record;
      // An assertion rather than an expectation, because the next checks read the first line and
      // would run past the end of an empty log.
      ASSERT_EQ(log.lines.size(), 1u) << c.record;
      EXPECT_EQ(log.lines[0].first, 1);
      EXPECT_EQ(log.lines[0].second, c.line);
   }
   // Refused records must leave nothing behind, so the table is still empty after the whole
   // series.
   EXPECT_EQ(SqlValue(L"SELECT count(*) FROM object_tools"), L"0");
}

// The older XML form goes through the overload that takes a configuration element. Its columns are
// listed in reverse, 2 before 1, to show that the id attribute and not the position decides the
// order.
TEST_F(ObjectToolTransferTest, ALegacyElementImportsItsColumnsAndInputFieldsInOrder)
{
   const char *xml =
       R"(<configuration><objectTools><objectTool><guid>4c0b2f7e-8a51-4d4e-9a4e-3b1f0e6a7c21</guid><name>Legacy</name><type>3</type>
          <data>t&#x7F;Test.ToolRows&#x7F;(\w+)</data><flags>2</flags><applicableClasses>15</applicableClasses>
          <columns><column id="2"><name>Second</name><captureGroup>2</captureGroup></column><column id="1"><name>First</name><captureGroup>1</captureGroup></column></columns>
          <inputFields><inputField id="1"><name>x</name><type>1</type></inputField></inputFields></objectTool></objectTools></configuration>)";
   Config config;
   ASSERT_TRUE(config.loadXmlConfigFromMemory(xml, strlen(xml), L"legacy", "configuration", false));
   ConfigEntry *element = config.getEntry(L"/objectTools/objectTool");
   ASSERT_NE(element, nullptr);
   ImportLog log;
   ASSERT_TRUE(ImportObjectTool(element, true, 0, log.writer())) << log.last();
   std::wstring toolId = ToolId();
   // Column ids start at 1 in the element and column numbers at 0 in the table, so id 1 ("First")
   // is stored as column 0 and id 2, with capture group 2, as column 1.
   EXPECT_EQ(SqlValue(L"SELECT col_name FROM object_tools_table_columns WHERE col_number=0 AND tool_id=" + toolId), L"First");
   EXPECT_EQ(SqlValue(L"SELECT col_substr FROM object_tools_table_columns WHERE col_number=1 AND tool_id=" + toolId), L"2");
   EXPECT_EQ(SqlValue(L"SELECT applicable_classes FROM object_tools WHERE tool_id=" + toolId), L"1");
   EXPECT_EQ(SqlValue(L"SELECT count(*) FROM object_tools WHERE description IS NULL AND tool_id=" + toolId), L"1") << "absent texts are NULL";
   // Input fields, unlike columns, keep their id as the sequence number: id 1 stays 1.
   EXPECT_EQ(SqlValue(L"SELECT sequence_num FROM input_fields WHERE name='x'"), L"1");
}

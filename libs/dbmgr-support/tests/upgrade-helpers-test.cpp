// Helpers of the upgrade steps: event templates and policy rules, library scripts added once,
// object queries, GUIDs from a mapping or fresh, and the decoding of "#xx" escaped strings.
#include "dbmgr-test-support.h"
#include <ovuuid.h>

// Runs the upgrade helpers against small tables that the tests create themselves, as a fixture
// parameterised by database backend. A typical test fills a table with exec, calls the helper, and
// reads single fields back through value, so it checks the stored rows as well as the returned
// flag. DecodeSQLString works on a plain buffer, so its cases run as an ordinary TEST without the
// fixture.
class UpgradeHelpers : public DBMgrTest
{
};
INSTANTIATE_FOR_ALL_BACKENDS(UpgradeHelpers);

TEST_P(UpgradeHelpers, EventTemplatesQuoteTheirTexts)
{
   exec(L"CREATE TABLE event_cfg (event_code integer, event_name varchar(63), severity integer, flags integer, message varchar(255),"
        L" description varchar(255), guid varchar(36))");
   // An apostrophe in the message or description would end an SQL literal early unless it is
   // escaped, while %1 has to reach the table unchanged.
   EXPECT_TRUE(CreateEventTemplate(100, L"SYS_TEST", 2, 1, L"0e2a3c5c-1111-4b6b-a1a4-6c1b2cf0e0a1", L"It's %1", L"Test's"));
   EXPECT_TRUE(CreateEventTemplate(101, L"SYS_NO_GUID", 0, 0, nullptr, L"m", L"d"));
   EXPECT_EQ(value(L"SELECT message FROM event_cfg WHERE event_code=100"), "It's %1");
   EXPECT_EQ(value(L"SELECT guid FROM event_cfg WHERE event_code=100"), "0e2a3c5c-1111-4b6b-a1a4-6c1b2cf0e0a1");
   // count(guid) skips NULLs, so 0 means that the null GUID was stored as NULL.
   EXPECT_EQ(value(L"SELECT count(guid) FROM event_cfg WHERE event_code=101"), "0");
}

TEST_P(UpgradeHelpers, EventPolicyRules)
{
   exec(L"CREATE TABLE event_policy (rule_id integer, rule_guid varchar(36))");
   exec(L"CREATE TABLE policy_event_list (rule_id integer, event_code integer)");
   EXPECT_EQ(NextFreeEPPruleID(), 1u);
   exec(L"INSERT INTO event_policy (rule_id,rule_guid) VALUES (4,'rule-four')");
   // The next ID follows the highest one in use: with only rule 4 present the result is 5, and the
   // gap from 1 to 3 is not filled.
   EXPECT_EQ(NextFreeEPPruleID(), 5u);
   EXPECT_FALSE(IsEventPairInUse(10, 11));
   EXPECT_TRUE(AddEventToEPPRule(L"rule-four", 11));
   // An unknown rule GUID is not a failure: the call returns true but adds no row, which the count
   // of 1 below confirms.
   EXPECT_TRUE(AddEventToEPPRule(L"no-such-rule", 12));
   // One used code is enough for the pair to count as in use: 11 was added, 10 never was.
   EXPECT_TRUE(IsEventPairInUse(10, 11));
   EXPECT_EQ(value(L"SELECT count(*) FROM policy_event_list"), "1");
}

TEST_P(UpgradeHelpers, LibraryScriptsAreNotDuplicated)
{
   exec(L"CREATE TABLE script_library (script_id integer, guid varchar(36), script_name varchar(255), script_code text)");
   EXPECT_TRUE(CreateLibraryScript(1, L"0e2a3c5c-1111-4b6b-a1a4-6c1b2cf0e0a1", L"Hook::Test", L"return 1;"));
   // With no GUID given, the existing name is what marks this as a duplicate. The call still
   // succeeds, and the stored code stays "return 1;".
   EXPECT_TRUE(CreateLibraryScript(2, nullptr, L"Hook::Test", L"return 2;"));
   EXPECT_TRUE(CreateLibraryScript(3, nullptr, L"Other's", L"return 3;"));
   EXPECT_EQ(value(L"SELECT count(*) FROM script_library"), "2");
   EXPECT_EQ(value(L"SELECT script_code FROM script_library WHERE script_name='Hook::Test'"), "return 1;");
}

TEST_P(UpgradeHelpers, ObjectNamesAndQueries)
{
   exec(L"CREATE TABLE object_properties (object_id integer, name varchar(63))");
   exec(L"INSERT INTO object_properties (object_id,name) VALUES (9,'router')");
   wchar_t buffer[64];
   EXPECT_STREQ(DBMgrGetObjectName(9, buffer, false), L"router");
   // The last argument picks the result for an unknown object: true gives the ID in brackets,
   // false gives null.
   EXPECT_STREQ(DBMgrGetObjectName(10, buffer, true), L"[10]");
   EXPECT_EQ(DBMgrGetObjectName(10, buffer, false), nullptr);
   EXPECT_TRUE(DBMgrExecuteQueryOnObject(9, L"UPDATE object_properties SET name='switch' WHERE object_id=?"));
   EXPECT_EQ(value(L"SELECT name FROM object_properties WHERE object_id=9"), "switch");
   EXPECT_FALSE(DBMgrExecuteQueryOnObject(9, L"UPDATE nowhere SET x=1 WHERE id=?"));
}

TEST_P(UpgradeHelpers, GenerateGUIDUsesMappingThenFreshOnes)
{
   exec(L"CREATE TABLE things (id integer, guid varchar(36))");
   exec(L"INSERT INTO things (id) VALUES (1)");
   exec(L"INSERT INTO things (id) VALUES (2)");
   exec(L"INSERT INTO things (id) VALUES (3)");
   // The array is passed without a length, so the {0, nullptr} entry ends it. Only row 2 is
   // mapped; rows 1 and 3 must receive generated GUIDs.
   static const GUID_MAPPING mapping[] = {{2, L"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"}, {0, nullptr}};
   EXPECT_TRUE(GenerateGUID(L"things", L"id", L"guid", mapping));
   EXPECT_EQ(value(L"SELECT guid FROM things WHERE id=2"), "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
   std::string first = value(L"SELECT guid FROM things WHERE id=1");
   std::string third = value(L"SELECT guid FROM things WHERE id=3");
   EXPECT_FALSE(uuid::parseA(first.c_str()).isNull()) << first;
   // One GUID shared by all unmapped rows would still parse, so the two are compared as well.
   EXPECT_NE(first, third);
}

TEST(DecodeSQLString, HashAndTwoHexDigits)
{
   struct Case
   {
      const wchar_t *input, *expected;
   };
   // A character that is not a hex digit counts as 0, so "#4z" gives 0x40, which is "@". A # with
   // fewer than two characters after it stays as it is.
   static const Case cases[] = {
       {L"#41", L"A"},     {L"#23", L"#"},       {L"a#2fb", L"a/b"},   {L"#4a#4A", L"JJ"}, {L"#4z", L"@"},
       {L"end#", L"end#"}, {L"end#4", L"end#4"}, {L"plain", L"plain"}, {L"", L""},
   };
   for (const Case &c : cases)
   {
      wchar_t buffer[32];
      // Decoding happens in place, so the literal is first copied to a writable buffer.
      wcscpy(buffer, c.input);
      DecodeSQLString(buffer);
      EXPECT_STREQ(buffer, c.expected) << Narrow(c.input);
   }
}

TEST_P(UpgradeHelpers, ConvertStringsDecodesEscapedRows)
{
   exec(L"CREATE TABLE notes (id integer, id2 varchar(10), body varchar(255))");
   exec(L"INSERT INTO notes (id,id2,body) VALUES (1,'a','it#27s')");
   exec(L"INSERT INTO notes (id,id2,body) VALUES (1,'b','#00')");
   exec(L"INSERT INTO notes (id,id2,body) VALUES (2,'a','plain')");
   // ID 1 occurs twice, so a row can only be addressed by both key columns together.
   EXPECT_TRUE(ConvertStrings(L"notes", L"id2", L"id", L"body", true));
   EXPECT_EQ(value(L"SELECT body FROM notes WHERE id=1 AND id2='a'"), "it's");
   EXPECT_EQ(value(L"SELECT body FROM notes WHERE id=1 AND id2='b'"), "");
   EXPECT_EQ(value(L"SELECT body FROM notes WHERE id=2"), "plain");

   exec(L"INSERT INTO notes (id,id2,body) VALUES (3,'c','x#41')");
   // The form with a single key column runs over rows the first call has already decoded, which
   // hold no # any more.
   EXPECT_TRUE(ConvertStrings(L"notes", L"id", L"body"));
   EXPECT_EQ(value(L"SELECT body FROM notes WHERE id=3"), "xA");
}

TEST_P(UpgradeHelpers, XmlColumnsBecomeJsonAndOtherRowsStay)
{
   exec(L"CREATE TABLE settings (owner_id integer, kind integer, data varchar(1000))");
   exec(L"INSERT INTO settings VALUES (1,1,'<config><interval>60</interval><name>it''s</name></config>')");
   // This row and the empty one after it are not XML. They sit between two XML rows to show that
   // the conversion skips them and goes on.
   exec(L"INSERT INTO settings VALUES (1,2,'{\"already\":1}')");
   exec(L"INSERT INTO settings VALUES (2,1,'')");
   exec(L"INSERT INTO settings VALUES (2,2,'<config><interval>5</interval></config>')");
   EXPECT_TRUE(ConvertXmlToJson(L"settings", L"owner_id", L"kind", L"data"));
   // The root element's own name is dropped, its children keep their order, and 60 becomes a
   // number, not a string.
   EXPECT_EQ(value(L"SELECT data FROM settings WHERE owner_id=1 AND kind=1"), "{\"interval\":60,\"name\":\"it's\"}");
   EXPECT_EQ(value(L"SELECT data FROM settings WHERE owner_id=1 AND kind=2"), "{\"already\":1}");
   EXPECT_EQ(value(L"SELECT data FROM settings WHERE owner_id=2 AND kind=1"), "");
   EXPECT_EQ(value(L"SELECT data FROM settings WHERE owner_id=2 AND kind=2"), "{\"interval\":5}");
   EXPECT_FALSE(ConvertXmlToJson(L"no_such_table", L"owner_id", L"kind", L"data"));
}

// The steps of majors 61 and 62 on real fixtures: chains from several
// versions to 70.66 that must end equal to a fresh schema, and the rows
// single steps write, checked right after their step.
#include "seed-rows.h"
#include "upgrade-fixture.h"
#include "upgrade-step-test.h"
#include <db-test-backend.h>
#include <dbmgr.h>
#include <ovdbmgr.h>
#include <ovdirs.h>
#include <upgrade/major-62-steps.h>
#include <upgrade/upgrade-dispatchers.h>
#include <filesystem>
#include <set>

namespace upgrades_61_62
{
using Check = UpgradeStepTest::Check;
using Seed = UpgradeStepTest::Seed;

// Base of the suites for majors 61 and 62, on top of the build, seed and check helpers of
// UpgradeStepTest. runSteps upgrades in this process through global state, and minorOf and
// readBytes then look at the stored outcome, the latter for binary cells.
class Majors61And62Test : public UpgradeStepTest
{
 protected:
   // The program's own dispatcher of the fixture's major in this process, stopped before the step at major.stopMinor; its output.
   std::string runSteps(const FreshDatabase &db, int32_t major, int32_t stopMinor, bool ignoreErrors = false)
   {
      // The dispatchers take no arguments, so connection, dialect and error mode must be in the
      // globals before the call. ignoreErrors has the effect that the tests below call running
      // under -X.
      g_dbHandle = db.connect();
      EXPECT_NE(g_dbHandle, nullptr);
      g_dbSyntax = postgres() ? DB_SYNTAX_PGSQL : DB_SYNTAX_SQLITE;
      g_ignoreErrors = ignoreErrors;
      // The stop minor is where the schema stands afterwards: from 62.20, a stop at 21 runs the
      // one step to 62.21.
      SetUpgradeStopVersion(major, stopMinor);
      // Nothing may return between here and GetCapturedStdout. GoogleTest allows one capture of
      // stdout at a time, so one left open would break the next run.
      testing::internal::CaptureStdout();
      (major == 61) ? UpgradeFromV61() : UpgradeFromV62();
      std::string output = testing::internal::GetCapturedStdout();
      ClearUpgradeStopVersion();
      disconnect();
      return output;
   }

   // Closes the connection if a test ended early. It also takes back the data directory that the
   // image test sets for the whole process, so that a later test does not look into that test's
   // folder.
   void TearDown() override
   {
      disconnect();
      SetOrvaneDataDirectory(nullptr);
   }

   // Enough for runSteps, which calls the dispatcher of a single major; the chain test reads the
   // major as well.
   static std::string minorOf(const FreshDatabase &db)
   {
      return db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'");
   }

   // The bytes of a binary cell, or "<none>" when the query gives no row.
   static std::string readBytes(const FreshDatabase &db, const std::string &query)
   {
      db_handle_t *handle = db.connect();
      db_result_t *result = DBSelect(handle, Wide(query).c_str());
      std::string bytes = "<none>";
      if ((result != nullptr) && (DBGetNumRows(result) > 0))
      {
         std::vector<char> buffer(65536);
         ssize_t size = DBGetFieldBinary(result, 0, 0, buffer.data(), buffer.size());
         // The returned length ends the copy, not a zero byte, so images with zeros inside compare
         // correctly. A size of 0 or below is turned into 0 before the cast, which would make a
         // huge number of a negative one.
         bytes.assign(buffer.data(), (size > 0) ? static_cast<size_t>(size) : 0);
      }
      if (result != nullptr)
         DBFreeResult(result);
      DBDisconnect(handle);
      return bytes;
   }
};

// The two suites differ in name alone. The case decides the major: RowsGetGuidsOfTheirOwn belongs
// to this suite and also upgrades a fixture at 62.26.
class Major61UpgradeTest : public Majors61And62Test
{
};

class Major62UpgradeTest : public Majors61And62Test
{
};

// The undo rows take a fresh schema back to 61.0 and to 62.0, where the tables of the later steps do not exist yet.
TEST_P(Major61UpgradeTest, FixturesStandAtTheirVersion)
{
   struct Case
   {
      int32_t major, minor;
      std::vector<Check> checks;
   };
   // No step runs here. The test makes sure that the fixtures lack what later steps add, as those
   // steps would otherwise prove nothing. "<error>" stands for a table that does not exist, and
   // "0" for a query that works and finds no row.
   const Case cases[] = {
       {61, 0, {{"SELECT count(*) FROM connection_history", "<error>"}, {"SELECT count(*) FROM event_forwarders", "<error>"}}},
       {62, 0, {{"SELECT count(*) FROM connection_history", "0"}, {"SELECT count(*) FROM event_forwarders", "<error>"}}},
       {62, 47, {{"SELECT count(*) FROM event_forwarders", "0"}, {"SELECT count(*) FROM package_deployment_jobs WHERE retry_count=0", "0"}}},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{c.major, c.minor, {}, {}, ""});
      expectValues(db, c.checks);
   }
}

// One chain from a start version to the last one, with the rows that must be found at its end.
struct ChainCase
{
   const char *name;
   int32_t major, minor;
   // Copied to the fixture member of the same name. It is 1 in the case from 62.6 and -1 in the
   // others.
   int32_t booleanAggregationMode;
   std::vector<Check> checks;
};

TEST_P(Major61UpgradeTest, ChainsReachTheFreshSchema)
{
   // The checks are made at 70.66, not right after the step that wrote the rows, so later steps
   // must leave these rows in place. Counts are exact: the codes from 158 to 171 are 14 numbers,
   // so a count of 14 means that none is missing.
   const ChainCase cases[] = {
       {"both majors",
        61,
        0,
        -1,
        {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.60'", "38"},
         {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.61'", "37"},
         {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.62'", "47"},
         {"SELECT count(*) FROM otlp_matching_rules", "3"},
         {"SELECT script_code FROM script_library WHERE script_name='Hook::DiscoveryFilter'", "return true;\r\n"},
         {"SELECT count(*) FROM metadata WHERE var_name='BooleanAggregationMode'", "0"},
         {"SELECT count(*) FROM event_policy WHERE rule_guid IN ('abced820-4a67-4a52-8f0c-59c787e34128','2620ee65-0ef5-4d28-9f45-14c19b34ff31',"
          "'ed8fe63b-70d1-49ef-a622-31e567fa101b') AND flags=7944 AND alarm_message='%m' AND alarm_timeout_event=43",
          "3"},
         {"SELECT alarm_key FROM event_policy WHERE rule_guid='2620ee65-0ef5-4d28-9f45-14c19b34ff31'", "SNMP_TRAP_AUTH_FAILURE_%i"},
         {"SELECT count(*) FROM policy_event_list l JOIN event_policy p ON p.rule_id=l.rule_id WHERE l.event_code IN (46,170,171)", "3"},
         {"SELECT message FROM event_cfg WHERE event_code=168",
          "MAC address %<macAddress> moved from %<oldSwitchName>/%<oldPortName> to %<switchName>/%<newPortName>"},
         {"SELECT count(*) FROM event_cfg WHERE event_code BETWEEN 158 AND 171", "14"},
         {"SELECT data_type FROM config WHERE var_name='NotificationChannels.RateLimit.RecipientRateUnit'", "C"},
         {"SELECT count(*) FROM config_values WHERE var_name IN ('SNMP.MinVersion','NotificationChannels.RateLimit.ChannelRateUnit')", "6"}}},
       {"the index back-port later skipped",
        61,
        35,
        -1,
        {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.61'", "37"},
         {"SELECT count(*) FROM metadata WHERE var_name LIKE 'IDataIndexCreationCommand_%'", "0"}}},
       {"major 62", 62, 0, -1, {{"SELECT count(*) FROM metadata WHERE var_name='BooleanAggregationMode'", "0"}}},
       {"the aggregation columns kept", 62, 6, 1, {{"SELECT count(*) FROM metadata WHERE var_name='BooleanAggregationMode'", "0"}}},
       {"forwarders and two-factor enforcement",
        62,
        20,
        -1,
        {{"SELECT var_value FROM config WHERE var_name='Server.Security.2FA.GraceLoginCount'", "5"},
         {"SELECT count(*) FROM event_forwarders", "0"}}},
   };
   // One fresh schema per engine serves as the yardstick for the cases, which each upgrade their
   // own database.
   FreshDatabase fresh(GetParam());
   ASSERT_EQ(BuildFreshSchema(fresh), "");
   for (const ChainCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      UpgradeFixture fixture{c.major, c.minor, {}, {}, ""};
      fixture.booleanAggregationMode = c.booleanAggregationMode;
      build(db, fixture);
      ToolResult result = RunTool({"-c", db.config(), "upgrade"});
      EXPECT_EQ(result.exitCode, 0) << result.output;
      // For the first case this looks for "Upgrading from version 61.0 to ", which shows that the
      // tool began at the version of the fixture and not at a later one.
      std::string first = std::to_string(c.major) + "." + std::to_string(c.minor);
      EXPECT_NE(result.output.find("Upgrading from version " + first + " to "), std::string::npos) << result.output;
      EXPECT_EQ(db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMajor'"), "70");
      EXPECT_EQ(db.queryValue("SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'"), "66");
      // The comparison must give an empty list. It covers the schema, while the checks after it
      // cover rows that a schema comparison would not show.
      EXPECT_EQ(CompareWithFreshSchema(db, fresh), std::vector<std::string>{});
      expectValues(db, c.checks);
   }
}

TEST(Major62StepRules, TimescaleVersionForAggregates)
{
   // Support begins at 2.10. As text "2.10.0" sorts before "2.9.3", so the parts have to be
   // compared as numbers. 3.0.0 passes with a minor of 0 because its major is higher, and an empty
   // version counts as unsupported.
   const std::pair<const char *, bool> cases[] = {{"2.9.3", false}, {"2.10.0", true}, {"3.0.0", true},
                                                  {"1.7.5", false}, {"2.14.2", true}, {"", false}};
   for (const auto &[version, supported] : cases)
      EXPECT_EQ(IsTimescaleVersionForAggregates(version), supported) << version;
}

TEST(Major62StepRules, ForwarderNamesStayUniqueWithinTheirLength)
{
   // The prefix isc- and 59 letters make 63 characters, the longest name allowed here. Both long
   // addresses are therefore cut to the same base, before the part in which they differ.
   const std::wstring longAddress = std::wstring(59, L'h') + L".first.example";
   const std::wstring sameStart = std::wstring(59, L'h') + L".second.example";
   const std::wstring base = L"isc-" + std::wstring(59, L'h');
   std::set<std::wstring> taken;
   // The cases share one set, so their order matters. The second long address finds the base taken
   // and gets its first 61 characters and "-2", again 63 in all; the third gets "-3". The last
   // address would by itself yield the name with "-2", finds "-3" taken as well and ends at "-4".
   const std::pair<std::wstring, std::wstring> cases[] = {
       {L"a.example", L"isc-a.example"},
       {longAddress, base},
       {sameStart, base.substr(0, 61) + L"-2"},
       {sameStart + L"x", base.substr(0, 61) + L"-3"},
       // An address whose own name is a suffixed one already taken moves on to the next free suffix.
       {std::wstring(57, L'h') + L"-2", L"isc-" + std::wstring(57, L'h') + L"-4"},
   };
   for (const auto &[address, name] : cases)
   {
      std::wstring given = EventForwarderName(address.c_str(), &taken);
      EXPECT_EQ(given, name);
      EXPECT_LE(given.size(), 63u);
   }
   // The test itself puts nothing into the set, so five entries show that EventForwarderName
   // records the names it gives.
   EXPECT_EQ(taken.size(), 5u);
}

TEST(Major62StepRules, IconBytesGiveTheirMimeType)
{
   // The type comes from the first bytes. "GIF89" is one character short of a signature and gets
   // image/png, the answer for unknown content, as does "\x01\x02". Two bytes are enough for "BM".
   const std::pair<std::string, const char *> cases[] = {
       {"\x89PNG\r\n\x1a\n\x00\x01", "image/png"},
       {std::string("GIF89a\x01", 7), "image/gif"},
       {"GIF87a", "image/gif"},
       {"GIF89", "image/png"},
       {"\xff\xd8\xff\xe0", "image/jpeg"},
       {"BMxx", "image/bmp"},
       {"BM", "image/bmp"},
       {"<svg xmlns=", "image/svg+xml"},
       {"\x01\x02", "image/png"},
       {"\x89PNG", "image/png"},
   };
   for (const auto &[bytes, mime] : cases)
      EXPECT_STREQ(ImageMimeType(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()), mime) << bytes;
}

TEST(Major62StepRules, ToolNamesLoseTheirMnemonics)
{
   // A doubled ampersand stands for a real one, and a single one is dropped. Read from the left,
   // "&&&x" is a pair and a single, which leaves "&x". The single one at the end of "end&" goes
   // too, although no letter follows it.
   const std::pair<const wchar_t *, const wchar_t *> cases[] = {
       {L"&Ping && Trace", L"Ping & Trace"}, {L"&&&x", L"&x"}, {L"end&", L"end"}, {L"plain", L"plain"}, {L"", L""}};
   for (const auto &[name, cleaned] : cases)
      EXPECT_STREQ(ToolNameWithoutMnemonics(name).cstr(), cleaned);
}

TEST(Major62StepRules, OnlyGuidTextsNameImageFiles)
{
   // Both letter cases pass. Refused are a text one digit short, a slash in place of a hyphen, one
   // character too many, relative paths and the empty text. The image step looks for files by this
   // text, so a path must not count as a GUID.
   const std::pair<const wchar_t *, bool> cases[] = {
       {L"904e7291-ee3f-41b7-8132-2bd29288ecc8", true}, {L"904E7291-EE3F-41B7-8132-2BD29288ECC8", true},
       {L"../x", false},  {L"904e7291-ee3f-41b7-8132-2bd29288ecc", false}, {L"904e7291/ee3f-41b7-8132-2bd29288ecc8", false},
       {L"904e7291-ee3f-41b7-8132-2bd29288ecc8/", false}, {L"../../../../../../../../../../../../etc/p", false}, {L"", false}};
   for (const auto &[text, guid] : cases)
      EXPECT_EQ(IsImageGuidText(text), guid) << Narrow(text);
}

// Puts quotes around the text without doubling those inside, so the text must not contain a single
// quote.
std::string Quoted(const std::string &text)
{
   return "'" + text + "'";
}

// Gives the upper-case hexadecimal text in which tool icons are seeded: "BM" becomes "424D".
std::string Hex(const std::string &bytes)
{
   static const char digits[] = "0123456789ABCDEF";
   std::string hex;
   // The bytes are read as unsigned char. Where plain char is signed, 0x89 would be negative and
   // the shifted value would index before the start of digits.
   for (unsigned char c : bytes)
   {
      hex += digits[c >> 4];
      hex += digits[c & 15];
   }
   return hex;
}

Seed ConfigRow(const std::string &name, const std::string &value)
{
   return {"config", {{"var_name", Quoted(name)}, {"var_value", Quoted(value)}}};
}

// The hook takes the source of the script the old setting named; every case clears bit 4 of the flags and drops the setting.
TEST_P(Major61UpgradeTest, DiscoveryFilterBecomesAHookScript)
{
   struct Case
   {
      const char *setting; // null: the variable is missing
      const char *hookSource;
   };
   // A missing or empty setting, "none" in either letter case and the name of a script that is not
   // in the library lead to the default source. Filter::Old matches the seeded script, whose
   // source moves into the hook.
   const Case cases[] = {{nullptr, "return true;\r\n"}, {"", "return true;\r\n"},        {"none", "return true;\r\n"},
                         {"NONE", "return true;\r\n"},  {"Missing", "return true;\r\n"}, {"Filter::Old", "return $node->isRouter;"}};
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.setting ? c.setting : "missing");
      // The flags start at 7, which is 4 + 2 + 1, so clearing 4 must leave 3. The old script has
      // id 50, while the hook is expected as a row of its own with id 29.
      std::vector<Seed> seeds = {ConfigRow("NetworkDiscovery.Filter.Flags", "7"),
                                 {"script_library", {{"script_id", "50"}, {"script_name", "'Filter::Old'"}, {"script_code", "'return $node->isRouter;'"}}}};
      // A null setting leaves the row out altogether, which is a different case from the empty
      // string, seeded as a row with an empty value.
      if (c.setting != nullptr)
         seeds.push_back(ConfigRow("NetworkDiscovery.Filter.Script", c.setting));
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{61, 29, {}, {}, ""}, seeds);
      runSteps(db, 61, 30);
      expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "30"},
                        {"SELECT script_code FROM script_library WHERE script_name='Hook::DiscoveryFilter'", c.hookSource},
                        {"SELECT script_id FROM script_library WHERE script_name='Hook::DiscoveryFilter'", "29"},
                        {"SELECT var_value FROM config WHERE var_name='NetworkDiscovery.Filter.Flags'", "3"},
                        {"SELECT count(*) FROM config WHERE var_name='NetworkDiscovery.Filter.Script'", "0"}});
   }
}

// Rights bits 53 and 54 are added to what the groups hold; a missing group stays missing.
TEST_P(Major61UpgradeTest, GroupsGainTheNewSystemRights)
{
   // 9007199254740993 is 2^53 + 1, so one of the two bits is already set. The expected
   // 27021597764222977 is 2^54 + 2^53 + 1: bit 54 is gained and bit 53 is not counted twice.
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{61, 30, {}, {}, ""},
         {{"user_groups", {{"id", "1073741825"}, {"name", "'Admins'"}, {"system_access", "9007199254740993"}}}});
   // The stop at 32 takes two steps from 61.30, so the result is that of both together.
   runSteps(db, 61, 32);
   expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "32"},
                     {"SELECT system_access FROM user_groups WHERE id=1073741825", "27021597764222977"},
                     {"SELECT count(*) FROM user_groups WHERE id=1073741824", "0"}});
}

// A null address becomes SQL NULL and an empty one an empty text, two forms of no address that the
// step has to tell apart from a target.
Seed ForwardingAction(int id, int type, const char *address)
{
   return {"actions", {{"action_id", std::to_string(id)}, {"action_type", std::to_string(type)}, {"rcpt_addr", address ? Quoted(address) : "NULL"}}};
}

TEST_P(Major62UpgradeTest, ForwardingTargetsBecomeForwarders)
{
   // The two hosts agree in their first 59 characters. With isc- in front they fill 63 characters
   // and collide, as in the rule test above.
   const std::string first = std::string(59, 'h') + ".first.example", second = std::string(59, 'h') + ".second.example";
   FreshDatabase db(GetParam());
   // Actions 1 and 2 share an address and so one forwarder. Actions 3 and 4 have no address and
   // action 5 is of type 1, not 4, so these three must stay unchanged. Together with 6 and 7 that
   // makes three forwarders.
   build(db, UpgradeFixture{62, 20, {}, {}, ""},
         {ForwardingAction(1, 4, "a.example"), ForwardingAction(2, 4, "a.example"), ForwardingAction(3, 4, ""), ForwardingAction(4, 4, nullptr),
          ForwardingAction(5, 1, "a.example"), ForwardingAction(6, 4, first.c_str()), ForwardingAction(7, 4, second.c_str())});
   runSteps(db, 62, 21);
   const std::string base = "isc-" + std::string(59, 'h');
   // Which of the two long addresses gets the plain name and which the "-2" is left open here, so
   // the forwarder is found through the channel name of its action.
   auto configurationOf = [](int action)
   { return "SELECT configuration FROM event_forwarders WHERE name=(SELECT channel_name FROM actions WHERE action_id=" + std::to_string(action) + ")"; };
   // An action that moved has a channel_name and a rcpt_addr of NULL. For those that did not move,
   // the empty text and NULL must still differ afterwards.
   expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "21"},
                     {"SELECT count(*) FROM event_forwarders", "3"},
                     {"SELECT count(*) FROM event_forwarders WHERE driver_name='isc' AND description='Migrated event forwarding target'", "3"},
                     {"SELECT configuration FROM event_forwarders WHERE name='isc-a.example'", "{\"hostname\":\"a.example\"}"},
                     {"SELECT count(*) FROM actions WHERE channel_name='isc-a.example' AND rcpt_addr IS NULL", "2"},
                     {configurationOf(6), "{\"hostname\":\"" + first + "\"}"},
                     {configurationOf(7), "{\"hostname\":\"" + second + "\"}"},
                     {"SELECT count(*) FROM event_forwarders WHERE name IN ('" + base + "','" + base.substr(0, 61) + "-2')", "2"},
                     {"SELECT count(*) FROM actions WHERE action_id IN (3,4,5) AND channel_name IS NULL", "3"},
                     {"SELECT rcpt_addr FROM actions WHERE action_id=3", ""},
                     {"SELECT rcpt_addr FROM actions WHERE action_id=4", "<null>"},
                     {"SELECT rcpt_addr FROM actions WHERE action_id=5", "a.example"}});
}

TEST_P(Major62UpgradeTest, ImagesMoveFromFilesIntoTheDatabase)
{
   // The three GUIDs stand for an image with a file in the folder, one that gets a picture of its
   // own without a file, and one that has neither.
   const std::string fromFile = "0e9a1ad1-5f2b-4c5e-9d1c-3a1b2c3d4e5f", stock = "904e7291-ee3f-41b7-8132-2bd29288ecc8",
                     missing = "11111111-2222-3333-4444-555555555555";
   // The length is given because the text holds zero bytes, at which a conversion from a plain C
   // string would stop. The 20 bytes are 8 of signature, 4, the 4 letters IHDR and 4 more.
   const std::string png = std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\xff\xfe\x00\x80", 20);
   std::string folder = MakeTempFolder();
   std::filesystem::create_directories(folder + "/images");
   WriteTextFile(folder + "/images/" + fromFile, png);
   // This is the file that images/../x leads to. Since it exists, a step that followed the stored
   // text would load it, and the comparison with the placeholder would fail.
   WriteTextFile(folder + "/x", "not an image");
   std::vector<Seed> seeds;
   for (const std::string &guid : {fromFile, stock, missing, std::string("../x")})
      seeds.push_back({"images", {{"guid", Quoted(guid)}, {"name", Quoted("image " + guid)}, {"category", "'Test'"}, {"mimetype", "'image/png'"}}});
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{62, 12, {}, {}, ""}, seeds);
   // Has to come before the step, which looks for the files in the images folder below this
   // directory. TearDown takes it back.
   SetOrvaneDataDirectory(Wide(folder).c_str());
   std::string output = runSteps(db, 62, 13);
   EXPECT_EQ(minorOf(db), "13");
   auto dataOf = [&db](const std::string &guid) { return readBytes(db, "SELECT image_data FROM images WHERE guid='" + guid + "'"); };
   EXPECT_EQ(dataOf(fromFile), png);
   // The placeholder is learnt from the image whose file is missing and then serves to judge the
   // others: "../x" must equal it, and the stock image must be a PNG that differs from it.
   std::string placeholder = dataOf(missing);
   EXPECT_EQ(placeholder.substr(0, 8), "\x89PNG\r\n\x1a\n");
   EXPECT_EQ(dataOf("../x"), placeholder) << "a stored text that is no GUID reads no file";
   EXPECT_EQ(dataOf(stock).substr(0, 8), "\x89PNG\r\n\x1a\n");
   EXPECT_NE(dataOf(stock), placeholder);
   EXPECT_NE(output.find("WARNING: image file \"" + folder + "/images/" + missing + "\" is missing; inserting placeholder image\n"),
             std::string::npos)
       << output;
   EXPECT_NE(output.find("/images/../x\" is missing"), std::string::npos) << output;
   // The stock image has no file in the folder either, yet the output must not mention it, so its
   // picture does not count as missing.
   EXPECT_EQ(output.find(stock), std::string::npos) << output;
}

// Holds a tool before the step and its image after it. The bytes are raw: they are seeded as
// hexadecimal text and must come back from the image unchanged.
struct IconCase
{
   int tool;
   const char *name;
   std::string bytes;
   const char *imageName, *mime;
};

TEST_P(Major62UpgradeTest, ToolIconsMoveIntoTheImageLibrary)
{
   // Tools 1 and 2 both clean to "Ping & Trace", and tool 7 meets an image already stored under
   // its name. The one that finds the name taken gets its own tool id as a suffix, hence "-2" and
   // "-7".
   const IconCase cases[] = {
       {1, "&Ping && Trace", std::string("\x89PNG\r\n\x1a\n\x00\x01", 10), "Object tool: Ping & Trace", "image/png"},
       {2, "Ping && &Trace", std::string("GIF89a\x01", 7), "Object tool: Ping & Trace-2", "image/gif"},
       {3, "Jpeg", "\xff\xd8\xff\xe0", "Object tool: Jpeg", "image/jpeg"},
       {4, "Bmp", "BMxx", "Object tool: Bmp", "image/bmp"},
       {5, "Svg", "<svg/>", "Object tool: Svg", "image/svg+xml"},
       {6, "Other", "\x01\x02", "Object tool: Other", "image/png"},
       {7, "Taken", "GIF87a", "Object tool: Taken-7", "image/gif"},
   };
   // Besides the image that occupies a name, this adds tool 8 with an empty icon, which must end
   // with NULL and no image.
   std::vector<Seed> seeds = {{"images",
                               {{"guid", "'9b0e1c2d-0000-4000-8000-000000000001'"},
                                {"name", "'Object tool: Taken'"},
                                {"category", "'Object Tools'"},
                                {"mimetype", "'image/png'"}}},
                              {"object_tools", {{"tool_id", "8"}, {"tool_name", "'No icon'"}, {"icon", "''"}}}};
   for (const IconCase &c : cases)
      seeds.push_back({"object_tools", {{"tool_id", std::to_string(c.tool)}, {"tool_name", Quoted(c.name)}, {"icon", Quoted(Hex(c.bytes))}}});
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{62, 14, {}, {}, ""}, seeds);
   runSteps(db, 62, 15);
   EXPECT_EQ(minorOf(db), "15");
   for (const IconCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      // After the step the icon column holds the GUID of an image in place of the hexadecimal
      // text, so this subquery leads from a tool to its image.
      std::string image = "(SELECT icon FROM object_tools WHERE tool_id=" + std::to_string(c.tool) + ")";
      expectValues(db, {{"SELECT name FROM images WHERE guid=" + image, c.imageName},
                        {"SELECT mimetype FROM images WHERE guid=" + image, c.mime},
                        {"SELECT category FROM images WHERE guid=" + image, "Object Tools"},
                        {"SELECT protected FROM images WHERE guid=" + image, "0"}});
      EXPECT_EQ(readBytes(db, "SELECT image_data FROM images WHERE guid=" + image), c.bytes);
   }
   // The count of 8 is the seven moved icons and the image seeded beforehand. The last query has
   // to fail, as the table must not have a column icon_guid after the step.
   expectValues(db, {{"SELECT icon FROM object_tools WHERE tool_id=8", "<null>"},
                     {"SELECT count(*) FROM images WHERE category='Object Tools'", "8"},
                     {"SELECT count(*) FROM object_tools WHERE icon_guid IS NULL", "<error>"}});
}

// Without -X a refused image fails the step; under -X the old icons stay, so that none is lost.
TEST_P(Major62UpgradeTest, IconsThatCannotMoveAreKept)
{
   // The trigger refuses an image whose name ends in "refused", which hits tool 2 and lets tool 1
   // through. PostgreSQL needs a function for it, while SQLite takes the condition and the error
   // in the trigger itself.
   std::vector<std::string> refusing =
       postgres() ? std::vector<std::string>{"CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF NEW.name LIKE '%refused' THEN RAISE EXCEPTION "
                                             "'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql",
                                             "CREATE TRIGGER refuse BEFORE INSERT ON images FOR EACH ROW EXECUTE FUNCTION refuse()"}
                  : std::vector<std::string>{"CREATE TRIGGER refuse BEFORE INSERT ON images WHEN NEW.name LIKE '%refused' BEGIN SELECT "
                                             "RAISE(ABORT,'refused'); END"};
   for (bool ignoreErrors : {false, true})
   {
      SCOPED_TRACE(ignoreErrors ? "under -X" : "without -X");
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{62, 14, {}, refusing, ""},
            {{"object_tools", {{"tool_id", "1"}, {"tool_name", "'moved'"}, {"icon", "'424D'"}}},
             {"object_tools", {{"tool_id", "2"}, {"tool_name", "'refused'"}, {"icon", "'3C73'"}}}});
      std::string output = runSteps(db, 62, 15, ignoreErrors);
      // Compares two truth values: the rollback line must appear without -X and be absent under
      // it.
      EXPECT_EQ(output.find("Rolling back last stage") != std::string::npos, !ignoreErrors) << output;
      // Under -X the version moves on to 15, yet both icons keep their hexadecimal text, even that
      // of tool 1, whose image the trigger accepts. Without -X the schema stays at 14.
      expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", ignoreErrors ? "15" : "14"},
                        {"SELECT icon FROM object_tools WHERE tool_id=2", "3C73"},
                        {"SELECT icon FROM object_tools WHERE tool_id=1", "424D"}});
   }
}

// The timestamp index goes to the data tables that exist and lack it, on PostgreSQL only; major 62 repeats the work unless 61 did it.
TEST_P(Major62UpgradeTest, DataTablesGetTheTimestampIndex)
{
   struct Case
   {
      const char *name;
      int32_t major, minor;
      SchemaLevels levels;
      bool indexes;
   };
   // The run goes one minor further than the case names, to 61.36 or 62.5. In the last case the
   // level 36 for major 61 says that the work was done there, so the step in major 62 adds no
   // index.
   const Case cases[] = {
       {"61.35", 61, 35, {}, true},
       {"62.4", 62, 4, {}, true},
       {"62.4 after 61.36", 62, 4, {{61, 36}}, false},
   };
   // idata_10 lacks the index and idata_11 has it, while node 12, seeded below, has no table. That
   // leaves exactly one table to index.
   const std::vector<std::string> tables = {
       "CREATE TABLE idata_10 (item_id integer not null, idata_timestamp bigint not null, idata_value varchar(255) null, PRIMARY KEY(item_id,idata_timestamp))",
       "CREATE TABLE idata_11 (item_id integer not null, idata_timestamp bigint not null, idata_value varchar(255) null, PRIMARY KEY(item_id,idata_timestamp))",
       "CREATE INDEX idx_idata_11_timestamp_id ON idata_11(idata_timestamp,item_id)"};
   const std::string indexOf10 = postgres() ? "SELECT count(*) FROM pg_indexes WHERE indexname='idx_idata_10_timestamp_id'"
                                            : "SELECT count(*) FROM sqlite_master WHERE name='idx_idata_10_timestamp_id'";
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{c.major, c.minor, c.levels, tables, ""}, {{"nodes", {{"id", "10"}}}, {"nodes", {{"id", "11"}}}, {"nodes", {{"id", "12"}}}});
      std::string output = runSteps(db, c.major, c.minor + 1);
      bool indexed = c.indexes && postgres();
      // Gathers the progress lines from the output, line ends included, so that a second table
      // indexed by mistake shows in the comparison. The search goes on one character after a hit,
      // or it would find the same line again.
      std::string lines;
      for (size_t at = output.find("Indexing table"); at != std::string::npos; at = output.find("Indexing table", at + 1))
         lines += output.substr(at, output.find('\n', at) - at + 1);
      EXPECT_EQ(lines, indexed ? "Indexing table idata_10...\n" : "");
      // The template must be stored along with the index and keep its two %u for the table's id.
      // On SQLite and in the skipped case there is no such row.
      expectValues(db, {{indexOf10, indexed ? "1" : "0"},
                        {"SELECT var_value FROM metadata WHERE var_name='IDataIndexCreationCommand_0'",
                         indexed ? "CREATE INDEX idx_idata_%u_timestamp_id ON idata_%u(idata_timestamp,item_id)" : "<none>"},
                        {"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", std::to_string(c.minor + 1)}});
      // Both cases of major 62 must end with level 36 for major 61, whether the step wrote it or
      // the fixture brought it.
      if (c.major == 62)
         expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionLevel.61'", "36"}});
   }
}

// Every existing row gets a GUID of its own before the column becomes required.
TEST_P(Major61UpgradeTest, RowsGetGuidsOfTheirOwn)
{
   struct Case
   {
      const char *name;
      int32_t major, minor;
      std::vector<Seed> seeds;
      // A query that gives the GUID column the name g, so that one outer query can count for both
      // tables.
      std::string guids;
   };
   const Case cases[] = {
       {"mapping tables", 61, 6, {{"mapping_tables", {{"id", "1"}}}, {"mapping_tables", {{"id", "2"}}}}, "SELECT guid AS g FROM mapping_tables"},
       {"dashboard elements",
        62,
        26,
        {{"dashboard_elements", {{"dashboard_id", "5"}, {"element_id", "1"}}}, {"dashboard_elements", {{"dashboard_id", "5"}, {"element_id", "2"}}}},
        "SELECT element_guid AS g FROM dashboard_elements"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      FreshDatabase db(GetParam());
      build(db, UpgradeFixture{c.major, c.minor, {}, {}, ""}, c.seeds);
      runSteps(db, c.major, c.minor + 1);
      EXPECT_EQ(minorOf(db), std::to_string(c.minor + 1));
      // Counts different values of full length. Two rows sharing a GUID would give 1, and an empty
      // or shortened one is left out, so 2 means that both rows have their own.
      EXPECT_EQ(db.queryValue("SELECT count(DISTINCT g) FROM (" + c.guids + ") t WHERE length(g)=36"), "2");
   }
}

TEST_P(Major62UpgradeTest, UsersWithPlainPasswordsAreFlagged)
{
   struct Row
   {
      int id;
      const char *password, *flags, *after;
   };
   // Flag 8 goes to users whose password is neither empty nor begins with "$". User 14 goes from 1
   // to 9, while user 13 already has the flag and must stay at 8 rather than reach 16. For user 15
   // the sign alone is enough to be left out.
   const Row rows[] = {{10, "$A0123", "0", "0"}, {11, "plain", "0", "8"}, {12, "", "0", "0"}, {13, "plain", "8", "8"}, {14, "plain", "1", "9"}, {15, "$", "2", "2"}};
   std::vector<Seed> seeds;
   for (const Row &r : rows)
      seeds.push_back({"users", {{"id", std::to_string(r.id)}, {"name", Quoted("user" + std::to_string(r.id))}, {"password", Quoted(r.password)}, {"flags", r.flags}}});
   FreshDatabase db(GetParam());
   build(db, UpgradeFixture{62, 7, {}, {}, ""}, seeds);
   runSteps(db, 62, 8);
   EXPECT_EQ(minorOf(db), "8");
   for (const Row &r : rows)
      EXPECT_EQ(db.queryValue("SELECT flags FROM users WHERE id=" + std::to_string(r.id)), r.after) << "user " << r.id;
}

TEST_P(Major62UpgradeTest, KeyMappingsBecomeFingerprints)
{
   // 64 hexadecimal digits, the form that the step must recognise as a fingerprint and leave as it
   // is.
   const std::string fingerprint = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
   FreshDatabase db(GetParam());
   // The mapping method decides: with method 1, data that is neither a key nor a fingerprint
   // becomes NULL, as for node 100. Node 102 has method 0 and keeps the very same text. The user
   // row shows that the rule holds for users as well.
   build(db, UpgradeFixture{62, 43, {}, {}, ""},
         {{"nodes", {{"id", "100"}, {"agent_cert_mapping_method", "'1'"}, {"agent_cert_mapping_data", "'not a key'"}}},
          {"nodes", {{"id", "101"}, {"agent_cert_mapping_method", "'1'"}, {"agent_cert_mapping_data", Quoted(fingerprint)}}},
          {"nodes", {{"id", "102"}, {"agent_cert_mapping_method", "'0'"}, {"agent_cert_mapping_data", "'not a key'"}}},
          {"users", {{"id", "100"}, {"name", "'mapped'"}, {"cert_mapping_method", "1"}, {"cert_mapping_data", "'not a key'"}}}});
   std::string output = runSteps(db, 62, 44);
   expectValues(db, {{"SELECT var_value FROM metadata WHERE var_name='SchemaVersionMinor'", "44"},
                     {"SELECT agent_cert_mapping_data FROM nodes WHERE id=100", "<null>"},
                     {"SELECT agent_cert_mapping_data FROM nodes WHERE id=101", fingerprint},
                     {"SELECT agent_cert_mapping_data FROM nodes WHERE id=102", "not a key"},
                     {"SELECT cert_mapping_data FROM users WHERE id=100", "<null>"}});
}

// Runs the TEST_P bodies once per engine. The Major62StepRules tests need no database and stand
// outside these lines.
INSTANTIATE_TEST_SUITE_P(Engines, Major61UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, Major62UpgradeTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace upgrades_61_62

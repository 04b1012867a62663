// The configuration import on a database made by the creation script:
// validation reports every finding before anything is written, the flags
// word decides kind by kind what an existing element becomes, values are
// bound whole, a stopping step keeps the steps before it, log parser rules
// merge in place beside their exported neighbours, the templates folder is
// read only when the server alone can have written it, and the legacy form
// converts old scripts and brings web service definitions, and a template
// it makes or moves is in the database when it answers.
#include "object-request-fixture.h"
#include "refused-writes.h"

#include <ovcore-config-tools-import-flags.h>
#include <ovcore-config-tools-log-parsers.h>
#include <ovcore-dc-services-websvc.h>
#include <ovcore-dc-services.h>
#include <ovcore-events-actions.h>
#include <ovcore-events-import.h>
#include <ovcore-events.h>
#include <ovcore-events-templates.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-sessions-config-import.h>

#include <ovcp-fields.h>
#include <ovrcc.h>

#include <jansson.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace
{
// Outcome of one import. The log is copied text, so it stays valid after the import context is
// gone.
struct ImportResult
{
   uint32_t rcc;
   std::wstring log;
   // A plain substring search over the whole log. Ending the text with a newline also pins where
   // the line ends, and a text with a newline inside pins two neighbouring lines.
   bool has(const std::wstring &line) const { return log.find(line) != std::wstring::npos; }
};

// Runs one document through the importer that detects its form. The context is handed over by the
// call and owned here, so the log is copied before the delete. It is read after failed imports
// too, since most tests compare the log whatever the code was.
ImportResult Import(const std::string &document, uint32_t flags = 0)
{
   ImportContext *context = nullptr;
   uint32_t rcc = ImportConfigFromContent(document.c_str(), flags, 0, &context);
   ImportResult result{rcc, context->getLog().cstr()};
   delete context;
   return result;
}

// A new value on each call, so an element made with it does not meet one left by another test. A
// call repeated inside a document builder gives a different element each time.
std::string Guid()
{
   char text[64];
   return uuid::generate().toStringA(text);
}

// The read hands back an allocated buffer, which is freed here once its text is converted. A
// variable with no stored value reads as an empty string.
std::wstring StoredParser(const wchar_t *variable)
{
   char *text = ConfigReadCLOBUTF8(variable, "");
   std::wstring result = String(text).cstr();
   MemFree(text);
   return result;
}

// The guid attributes of the stored parser's rules, in order.
std::vector<std::string> StoredRuleOrder(const wchar_t *variable)
{
   char *text = ConfigReadCLOBUTF8(variable, "");
   // load_string parses its own copy of the text, so the buffer can be freed before the document
   // is walked.
   pugi::xml_document document;
   document.load_string(text);
   MemFree(text);
   std::vector<std::string> order;
   // In pugixml a missing child is an empty node that can be asked further, so absent or
   // unparsable text gives an empty list instead of a crash. A rule without a guid adds an empty
   // string.
   for (pugi::xml_node rule : document.child("parser").child("rules").children("rule"))
      order.push_back(rule.attribute("guid").value());
   return order;
}
} // namespace

class ConfigImportTest : public ObjectRequestTest
{
 protected:
   void SetUp() override
   {
      // The base set-up runs first and the two subsystems are started on top of it. A failed
      // ASSERT here makes GoogleTest skip the test body, so no import runs against a half-started
      // server.
      ObjectRequestTest::SetUp();
      ASSERT_TRUE(InitActions());
      ASSERT_TRUE(InitEventSubsystem());
   }
   void TearDown() override
   {
      // Taken down in the reverse order of SetUp, with the base fixture last.
      ShutdownEventSubsystem();
      ShutdownActions();
      ObjectRequestTest::TearDown();
   }
};

TEST_F(ConfigImportTest, TheFormIsToldByItsFirstCharacter)
{
   // Each row pairs a document with its code and one log line. The array is valid JSON but does
   // not start with "{", so it counts as an unknown form. Leading newlines, spaces and a tab are
   // skipped before the choice. A document that starts with "{" or "<" but is cut short gets the
   // parse error of that form.
   const struct
   {
      const char *document;
      uint32_t rcc;
      const wchar_t *line;
   } cases[] = {
       {"[1, 2]", RCC_CONFIG_PARSE_ERROR, L"[ERROR] Unknown configuration format"},
       {"{ \"events\": ", RCC_CONFIG_PARSE_ERROR, L"[ERROR] JSON parse error: "},
       {"\n\n  \t{}", RCC_SUCCESS, L"[INFO] JSON configuration import completed"},
       {"plain text", RCC_CONFIG_PARSE_ERROR, L"[ERROR] Unknown configuration format"},
       {"", RCC_CONFIG_PARSE_ERROR, L"[ERROR] Unknown configuration format"},
       {"<configuration><events>", RCC_CONFIG_PARSE_ERROR, L"[ERROR] XML configuration parse error"},
   };
   for (const auto &c : cases)
   {
      ImportResult result = Import(c.document);
      EXPECT_EQ(result.rcc, c.rcc) << c.document;
      EXPECT_TRUE(result.has(c.line)) << c.document << "\n" << result.log;
   }
   // Calling the JSON importer directly passes by the choice of form, so the same "[1, 2]" now
   // parses and is refused for its root instead.
   ImportContext *context = nullptr;
   EXPECT_EQ(ImportConfigFromJson("[1, 2]", 0, 0, &context), static_cast<uint32_t>(RCC_CONFIG_PARSE_ERROR));
   EXPECT_NE(std::wstring(context->getLog().cstr()).find(L"[ERROR] JSON root is not an object"), std::wstring::npos);
   delete context;
}

TEST_F(ConfigImportTest, ValidationReportsEveryFindingAndWritesNothing)
{
   std::string guid = Guid();
   // One finding or exception per element. The trap names cfg_import_new in lower case and still
   // matches the event of the same document. The first threshold is the bare number 1, which still
   // takes a position, so the bad one is reported as threshold 2. Its deactivation event exists
   // and the activation event does not.
   std::string document = R"({"events": [{"guid": ")" + guid + R"(", "name": "CFG_IMPORT_NEW"}, {"code": 100000}, {"code": 100}],
      "traps": [{"description": "known in the document", "event": "cfg_import_new", "oid": "1.3.6.1.4.1.99"},
                {"description": "dangling", "event": "CFG_IMPORT_MISSING"}],
      "templates": [{"name": "T", "dataCollection": {"dcis": [{"description": "load", "thresholds": [1,
          {"activationEvent": "CFG_IMPORT_MISSING", "deactivationEvent": "SYS_THRESHOLD_REARMED"}]}]}}],
      "rules": [{"guid": "00000000-0000-0000-0000-00000000000a", "events": [{"name": "CFG_IMPORT_MISSING"}],
                 "actions": [{"guid": "7e5d5a34-9a0f-4d38-9a42-6cc1a2f7f001", "id": 99999}],
                 "sources": [{"guid": "7e5d5a34-9a0f-4d38-9a42-6cc1a2f7f002", "name": "gone"}]}]})";
   ImportResult result = Import(document);
   EXPECT_EQ(result.rcc, static_cast<uint32_t>(RCC_CONFIG_VALIDATION_ERROR));
   // All of these must come from a single run, which shows that validation goes on after an error.
   // The last text joins two lines, so the final verdict must directly follow "Validation failed".
   for (const wchar_t *line : {L"[ERROR] Mandatory attribute \"name\" missing for event template\n",
                               L"[ERROR] SNMP trap definition \"dangling\" refers to unknown event\n",
                               L"[ERROR] Template \"T\" DCI \"load\" threshold 2 attribute \"activationEvent\" refers to unknown event\n",
                               L"[ERROR] Event processing policy rule \"00000000-0000-0000-0000-00000000000a\" references event template "
                               L"\"CFG_IMPORT_MISSING\" that does not exist\n",
                               L"references action that does not exist (GUID=7e5d5a34-9a0f-4d38-9a42-6cc1a2f7f001, ID=99999)\n",
                               L"[WARNING] Event processing policy rule \"00000000-0000-0000-0000-00000000000a\" references source object \"gone\"",
                               L"[INFO] Validation failed\n[ERROR] Configuration validation failed\n"})
      EXPECT_TRUE(result.has(line)) << line << "\n" << result.log;
   EXPECT_FALSE(result.has(L"SNMP trap definition \"known in the document\" refers")) << result.log;
   // The second and third events are both unnamed and sit next to each other. This text would
   // appear if code 100 drew an error right after the one for code 100000.
   EXPECT_FALSE(result.has(L"Mandatory attribute \"name\" missing for event template\n[INFO] Validating event \"<unnamed>\"\n[ERROR]"))
       << "code 100 needs no name: " << result.log;
   EXPECT_EQ(QueryValue((L"SELECT event_name FROM event_cfg WHERE guid='" + std::wstring(String(guid.c_str()).cstr()) + L"'").c_str()),
             L"<none>");

   // The same kind of dangling references with the two skip flags set: each becomes a note that
   // the element will be skipped, and validation passes. This action carries no id, so the log
   // shows ID=0.
   std::string rulesOnly = R"({"rules": [{"guid": "00000000-0000-0000-0000-00000000000b", "events": [{"name": "CFG_IMPORT_MISSING"}],
                                            "actions": [{"guid": "7e5d5a34-9a0f-4d38-9a42-6cc1a2f7f001"}]}]})";
   ImportResult skipped = Import(rulesOnly, IMPORT_SKIP_MISSING_EVENTS | IMPORT_SKIP_MISSING_ACTIONS);
   EXPECT_TRUE(skipped.has(L"\"CFG_IMPORT_MISSING\" that does not exist - event will be skipped")) << skipped.log;
   EXPECT_TRUE(skipped.has(L"(GUID=7e5d5a34-9a0f-4d38-9a42-6cc1a2f7f001, ID=0) - action will be skipped")) << skipped.log;
   EXPECT_TRUE(skipped.has(L"[INFO] Validation successfully finished")) << skipped.log;
}

// A template's item keeps as many values as its thresholds span, on every
// node it is applied to: a count outside the range fails the validation.
TEST_F(ConfigImportTest, ValidationRefusesThresholdSampleCountsOutsideTheirRange)
{
   // This builder and the XML one below wrap a threshold in the same template "T" and item "load",
   // so one expected prefix fits both forms.
   auto json = [](const std::string &threshold)
   { return R"({"templates": [{"name": "T", "dataCollection": {"dcis": [{"description": "load", "thresholds": [)" + threshold + "]}]}}]}"; };
   auto xml = [](const std::string &threshold)
   {
      return "<configuration><templates><template id=\"1\"><name>T</name><dataCollection><dci id=\"1\"><description>load</description>"
             "<thresholds><threshold id=\"1\">" +
             threshold + "</threshold></thresholds></dci></dataCollection></template></templates></configuration>";
   };
   // Common start of the refusal lines. It also serves further down to tell refused rows from
   // accepted ones.
   const std::wstring refusal = L"[ERROR] Template \"T\" DCI \"load\" threshold 1 sample count ";
   // Both ends of the range are accepted: 10000 and 0 pass, while -1 and 10001 are refused. A
   // count given as param1 is held to the same range, also when JSON carries it as a string. The
   // XML form puts the value into the message and the JSON form does not.
   const struct
   {
      std::string document;
      std::wstring line;
   } cases[] = {
       {json(R"({"sampleCount": -1})"), refusal + L"is outside 0 to 10000\n"},
       {json(R"({"param1": "2000000"})"), refusal + L"is outside 0 to 10000\n"},
       {json(R"({"sampleCount": 10000})"), L"[INFO] Validation successfully finished"},
       {xml("<sampleCount>-1</sampleCount>"), refusal + L"-1 is outside 0 to 10000\n"},
       {xml("<param1>10001</param1>"), refusal + L"10001 is outside 0 to 10000\n"},
       {xml("<sampleCount>0</sampleCount>"), L"[INFO] Validation successfully finished"},
   };
   for (const auto &c : cases)
   {
      ImportResult result = Import(c.document);
      EXPECT_TRUE(result.has(c.line)) << c.document << "\n" << result.log;
      // rfind with position 0 can match only at the start, so this asks whether the expected line
      // begins with the refusal prefix. Accepted rows are checked by their log line alone.
      if (c.line.rfind(refusal, 0) == 0)
         EXPECT_EQ(result.rcc, static_cast<uint32_t>(RCC_CONFIG_VALIDATION_ERROR)) << c.document;
   }
}

TEST_F(ConfigImportTest, EventTemplatesFollowTheirFlagAndKeepLongMessagesWhole)
{
   std::string guid = Guid();
   std::wstring wguid = String(guid.c_str()).cstr();
   // 10000 letters followed by a tail with a quote and a statement, 10028 characters in all. The
   // message must come back unchanged, so it may be neither cut nor read as part of the SQL text.
   std::string longMessage(10000, 'm');
   longMessage += "'); DROP TABLE event_cfg; --";
   std::string document = R"({"events": [{"guid": ")" + guid + R"(", "name": "CFG_IMPORT_LONG", "severity": 3, "message": ")" +
                          longMessage + R"("}, {"name": "CFG_IMPORT_HIGH", "code": 150000}]})";
   ImportResult created = Import(document);
   ASSERT_EQ(created.rcc, static_cast<uint32_t>(RCC_SUCCESS)) << created.log;
   std::wstring where = L" FROM event_cfg WHERE guid='" + wguid + L"'";
   // Widening character by character is correct here because the message is plain ASCII.
   EXPECT_EQ(QueryValue((L"SELECT message" + where).c_str()), std::wstring(longMessage.begin(), longMessage.end()));
   EXPECT_TRUE(created.has(L"[WARNING] Event template without GUID and code 150000 is not in system range")) << created.log;
   // Without a GUID the code 150000 is not taken over: the log warns about it, and the template is
   // stored under a different code.
   EXPECT_NE(QueryValue(L"SELECT event_code FROM event_cfg WHERE event_name='CFG_IMPORT_HIGH'"), L"150000");
   EXPECT_NE(FindEventTemplate(L"CFG_IMPORT_LONG"), nullptr) << "templates are reloaded";

   // The same GUID with severity 4 instead of 3 and a short message. Without the flag the row
   // keeps severity 3; with it both severity and message are replaced.
   std::string changed = R"({"events": [{"guid": ")" + guid + R"(", "name": "CFG_IMPORT_LONG", "severity": 4, "message": "short"}]})";
   ImportResult kept = Import(changed);
   EXPECT_TRUE(kept.has(L"(skipping)")) << kept.log;
   EXPECT_EQ(QueryValue((L"SELECT severity" + where).c_str()), L"3");
   ImportResult updated = Import(changed, IMPORT_UPDATE_EVENT_TEMPLATES);
   EXPECT_TRUE(updated.has(L"(updating)")) << updated.log;
   EXPECT_EQ(QueryValue((L"SELECT severity" + where).c_str()), L"4");
   EXPECT_EQ(QueryValue((L"SELECT message" + where).c_str()), L"short");
}

// A trap mapping without an event passes validation and then stops the
// import; the event templates imported before it stay.
TEST_F(ConfigImportTest, AStoppingStepKeepsTheStepsBeforeIt)
{
   // The trap has an oid but no event at all. The script stands behind it as a marker: if the
   // import went on, the log would announce scripts to import.
   std::string document = R"({"events": [{"guid": ")" + Guid() + R"(", "name": "CFG_IMPORT_BEFORE_STOP"}],
                               "traps": [{"oid": "1.3.6.1.4.1.99.1"}],
                               "scripts": [{"name": "NeverImported", "code": "return 1;"}]})";
   ImportResult result = Import(document);
   EXPECT_EQ(result.rcc, static_cast<uint32_t>(RCC_INTERNAL_ERROR)) << result.log;
   EXPECT_TRUE(result.has(L"[INFO] Event templates import completed")) << result.log;
   EXPECT_FALSE(result.has(L"scripts to import")) << result.log;
   EXPECT_FALSE(result.has(L"JSON configuration import completed")) << result.log;
   // The lookup goes to the templates in memory, so the event written before the stop is in use as
   // well as stored.
   EXPECT_NE(FindEventTemplate(L"CFG_IMPORT_BEFORE_STOP"), nullptr);
}

// Each kind's update bit, against the line the second import of the same
// element writes without and with it.
TEST_F(ConfigImportTest, TheFlagsWordDecidesKindByKind)
{
   // Each document holds one element that is the same on every import, so the second and third
   // runs meet it as existing. Events, traps, templates and rules are recognised by guid, the
   // macro by its name.
   std::string events = R"({"events": [{"guid": ")" + Guid() + R"(", "name": "CFG_IMPORT_FLAGS"}]})";
   std::string traps = R"({"traps": [{"guid": ")" + Guid() + R"(", "oid": "1.3.6.1.4.1.99.2", "event": "SYS_NODE_ADDED"}]})";
   std::string templates = R"({"templates": [{"guid": ")" + Guid() + R"(", "name": "Flag template", "path": ["Flags"]}]})";
   std::string macros = R"({"syslog": {"macros": {"flagMacro": "x"}}})";
   std::string rules = R"({"winlog": {"rules": [{"guid": "r1", "content": "<rule guid=\"r1\"><match>a</match></rule>"}]}})";
   // For traps the text expected with the flag is only the closing line of the step, so it is the
   // final check, that the skipping line is gone, which tells the two runs apart.
   const struct
   {
      const std::string *document;
      uint32_t flag;
      const wchar_t *without;
      const wchar_t *with;
   } cases[] = {
       {&events, IMPORT_UPDATE_EVENT_TEMPLATES, L"(skipping)", L"(updating)"},
       {&traps, IMPORT_UPDATE_TRAPS, L"[INFO] Skipping existing SNMP trap mapping with GUID", L"[INFO] SNMP traps import completed"},
       {&templates, IMPORT_UPDATE_TEMPLATES, L"[INFO] Existing template Flag template [", L"[INFO] Updating existing template Flag template ["},
       {&macros, IMPORT_UPDATE_PARSER_MACROS, L"[INFO] Existing Syslog parser macro 'flagMacro' skipped",
        L"[INFO] Updating existing Syslog parser macro 'flagMacro'"},
       {&rules, IMPORT_UPDATE_WINLOG_RULES, L"[INFO] Existing WindowsEventLog parser rule with GUID r1 skipped",
        L"[INFO] Updating existing WindowsEventLog parser rule with GUID r1"},
   };
   for (const auto &c : cases)
   {
      // The first import creates the element, so the two runs after it both find it existing.
      ASSERT_EQ(Import(*c.document).rcc, static_cast<uint32_t>(RCC_SUCCESS)) << *c.document;
      // Every update bit except the one under test: the element must still be left alone, which
      // shows that no other bit stands in for it.
      ImportResult without = Import(*c.document, IMPORT_UPDATE_ALL & ~c.flag);
      EXPECT_TRUE(without.has(c.without)) << *c.document << "\n" << without.log;
      // The one bit alone must be enough. Together with the run before, this ties the kind to
      // exactly this flag.
      ImportResult with = Import(*c.document, c.flag);
      EXPECT_TRUE(with.has(c.with)) << *c.document << "\n" << with.log;
      EXPECT_FALSE(with.has(c.without)) << *c.document << "\n" << with.log;
   }
}

TEST_F(ConfigImportTest, ParserRulesMergeInPlaceBesideTheirNeighbours)
{
   // Starting point: rules a and c are stored, with a gap where b belongs, and the macro "host"
   // has the value h.
   ConfigWriteCLOB(L"SyslogParser",
                   L"<parser><macros><macro name=\"host\">h</macro></macros><rules>"
                   L"<rule guid=\"a\"><match>old a</match></rule><rule guid=\"c\"><match>c</match></rule></rules></parser>",
                   true);
   // "order" lists the rules as they stood where they were exported. From a, b, x, c, d the new b
   // belongs between a and c, and d after c; x has no content here and adds nothing. Rule e is not
   // in the order and goes to the end. Rule bad is not well-formed XML.
   std::string section = R"({"syslog": {"macros": {"host": "new", "port": "514"}, "order": ["a", "b", "x", "c", "d"],
      "rules": [{"guid": "a", "content": "<rule guid=\"a\" flag=\"1\"><match>new a</match></rule>"},
                {"guid": "b", "content": "<rule guid=\"b\"><match>b</match></rule>"},
                {"guid": "d", "content": "<rule guid=\"d\"><match>d</match></rule>"},
                {"guid": "e", "content": "<rule guid=\"e\"><match>e</match></rule>"},
                {"guid": "bad", "content": "<rule"}]}})";
   // Only the rules flag is set, so rule a is replaced while the existing macro "host" keeps its
   // value h. The macro "port" is new and needs no flag. The broken rule is reported without
   // failing the import.
   ImportResult result = Import(section, IMPORT_UPDATE_SYSLOG_RULES);
   ASSERT_EQ(result.rcc, static_cast<uint32_t>(RCC_SUCCESS)) << result.log;
   // Stored a, c becomes a, b, c, d, e: rule a is replaced in its own place instead of being
   // removed and appended.
   EXPECT_EQ(StoredRuleOrder(L"SyslogParser"), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
   std::wstring stored = StoredParser(L"SyslogParser");
   EXPECT_NE(stored.find(L"<rule guid=\"a\" flag=\"1\">"), std::wstring::npos) << stored;
   EXPECT_NE(stored.find(L"<macro name=\"host\">h</macro>"), std::wstring::npos) << "macros keep without their flag: " << stored;
   EXPECT_NE(stored.find(L"<macro name=\"port\">514</macro>"), std::wstring::npos) << stored;
   EXPECT_TRUE(result.has(L"[ERROR] Failed to parse/insert Syslog parser rule with GUID bad")) << result.log;

   // A stored text that does not parse is kept, and the section refused.
   ConfigWriteCLOB(L"SyslogParser", L"<parser><rules>", true);
   // Every update flag is set, so it is the unreadable stored text, not a missing flag, that stops
   // the section. The text must come back exactly as it was written.
   ImportResult refused = Import(section, IMPORT_UPDATE_ALL);
   EXPECT_TRUE(refused.has(L"[ERROR] Stored Syslog parser rules cannot be parsed - section not imported")) << refused.log;
   EXPECT_EQ(StoredParser(L"SyslogParser"), L"<parser><rules>");
}

TEST_F(ConfigImportTest, ParserRulesThatCannotBeStoredAreReportedAndNotCompleted)
{
   // The three sections share the same import steps, but each has its own JSON key, its own stored
   // variable and its own label in the log.
   struct
   {
      const char *key;
      const wchar_t *variable, *label;
   } cases[] = {{"syslog", L"SyslogParser", L"Syslog"},
                {"winlog", L"WindowsEventParser", L"WindowsEventLog"},
                {"opentelemetry", L"OpenTelemetryLogParser", L"OpenTelemetryLog"}};
   for (const auto &c : cases)
   {
      // A row the refusal would find already there could not be refused on PostgreSQL.
      ExecuteSQL((std::wstring(L"DELETE FROM config_clob WHERE var_name='") + c.variable + L"'").c_str());
      std::string section = std::string("{\"") + c.key + R"(": {"rules": [{"guid": "b", "content": "<rule guid=\"b\"/>"}]}})";
      // Declared outside the block below, so the outcome outlives the refusal.
      ImportResult result;
      {
         // The refusal covers the import alone; the block ends before the stored value is read
         // back.
         RefusedValue refused(L"config_clob", L"var_name", std::wstring(L"'") + c.variable + L"'");
         result = Import(section, IMPORT_UPDATE_ALL);
      }
      EXPECT_TRUE(result.has(std::wstring(L"[ERROR] ") + c.label + L" parser rules cannot be stored")) << result.log;
      EXPECT_FALSE(result.has(std::wstring(L"[INFO] ") + c.label + L" parser rules import completed")) << result.log;
      // The row was deleted and its new value refused, so nothing is stored: the read falls back
      // to empty text, which holds no rules.
      EXPECT_TRUE(StoredRuleOrder(c.variable).empty());
   }
}

TEST_F(ConfigImportTest, ExportTakesTheSelectedRulesWithTheMacrosTheyUse)
{
   // The match text tests what counts as a use of a macro. @{ip} and @{user} do. In \@{x} the
   // backslash escapes the reference, and @{open has no closing brace, so the macro x must stay
   // out of the export. The second rule has no guid.
   ConfigWriteCLOB(L"OpenTelemetryLogParser",
                   L"<parser><macros><macro name=\"ip\">[0-9.]+</macro><macro name=\"user\">\\w+</macro><macro name=\"x\">X</macro>"
                   L"</macros><rules><rule guid=\"00000000-0000-0000-0000-000000000001\"><match>from @{ip} by@{user} not \\@{x} @{open"
                   L"</match></rule><rule><match>none</match></rule></rules></parser>",
                   true);
   // The request gives the number of rules, then one GUID per field from VID_LIST_BASE_4 on. The
   // second GUID belongs to no stored rule, and it must simply add nothing.
   OVCPMessage request;
   request.setField(VID_OTEL_PARSER_RULES, static_cast<uint32_t>(2));
   request.setField(VID_LIST_BASE_4, uuid::parseA("00000000-0000-0000-0000-000000000001"));
   request.setField(VID_LIST_BASE_4 + 1, uuid::generate());
   json_t *section = json_object();
   ExportLogParserRules(request, VID_OTEL_PARSER_RULES, VID_LIST_BASE_4, section, L"OpenTelemetryLogParser");
   // Sorted keys and compact output give one fixed text for the same content, so the whole section
   // can be compared as a string.
   char *text = json_dumps(section, JSON_COMPACT | JSON_SORT_KEYS);
   // "order" names both stored rules, not just the exported one, with an empty string for the rule
   // without a guid. An import uses this list to place a rule among its neighbours.
   EXPECT_STREQ(text, R"({"macros":{"ip":"[0-9.]+","user":"\\w+"},"order":["00000000-0000-0000-0000-000000000001",""],)"
                      R"("rules":[{"content":"<rule guid=\"00000000-0000-0000-0000-000000000001\"><match>from @{ip} by@{user} not \\@{x} @{open</match></rule>",)"
                      R"("guid":"00000000-0000-0000-0000-000000000001"}]})");
   // json_dumps allocates the text, and the caller has to free it.
   free(text);
   json_decref(section);
}

TEST_F(ConfigImportTest, TheTemplatesFolderIsReadOnlyWhenTheServerAloneCanWriteIt)
{
   // The process id in the name keeps test processes running at the same time out of each other's
   // folder.
   std::filesystem::path shared = std::filesystem::temp_directory_path() / ("ovcore-templates-" + std::to_string(getpid()));
   std::filesystem::path templates = shared / "templates";
   std::filesystem::create_directories(templates);
   // The mode of a created folder or file depends on the umask, so it is set explicitly here and
   // in the helper below; otherwise the outcome would change with the environment.
   chmod(templates.c_str(), 0755);
   auto write = [&](const char *name, const std::string &eventName, mode_t mode)
   {
      // The stream is a temporary that closes at the end of this statement, so the content is on
      // disk before the mode is changed.
      std::ofstream(templates / name) << R"({"events": [{"guid": ")" << Guid() << R"(", "name": ")" << eventName << R"("}]})";
      chmod((templates / name).c_str(), mode);
   };
   // Three files with one difference each. The first is accepted although its extension is in
   // upper case. The second could be written by the group (0664), and the third has the wrong
   // extension, so both are passed over.
   write("b-trusted.JSON", "CFG_IMPORT_FOLDER_TRUSTED", 0644);
   write("a-group-writable.json", "CFG_IMPORT_FOLDER_GROUP", 0664);
   write("c-ignored.txt", "CFG_IMPORT_FOLDER_TEXT", 0644);
   // The importer finds the folder through this variable, so it must be set before the first call.
   setenv("ORVANE_SHAREDIR", shared.c_str(), 1);

   ImportConfigurationFiles(false);
   EXPECT_NE(FindEventTemplate(L"CFG_IMPORT_FOLDER_TRUSTED"), nullptr);
   EXPECT_EQ(FindEventTemplate(L"CFG_IMPORT_FOLDER_GROUP"), nullptr);
   EXPECT_EQ(FindEventTemplate(L"CFG_IMPORT_FOLDER_TEXT"), nullptr);

   // Now the folder itself is group-writable. The new file has mode 0644 and would be accepted on
   // its own, so only the folder's mode can keep it out.
   chmod(templates.c_str(), 0775);
   write("d-later.json", "CFG_IMPORT_FOLDER_LATER", 0644);
   ImportConfigurationFiles(false);
   EXPECT_EQ(FindEventTemplate(L"CFG_IMPORT_FOLDER_LATER"), nullptr) << "a group-writable folder is not read";

   // The variable would otherwise stay set for later tests in this process and point to a removed
   // folder. The checks above are all EXPECT, so a failed one does not skip this clean-up.
   unsetenv("ORVANE_SHAREDIR");
   std::filesystem::remove_all(shared);
}

// The legacy form: its own validation verdict, a nameless event template
// stopping the import, and library scripts converted to the current syntax
// unless the document says they are in it.
TEST_F(ConfigImportTest, LegacyXmlConvertsOldScriptsUnlessMarkedCurrent)
{
   // Both documents carry the same script, s = x->name;. Without the marker it is taken for old
   // syntax and the arrow becomes a dot; with the marker it is stored as written.
   const struct
   {
      const char *marker;
      const wchar_t *name;
      const wchar_t *storedCode;
   } cases[] = {
       {"", L"CfgImportOldSyntax", L"s = x.name;"},
       {"<ovslVersionV5>true</ovslVersionV5>", L"CfgImportCurrentSyntax", L"s = x->name;"},
   };
   for (const auto &c : cases)
   {
      std::string name(c.name, c.name + wcslen(c.name));
      // The document starts with a newline, so whitespace before "<" is skipped for the legacy
      // form as well. The arrow is written as -&gt; because the code sits in element text.
      std::string document = std::string("\n<configuration>") + c.marker + "<events><event id=\"1\"><guid>" + Guid() + "</guid><name>" + name +
                             "_EVENT</name><message>m</message></event></events><scripts><script id=\"1\"><guid>" + Guid() + "</guid><name>" +
                             name + "</name><code>s = x-&gt;name;</code></script></scripts></configuration>";
      ImportResult result = Import(document);
      ASSERT_EQ(result.rcc, static_cast<uint32_t>(RCC_SUCCESS)) << result.log;
      EXPECT_TRUE(result.has(L"[INFO] Validation successfully finished")) << result.log;
      EXPECT_NE(FindEventTemplate((std::wstring(c.name) + L"_EVENT").c_str()), nullptr) << result.log;
      EXPECT_EQ(QueryValue((L"SELECT script_code FROM script_library WHERE script_name='" + std::wstring(c.name) + L"'").c_str()), c.storedCode)
          << result.log;
   }

   // A trap without an event is refused by validation here, whereas in the JSON form it passes and
   // stops the import later.
   ImportResult refused = Import("<configuration><traps><trap id=\"1\"><description>t</description></trap></traps></configuration>");
   EXPECT_EQ(refused.rcc, static_cast<uint32_t>(RCC_CONFIG_VALIDATION_ERROR));
   EXPECT_TRUE(refused.has(L"[ERROR] SNMP trap definition \"t\" refers to unknown event\n[INFO] Validation failed\n")) << refused.log;
   // The JSON form adds this second verdict line after "Validation failed"; the legacy form ends
   // with the first.
   EXPECT_FALSE(refused.has(L"Configuration validation failed")) << refused.log;

   // An event with code 50 and no name passes validation and then stops the import in the event
   // step, so the code is an internal error and not a validation error.
   ImportResult nameless = Import("<configuration><events><event id=\"1\"><code>50</code></event></events></configuration>");
   EXPECT_EQ(nameless.rcc, static_cast<uint32_t>(RCC_INTERNAL_ERROR)) << nameless.log;
   EXPECT_TRUE(nameless.has(L"[INFO] Validation successfully finished")) << nameless.log;
}

// An event step that stops part-way, on a refused write or on a legacy
// template without a name, still reloads the templates it wrote before.
TEST_F(ConfigImportTest, AnEventStepThatStopsPartWayPublishesWhatItWrote)
{
   // In force for the whole test: each row that tries to write this event name fails in the
   // database, not in validation.
   RefusedValue refused(L"event_cfg", L"event_name", L"'CFG_IMPORT_REFUSED'");
   // Two events in a fixed order: the first can be written, the second is the one that stops the
   // step.
   auto json = [](const char *first, const char *second)
   {
      return R"({"events": [{"guid": ")" + Guid() + R"(", "name": ")" + first + R"("}, {"guid": ")" + Guid() + R"(", "name": ")" + second +
             R"("}]})";
   };
   // The second event is passed as raw XML, so a case can leave out its name altogether.
   auto xml = [](const char *first, const std::string &second)
   {
      return "<configuration><events><event id=\"1\"><guid>" + Guid() + "</guid><name>" + first + "</name></event><event id=\"2\">" +
             second + "</event></events></configuration>";
   };
   // A write refused by the database gives RCC_DB_FAILURE in both forms, while the nameless legacy
   // event gives RCC_INTERNAL_ERROR. Each row uses its own name for the first event, so a template
   // from an earlier row cannot satisfy the lookup.
   const struct
   {
      const wchar_t *written;
      std::string document;
      uint32_t rcc;
   } cases[] = {
       {L"CFG_IMPORT_JSON_FIRST", json("CFG_IMPORT_JSON_FIRST", "CFG_IMPORT_REFUSED"), RCC_DB_FAILURE},
       {L"CFG_IMPORT_XML_FIRST", xml("CFG_IMPORT_XML_FIRST", "<guid>" + Guid() + "</guid><name>CFG_IMPORT_REFUSED</name>"), RCC_DB_FAILURE},
       {L"CFG_IMPORT_XML_BEFORE_NAMELESS", xml("CFG_IMPORT_XML_BEFORE_NAMELESS", "<code>50</code>"), RCC_INTERNAL_ERROR},
   };
   for (const auto &c : cases)
   {
      ImportResult result = Import(c.document);
      EXPECT_EQ(result.rcc, c.rcc) << result.log;
      // The step must not claim completion, and yet the first event has to be found in memory.
      // That holds only if the templates are reloaded on the failing path too.
      EXPECT_FALSE(result.has(L"Event templates import completed")) << result.log;
      EXPECT_NE(FindEventTemplate(c.written), nullptr) << result.log;
   }
}

// Web service definitions of the legacy form go through their own importer:
// a new one is stored, one of the same GUID changes only under its flag,
// and a refused one (a name another definition holds) does not stop the
// import.
TEST_F(ConfigImportTest, LegacyXmlImportsWebServiceDefinitions)
{
   // The tables are emptied and the definitions loaded again, so memory matches the empty tables.
   // The later queries by header name and the row counts rely on there being no other rows.
   ClearTables({L"websvc_definitions", L"websvc_headers"});
   LoadWebServiceDefinitions();
   std::string guid = Guid();
   // The first definition keeps one GUID over all three imports, and only its URL changes. The
   // second gets a new GUID on each call but has the same name, so it is refused each time.
   auto document = [&](const char *url)
   {
      return "<configuration><webServiceDefinitions><webServiceDefinition id=\"1\"><guid>" + guid +
             "</guid><name>CfgImportXmlService</name><url>" + url +
             "</url><timeout>7</timeout><headers><header id=\"1\"><name>Accept</name><value>text/plain</value></header></headers>"
             "</webServiceDefinition><webServiceDefinition id=\"2\"><guid>" +
             Guid() + "</guid><name>CfgImportXmlService</name><url>https://other.test/</url></webServiceDefinition>"
                      "</webServiceDefinitions></configuration>";
   };
   const std::wstring where = L" FROM websvc_definitions WHERE guid='" + std::wstring(String(guid.c_str()).cstr()) + L"'";

   ImportResult created = Import(document("https://first.test/%1"));
   // Success although the second definition was refused: its error goes to the log and the step
   // still reports completion.
   ASSERT_EQ(created.rcc, static_cast<uint32_t>(RCC_SUCCESS)) << created.log;
   EXPECT_TRUE(created.has(L"[INFO] Web service definition \"CfgImportXmlService\" created\n")) << created.log;
   EXPECT_TRUE(created.has(L"[ERROR] Web service definition with name \"CfgImportXmlService\" already exists\n")) << created.log;
   EXPECT_TRUE(created.has(L"[INFO] Web service definitions import completed\n")) << created.log;
   EXPECT_FALSE(created.has(L"webServiceDefinitions not imported")) << created.log;
   // "%1" must be stored as it stands, not replaced during the import.
   EXPECT_EQ(QueryValue((L"SELECT url" + where).c_str()), L"https://first.test/%1");
   EXPECT_EQ(QueryValue((L"SELECT request_timeout" + where).c_str()), L"7");
   EXPECT_EQ(QueryValue(L"SELECT value FROM websvc_headers WHERE name='Accept'"), L"text/plain");
   // One row for the name shows that the refused definition was not written beside the first.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM websvc_definitions WHERE name='CfgImportXmlService'"), L"1");

   // Every update flag except the one for web services: the definition is skipped and the first
   // URL stays.
   ImportResult kept = Import(document("https://second.test/"), IMPORT_UPDATE_ALL & ~IMPORT_UPDATE_WEB_SERVICES);
   EXPECT_TRUE(kept.has(L"with GUID " + std::wstring(String(guid.c_str()).cstr()) + L" (skipping)")) << kept.log;
   EXPECT_EQ(QueryValue((L"SELECT url" + where).c_str()), L"https://first.test/%1");

   // The web service flag alone is enough to replace the definition. The row keeps its GUID, so
   // the count below is still 1.
   ImportResult replaced = Import(document("https://second.test/"), IMPORT_UPDATE_WEB_SERVICES);
   ASSERT_EQ(replaced.rcc, static_cast<uint32_t>(RCC_SUCCESS)) << replaced.log;
   EXPECT_TRUE(replaced.has(L"(overwrite)")) << replaced.log;
   EXPECT_EQ(QueryValue((L"SELECT url" + where).c_str()), L"https://second.test/");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM websvc_definitions WHERE name='CfgImportXmlService'"), L"1");
}

// An event template name is unique: a document whose template would take a
// name another template holds (a stored one under another GUID, or one
// earlier in the same document) is refused by validation, which names both,
// in either form of the document; nothing of it is written. A template that
// keeps its own name, or is only skipped, passes.
TEST_F(ConfigImportTest, ValidationRefusesEventNamesAlreadyTaken)
{
   const std::string nodeAdded = "aa69a1e2-b32f-42f2-ae43-7344a796b287"; // SYS_NODE_ADDED, code 1
   // Made once and used by every case in both forms. That works because the cases using them are
   // refused and leave nothing behind.
   const std::string first = Guid(), second = Guid();
   struct Event
   {
      std::string guid, name;
   };
   // The refused rows check that the message names both sides: the template being imported and the
   // holder of the name, which is either a stored template with its code or another one of the
   // same document. The last two rows use the GUID of a stored template and pass.
   const struct
   {
      const char *name;
      std::vector<Event> events;
      uint32_t flags;
      uint32_t rcc;
      std::string line;
   } cases[] = {
       {"stored name under a new GUID", {{first, "CFG_IMPORT_NAME_MARK"}, {second, "SYS_NODE_ADDED"}}, 0, RCC_CONFIG_VALIDATION_ERROR,
        "[ERROR] Event template \"SYS_NODE_ADDED\" (GUID " + second +
            ") cannot be imported: its name is taken by event template 1 (GUID " + nodeAdded + ")\n"},
       {"one name twice in the document", {{first, "CFG_IMPORT_NAME_TWICE"}, {second, "CFG_IMPORT_NAME_TWICE"}}, 0,
        RCC_CONFIG_VALIDATION_ERROR,
        "[ERROR] Event template \"CFG_IMPORT_NAME_TWICE\" (GUID " + second +
            ") cannot be imported: its name is taken by another event template of the document (GUID " + first + ")\n"},
       {"stored template renamed to a taken name", {{nodeAdded, "SYS_NODE_DOWN"}}, IMPORT_UPDATE_EVENT_TEMPLATES,
        RCC_CONFIG_VALIDATION_ERROR,
        "[ERROR] Event template \"SYS_NODE_DOWN\" (GUID " + nodeAdded +
            ") cannot be imported: its name is taken by event template 28 (GUID df5245b3-872a-4f83-8ed8-3518d50f89d0)\n"},
       {"same GUID updated under its own name", {{nodeAdded, "SYS_NODE_ADDED"}}, IMPORT_UPDATE_EVENT_TEMPLATES, RCC_SUCCESS, "(updating)"},
       {"stored template skipped whatever its name", {{nodeAdded, "SYS_NODE_DOWN"}}, 0, RCC_SUCCESS, "(skipping)"},
   };
   // Each case is written out in both forms and must give the same code and the same line.
   for (bool xml : {false, true})
   {
      for (const auto &c : cases)
      {
         // Names the form and the case in the message of any failure below, since all of them
         // share the same checks.
         SCOPED_TRACE(std::string(xml ? "XML: " : "JSON: ") + c.name);
         std::string document = xml ? "<configuration><events>" : R"({"events": [)";
         for (size_t i = 0; i < c.events.size(); i++)
         {
            const Event &e = c.events[i];
            // XML numbers its events from 1 in the id attribute, while JSON needs a comma before
            // every event but the first.
            document += xml ? "<event id=\"" + std::to_string(i + 1) + "\"><guid>" + e.guid + "</guid><name>" + e.name +
                                  "</name><message>m</message></event>"
                            : std::string(i > 0 ? "," : "") + R"({"guid": ")" + e.guid + R"(", "name": ")" + e.name + R"(", "message": "m"})";
         }
         document += xml ? "</events></configuration>" : "]}";
         ImportResult result = Import(document, c.flags);
         EXPECT_EQ(result.rcc, c.rcc) << result.log;
         EXPECT_TRUE(result.has(std::wstring(c.line.begin(), c.line.end()))) << result.log;
         if (c.rcc != RCC_SUCCESS)
         {
            EXPECT_TRUE(result.has(L"[INFO] Validation failed\n")) << result.log;
         }
         // This event comes before the clashing one and has no fault of its own. It must be
         // missing after every case, so the refusal covers the whole document.
         EXPECT_EQ(FindEventTemplate(L"CFG_IMPORT_NAME_MARK"), nullptr);
         EXPECT_EQ(FindEventTemplate(L"CFG_IMPORT_NAME_TWICE"), nullptr);
         // Holds after every case. Two of them offer SYS_NODE_DOWN for this GUID: with the update
         // flag the document is refused, without it the template is skipped, so the name stays
         // either way.
         EXPECT_EQ(QueryValue(L"SELECT event_name FROM event_cfg WHERE event_code=1"), L"SYS_NODE_ADDED");
      }
   }
}

// An action is made new only under a name no action holds, letter case
// ignored: validation refuses a document whose new action would meet its
// name taken, by a stored action or an earlier one of the document, before
// the event templates before it are written. An action of a stored GUID
// passes, as does the same document once the clash is gone.
TEST_F(ConfigImportTest, ValidationRefusesNewActionsUnderTakenNames)
{
   // "stored" becomes an existing action below, "fresh" and "other" are new ones that must be
   // refused, and the two marks identify the event template that precedes the actions in each
   // form.
   const std::string stored = Guid(), fresh = Guid(), other = Guid(), jsonMark = Guid(), xmlMark = Guid();
   using Actions = std::vector<std::pair<std::string, std::string>>;
   // The event is there as a marker: whether it exists afterwards shows whether anything was
   // written before the actions were judged.
   auto json = [&jsonMark](const Actions &actions)
   {
      std::string document = R"({"events": [{"guid": ")" + jsonMark + R"(", "name": "CFG_IMPORT_ACTION_JSON"}], "actions": [)";
      for (size_t i = 0; i < actions.size(); i++)
         document += std::string(i > 0 ? "," : "") + R"({"guid": ")" + actions[i].first + R"(", "name": ")" + actions[i].second + R"(", "type": 0})";
      return document + "]}";
   };
   auto xml = [&xmlMark](const Actions &actions)
   {
      std::string document = "<configuration><events><event id=\"1\"><guid>" + xmlMark +
                             "</guid><name>CFG_IMPORT_ACTION_XML</name></event></events><actions>";
      for (size_t i = 0; i < actions.size(); i++)
         document += "<action id=\"" + std::to_string(i + 1) + "\"><guid>" + actions[i].first + "</guid><name>" + actions[i].second +
                     "</name><type>0</type></action>";
      return document + "</actions></configuration>";
   };
   // Creates the stored action that the cases meet, by name in the first and by GUID in the last.
   ImportResult setup = Import(R"({"actions": [{"guid": ")" + stored + R"(", "name": "Cfg import action", "type": 0}]})");
   ASSERT_EQ(setup.rcc, static_cast<uint32_t>(RCC_SUCCESS)) << setup.log;
   // "CFG IMPORT ACTION" against the stored "Cfg import action", and "cfg import TWICE" against
   // "Cfg import twice", show that case is ignored. The first expected line stops before the
   // number of the stored action, which the test does not know in advance.
   const struct
   {
      const char *name;
      Actions actions;
      uint32_t rcc;
      std::string line;
   } cases[] = {
       {"stored name under a new GUID", {{fresh, "CFG IMPORT ACTION"}}, RCC_CONFIG_VALIDATION_ERROR,
        "[ERROR] Action \"CFG IMPORT ACTION\" (GUID " + fresh + ") cannot be imported: its name is taken by action " },
       {"one name twice in the document", {{fresh, "Cfg import twice"}, {other, "cfg import TWICE"}}, RCC_CONFIG_VALIDATION_ERROR,
        "[ERROR] Action \"cfg import TWICE\" (GUID " + other + ") cannot be imported: its name is taken by another action of the document (GUID " +
            fresh + ")\n"},
       {"stored GUID", {{stored, "Cfg import action"}}, RCC_SUCCESS, "[INFO] Actions import completed"},
   };
   for (bool legacy : {false, true})
   {
      // The order of the cases matters. The two refused ones come first, and the passing one is
      // last because it writes the marker event, which then stays.
      for (const auto &c : cases)
      {
         SCOPED_TRACE(std::string(legacy ? "XML: " : "JSON: ") + c.name);
         ImportResult result = Import(legacy ? xml(c.actions) : json(c.actions));
         EXPECT_EQ(result.rcc, c.rcc) << result.log;
         EXPECT_TRUE(result.has(std::wstring(c.line.begin(), c.line.end()))) << result.log;
         // The marker event must exist exactly when the case passes. Each form has its own marker
         // name, so the event left by the JSON round cannot be taken for one written by the XML
         // round.
         EXPECT_EQ(FindEventTemplate(legacy ? L"CFG_IMPORT_ACTION_XML" : L"CFG_IMPORT_ACTION_JSON") != nullptr, c.rcc == RCC_SUCCESS) << result.log;
         // Checked after every case: the new GUID must not have become an action, neither under
         // the taken name nor under the doubled one.
         EXPECT_EQ(QueryValue((L"SELECT count(*) FROM actions WHERE guid='" + std::wstring(fresh.begin(), fresh.end()) + L"'").c_str()), L"0");
      }
   }
}

// A template an import makes, or renames and moves, is in the database when
// the import answers, in either form of the document; one the database
// refuses fails the import with the database failure code, and a new one is
// not left in memory either.
TEST_F(ConfigImportTest, ATemplateIsStoredWhenTheImportAnswers)
{
   // New templates are tried in both forms, stored and refused; moving an existing one is tried in
   // the JSON form.
   const struct
   {
      const char *name;
      bool legacy;
      bool existing;
      bool refused;
   } cases[] = {
       {"json new stored", false, false, false}, {"json new refused", false, false, true},
       {"xml new stored", true, false, false},   {"xml new refused", true, false, true},
       {"json moved stored", false, true, false}, {"json moved refused", false, true, true},
   };
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.name);
      std::string guid = Guid();
      // The case is part of the name, so each refusal matches one template and no case meets the
      // template of another.
      std::string name = std::string("Stored import ") + c.name;
      std::wstring wideName(name.begin(), name.end()), wideGuid(guid.begin(), guid.end());
      // Puts the template in place under another name and path, so the import under test finds it
      // by GUID. It runs before the refusal is set up.
      if (c.existing)
         ASSERT_EQ(Import(R"({"templates": [{"guid": ")" + guid + R"(", "name": "Before the move", "path": ["Old"]}]})").rcc,
                   static_cast<uint32_t>(RCC_SUCCESS));
      std::string document =
          c.legacy ? "<configuration><templates><template id=\"1\"><guid>" + guid + "</guid><name>" + name +
                         "</name><path><element id=\"1\">Stored</element></path></template></templates></configuration>"
                   : R"({"templates": [{"guid": ")" + guid + R"(", "name": ")" + name + R"(", "path": ["Stored"]}]})";
      ImportResult result;
      {
         // The refusal is tied to the new name. It is a null pointer in the cases that should
         // succeed, and it ends with the block, before the results are read.
         std::unique_ptr<RefusedValue> refusal = c.refused ? std::make_unique<RefusedValue>(L"object_properties", L"name", L"'" + wideName + L"'") : nullptr;
         // Only the relocate flag is given, and the stored moved case still expects the new name,
         // so a move carries the rename with it.
         result = Import(document, IMPORT_RELOCATE_TEMPLATES);
      }
      // Read straight from the database as soon as the import has answered, with no wait and no
      // explicit save in between, so a template held only in memory would fail the comparison.
      std::wstring storedName = QueryValue((L"SELECT name FROM object_properties WHERE guid='" + wideGuid + L"'").c_str());
      std::shared_ptr<NetObj> object = FindObjectByGUID(uuid::parseA(guid.c_str()), OBJECT_TEMPLATE);
      if (!c.refused)
      {
         EXPECT_EQ(result.rcc, static_cast<uint32_t>(RCC_SUCCESS)) << result.log;
         EXPECT_EQ(storedName, wideName) << result.log;
         continue;
      }
      EXPECT_EQ(result.rcc, static_cast<uint32_t>(RCC_DB_FAILURE)) << result.log;
      EXPECT_TRUE(result.has(L"cannot be stored")) << result.log;
      // A refused change leaves the old row as it was, "Before the move", and a refused new
      // template leaves no row.
      EXPECT_EQ(storedName, c.existing ? L"Before the move" : L"<none>") << result.log;
      // An existing template must still be found in memory after the refusal, while a new one must
      // be gone. Comparing the two flags covers both cases.
      EXPECT_EQ(object != nullptr, c.existing) << "a new template the database refused is deleted again";
   }
}


// A rule's stored and exchanged forms on a database made by the creation
// script: one rule with every field set goes through its rows, a client
// message, the plain JSON and the export record and comes back the same;
// the readable JSON names flags; XML and JSON imports drop what this server
// does not know and disable a rule left without events.
#include "core-db-environment.h"
#include "json-dump.h"
#include "log-capture.h"
#include "netobj-test-object.h"

#include <ovcore-events-actions.h>
#include <ovcore-events-console.h>
#include <ovcore-events-import.h>
#include <ovcore-events-policy.h>
#include <ovcore-events.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-objects-indexes.h>

#include <ovconfig.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovrcc.h>
#include <ovsrvbufferconsole.h>
#include <ovstrset.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
constexpr uint32_t EXCHANGE_SOURCE_ID = 8001;
constexpr uint32_t EXCHANGE_EXCLUDED_ID = 8002;
// Fixed values rather than generated ones, because the export test compares this GUID as literal
// text.
const uuid SOURCE_GUID = uuid::parse(L"0f5b8c1e-7d2a-4e61-9b3c-2a6f1d9e4c01");
const uuid EXCLUDED_GUID = uuid::parse(L"0f5b8c1e-7d2a-4e61-9b3c-2a6f1d9e4c02");

// A client message holding every field of a rule, so that each form must
// carry each field.
OVCPMessage FullRuleMessage(int actionCount)
{
   OVCPMessage msg;
   // With the top bit set the value no longer fits a signed 32-bit integer, so a form that
   // narrowed it would come back different.
   msg.setField(VID_FLAGS, static_cast<uint32_t>(RF_ALL_SEVERITIES | RF_GENERATE_ALARM | RF_STOP_PROCESSING | 0x80000000));
   msg.setField(VID_EPP_CHAIN_ID, static_cast<uint32_t>(0));
   // One chain call, to chain 0: the count goes into its own field and the called chain ids follow
   // from the list base.
   msg.setField(VID_NUM_CHAIN_CALLS, static_cast<uint32_t>(1));
   msg.setField(VID_CHAIN_CALL_LIST_BASE, static_cast<uint32_t>(0));
   msg.setField(VID_GUID, uuid::parse(L"7e1f0c2a-5b3d-4c8e-9a1f-3d2c1b0a9e01"));
   msg.setField(VID_RULE_VERSION, static_cast<uint32_t>(1));
   msg.setField(VID_ALARM_SEVERITY, static_cast<int16_t>(3));
   msg.setField(VID_ALARM_KEY, L"KEY_%i");
   msg.setField(VID_ALARM_MESSAGE, L"Alarm %m");
   msg.setField(VID_IMPACT, L"Impact");
   msg.setField(VID_ALARM_TIMEOUT, static_cast<uint32_t>(600));
   msg.setField(VID_ALARM_TIMEOUT_EVENT, static_cast<uint32_t>(5));
   uint32_t categories[] = {11, 12};
   msg.setFieldFromInt32Array(VID_ALARM_CATEGORIES, 2, categories);
   msg.setField(VID_RCA_SCRIPT_NAME, L"Rca");
   msg.setField(VID_ALARM_CATEGORY_SCRIPT, L"Categories");
   msg.setField(VID_DOWNTIME_TAG, L"maint");
   msg.setField(VID_COMMENTS, L"A full rule");
   msg.setField(VID_AI_AGENT_INSTRUCTIONS, L"Look into it");
   msg.setField(VID_NUM_ACTIONS, static_cast<uint32_t>(actionCount));
   for (int i = 0; i < actionCount; i++)
   {
      // Each action owns a block of ten field ids and uses the first six. For i = 2 the block
      // starts at VID_LIST_BASE_5 + 20 and holds action 102.
      // ScriptDependenciesComeFromScriptNamesAndMacroTextsButNotFromDelaysOrComments overwrites
      // offsets 1 and 2 of the first block, so the layout must stay in step with it.
      uint32_t base = VID_LIST_BASE_5 + 10 * i;
      msg.setField(base, static_cast<uint32_t>(100 + i));
      msg.setField(base + 1, L"60");
      msg.setField(base + 2, L"timer-%i");
      msg.setField(base + 3, L"block-%i");
      msg.setField(base + 4, L"600");
      // Alternates between 0 and 1, so a rule with two or more actions takes both values through
      // each form.
      msg.setField(base + 5, static_cast<uint16_t>(i % 2));
   }
   StringList cancellations;
   cancellations.add(L"timer-%i");
   msg.setField(VID_TIMER_CANCELLATIONS, cancellations);
   uint32_t events[] = {4, 5};
   msg.setFieldFromInt32Array(VID_RULE_EVENTS, 2, events);
   uint32_t sources[] = {EXCHANGE_SOURCE_ID};
   msg.setFieldFromInt32Array(VID_RULE_SOURCES, 1, sources);
   uint32_t exclusions[] = {EXCHANGE_EXCLUDED_ID};
   msg.setFieldFromInt32Array(VID_RULE_SOURCE_EXCLUSIONS, 1, exclusions);
   // A time frame takes two fields, the time and then the date, so the second frame starts at
   // offset 2.
   msg.setField(VID_NUM_TIME_FRAMES, static_cast<uint32_t>(2));
   msg.setField(VID_LIST_BASE_7, static_cast<uint32_t>(8001730));
   // This is 2251799813685247, the number the XML test spells out in decimal. It needs 51 bits, so
   // a date kept in 32 bits anywhere on the way would show.
   msg.setField(VID_LIST_BASE_7 + 1, static_cast<uint64_t>(0x7FFFFFFFFFFFFull));
   msg.setField(VID_LIST_BASE_7 + 2, static_cast<uint32_t>(2359));
   msg.setField(VID_LIST_BASE_7 + 3, static_cast<uint64_t>(1));
   msg.setField(VID_SCRIPT, L"return true;");
   msg.setField(VID_ACTION_SCRIPT, L"return;");
   StringMap pstorage;
   pstorage.set(L"ps-key", L"ps-value");
   // Maps and lists write their own entries from the given base and put the number of entries into
   // the second field named.
   pstorage.fillMessage(&msg, VID_LIST_BASE, VID_NUM_SET_PSTORAGE);
   StringList pstorageDelete;
   pstorageDelete.add(L"ps-old");
   pstorageDelete.fillMessage(&msg, VID_LIST_BASE_2, VID_NUM_DELETE_PSTORAGE);
   StringMap attributes;
   attributes.set(L"attr", L"%m");
   attributes.fillMessage(&msg, VID_LIST_BASE_3, VID_NUM_SET_CUSTOM_ATTRIBUTES);
   StringList attributesDelete;
   attributesDelete.add(L"attr-old");
   attributesDelete.fillMessage(&msg, VID_LIST_BASE_4, VID_NUM_DELETE_CUSTOM_ATTRIBUTES);
   msg.setField(VID_INCIDENT_DELAY, static_cast<uint32_t>(30));
   msg.setField(VID_INCIDENT_TITLE, L"Incident");
   msg.setField(VID_INCIDENT_DESCRIPTION, L"Description");
   msg.setField(VID_INCIDENT_AI_DEPTH, static_cast<int32_t>(2));
   msg.setField(VID_INCIDENT_AI_PROMPT, L"Prompt");
   return msg;
}

// The plain JSON without the members a form is not expected to carry.
std::string Form(const EPRule &rule, std::initializer_list<const char *> without = {})
{
   // Dump gives back the reference it is handed, which is why nothing is released here. Callers
   // that still need the value, or that only borrowed it from json_object_get, pass json_incref of
   // it.
   json_t *json = rule.toJson(false);
   for (const char *member : without)
      json_object_del(json, member);
   return Dump(json);
}

// The context collects the import warnings and may be null when a test does not look at them. The
// JSON is released before the rule is returned, so the rule must hold copies of what it read.
std::unique_ptr<EPRule> FromJson(const char *text, ImportContext *context)
{
   json_t *json = json_loads(text, 0, nullptr);
   EXPECT_NE(json, nullptr) << text;
   auto rule = std::make_unique<EPRule>(json, context);
   json_decref(json);
   return rule;
}

// The document lives in a local Config that goes away on return, so the rule cannot keep pointers
// into it. The root entry is dereferenced unchecked, and the text therefore has to be well-formed.
std::unique_ptr<EPRule> FromXml(const std::string &xml, ImportContext *context)
{
   Config config;
   EXPECT_TRUE(config.loadXmlConfigFromMemory(xml.c_str(), xml.size(), nullptr, "rule", true)) << xml;
   return std::make_unique<EPRule>(*config.getEntry(L"/"), context, true);
}

class RuleExchange : public testing::Test
{
 protected:
   // Done once for the suite, with the id table ahead of the event subsystem. The tests then rely
   // on the stored event templates, where 4 is SYS_IF_UP and 5 is SYS_IF_DOWN.
   static void SetUpTestSuite()
   {
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(InitEventSubsystem());
   }
   static void TearDownTestSuite() { ShutdownEventSubsystem(); }

   void SetUp() override
   {
      // Both objects have to be in the index before a rule is exported or imported, because names
      // and GUIDs are looked up there by id, and an import drops a source it cannot find.
      g_idxObjectById.put(EXCHANGE_SOURCE_ID, std::make_shared<TestObject>(EXCHANGE_SOURCE_ID, L"source", OBJECT_GENERIC, SOURCE_GUID));
      g_idxObjectById.put(EXCHANGE_EXCLUDED_ID,
                          std::make_shared<TestObject>(EXCHANGE_EXCLUDED_ID, L"excluded", OBJECT_GENERIC, EXCLUDED_GUID));
   }
   void TearDown() override
   {
      // The index is emptied completely, so a test may remove one of the objects itself, as the
      // export record test does. The rule's rows are spread over several tables, and a leftover
      // would make saveAndLoad find more than one rule.
      g_idxObjectById.clear();
      ClearTables({L"event_policy", L"policy_source_list", L"policy_event_list", L"policy_time_frame_list", L"policy_action_list",
                   L"policy_timer_cancellation_list", L"policy_pstorage_actions", L"policy_cattr_actions", L"alarm_category_map",
                   L"policy_chain_call_list"});
   }

   // Saved as the main chain's only rule and read back by a fresh policy.
   static std::shared_ptr<EPRule> saveAndLoad(const EPRule &rule)
   {
      // The commit has to come before the load: the policy is given no connection and may read
      // through another one, which would not see uncommitted rows.
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      EXPECT_TRUE(DBBegin(hdb));
      EXPECT_TRUE(rule.saveToDB(hdb, uuid::parse(L"2c4e6a8b-0d1f-4a3c-8e5b-7f9a1c3e5d01"), L"admin", 1700000000));
      EXPECT_TRUE(DBCommit(hdb));
      DBConnectionPoolReleaseConnection(hdb);
      EventProcessingPolicy policy;
      EXPECT_TRUE(policy.loadFromDB());
      EventPolicyChain *main = policy.findChain(0);
      // Null when the main chain is missing or does not hold exactly one rule, so callers assert
      // on the result before using it. The shared pointer keeps the rule alive after the local
      // policy is gone.
      return ((main != nullptr) && (main->getRules().size() == 1)) ? main->getRules().getShared(0) : nullptr;
   }
};
} // namespace

TEST_F(RuleExchange, EveryFieldSurvivesTheDatabase)
{
   EPRule rule(FullRuleMessage(3), L"Main");
   std::shared_ptr<EPRule> loaded = saveAndLoad(rule);
   ASSERT_NE(loaded, nullptr);
   // Comparing the JSON of both rules covers the fields in one go, and a difference shows up as
   // readable text. Who saved the rule and when were never set on the original, so they are
   // checked separately below.
   EXPECT_EQ(Form(*loaded), Form(rule));
   EXPECT_TRUE(loaded->hasFilterProgram());
   EXPECT_STREQ(loaded->getModifiedByName().cstr(), L"admin") << "the saving user goes into the row";
   EXPECT_EQ(loaded->getModificationTime(), 1700000000);
}

TEST_F(RuleExchange, ThreeHundredActionsKeepTheirOrderAndLongTextsAreCut)
{
   // 300 actions need record numbers 0 to 299, more than one byte can count.
   OVCPMessage msg = FullRuleMessage(300);
   std::wstring longMessage(3000, L'm');
   msg.setField(VID_ALARM_MESSAGE, longMessage.c_str());
   EPRule rule(msg, L"Main");
   std::shared_ptr<EPRule> loaded = saveAndLoad(rule);
   ASSERT_NE(loaded, nullptr);
   ASSERT_EQ(loaded->getActions().size(), 300u);
   EXPECT_EQ(QueryValue(L"SELECT max(record_id) FROM policy_action_list"), L"299");
   // The message of 3000 characters is stored as its first 2000, and the save still succeeds
   // rather than failing on the length.
   EXPECT_EQ(std::wstring(loaded->getAlarmMessage().cstr()), longMessage.substr(0, 2000));
}

TEST_F(RuleExchange, EveryFieldSurvivesAClientMessage)
{
   EPRule rule(FullRuleMessage(3), L"Main");
   OVCPMessage msg;
   rule.fillMessage(&msg);
   EPRule read(msg, L"Main");
   EXPECT_EQ(Form(read), Form(rule));
   // The error bits travel in a field of their own, which the server fills for the client.
   EXPECT_EQ(msg.getFieldAsUInt32(VID_RULE_ERRORS), rule.getErrors());
}

TEST_F(RuleExchange, APlainActionListInAMessageReplacesTheEntries)
{
   OVCPMessage msg = FullRuleMessage(3);
   uint32_t actions[] = {7, 8};
   // The message now carries the three detailed entries as well as this plain list. The plain list
   // wins: the rule ends with actions 7 and 8, both active and without a delay, and nothing of 100
   // to 102 remains.
   msg.setFieldFromInt32Array(VID_RULE_ACTIONS, 2, actions);
   EPRule rule(msg, L"Main");
   ASSERT_EQ(rule.getActions().size(), 2u);
   EXPECT_EQ(rule.getActions()[1].actionId, 8u);
   EXPECT_TRUE(rule.getActions()[1].active);
   EXPECT_TRUE(rule.getActions()[1].timerDelay.isNull());
}

// None of the rule's actions exists on the test server, so every import
// drops them, each with its warning.
TEST_F(RuleExchange, EveryFieldButUnknownActionsSurvivesThePlainJsonAndTheExportRecord)
{
   EPRule rule(FullRuleMessage(2), L"Main");
   for (bool exported : {false, true})
   {
      // Either call returns a new reference, released once the import is done. Both forms go
      // through the same importing constructor.
      json_t *json = exported ? rule.createExportRecord() : rule.toJson(false);
      ImportContext context;
      EPRule imported(json, &context);
      json_decref(json);
      // Actions and errors are left out of the comparison because the import drops the unknown
      // actions, so these two members can rightly differ while the rest must match.
      EXPECT_EQ(Form(imported, {"actions", "errors"}), Form(rule, {"actions", "errors"})) << exported;
      EXPECT_TRUE(imported.getActions().empty());
      std::wstring log = context.getLog().cstr();
      // 101 is the second of the two actions, so finding it shows that the import went on after
      // dropping the first. The GUID reads N/A since the server has no such action to take one
      // from.
      EXPECT_NE(log.find(L"references action that does not exist (GUID=N/A, ID=101)"), std::wstring::npos) << log;
   }
}

TEST_F(RuleExchange, AnImportKeepsTheActionsTheServerHasAndTheExportNamesTheirGuid)
{
   ASSERT_TRUE(InitActions());
   uint32_t actionId = 0;
   // The id is chosen by the server and handed back, so the rule and the checks below use the
   // variable rather than a fixed number.
   ASSERT_EQ(CreateAction(L"exchange-action", &actionId), static_cast<uint32_t>(RCC_SUCCESS));
   OVCPMessage msg = FullRuleMessage(2);
   // The plain list replaces the two made-up entries of the full message, leaving the rule with
   // the one action that really exists.
   uint32_t actions[] = {actionId};
   msg.setFieldFromInt32Array(VID_RULE_ACTIONS, 1, actions);
   EPRule rule(msg, L"Main");

   json_t *json = rule.createExportRecord();
   // The extra reference is for Dump to use up; without it the record would already be freed when
   // the import below reads it.
   std::string exported = Dump(json_incref(json));
   ImportContext context;
   EPRule imported(json, &context);
   json_decref(json);
   ASSERT_EQ(imported.getActions().size(), 1u) << context.getLog().cstr();
   EXPECT_EQ(imported.getActions()[0].actionId, actionId);
   char guid[64];
   EXPECT_NE(exported.find(GetActionGUID(actionId).toStringA(guid)), std::string::npos) << exported;
   // The action is deleted before the shutdown, so that it does not stay behind in the database
   // for later tests.
   EXPECT_EQ(DeleteAction(actionId), static_cast<uint32_t>(RCC_SUCCESS));
   ShutdownActions();
}

TEST_F(RuleExchange, TheExportRecordNamesWhatTheRuleRefersTo)
{
   EPRule rule(FullRuleMessage(1), L"Main");
   // Taken out of the index after the rule was built: the rule still holds id 8002, but the export
   // finds no object for it.
   g_idxObjectById.remove(EXCHANGE_EXCLUDED_ID);
   json_t *record = rule.createExportRecord();
   // Events are written as id and name, which lets another server find them by name when its ids
   // differ. The expected text relies on Dump writing compact JSON with sorted keys.
   EXPECT_EQ(Dump(json_incref(json_object_get(record, "events"))), R"([{"id":4,"name":"SYS_IF_UP"},{"id":5,"name":"SYS_IF_DOWN"}])");
   EXPECT_EQ(Dump(json_incref(json_object_get(record, "sources"))),
             R"([{"class":0,"guid":"0f5b8c1e-7d2a-4e61-9b3c-2a6f1d9e4c01","id":8001,"name":"source"}])");
   EXPECT_EQ(Dump(json_incref(json_object_get(record, "sourceExclusions"))), "[]") << "a deleted object is left out";
   EXPECT_EQ(Dump(json_incref(json_object_get(record, "alarmTimeoutEvent"))), R"("SYS_IF_DOWN")");
   EXPECT_EQ(json_object_get(record, "errors"), nullptr);
   // A rule that was never put into a chain goes out with id 1.
   EXPECT_EQ(json_integer_value(json_object_get(record, "id")), 1);
   json_decref(record);
}

TEST_F(RuleExchange, TheReadableFormNamesFlagsAndShowsOnlyTheKeyForResolving)
{
   OVCPMessage msg = FullRuleMessage(0);
   // The flags of the message still ask for an alarm to be generated. It is this severity that
   // turns the rule into a resolving one, so the readable form shows resolveAlarm as true and
   // generateAlarm as false.
   msg.setField(VID_ALARM_SEVERITY, static_cast<int16_t>(SEVERITY_RESOLVE));
   EPRule rule(msg, L"Main");
   json_t *json = rule.toJson(true);
   json_t *flags = json_object_get(json, "flags");
   EXPECT_TRUE(json_is_true(json_object_get(flags, "resolveAlarm")));
   EXPECT_TRUE(json_is_false(json_object_get(flags, "generateAlarm")));
   EXPECT_TRUE(json_is_true(json_object_get(flags, "stopProcessing")));
   EXPECT_STREQ(json_string_value(json_object_get(json, "alarmKey")), "KEY_%i");
   // The full message sets values for these members too, so their absence comes from the resolving
   // severity and not from empty fields.
   for (const char *member : {"alarmSeverity", "alarmMessage", "alarmImpact", "alarmTimeout", "incidentTitle"})
      EXPECT_EQ(json_object_get(json, member), nullptr) << member;
   json_decref(json);
}

TEST_F(RuleExchange, JsonImportTakesEachEventOnceAndResolvesTheTimeoutEventByName)
{
   ImportContext context;
   // Events: 4 is taken, SYS_IF_UP is 4 again, 5 is taken once, and 0 is skipped without a
   // warning, which leaves 4 and 5. Of the chain calls just the one to chain 0 stays. Source 8001
   // is in the index and 8999 is not.
   std::unique_ptr<EPRule> rule = FromJson(R"({"events":[4,{"name":"SYS_IF_UP"},5,5,0],"alarmTimeoutEvent":"SYS_IF_DOWN",
      "chainCalls":[0,9,"4a1c8e2b-6d3f-4b5a-9c7e-1f2d3a4b5c01"],"sources":[8001,8999]})",
                                           &context);
   EXPECT_EQ(rule->getEvents(), (std::vector<uint32_t>{4, 5}));
   EXPECT_EQ(rule->getFlags() & RF_DISABLED, 0u);
   EXPECT_EQ(Form(*rule).find(R"("alarmTimeoutEvent":5)") != std::string::npos, true);
   EXPECT_EQ(rule->getChainCalls().size(), 1u);
   EXPECT_EQ(rule->getSources(), (std::vector<uint32_t>{EXCHANGE_SOURCE_ID}));
   std::wstring log = context.getLog().cstr();
   EXPECT_NE(log.find(L"calls unknown chain [9] - the call is dropped"), std::wstring::npos) << log;
   EXPECT_NE(log.find(L"calls unknown chain 4a1c8e2b-6d3f-4b5a-9c7e-1f2d3a4b5c01 - the call is dropped"), std::wstring::npos) << log;
   EXPECT_NE(log.find(L"refers to non-existent source object [8999]"), std::wstring::npos) << log;
   EXPECT_EQ(log.find(L"unknown event"), std::wstring::npos) << "a repeat is no warning: " << log;

   // A timeout event name the server does not know falls back to event 43. The null context shows
   // that an import also works with nowhere to write its warnings.
   std::unique_ptr<EPRule> unknownTimeout = FromJson(R"({"alarmTimeoutEvent":"NO_SUCH_EVENT","events":[]})", nullptr);
   EXPECT_EQ(Form(*unknownTimeout).find(R"("alarmTimeoutEvent":43)") != std::string::npos, true);
   EXPECT_EQ(unknownTimeout->getFlags() & RF_DISABLED, 0u) << "an empty events array disables nothing";
}

TEST_F(RuleExchange, ARuleWhoseEventsAreAllUnknownIsImportedDisabled)
{
   ImportContext jsonContext;
   // Neither entry resolves: one has a name the server lacks, the other an unknown id and no name,
   // which the log shows as "(unnamed)". A rule that named events and lost them all is disabled;
   // left enabled with an empty list, it could match far more than was meant.
   std::unique_ptr<EPRule> json = FromJson(R"({"flags":7936,"events":[{"name":"NO_SUCH_EVENT"},{"id":3}]})", &jsonContext);
   EXPECT_NE(json->getFlags() & RF_DISABLED, 0u);
   std::wstring jsonLog = jsonContext.getLog().cstr();
   EXPECT_NE(jsonLog.find(L"refers to unknown event \"NO_SUCH_EVENT\" (ID not provided or invalid)"), std::wstring::npos) << jsonLog;
   EXPECT_NE(jsonLog.find(L"refers to unknown event \"(unnamed)\""), std::wstring::npos) << jsonLog;
   EXPECT_NE(jsonLog.find(L"has no valid event references after import and was disabled"), std::wstring::npos) << jsonLog;

   ImportContext xmlContext;
   std::unique_ptr<EPRule> xml = FromXml(R"(<rule><guid>6a2b4c6d-8e0f-4a1b-9c2d-3e4f5a6b7c01</guid><flags>7936</flags>
      <events><event id="1"><name>NO_SUCH_EVENT</name></event><event id="2"><name>OTHER_MISSING</name></event></events></rule>)",
                                         &xmlContext);
   EXPECT_NE(xml->getFlags() & RF_DISABLED, 0u);
   std::wstring xmlLog = xmlContext.getLog().cstr();
   // Looks for the second missing event, so the import must warn about each one and not stop at
   // the first.
   EXPECT_NE(xmlLog.find(L"rule \"6a2b4c6d-8e0f-4a1b-9c2d-3e4f5a6b7c01\" refers to unknown event template \"OTHER_MISSING\""),
             std::wstring::npos)
       << xmlLog;
   EXPECT_NE(xmlLog.find(L"has no valid event references after import and was disabled"), std::wstring::npos) << xmlLog;
}

TEST_F(RuleExchange, XmlImportReadsEveryFieldOfTheOlderExport)
{
   ImportContext context;
   // The input holds some values that must not come through unchanged: SYS_IF_UP appears twice,
   // the downtime tag is too long, one timer key is empty, and the action is unknown to this
   // server.
   std::unique_ptr<EPRule> rule = FromXml(R"(<rule>
      <guid>6a2b4c6d-8e0f-4a1b-9c2d-3e4f5a6b7c02</guid><flags>7945</flags><comments>From XML</comments>
      <events><event id="1"><name>SYS_IF_UP</name></event><event id="2"><name>SYS_IF_UP</name></event><event id="3"><name>SYS_IF_DOWN</name></event></events>
      <timeFrames><timeFrame id="1" time="8001730" date="2251799813685247"/></timeFrames>
      <alarmSeverity>5</alarmSeverity><alarmTimeout>60</alarmTimeout><alarmTimeoutEvent>5</alarmTimeoutEvent>
      <alarmKey>KEY</alarmKey><alarmMessage>Message</alarmMessage><alarmImpact>Impact</alarmImpact>
      <rootCauseAnalysisScript>Rca</rootCauseAnalysisScript><alarmCategoryScript>Categories</alarmCategoryScript>
      <aiAgentInstructions>Look</aiAgentInstructions><downtimeTag>a-very-long-downtime-tag</downtimeTag>
      <pStorageActions><set id="1" key="ps">value</set><delete id="2" key="old"/></pStorageActions>
      <customAttributeActions><set id="1" name="attr">%m</set><delete id="2" name="gone"/></customAttributeActions>
      <script>return true;</script><actionScript>return;</actionScript>
      <actions><action id="12"><guid>5e1d2c3b-4a59-4867-8f9e-0d1c2b3a4f01</guid></action></actions>
      <timerCancellations><timerKey>key1</timerKey><timerKey></timerKey><timerKey>key2</timerKey></timerCancellations>
      <incidentDelay>30</incidentDelay><incidentTitle>Title</incidentTitle><incidentDescription>Text</incidentDescription>
      <incidentAIAnalysisDepth>2</incidentAIAnalysisDepth><incidentAIPrompt>Prompt</incidentAIPrompt></rule>)",
                                          &context);
   // The whole form is compared as one string, so a field lost or added by the import fails the
   // test. The repeated event leaves [4,5], the tag is cut to its first 15 characters,
   // "a-very-long-dow", the empty timer key is gone, and the actions are empty. The error bits are
   // left out of the comparison.
   EXPECT_EQ(
       Form(*rule, {"errors"}),
       R"({"actionScript":"return;","actions":[],"aiAgentInstructions":"Look","alarmCategories":[],"alarmCategoryScript":"Categories",)"
       R"("alarmImpact":"Impact","alarmKey":"KEY","alarmMessage":"Message","alarmSeverity":5,"alarmTimeout":60,"alarmTimeoutEvent":5,)"
       R"("chainCalls":[],"chainId":0,"comments":"From XML","customAttributeDeleteActions":["gone"],)"
       R"("customAttributeSetActions":{"attr":"%m"},"downtimeTag":"a-very-long-dow","events":[4,5],"filterScript":"return true;",)"
       R"("flags":7945,"guid":"6a2b4c6d-8e0f-4a1b-9c2d-3e4f5a6b7c02","incidentAIAnalysisDepth":2,"incidentAIPrompt":"Prompt",)"
       R"("incidentDelay":30,"incidentDescription":"Text","incidentTitle":"Title","pstorageDeleteActions":["old"],)"
       R"("pstorageSetActions":{"ps":"value"},"rootCauseAnalysisScript":"Rca","sourceExclusions":[],"sources":[],)"
       R"("timeFrames":[{"date":2251799813685247,"time":8001730}],"timerCancellations":["key1","key2"]})");
   EXPECT_TRUE(rule->hasFilterProgram());
   std::wstring log = context.getLog().cstr();
   // The 12 comes from the action's id attribute and the GUID from its child element; the warning
   // names both, so an administrator can find the action on the exporting server.
   EXPECT_NE(log.find(L"references action that does not exist (GUID=5e1d2c3b-4a59-4867-8f9e-0d1c2b3a4f01, ID=12)"), std::wstring::npos)
       << log;
}

TEST_F(RuleExchange, TheConsoleListsEveryRuleWithItsChainNumberAndComment)
{
   // This is the server's shared policy, not a local one as in saveAndLoad, because the console
   // command reads that one. The total checked below counts its rules, so other chains in it must
   // be empty.
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   auto main = std::make_shared<EventPolicyChain>(0, L"Main", L"");
   auto side = std::make_shared<EventPolicyChain>(4, L"Side", L"");
   auto commented = std::make_shared<EPRule>(0);
   commented->setComments(L"first");
   main->appendRule(commented);
   main->appendRule(std::make_shared<EPRule>(0));
   side->appendRule(std::make_shared<EPRule>(0));
   // Chains are put in under the write lock, both within one hold, so a reader cannot see the
   // policy with just one of them.
   policy->writeLock();
   policy->putChain(main);
   policy->putChain(side);
   policy->unlock();
   StringBufferConsole console;
   ShowEventProcessingPolicyRules(&console);
   std::wstring output = console.getOutput().cstr();
   std::wstring guid = commented->getGuid().toString().cstr();
   // Rules are numbered from 1 within their chain: the commented rule is number 1 of chain 0, and
   // the single rule of chain 4 is number 1 again. The total of 3 runs over both chains.
   EXPECT_NE(output.find(L"     0 |   1 | " + guid + L" |       1 | first\n"), std::wstring::npos) << output;
   EXPECT_NE(output.find(L"     4 |   1 | "), std::wstring::npos) << output;
   EXPECT_NE(output.find(L"\n3 rules total\n\n"), std::wstring::npos) << output;
   policy->writeLock();
   // Putting a chain with an id already in use replaces the old one, so an empty main chain takes
   // the two rules away for the tests that follow.
   policy->putChain(std::make_shared<EventPolicyChain>(0, L"Main", L""));
   policy->unlock();
}

TEST_F(RuleExchange, ScriptDependenciesComeFromScriptNamesAndMacroTextsButNotFromDelaysOrComments)
{
   OVCPMessage msg = FullRuleMessage(1);
   // The second macro calls a function inside a script; the dependency is the part before the dot,
   // FromMessageEntry, without the entry point or its arguments.
   msg.setField(VID_ALARM_MESSAGE, L"%[FromMessage] and %[FromMessageEntry.main(1)]");
   // These two lines overwrite the delay and the timer key of the rule's one action. Both texts
   // hold a macro, but just the one in the timer key counts as a dependency.
   msg.setField(VID_LIST_BASE_5 + 1, L"%[FromDelay]");
   msg.setField(VID_LIST_BASE_5 + 2, L"%[FromTimerKey]");
   msg.setField(VID_COMMENTS, L"%[FromComment]");
   EPRule rule(msg, L"Main");
   StringSet scripts;
   rule.getScriptDependencies(&scripts);
   for (const wchar_t *name : {L"Rca", L"Categories", L"FromMessage", L"FromMessageEntry", L"FromTimerKey"})
      EXPECT_TRUE(scripts.contains(name)) << name;
   EXPECT_FALSE(scripts.contains(L"FromDelay"));
   EXPECT_FALSE(scripts.contains(L"FromComment"));
   // The five names looked for above are the whole set, so a script picked up from any further
   // field of the full rule would fail here.
   EXPECT_EQ(scripts.size(), 5);
}

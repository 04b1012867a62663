// The common fields of an item in the client's message and in JSON: a
// message carries every field to another item, the fields a message leaves
// out take their documented values, the JSON form names its codes, and a
// JSON update takes names or codes, refuses a wrong type part-way and
// queues a storage class migration only where classes are kept apart.
#include "dc-test-fixture.h"
#include "json-test-helpers.h"
#include "log-capture.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovstrlist.h>

#include <memory>
#include <string>

namespace
{
class DCObjectExchangeTest : public DataCollectionTest
{
 protected:
   // The parsed tree is released on return, so the item must have taken copies of what it keeps.
   // EXPECT is used for the parse check because ASSERT cannot stand in a function that returns a
   // value.
   uint32_t update(DCObject *item, const char *json, bool isNew = false)
   {
      JsonPtr parsed = ParseJson(json);
      EXPECT_NE(parsed, nullptr) << json;
      return item->updateFromJSON(parsed.get(), isNew);
   }

   // Returns the member as JSON text, so strings come with their quotes and numbers without. The
   // member belongs to the tree, which is therefore kept alive until the dump is done.
   std::string member(DCObject *item, const char *name)
   {
      JsonPtr json(item->toJson(), json_decref);
      return DumpJson(json_object_get(json.get(), name));
   }
};

// Uses the advanced schedule and custom retention, the types its schedules and retention time go
// with. Coded fields are given by name, so the test that uses it covers names as well.
const char FULL_DEFINITION[] = R"({"name":"Net.HTTP.Status","description":"Web status","systemTag":"sys","userTag":"web",
   "snmpContext":"ctx","snmpAgentName":"second","perfTabSettings":"<p/>","comments":"watch it","instanceDiscoveryData":"/var",
   "instanceName":"var","flags":2056,"origin":"snmp","resourceId":7,"sourceNode":8,"relatedObject":9,"snmpPort":1161,
   "instanceDiscoveryMethod":"agentList","instanceRetentionTime":3,"snmpVersion":2,"status":"disabled",
   "pollingScheduleType":"advanced","retentionType":"custom","retentionTime":"90","transformationScript":"return $1 * 8;",
   "instanceFilter":"return true;","schedules":["*/5 * * * *","0 12 * * *"],"accessList":[12,1073741831]})";
} // namespace

TEST_F(DCObjectExchangeTest, AMessageCarriesEveryCommonFieldToAnotherItem)
{
   std::shared_ptr<CountingItem> source = makeItem(L"initial");
   ASSERT_EQ(update(source.get(), FULL_DEFINITION), static_cast<uint32_t>(RCC_SUCCESS));
   // Set through its own setter and compared on its own further down, apart from the comparison of
   // the two JSON forms.
   source->setThresholdDisableEndTime(1800000000);
   OVCPMessage msg;
   source->createMessage(&msg);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_DCI_ID), source->getId());
   EXPECT_EQ(msg.getFieldAsInt16(VID_DCOBJECT_TYPE), DCO_TYPE_ITEM);
   // The JSON status "disabled" arrives as the flag for an item disabled by a user, and that flag
   // is what the message carries to the copy.
   EXPECT_EQ(msg.getFieldAsUInt32(VID_DCI_STATE_FLAGS), DCI_STATE_DISABLED_BY_USER);

   std::shared_ptr<CountingItem> copy = makeItem(L"other");
   copy->updateFromMessage(msg);
   JsonPtr expected(source->toJson(), json_decref), actual(copy->toJson(), json_decref);
   // The message holds the source's id, but the copy is an item of its own, so both identifiers
   // are taken out before the rest is compared.
   for (json_t *json : {expected.get(), actual.get()})
   {
      json_object_del(json, "id");
      json_object_del(json, "guid");
   }
   // Comparing the whole JSON form means a common field that the message drops shows up here
   // without a check of its own.
   EXPECT_EQ(DumpJson(actual.get()), DumpJson(expected.get()));
   EXPECT_EQ(copy->getThresholdDisableEndTime(), 1800000000);
   EXPECT_EQ(copy->getStateFlags(), DCI_STATE_DISABLED_BY_USER);
   // The copy must have compiled the script it received; equal source text in the JSON form would
   // not show that.
   EXPECT_NE(copy->getCompiledTransformationScript(), nullptr);
}

TEST_F(DCObjectExchangeTest, FieldsAMessageLeavesOutTakeTheirDocumentedValues)
{
   std::shared_ptr<CountingItem> item = makeItem(L"Agent.Uptime");
   // Gives the item values that differ from what is expected later, so the test can tell a field
   // that was reset from one that was left alone.
   ASSERT_EQ(update(item.get(), R"({"snmpVersion":2,"pollingScheduleType":"custom","pollingInterval":"30","schedules":["* * * * *"]})"),
             static_cast<uint32_t>(RCC_SUCCESS));
   OVCPMessage msg;
   msg.setField(VID_NAME, std::wstring(1100, L'n').c_str());
   msg.setField(VID_USER_TAG, std::wstring(70, L't').c_str());
   // The interval of 300 goes with a custom schedule. With the default type it is dropped, and the
   // effective interval is the server's default.
   msg.setField(VID_POLLING_SCHEDULE_TYPE, static_cast<int16_t>(DCI_SCHEDULE_DEFAULT));
   msg.setField(VID_POLLING_INTERVAL, L"300");
   // The count decides, not the fields present: with 0 the schedule in the base field below is
   // ignored and the old list is emptied.
   msg.setField(VID_NUM_SCHEDULES, static_cast<uint32_t>(0));
   msg.setField(VID_DCI_SCHEDULE_BASE, L"*/2 * * * *");
   item->updateFromMessage(msg);

   // The item had version 2 and the message does not mention it, so leaving the field out resets
   // the version rather than keeping it.
   EXPECT_EQ(item->getSnmpVersion(), 127);
   EXPECT_TRUE(item->getPollingIntervalSrc().isEmpty());
   EXPECT_EQ(item->getEffectivePollingInterval(), static_cast<int32_t>(DCObject::m_defaultPollingInterval));
   EXPECT_TRUE(item->getSchedules().isEmpty());
   // Overlong text is cut instead of refused: 1100 characters become 1024 for the name, and 70
   // become 64 for the user tag.
   EXPECT_EQ(item->getName().length(), 1024u);
   EXPECT_EQ(item->getUserTag().length(), 64u);

   OVCPMessage schedules;
   schedules.setField(VID_POLLING_SCHEDULE_TYPE, static_cast<int16_t>(DCI_SCHEDULE_ADVANCED));
   // Three schedules are announced, but the field at base + 1 is left out. The gap is skipped
   // rather than stored as an empty entry, so the third one ends up at index 1.
   schedules.setField(VID_NUM_SCHEDULES, static_cast<uint32_t>(3));
   schedules.setField(VID_DCI_SCHEDULE_BASE, L"0 * * * *");
   schedules.setField(VID_DCI_SCHEDULE_BASE + 2, L"30 * * * *");
   item->updateFromMessage(schedules);
   StringList list = item->getSchedules();
   ASSERT_EQ(list.size(), 2);
   EXPECT_STREQ(list.get(1), L"30 * * * *");
}

TEST_F(DCObjectExchangeTest, TheJsonFormNamesItsCodesAndHasNoTimesBeforeTheFirstPoll)
{
   std::shared_ptr<CountingItem> item = makeItem(L"Agent.Uptime", DCI_ORIGIN_AGENT);
   JsonPtr json(item->toJson(), json_decref);
   const char *expectedOrder[] = {"id", "guid", "name", "description", "systemTag", "userTag", "lastPollTime", "pollingScheduleType"};
   size_t position = 0;
   const char *key;
   json_t *value;
   // Jansson walks an object in the order its members were added, which makes the order of the
   // output something a test can check.
   json_object_foreach(json.get(), key, value)
   {
      // Names are compared for the leading members alone; the bound keeps the loop from reading
      // past the short array while it goes on counting.
      if (position < sizeof(expectedOrder) / sizeof(expectedOrder[0]))
      {
         EXPECT_STREQ(key, expectedOrder[position]);
      }
      position++;
   }
   // The 38 common members and the 18 of a single-value item.
   EXPECT_EQ(position, 56u);

   // The expected values are JSON text, so a coded field is "\"agent\"" with its quotes and not a
   // number. The two times are null, not zero or a date, because the item has not been polled.
   struct Case
   {
      const char *member;
      std::string expected;
   } cases[] = {{"lastPollTime", "null"}, {"lastCheck", "null"},
                {"origin", "\"agent\""},  {"pollingScheduleType", "\"default\""},
                {"status", "\"active\""}, {"instanceDiscoveryMethod", "\"none\""},
                {"schedules", "[]"},      {"accessList", "[]"},
                {"systemTag", "\"\""},    {"busy", "0"},
                {"snmpVersion", "127"},   {"instanceRetentionTime", "-1"},
                {"lastCollectionError", "\"SUCCESS\""}};
   for (const Case &c : cases)
      EXPECT_EQ(member(item.get(), c.member), c.expected) << c.member;

   // The two times have different units: the poll time is in milliseconds and keeps its .123, the
   // check time is in seconds and has no fraction.
   item->setLastPollTime(1700000000123);
   item->setLastCheck(1700000000);
   EXPECT_EQ(member(item.get(), "lastPollTime"), "\"2023-11-14T22:13:20.123Z\"");
   EXPECT_EQ(member(item.get(), "lastCheck"), "\"2023-11-14T22:13:20Z\"");
}

TEST_F(DCObjectExchangeTest, AJsonUpdateRefusesAWrongTypeOrAnUnknownCodeAndChangesNothing)
{
   // A refused row often checks another, valid member: flags stays 0 because snmpPort is 1.5,
   // which shows the update stopped before changing it. Null is allowed for plain text and
   // numbers, giving "" or 0, but not for a code such as origin. Lists are lenient: [3,"x",0.5,4]
   // keeps 3 and 4, and a string in place of a list gives an empty one. An interval may be a
   // number or text but stays only with the custom type. A prediction engine name is cut to 15
   // characters.
   struct Case
   {
      const char *json;
      uint32_t rcc;
      const char *member;
      std::string expected;
   } cases[] = {
       {R"({"origin":"snmp"})", RCC_SUCCESS, "origin", "\"snmp\""},
       {R"({"origin":11})", RCC_SUCCESS, "origin", "\"modbus\""},
       {R"({"description":"changed","origin":"pigeon"})", RCC_INVALID_ARGUMENT, "description", "\"Test item\""},
       {R"({"origin":99})", RCC_INVALID_ARGUMENT, "origin", "\"internal\""},
       {R"({"origin":-1})", RCC_INVALID_ARGUMENT, "origin", "\"internal\""},
       {R"({"origin":null})", RCC_INVALID_ARGUMENT, "origin", "\"internal\""},
       {R"({"origin":true})", RCC_INVALID_ARGUMENT, "origin", "\"internal\""},
       {R"({"name":5})", RCC_INVALID_ARGUMENT, "name", "\"Agent.Uptime\""},
       {R"({"name":null})", RCC_SUCCESS, "name", "\"\""},
       {R"({"flags":"8"})", RCC_INVALID_ARGUMENT, "flags", "0"},
       {R"({"flags":8,"snmpPort":1.5})", RCC_INVALID_ARGUMENT, "flags", "0"},
       {R"({"resourceId":null})", RCC_SUCCESS, "resourceId", "0"},
       {R"({"instanceDiscoveryMethod":"snmpWalkOids"})", RCC_SUCCESS, "instanceDiscoveryMethod", "\"snmpWalkOids\""},
       {R"({"instanceDiscoveryMethod":"bogus"})", RCC_INVALID_ARGUMENT, "instanceDiscoveryMethod", "\"none\""},
       {R"({"status":"unsupported"})", RCC_SUCCESS, "status", "\"unsupported\""},
       {R"({"status":"sleeping"})", RCC_INVALID_ARGUMENT, "status", "\"active\""},
       {R"({"status":7})", RCC_INVALID_ARGUMENT, "status", "\"active\""},
       {R"({"snmpVersion":"3"})", RCC_INVALID_ARGUMENT, "snmpVersion", "127"},
       {R"({"snmpVersion":3})", RCC_SUCCESS, "snmpVersion", "3"},
       {R"({"pollingScheduleType":[]})", RCC_INVALID_ARGUMENT, "pollingScheduleType", "\"default\""},
       {R"({"retentionType":"none"})", RCC_SUCCESS, "retentionType", "\"none\""},
       {R"({"pollingScheduleType":"custom","pollingInterval":"120"})", RCC_SUCCESS, "pollingInterval", "\"120\""},
       {R"({"pollingInterval":"120"})", RCC_SUCCESS, "pollingInterval", "\"\""},
       {R"({"pollingScheduleType":"custom","pollingInterval":120})", RCC_SUCCESS, "pollingInterval", "\"120\""},
       {R"({"retentionType":"custom","retentionTime":30})", RCC_SUCCESS, "retentionTime", "\"30\""},
       {R"({"pollingScheduleType":"custom","pollingInterval":true})", RCC_INVALID_ARGUMENT, "pollingScheduleType", "\"default\""},
       {R"({"retentionType":"custom","retentionTime":{}})", RCC_INVALID_ARGUMENT, "retentionType", "\"default\""},
       {R"({"schedules":["0 * * * *",5,"30 * * * *"]})", RCC_SUCCESS, "schedules", R"(["0 * * * *","30 * * * *"])"},
       {R"({"schedules":"0 * * * *"})", RCC_SUCCESS, "schedules", "[]"},
       {R"({"accessList":[3,"x",0.5,4]})", RCC_SUCCESS, "accessList", "[3,4]"},
       {R"({"transformationScript":"return 1;"})", RCC_SUCCESS, "transformationScript", "\"return 1;\""},
       // The members a single-value item adds.
       {R"({"dataType":"counter64"})", RCC_SUCCESS, "dataType", "\"counter64\""},
       {R"({"dataType":2})", RCC_SUCCESS, "dataType", "\"int64\""},
       {R"({"dataType":"decimal"})", RCC_INVALID_ARGUMENT, "dataType", "\"int32\""},
       {R"({"dataType":99})", RCC_INVALID_ARGUMENT, "dataType", "\"int32\""},
       {R"({"deltaCalculation":"simple"})", RCC_SUCCESS, "deltaCalculation", "\"simple\""},
       {R"({"snmpRawValueType":"ip6Addr"})", RCC_SUCCESS, "snmpRawValueType", "\"ip6Addr\""},
       {R"({"snmpRawValueType":"text"})", RCC_INVALID_ARGUMENT, "snmpRawValueType", "\"none\""},
       {R"({"sampleSaveInterval":true})", RCC_INVALID_ARGUMENT, "sampleSaveInterval", "1"},
       {R"({"sampleSaveInterval":null})", RCC_SUCCESS, "sampleSaveInterval", "0"},
       {R"({"unitName":"ms","aiHint":null})", RCC_SUCCESS, "unitName", "\"ms\""},
       {R"({"unitName":"ms","multiplier":"3"})", RCC_INVALID_ARGUMENT, "unitName", "null"},
       {R"({"predictionEngine":"averageOfSeventeen"})", RCC_SUCCESS, "predictionEngine", "\"averageOfSevent\""},
       {R"({"aggregationDisabled":1})", RCC_INVALID_ARGUMENT, "aggregationDisabled", "false"},
       {R"({"name":5,"dataType":"float"})", RCC_INVALID_ARGUMENT, "dataType", "\"int32\""},
   };
   for (const Case &c : cases)
   {
      // A fresh item per row, so a refused update is compared with known starting values such as
      // "internal", "Test item" and "int32".
      std::shared_ptr<CountingItem> item = makeItem(L"Agent.Uptime");
      EXPECT_EQ(update(item.get(), c.json), c.rcc) << c.json;
      EXPECT_EQ(member(item.get(), c.member), c.expected) << c.json;
   }
}

TEST_F(DCObjectExchangeTest, AJsonUpdateDropsSchedulesForNullAndClearsAScriptForAnyOtherValue)
{
   std::shared_ptr<CountingItem> item = makeItem(L"Agent.Uptime");
   // Both members have to be set first, or the empty results below would prove nothing.
   ASSERT_EQ(update(item.get(), R"({"schedules":["* * * * *"],"transformationScript":"return 2;"})"), static_cast<uint32_t>(RCC_SUCCESS));
   // Neither member is refused here. The number 7 is no script, yet the update succeeds and clears
   // the old source together with its compiled form.
   ASSERT_EQ(update(item.get(), R"({"schedules":null,"transformationScript":7})"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(item->getSchedules().isEmpty());
   EXPECT_TRUE(item->getTransformationScriptSource().isEmpty());
   EXPECT_EQ(item->getCompiledTransformationScript(), nullptr);
}

TEST_F(DCObjectExchangeTest, ANewItemNeedsANameBeforeAnythingChanges)
{
   // A missing, an empty and a wrongly typed name are refused alike. The description sent along
   // shows whether something was applied before the name was checked.
   for (const char *json : {R"({"description":"d"})", R"({"name":"","description":"d"})", R"({"name":3,"description":"d"})"})
   {
      std::shared_ptr<CountingItem> item = makeItem(L"Agent.Uptime");
      EXPECT_EQ(update(item.get(), json, true), static_cast<uint32_t>(RCC_INVALID_ARGUMENT)) << json;
      EXPECT_STREQ(item->getDescription(), L"Test item") << json;
   }
   std::shared_ptr<CountingItem> item = makeItem(L"Agent.Uptime");
   // A name alone is enough for a new item; the other members may be left out.
   EXPECT_EQ(update(item.get(), R"({"name":"Agent.Version"})", true), static_cast<uint32_t>(RCC_SUCCESS));
}

TEST_F(DCObjectExchangeTest, AChangedStorageClassIsMigratedOnlyOnTimescaleWithClassTables)
{
   // A migration is queued for a retention time of 7 days on TimescaleDB. It is not queued for a
   // time of 0, for an item that has an instance discovery method, or on plain PostgreSQL.
   struct Case
   {
      int syntax;
      const char *json;
      bool migrated;
   } cases[] = {
       {DB_SYNTAX_TSDB, R"({"retentionType":"custom","retentionTime":"7"})", true},
       {DB_SYNTAX_TSDB, R"({"retentionType":"custom","retentionTime":"0"})", false},
       {DB_SYNTAX_TSDB, R"({"retentionType":"custom","retentionTime":"7","instanceDiscoveryMethod":1})", false},
       {DB_SYNTAX_PGSQL, R"({"retentionType":"custom","retentionTime":"7"})", false},
   };
   // The syntax is a global of the process. It is saved here and put back after the loop, and the
   // loop uses EXPECT so that a failing row does not skip that step.
   int syntax = g_dbSyntax;
   for (const Case &c : cases)
   {
      g_dbSyntax = c.syntax;
      // A new capture per row, so a line logged for an earlier row cannot count for this one.
      LogCapture log;
      std::shared_ptr<CountingItem> item = makeItem(L"Agent.Uptime");
      EXPECT_EQ(update(item.get(), c.json), static_cast<uint32_t>(RCC_SUCCESS));
      // The test recognises the migration by its log line. The old class is the default one, since
      // the item starts with default retention, and 7 is the new class.
      std::wstring line = L"Queuing storage class migration for DCI [" + std::to_wstring(item->getId()) + L"] (type=I) from default to 7";
      EXPECT_EQ(log.contains(line), c.migrated) << c.json << " " << c.syntax;
   }
   g_dbSyntax = syntax;
}

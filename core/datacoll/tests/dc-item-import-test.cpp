// Items from exported definitions: an XML definition with every tag,
// old-syntax scripts converted, read back through the export record and
// imported again from it as JSON; the defaults and derived types of sparse
// definitions; re-imports that keep the item's identity and replace its
// thresholds; and the references an import cannot resolve, told to the
// import's log.
#include "dc-test-fixture.h"
#include "json-test-helpers.h"

#include <ovcore-datacoll-item-import.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-events-import.h>

#include <ovconfig.h>
#include <ovjson.h>

namespace
{
// Identifiers are the importing server's own: a round trip compares the rest.
void DropIdentifiers(json_t *record)
{
   // The "guid" member is left in place on purpose: it has to survive a round trip, unlike the
   // numeric identifiers.
   json_object_del(record, "id");
   size_t i;
   json_t *threshold;
   // Jansson gives size 0 for a null array, so a record without a "thresholds" member passes
   // through here without a separate check.
   json_array_foreach(json_object_get(record, "thresholds"), i, threshold) json_object_del(threshold, "id");
}

// EDGE_GUID is a mark that load() replaces with the real GUID of the edge node. The scripts join
// strings with a single dot, the old syntax. Some values are meant to change on the way in, such
// as 261 samples and a prediction engine name longer than its field.
const char FULL_XML_DEFINITION[] = R"(<dci id="42">
   <guid>1b4e28ba-2fa1-11d2-883f-0016d3cca427</guid>
   <name>Net.Traffic(%{instance})</name><description>Traffic of %{instance}</description>
   <systemTag>iface-speed</systemTag><userTag>traffic</userTag>
   <origin>2</origin><flags>8</flags>
   <interval>60</interval><scheduleType>1</scheduleType><retention>30</retention><retentionType>1</retentionType>
   <isDisabled>true</isDisabled>
   <sourceNode><guid>EDGE_GUID</guid><localManagement>false</localManagement><name>gone</name></sourceNode>
   <perfTabSettings>&lt;config/&gt;</perfTabSettings>
   <snmpPort>1161</snmpPort><snmpVersion>1</snmpVersion><snmpContext>ctx</snmpContext><snmpAgentName>second</snmpAgentName>
   <comments>watch it</comments>
   <transformation>return $1 . "b";</transformation>
   <schedules><schedule>*/5 * * * *</schedule><schedule>0 12 * * *</schedule></schedules>
   <instanceDiscoveryMethod>1</instanceDiscoveryMethod><instanceDiscoveryData>Net.Interfaces</instanceDiscoveryData>
   <instanceFilter>return $1 . "x";</instanceFilter><instance>eth0</instance><instanceRetentionTime>7</instanceRetentionTime>
   <unitName>b/s</unitName><dataType>3</dataType><transformedDataType>5</transformedDataType><delta>2</delta>
   <samples>261</samples><multiplier>3</multiplier><mappingTableId>9</mappingTableId><snmpRawValueType>2</snmpRawValueType>
   <allThresholdsRearmEvent>4007</allThresholdsRearmEvent><sampleSaveInterval>4</sampleSaveInterval>
   <aggregationDisabled>true</aggregationDisabled><hourlyRetention>10</hourlyRetention><dailyRetention>100</dailyRetention>
   <predictionEngine>averageOfSeventeen</predictionEngine>
   <allThresholds>1</allThresholds><rawValueInOctetString>1</rawValueInOctetString>
   <thresholds>
      <threshold id="1"><function>0</function><condition>4</condition><value>90</value></threshold>
      <threshold id="2"><function>6</function><value>95</value><script>return $1 . "";</script></threshold>
   </thresholds>
</dci>)";

// Adds to the fixture a second node for source node references, and helpers that build items from
// XML or JSON. Imports within one test share a single context, so its log gathers the warnings of
// them all, in order.
class DCItemImportTest : public DataCollectionTest
{
 protected:
   void SetUp() override
   {
      DataCollectionTest::SetUp();
      // The node has to be registered before an import runs, because definitions refer to it by
      // GUID or by name.
      edge = Insert(std::make_shared<Node>(L"edge", Address(L"10.7.0.2"), 0));
   }

   // Parses one definition and returns its root entry. The entry belongs to m_config, so it is
   // valid only until the next call of load() or the end of the test.
   ConfigEntry *load(std::string xml)
   {
      size_t placeholder = xml.find("EDGE_GUID");
      if (placeholder != std::string::npos)
      {
         char guid[64];
         // 9 is the length of the text EDGE_GUID. Definitions without the mark skip this step and
         // are parsed as they stand.
         xml.replace(placeholder, 9, edge->getGuid().toStringA(guid));
      }
      // Replacing the old Config frees its entries, so an entry from an earlier load() must not be
      // used after this point.
      m_config = std::make_unique<Config>();
      EXPECT_TRUE(m_config->loadXmlConfigFromMemory(xml.c_str(), xml.size(), nullptr, "dci", true)) << xml;
      return m_config->getEntry(L"/");
   }

   // Passing false for scriptsInV5Syntax makes the import convert scripts from the old syntax; the
   // default takes them as already current.
   std::unique_ptr<DCItem> importXml(const std::string &xml, bool scriptsInV5Syntax = true)
   {
      return std::make_unique<DCItem>(load(xml), node, scriptsInV5Syntax, &context);
   }

   // The parsed tree lives only until this function returns, so the item must have taken what it
   // needs by the end of its constructor.
   std::unique_ptr<DCItem> importJson(const std::string &text)
   {
      JsonPtr json = ParseJson(text);
      return std::make_unique<DCItem>(json.get(), node, &context);
   }

   static JsonPtr record(const DCItem &item) { return JsonPtr(item.createExportRecord(), json_decref); }

   // Reads from the item's JSON form, not from the export record that record() gives. The two use
   // different names and forms for some members: "isDisabled" there, "status" here.
   static std::string member(DCItem &item, const char *name)
   {
      JsonPtr json(item.toJson(), json_decref);
      return DumpJson(json_object_get(json.get(), name));
   }

   std::shared_ptr<Node> edge;
   ImportContext context;

 private:
   // Owns the tree behind the entry that load() last returned.
   std::unique_ptr<Config> m_config;
};
} // namespace

TEST_F(DCItemImportTest, EveryTagOfAnXmlDefinitionIsTakenAndExported)
{
   std::unique_ptr<DCItem> item = importXml(FULL_XML_DEFINITION, false);
   JsonPtr exported = record(*item);
   char edgeGuid[64];
   // The definition calls the source node "gone", yet "edge" is expected: the GUID finds the node,
   // and the export writes that node's present name.
   std::string edgeRecord = "{\"guid\":\"" + std::string(edge->getGuid().toStringA(edgeGuid)) +
                            "\",\"id\":" + std::to_string(edge->getId()) + ",\"localManagement\":false,\"name\":\"edge\"}";
   struct Case
   {
      const char *member;
      // The member's JSON text, so strings carry their own quotes and a missing member reads
      // absent without them.
      std::string expected;
   } cases[] = {{"guid", "\"1b4e28ba-2fa1-11d2-883f-0016d3cca427\""},
                {"name", "\"Net.Traffic(%{instance})\""},
                {"description", "\"Traffic of %{instance}\""},
                {"systemTag", "\"iface.speed\""},
                {"userTag", "\"traffic\""},
                {"origin", "2"},
                {"flags", "14"},
                {"interval", "\"60\""},
                {"scheduleType", "1"},
                {"retention", "\"30\""},
                {"retentionType", "1"},
                {"isDisabled", "true"},
                {"sourceNode", edgeRecord},
                {"perfTabSettings", "\"<config/>\""},
                {"snmpPort", "1161"},
                {"snmpVersion", "1"},
                {"snmpContext", "\"ctx\""},
                {"snmpAgentName", "\"second\""},
                {"comments", "\"watch it\""},
                {"transformation", "\"return $1 .. \\\"b\\\";\""},
                {"schedules", "[\"*/5 * * * *\",\"0 12 * * *\"]"},
                {"instanceDiscoveryMethod", "1"},
                {"instanceDiscoveryData", "\"Net.Interfaces\""},
                {"instanceFilter", "\"return $1 .. \\\"x\\\";\""},
                {"instance", "\"eth0\""},
                {"instanceRetentionTime", "7"},
                {"unitName", "\"b/s\""},
                {"dataType", "3"},
                {"transformedDataType", "5"},
                {"delta", "2"},
                {"samples", "5"},
                {"multiplier", "3"},
                {"mappingTableId", "9"},
                {"mappingTable", "absent"},
                {"snmpRawValueType", "2"},
                {"allThresholdsRearmEvent", "4007"},
                {"sampleSaveInterval", "4"}};
   // Several results differ from the tags. Flags 8 become 14, as allThresholds and
   // rawValueInOctetString add the other 6. Samples 261 become 5, which is 261 - 256. The dash in
   // the system tag becomes a dot, and the single dot in the scripts becomes two.
   for (const Case &c : cases)
      EXPECT_EQ(DumpJson(json_object_get(exported.get(), c.member)), c.expected) << c.member;

   json_t *thresholds = json_object_get(exported.get(), "thresholds");
   // The checks below index both thresholds, so the test stops here if either is missing.
   ASSERT_EQ(json_array_size(thresholds), 2u);
   EXPECT_EQ(DumpJson(json_object_get(json_array_get(thresholds, 0), "value")), "\"90\"");
   // Scripts inside thresholds are converted too, not only the item's own transformation and
   // instance filter.
   EXPECT_EQ(DumpJson(json_object_get(json_array_get(thresholds, 1), "script")), "\"return $1 .. \\\"\\\";\"");

   // These are read from the JSON form. The prediction engine name is cut to its first 15
   // characters, and the isDisabled tag shows up as the status.
   const Case stateCases[] = {{"aggregationDisabled", "true"},
                              {"hourlyRetention", "10"},
                              {"dailyRetention", "100"},
                              {"predictionEngine", "\"averageOfSevent\""},
                              {"status", "\"disabled\""}};
   for (const Case &c : stateCases)
      EXPECT_EQ(member(*item, c.member), c.expected) << c.member;
   // The identifier in the XML belongs to the exporting side; the new item gets its own instead of
   // 42.
   EXPECT_NE(item->getId(), 42u);
   EXPECT_EQ(item->getOwnerId(), node->getId());
   // A compiled script shows that the converted text is also valid in the current syntax, which a
   // comparison of text alone would not prove.
   EXPECT_NE(item->getCompiledTransformationScript(), nullptr);
   EXPECT_TRUE(context.getLog().isEmpty()) << context.getLog().cstr();
}

TEST_F(DCItemImportTest, TheExportRecordImportsAsJsonToTheSameDefinition)
{
   std::unique_ptr<DCItem> original = importXml(FULL_XML_DEFINITION, false);
   JsonPtr exported = record(*original);
   // Going through text makes the copy depend only on what the record really writes. Jansson
   // allocates the string, and the caller releases it with free.
   char *text = json_dumps(exported.get(), 0);
   std::unique_ptr<DCItem> copy = importJson(text);
   free(text);

   JsonPtr expected = record(*original);
   JsonPtr actual = record(*copy);
   // Identifiers are this server's, and a bare mapping table identifier
   // is another server's: neither travels.
   EXPECT_EQ(DumpJson(json_object_get(actual.get(), "mappingTableId")), "0");
   for (json_t *r : {expected.get(), actual.get()})
   {
      DropIdentifiers(r);
      // The original keeps 9 and the copy has 0, so this member is checked by itself above and
      // taken out of both records before they are compared.
      json_object_del(r, "mappingTableId");
   }
   EXPECT_EQ(DumpJson(actual.get()), DumpJson(expected.get()));
   EXPECT_NE(copy->getId(), original->getId());
   // The whole log is compared, so this one warning must be the only one: the XML import before it
   // adds nothing. The item is named by its description, not its name.
   EXPECT_STREQ(context.getLog().cstr(), L"[WARNING] Data collection item \"Traffic of %{instance}\" references a mapping table by "
                                         L"numeric ID without GUID - value mapping left unconfigured\n");
}

TEST_F(DCItemImportTest, SparseDefinitionsTakeDefaultsAndDeriveTheirTypes)
{
   // The same definition in XML and JSON can give different schedule types, hence two columns; the
   // retention type is checked on the XML item only. Flag 1 makes the XML item advanced, while the
   // JSON item goes by its interval: "0" gives the default schedule and "30" a custom one.
   struct Case
   {
      const char *name;
      std::string xml;
      std::string json;
      int scheduleType;
      int jsonScheduleType;
      int retentionType;
   } cases[] = {
       {"bare", "<dci/>", "{}", DCI_SCHEDULE_DEFAULT, DCI_SCHEDULE_DEFAULT, DCI_RETENTION_DEFAULT},
       {"legacy advanced flag", "<dci><flags>1</flags><interval>0</interval></dci>", R"({"flags":1,"interval":"0"})", DCI_SCHEDULE_ADVANCED,
        DCI_SCHEDULE_DEFAULT, DCI_RETENTION_DEFAULT},
       {"legacy flag with interval", "<dci><flags>1</flags><interval>30</interval></dci>", R"({"flags":1,"interval":"30"})",
        DCI_SCHEDULE_ADVANCED, DCI_SCHEDULE_CUSTOM, DCI_RETENTION_DEFAULT},
       {"advanced schedule", "<dci><scheduleType>1</scheduleType><advancedSchedule>1</advancedSchedule></dci>", R"({"scheduleType":"1"})",
        DCI_SCHEDULE_ADVANCED, DCI_SCHEDULE_CUSTOM, DCI_RETENTION_DEFAULT},
       {"legacy no storage flag", "<dci><flags>512</flags><retention>30</retention></dci>", R"({"flags":512,"retention":"30"})",
        DCI_SCHEDULE_DEFAULT, DCI_SCHEDULE_DEFAULT, DCI_RETENTION_NONE},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      std::unique_ptr<DCItem> xmlItem = importXml(c.xml);
      std::unique_ptr<DCItem> jsonItem = importJson(c.json);
      EXPECT_EQ(xmlItem->getPollingScheduleType(), c.scheduleType);
      EXPECT_EQ(jsonItem->getPollingScheduleType(), c.jsonScheduleType);
      EXPECT_EQ(xmlItem->getRetentionType(), c.retentionType);
      // Apart from the schedule, items from both forms must end with the same defaults.
      for (DCItem *item : {xmlItem.get(), jsonItem.get()})
      {
         EXPECT_STREQ(item->getName(), L"unnamed");
         EXPECT_STREQ(item->getDescription(), L"unnamed");
         EXPECT_EQ(item->getStatus(), ITEM_STATUS_ACTIVE);
         EXPECT_EQ(item->getSnmpVersion(), 127);
         EXPECT_EQ(item->getInstanceRetentionTime(), -1);
         EXPECT_EQ(item->getSourceNode(), 0u);
         // No definition here names a GUID, so the import has to make one.
         EXPECT_FALSE(item->getGuid().isNull());
         EXPECT_EQ(member(*item, "transformedDataType"), "\"null\"");
         EXPECT_EQ(member(*item, "sampleSaveInterval"), "1");
         EXPECT_EQ(member(*item, "unitName"), "null");
         // The temporary record lives until the end of the whole statement, so the borrowed member
         // is still valid when DumpJson reads it.
         EXPECT_EQ(DumpJson(json_object_get(record(*item).get(), "thresholds")), "absent");
      }
   }
   EXPECT_TRUE(context.getLog().isEmpty());
}

TEST_F(DCItemImportTest, AReimportKeepsTheIdentityAndReplacesTheRest)
{
   std::unique_ptr<DCItem> item = importXml(FULL_XML_DEFINITION);
   uint32_t id = item->getId();
   uuid guid = item->getGuid();
   JsonPtr before = record(*item);
   // Remembered so that the checks below can tell a replaced threshold from one that was changed
   // in place.
   uint32_t oldThresholdId =
       static_cast<uint32_t>(json_integer_value(json_object_get(json_array_get(json_object_get(before.get(), "thresholds"), 0), "id")));

   // The definition sends another GUID, new comments and isDisabled false. The checks below show
   // that these three are ignored on a re-import, while the name is taken.
   item->updateFromImport(load("<dci><name>Renamed</name><guid>00000000-0000-0000-0000-000000000001</guid><comments>new</comments>"
                               "<isDisabled>false</isDisabled><thresholds><threshold id=\"1\"><value>5</value></threshold>"
                               "</thresholds></dci>"),
                          true, &context);
   EXPECT_EQ(item->getId(), id);
   EXPECT_TRUE(item->getGuid().equals(guid));
   EXPECT_STREQ(item->getComments(), L"watch it");
   EXPECT_STREQ(item->getName(), L"Renamed");
   EXPECT_EQ(item->getStatus(), ITEM_STATUS_DISABLED);
   // What the definition leaves out is reset, not kept: the schedules, the source node and the
   // data type from the first import are gone.
   EXPECT_TRUE(item->getSchedules().isEmpty());
   EXPECT_EQ(item->getSourceNode(), 0u);
   EXPECT_EQ(item->getDataType(), DCI_DATA_TYPE_INT32);
   JsonPtr after = record(*item);
   json_t *thresholds = json_object_get(after.get(), "thresholds");
   ASSERT_EQ(json_array_size(thresholds), 1u);
   // The XML threshold again has the number 1, but that number does not match it to the old one:
   // it is created anew with another identifier.
   EXPECT_NE(static_cast<uint32_t>(json_integer_value(json_object_get(json_array_get(thresholds, 0), "id"))), oldThresholdId);
   EXPECT_EQ(item->getThresholdCopy(oldThresholdId), nullptr);

   JsonPtr json = ParseJson(R"({"name":"Again","isDisabled":"true","scheduleType":"1","interval":"60"})");
   // The item is made active first; otherwise the "isDisabled" of the JSON document could not be
   // seen to be ignored.
   item->setStatus(ITEM_STATUS_ACTIVE, false, true);
   item->updateFromImport(json.get(), &context);
   EXPECT_EQ(item->getStatus(), ITEM_STATUS_ACTIVE);
   EXPECT_EQ(item->getPollingScheduleType(), DCI_SCHEDULE_DEFAULT);
   // A document without "thresholds" removes them all on a re-import, whereas a partial update
   // changes only what it names.
   EXPECT_EQ(DumpJson(json_object_get(record(*item).get(), "thresholds")), "absent");
   EXPECT_TRUE(context.getLog().isEmpty()) << context.getLog().cstr();
}

TEST_F(DCItemImportTest, TheExportedSourceNodeSaysWhetherItIsTheManagementNode)
{
   std::unique_ptr<DCItem> item = importXml("<dci><name>A</name><sourceNode><name>edge</name></sourceNode></dci>");
   for (bool local : {false, true})
   {
      // The flag is read from the node at export time, so one item gives both answers as the
      // node's capabilities change.
      edge->setCapabilities(local ? NC_IS_LOCAL_MGMT : 0);
      JsonPtr exported = record(*item);
      json_t *source = json_object_get(exported.get(), "sourceNode");
      ASSERT_NE(source, nullptr);
      EXPECT_EQ(json_is_true(json_object_get(source, "localManagement")), local);
   }
}

TEST_F(DCItemImportTest, UnresolvedReferencesAreToldToTheImportLog)
{
   std::unique_ptr<DCItem> byName = importXml("<dci><name>A</name><sourceNode><name>edge</name></sourceNode></dci>");
   // A name alone is enough to find the node when the definition has no GUID.
   EXPECT_EQ(byName->getSourceNode(), edge->getId());

   std::unique_ptr<DCItem> missing = importXml("<dci><name>B</name><sourceNode><name>nowhere</name>"
                                               "<guid>00000000-0000-0000-0000-000000000007</guid></sourceNode></dci>");
   EXPECT_EQ(missing->getSourceNode(), 0u);
   std::unique_ptr<DCItem> table = importJson(R"({"description":"Load","mappingTable":"1b4e28ba-2fa1-11d2-883f-0016d3cca427"})");
   EXPECT_EQ(DumpJson(json_object_get(record(*table).get(), "mappingTableId")), "0");
   // The import by name adds no line here. The two references that fail leave 0 in the item and
   // one warning each, and neither stops the item from being made.
   EXPECT_STREQ(context.getLog().cstr(),
                L"[WARNING] Source node \"nowhere\" (GUID 00000000-0000-0000-0000-000000000007) referenced by B was not found\n"
                L"[WARNING] Mapping table 1b4e28ba-2fa1-11d2-883f-0016d3cca427 referenced by data collection item \"Load\" not found - "
                L"value mapping left unconfigured\n");
}

TEST_F(DCItemImportTest, AnImportMakesTheItemOfTheKindItsElementNames)
{
   JsonPtr json = ParseJson(R"({"name":"Agent.Uptime"})");
   // The function returns a raw pointer that the caller owns, hence the unique_ptr around it.
   std::unique_ptr<DCObject> fromXml(
       CreateDCObjectFromImport(DCO_TYPE_ITEM, load("<dci><name>Agent.Uptime</name></dci>"), node, true, &context));
   std::unique_ptr<DCObject> fromJson(CreateDCObjectFromImport(DCO_TYPE_ITEM, json.get(), node, &context));
   for (DCObject *item : {fromXml.get(), fromJson.get()})
   {
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->getType(), DCO_TYPE_ITEM);
      EXPECT_STREQ(item->getName(), L"Agent.Uptime");
   }
   // A type that cannot be imported gives null, so there is nothing to release.
   EXPECT_EQ(CreateDCObjectFromImport(DCO_TYPE_GENERIC, json.get(), node, &context), nullptr);
}

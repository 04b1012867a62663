// A table item's columns and thresholds from an import's XML element and
// from its export record, the item made by an owner's import, and from the template table item it was made
// from: the thresholds equal to the template's keep their state (stored
// on the test database), the rest are the template's.
#include "core-db-environment.h"
#include "dc-test-fixture.h"
#include "json-test-helpers.h"

#include <ovcore-datacoll-item-import.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-events-import.h>

#include <ovconfig.h>
#include <ovjson.h>
#include <ovtable.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The omissions matter as much as the values: the second group's condition has no operation, and
// the threshold names neither a deactivation event nor a deactivation sample count, so the tests
// can see the defaults. There is no item name either; the last test inserts one.
const char TABLE_ELEMENT[] = R"(<dctable id="1">
   <columns>
      <column id="1"><name>index</name><flags>256</flags><snmpOid>.1.3.6.1.2.1.2.2.1.1</snmpOid></column>
      <column id="2"><name>inOctets</name><flags>19</flags><displayName>In</displayName></column>
   </columns>
   <thresholds>
      <threshold id="1">
         <activationEvent>SYS_TABLE_THRESHOLD_ACTIVATED</activationEvent>
         <sampleCount>2</sampleCount>
         <groups>
            <group id="1"><conditions>
               <condition id="1"><column>inOctets</column><operation>4</operation><value>1000</value></condition>
               <condition id="2"><column>index</column><operation>6</operation><value>1*</value></condition>
            </conditions></group>
            <group id="2"><conditions>
               <condition id="1"><column>inOctets</column><value>0</value></condition>
            </conditions></group>
         </groups>
      </threshold>
   </thresholds>
</dctable>)";

// The item starts with no columns or thresholds, so whatever a test finds in it came from the
// import or the template.
std::shared_ptr<DCTable> NewTable(const std::shared_ptr<Node> &node, uint32_t id)
{
   return std::make_shared<DCTable>(id, L"Interfaces", DCI_ORIGIN_SNMP, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node);
}

std::vector<uint32_t> ThresholdIds(const DCTable &item)
{
   IntegerArray<uint32_t> ids;
   item.getThresholdIdList(&ids);
   return std::vector<uint32_t>(ids.begin(), ids.end());
}

class TableImportTest : public DataCollectionTest
{
 protected:
   void TearDown() override
   {
      // Checking thresholds stores instance rows in the database. They are removed before the base
      // fixture cleans up, so that the next test does not find them.
      ExecuteSQL(L"DELETE FROM dct_threshold_instances");
      DataCollectionTest::TearDown();
   }

   // Parses the element and imports it into a new item. The check is an EXPECT because an ASSERT
   // returns without a value and cannot stand in a function that has a result. The identifier is
   // fixed at 910, so a test should call this once.
   std::shared_ptr<DCTable> imported()
   {
      m_config = std::make_unique<Config>();
      // sizeof also counts the terminating zero of the array, which is not part of the XML text.
      EXPECT_TRUE(m_config->loadXmlConfigFromMemory(TABLE_ELEMENT, sizeof(TABLE_ELEMENT) - 1, nullptr, "dctable", false));
      std::shared_ptr<DCTable> item = NewTable(node, 910);
      item->importDefinition(*m_config->getEntry(L"/"));
      return item;
   }

 private:
   // Keeps the parsed element alive after imported() returns; another call would replace it.
   std::unique_ptr<Config> m_config;
};
} // namespace

TEST_F(TableImportTest, TheXmlElementAndTheExportRecordGiveTheSameDefinition)
{
   std::shared_ptr<DCTable> item = imported();
   std::vector<DCTableColumn> columns = item->getColumns();
   ASSERT_EQ(columns.size(), 2u);
   EXPECT_STREQ(columns[0].getName(), L"index");
   EXPECT_TRUE(columns[0].isInstanceColumn());
   EXPECT_STREQ(columns[0].getSnmpOid().toString().cstr(), L".1.3.6.1.2.1.2.2.1.1");
   EXPECT_EQ(columns[1].getFlags(), 19);
   EXPECT_STREQ(columns[1].getDisplayName(), L"In");
   std::vector<uint32_t> ids = ThresholdIds(*item);
   ASSERT_EQ(ids.size(), 1u);
   std::unique_ptr<DCTableThreshold> threshold = item->getThresholdCopy(ids[0]);
   // Conditions within a group are joined by AND and the groups by OR. Operation 4 reads as ">"
   // and 6 as LIKE, and the condition without an operation falls back to "<".
   EXPECT_EQ(threshold->getConditionAsText(), L"(inOctets > 1000 AND index LIKE 1*) OR (inOctets < 0)");
   EXPECT_EQ(threshold->getSampleCount(), 2);
   EXPECT_EQ(threshold->getDeactivationSampleCount(), 1);
   // The element gives the activation event by name, and the import turns it into the event's
   // code. The deactivation event is not in the element, so the next check sees the default.
   EXPECT_EQ(threshold->getActivationEvent(), static_cast<uint32_t>(SYS_TABLE_THRESHOLD_ACTIVATED));
   EXPECT_EQ(threshold->getDeactivationEvent(), static_cast<uint32_t>(SYS_TABLE_THRESHOLD_DEACTIVATED));

   json_t *record = item->createExportRecord();
   EXPECT_STREQ(json_string_value(json_object_get(record, "name")), "Interfaces");
   // The item uses the default schedule, and the record says so with a null interval. A missing
   // transformation script is handled differently: its member is left out altogether.
   EXPECT_TRUE(json_is_null(json_object_get(record, "interval")));
   EXPECT_EQ(json_object_get(record, "transformation"), nullptr);
   std::shared_ptr<DCTable> copy = NewTable(node, 911);
   copy->importDefinition(record);
   // The record is released before the copy is examined, so the checks below look only at what the
   // item keeps for itself.
   json_decref(record);
   std::vector<DCTableColumn> copied = copy->getColumns();
   ASSERT_EQ(copied.size(), 2u);
   for (size_t i = 0; i < copied.size(); i++)
   {
      EXPECT_STREQ(copied[i].getName(), columns[i].getName());
      EXPECT_EQ(copied[i].getFlags(), columns[i].getFlags());
      EXPECT_STREQ(copied[i].getDisplayName(), columns[i].getDisplayName());
   }
   ASSERT_EQ(ThresholdIds(*copy).size(), 1u);
   // The copy gets a threshold identifier of its own although the definition is the same, so the
   // two items cannot share stored instance rows.
   EXPECT_NE(ThresholdIds(*copy)[0], ids[0]);
   EXPECT_TRUE(copy->getThresholdCopy(ThresholdIds(*copy)[0])->equals(*threshold));
}

TEST_F(TableImportTest, ATemplateUpdateKeepsTheEqualLeadingThresholdsWithTheirState)
{
   std::shared_ptr<DCTable> source = imported();
   auto second = std::make_unique<DCTableThreshold>();
   // A group without conditions matches every row. With the default sample count, a single value
   // is enough to activate this threshold.
   second->addGroup(DCTableConditionGroup());
   source->addThreshold(std::move(second));

   std::shared_ptr<DCTable> target = NewTable(node, 920);
   target->updateFromTemplate(source.get());
   EXPECT_EQ(target->getColumns().size(), 2u);
   std::vector<uint32_t> first = ThresholdIds(*target);
   ASSERT_EQ(first.size(), 2u);

   // The table has no "inOctets" column and is checked just once, while the imported threshold
   // needs two samples. The activation seen below therefore belongs to the second threshold.
   Table value;
   value.addColumn(L"index", DCI_DATA_TYPE_INT32, nullptr, true);
   value.addRow();
   value.set(0, L"5");
   target->checkThresholds(value);
   ASSERT_TRUE(target->hasActiveThreshold());

   // The new threshold goes to the end of the template's list, so the target's two thresholds
   // still equal the template's at the same positions. Those are the leading ones that stay; just
   // the third is copied in.
   auto third = std::make_unique<DCTableThreshold>();
   third->setSampleCounts(4, 1);
   source->addThreshold(std::move(third));
   target->updateFromTemplate(source.get());
   std::vector<uint32_t> updated = ThresholdIds(*target);
   ASSERT_EQ(updated.size(), 3u);
   EXPECT_EQ(updated[0], first[0]);
   EXPECT_EQ(updated[1], first[1]);
   // The same identifier alone would not prove that the threshold was kept. Its active state does,
   // since a fresh copy of the template's threshold would start inactive.
   EXPECT_TRUE(target->getThresholdCopy(updated[1])->isActive());

   // With this flag the item no longer follows its template. The other table has no thresholds at
   // all, so applying it would have emptied the list.
   target->setFlags(target->getFlags() | DCObject::TEMPLATE_OVERRIDE);
   std::shared_ptr<DCTable> other = NewTable(node, 930);
   target->updateFromTemplate(other.get());
   EXPECT_EQ(ThresholdIds(*target).size(), 3u);
}

// The owner's import names the kind; a table item comes with its common
// fields and both lists, and a later import of the same item replaces them.
TEST_F(TableImportTest, AnImportMakesATableItemAndAReimportReplacesItsLists)
{
   std::string element(TABLE_ELEMENT);
   // The name and description go in ahead of the column list. The text being searched for must
   // exist in the element, because insert() throws when given the position of a failed search.
   element.insert(element.find("<columns>"), "<name>Interfaces</name><description>Traffic</description>");
   Config config;
   ASSERT_TRUE(config.loadXmlConfigFromMemory(element.c_str(), element.size(), nullptr, "dctable", false));
   ImportContext context;
   // The caller owns the object returned, so it goes straight into a unique_ptr. The type is
   // asserted before the cast below, and the reference made there is valid only as long as this
   // pointer.
   std::unique_ptr<DCObject> fromXml(CreateDCObjectFromImport(DCO_TYPE_TABLE, config.getEntry(L"/"), node, true, &context));
   ASSERT_NE(fromXml, nullptr);
   ASSERT_EQ(fromXml->getType(), DCO_TYPE_TABLE);
   auto &table = static_cast<DCTable &>(*fromXml);
   EXPECT_STREQ(table.getName(), L"Interfaces");
   EXPECT_STREQ(table.getDescription(), L"Traffic");
   EXPECT_EQ(table.getColumns().size(), 2u);
   ASSERT_EQ(ThresholdIds(table).size(), 1u);

   // The item made from XML is exported and imported again, which takes the JSON form through the
   // same owner import, with the same context.
   json_t *record = table.createExportRecord();
   std::unique_ptr<DCObject> fromJson(CreateDCObjectFromImport(DCO_TYPE_TABLE, record, node, &context));
   json_decref(record);
   ASSERT_NE(fromJson, nullptr);
   auto &copy = static_cast<DCTable &>(*fromJson);
   EXPECT_STREQ(copy.getName(), L"Interfaces");
   EXPECT_EQ(copy.getColumns().size(), 2u);
   ASSERT_EQ(ThresholdIds(copy).size(), 1u);
   EXPECT_NE(ThresholdIds(copy)[0], ThresholdIds(table)[0]);

   // The document has one column and no "thresholds" member. An import treats the missing list as
   // empty and clears it, unlike a client's JSON update, which keeps a list it does not mention.
   JsonPtr bare = ParseJson(R"({"name":"Interfaces","description":"Bare","columns":[{"name":"index","flags":256}]})");
   copy.updateFromImport(bare.get(), &context);
   EXPECT_STREQ(copy.getDescription(), L"Bare");
   EXPECT_EQ(copy.getColumns().size(), 1u);
   EXPECT_TRUE(ThresholdIds(copy).empty());
}

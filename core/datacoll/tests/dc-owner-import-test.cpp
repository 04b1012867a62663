// A template takes an exported item set from XML and JSON: items matched
// by GUID and kind are updated, the others made, the template's items the
// file does not list deleted (through the writers, on the test database),
// a repeated import keeps the identity of the items with GUIDs, and the
// template's name, flags and comments follow the file; the events its
// items post are listed and referenced.
#include "writer-fixture.h"

#include "lookup-tree.h"

#include <ovcore-classes-template.h>
#include <ovcore-classes-templategroup.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-import.h>
#include <ovcore-events-reference.h>
#include <ovcore-datacoll-template-updates.h>

#include <ovconfig.h>
#include <ovjson.h>

#include <string>
#include <vector>

namespace
{
const char GUID_A[] = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
const char GUID_B[] = "6f0c8a2e-5d3b-4c6e-9a1f-2b7d8e9c0a11";

// The file with @A and @B standing for the two GUIDs.
std::string Guids(std::string text)
{
   // Each two-character mark becomes a GUID: @A the first one, '@' with anything else after it the
   // second. The search goes on from the same position and still ends, because the GUIDs hold no
   // '@'. The texts can therefore use '@' for nothing else.
   for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at))
      text.replace(at, 2, (text[at + 1] == 'A') ? GUID_A : GUID_B);
   return text;
}

class DCOwnerImportTest : public testing::Test
{
 protected:
   void SetUp() override { tmpl = Insert(std::make_shared<Template>(L"template")); }
   // get() hands over the queued tasks, so each one is deleted here. Tasks left in the global
   // queue would be counted by the next test that checks its size.
   void TearDown() override
   {
      while (g_templateUpdateQueue.size() > 0)
         delete g_templateUpdateQueue.get();
      ResetObjectStore();
   }

   void addItem(const wchar_t *name)
   {
      EXPECT_TRUE(tmpl->addDCObject(new DCItem(++m_lastId, name, DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                                               DCI_RETENTION_DEFAULT, nullptr, tmpl),
                                    false, false));
   }

   void importXml(const std::string &xml)
   {
      Config config;
      // A failed ASSERT leaves only this helper, not the test that called it.
      ASSERT_TRUE(config.loadXmlConfigFromMemory(xml.c_str(), xml.size(), nullptr, "template", true)) << xml;
      tmpl->updateFromImport(config.getEntry(L"/"), &context, true);
   }

   void importJson(const std::string &text)
   {
      json_error_t error;
      json_t *json = json_loads(text.c_str(), 0, &error);
      ASSERT_NE(json, nullptr) << text;
      tmpl->updateFromImport(json, &context);
      json_decref(json);
   }

   // Kind and GUID of every item in list order.
   std::vector<std::string> itemSet()
   {
      // An entry is the kind, a blank and the GUID. itemIds() walks the same list, so equal
      // indexes in the two results mean the same item.
      std::vector<std::string> set;
      std::unique_ptr<SharedObjectArray<DCObject>> items(tmpl->getAllDCObjects(0));
      for (const std::shared_ptr<DCObject> &item : *items)
      {
         char guid[64];
         set.push_back(std::string(item->getType() == DCO_TYPE_TABLE ? "table " : "item ") + item->getGuid().toStringA(guid));
      }
      return set;
   }

   std::vector<uint32_t> itemIds()
   {
      std::vector<uint32_t> ids;
      std::unique_ptr<SharedObjectArray<DCObject>> items(tmpl->getAllDCObjects(0));
      for (const std::shared_ptr<DCObject> &item : *items)
         ids.push_back(item->getId());
      return ids;
   }

   json_int_t ownerFlags()
   {
      json_t *json = tmpl->toJson(0);
      json_int_t flags = json_integer_value(json_object_get(json, "flags"));
      json_decref(json);
      return flags;
   }

   // Members are destroyed in reverse order, so the writers declared here outlive the template and
   // the import context. The imports delete items through them.
   WriterRun writers{true, {{L"DataCollection.OnDCIDelete.TerminateRelatedAlarms", L"0"}}};
   std::shared_ptr<Template> tmpl;
   ImportContext context;
   uint32_t m_lastId = 500;
};
} // namespace

TEST_F(DCOwnerImportTest, EventsOfTheItemsAndTheirReferences)
{
   importXml(Guids(R"(<template><dataCollection>
      <dci id="1"><guid>@A</guid><name>Load</name><description>CPU load</description><thresholds>
         <threshold id="1"><activationEvent>SYS_THRESHOLD_REACHED</activationEvent><deactivationEvent>SYS_THRESHOLD_REARMED</deactivationEvent></threshold>
      </thresholds></dci>
      <dci id="2"><name>Plain</name></dci>
   </dataCollection></template>)"));

   std::unique_ptr<HashSet<uint32_t>> events(tmpl->getRelatedEventsList());
   EXPECT_EQ(events->size(), 2);
   EXPECT_TRUE(events->contains(SYS_THRESHOLD_REACHED));
   EXPECT_TRUE(events->contains(SYS_THRESHOLD_REARMED));

   // The array owns its elements: clear() further down destroys the object that reference points
   // to, so reference must not be used after it.
   ObjectArray<EventReference> references(4, 4, Ownership::True);
   tmpl->getEventReferences(SYS_THRESHOLD_REARMED, &references);
   ASSERT_EQ(references.size(), 1);
   const EventReference *reference = references.get(0);
   char guid[64];
   EXPECT_EQ(reference->type, EVENT_REFERENCE_DCI);
   EXPECT_STREQ(reference->guid.toStringA(guid), GUID_A);
   EXPECT_STREQ(reference->name, L"Load");
   EXPECT_STREQ(reference->description, L"CPU load");
   EXPECT_EQ(reference->ownerId, tmpl->getId());
   EXPECT_TRUE(reference->ownerGuid.equals(tmpl->getGuid()));
   // The file gives no name, and the import does not keep the old one: the template inserted as
   // "template" is now "Unnamed Object".
   EXPECT_STREQ(reference->ownerName, L"Unnamed Object");
   references.clear();
   tmpl->getEventReferences(SYS_NODE_DOWN, &references);
   EXPECT_EQ(references.size(), 0);
}

TEST_F(DCOwnerImportTest, XmlImportMatchesByGuidAndKindAndDeletesWhatItDoesNotList)
{
   const std::string file = Guids(R"(<template><name>Imported</name><flags>5</flags><comments>from file</comments>
      <dataCollection>
         <dci id="1"><guid>@A</guid><name>a</name></dci>
         <dci id="2"><name>no guid</name></dci>
         <dctable id="3"><guid>@B</guid><name>t</name></dctable>
      </dataCollection></template>)");
   addItem(L"not in the file");
   uint32_t droppedId = m_lastId;
   // Without a linked node there would be no target to queue an update for, and the check of the
   // queue below rests on it.
   auto node = Insert(std::make_shared<Node>(L"bound", Address(L"10.9.0.1"), 0));
   ASSERT_TRUE(NetObj::linkObjects(tmpl, node));

   importXml(file);
   EXPECT_STREQ(tmpl->getName(), L"Imported");
   EXPECT_EQ(ownerFlags(), 5);
   EXPECT_STREQ(tmpl->getComments().cstr(), L"from file");
   std::vector<std::string> first = itemSet();
   // Index 1 is the item that has no GUID in the file. It is given a new one, so there is no fixed
   // text to compare it with.
   ASSERT_EQ(first.size(), 3u);
   EXPECT_EQ(first[0], std::string("item ") + GUID_A);
   EXPECT_EQ(first[2], std::string("table ") + GUID_B);
   EXPECT_EQ(tmpl->getDCObjectById(droppedId, 0), nullptr);
   std::vector<uint32_t> firstIds = itemIds();

   // The items with GUIDs keep their identity; the one without is made anew.
   importXml(file);
   std::vector<uint32_t> secondIds = itemIds();
   ASSERT_EQ(secondIds.size(), 3u);
   // Matched items stay in the list, the unmatched one is deleted and its replacement goes to the
   // end. Ids a, n, t of the first import become a, t, m, which is why index 1 is compared with
   // the former index 2.
   EXPECT_EQ(secondIds[0], firstIds[0]);
   EXPECT_EQ(secondIds[1], firstIds[2]);
   EXPECT_NE(secondIds[2], firstIds[1]);
   // Each import queues the new item set for the template's targets.
   ASSERT_EQ(g_templateUpdateQueue.size(), 2u);
   // Two imports and one linked node make two tasks. This one is freed by the unique_ptr, the
   // other is left to TearDown().
   std::unique_ptr<TemplateUpdateTask> task(g_templateUpdateQueue.get());
   EXPECT_EQ(task->targetId, node->getId());
   EXPECT_EQ(task->updateType, TEMPLATE_UPDATE_APPLY);

   // A file without name, flags, comments or data collection section.
   importXml("<template/>");
   // Missing elements are not all treated alike: the name falls back to a default, the comments
   // are cleared and the items are deleted, but the flags keep the 5 of the earlier file.
   EXPECT_STREQ(tmpl->getName(), L"Unnamed Object");
   EXPECT_EQ(ownerFlags(), 5);
   EXPECT_TRUE(tmpl->getComments().isEmpty());
   EXPECT_TRUE(itemSet().empty());
}

TEST_F(DCOwnerImportTest, ItemOfTheOtherKindUnderTheGuidIsKeptBesideTheNewOne)
{
   importXml(Guids(R"(<template><dataCollection><dctable id="1"><guid>@A</guid><name>t</name></dctable></dataCollection></template>)"));
   const std::string mixed = Guids(R"(<template><dataCollection>
      <dci id="1"><guid>@A</guid><name>a</name></dci>
      <dctable id="2"><guid>@A</guid><name>t</name></dctable>
   </dataCollection></template>)");
   // The table of the first import keeps its place, so it comes before the item although the file
   // lists the item first. Matching by GUID alone would pair the file's item with this table.
   std::vector<std::string> expected = {std::string("table ") + GUID_A, std::string("item ") + GUID_A};
   importXml(mixed);
   EXPECT_EQ(itemSet(), expected);
   std::vector<uint32_t> ids = itemIds();
   importXml(mixed);
   EXPECT_EQ(itemSet(), expected);
   // On repetition each kind finds its own match under the shared GUID, so no item is made anew.
   EXPECT_EQ(itemIds(), ids);
}

TEST_F(DCOwnerImportTest, JsonImportMergesTheSameWay)
{
   // The 7 among the items is not an object and is passed over, which leaves three entries. Items
   // come before tables, whatever their GUIDs.
   const std::string file = Guids(R"({"name":"From JSON","flags":3,"comments":"json","dataCollection":{
      "dcis":[{"guid":"@A","name":"a"}, 7, {"name":"no guid"}],
      "dcTables":[{"guid":"@B","name":"t"}]}})");
   addItem(L"not in the file");
   importJson(file);
   EXPECT_STREQ(tmpl->getName(), L"From JSON");
   EXPECT_EQ(ownerFlags(), 3);
   std::vector<std::string> set = itemSet();
   ASSERT_EQ(set.size(), 3u);
   EXPECT_EQ(set[0], std::string("item ") + GUID_A);
   EXPECT_EQ(set[2], std::string("table ") + GUID_B);
   std::vector<uint32_t> firstIds = itemIds();

   importJson(file);
   std::vector<uint32_t> secondIds = itemIds();
   ASSERT_EQ(secondIds.size(), 3u);
   EXPECT_EQ(secondIds[0], firstIds[0]);
   EXPECT_EQ(secondIds[1], firstIds[2]);

   // Flags that are no integer stay; absent comments clear them.
   importJson(R"({"flags":"9","dataCollection":[]})");
   EXPECT_STREQ(tmpl->getName(), L"Unnamed Object");
   EXPECT_EQ(ownerFlags(), 3);
   EXPECT_TRUE(tmpl->getComments().isEmpty());
   EXPECT_TRUE(itemSet().empty());
}

TEST_F(DCOwnerImportTest, ExportedItemSetImportsIntoAnotherTemplate)
{
   importXml(Guids(R"(<template><name>source</name><dataCollection>
      <dci id="1"><guid>@A</guid><name>Load</name><thresholds><threshold id="1"><value>90</value></threshold></thresholds></dci>
      <dctable id="2"><guid>@B</guid><name>Interfaces</name><columns><column id="1"><name>index</name><flags>256</flags></column></columns></dctable>
   </dataCollection></template>)"));
   json_t *records = json_array();
   tmpl->createExportRecord(records, nullptr);
   ASSERT_EQ(json_array_size(records), 1u);
   // json_array_get() only lends the record. It needs a reference of its own before the array is
   // released, or it would be freed together with the array.
   json_t *file = json_incref(json_array_get(records, 0));
   json_decref(records);
   std::vector<std::string> exported = itemSet();

   // The target starts without items, so the import makes all of them, with the GUIDs from the
   // record. From here itemSet() reads the target, which is why the source's set was stored first.
   tmpl = Insert(std::make_shared<Template>(L"target"));
   tmpl->updateFromImport(file, &context);
   json_decref(file);
   EXPECT_EQ(itemSet(), exported);
   std::shared_ptr<DCObject> table = tmpl->getDCObjectByName(L"Interfaces", 0);
   ASSERT_NE(table, nullptr);
   json_t *record = table->createExportRecord();
   // itemSet() compares only kind and GUID, so the table's column is checked separately.
   EXPECT_EQ(json_array_size(json_object_get(record, "columns")), 1u);
   json_decref(record);
}

TEST_F(DCOwnerImportTest, VersionAndExclusionGroupComeFromTheFileOrStayAsTheyWere)
{
   // The cases build on one another, because the version carries over: the second expects the 12
   // of the first, and the fourth the 13 of the third, since the text "14" is no integer.
   // Reordering them would change the expected values.
   struct Case
   {
      const char *what;
      bool json;
      std::string file;
      uint32_t version;
      const wchar_t *group;
   } cases[] = {
       {"XML with both", false, "<template><version>12</version><exclusionGroup>os</exclusionGroup></template>", 12, L"os"},
       {"XML without either", false, "<template></template>", 12, L""},
       {"JSON with both", true, R"({"version":13,"exclusionGroup":"db"})", 13, L"db"},
       {"JSON with other types", true, R"({"version":"14","exclusionGroup":7})", 13, L""},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      // Set again for each case, so that an empty result proves the import cleared it. Unlike the
      // version, the group does not survive a file that lacks it or gives a number.
      tmpl->setExclusionGroup(L"before");
      if (c.json)
         importJson(c.file);
      else
         importXml(c.file);
      EXPECT_EQ(tmpl->getVersion(), c.version);
      EXPECT_STREQ(tmpl->getExclusionGroup().cstr(), c.group);
      EXPECT_EQ(tmpl->getModified() & CHANGE_CLASS_DATA, CHANGE_CLASS_DATA);

      json_t *json = tmpl->toJson(0);
      EXPECT_EQ(json_integer_value(json_object_get(json, "version")), c.version);
      EXPECT_EQ(json_object_get_text(json, "exclusionGroup"), String(c.group));
      json_decref(json);
   }
}

TEST_F(DCOwnerImportTest, ExportRecordNamesTheTemplateAndTheGroupsAboveIt)
{
   auto os = Insert(std::make_shared<TemplateGroup>(L"operating systems"));
   auto unix = Insert(std::make_shared<TemplateGroup>(L"unix"));
   // The first argument is the parent: os stands above unix, and unix above the template. The
   // expected path runs from the outermost group down and leaves out the template itself.
   NetObj::linkObjects(os, unix);
   NetObj::linkObjects(unix, tmpl);
   tmpl->setExclusionGroup(L"os");
   addItem(L"Load");

   json_t *records = json_array();
   tmpl->createExportRecord(records, nullptr);
   ASSERT_EQ(json_array_size(records), 1u);
   // Borrowed from records, like the values read from it below, so the array is released only
   // after the last check.
   json_t *record = json_array_get(records, 0);
   char guid[64];
   EXPECT_EQ(json_integer_value(json_object_get(record, "id")), tmpl->getId());
   EXPECT_STREQ(json_string_value(json_object_get(record, "guid")), tmpl->getGuid().toStringA(guid));
   EXPECT_STREQ(json_string_value(json_object_get(record, "name")), "template");
   EXPECT_STREQ(json_string_value(json_object_get(record, "comments")), "");
   EXPECT_STREQ(json_string_value(json_object_get(record, "exclusionGroup")), "os");
   char *path = json_dumps(json_object_get(record, "path"), 0);
   // json_dumps() allocates this text, so it is released with free() and not through a reference
   // count.
   EXPECT_STREQ(path, R"(["operating systems", "unix"])");
   free(path);
   json_t *dataCollection = json_object_get(record, "dataCollection");
   EXPECT_EQ(json_array_size(json_object_get(dataCollection, "dcis")), 1u);
   EXPECT_EQ(json_array_size(json_object_get(dataCollection, "dcTables")), 0u);
   EXPECT_EQ(json_array_size(json_object_get(record, "agentPolicies")), 0u);
   json_decref(records);
}

// A template's own parts outside the database: exclusion groups, which
// conflict only for the same non-empty text, its message fields, which a
// client's modify request changes, and its binding filters in its JSON,
// its export record and its imports.
#include "lookup-tree.h"

#include <ovcore-classes-template.h>
#include <ovcore-events-import.h>
#include <ovcore-nodes-node.h>

#include <ovconfig.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

namespace
{
class TemplateTest : public testing::Test
{
 protected:
   void TearDown() override { ResetObjectStore(); }
};
} // namespace

TEST_F(TemplateTest, OnlyTheSameNonEmptyGroupConflicts)
{
   struct Case
   {
      const wchar_t *applied;
      const wchar_t *candidate;
      bool conflict;
   } cases[] = {
       {L"", L"", false},
       {L"A", L"a", false},
       {L"A", L"", false},
       {L"A", L"A", true},
   };
   auto node = Insert(std::make_shared<Node>(L"srv", Address(L"10.9.1.1"), 0));
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::PrintToString(std::wstring(c.applied) + L"/" + c.candidate));
      auto applied = Insert(std::make_shared<Template>(L"applied"));
      auto candidate = Insert(std::make_shared<Template>(L"candidate"));
      applied->setExclusionGroup(c.applied);
      candidate->setExclusionGroup(c.candidate);
      NetObj::linkObjects(applied, node);
      std::shared_ptr<Template> conflict = candidate->findExclusionGroupConflict(*node);
      EXPECT_EQ(conflict, c.conflict ? applied : nullptr);
      EXPECT_EQ(applied->findExclusionGroupConflict(*node), nullptr) << "a template does not conflict with itself";
      NetObj::unlinkObjects(applied, node);
   }
}

TEST_F(TemplateTest, MessageCarriesVersionPolicyCountAndGroupWhichAModifyChanges)
{
   auto tmpl = Insert(std::make_shared<Template>(L"web"));
   tmpl->applyDCIChanges(true);
   OVCPMessage request;
   request.setField(VID_EXCLUSION_GROUP, L"http");
   request.setField(VID_AUTOBIND_FLAGS, static_cast<uint32_t>(0x3));
   request.setField(VID_AUTOBIND_FILTER, L"return true;");
   EXPECT_EQ(tmpl->modifyFromMessage(request, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(tmpl->getAutoBindFlags(), 0x3u);

   OVCPMessage msg;
   tmpl->fillMessage(&msg, 0, true);
   EXPECT_EQ(msg.getFieldAsInt32(VID_VERSION), 1);
   ASSERT_TRUE(msg.isFieldExist(VID_POLICY_COUNT));
   EXPECT_EQ(msg.getFieldAsUInt32(VID_POLICY_COUNT), 0u);
   wchar_t group[64];
   EXPECT_STREQ(msg.getFieldAsString(VID_EXCLUSION_GROUP, group, 64), L"http");
   EXPECT_STREQ(tmpl->getExclusionGroup().cstr(), L"http");
   EXPECT_EQ(msg.getFieldAsUInt32(VID_AUTOBIND_FLAGS), 0x3u);
   wchar_t filter[64];
   EXPECT_STREQ(msg.getFieldAsString(VID_AUTOBIND_FILTER, filter, 64), L"return true;");
   EXPECT_STREQ(msg.getFieldAsString(VID_AUTOBIND_FILTER_2, filter, 64), L"");

   json_t *json = tmpl->toJson(0);
   json_t *filters = json_object_get(json, "autoBindFilters");
   ASSERT_EQ(json_array_size(filters), 2u);
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(filters, 0), "source")), "return true;");
   EXPECT_TRUE(json_is_true(json_object_get(json_array_get(filters, 0), "autoUnbind")));
   json_decref(json);
}

TEST_F(TemplateTest, FiltersTravelInTheExportRecordOnlyWhenThereAreAny)
{
   ImportContext context;
   auto exportRecord = [](const Template &t)
   {
      json_t *records = json_array();
      StringList problems;
      t.createExportRecord(records, &problems);
      json_t *record = json_incref(json_array_get(records, 0));
      json_decref(records);
      return record;
   };
   auto plain = Insert(std::make_shared<Template>(L"plain"));
   json_t *record = exportRecord(*plain);
   EXPECT_EQ(json_object_get(record, "autoBind"), nullptr);
   json_decref(record);

   auto source = Insert(std::make_shared<Template>(L"source"));
   source->setAutoBindFilter(1, L"return 2;");
   source->setAutoBindMode(1, true, true);
   record = exportRecord(*source);
   json_t *autoBind = json_object_get(record, "autoBind");
   ASSERT_TRUE(json_is_object(autoBind));
   EXPECT_EQ(json_object_get(autoBind, "filter"), nullptr) << "only the slots that hold a filter";
   EXPECT_STREQ(json_string_value(json_object_get(json_object_get(autoBind, "filter2"), "source")), "return 2;");

   auto copy = Insert(std::make_shared<Template>(L"copy"));
   copy->setAutoBindFilter(0, L"return 1;");
   copy->setAutoBindFlags(0x1);
   copy->updateFromImport(record, &context);
   json_decref(record);
   EXPECT_EQ(copy->getAutoBindFilterSource(0), nullptr) << "a slot the record leaves out is emptied";
   EXPECT_STREQ(copy->getAutoBindFilterSource(1)->cstr(), L"return 2;");
   EXPECT_EQ(copy->getAutoBindFlags(), 0xCu);

   // The bind bit of a filter without its own attribute is bit 0 of "flags".
   for (const wchar_t *flags : {L"1", L"0"})
   {
      SCOPED_TRACE(testing::PrintToString(std::wstring(flags)));
      ConfigEntry root(L"template", nullptr, L"import", 1);
      root.createEntry(L"flags")->addValue(flags);
      root.createEntry(L"filter")->addValue(L"return 3;");
      copy->updateFromImport(&root, &context, true);
      EXPECT_STREQ(copy->getAutoBindFilterSource(0)->cstr(), L"return 3;");
      EXPECT_EQ(copy->getAutoBindFlags(), (flags[0] == L'1') ? 0x1u : 0x0u);
   }
}

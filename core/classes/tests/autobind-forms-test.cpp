// The automatic binding settings as clients, the web API, exports and
// imports give and take them: JSON modification as a table of requests (a
// refused one changes nothing), the JSON form, the export record read back
// by the JSON import, the configuration import, the message fields and the
// library scripts the filters need.
#include <ovcore-classes-container.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>

#include <ovconfig.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>

#include <ovsl-library.h>
#include <ovstrset.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace
{
// Turns a filter's source into a plain UTF-8 string for comparison. A slot with no source gives
// "<null>", so that an emptied slot and an empty text stay distinguishable in the expectations.
std::string Source(const AutoBindTarget &binding, int index)
{
   std::unique_ptr<String> source = binding.getAutoBindFilterSource(index);
   if (source == nullptr)
      return "<null>";
   // getUTF8String() hands over a heap buffer, which is released with free() after its text has
   // been copied into the returned string.
   std::unique_ptr<char, decltype(&free)> utf8(source->getUTF8String(), &free);
   return utf8.get();
}

// Filter 0 "return 1;" binding and unbinding, filter 1 "return 2;" binding.
std::unique_ptr<Container> StartingContainer()
{
   // The flags hold two bits per filter: 0x1 bind and 0x2 unbind for filter 0, 0x4 bind and 0x8
   // unbind for filter 1. So 0x7 is 1 + 2 + 4, with only the unbinding of filter 1 off.
   auto container = std::make_unique<Container>(L"c");
   container->setAutoBindFilter(0, L"return 1;");
   container->setAutoBindFilter(1, L"return 2;");
   container->setAutoBindFlags(0x7);
   return container;
}

// Takes no reference: the caller still owns the JSON value. Sorted keys and compact form make the
// text independent of the order in which members were added, so it can be compared literally.
std::string Dump(json_t *json)
{
   char *text = json_dumps(json, JSON_COMPACT | JSON_SORT_KEYS);
   std::string result(text);
   free(text);
   return result;
}

// One modification request with the return code and the complete state expected afterwards. Each
// request is applied to a new StartingContainer(), so a refused one must show 0x7, "return 1;" and
// "return 2;" again.
struct JsonCase
{
   const char *request;
   uint32_t rcc;
   uint32_t flags;
   const char *source0;
   const char *source1;
};

// Elements are matched to filters by position, and members left out keep their values, so {} skips
// filter 0. A null source empties the slot but leaves its flags. An element past the second is
// ignored, even the bare 7, while a bare 3 in first place is refused. Flag examples: clearing
// autoUnbind of filter 0 and autoBind of filter 1 takes 0x2 and 0x4 from 0x7 and leaves 0x1;
// setting autoUnbind of filter 1 adds 0x8 and gives 0xF.
const JsonCase s_jsonCases[] = {
    {"[]", RCC_INVALID_ARGUMENT, 0x7, "return 1;", "return 2;"},
    {"{}", RCC_SUCCESS, 0x7, "return 1;", "return 2;"},
    {R"({"autoBindFilters": {"source": "x"}})", RCC_INVALID_ARGUMENT, 0x7, "return 1;", "return 2;"},
    // Nothing of a refused request is applied, not even its valid first element.
    {R"({"autoBindFilters": [{"source": "return 3;", "autoBind": false}, {"autoBind": "yes"}]})", RCC_INVALID_ARGUMENT, 0x7, "return 1;",
     "return 2;"},
    {R"({"autoBindFilters": [{"source": 5}]})", RCC_INVALID_ARGUMENT, 0x7, "return 1;", "return 2;"},
    {R"({"autoBindFilters": [3]})", RCC_INVALID_ARGUMENT, 0x7, "return 1;", "return 2;"},
    {R"({"autoBindFilters": [{"source": null}]})", RCC_SUCCESS, 0x7, "<null>", "return 2;"},
    {R"({"autoBindFilters": [{}, {"source": "return 4;"}, 7]})", RCC_SUCCESS, 0x7, "return 1;", "return 4;"},
    {R"({"autoBindFilters": [{"autoUnbind": false}, {"autoBind": false}]})", RCC_SUCCESS, 0x1, "return 1;", "return 2;"},
    {R"({"autoBindFilters": [{}, {"autoUnbind": true}]})", RCC_SUCCESS, 0xF, "return 1;", "return 2;"},
};
} // namespace

TEST(AutoBindForms, JsonModification)
{
   for (const JsonCase &c : s_jsonCases)
   {
      SCOPED_TRACE(c.request);
      std::unique_ptr<Container> container = StartingContainer();
      json_t *request = json_loads(c.request, 0, nullptr);
      ASSERT_NE(request, nullptr);
      // The qualified call tests the binding part alone, not whatever the container as a whole
      // does with a request.
      EXPECT_EQ(container->AutoBindTarget::modifyFromJSON(request), c.rcc);
      json_decref(request);
      EXPECT_EQ(container->getAutoBindFlags(), c.flags);
      EXPECT_EQ(Source(*container, 0), c.source0);
      EXPECT_EQ(Source(*container, 1), c.source1);
   }
   // A null pointer, unlike any parsed text in the table, is an absent document; it is refused
   // with the same code as a document that is no object.
   std::unique_ptr<Container> container = StartingContainer();
   EXPECT_EQ(container->AutoBindTarget::modifyFromJSON(nullptr), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
}

// Readers can rely on two array elements in filter order, even for an owner without filters, where
// each source is an explicit JSON null. The second half checks that 0x7 is split into the right
// pair of booleans per filter.
TEST(AutoBindForms, JsonFormAlwaysHasBothFilters)
{
   Container empty(L"empty");
   json_t *json = json_object();
   empty.AutoBindTarget::toJson(json);
   EXPECT_EQ(Dump(json), R"({"autoBindFilters":[{"autoBind":false,"autoUnbind":false,"source":null},)"
                         R"({"autoBind":false,"autoUnbind":false,"source":null}]})");
   json_decref(json);

   std::unique_ptr<Container> container = StartingContainer();
   json = json_object();
   container->AutoBindTarget::toJson(json);
   EXPECT_EQ(Dump(json), R"({"autoBindFilters":[{"autoBind":true,"autoUnbind":true,"source":"return 1;"},)"
                         R"({"autoBind":true,"autoUnbind":false,"source":"return 2;"}]})");
   json_decref(json);
}

// Round trip: the record of one container is wrapped as the "autoBind" member of an import
// document and read by another. The same document is then altered in place to try incomplete and
// older forms.
TEST(AutoBindForms, ExportRecordImportsIntoAnotherOwner)
{
   std::unique_ptr<Container> container = StartingContainer();
   json_t *record = container->createExportRecord();
   EXPECT_EQ(Dump(record), R"({"filter":{"autoBind":true,"autoUnbind":true,"source":"return 1;"},)"
                           R"("filter2":{"autoBind":true,"autoUnbind":false,"source":"return 2;"}})");

   Container copy(L"copy");
   // "O" adds a reference to the record instead of taking over the test's own. The record and the
   // document therefore share one object, and later edits of the record show up in the next import
   // of data.
   json_t *data = json_pack("{s:O}", "autoBind", record);
   copy.updateFromImport(data);
   EXPECT_EQ(copy.getAutoBindFlags(), 0x7u);
   EXPECT_EQ(Source(copy, 0), "return 1;");
   EXPECT_EQ(Source(copy, 1), "return 2;");

   // Without "filter2" the slot empties and its bits go; the texts and
   // numbers of older exports count as flags.
   json_object_del(record, "filter2");
   // Both members are replaced by other JSON types that must count as true: the text "TRUE" in
   // capitals and the number 2. Filter 0 thus keeps 0x1 + 0x2 = 0x3, and the missing "filter2"
   // takes 0x4 away.
   json_object_set_new(json_object_get(record, "filter"), "autoUnbind", json_string("TRUE"));
   json_object_set_new(json_object_get(record, "filter"), "autoBind", json_integer(2));
   copy.updateFromImport(data);
   EXPECT_EQ(copy.getAutoBindFlags(), 0x3u);
   EXPECT_EQ(Source(copy, 1), "<null>");

   // Any other "autoBind" changes nothing.
   json_object_set_new(data, "autoBind", json_string("no"));
   // Replacing the member drops only the document's reference to the record, which is why the
   // record is still released separately below. The flags must remain 0x3 from the import before.
   copy.updateFromImport(data);
   EXPECT_EQ(copy.getAutoBindFlags(), 0x3u);
   json_decref(data);
   json_decref(record);

   // Unlike the JSON form, which lists empty filters with null sources, the export record leaves
   // them out altogether.
   Container empty(L"empty");
   record = empty.createExportRecord();
   EXPECT_EQ(Dump(record), "{}");
   json_decref(record);
}

TEST(AutoBindForms, ConfigurationImport)
{
   // The entry has two values and only the autoUnbind attribute, and there is no entry for the
   // second filter. This covers the choice among values, the missing autoBind attribute and the
   // emptied slot in one import.
   ConfigEntry root(L"container", nullptr, L"import", 1);
   ConfigEntry *filter = root.createEntry(L"filter");
   filter->addValue(L"return 0;");
   filter->addValue(L"return 9;");
   filter->setAttribute(L"autoUnbind", L"true");

   std::unique_ptr<Container> container = StartingContainer();
   container->updateFromImport(root, true, true);
   EXPECT_EQ(Source(*container, 0), "return 9;") << "the last value";
   EXPECT_EQ(Source(*container, 1), "<null>") << "an absent entry empties the slot";
   EXPECT_EQ(container->getAutoBindFlags(), 0x3u);

   // The second argument stands in for the missing autoBind attribute. With true the result was
   // 0x1 + 0x2 = 0x3; with false only the explicit autoUnbind bit, 0x2, remains.
   container->updateFromImport(root, false, true);
   EXPECT_EQ(container->getAutoBindFlags(), 0x2u) << "the default of the bind bit";
}

// Sends the settings through a message into a second container, then applies a message with flags
// alone to show that each field is taken independently.
TEST(AutoBindForms, MessageFieldsCarryTheSettings)
{
   std::unique_ptr<Container> container = StartingContainer();
   OVCPMessage msg(0, 1);
   container->AutoBindTarget::fillMessage(&msg);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_AUTOBIND_FLAGS), 0x7u);

   Container copy(L"copy");
   copy.AutoBindTarget::modifyFromMessage(msg);
   EXPECT_EQ(copy.getAutoBindFlags(), 0x7u);
   EXPECT_EQ(Source(copy, 0), "return 1;");
   EXPECT_EQ(Source(copy, 1), "return 2;");

   OVCPMessage flagsOnly(0, 2);
   flagsOnly.setField(VID_AUTOBIND_FLAGS, static_cast<uint32_t>(0x1));
   // The flags go from 0x7 to 0x1 although the message has no filter fields; a missing field must
   // not be read as an empty filter.
   copy.AutoBindTarget::modifyFromMessage(flagsOnly);
   EXPECT_EQ(copy.getAutoBindFlags(), 0x1u);
   EXPECT_EQ(Source(copy, 1), "return 2;") << "absent fields leave their values";

   Container empty(L"empty");
   OVCPMessage emptyMsg(0, 3);
   empty.AutoBindTarget::fillMessage(&emptyMsg);
   // An empty slot is sent as an empty text, not left out, so that the receiver can tell "no
   // filter" from "not mentioned". The returned string belongs to the caller.
   std::unique_ptr<wchar_t, decltype(&free)> text(emptyMsg.getFieldAsString(VID_AUTOBIND_FILTER), &free);
   EXPECT_STREQ(text.get(), L"");
}

// Each call may touch only its own filter's two bits. Filter 1 on gives 0x4 + 0x8 = 0xC; unbinding
// alone for filter 0 adds 0x2 and gives 0xE. Index 2 is outside the two filters and changes
// nothing.
TEST(AutoBindForms, FilterModesKeepTheOtherFiltersBits)
{
   Container container(L"c");
   container.setAutoBindMode(1, true, true);
   EXPECT_EQ(container.getAutoBindFlags(), 0xCu);
   EXPECT_FALSE(container.isAutoUnbindEnabled(0));
   EXPECT_TRUE(container.isAutoUnbindEnabled(1));
   container.setAutoBindMode(0, false, true);
   EXPECT_EQ(container.getAutoBindFlags(), 0xEu);
   EXPECT_FALSE(container.isAutoUnbindEnabled(0)) << "unbinding needs the bind bit too";
   container.setAutoBindMode(2, true, true);
   EXPECT_EQ(container.getAutoBindFlags(), 0xEu);
}

// The names are gathered from the imports of both filters: filter 0 names Bind::Middle, which
// itself imports Bind::Leaf, and filter 1 names Bind::Leaf directly.
TEST(AutoBindForms, DependenciesNameTheLibraryScriptsOfBothFilters)
{
   OVSL_ServerEnv env;
   const wchar_t *const libraries[][2] = {{L"Bind::Leaf", L"function f() { return 1; }"},
                                          {L"Bind::Middle", L"import Bind::Leaf; function g() { return Bind::Leaf::f(); }"}};
   uint32_t id = 2000;
   for (const auto &library : libraries)
      GetServerScriptLibrary()->addScript(new OVSL_LibraryScript(id++, uuid::generate(), library[0], MemCopyStringW(library[1]), &env));

   Container container(L"c");
   container.setAutoBindFilter(0, L"import Bind::Middle; return Bind::Middle::g() == 1;");
   container.setAutoBindFilter(1, L"import Bind::Leaf; return true;");
   StringSet scripts;
   container.getAutoBindScriptDependencies(&scripts);
   // Copied into an ordered set, so the comparison does not depend on the order in which StringSet
   // yields the names.
   std::set<std::wstring> names;
   for (const wchar_t *name : scripts)
      names.insert(name);
   EXPECT_EQ(names, (std::set<std::wstring>{L"Bind::Middle", L"Bind::Leaf"}));

   Container empty(L"empty");
   StringSet none;
   empty.getAutoBindScriptDependencies(&none);
   EXPECT_EQ(none.size(), 0);
   // The script library is shared by the whole process, so the ids handed out above, 2000 and
   // 2001, are removed again before other tests see them.
   for (uint32_t i = 2000; i < id; i++)
      GetServerScriptLibrary()->deleteScript(i);
}

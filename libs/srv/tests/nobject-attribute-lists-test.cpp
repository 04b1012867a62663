// Listing custom attributes: JSON without hidden names and with structured values parsed,
// selection by regular expression, and script values by wide or UTF-8 name.
#include "test-object.h"

#include <ovsl.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <memory>
#include <string>

// Takes over the caller's reference and releases it, so a freshly made value can be passed
// straight in. Sorted keys and compact output make the text independent of insertion order, and
// JSON_ENCODE_ANY lets a bare string be written, not just an object or array.
static std::string JsonText(json_t *json)
{
   char *text = json_dumps(json, JSON_COMPACT | JSON_SORT_KEYS | JSON_ENCODE_ANY);
   std::string result(text);
   // json_dumps returns allocated text that the caller has to free; result already has its copy.
   free(text);
   json_decref(json);
   return result;
}

// Plain, structured, system and hidden system attributes on one object.
class AttributeListing : public testing::Test
{
 protected:
   TestObject object{1};

   void SetUp() override
   {
      // Only this attribute is set with StateChange::SET, and the filter test below expects it to
      // be the only inheritable one.
      object.setCustomAttribute(L"site", L"north", 0, StateChange::SET);
      object.setCustomAttribute(L"flag", L"true", 0, StateChange::IGNORE);
      object.setCustomAttribute(L"doc", L"{\"a\":[1,2]}", CAF_JSON, StateChange::IGNORE);
      object.setCustomAttribute(L"$owner", L"server", 0, StateChange::IGNORE);
      object.setCustomAttribute(L"$$timeZone", L"UTC", 0, StateChange::IGNORE);
   }
};

TEST_F(AttributeListing, JsonLeavesOutHiddenNamesAndParsesStructuredValues)
{
   // One leading dollar sign keeps a name in the listing, two hide it: $owner is there and
   // $$timeZone is not. The value of doc appears as an object and not as quoted text.
   EXPECT_EQ(JsonText(object.getCustomAttributesAsJson(nullptr, nullptr)),
             R"({"$owner":"server","doc":{"a":[1,2]},"flag":"true","site":"north"})");

   // The filter narrows the listing by looking at the attribute, here at its inheritable flag, and
   // leaves just site.
   auto onlyInheritable = [](const wchar_t *, const CustomAttribute *attr, void *) { return attr->isInheritable(); };
   EXPECT_EQ(JsonText(object.getCustomAttributesAsJson(onlyInheritable, nullptr)), R"({"site":"north"})");

   EXPECT_EQ(JsonText(object.record(L"doc")->toJson(L"doc")),
             R"({"flags":{"conflict":false,"inheritable":false,"json":true,"redefined":false},"name":"doc",)"
             R"("sourceObject":0,"value":{"a":[1,2]}})");
   // A value flagged as JSON that does not parse is given as plain text, and the json flag still
   // reads true. A null name becomes a JSON null.
   CustomAttribute notJson(L"{broken", 5, CAF_JSON | CAF_INHERITABLE);
   EXPECT_EQ(JsonText(notJson.toJson(nullptr)),
             R"({"flags":{"conflict":false,"inheritable":true,"json":true,"redefined":false},"name":null,)"
             R"("sourceObject":5,"value":"{broken"})");
   // An attribute without a value gives an empty string, not null.
   EXPECT_EQ(JsonText(CustomAttribute().valueToJson()), R"("")");
}

TEST_F(AttributeListing, RegularExpressionSelectsNames)
{
   struct
   {
      const wchar_t *expression;
      // The letter o is in doc, $owner and $$timeZone, which makes 3. An expression that does not
      // compile selects nothing, and a null one selects all 5. Hidden names are counted here,
      // unlike in the JSON listing.
      int count;
   } cases[] = {{L"^s", 1}, {L"o", 3}, {L"^\\$", 2}, {L"(", 0}, {nullptr, 5}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(testing::Message() << "expression " << (c.expression != nullptr ? c.expression : L"(null)"));
      // The map is dereferenced for each case, so even the broken expression has to return an
      // empty map and not null. The caller owns it.
      std::unique_ptr<StringMap> selected(object.getCustomAttributes(c.expression));
      EXPECT_EQ(selected->size(), c.count);
   }
   std::unique_ptr<StringMap> site(object.getCustomAttributes(L"^site$"));
   EXPECT_STREQ(site->get(L"site"), L"north");
}

// Adds a script machine to the same attributes. Values are created through vm, and the tests hand
// them back with releaseValue after their last use.
class ScriptValues : public AttributeListing
{
 protected:
   OVSL_VM vm;

   std::wstring text(OVSL_Value *value) { return value->getValueAsCString(); }
};

TEST_F(ScriptValues, SingleAttributeTakesItsScriptType)
{
   // A hidden name looks just like a missing one to a script: both give a null pointer, not a null
   // script value.
   EXPECT_EQ(object.getCustomAttributeForOVSL(&vm, L"$$timeZone"), nullptr);
   EXPECT_EQ(object.getCustomAttributeForOVSL(&vm, L"missing"), nullptr);

   OVSL_Value *flag = object.getCustomAttributeForOVSL(&vm, L"flag");
   EXPECT_TRUE(flag->isBoolean());
   vm.releaseValue(flag);

   OVSL_Value *doc = object.getCustomAttributeForOVSL(&vm, L"doc");
   // Stops the test if doc is not a map, since the next line uses it as one.
   ASSERT_TRUE(doc->isHashMap());
   EXPECT_TRUE(doc->getValueAsHashMap()->get(L"a")->isArray());
   vm.releaseValue(doc);

   // SetUp stores no attribute called computed, yet a script can read it: the object itself
   // supplies the value.
   OVSL_Value *computed = object.getCustomAttributeForOVSL(&vm, L"computed");
   EXPECT_EQ(text(computed), L"computed value");
   vm.releaseValue(computed);

   object.setCustomAttribute(L"flag", L"TRUE", 0, StateChange::IGNORE);
   OVSL_Value *upper = object.getCustomAttributeForOVSL(&vm, L"flag");
   EXPECT_TRUE(upper->isStringType()) << "only the exact texts are booleans";
   vm.releaseValue(upper);

   // "t" and "falsely" guard against matching only part of a word; both stay strings. "12" becomes
   // a 32-bit integer and "-1.5" a real.
   const struct
   {
      const wchar_t *text;
      int type;
   } texts[] = {{L"false", OVSL_VALUE_BOOLEAN}, {L"true", OVSL_VALUE_BOOLEAN}, {L"t", OVSL_VALUE_STRING}, {L"falsely", OVSL_VALUE_STRING},
                {L"12", OVSL_VALUE_INT32}, {L"-1.5", OVSL_VALUE_REAL}};
   for (const auto &t : texts)
   {
      object.setCustomAttribute(L"flag", t.text, 0, StateChange::IGNORE);
      OVSL_Value *value = object.getCustomAttributeForOVSL(&vm, L"flag");
      EXPECT_EQ(value->getDataType(), t.type) << t.text;
      // The conversion changes the type but not the text, so a script printing the value sees what
      // was stored.
      EXPECT_EQ(text(value), t.text);
      vm.releaseValue(value);
   }
}

// A script's name in UTF-8 reads what the same wide name reads.
TEST_F(ScriptValues, Utf8NamesReadWhatWideNamesRead)
{
   object.setCustomAttribute(L"gr\u00f6\u00dfe", L"12", 0, StateChange::IGNORE);
   // The last name holds two letters of two bytes each: c3 b6 is U+00F6 and c3 9f is U+00DF. The
   // literal is split before the final e because e is a hex digit and would otherwise become part
   // of the \x9f escape.
   const std::pair<const char *, const wchar_t *> names[] = {{"$$timeZone", L"$$timeZone"}, {"missing", L"missing"}, {"flag", L"flag"},
                                                             {"doc", L"doc"}, {"computed", L"computed"},
                                                             {"gr\xc3\xb6\xc3\x9f" "e", L"gr\u00f6\u00dfe"}};
   for (const auto &[utf8, wide] : names)
   {
      OVSL_Value *byUtf8 = object.getCustomAttributeForOVSL(&vm, utf8);
      OVSL_Value *byWide = object.getCustomAttributeForOVSL(&vm, wide);
      // Either both reads find something or neither does. It has to be an ASSERT, since after the
      // check on byWide both pointers are used.
      ASSERT_EQ(byUtf8 == nullptr, byWide == nullptr) << utf8;
      if (byWide == nullptr)
         continue;
      EXPECT_EQ(byUtf8->getDataType(), byWide->getDataType()) << utf8;
      EXPECT_EQ(text(byUtf8), text(byWide)) << utf8;
      vm.releaseValue(byUtf8);
      vm.releaseValue(byWide);
   }
}

TEST_F(ScriptValues, ListingIsAMapWithoutHiddenNames)
{
   OVSL_Value *all = object.getCustomAttributesForOVSL(&vm);
   ASSERT_TRUE(all->isHashMap());
   OVSL_HashMap *map = all->getValueAsHashMap();
   // The four are site, flag, doc and $owner. The computed value is not part of the listing,
   // though it can be read by name.
   EXPECT_EQ(map->size(), 4);
   EXPECT_FALSE(map->contains(L"$$timeZone"));
   EXPECT_TRUE(map->get(L"flag")->isStringType()) << "no boolean conversion in the listing";
   EXPECT_TRUE(map->get(L"doc")->isHashMap());
   EXPECT_EQ(text(map->get(L"$owner")), L"server");
   // Comes last because map and the values taken from it belong to all.
   vm.releaseValue(all);
}

// The storage drivers' custom-attribute rules on an item's template, owner
// and related object, and their cache renewed when an attribute changes,
// directly or through inheritance; the numeric value check.
#include "pdsd-test-support.h"

#include <ovcore-classes-container.h>
#include <ovpdsd-attribute-rules.h>
#include <ovpdsd-value-check.h>
#include <ovtext.h>

namespace
{
// Checks how attributes on a template, an owner node and a related node combine into the rules for
// one item, and how numeric texts are validated. The fixture links one item to all three objects;
// tests set attributes on them, collect the rules through an AttributeRuleCache and compare them
// as flat strings built by Tags and Columns. The cache tests keep one cache across changes, while
// the table test makes a new one for each row. The value check test needs no objects.
struct Attribute
{
   const wchar_t *name;
   const wchar_t *value;
};

// Joins the tags in the order they are visited, so one string comparison covers names, values,
// order and repeats: "site=A;site=B;" shows that a repeated name is kept.
std::string Tags(const ItemAttributeRules &rules)
{
   std::string text;
   rules.forEachTag([&text](const AttributeTag &tag) { text += tag.name + "=" + tag.value + ";"; });
   return text;
}

// Names must be the column list the cache was built with, because a rule's column number indexes
// it. A column without a rule keeps its empty string and still appears, as in "rack=7;site=;".
std::string Columns(const ItemAttributeRules &rules, const std::vector<std::wstring> &names)
{
   std::vector<std::string> values(names.size());
   rules.forEachColumn([&values](const AttributeColumnValue &column) { values[column.column] = column.value; });
   std::string text;
   for (size_t i = 0; i < names.size(); i++)
      text += Utf8(names[i].c_str()) + "=" + values[i] + ";";
   return text;
}

// Adds a driver-specific ignore name and two columns, rack at index 0 and site at index 1, so that
// the tests can exercise every kind of rule with one set of options.
AttributeRuleOptions ClickHouseLikeOptions()
{
   AttributeRuleOptions options;
   options.ignoreName = L"ch:ignore";
   options.columnRule = true;
   options.columnNames = {L"rack", L"site"};
   return options;
}

// Gives each test one item with a template, an owner and a related object, the three places rules
// are collected from.
class AttributeRulesTest : public StorageDriverTest
{
 protected:
   void SetUp() override
   {
      // Must come first: it creates the owner, which addItem uses when no node is passed.
      StorageDriverTest::SetUp();
      templateObject = Insert(std::make_shared<TestTemplate>(L"Linux servers"));
      related = Insert(std::make_shared<Node>(L"switch-7", Address(L"10.7.0.2"), 0));
      item = addItem(500, L"CPU.Usage", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32);
      item->setTemplateId(templateObject->getId(), 77);
      item->setRelatedObject(related->getId());
   }

   // Adds to what the object already has and removes nothing, so a test that reuses an object has
   // to delete the attributes itself.
   static void set(NetObj &object, const std::vector<Attribute> &attributes)
   {
      for (const Attribute &a : attributes)
         object.setCustomAttribute(a.name, SharedString(a.value), 0, StateChange::IGNORE);
   }

   std::shared_ptr<TestTemplate> templateObject;
   std::shared_ptr<Node> related;
   // Borrowed: the owner node keeps the item, so the pointer is valid only while that node lives.
   DCItem *item = nullptr;
};
} // namespace

TEST_F(AttributeRulesTest, IgnoreTagAndColumnAttributesOnTemplateOwnerAndRelatedObject)
{
   // One row sets attributes on the three objects and names the expected result. The object name
   // counts only for rows that are ignored, tags and columns only for rows that are not; the
   // fields that do not count are left empty.
   struct Case
   {
      const char *what;
      std::vector<Attribute> onTemplate, onOwner, onRelated;
      // False leaves the template's attributes out even though the item still refers to the
      // template; the same pds:ignore then gives NONE instead of TEMPLATE.
      bool useTemplate;
      IgnoredBy ignoredBy;
      const char *ignoringObject;
      const char *tags;
      const char *columns;
   } cases[] = {
       {"nothing set", {}, {}, {}, true, IgnoredBy::NONE, "", "", "rack=;site=;"},
       {"pds:ignore on the owner, empty value", {}, {{L"pds:ignore", L""}}, {}, true, IgnoredBy::OWNER, "Web Server 1", "", ""},
       {"the driver's own name in capitals", {}, {{L"CH:IGNORE", L"0"}}, {}, true, IgnoredBy::OWNER, "Web Server 1", "", ""},
       {"another driver's name", {}, {{L"ignore_influxdb", L"1"}}, {}, true, IgnoredBy::NONE, "", "", "rack=;site=;"},
       {"template ignore with template attributes", {{L"pds:ignore", L"1"}}, {}, {}, true, IgnoredBy::TEMPLATE, "Linux servers", "", ""},
       {"template ignore without them", {{L"pds:ignore", L"1"}}, {}, {}, false, IgnoredBy::NONE, "", "", "rack=;site=;"},
       {"related object ignore", {}, {{L"tag:a", L"1"}}, {{L"Pds:Ignore", L""}}, true, IgnoredBy::RELATED, "switch-7", "", ""},
       {"tags in object order, names kept twice",
        {{L"tag:tier", L"gold"}},
        {{L"tag:site", L"A"}},
        {{L"TAG_site", L"B"}},
        true,
        IgnoredBy::NONE,
        "",
        "tier=gold;site=A;site=B;",
        "rack=;site=;"},
       {"empty tag value and other names ignored",
        {},
        {{L"tag:site", L""}, {L"location", L"x"}, {L"tagless", L"y"}},
        {},
        true,
        IgnoredBy::NONE,
        "",
        "",
        "rack=;site=;"},
       {"a later object's column replaces an earlier one",
        {{L"column:rack", L"3"}},
        {{L"column:RACK", L"5"}, {L"column:site", L"hall"}, {L"column:unknown", L"9"}},
        {{L"column:rack", L"7"}},
        true,
        IgnoredBy::NONE,
        "",
        "",
        "rack=7;site=hall;"},
       {"an empty column value stores nothing", {}, {{L"column:rack", L""}}, {}, true, IgnoredBy::NONE, "", "", "rack=;site=;"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      // A new cache for each row keeps rules evaluated for the previous row out of this one.
      AttributeRuleCache cache(ClickHouseLikeOptions());
      set(*templateObject, c.onTemplate);
      set(*owner, c.onOwner);
      set(*related, c.onRelated);
      ItemAttributeRules rules = CollectItemRules(cache, *item, *owner, c.useTemplate);
      EXPECT_EQ(rules.ignoredBy, c.ignoredBy);
      // An ignored item is checked by the name of the object that caused it; otherwise the rules
      // must hand back the related object itself.
      if (c.ignoredBy != IgnoredBy::NONE)
         EXPECT_EQ(Utf8(rules.ignoringObjectName.cstr()), c.ignoringObject);
      else
         EXPECT_EQ(rules.relatedObject, related);
      if (c.ignoredBy == IgnoredBy::NONE)
      {
         EXPECT_EQ(Tags(rules), c.tags);
         EXPECT_EQ(Columns(rules, cache.options().columnNames), c.columns);
      }
      // The objects outlive a row, so each attribute name is deleted from all three. A pds:ignore
      // left on the owner by the second row would let the third pass without its CH:IGNORE being
      // recognised.
      for (const std::vector<Attribute> *list : {&c.onTemplate, &c.onOwner, &c.onRelated})
         for (const Attribute &a : *list)
            for (NetObj *object :
                 {static_cast<NetObj *>(templateObject.get()), static_cast<NetObj *>(owner.get()), static_cast<NetObj *>(related.get())})
               object->deleteCustomAttribute(a.name);
   }
}

// An instance's template reference holds its owner's id and the prototype's item id. Resolution
// therefore takes two steps: item 601 leads to prototype 600 on the same node, and that leads to
// the template.
TEST_F(AttributeRulesTest, InstanceOfAPrototypeTakesThePrototypesTemplate)
{
   DCItem *prototype = addItem(600, L"FileSystem.Used({instance})", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT64);
   prototype->setTemplateId(templateObject->getId(), 88);
   DCItem *instance = addItem(601, L"FileSystem.Used(/var)", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT64);
   instance->setTemplateId(owner->getId(), 600);
   EXPECT_EQ(ResolveItemTemplateId(*instance, *owner), templateObject->getId());
   // No item 999 exists on the owner, so the chain breaks and the result is 0, meaning no
   // template.
   instance->setTemplateId(owner->getId(), 999);
   EXPECT_EQ(ResolveItemTemplateId(*instance, *owner), 0u);

   templateObject->setCustomAttribute(L"tag:from", SharedString(L"template"), 0, StateChange::IGNORE);
   // Restores the link to the prototype that the previous check broke; without it the template's
   // tag could not reach the instance.
   instance->setTemplateId(owner->getId(), 600);
   AttributeRuleCache cache(ClickHouseLikeOptions());
   EXPECT_EQ(Tags(CollectItemRules(cache, *instance, *owner, true)), "from=template;");
}

// Works on a single cache throughout, and no call tells it about a change: it has to notice each
// one by itself. The steps build on each other, so their order matters.
TEST_F(AttributeRulesTest, CachedRulesAreRenewedWhenAnAttributeChanges)
{
   AttributeRuleCache cache(ClickHouseLikeOptions());
   owner->setCustomAttribute(L"tag:site", SharedString(L"A"), 0, StateChange::IGNORE);
   EXPECT_EQ(Tags(CollectItemRules(cache, *item, *owner, false)), "site=A;");
   // Read after the first collection, which had to evaluate the objects; the hundred repeats below
   // must then leave the count as it is.
   uint64_t evaluations = cache.evaluations();
   for (int i = 0; i < 100; i++)
      CollectItemRules(cache, *item, *owner, false);
   EXPECT_EQ(cache.evaluations(), evaluations) << "unchanged objects are not read again";

   owner->setCustomAttribute(L"tag:site", SharedString(L"B"), 0, StateChange::IGNORE);
   EXPECT_EQ(Tags(CollectItemRules(cache, *item, *owner, false)), "site=B;");
   owner->setCustomAttribute(L"pds:ignore", SharedString(L""), 0, StateChange::IGNORE);
   EXPECT_EQ(CollectItemRules(cache, *item, *owner, false).ignoredBy, IgnoredBy::OWNER);
   // Deleting has to renew the rules just as setting does, or the item would stay ignored.
   owner->deleteCustomAttribute(L"pds:ignore");
   EXPECT_EQ(CollectItemRules(cache, *item, *owner, false).ignoredBy, IgnoredBy::NONE);

   // An attribute the owner inherits from a container changes with it.
   auto container = Insert(std::make_shared<Container>(L"Building 4"));
   // The link is made in both directions before the attribute is set, so the value has to travel
   // from the container to an owner it already has.
   container->addChildReference(owner);
   owner->addParentReference(container);
   container->setCustomAttribute(L"tag:building", SharedString(L"4"), 0, StateChange::SET);
   EXPECT_EQ(Tags(CollectItemRules(cache, *item, *owner, false)), "site=B;building=4;");
   // The rules with building 4 are cached by now. Only the container is touched, yet the owner's
   // rules must change to 5.
   container->setCustomAttribute(L"tag:building", SharedString(L"5"), 0, StateChange::SET);
   EXPECT_EQ(Tags(CollectItemRules(cache, *item, *owner, false)), "site=B;building=5;");
}

// Pairs texts with the outcome and the replacement expected for each kind; the same text can pass
// as unsigned and be out of range as signed, as 18446744073709551615 does.
TEST(ValueCheck, NumbersOfEachKindWithTheirCorrections)
{
   struct Case
   {
      const wchar_t *value;
      NumberKind kind;
      ValueCheckOutcome outcome;
      // Empty for a text that passes. Otherwise it is the number the conversion arrived at:
      // "12abc" gives 12, and "1e999" gives inf.
      const wchar_t *corrected;
   } cases[] = {
       {L"42", NumberKind::SIGNED_INTEGER, ValueCheckOutcome::PASSED, L""},
       {L"0x1F", NumberKind::SIGNED_INTEGER, ValueCheckOutcome::PASSED, L""},
       {L"12abc", NumberKind::SIGNED_INTEGER, ValueCheckOutcome::PARSE_ERROR, L"12"},
       {L"99999999999999999999", NumberKind::SIGNED_INTEGER, ValueCheckOutcome::OUT_OF_RANGE, L"9223372036854775807"},
       {L"18446744073709551615", NumberKind::UNSIGNED_INTEGER, ValueCheckOutcome::PASSED, L""},
       {L"18446744073709551615", NumberKind::SIGNED_INTEGER, ValueCheckOutcome::OUT_OF_RANGE, L"9223372036854775807"},
       {L"3.7", NumberKind::REAL, ValueCheckOutcome::PASSED, L""},
       {L"abc", NumberKind::REAL, ValueCheckOutcome::PARSE_ERROR, L"0.000000"},
       {L"1 0\nforged,host=x value=9", NumberKind::SIGNED_INTEGER, ValueCheckOutcome::PARSE_ERROR, L"1"},
       {L"1e999", NumberKind::REAL, ValueCheckOutcome::OUT_OF_RANGE, L"inf"},
   };
   for (const Case &c : cases)
   {
      ValueCheck check = CheckNumericValue(c.value, c.kind);
      EXPECT_EQ(check.outcome, c.outcome) << Utf8(c.value);
      EXPECT_EQ(check.corrected, c.corrected) << Utf8(c.value);
   }
   // An unsigned type is checked as signed unless the third flag enables unsigned numbers; for a
   // type that is not an integer that flag has no effect.
   EXPECT_EQ(ValueNumberKind(true, true, false), NumberKind::SIGNED_INTEGER);
   EXPECT_EQ(ValueNumberKind(true, true, true), NumberKind::UNSIGNED_INTEGER);
   EXPECT_EQ(ValueNumberKind(false, false, true), NumberKind::REAL);
}

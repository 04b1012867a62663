// The JSON form of an object: every common member in order then the poll states, the defaults of an
// untouched object, which custom attributes appear, and the time zone's source.
#include "json-text.h"
#include "netobj-test-object.h"

#include <ovcore-objects-pollable.h>
#include <ovcore-objects-module-data.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Turns objects into JSON and compares the result, member by member, with expected JSON text. One
// test fills nearly every common member, one leaves the object untouched to see the defaults, and
// the last two vary the request flags and the links between objects. They all read through Member,
// which renders a value as text, and hold the tree in a Document, which releases it at the end of
// its scope; anything taken from the tree must be copied before that.
class InventoryData : public ModuleData
{
 public:
   // Gives {"slots":4} as a new reference, which passes to the caller.
   json_t *toJson() const override { return json_pack("{s:i}", "slots", 4); }
};

// An object with every member of its common part away from the default,
// and a polling part.
class FilledObject : public TestObject, public Pollable
{
 public:
   // Pollable is told of the status poll only, which is why pollStates must have a single entry.
   FilledObject() : TestObject(31, L"core-sw", OBJECT_CONTAINER, uuid::parse(L"0f3c2a51-7d1e-4b6a-9c8d-1e2f3a4b5c6d")), Pollable(this, POLL_TYPE_STATUS)
   {
   }

   // Moves the common members off their defaults, so that a member mixed up with another or left
   // out shows in the output. The values are paired with the table in the first test: change both
   // together.
   void fill()
   {
      m_alias = SharedString(L"Core switch");
      // The source and the expanded text are set separately, so no macro is expanded here and the
      // two members can be told apart.
      m_commentsSource = SharedString(L"Room %n");
      m_comments = SharedString(L"Room core-sw");
      // Too large for 32 bits, so a cut to that width on the way to JSON would change the number.
      m_maintenanceEventId = 9000000001ull;
      m_maintenanceInitiator = 7;
      m_maintenanceScheduled = true;
      m_mapImage = uuid::parse(L"11111111-2222-4333-8444-555555555555");
      m_geoLocation = GeoLocation(GL_MANUAL, 48.5, 2.25, 10, 1600000000);
      m_postalAddress = PostalAddress(L"FR", L"IDF", L"Paris", L"", L"1 Rue \u00C9cole", L"75001");
      m_drillDownObjectId = 44;
      m_creationTime = 1600000000;
      m_categoryId = 3;
      m_aiHint = SharedString(L"uplink");
      // Expected back as statusPropAlg 3 and statusShift -1, with the translation still at
      // [1,2,3,4].
      setStatusPropagation(PROPAGATE_RELATIVE, -1, 0, 0, 0);
      addDashboard(501);
      addURL("http://wiki/", "wiki");
      setUserAccess(7, 3);
      IntegerArray<uint32_t> trusted;
      trusted.add(12);
      setTrustedObjects(trusted);
      auto users = new StructArray<ResponsibleUser>();
      users->add(ResponsibleUser{5, L"owner"});
      setResponsibleUsers(users, nullptr);
      setCustomAttribute(L"site", SharedString(L"north"), 0, StateChange::IGNORE);
      setModuleData(L"inventory", new InventoryData());
      // Assigned last, so that no setter above can replace it: the timestamp member is checked
      // against exactly this second, 2023-11-14T22:13:20Z.
      m_lastModified = 1700000000;
   }
};

// A key that is missing gives "(absent)", while a JSON null is a value and gives "null"; the tests
// rely on the difference. The value is borrowed from the document and is not released here.
std::string Member(const json_t *json, const char *key)
{
   const json_t *value = json_object_get(json, key);
   return (value != nullptr) ? JsonText(value) : "(absent)";
}

// Takes over the reference that toJson returns and drops it on leaving the scope, also when a
// failed ASSERT ends the test early.
struct Document
{
   explicit Document(json_t *json) : json(json) {}
   ~Document() { json_decref(json); }
   json_t *json;
};

struct Expected
{
   const char *key;
   // JSON text, not the bare value: a string carries its quotes, so "31" stands for a number and
   // "\"31\"" would be a string.
   std::string text;
};

TEST(NetObjJson, AFilledObjectGivesEveryMemberInOrderThenItsPollStates)
{
   auto parent = std::make_shared<TestObject>(30, L"parent");
   auto object = std::make_shared<FilledObject>();
   auto child = std::make_shared<TestObject>(32, L"child");
   // The parent and child lists hold ids, so these two links must come out as [30] and [32].
   NetObj::linkObjects(parent, object);
   NetObj::linkObjects(object, child);
   object->fill();

   Document document(object->toJson(0));
   // The complete list in output order: a member that is added, dropped or moved in toJson has to
   // be changed here as well.
   const std::vector<std::string> keys = {
       "id", "guid", "class", "timestamp", "name", "alias", "commentsSource", "comments", "status", "statusText",
       "statusCalcAlg", "statusPropAlg", "fixedStatus", "statusShift", "statusTranslation", "statusSingleThreshold",
       "statusThresholds", "maintenanceEventId", "maintenanceInitiator", "isMaintenanceScheduled", "mapImage", "geoLocation",
       "postalAddress", "drilldownObjectId", "dashboards", "urls", "accessList", "inheritAccessRights", "trustedObjects",
       "creationTime", "categoryId", "aiHint", "timeZone", "timeZoneRule", "timeZoneSource", "customAttributes", "children",
       "parents", "responsibleUsers", "moduleData", "pollStates"};
   EXPECT_EQ(JsonKeys(document.json), keys);

   // Covers a part of the keys, in any order. The capital E with an acute accent is expected as
   // its UTF-8 bytes C3 89, and the literal is split after them because the hex escape would
   // otherwise take in the c of "cole".
   const Expected values[] = {
       {"id", "31"},
       {"guid", "\"0f3c2a51-7d1e-4b6a-9c8d-1e2f3a4b5c6d\""},
       {"class", "\"Container\""},
       {"timestamp", "\"2023-11-14T22:13:20Z\""},
       {"name", "\"core-sw\""},
       {"alias", "\"Core switch\""},
       {"commentsSource", "\"Room %n\""},
       {"comments", "\"Room core-sw\""},
       {"status", "5"},
       {"statusText", "\"Unknown\""},
       {"statusPropAlg", "3"},
       {"statusShift", "-1"},
       {"statusTranslation", "[1,2,3,4]"},
       {"statusThresholds", "[80,60,40,20]"},
       {"maintenanceEventId", "9000000001"},
       {"maintenanceInitiator", "7"},
       {"isMaintenanceScheduled", "true"},
       {"mapImage", "\"11111111-2222-4333-8444-555555555555\""},
       {"geoLocation", "{\"type\":1,\"latitude\":48.5,\"longitude\":2.25,\"accuracy\":10,\"timestamp\":1600000000}"},
       {"postalAddress", "{\"country\":\"FR\",\"region\":\"IDF\",\"city\":\"Paris\",\"district\":\"\","
                         "\"streetAddress\":\"1 Rue \xC3\x89" "cole\",\"postcode\":\"75001\"}"},
       {"drilldownObjectId", "44"},
       {"dashboards", "[501]"},
       {"urls", "[{\"id\":1,\"url\":\"http://wiki/\",\"description\":\"wiki\"}]"},
       {"accessList", "[{\"userId\":7,\"access\":3}]"},
       {"inheritAccessRights", "true"},
       {"trustedObjects", "[12]"},
       {"creationTime", "\"2020-09-13T12:26:40Z\""},
       {"categoryId", "3"},
       {"aiHint", "\"uplink\""},
       {"customAttributes",
        "[{\"name\":\"site\",\"value\":\"north\",\"flags\":{\"inheritable\":false,\"redefined\":false,\"conflict\":false,\"json\":false},"
        "\"sourceObject\":0}]"},
       {"children", "[32]"},
       {"parents", "[30]"},
       {"responsibleUsers", "[{\"userId\":5,\"tag\":\"owner\"}]"},
       {"moduleData", "{\"inventory\":{\"slots\":4}}"},
   };
   for (const Expected &e : values)
      EXPECT_EQ(Member(document.json, e.key), e.text) << e.key;
   EXPECT_EQ(json_array_size(json_object_get(document.json, "pollStates")), 1u) << "only the status poll";
}

TEST(NetObjJson, AnObjectLeftAloneHasNullTimesNoZoneEmptyListsAndNoModuleData)
{
   auto object = std::make_shared<TestObject>(40, L"plain");
   Document document(object->toJson(0));
   // Unset members take different forms: null for times and the time zone, an empty string for
   // texts, [] for lists. Module data and poll states are left out altogether when the object has
   // none.
   const Expected values[] = {
       {"timestamp", "null"},     {"creationTime", "null"},     {"alias", "\"\""},          {"comments", "\"\""},
       {"aiHint", "\"\""},        {"timeZone", "null"},         {"timeZoneRule", "null"},   {"timeZoneSource", "0"},
       {"trustedObjects", "[]"},  {"responsibleUsers", "[]"},   {"dashboards", "[]"},       {"urls", "[]"},
       {"customAttributes", "[]"}, {"moduleData", "(absent)"},  {"pollStates", "(absent)"},
   };
   for (const Expected &e : values)
      EXPECT_EQ(Member(document.json, e.key), e.text) << e.key;
}

// Gives the names in the order of the JSON array. They are copied into strings, since the document
// that owns the texts is released on return.
std::vector<std::string> AttributeNames(NetObj &object, uint32_t flags)
{
   Document document(object.toJson(flags));
   std::vector<std::string> names;
   size_t index;
   json_t *attribute;
   json_array_foreach(json_object_get(document.json, "customAttributes"), index, attribute)
      names.push_back(json_string_value(json_object_get(attribute, "name")));
   return names;
}

TEST(NetObjJson, SystemAttributesOnlyOnRequestAndDoubleDollarNamesNever)
{
   auto object = std::make_shared<TestObject>(41, L"attributes");
   // One name of each kind: plain, one dollar, two dollars, and a lone dollar, which counts as a
   // system attribute. All get the same value, which is one the time zone attribute can use.
   for (const wchar_t *attributeName : {L"site", L"$lastBackup", L"$$timeZone", L"$"})
      object->setCustomAttribute(attributeName, SharedString(L"Etc/UTC|UTC0"), 0, StateChange::SET);

   struct Case
   {
      uint32_t flags;
      std::vector<std::string> names;
   };
   // Only bit 0x02 asks for system attributes: 0xFFFFFFFD sets every other bit and gives the same
   // list as 0. The name with two dollars is missing from all three.
   const Case cases[] = {{0, {"site"}}, {0x02, {"site", "$lastBackup", "$"}}, {0xFFFFFFFD, {"site"}}};
   for (const Case &c : cases)
      EXPECT_EQ(AttributeNames(*object, c.flags), c.names) << c.flags;

   Document document(object->toJson(0x02));
   // The hidden $$timeZone attribute still shows through these members: its value "Etc/UTC|UTC0"
   // is split at the bar into name and rule.
   EXPECT_EQ(Member(document.json, "timeZone"), "\"Etc/UTC\"");
   EXPECT_EQ(Member(document.json, "timeZoneRule"), "\"UTC0\"");
}

TEST(NetObjJson, TheTimeZoneNamesTheObjectItComesFrom)
{
   auto container = std::make_shared<TestObject>(50, L"site", OBJECT_CONTAINER);
   auto node = std::make_shared<TestObject>(51, L"node", OBJECT_NODE);
   NetObj::linkObjects(container, node);
   // With no rule given, the rule belonging to the zone name is filled in, as the expected texts
   // below show.
   ASSERT_EQ(container->setTimeZone(L"Europe/Berlin", nullptr), static_cast<uint32_t>(RCC_SUCCESS));

   struct Case
   {
      std::shared_ptr<TestObject> object;
      std::string timeZone, rule, source;
   };
   // The source is 0 for an object with a time zone of its own and otherwise the id of the object
   // it is inherited from, here container 50.
   std::vector<Case> cases = {{container, "\"Europe/Berlin\"", "\"CET-1CEST,M3.5.0,M10.5.0/3\"", "0"},
                              {node, "\"Europe/Berlin\"", "\"CET-1CEST,M3.5.0,M10.5.0/3\"", "50"}};
   for (const Case &c : cases)
   {
      Document document(c.object->toJson(0));
      EXPECT_EQ(Member(document.json, "timeZone"), c.timeZone) << c.object->getName();
      EXPECT_EQ(Member(document.json, "timeZoneRule"), c.rule) << c.object->getName();
      EXPECT_EQ(Member(document.json, "timeZoneSource"), c.source) << c.object->getName();
   }

   // A zone set on the node itself takes precedence over the container's, and the source returns
   // to 0.
   ASSERT_EQ(node->setTimeZone(L"Asia/Tokyo", nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   Document own(node->toJson(0));
   EXPECT_EQ(Member(own.json, "timeZone"), "\"Asia/Tokyo\"");
   EXPECT_EQ(Member(own.json, "timeZoneRule"), "\"JST-9\"");
   EXPECT_EQ(Member(own.json, "timeZoneSource"), "0");
}
} // namespace

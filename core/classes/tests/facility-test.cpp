// Facilities and cooling zones: their settings as creation requests give
// them, through client messages (texts of old protocol versions as
// UTF-16), JSON and a restart of the object store, the invalid values a
// change refuses without changing anything, and the row a load needs. Runs
// on SQLite and on the PostgreSQL test server.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-classes-coolingzone.h>
#include <ovcore-classes-facility.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <memory>
#include <string>

namespace
{
// Builds facilities and cooling zones from JSON text or messages, then reads the settings back
// through getters, toJson, a serialised message or a reloaded store. The small helpers hold and
// release the jansson references, so a test deals in plain text and result codes. Many tests are
// tables of cases; where a table changes one object row after row, a row's expectation includes
// what the accepted rows before it left. Creation and change are tested apart because they treat
// bad values differently: creation falls back to a default, a JSON change is refused.
json_t *Parse(const char *text)
{
   json_error_t error;
   json_t *json = json_loads(text, 0, &error);
   EXPECT_NE(json, nullptr) << text;
   return json;
}

// The object is only built here. Tests that need it in the store, with an id to save or find it
// by, hand the result to Insert. The request is released once the constructor has read it.
template <typename T> std::shared_ptr<T> FromJson(const char *text)
{
   json_t *request = Parse(text);
   auto object = std::make_shared<T>(L"site", request);
   json_decref(request);
   return object;
}

// The change document is released whatever the outcome, so the caller has just the result code to
// look at. The null argument means that the change is made without a client session.
uint32_t ModifyFromJson(NetObj &object, const char *text)
{
   json_t *change = Parse(text);
   uint32_t rcc = object.modifyFromJSON(change, nullptr);
   json_decref(change);
   return rcc;
}

// The message as a client of the protocol version receives it.
std::unique_ptr<OVCPMessage> Shown(NetObj &object, int version)
{
   OVCPMessage shown(version);
   object.fillMessage(&shown, 0, true);
   // Going through the serialised form and back lets a test see the field types that the version
   // puts on the wire, which the message built above need not show. The size in the raw header is
   // in network byte order, hence ntohl.
   OVCP_MESSAGE *raw = shown.serialize();
   std::unique_ptr<OVCPMessage> received(OVCPMessage::deserialize(raw, ntohl(raw->size), version));
   MemFree(raw);
   return received;
}

std::string Member(json_t *json, const char *object, const char *member)
{
   // Both lookups return borrowed references, so there is nothing to release but the dumped text.
   // A missing object or member gives null all the way through and ends as "(absent)".
   json_t *value = json_object_get(json_object_get(json, object), member);
   // JSON_ENCODE_ANY is needed because the value is a bare number, string or boolean, not an
   // object or array. Strings keep their JSON quotes: a provider p-1 is returned as "p-1" with the
   // quotes included, while a lag of 3 is returned as 3.
   char *text = json_dumps(value, JSON_ENCODE_ANY);
   std::string result = (text != nullptr) ? text : "(absent)";
   free(text);
   return result;
}

// The tables cleared here are all those that the tests below can write to, the node and its
// container membership in the restart test included. A test that saves another kind of object has
// to add its tables to the list.
class FacilityTest : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override
   {
      ResetObjectStore();
      ClearTables({L"object_properties", L"acl", L"nodes", L"dc_targets", L"object_containers", L"container_members", L"auto_bind_target",
                   L"facilities", L"cooling_zones"});
   }
};
} // namespace

TEST_F(FacilityTest, CreationRequestsGiveTheSettingsOrTheirDefaults)
{
   struct Case
   {
      const char *request;
      int32_t lag;
      const wchar_t *provider;
   };
   // Creation converts what it can and otherwise takes the default. The text "7" gives 7, "0x10"
   // is read as hexadecimal and gives 16, and true gives 1, while -3 and an array give the default
   // of 5. A provider given as the number 12 is not turned into text but leaves the provider
   // empty.
   const Case cases[] = {
       {"{}", 5, L""},
       {"{\"settlementLag\":-3}", 5, L""},
       {"{\"settlementLag\":\"7\",\"providerId\":\"p-1\"}", 7, L"p-1"},
       {"{\"settlementLag\":\"0x10\"}", 16, L""},
       {"{\"settlementLag\":true,\"providerId\":12}", 1, L""},
       {"{\"settlementLag\":[1]}", 5, L""},
   };
   for (const Case &c : cases)
   {
      auto facility = FromJson<Facility>(c.request);
      EXPECT_EQ(facility->getSettlementLag(), c.lag) << c.request;
      EXPECT_STREQ(facility->getProviderId(), c.provider) << c.request;
   }

   OVCPMessage negative;
   // The message constructor follows the same rule for the lag: -1 becomes 5. The provider of 70
   // characters is cut to the maximum length, not rejected.
   negative.setField(VID_SETTLEMENT_LAG, static_cast<int32_t>(-1));
   negative.setField(VID_PROVIDER_ID, std::wstring(70, L'x').c_str());
   Facility fromMessage(L"site", negative);
   EXPECT_EQ(fromMessage.getSettlementLag(), 5);
   EXPECT_EQ(fromMessage.getProviderId().length(), static_cast<size_t>(FACILITY_PROVIDER_ID_MAX_LENGTH));

   struct ZoneCase
   {
      const char *request;
      CoolingZoneType type;
      int32_t capacity;
   };
   // The type can be a name in any case or a numeric code: "zone" gives COOLING_ZONE_ZONE and 0
   // gives COOLING_ZONE_PLANT. The unknown code 7 and a missing type both give COOLING_ZONE_OTHER.
   // A capacity that is no number, such as "many", becomes 0.
   const ZoneCase zoneCases[] = {
       {"{}", COOLING_ZONE_OTHER, 0},
       {"{\"zoneType\":\"zone\",\"ratedCapacity\":\"250\"}", COOLING_ZONE_ZONE, 250},
       {"{\"zoneType\":0,\"ratedCapacity\":true}", COOLING_ZONE_PLANT, 1},
       {"{\"zoneType\":7,\"ratedCapacity\":\"many\"}", COOLING_ZONE_OTHER, 0},
   };
   for (const ZoneCase &c : zoneCases)
   {
      auto zone = FromJson<CoolingZone>(c.request);
      EXPECT_EQ(zone->getZoneType(), c.type) << c.request;
      EXPECT_EQ(zone->getRatedCapacity(), c.capacity) << c.request;
   }
   // One code above the known range and one below it, since a check of the upper bound alone would
   // let -1 through.
   for (int16_t code : {7, -1})
   {
      OVCPMessage request;
      request.setField(VID_COOLING_ZONE_TYPE, code);
      EXPECT_EQ(CoolingZone(L"cool", request).getZoneType(), COOLING_ZONE_OTHER) << code;
   }
}

TEST_F(FacilityTest, TypeNamesAreTheThreeNamesInAnyCase)
{
   EXPECT_STREQ(CoolingZoneTypeName(COOLING_ZONE_PLANT), "PLANT");
   EXPECT_STREQ(CoolingZoneTypeName(static_cast<CoolingZoneType>(9)), "OTHER");
   // Starts as PLANT so that OTHER after the next call proves that the function wrote it. The two
   // refused names that follow must then leave OTHER in place.
   CoolingZoneType type = COOLING_ZONE_PLANT;
   EXPECT_TRUE(CoolingZoneTypeFromName("oThEr", &type));
   EXPECT_EQ(type, COOLING_ZONE_OTHER);
   EXPECT_FALSE(CoolingZoneTypeFromName("ZONES", &type));
   EXPECT_FALSE(CoolingZoneTypeFromName(nullptr, &type));
   EXPECT_EQ(type, COOLING_ZONE_OTHER) << "a refused name leaves the output";
}

TEST_F(FacilityTest, MessagesCarryTheSettingsInBothTextForms)
{
   // A provider outside the basic plane needs a surrogate pair in UTF-16.
   const wchar_t *provider = L"grid\U0001F50C-7";
   OVCPMessage request;
   request.setField(VID_SETTLEMENT_LAG, static_cast<int32_t>(9));
   request.setField(VID_PROVIDER_ID, provider);
   auto facility = Insert(std::make_shared<Facility>(L"site", request));
   auto zone = Insert(FromJson<CoolingZone>("{\"zoneType\":\"PLANT\",\"ratedCapacity\":40}"));
   // Version 4 carries text as OVCP_DT_STRING and version 5 as OVCP_DT_UTF8_STRING. The provider
   // read back must be the same in both, which for version 4 means that the surrogate pair was
   // joined again.
   for (int version : {4, 5})
   {
      std::unique_ptr<OVCPMessage> shown = Shown(*facility, version);
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->getFieldType(VID_PROVIDER_ID), (version < 5) ? OVCP_DT_STRING : OVCP_DT_UTF8_STRING) << version;
      wchar_t text[64];
      EXPECT_STREQ(shown->getFieldAsString(VID_PROVIDER_ID, text, 64), provider) << version;
      EXPECT_EQ(shown->getFieldAsInt32(VID_SETTLEMENT_LAG), 9);
      EXPECT_TRUE(shown->isFieldExist(VID_AUTOBIND_FLAGS)) << "the container's fields come first";
      shown = Shown(*zone, version);
      EXPECT_EQ(shown->getFieldAsInt16(VID_COOLING_ZONE_TYPE), COOLING_ZONE_PLANT);
      EXPECT_EQ(shown->getFieldAsInt32(VID_RATED_CAPACITY), 40);
   }

   // A client's change: applied, or refused whole.
   OVCPMessage change;
   // Zero and the empty string are valid values, not signs of an absent field: the lag goes from 9
   // to 0 and the provider is cleared.
   change.setField(VID_SETTLEMENT_LAG, static_cast<int32_t>(0));
   change.setField(VID_PROVIDER_ID, L"");
   ASSERT_EQ(facility->modifyFromMessage(change, nullptr), RCC_SUCCESS);
   EXPECT_EQ(facility->getSettlementLag(), 0);
   EXPECT_STREQ(facility->getProviderId(), L"");
   OVCPMessage refused;
   // The lag of -2 is the one invalid value here. The provider, the name and the auto-bind flags
   // would each be accepted alone, so they show that the lag is checked before anything is
   // applied, the settings of the base classes included.
   refused.setField(VID_SETTLEMENT_LAG, static_cast<int32_t>(-2));
   refused.setField(VID_PROVIDER_ID, L"after");
   refused.setField(VID_OBJECT_NAME, L"renamed");
   refused.setField(VID_AUTOBIND_FLAGS, static_cast<uint32_t>(1));
   EXPECT_EQ(facility->modifyFromMessage(refused, nullptr), RCC_INVALID_ARGUMENT);
   EXPECT_EQ(facility->getSettlementLag(), 0);
   EXPECT_STREQ(facility->getProviderId(), L"");
   EXPECT_STREQ(facility->getName(), L"site");
   EXPECT_EQ(facility->getAutoBindFlags(), 0u);

   OVCPMessage zoneChange;
   // A zone's message is never refused for these values: the unknown type 5 becomes
   // COOLING_ZONE_OTHER and the negative capacity is stored. The same kind of values in a JSON
   // change are refused, as the next test shows.
   zoneChange.setField(VID_COOLING_ZONE_TYPE, static_cast<int16_t>(5));
   zoneChange.setField(VID_RATED_CAPACITY, static_cast<int32_t>(-8));
   ASSERT_EQ(zone->modifyFromMessage(zoneChange, nullptr), RCC_SUCCESS);
   EXPECT_EQ(zone->getZoneType(), COOLING_ZONE_OTHER);
   EXPECT_EQ(zone->getRatedCapacity(), -8) << "a message's capacity is taken as it stands";
}

TEST_F(FacilityTest, JsonShowsTheSettingsAndAChangeWithAnInvalidValueChangesNothing)
{
   auto facility = Insert(FromJson<Facility>("{\"settlementLag\":3,\"providerId\":\"p-1\"}"));
   json_t *json = facility->toJson(0);
   EXPECT_EQ(Member(json, "facility", "settlementLag"), "3");
   EXPECT_EQ(Member(json, "facility", "providerId"), "\"p-1\"");
   // The engineEnabled member follows the provider: it is true while one is set, and the table
   // below sees it turn false when the provider is cleared.
   EXPECT_EQ(Member(json, "facility", "engineEnabled"), "true");
   EXPECT_NE(json_object_get(json, "autoBindFilters"), nullptr);
   json_decref(json);

   struct Case
   {
      const char *change;
      uint32_t rcc;
      const char *lag;
      const char *provider;
      const char *engine;
   };
   // The rows run in order on one facility. The first sets the lag to 7, so the second, which only
   // clears the provider with null, still expects 7. The third sets "p-2" and 0, and the refused
   // rows after it must all show those two values. Unlike creation, a change does not convert: the
   // text "7", the number 5 as provider and the fraction 1.5 are refused.
   const Case cases[] = {
       {"{\"facility\":{\"settlementLag\":7}}", RCC_SUCCESS, "7", "\"p-1\"", "true"},
       {"{\"facility\":{\"providerId\":null}}", RCC_SUCCESS, "7", "\"\"", "false"},
       {"{\"facility\":{\"providerId\":\"p-2\",\"settlementLag\":0}}", RCC_SUCCESS, "0", "\"p-2\"", "true"},
       {"{\"facility\":{\"settlementLag\":\"7\"}}", RCC_INVALID_ARGUMENT, "0", "\"p-2\"", "true"},
       {"{\"facility\":{\"providerId\":\"p-3\",\"settlementLag\":-1}}", RCC_INVALID_ARGUMENT, "0", "\"p-2\"", "true"},
       {"{\"facility\":{\"providerId\":5}}", RCC_INVALID_ARGUMENT, "0", "\"p-2\"", "true"},
       {"{\"facility\":[],\"name\":\"renamed\"}", RCC_INVALID_ARGUMENT, "0", "\"p-2\"", "true"},
       {"{\"facility\":{\"settlementLag\":1.5}}", RCC_INVALID_ARGUMENT, "0", "\"p-2\"", "true"},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(ModifyFromJson(*facility, c.change), c.rcc) << c.change;
      json = facility->toJson(0);
      EXPECT_EQ(Member(json, "facility", "settlementLag"), c.lag) << c.change;
      EXPECT_EQ(Member(json, "facility", "providerId"), c.provider) << c.change;
      EXPECT_EQ(Member(json, "facility", "engineEnabled"), c.engine) << c.change;
      json_decref(json);
   }
   // One refused row also carried a new name beside its malformed facility member, so the name
   // must still be the one given at creation.
   EXPECT_STREQ(facility->getName(), L"site");

   auto zone = Insert(FromJson<CoolingZone>("{\"zoneType\":1,\"ratedCapacity\":10}"));
   struct ZoneCase
   {
      const char *change;
      uint32_t rcc;
      const char *type;
      const char *capacity;
   };
   // These rows also build on each other: the second sets only the type, so the capacity of 20
   // from the first stays. Names are accepted in any case and shown in capitals. Code 2 is the
   // last valid one; 3 is refused here, although creation would turn it into OTHER. A capacity of
   // -5 is refused too, while a message may set one.
   const ZoneCase zoneCases[] = {
       {"{\"coolingZone\":{\"zoneType\":\"plant\",\"ratedCapacity\":20}}", RCC_SUCCESS, "\"PLANT\"", "20"},
       {"{\"coolingZone\":{\"zoneType\":2}}", RCC_SUCCESS, "\"OTHER\"", "20"},
       {"{\"coolingZone\":{\"zoneType\":\"ZONE\",\"ratedCapacity\":-5}}", RCC_INVALID_ARGUMENT, "\"OTHER\"", "20"},
       {"{\"coolingZone\":{\"zoneType\":3}}", RCC_INVALID_ARGUMENT, "\"OTHER\"", "20"},
       {"{\"coolingZone\":{\"zoneType\":\"cold\"}}", RCC_INVALID_ARGUMENT, "\"OTHER\"", "20"},
       {"{\"coolingZone\":{\"ratedCapacity\":\"30\"}}", RCC_INVALID_ARGUMENT, "\"OTHER\"", "20"},
       {"{\"coolingZone\":7}", RCC_INVALID_ARGUMENT, "\"OTHER\"", "20"},
   };
   for (const ZoneCase &c : zoneCases)
   {
      EXPECT_EQ(ModifyFromJson(*zone, c.change), c.rcc) << c.change;
      json = zone->toJson(0);
      EXPECT_EQ(Member(json, "coolingZone", "zoneType"), c.type) << c.change;
      EXPECT_EQ(Member(json, "coolingZone", "ratedCapacity"), c.capacity) << c.change;
      json_decref(json);
   }
}

TEST_F(FacilityTest, SettingsMembersAndFiltersComeBackAfterARestart)
{
   ASSERT_TRUE(RestartObjectStore());
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   auto node = Insert(std::make_shared<Node>(L"srv-1", Address(L"10.9.0.1"), 0));
   auto facility = Insert(FromJson<Facility>("{\"settlementLag\":12,\"providerId\":\"\u00e9lan-3\"}"));
   auto zone = Insert(FromJson<CoolingZone>("{\"zoneType\":\"ZONE\",\"ratedCapacity\":350}"));
   NetObj::linkObjects(facility, zone);
   NetObj::linkObjects(zone, node);
   // Only the first filter is set, with its first mode switch on and the second off. This is what
   // the flags value of 1 checked after the restart stands for.
   zone->setAutoBindFilter(0, L"return true;");
   zone->setAutoBindMode(0, true, false);
   // The ids are kept because the references to the facility and the zone are dropped before the
   // restart. What is looked up afterwards must be the objects that were loaded.
   uint32_t facilityId = facility->getId(), zoneId = zone->getId();
   SaveEverything();
   facility.reset();
   zone.reset();

   ASSERT_TRUE(RestartObjectStore());
   auto loadedFacility = std::dynamic_pointer_cast<Facility>(FindObjectById(facilityId, OBJECT_FACILITY));
   auto loadedZone = std::dynamic_pointer_cast<CoolingZone>(FindObjectById(zoneId, OBJECT_COOLINGZONE));
   ASSERT_NE(loadedFacility, nullptr);
   ASSERT_NE(loadedZone, nullptr);
   // The loaded objects must be in the index of their own class as well as in the general lookup,
   // and both must lead to the same object.
   EXPECT_EQ(g_idxFacilityById.get(facilityId), loadedFacility);
   EXPECT_EQ(g_idxCoolingZoneById.get(zoneId), loadedZone);
   EXPECT_EQ(loadedFacility->getSettlementLag(), 12);
   EXPECT_STREQ(loadedFacility->getProviderId(), L"\u00e9lan-3");
   EXPECT_EQ(loadedZone->getZoneType(), COOLING_ZONE_ZONE);
   EXPECT_EQ(loadedZone->getRatedCapacity(), 350);
   EXPECT_TRUE(loadedFacility->isDirectChild(zoneId));
   EXPECT_TRUE(loadedZone->isDirectChild(node->getId()));
   EXPECT_EQ(loadedZone->getAutoBindFlags(), 1u);
   EXPECT_EQ(loadedFacility->getModified(), 0u) << "loading marks nothing modified";

   // The links are removed before the objects are deleted. The rows go only with the save that
   // follows, and the zone's row in auto_bind_target has to go along with the one in its class
   // table.
   NetObj::unlinkObjects(loadedFacility, loadedZone);
   NetObj::unlinkObjects(loadedZone, node);
   loadedFacility->deleteObject(nullptr);
   loadedZone->deleteObject(nullptr);
   SaveEverything();
   EXPECT_EQ(CountRows(L"facilities", L"id", facilityId), 0);
   EXPECT_EQ(CountRows(L"cooling_zones", L"id", zoneId), 0);
   EXPECT_EQ(CountRows(L"auto_bind_target", L"object_id", zoneId), 0);
}

TEST_F(FacilityTest, ObjectsWithoutTheirRowDoNotLoad)
{
   struct Case
   {
      std::shared_ptr<NetObj> stored;
      std::shared_ptr<NetObj> reloaded;
      const wchar_t *table;
   };
   // Each case pairs the object that is saved with an empty one of the same class that tries to
   // load the saved one's rows.
   const Case cases[] = {
       {Insert(std::make_shared<Facility>(L"site")), std::make_shared<Facility>(), L"facilities"},
       {Insert(std::make_shared<CoolingZone>(L"cool")), std::make_shared<CoolingZone>(), L"cooling_zones"},
   };
   for (const Case &c : cases)
   {
      ASSERT_TRUE(SaveInTransaction(*c.stored));
      StatementCache cache;
      PooledConnection hdb;
      // Only the class's own row is removed after the complete save, so the load fails for want of
      // that row and not because the object is unknown to the database.
      ExecuteSQL((std::wstring(L"DELETE FROM ") + c.table + L" WHERE id=" + std::to_wstring(c.stored->getId())).c_str());
      EXPECT_FALSE(c.reloaded->loadFromDatabase(hdb, c.stored->getId(), cache.slots)) << c.table;
   }
}

// Modify requests in JSON form: every member of the common part, the
// number forms of the status settings, and refused documents that leave
// the object as it was.
#include "netobj-test-messages.h"
#include "netobj-test-object.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <memory>
#include <string>

namespace
{
class JsonObject : public TestObject
{
 public:
   using TestObject::TestObject;
   void clearModified() { m_modified = 0; }
   void placeIn(const wchar_t *city)
   {
      m_geoLocation = GeoLocation(GL_MANUAL, 1, 2);
      m_postalAddress = PostalAddress(nullptr, nullptr, city, nullptr, nullptr, nullptr);
   }
};

uint32_t Modify(NetObj &object, const char *document)
{
   json_error_t error;
   json_t *data = json_loads(document, JSON_DECODE_ANY, &error);
   EXPECT_NE(data, nullptr) << document;
   uint32_t rcc = object.modifyFromJSON(data, nullptr);
   json_decref(data);
   return rcc;
}

TEST(ModifyFromJSON, EveryCommonMemberIsApplied)
{
   auto object = std::make_shared<JsonObject>(1, L"old");
   object->setCustomAttribute(L"site", SharedString(L"HQ"), 0, StateChange::CLEAR);
   EXPECT_EQ(Modify(*object, R"({"name": "core\trouter", "alias": "\u00e9dge", "nameOnMap": null,
                              "comments": "at %{site}", "category": 4, "drilldownObjectId": null,
                              "mapImage": "6f2d8a3e-4b1c-4e2a-9d3f-0a1b2c3d4e5f",
                              "location": {"postalAddress": {"country": "Latvia", "city": null, "postcode": "LV-1050-0123456789-0123456789-0123456789"}},
                              "statusCalculation": {"calcAlg": "2", "propAlg": true, "fixedStatus": 3, "shift": "-1",
                                                    "singleThreshold": 60, "thresholds": [90, "0x50", "010", false]}})"),
             static_cast<uint32_t>(RCC_SUCCESS));

   EXPECT_EQ(object->getModified(), CHANGE_ALL);
   EXPECT_STREQ(object->getName(), L"core router");
   EXPECT_STREQ(object->getAlias().cstr(), L"\u00e9dge");
   EXPECT_STREQ(object->getCommentsSource().cstr(), L"at %{site}");
   EXPECT_STREQ(object->getComments().cstr(), L"at HQ");
   EXPECT_EQ(object->getCategoryId(), 4u);
   std::unique_ptr<OVCPMessage> msg = FilledMessage(*object, true);
   EXPECT_EQ(StringField(*msg, VID_NAME_ON_MAP), L"");
   EXPECT_EQ(msg->getFieldAsUInt32(VID_DRILL_DOWN_OBJECT_ID), 0u);
   EXPECT_EQ(msg->getFieldAsGUID(VID_MAP_IMAGE), uuid::parse(L"6f2d8a3e-4b1c-4e2a-9d3f-0a1b2c3d4e5f"));
   EXPECT_EQ(StringField(*msg, VID_COUNTRY), L"Latvia");
   EXPECT_EQ(StringField(*msg, VID_CITY), L"");
   EXPECT_EQ(StringField(*msg, VID_POSTCODE), L"LV-1050-0123456789-0123456789-0");
   EXPECT_EQ(msg->getFieldAsInt16(VID_STATUS_CALCULATION_ALG), 2);
   EXPECT_EQ(msg->getFieldAsInt16(VID_STATUS_PROPAGATION_ALG), 1);
   EXPECT_EQ(msg->getFieldAsInt16(VID_FIXED_STATUS), 3);
   EXPECT_EQ(msg->getFieldAsInt16(VID_STATUS_SHIFT), -1);
   EXPECT_EQ(msg->getFieldAsInt16(VID_STATUS_SINGLE_THRESHOLD), 60);
   EXPECT_EQ(msg->getFieldAsInt16(VID_STATUS_THRESHOLD_1), 90);
   EXPECT_EQ(msg->getFieldAsInt16(VID_STATUS_THRESHOLD_2), 0x50);
   EXPECT_EQ(msg->getFieldAsInt16(VID_STATUS_THRESHOLD_3), 8);
   EXPECT_EQ(msg->getFieldAsInt16(VID_STATUS_THRESHOLD_4), 0);
}

TEST(ModifyFromJSON, TranslationTakesNumbersInAnyFormAndKeepsWhatIsNoNumber)
{
   auto object = std::make_shared<JsonObject>(1, L"object");
   EXPECT_EQ(Modify(*object, R"({"statusCalculation": {"translation": ["1", "0x2", "3", "4"]}})"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(Modify(*object, R"({"statusCalculation": {"translation": [null, 2.5, {}, 0]}})"), static_cast<uint32_t>(RCC_SUCCESS));
   std::unique_ptr<OVCPMessage> msg = FilledMessage(*object, true);
   EXPECT_EQ(msg->getFieldAsInt16(VID_STATUS_TRANSLATION_1), 1);
   EXPECT_EQ(msg->getFieldAsInt16(VID_STATUS_TRANSLATION_2), 2);
   EXPECT_EQ(msg->getFieldAsInt16(VID_STATUS_TRANSLATION_3), 3);
   EXPECT_EQ(msg->getFieldAsInt16(VID_STATUS_TRANSLATION_4), 0);
}

TEST(ModifyFromJSON, NullLocationOrPartsClearThem)
{
   for (const char *document : {R"({"location": null})", R"({"location": {"geoLocation": null, "postalAddress": null}})"})
   {
      auto object = std::make_shared<JsonObject>(1, L"object");
      object->placeIn(L"Riga");
      EXPECT_EQ(Modify(*object, document), static_cast<uint32_t>(RCC_SUCCESS)) << document;
      std::unique_ptr<OVCPMessage> msg = FilledMessage(*object, true);
      EXPECT_EQ(StringField(*msg, VID_CITY), L"") << document;
      EXPECT_EQ(msg->getFieldAsInt16(VID_GEOLOCATION_TYPE), GL_UNSET) << document;
   }
}

TEST(ModifyFromJSON, TimeZoneTakesTheGivenOrTheResolvedRule)
{
   auto object = std::make_shared<JsonObject>(1, L"object");
   EXPECT_EQ(Modify(*object, R"({"timeZone": "Europe/Riga", "timeZoneRule": null})"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_STREQ(object->getCustomAttribute(L"$$timeZone").cstr(), L"Europe/Riga|EET-2EEST,M3.5.0/3,M10.5.0/4");
   EXPECT_EQ(Modify(*object, R"({"timeZone": "Office", "timeZoneRule": "<+03>-3"})"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_STREQ(object->getCustomAttribute(L"$$timeZone").cstr(), L"Office|<+03>-3");
}

TEST(ModifyFromJSON, NullOrEmptyTimeZoneRemovesIt)
{
   for (const char *document : {R"({"timeZone": null})", R"({"timeZone": "", "timeZoneRule": "UTC0"})"})
   {
      auto object = std::make_shared<JsonObject>(1, L"object");
      object->setCustomAttribute(L"$$timeZone", SharedString(L"UTC|UTC0"), 0, StateChange::SET);
      EXPECT_EQ(Modify(*object, document), static_cast<uint32_t>(RCC_SUCCESS)) << document;
      EXPECT_TRUE(object->getTimeZone().isNull()) << document;
   }
}

// Whatever member is wrong, and wherever it stands, nothing of the document
// is applied and the object is not marked.
TEST(ModifyFromJSON, RefusedDocumentLeavesTheObjectAsItWas)
{
   struct Case
   {
      const char *document;
      uint32_t rcc;
   };
   const Case cases[] = {
       {R"({"name": "new", "alias": 5})", RCC_INVALID_ARGUMENT},
       {R"({"alias": "new", "name": null})", RCC_INVALID_ARGUMENT},
       {R"({"name": "new", "nameOnMap": []})", RCC_INVALID_ARGUMENT},
       {R"({"name": "new", "comments": 1})", RCC_INVALID_ARGUMENT},
       {R"({"name": "new", "category": "4"})", RCC_INVALID_ARGUMENT},
       {R"({"name": "new", "drilldownObjectId": 1.5})", RCC_INVALID_ARGUMENT},
       {R"({"name": "new", "mapImage": "not a guid"})", RCC_INVALID_ARGUMENT},
       {R"({"name": "new", "location": "Riga"})", RCC_INVALID_ARGUMENT},
       {R"({"name": "new", "location": {"geoLocation": 1}})", RCC_INVALID_ARGUMENT},
       {R"({"name": "new", "location": {"postalAddress": {"city": 1}}})", RCC_INVALID_ARGUMENT},
       {R"({"name": "new", "statusCalculation": null})", RCC_INVALID_ARGUMENT},
       {R"({"name": "new", "statusCalculation": {"translation": [1, 2, 3]}})", RCC_INVALID_ARGUMENT},
       {R"({"name": "new", "statusCalculation": {"thresholds": {}}})", RCC_INVALID_ARGUMENT},
       {R"({"name": "new", "timeZone": 3})", RCC_INVALID_ARGUMENT},
       {R"({"name": "new", "timeZoneRule": false})", RCC_INVALID_ARGUMENT},
       {R"({"name": "new", "timeZone": "Nowhere/Atlantis"})", RCC_INVALID_TIME_ZONE},
       {R"({"name": "new", "timeZone": "../../etc/passwd"})", RCC_INVALID_TIME_ZONE},
       {R"({"name": "new", "timeZone": "UTC", "timeZoneRule": "UTC0,M13.1.0"})", RCC_INVALID_TIME_ZONE},
       {R"(["name", "new"])", RCC_INVALID_ARGUMENT},
       {R"(null)", RCC_INVALID_ARGUMENT},
   };
   for (const Case &c : cases)
   {
      auto object = std::make_shared<JsonObject>(1, L"object");
      object->setComments(L"old");
      object->clearModified();
      EXPECT_EQ(Modify(*object, c.document), c.rcc) << c.document;
      EXPECT_STREQ(object->getName(), L"object") << c.document;
      EXPECT_TRUE(object->getAlias().isEmpty()) << c.document;
      EXPECT_STREQ(object->getComments().cstr(), L"old") << c.document;
      EXPECT_EQ(object->getModified(), 0u) << c.document;
   }
}
} // namespace

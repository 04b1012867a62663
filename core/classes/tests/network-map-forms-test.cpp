// A network map in the object message and as JSON: the fields a client reads,
// a client's change by message (settings only without an element count, the
// whole content with it) and by JSON (checked whole, so a bad member anywhere
// changes nothing), radius and seed rules of both forms, flags by name, and
// the places that object elements taken off by a client leave behind, and the
// auto-bind settings in both forms.
#include <ovcore-classes-networkmap.h>
#include <ovcore-topology-map-objects.h>
#include <ovcore-topology-networkmap-fields.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Element i of a message starts at ELEMENT_BASE + i * MAP_ELEMENT_MESSAGE_FIELDS, and each of its
// fields sits at a fixed offset from there, so the object of the second element is at ELEMENT_BASE
// + MAP_ELEMENT_MESSAGE_FIELDS + 10.
constexpr uint32_t ELEMENT_BASE = MAP_ELEMENT_MESSAGE_BASE;
constexpr uint32_t LINK_BASE = MAP_LINK_MESSAGE_BASE;

// A custom map held only by the returned pointer, with an empty seed list and the settings its
// constructor gives, so a test can compare against those defaults, such as a background zoom of 1.
std::shared_ptr<NetworkMap> NewMap()
{
   auto map = std::make_shared<NetworkMap>(MAP_TYPE_CUSTOM, IntegerArray<uint32_t>());
   map->setName(L"map");
   return map;
}

// Two object elements joined by a link, the first placed by the server.
std::shared_ptr<NetworkMap> MapWithLinkedObjects()
{
   // The elements are added before the connection because the connection names objects (9101,
   // 9102), while the link in the map names elements; the first test checks that the one was
   // turned into the other.
   auto map = NewMap();
   map->addObjectElement(9101);
   map->addObjectElement(9102);
   // The array owns what is added to it, so the connection made with new below is freed with the
   // array and must not be deleted here.
   ObjectArray<ObjLink> connections(1, 1, Ownership::True);
   auto *connection = new ObjLink;
   connection->object1 = 9101;
   connection->interface1 = 9201;
   connection->object2 = 9102;
   connection->interface2 = 9202;
   connections.add(connection);
   map->autoConnectNodes(connections);
   return map;
}

// An object element as a client sends it.
void AddObjectElement(OVCPMessage *msg, uint32_t index, uint32_t elementId, uint32_t objectId, int32_t x, int32_t y)
{
   // Offset 0 holds the element identifier, 1 the type, 2 and 3 the position and 10 the object
   // identifier. Nothing is written at offsets 4 to 9, so the element arrives without flags, which
   // the test on kept server flags depends on.
   uint32_t base = ELEMENT_BASE + index * MAP_ELEMENT_MESSAGE_FIELDS;
   msg->setField(base, elementId);
   msg->setField(base + 1, static_cast<int16_t>(MAP_ELEMENT_OBJECT));
   msg->setField(base + 2, x);
   msg->setField(base + 3, y);
   msg->setField(base + 10, objectId);
   msg->setField(base + 11, 100u);
   msg->setField(base + 12, 100u);
}

// Sends a JSON request through modifyFromJSON and returns its result code. A text that does not
// parse is reported with the text itself, and the parsed tree is released right after the call, so
// the map may not go on using borrowed parts of it.
uint32_t Modify(NetworkMap &map, const char *jsonText)
{
   json_t *data = json_loads(jsonText, 0, nullptr);
   EXPECT_NE(nullptr, data) << jsonText;
   uint32_t rcc = map.modifyFromJSON(data, nullptr);
   json_decref(data);
   return rcc;
}

// The whole map as one text, which lets a test compare everything the JSON form shows before and
// after a request without naming the members.
std::string JsonText(NetworkMap &map)
{
   json_t *json = map.toJson(0);
   std::string text = json_document_text(json);
   json_decref(json);
   return text;
}

// json_object_get only lends its result, which dies with the document, so the member is copied
// before the document is released. The caller owns the copy and has to release it; a member that
// does not exist comes back as a null pointer.
json_t *JsonMember(NetworkMap &map, const char *member)
{
   json_t *json = map.toJson(0);
   json_t *value = json_deep_copy(json_object_get(json, member));
   json_decref(json);
   return value;
}

// The seeds in the order the map keeps them, not sorted, so a comparison checks their order as
// well as their values.
std::vector<uint32_t> Seeds(const NetworkMap &map)
{
   IntegerArray<uint32_t> seeds = map.getSeedObjects();
   return std::vector<uint32_t>(seeds.begin(), seeds.end());
}
} // namespace

// Fills a message from a map with known settings and content and reads it back field by field, so
// a moved offset or a renamed field shows up here before it breaks a client.
TEST(NetworkMapForms, TheMessageCarriesSettingsFailureFlagAndContentInTheServersLinkOrientation)
{
   auto map = MapWithLinkedObjects();
   NetworkMapSettings settings;
   // The four settings get different values (3, 2, 1 and 9), so two fields written in each other's
   // place cannot pass unnoticed.
   settings.layout = 3;
   settings.canvasType = 2;
   settings.initialViewMode = 1;
   settings.linkMergeThreshold = 9;
   map->setSettings(settings);
   map->setFilter(L"return true;");

   OVCPMessage msg;
   map->fillMessage(&msg, 0, true);
   EXPECT_EQ(MAP_TYPE_CUSTOM, msg.getFieldAsInt16(VID_MAP_TYPE));
   EXPECT_EQ(3, msg.getFieldAsInt16(VID_LAYOUT));
   EXPECT_EQ(2, msg.getFieldAsInt16(VID_CANVAS_TYPE));
   EXPECT_EQ(1, msg.getFieldAsInt16(VID_INITIAL_VIEW_MODE));
   EXPECT_EQ(9, msg.getFieldAsInt32(VID_LINK_MERGE_THRESHOLD));
   // Presence is checked apart from the value, because a zero alone would not tell a flag that was
   // sent from one that is missing.
   EXPECT_TRUE(msg.isFieldExist(VID_MAP_UPDATE_FAILED));
   EXPECT_EQ(0, msg.getFieldAsInt16(VID_MAP_UPDATE_FAILED));
   EXPECT_STREQ(L"return true;", MapMessageText(msg, VID_FILTER).cstr());
   // No styling script still travels, as an empty text.
   EXPECT_TRUE(msg.isFieldExist(VID_LINK_STYLING_SCRIPT));
   EXPECT_TRUE(MapMessageText(msg, VID_LINK_STYLING_SCRIPT).isEmpty());
   // The counts are asserted, not just expected: the offsets read after them only mean something
   // when that many elements and links were written.
   ASSERT_EQ(2u, msg.getFieldAsUInt32(VID_NUM_ELEMENTS));
   EXPECT_EQ(9101u, msg.getFieldAsUInt32(ELEMENT_BASE + 10));
   EXPECT_EQ(9102u, msg.getFieldAsUInt32(ELEMENT_BASE + MAP_ELEMENT_MESSAGE_FIELDS + 10));
   ASSERT_EQ(1u, msg.getFieldAsUInt32(VID_NUM_LINKS));
   // The server writes the element identifiers at +3/+4, a client at +5/+6.
   EXPECT_EQ(msg.getFieldAsUInt32(ELEMENT_BASE), msg.getFieldAsUInt32(LINK_BASE + 3));
   // The link ends are compared with the identifiers in the element fields and not with fixed
   // numbers, so the test does not depend on how the map numbers its elements.
   EXPECT_EQ(msg.getFieldAsUInt32(ELEMENT_BASE + MAP_ELEMENT_MESSAGE_FIELDS), msg.getFieldAsUInt32(LINK_BASE + 4));
   EXPECT_EQ(9201u, msg.getFieldAsUInt32(LINK_BASE + 12));
}

// Sends the same radius and seeds once by message and once by JSON to fresh maps, so a rule
// changed in one form only makes the other half fail.
TEST(NetworkMapForms, RadiusAndSeedsFollowTheSameRulesInBothForms)
{
   // 255 is the largest radius kept as it is, and anything above is stored as 0. The 300 matters
   // beside the 256: cut to eight bits it would become 44, while 256 would give 0 either way.
   struct Case
   {
      int radius;
      int stored;
   } cases[] = {{300, 0}, {256, 0}, {255, 255}, {4, 4}};
   for (const Case &c : cases)
   {
      auto byMessage = NewMap();
      OVCPMessage msg;
      msg.setField(VID_DISCOVERY_RADIUS, static_cast<int16_t>(c.radius));
      // The repeated 5 is dropped and the first one keeps its place, so 5, 7, 5 is stored as 5, 7.
      uint32_t seeds[] = {5, 7, 5};
      msg.setFieldFromInt32Array(VID_SEED_OBJECTS, 3, seeds);
      ASSERT_EQ(static_cast<uint32_t>(RCC_SUCCESS), byMessage->modifyFromMessage(msg, nullptr));
      EXPECT_EQ(c.stored, byMessage->getDiscoveryRadius()) << "message radius " << c.radius;
      EXPECT_EQ((std::vector<uint32_t>{5, 7}), Seeds(*byMessage));

      auto byJson = NewMap();
      // The text "x" in the seed list does not make the request fail. It is read as 0 and kept as
      // a seed, so 5, 7, 5, "x" ends as 5, 7, 0.
      std::string request = "{\"discoveryRadius\":" + std::to_string(c.radius) + ",\"seedObjects\":[5,7,5,\"x\"]}";
      ASSERT_EQ(static_cast<uint32_t>(RCC_SUCCESS), Modify(*byJson, request.c_str()));
      EXPECT_EQ(c.stored, byJson->getDiscoveryRadius()) << "JSON radius " << c.radius;
      EXPECT_EQ((std::vector<uint32_t>{5, 7, 0}), Seeds(*byJson));
   }
}

// The element count decides how much a message replaces. This one has none, so both elements, the
// link and the reference counts have to survive the change of colour and map type.
TEST(NetworkMapForms, AMessageWithoutAnElementCountChangesSettingsOnly)
{
   auto map = MapWithLinkedObjects();
   OVCPMessage msg;
   msg.setField(VID_BACKGROUND_COLOR, 0x00112233u);
   msg.setField(VID_MAP_TYPE, static_cast<int16_t>(2));
   // Placement without an image is not taken.
   msg.setField(VID_BACKGROUND_ZOOM, static_cast<int16_t>(9));
   ASSERT_EQ(static_cast<uint32_t>(RCC_SUCCESS), map->modifyFromMessage(msg, nullptr));

   EXPECT_EQ(0x00112233u, map->getSettings().backgroundColor);
   EXPECT_EQ(2, map->getMapType());
   // The zoom of 9 was sent with no background image, so the value of a new map, 1, is still
   // there.
   EXPECT_EQ(1, map->getSettings().backgroundZoom);
   NetworkMapContent content = map->getContent();
   EXPECT_EQ(2u, content.elements.size());
   EXPECT_EQ(1u, content.links.size());
   EXPECT_EQ(1u, map->getObjectReferenceCount(9201));
}

// Covers one cycle of a client edit: an object taken off, its place remembered in a full list, and
// the same object put back later under a new element identifier.
TEST(NetworkMapForms, AClientsContentKeepsServerFlagsAndRemembersWhereRemovedObjectsStood)
{
   auto map = NewMap();
   // The starting content is set by JSON because that form takes element flags and identifiers as
   // given. The second object stands at 30, 40, the place expected in the deleted list later.
   ASSERT_EQ(static_cast<uint32_t>(RCC_SUCCESS), Modify(*map, "{\"elements\":[{\"id\":1,\"type\":1,\"objectId\":9101,\"flags\":1},"
                                                              "{\"id\":2,\"type\":1,\"objectId\":9102,\"posX\":30,\"posY\":40}],"
                                                              "\"links\":[{\"element1\":1,\"element2\":2,\"interface1\":9201}]}"));
   uint32_t kept = 1;
   uint32_t removed = 2;
   // Fills the list to its limit, with 20000 as the oldest entry, so the next object remembered
   // has to push one out.
   for (uint32_t i = 0; i < MAX_DELETED_MAP_OBJECTS; i++)
      map->rememberDeletedObject({20000 + i, 0, 0});

   // The client drops the second object and the link, and keeps the first
   // without the flags it cannot know.
   OVCPMessage msg;
   // With a count in the message the elements listed are the whole content, so element 2 is
   // removed simply because it is not named.
   msg.setField(VID_NUM_ELEMENTS, 1u);
   AddObjectElement(&msg, 0, kept, 9101, 10, 20);
   msg.setField(VID_NUM_LINKS, 0u);
   ASSERT_EQ(static_cast<uint32_t>(RCC_SUCCESS), map->modifyFromMessage(msg, nullptr));

   NetworkMapContent after = map->getContent();
   ASSERT_EQ(1u, after.elements.size());
   // The message said nothing about flags, so the flag of element 1 is the one the map already
   // had, while the position 10, 20 comes from the client.
   EXPECT_EQ(static_cast<uint32_t>(MAP_ELEMENT_AUTO_GENERATED), after.elements[0]->getFlags());
   EXPECT_EQ(10, after.elements[0]->getPosX());
   EXPECT_TRUE(after.links.empty());
   // Both the removed object and the interface of the removed link stop being counted, since
   // neither is referred to by anything left on the map.
   EXPECT_EQ(0u, map->getObjectReferenceCount(9102));
   EXPECT_EQ(0u, map->getObjectReferenceCount(9201));
   std::vector<NetworkMapObjectLocation> deleted = map->getDeletedObjects();
   ASSERT_EQ(MAX_DELETED_MAP_OBJECTS, deleted.size());
   EXPECT_EQ(9102u, deleted.front().objectId);
   EXPECT_EQ(30, deleted.front().posX);
   EXPECT_EQ(40, deleted.front().posY);
   // Object 9102 went to the front of the full list, which pushed out 20000 and left 20001 as the
   // oldest.
   EXPECT_EQ(20000u + 1, deleted.back().objectId);

   // Remembered once only, and forgotten when it comes back.
   map->rememberDeletedObject({9102, 1, 1});
   EXPECT_EQ(9102u, map->getDeletedObjects().front().objectId);
   EXPECT_EQ(20000u + 1, map->getDeletedObjects().back().objectId);
   OVCPMessage back;
   back.setField(VID_NUM_ELEMENTS, 2u);
   AddObjectElement(&back, 0, kept, 9101, 10, 20);
   // The client numbers the returning element 2 + 5 = 7, although the object stood on element 2
   // before. The server must go on from the highest number in use, so its next element is 8.
   AddObjectElement(&back, 1, removed + 5, 9102, 30, 40);
   ASSERT_EQ(static_cast<uint32_t>(RCC_SUCCESS), map->modifyFromMessage(back, nullptr));
   for (const NetworkMapObjectLocation &entry : map->getDeletedObjects())
      EXPECT_NE(9102u, entry.objectId);
   // The next element the server places takes an identifier past the client's.
   EXPECT_EQ(removed + 6, map->addObjectElement(9103));
}

TEST(NetworkMapForms, TheJsonFormNamesEveryFlagAndFlagsChangeByNameOrWhole)
{
   auto map = NewMap();
   json_t *flags = JsonMember(*map, "flags");
   ASSERT_TRUE(json_is_object(flags));
   // The count is exact: a flag added to the JSON form has to be counted here too.
   EXPECT_EQ(16u, json_object_size(flags));
   const char *key;
   json_t *value;
   json_object_foreach(flags, key, value)
   {
      EXPECT_TRUE(json_is_boolean(value)) << key;
   }
   EXPECT_TRUE(json_is_true(json_object_get(flags, "showStatusIcon")));
   json_decref(flags);

   // Only a JSON true sets a flag by name. The number 1 does not, so showStatusIcon, which is on
   // in a new map, is turned off by this request.
   ASSERT_EQ(static_cast<uint32_t>(RCC_SUCCESS), Modify(*map, "{\"flags\":{\"showStatusIcon\":1,\"showWifiClients\":true}}"));
   flags = JsonMember(*map, "flags");
   EXPECT_TRUE(json_is_false(json_object_get(flags, "showStatusIcon")));
   EXPECT_TRUE(json_is_true(json_object_get(flags, "showWifiClients")));
   json_decref(flags);

   // A number replaces the whole set instead of changing single flags: showWifiClients, switched
   // on by name just before, is off again because 16 does not include it.
   ASSERT_EQ(static_cast<uint32_t>(RCC_SUCCESS), Modify(*map, "{\"flags\":16}"));
   flags = JsonMember(*map, "flags");
   EXPECT_TRUE(json_is_true(json_object_get(flags, "calculateStatus")));
   EXPECT_TRUE(json_is_false(json_object_get(flags, "showWifiClients")));
   json_decref(flags);
}

TEST(NetworkMapForms, BothFormsCarryAndChangeTheAutoBindSettings)
{
   auto map = NewMap();
   OVCPMessage change;
   change.setField(VID_AUTOBIND_FLAGS, 0x03u);
   change.setField(VID_AUTOBIND_FILTER, L"return $object->isRouter;");
   ASSERT_EQ(static_cast<uint32_t>(RCC_SUCCESS), map->modifyFromMessage(change, nullptr));
   OVCPMessage msg;
   map->fillMessage(&msg, 0, true);
   EXPECT_EQ(0x03u, msg.getFieldAsUInt32(VID_AUTOBIND_FLAGS));
   EXPECT_STREQ(L"return $object->isRouter;", MapMessageText(msg, VID_AUTOBIND_FILTER).cstr());
   EXPECT_EQ(MAP_TYPE_CUSTOM, msg.getFieldAsInt16(VID_MAP_TYPE)) << "the map's own fields stay beside them";

   // One request changes the auto-bind settings and a setting of the map itself, so neither part
   // may swallow or skip the other. The unbind switch, on after the message, is turned off by the
   // explicit false.
   ASSERT_EQ(static_cast<uint32_t>(RCC_SUCCESS),
             Modify(*map, "{\"autoBindFilters\":[{\"source\":\"return false;\",\"autoBind\":true,\"autoUnbind\":false}],"
                          "\"displayPriority\":4}"));
   EXPECT_TRUE(map->isAutoBindEnabled(0));
   EXPECT_FALSE(map->isAutoUnbindEnabled(0));
   EXPECT_EQ(4u, map->getSettings().displayPriority);
   json_t *filters = JsonMember(*map, "autoBindFilters");
   // The request gave one filter, yet the JSON form lists two entries; the one without a script
   // has null as its source instead of being left out.
   ASSERT_EQ(2u, json_array_size(filters));
   EXPECT_STREQ("return false;", json_string_value(json_object_get(json_array_get(filters, 0), "source")));
   EXPECT_TRUE(json_is_null(json_object_get(json_array_get(filters, 1), "source")));
   json_decref(filters);
}

TEST(NetworkMapForms, AJsonChangeWithAnyBadMemberChangesNothing)
{
   // In nearly every row a good member stands before the bad one, so a change applied while it is
   // being checked would leave a trace. The last row does the same with auto-bind filters in front
   // of a bad map type, and the element rows hide the fault behind a valid element or list.
   const char *const refused[] = {
       "{\"displayPriority\":5,\"mapType\":\"hybrid\"}",
       "{\"displayPriority\":5,\"canvasType\":null}",
       "{\"displayPriority\":5,\"flags\":\"all\"}",
       "{\"displayPriority\":5,\"seedObjects\":7}",
       "{\"displayPriority\":5,\"filter\":3}",
       "{\"displayPriority\":5,\"background\":null,\"backgroundLatitude\":\"north\"}",
       "{\"displayPriority\":5,\"elements\":[{\"id\":1,\"type\":1,\"objectId\":9}, 4]}",
       "{\"displayPriority\":5,\"elements\":[],\"links\":[[]]}",
       "{\"displayPriority\":5,\"elements\":{}}",
       "{\"displayPriority\":5,\"name\":7}",
       "{\"displayPriority\":5,\"autoBindFilters\":[{\"source\":\"return true;\",\"autoBind\":\"yes\"}]}",
       "{\"autoBindFilters\":[{\"source\":\"return true;\",\"autoBind\":true}],\"mapType\":\"hybrid\"}",
   };
   for (const char *request : refused)
   {
      // Each row gets its own map with elements and a link, so lost content would show in the
      // comparison as clearly as a changed setting.
      auto map = MapWithLinkedObjects();
      std::string before = JsonText(*map);
      EXPECT_EQ(static_cast<uint32_t>(RCC_INVALID_ARGUMENT), Modify(*map, request)) << request;
      EXPECT_EQ(before, JsonText(*map)) << request;
   }
}

TEST(NetworkMapForms, JsonElementsWithoutLinksLeaveNoLinksAndNewLinksTakeTheirOwnIdentifiers)
{
   auto map = MapWithLinkedObjects();
   // Values are read leniently: the text "7" gives identifier 7, "0x2400" is read as hexadecimal
   // and true as position 1. As "elements" comes without "links", the link the map had is dropped
   // together with its interface counts.
   ASSERT_EQ(static_cast<uint32_t>(RCC_SUCCESS),
             Modify(*map, "{\"elements\":[{\"id\":\"7\",\"type\":1,\"objectId\":\"0x2400\",\"posX\":true,\"flags\":1}]}"));
   NetworkMapContent content = map->getContent();
   ASSERT_EQ(1u, content.elements.size());
   auto *object = dynamic_cast<NetworkMapObject *>(content.elements[0].get());
   ASSERT_NE(nullptr, object);
   EXPECT_EQ(7u, object->getId());
   EXPECT_EQ(0x2400u, object->getObjectId());
   EXPECT_EQ(1, object->getPosX());
   EXPECT_TRUE(content.links.empty());
   EXPECT_EQ(0u, map->getObjectReferenceCount(9201));

   // Element 7 keeps its identifier but now stands for object 9109, so the reference to 0x2400 has
   // to go although the element number is still in use.
   ASSERT_EQ(static_cast<uint32_t>(RCC_SUCCESS),
             Modify(*map, "{\"elements\":[{\"id\":7,\"type\":1,\"objectId\":9109},{\"id\":8,\"type\":1,\"objectId\":9110}],"
                          "\"links\":[{\"id\":500,\"element1\":7,\"element2\":8,\"interface1\":9301,\"name\":\"uplink\","
                          "\"config\":{\"routing\":2}}]}"));
   content = map->getContent();
   ASSERT_EQ(1u, content.links.size());
   // The identifier 500 of the request is not taken over; the map numbers the link itself.
   EXPECT_NE(500u, content.links[0].id);
   EXPECT_STREQ(L"uplink", content.links[0].name.cstr());
   // The configuration was sent as a JSON object, and the link ends up with an empty one. The
   // request still succeeds and the name beside it is stored.
   EXPECT_TRUE(content.links[0].config.isEmpty());
   EXPECT_EQ(1u, map->getObjectReferenceCount(9301));
   EXPECT_EQ(0u, map->getObjectReferenceCount(0x2400));
}

TEST(NetworkMapForms, JsonSettingsTakeNullAsZeroAndPlacementOnlyWithTheImage)
{
   auto map = NewMap();
   // Four rules in one request: null for a colour is stored as 0, a zoom without an image is
   // ignored, white space around the filter is cut off, and an empty link script reads back as
   // null.
   ASSERT_EQ(static_cast<uint32_t>(RCC_SUCCESS),
             Modify(*map, "{\"defaultLinkColor\":null,\"backgroundZoom\":4,\"filter\":\"  return true;\\n\",\"linkScript\":\"\"}"));
   EXPECT_EQ(0u, map->getSettings().defaultLinkColor);
   EXPECT_EQ(1, map->getSettings().backgroundZoom);
   EXPECT_STREQ(L"return true;", map->getFilter().cstr());
   json_t *script = JsonMember(*map, "linkScript");
   EXPECT_TRUE(json_is_null(script));
   json_decref(script);

   uuid image = uuid::generate();
   char imageText[64];
   // The zoom of 4 that was ignored above is taken here, because the image comes in the same
   // request as the placement.
   std::string request = "{\"background\":\"" + std::string(image.toStringA(imageText)) +
                         "\",\"backgroundLatitude\":48,\"backgroundLongitude\":-2.5,\"backgroundZoom\":4}";
   ASSERT_EQ(static_cast<uint32_t>(RCC_SUCCESS), Modify(*map, request.c_str()));
   NetworkMapSettings settings = map->getSettings();
   EXPECT_EQ(image, settings.background);
   EXPECT_DOUBLE_EQ(48.0, settings.backgroundLatitude);
   EXPECT_DOUBLE_EQ(-2.5, settings.backgroundLongitude);
   EXPECT_EQ(4, settings.backgroundZoom);
}

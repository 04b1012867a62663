// Rooms: the area of their outline, the outlines creation, changes and the
// database give, the texts of their codes, their building elements and
// their rows through a restart. Runs on SQLite and on the PostgreSQL test
// server.
#include "plant-test-support.h"

#include <ovcore-business-room.h>
#include <ovcore-objects-lookup.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <memory>
#include <string>

namespace
{
class RoomTest : public PlantTest
{
};

// Builds a room named "hall" from JSON text and releases the parsed request before returning. With
// "{}" the room gets the default rectangle, which the change tests count on for its four corners.
std::shared_ptr<Room> RoomFromJson(const std::string &text)
{
   json_t *request = Parse(text);
   auto room = Insert(std::make_shared<Room>(L"hall", request));
   json_decref(request);
   return room;
}
} // namespace

TEST_F(RoomTest, TheAreaOfASquareIsTheSameInBothPointOrders)
{
   // The area is the product of the coordinates divided by 1,000,000: 10000 x 10000 gives 100.
   // Listing the corners backwards turns the sign of the sum, which must not reach the result.
   std::vector<RoomPoint> square = {{0, 0}, {10000, 0}, {10000, 10000}, {0, 10000}};
   EXPECT_DOUBLE_EQ(CalculateRoomOutlineArea(square), 100.0);
   std::vector<RoomPoint> reversed(square.rbegin(), square.rend());
   EXPECT_DOUBLE_EQ(CalculateRoomOutlineArea(reversed), 100.0);
   // Two points enclose nothing. The triangle after them has a product of 4,000,000,000,000, far
   // beyond 32 bits, and half of it divided by 1,000,000 is the expected 2,000,000.
   EXPECT_DOUBLE_EQ(CalculateRoomOutlineArea({{0, 0}, {5000, 0}}), 0.0);
   EXPECT_DOUBLE_EQ(CalculateRoomOutlineArea({{0, 0}, {2000000, 0}, {2000000, 2000000}}), 2000000.0) << "no overflow";
}

TEST_F(RoomTest, CreationFallsBackToARectangleOfTheGivenOrDefaultSize)
{
   // A width of 0 counts as not given, and the depth is missing, so both sides become 6000. An
   // unknown type turns into OTHER instead of failing the creation.
   OVCPMessage bare;
   bare.setField(VID_WIDTH, static_cast<int32_t>(0));
   bare.setField(VID_ROOM_TYPE, static_cast<int16_t>(9));
   Room fromMessage(L"m", bare);
   EXPECT_DOUBLE_EQ(fromMessage.getArea(), 36.0) << "6000 by 6000";
   EXPECT_EQ(fromMessage.getRoomType(), ROOM_OTHER);
   EXPECT_EQ(fromMessage.getHeight(), 0);

   OVCPMessage outlined;
   // The outline is a flat list of x and y in turn, here (0,0), (4000,0) and (0,3000). Half of
   // 4000 x 3000 gives an area of 6.
   uint32_t points[] = {0, 0, 4000, 0, 0, 3000};
   outlined.setFieldFromInt32Array(VID_ROOM_OUTLINE, 6, points);
   outlined.setField(VID_HEIGHT, static_cast<int32_t>(3200));
   Room triangle(L"t", outlined);
   EXPECT_EQ(triangle.getOutline().size(), 3u);
   EXPECT_DOUBLE_EQ(triangle.getArea(), 6.0);
   EXPECT_EQ(triangle.getHeight(), 3200);

   // The outline needs at least three points, so the 2000 by 3000 rectangle is used. The depth is
   // given as text and is still read as a number.
   auto twoPoints =
       RoomFromJson("{\"outline\":[{\"x\":0,\"y\":0},{\"x\":1,\"y\":1}],\"width\":2000,\"depth\":\"3000\",\"roomType\":\"telecom\"}");
   EXPECT_DOUBLE_EQ(twoPoints->getArea(), 6.0) << "a 2-point outline is refused for the rectangle";
   EXPECT_EQ(twoPoints->getRoomType(), ROOM_TELECOM);
   EXPECT_EQ(RoomFromJson("{\"roomType\":9}")->getRoomType(), ROOM_OTHER);

   // Sizes and points past 32 bits are not taken cut: the outline falls back
   // to the rectangle, a size to its default.
   auto wide = RoomFromJson("{\"outline\":[{\"x\":0,\"y\":0},{\"x\":4294967297,\"y\":0},{\"x\":0,\"y\":2000}],"
                            "\"width\":3000,\"depth\":2000,\"height\":4294970296}");
   EXPECT_DOUBLE_EQ(wide->getArea(), 6.0);
   EXPECT_EQ(wide->getHeight(), 0);
   // Cut to 32 bits, each side would be 1000 and the area 1.
   EXPECT_DOUBLE_EQ(RoomFromJson("{\"width\":4294968296,\"depth\":4294968296}")->getArea(), 36.0) << "6000 by 6000";
}

TEST_F(RoomTest, TheTextsOfTheCodes)
{
   // Codes without a name get the text of the fallback value.
   EXPECT_STREQ(RoomTypeName(static_cast<RoomType>(9)), "OTHER");
   EXPECT_STREQ(RoomGridLabelsName(static_cast<RoomGridLabels>(7)), "NONE");
   EXPECT_STREQ(RoomElementTypeName(ROOM_ELEMENT_DOOR), "DOOR");
   RoomType type = ROOM_OTHER;
   // Names are matched without regard to case. A name that is not found must leave the output
   // alone, so type is deliberately carried from one call to the next.
   EXPECT_TRUE(RoomTypeFromName("computer_room", &type));
   EXPECT_EQ(type, ROOM_COMPUTER_ROOM);
   EXPECT_FALSE(RoomTypeFromName("KITCHEN", &type));
   EXPECT_EQ(type, ROOM_COMPUTER_ROOM);
   RoomGridLabels labels = ROOM_GRID_LABELS_NONE;
   EXPECT_TRUE(RoomGridLabelsFromName("Letters_Numbers", &labels));
   EXPECT_EQ(labels, ROOM_GRID_LABELS_LETTERS_NUMBERS);
   RoomElementType element = ROOM_ELEMENT_OTHER;
   EXPECT_TRUE(RoomElementTypeFromName("stairs", &element));
   EXPECT_EQ(element, ROOM_ELEMENT_STAIRS);
}

TEST_F(RoomTest, ChangesRefuseMalformedValuesKeepingTheEarlierOnes)
{
   // The same room takes every change below, and the checks after the loop read what the whole
   // sequence left behind.
   auto room = RoomFromJson("{}");
   struct Case
   {
      const char *change;
      uint32_t rcc;
   };
   // Changes refuse what creation would replace: type 9, an outline of two points, a coordinate
   // given as text or one past 32 bits. Among them 4294967296 would be cut to 0. A null height is
   // accepted.
   const Case cases[] = {
       {"{\"room\":[]}", RCC_INVALID_ARGUMENT},
       {"{\"room\":{\"roomType\":9}}", RCC_INVALID_ARGUMENT},
       {"{\"room\":{\"roomType\":\"telecom\",\"gridLabels\":\"numbers_numbers\",\"height\":null,\"gridTileSize\":600}}", RCC_SUCCESS},
       {"{\"room\":{\"outline\":[{\"x\":0,\"y\":0},{\"x\":1,\"y\":1}]}}", RCC_INVALID_ARGUMENT},
       {"{\"room\":{\"outline\":[{\"x\":0,\"y\":0},{\"x\":1,\"y\":0},{\"x\":\"1\",\"y\":1}]}}", RCC_INVALID_ARGUMENT},
       {"{\"room\":{\"outline\":[{\"x\":0,\"y\":0},{\"x\":4294967296,\"y\":0},{\"x\":0,\"y\":3000}]}}", RCC_INVALID_ARGUMENT},
       {"{\"room\":{\"outline\":[{\"x\":0,\"y\":0},{\"x\":1,\"y\":0},{\"x\":0,\"y\":-2147483649}]}}", RCC_INVALID_ARGUMENT},
       {"{\"room\":{\"gridTileSize\":700,\"backgroundScale\":-1}}", RCC_INVALID_ARGUMENT},
       {"{\"room\":{\"backgroundImage\":\"no image\"}}", RCC_INVALID_ARGUMENT},
       {"{\"room\":{\"backgroundImage\":\"7b1f0c2e-4d3a-4b5c-9e8f-0a1b2c3d4e5f\"}}", RCC_SUCCESS},
   };
   for (const Case &c : cases)
      EXPECT_EQ(ModifyFromJson(*room, c.change), c.rcc) << c.change;
   EXPECT_EQ(room->getRoomType(), ROOM_TELECOM);
   EXPECT_EQ(room->getGridLabels(), ROOM_GRID_LABELS_NUMBERS_NUMBERS);
   // The keys of one change are applied in turn, so the 700 sent beside the refused scale has
   // replaced the earlier 600.
   EXPECT_EQ(room->getGridTileSize(), 700) << "applied before the refused key";
   EXPECT_FALSE(room->getBackgroundImage().isNull());
   EXPECT_EQ(room->getOutline().size(), 4u) << "a refused outline leaves the old one";

   // Messages are checked on a change too: a negative height is refused here, whereas a creation
   // replaces an unusable width.
   OVCPMessage negative;
   negative.setField(VID_GRID_ORIGIN_X, static_cast<int32_t>(7));
   negative.setField(VID_HEIGHT, static_cast<int32_t>(-1));
   EXPECT_EQ(room->modifyFromMessage(negative, nullptr), RCC_INVALID_ARGUMENT);
   OVCPMessage odd;
   // Five values do not make whole pairs of x and y.
   uint32_t values[] = {0, 0, 1, 1, 2};
   odd.setFieldFromInt32Array(VID_ROOM_OUTLINE, 5, values);
   EXPECT_EQ(room->modifyFromMessage(odd, nullptr), RCC_INVALID_ARGUMENT);
   OVCPMessage tooMany;
   // One element over the limit is refused from the count, without any element fields in the
   // message.
   tooMany.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(ROOM_MAX_PASSIVE_ELEMENTS + 1));
   EXPECT_EQ(room->modifyFromMessage(tooMany, nullptr), RCC_INVALID_ARGUMENT);
}

TEST_F(RoomTest, BuildingElementsKeepTheirTypeOnUpdate)
{
   auto room = RoomFromJson("{}");
   json_t *element = nullptr;
   // An unknown type, as a number or a name, a negative width and a depth given as text are each
   // refused on creation.
   for (const char *refused : {"{\"type\":6}", "{\"type\":\"WINDOW\"}", "{\"width\":-1}", "{\"depth\":\"5\"}"})
   {
      json_t *definition = Parse(refused);
      EXPECT_EQ(room->createPassiveElementFromJson(definition, &element), RCC_INVALID_ARGUMENT) << refused;
      json_decref(definition);
   }
   // Unlike the depth above, x may be given as text and is read as 100. The type is matched
   // without regard to case and written back in capitals.
   json_t *definition = Parse("{\"type\":\"door\",\"name\":\"main\",\"x\":\"100\",\"width\":900}");
   ASSERT_EQ(room->createPassiveElementFromJson(definition, &element), RCC_SUCCESS);
   json_decref(definition);
   EXPECT_EQ(MemberText(element, "type"), "\"DOOR\"");
   EXPECT_EQ(MemberText(element, "x"), "100");
   uint32_t id = static_cast<uint32_t>(json_integer_value(json_object_get(element, "id")));
   json_decref(element);

   // The update succeeds although it asks for another type: WALL is ignored and the rotation is
   // applied.
   definition = Parse("{\"type\":\"WALL\",\"rotation\":90,\"name\":5}");
   ASSERT_EQ(room->updatePassiveElementFromJson(id, definition, &element), RCC_SUCCESS);
   EXPECT_EQ(MemberText(element, "type"), "\"DOOR\"");
   EXPECT_EQ(MemberText(element, "rotation"), "90");
   EXPECT_EQ(MemberText(element, "name"), "null") << "a name of another form is emptied";
   json_decref(element);
   json_decref(definition);

   // Types can be given by number as well. 5 is accepted as OTHER, while 6 was refused above.
   definition = Parse("{\"type\":3}");
   ASSERT_EQ(room->createPassiveElementFromJson(definition, &element), RCC_SUCCESS);
   EXPECT_EQ(MemberText(element, "type"), "\"STAIRS\"");
   json_decref(element);
   json_decref(definition);
   definition = Parse("{\"type\":5}");
   ASSERT_EQ(room->createPassiveElementFromJson(definition, &element), RCC_SUCCESS);
   EXPECT_EQ(MemberText(element, "type"), "\"OTHER\"");
   json_decref(element);
   json_decref(definition);

   EXPECT_EQ(room->deletePassiveElement(id), RCC_SUCCESS);
   EXPECT_EQ(room->deletePassiveElement(id), RCC_INVALID_OBJECT_ID);
   // The door, the stairs and the last element were created and the door was deleted, which leaves
   // 2. The refused definitions added nothing.
   EXPECT_EQ(room->getPassiveElements().size(), 2u);
}

TEST_F(RoomTest, TheRowsComeBackAfterARestartAndTheOutlineTextIsReadAsFarAsItGoes)
{
   // The points have negative coordinates and run in the order that makes the signed sum negative,
   // -12,000,000. Half of it, without the sign and divided by 1,000,000, is the area of 6 expected
   // after the restart.
   auto room = RoomFromJson("{\"outline\":[{\"x\":0,\"y\":0},{\"x\":-4000,\"y\":0},{\"x\":-4000,\"y\":3000}],\"height\":2800}");
   ASSERT_EQ(ModifyFromJson(*room, "{\"room\":{\"gridLabels\":1,\"backgroundX\":12}}"), RCC_SUCCESS);
   json_t *definition = Parse("{\"type\":0,\"name\":\"pillar\",\"width\":400,\"depth\":400}");
   json_t *element = nullptr;
   ASSERT_EQ(room->createPassiveElementFromJson(definition, &element), RCC_SUCCESS);
   json_decref(definition);
   json_decref(element);
   uint32_t roomId = room->getId();
   SaveEverything();
   // Points are stored as x,y pairs parted by semicolons, with the minus signs kept.
   EXPECT_EQ(QueryValue((L"SELECT outline FROM rooms WHERE id=" + std::to_wstring(roomId)).c_str()), L"0,0;-4000,0;-4000,3000");
   room.reset();

   ASSERT_TRUE(restart());
   auto loaded = std::dynamic_pointer_cast<Room>(FindObjectById(roomId, OBJECT_ROOM));
   ASSERT_NE(loaded, nullptr);
   EXPECT_DOUBLE_EQ(loaded->getArea(), 6.0);
   EXPECT_EQ(loaded->getHeight(), 2800);
   EXPECT_EQ(loaded->getGridLabels(), ROOM_GRID_LABELS_LETTERS_NUMBERS);
   ASSERT_EQ(loaded->getPassiveElements().size(), 1u);
   EXPECT_STREQ(loaded->getPassiveElements()[0].name.cstr(), L"pillar");
   EXPECT_EQ(loaded->getPassiveElements()[0].type, ROOM_ELEMENT_COLUMN);
   loaded.reset();

   std::wstring where = L" WHERE id=" + std::to_wstring(roomId);
   // The third point has no y, so reading stops after two points. Loading does not fall back to a
   // rectangle as creation does, which is why the area below is 0. The unknown label code 7 is
   // read as NONE.
   ExecuteSQL((L"UPDATE rooms SET outline='10,10;20,20;30' , grid_labels=7" + where).c_str());
   // An unknown element type is loaded as OTHER, and the element itself is kept.
   ExecuteSQL((L"UPDATE room_passive_elements SET type=9 WHERE room_id=" + std::to_wstring(roomId)).c_str());
   ASSERT_TRUE(restart());
   loaded = std::dynamic_pointer_cast<Room>(FindObjectById(roomId, OBJECT_ROOM));
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(loaded->getOutline().size(), 2u) << "the points before the cut stay";
   EXPECT_DOUBLE_EQ(loaded->getArea(), 0.0);
   EXPECT_EQ(loaded->getGridLabels(), ROOM_GRID_LABELS_NONE);
   EXPECT_EQ(loaded->getPassiveElements()[0].type, ROOM_ELEMENT_OTHER);
}

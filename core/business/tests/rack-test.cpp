// Racks: their default sizes, rotations taken into a turn, the passive
// element list from client messages and the web API with its patch
// panels' cables, one room and one cooling zone, the room placement a lost
// room clears, and their rows through a restart, a failing element insert
// leaving the stored list. Runs on SQLite and on the PostgreSQL test server.
#include "plant-test-support.h"

#include <ovcore-business-physical-links.h>
#include <ovcore-business-rack.h>
#include <ovcore-business-room.h>
#include <ovcore-classes-chassis.h>
#include <ovcore-classes-coolingzone.h>
#include <ovcore-objects-lookup.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovthreadpool.h>

#include <memory>
#include <string>

namespace
{
// An element in the message's list at index, as a client sends it.
void AddElement(OVCPMessage *msg, uint32_t index, uint32_t id, int16_t type, const wchar_t *name)
{
   // Each element has a block of ten field ids, of which the first seven are filled: index 0
   // starts at the base, index 1 at base + 10.
   uint32_t base = VID_ELEMENT_LIST_BASE + index * 10;
   msg->setField(base, id);
   msg->setField(base + 1, name);
   msg->setField(base + 2, type);
   // Index 0 sends 1 here and index 1 sends 2, so two elements of one message differ in this
   // field.
   msg->setField(base + 3, static_cast<int16_t>(index + 1));
   msg->setField(base + 4, static_cast<int16_t>(1));
   msg->setField(base + 5, static_cast<int16_t>(1));
   // A port count of 24 is sent whatever the type is. The restart test relies on this to show that
   // an organiser's count is not kept.
   msg->setField(base + 6, static_cast<int32_t>(24));
}

// Cables an interface to one port of a patch panel through the same call that takes a client's
// message. The link's fields start at 0x40000000, with the interface at offset 2 and the rack,
// panel and port at offsets 6 to 8. The result code is passed on for the caller to check.
uint32_t CablePanelPort(uint32_t ifaceId, uint32_t rackId, uint32_t panelId, uint32_t port)
{
   OVCPMessage msg;
   msg.setField(0x40000000, static_cast<uint32_t>(0));
   msg.setField(0x40000002, ifaceId);
   msg.setField(0x40000006, rackId);
   msg.setField(0x40000007, panelId);
   msg.setField(0x40000008, port);
   msg.setField(0x40000009, true);
   return UpdatePhysicalLinkFromMessage(msg, 0);
}

class RackTest : public PlantTest
{
};
} // namespace

TEST_F(RackTest, SizesBelowOneTakeTheDefaults)
{
   // The sizes are given as height, width and depth, and each zero is replaced by its own default.
   Rack rack(L"r", 0, 0, 0);
   EXPECT_EQ(rack.getHeight(), 42);
   EXPECT_EQ(rack.getWidth(), 600);
   EXPECT_EQ(rack.getDepth(), 1000);
   EXPECT_FALSE(rack.isTopBottomNumbering());
}

TEST_F(RackTest, RotationsAreTakenIntoOneTurnOnBothPaths)
{
   auto rack = Insert(std::make_shared<Rack>(L"r", 42, 600, 1000));
   // 725 loses two full turns and leaves 5, and both 360 and -720 end at 0. The case of -90 needs
   // more than a remainder, since -90 % 360 is still -90 in C++; a turn has to be added to reach
   // 270.
   for (auto [given, stored] : {std::pair<int32_t, int32_t>{-90, 270}, {725, 5}, {360, 0}, {-720, 0}})
   {
      OVCPMessage msg;
      msg.setField(VID_ROOM_ROTATION, given);
      ASSERT_EQ(rack->modifyFromMessage(msg, nullptr), RCC_SUCCESS);
      EXPECT_EQ(rack->getRoomRotation(), stored) << given;
      ASSERT_EQ(ModifyFromJson(*rack, "{\"roomPlacement\":{\"rotation\":" + std::to_string(given) + "}}"), RCC_SUCCESS);
      EXPECT_EQ(rack->getRoomRotation(), stored) << given;
   }
}

TEST_F(RackTest, JsonChangesRefuseBadSizesAndPlacements)
{
   auto rack = Insert(std::make_shared<Rack>(L"r", 42, 600, 1000));
   struct Case
   {
      const char *change;
      uint32_t rcc;
   };
   // The large numbers guard against a cut to 32 bits: 4294967396 is 2^32 + 100 and would
   // otherwise pass as x = 100, while -2147483649 and 2147483648 lie one step outside the range on
   // either side. A null depth is refused, but a null y is accepted and gives 0.
   const Case cases[] = {
       {"{\"width\":0}", RCC_INVALID_ARGUMENT},
       {"{\"depth\":null}", RCC_INVALID_ARGUMENT},
       {"{\"width\":\"800\"}", RCC_INVALID_ARGUMENT},
       {"{\"roomPlacement\":5}", RCC_INVALID_ARGUMENT},
       {"{\"roomPlacement\":{\"rotation\":1.5}}", RCC_INVALID_ARGUMENT},
       {"{\"roomPlacement\":{\"placed\":1}}", RCC_INVALID_ARGUMENT},
       {"{\"roomPlacement\":{\"x\":4294967396}}", RCC_INVALID_ARGUMENT},
       {"{\"roomPlacement\":{\"y\":-2147483649}}", RCC_INVALID_ARGUMENT},
       {"{\"roomPlacement\":{\"x\":2147483648,\"y\":5}}", RCC_INVALID_ARGUMENT},
       {"{\"width\":800,\"depth\":1200,\"roomPlacement\":{\"x\":100,\"y\":null,\"placed\":true}}", RCC_SUCCESS},
   };
   for (const Case &c : cases)
      EXPECT_EQ(ModifyFromJson(*rack, c.change), c.rcc) << c.change;
   // These values come from the last row, the one change that is accepted. The rotation is still 0
   // because 1.5 was refused.
   EXPECT_EQ(rack->getWidth(), 800);
   EXPECT_EQ(rack->getDepth(), 1200);
   json_t *placement = rack->roomPlacementToJson();
   EXPECT_EQ(Text(placement), "{\"placed\":true,\"rotation\":0,\"x\":100,\"y\":0}");
   json_decref(placement);
}

TEST_F(RackTest, AMessageReplacesTheElementListAndDroppedPanelsLoseTheirCables)
{
   // The node's interface is there to be the other end of the cable made further down.
   auto node = Insert(std::make_shared<Node>(L"n", Address(L"10.61.0.1"), 0));
   auto iface = Insert(std::make_shared<Interface>(L"eth0", node->getId(), 0));
   NetObj::linkObjects(node, iface);
   auto rack = Insert(std::make_shared<Rack>(L"r", 42, 600, 1000));

   OVCPMessage tooMany;
   // No element fields follow, so the count by itself must be enough for the refusal.
   tooMany.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(RACK_MAX_PASSIVE_ELEMENTS + 1));
   EXPECT_EQ(rack->modifyFromMessage(tooMany, nullptr), RCC_INVALID_ARGUMENT);

   OVCPMessage two;
   two.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(2));
   AddElement(&two, 0, 0, RACK_PATCH_PANEL, L"A");
   AddElement(&two, 1, 0, RACK_FILLER_PANEL, L"blank");
   ASSERT_EQ(rack->modifyFromMessage(two, nullptr), RCC_SUCCESS);
   // The ids were given out by the rack, so they have to be read back before the panel can be
   // cabled.
   std::vector<RackPassiveElement> elements = rack->getPassiveElements();
   ASSERT_EQ(elements.size(), 2u);
   EXPECT_NE(elements[0].id, 0u) << "a zero id gets a new one";
   EXPECT_NE(elements[0].id, elements[1].id);
   // The first element is the patch panel, and port 3 lies within the 24 ports that AddElement
   // sent.
   ASSERT_EQ(CablePanelPort(iface->getId(), rack->getId(), elements[0].id, 3), RCC_SUCCESS);

   // A count of 0 is a list like any other and replaces the two elements with none.
   OVCPMessage none;
   none.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(0));
   ASSERT_EQ(rack->modifyFromMessage(none, nullptr), RCC_SUCCESS);
   EXPECT_TRUE(rack->getPassiveElements().empty());
   OVCPMessage listed;
   FillPhysicalLinksMessage(rack.get(), 0, 0, &listed);
   EXPECT_EQ(listed.getFieldAsUInt32(VID_PHYSICAL_LINK_COUNT), 0u) << "the cable of the dropped patch panel is gone";
}

TEST_F(RackTest, WebApiElementsFollowTheTypeRules)
{
   auto rack = Insert(std::make_shared<Rack>(L"r", 42, 600, 1000));
   json_t *element = nullptr;
   // The type and orientation are strict on creation: a number out of range is refused, and so is
   // a type given as text, even "0". A definition that is no object is refused as well.
   for (const char *refused : {"{\"type\":4}", "{\"type\":\"0\"}", "{\"orientation\":3}", "[1]"})
   {
      json_t *definition = Parse(refused);
      EXPECT_EQ(rack->createPassiveElementFromJson(definition, &element), RCC_INVALID_ARGUMENT) << refused;
      json_decref(definition);
   }

   // The other numbers are read leniently: the text "0x0c" is taken as hexadecimal 12 and true as
   // 1. The height is not given and becomes 1.
   json_t *definition = Parse("{\"name\":\"A\",\"type\":0,\"position\":\"0x0c\",\"orientation\":1,\"portCount\":true}");
   ASSERT_EQ(rack->createPassiveElementFromJson(definition, &element), RCC_SUCCESS);
   json_decref(definition);
   // The id is chosen by the rack, so the expected text is built around the one returned.
   uint32_t id = static_cast<uint32_t>(json_integer_value(json_object_get(element, "id")));
   EXPECT_EQ(Text(element), "{\"height\":1,\"id\":" + std::to_string(id) +
                                ",\"name\":\"A\",\"orientation\":1,\"portCount\":1,\"position\":12,\"type\":0}");
   // After a success the returned element belongs to the caller, so it is released here before the
   // pointer is used for the next result.
   json_decref(element);
   EXPECT_STREQ(rack->getRackPasiveElementDescription(id).cstr(), L"FRONT 12/1 (A)");
   // No element has id + 1000. The description then falls back to the id in square brackets.
   EXPECT_STREQ(rack->getRackPasiveElementDescription(id + 1000).cstr(), (L"[" + std::to_wstring(id + 1000) + L"]").c_str());

   // One definition mixes three outcomes: the type is ignored, the height is taken, and the
   // position, an array, is passed over without failing the update.
   definition = Parse("{\"type\":2,\"height\":2,\"position\":[5]}");
   ASSERT_EQ(rack->updatePassiveElementFromJson(id, definition, &element), RCC_SUCCESS);
   EXPECT_EQ(MemberText(element, "type"), "0") << "an update never changes the type";
   EXPECT_EQ(MemberText(element, "height"), "2");
   EXPECT_EQ(MemberText(element, "position"), "12") << "a number of the wrong form is left as it was";
   json_decref(element);
   // The definition is the one that has just succeeded, so the unknown id is the only thing left
   // to refuse.
   EXPECT_EQ(rack->updatePassiveElementFromJson(id + 1000, definition, &element), RCC_INVALID_OBJECT_ID);
   json_decref(definition);

   // An empty definition shows the defaults. The port count is missing from a filler panel's JSON
   // altogether, while the name is present as null, and MemberText tells the two apart.
   definition = Parse("{}");
   ASSERT_EQ(rack->createPassiveElementFromJson(definition, &element), RCC_SUCCESS);
   json_decref(definition);
   EXPECT_EQ(MemberText(element, "type"), "1") << "a filler panel by default";
   EXPECT_EQ(MemberText(element, "portCount"), "(absent)");
   EXPECT_EQ(MemberText(element, "name"), "null");
   json_decref(element);
   EXPECT_EQ(rack->deletePassiveElement(id), RCC_SUCCESS);
   EXPECT_EQ(rack->deletePassiveElement(id), RCC_INVALID_OBJECT_ID);
   // Two elements were created and one was deleted, so a count of 1 also shows that the refused
   // definitions added nothing.
   EXPECT_EQ(rack->getPassiveElements().size(), 1u);
}

TEST_F(RackTest, ARackStandsInOneRoomAndLosingItClearsThePlacement)
{
   auto rack = Insert(std::make_shared<Rack>(L"r", 42, 600, 1000));
   auto room = Insert(std::make_shared<Room>(L"hall", static_cast<json_t *>(nullptr)));
   auto other = Insert(std::make_shared<Room>(L"annex", static_cast<json_t *>(nullptr)));
   auto zone = Insert(std::make_shared<CoolingZone>(L"cool"));
   auto otherZone = Insert(std::make_shared<CoolingZone>(L"cool-2"));
   // Asked before any link exists, so the room is accepted as a first room. The same question is
   // repeated after linking, where the rack's present room must not count against itself.
   EXPECT_EQ(rack->validateParent(*room), RCC_SUCCESS);
   NetObj::linkObjects(room, rack);
   NetObj::linkObjects(zone, rack);
   EXPECT_EQ(rack->validateParent(*room), RCC_SUCCESS) << "the room it stands in";
   EXPECT_EQ(rack->validateParent(*other), RCC_HIERARCHY_VIOLATION);
   EXPECT_EQ(rack->validateParent(*otherZone), RCC_HIERARCHY_VIOLATION);
   // The argument is the id of a room to leave out of the search. With 0 the hall is found, and
   // with the hall's own id no other room remains.
   EXPECT_TRUE(rack->hasRoomParent(0));
   EXPECT_FALSE(rack->hasRoomParent(room->getId()));

   ASSERT_EQ(ModifyFromJson(*rack, "{\"roomPlacement\":{\"placed\":true,\"x\":1500}}"), RCC_SUCCESS);
   EXPECT_TRUE(rack->isPlacedInRoom());
   // The caller owns the plan, while the array and its entries are borrowed from it. They must be
   // read before the plan is released.
   json_t *plan = room->getFloorPlan(0);
   json_t *racks = json_object_get(plan, "racks");
   ASSERT_EQ(json_array_size(racks), 1u);
   EXPECT_EQ(MemberText(json_array_get(racks, 0), "x"), "1500");
   EXPECT_EQ(MemberText(json_array_get(racks, 0), "depth"), "1000");
   json_decref(plan);

   // Leaving the room clears the placed flag and nothing else of what is checked here: the x of
   // 1500 stays stored.
   NetObj::unlinkObjects(room, rack);
   EXPECT_FALSE(rack->isPlacedInRoom());
   json_t *placement = rack->roomPlacementToJson();
   EXPECT_EQ(MemberText(placement, "placed"), "false");
   EXPECT_EQ(MemberText(placement, "x"), "1500");
   json_decref(placement);
}

TEST_F(RackTest, AnEmptyRackShowsNormalAndTheLayoutListsMountedChildren)
{
   auto rack = Insert(std::make_shared<Rack>(L"r", 42, 600, 1000));
   // With no children there is no status to combine, and the result must still be NORMAL.
   rack->calculateCompoundStatus(true);
   EXPECT_EQ(rack->getStatus(), STATUS_NORMAL);

   auto mounted = Insert(std::make_shared<Node>(L"mounted", Address(L"10.61.0.2"), 0));
   auto loose = Insert(std::make_shared<Node>(L"loose", Address(L"10.61.0.3"), 0));
   // Both nodes become children of the rack, but just one is given a position in it below. Being a
   // child is therefore not enough to appear in the layout.
   NetObj::linkObjects(rack, mounted);
   NetObj::linkObjects(rack, loose);
   ASSERT_EQ(ModifyFromJson(*mounted,
                            "{\"physicalPlacement\":{\"containerId\":" + std::to_string(rack->getId()) + ",\"position\":10,\"height\":2}}"),
             RCC_SUCCESS);
   json_t *layout = rack->getRackLayout(0);
   json_t *objects = json_object_get(layout, "objects");
   ASSERT_EQ(json_array_size(objects), 1u) << "only a child with a rack position";
   EXPECT_EQ(MemberText(json_array_get(objects, 0), "id"), std::to_string(mounted->getId()));
   EXPECT_EQ(MemberText(json_array_get(objects, 0), "rackPosition"), "10");
   EXPECT_EQ(MemberText(layout, "height"), "42");
   json_decref(layout);
}

TEST_F(RackTest, TheRowsComeBackAfterARestartAndAFailedInsertKeepsTheStoredList)
{
   // None of the sizes is a default, so a load that lost them would show 42, 600 or 1000 instead.
   auto rack = Insert(std::make_shared<Rack>(L"r", 24, 800, 1200));
   OVCPMessage msg;
   msg.setField(VID_TOP_BOTTOM_NUMBERING, static_cast<int16_t>(1));
   msg.setField(VID_ROOM_X, static_cast<int32_t>(3000));
   msg.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(2));
   AddElement(&msg, 0, 0, RACK_PATCH_PANEL, L"A");
   AddElement(&msg, 1, 0, RACK_ORGANISER, L"");
   ASSERT_EQ(rack->modifyFromMessage(msg, nullptr), RCC_SUCCESS);
   uint32_t rackId = rack->getId();
   SaveEverything();
   // Type 2 is the organiser. Its element was sent with 24 ports, so the stored 0 shows the count
   // was dropped.
   EXPECT_EQ(
       QueryValue((L"SELECT port_count FROM rack_passive_elements WHERE rack_id=" + std::to_wstring(rackId) + L" AND type=2").c_str()),
       L"0")
       << "only patch panels keep a port count";

   // Two elements of one id: the second insert fails, and the save with it.
   std::vector<RackPassiveElement> stored = rack->getPassiveElements();
   // An id other than 0 is kept as given, so both elements carry the stored panel's id. The change
   // itself is accepted, and the clash shows up first when the rows are inserted.
   OVCPMessage clash;
   clash.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(2));
   AddElement(&clash, 0, stored[0].id, RACK_FILLER_PANEL, L"X");
   AddElement(&clash, 1, stored[0].id, RACK_FILLER_PANEL, L"Y");
   ASSERT_EQ(rack->modifyFromMessage(clash, nullptr), RCC_SUCCESS);
   EXPECT_FALSE(SaveInTransaction(*rack));
   // The count alone would prove little, since the clashing list has two elements as well. The
   // name does: it is still A and not X, so the failed save left the earlier rows in place.
   EXPECT_EQ(CountRows(L"rack_passive_elements", L"rack_id", rackId), 2);
   EXPECT_EQ(QueryValue((L"SELECT name FROM rack_passive_elements WHERE id=" + std::to_wstring(stored[0].id)).c_str()), L"A");
   // The rack still holds the clashing list in memory. The first message is applied again so that
   // the next save has a list it can store; its ids are 0, so both elements get new ones.
   ASSERT_EQ(rack->modifyFromMessage(msg, nullptr), RCC_SUCCESS);
   SaveEverything();
   rack.reset();

   ASSERT_TRUE(restart());
   auto loaded = std::dynamic_pointer_cast<Rack>(FindObjectById(rackId, OBJECT_RACK));
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(loaded->getHeight(), 24);
   EXPECT_TRUE(loaded->isTopBottomNumbering());
   EXPECT_EQ(loaded->getWidth(), 800);
   EXPECT_EQ(loaded->getRoomX(), 3000);
   std::vector<RackPassiveElement> elements = loaded->getPassiveElements();
   ASSERT_EQ(elements.size(), 2u);
   EXPECT_STREQ(elements[0].name.cstr(), L"A");
   // The patch panel keeps its 24 ports through the restart, unlike the organiser.
   EXPECT_EQ(elements[0].portCount, 24);

   // Only the row in racks is removed.
   ExecuteSQL((L"DELETE FROM racks WHERE id=" + std::to_wstring(rackId)).c_str());
   ASSERT_TRUE(restart());
   EXPECT_EQ(FindObjectById(rackId, OBJECT_RACK), nullptr) << "a rack without its row does not load";
}

TEST_F(RackTest, RacksLoadAheadOfTheChassisMountedInThem)
{
   auto rack = Insert(std::make_shared<Rack>(L"r", 42, 600, 1000));
   auto chassis = Insert(std::make_shared<Chassis>(L"blades", 0));
   // The rack is named as the container, and no linkObjects call is made here. That the rack is
   // now a direct parent comes from this change.
   ASSERT_EQ(ModifyFromJson(*chassis, "{\"physicalPlacement\":{\"containerId\":" + std::to_string(rack->getId()) + ",\"position\":20}}"),
             RCC_SUCCESS);
   // Queued work has to finish before the link is looked at.
   drainPools();
   ASSERT_TRUE(chassis->isDirectParent(rack->getId()));
   // Both ids are taken while the pointers are still held, since the rows and the lookups below
   // need them.
   uint32_t rackId = rack->getId(), chassisId = chassis->getId();
   SaveEverything();
   rack.reset();
   chassis.reset();
   // Only the chassis's own load can bind it then.
   ExecuteSQL((L"DELETE FROM container_members WHERE container_id=" + std::to_wstring(rackId)).c_str());

   // With the membership rows gone, the chassis must find the rack by the container id it stored
   // itself. That works only if the rack has been loaded by then.
   ASSERT_TRUE(restart());
   auto loaded = FindObjectById(chassisId, OBJECT_CHASSIS);
   ASSERT_NE(loaded, nullptr);
   EXPECT_TRUE(loaded->isDirectParent(rackId)) << "the chassis's load found its rack";
}

// Rack layouts and floor plans from web clients: what each shows of the
// children a user may read, and passive elements of racks and rooms
// created, changed and removed with their audit records by users who may
// modify the holder, and refused otherwise without a change.
#include "answer-table-fixture.h"

#include <ovcore-business-rack.h>
#include <ovcore-business-room.h>

#include <algorithm>
#include <cctype>

namespace
{
// One kind of holder of passive elements as the tests drive it.
struct HolderKind
{
   // Also the word the audit messages use for the holder.
   const char *noun;
   const char *pathSegment;
   // The body that creates the element; "change" below holds a partial body that leaves the other
   // members out.
   const char *element;
   const char *change;
   // A member the change sets and its value as the answers show it.
   const char *changedMember;
   // Kept as text because Member() turns numbers into text, so position 7 is compared as "7".
   const char *changedValue;
};

// holderOf() recognises this object by its address. Pass it by reference or pointer: a copy would
// be taken for the room's kind.
const HolderKind RACK_KIND = {"rack", "/rack-layout", R"({"name":"Panel A","type":0,"position":5,"height":2,"portCount":24})",
                              R"({"name":"Panel B","position":7})", "position", "7"};
const HolderKind ROOM_KIND = {"room", "/floor-plan", R"({"name":"Pillar","type":"COLUMN","x":100,"y":200,"width":300,"depth":300})",
                              R"({"name":"Pillar 2","x":150})", "x", "150"};

// Builds a room with two racks and two nodes mounted in the first rack. The reader may see the
// room, the first rack and one of its nodes; the editor may read and modify everything. What the
// reader's answers lack compared with this tree is therefore due to access rights alone.
class RackRoomLayoutTest : public AnswerTableTest
{
 protected:
   void SetUp() override
   {
      AnswerTableTest::SetUp();
      json_t *roomForm = json_object();
      room = Insert(std::make_shared<Room>(L"hall-1", roomForm));
      json_decref(roomForm);
      rack = Insert(std::make_shared<Rack>(L"rack-r1", 42, 600, 1000));
      hiddenRack = Insert(std::make_shared<Rack>(L"rack-r2", 24, 600, 1000));
      // Access is granted on the room only, yet the users reach the racks and nodes, so their
      // rights come down through these links.
      ASSERT_TRUE(NetObj::linkObjects(room, rack));
      ASSERT_TRUE(NetObj::linkObjects(room, hiddenRack));
      // The position doubles as the key of each round: 10 selects the first address and the member
      // "mounted", 20 the second address and "hidden".
      for (auto [name, position] : {std::pair<const wchar_t *, int>{L"mounted", 10}, {L"hidden", 20}})
      {
         auto node = Insert(std::make_shared<Node>(name, Address(position == 10 ? L"10.67.0.1" : L"10.67.0.2"), 0));
         ASSERT_TRUE(NetObj::linkObjects(rack, node));
         json_t *placement = json_pack("{s{sIsisi}}", "physicalPlacement", "containerId", static_cast<json_int_t>(rack->getId()), "position",
                                       position, "height", 1);
         ASSERT_EQ(node->modifyFromJSON(placement, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
         json_decref(placement);
         (position == 10 ? mounted : hidden) = node;
      }
      reader = UserWith(OBJECT_ACCESS_READ, {room});
      // An explicit empty access for the reader overrides what the room passes down. The editor
      // has no such entry and still sees the hidden node and rack.
      hidden->setUserAccess(reader.id, 0);
      hiddenRack->setUserAccess(reader.id, 0);
      editor = UserWith(OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, {room});
   }

   std::shared_ptr<NetObj> holderOf(const HolderKind &kind) const
   {
      return (&kind == &RACK_KIND) ? std::static_pointer_cast<NetObj>(rack) : std::static_pointer_cast<NetObj>(room);
   }
   // The holder's layout or floor plan as the editor reads it.
   JsonDocument layoutOf(const HolderKind &kind) const
   {
      // A failed status is only recorded, since gtest's fatal assertions need a function returning
      // void. Callers then work on whatever document came back.
      ApiReply reply = Get(editor, PathOf(holderOf(kind), kind.pathSegment));
      EXPECT_EQ(reply.status, 200) << reply.body;
      // The document is a member of a local object, which the compiler does not move by itself on
      // return.
      return std::move(reply.json);
   }
   // The holder and the kind are independent on purpose: giving the room with the rack's kind
   // makes the path of a wrong request, which must be refused.
   static std::string ElementsPath(const std::shared_ptr<NetObj> &holder, const HolderKind &kind, const std::string &tail = "")
   {
      return PathOf(holder, std::string(kind.pathSegment) + "/passive-elements" + tail);
   }
   static std::string Member(json_t *object, const char *member)
   {
      json_t *value = json_object_get(object, member);
      // Text comes back without quotes and anything else as its JSON, so both can be joined and
      // compared as plain strings.
      return json_is_string(value) ? json_string_value(value) : Dump(value);
   }
   static std::string HeaderValue(const std::string &headers, std::string name)
   {
      // Header names ignore letter case, so the search runs on a lowered copy. Lowering keeps the
      // length, so the position found also fits the original, from which the value is cut with its
      // letters unchanged.
      std::string lower = headers;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      size_t start = lower.find(name + ": ");
      if (start == std::string::npos)
         return "<none>";
      start += name.size() + 2;
      return headers.substr(start, headers.find_first_of("\r\n", start) - start);
   }

   std::shared_ptr<Room> room;
   std::shared_ptr<Rack> rack, hiddenRack;
   std::shared_ptr<Node> mounted, hidden;
   ApiUser reader, editor;
};
} // namespace

TEST_F(RackRoomLayoutTest, TheLayoutAndTheFloorPlanShowWhatTheUserMayRead)
{
   ApiReply layout = Get(reader, PathOf(rack, "/rack-layout"));
   ASSERT_EQ(layout.status, 200) << layout.body;
   json_t *rackLayout = layout.json.get();
   EXPECT_EQ(Member(rackLayout, "rackId") + "|" + Member(rackLayout, "name") + "|" + Member(rackLayout, "height"),
             std::to_string(rack->getId()) + "|rack-r1|42");
   json_t *objects = json_object_get(rackLayout, "objects");
   // The node at position 20 is left out for this reader. The count is asserted before the first
   // element is read.
   ASSERT_EQ(json_array_size(objects), 1u) << layout.body;
   EXPECT_EQ(Member(json_array_get(objects, 0), "name") + "@" + Member(json_array_get(objects, 0), "rackPosition"), "mounted@10");

   ApiReply plan = Get(reader, PathOf(room, "/floor-plan"));
   ASSERT_EQ(plan.status, 200) << plan.body;
   EXPECT_EQ(Member(plan.json.get(), "roomId") + "|" + Member(plan.json.get(), "name"), std::to_string(room->getId()) + "|hall-1");
   json_t *racks = json_object_get(plan.json.get(), "racks");
   ASSERT_EQ(json_array_size(racks), 1u) << plan.body;
   EXPECT_EQ(Member(json_array_get(racks, 0), "name"), "rack-r1");
}

TEST_F(RackRoomLayoutTest, PassiveElementsAreCreatedChangedAndRemovedWithTheirAuditRecords)
{
   // Both kinds go through the same steps, so racks and rooms must agree in statuses, headers and
   // audit texts.
   for (const HolderKind *kind : {&RACK_KIND, &ROOM_KIND})
   {
      SCOPED_TRACE(kind->noun);
      std::shared_ptr<NetObj> holder = holderOf(*kind);
      // Taken before the first change of this round, so that the rows read at the end belong to
      // this holder alone.
      int32_t mark = AuditMark();
      ApiReply created = Post(editor, ElementsPath(holder, *kind), kind->element);
      ASSERT_EQ(created.status, 201) << created.body;
      auto elementId = static_cast<uint32_t>(json_integer_value(json_object_get(created.json.get(), "id")));
      // A missing "id" reads as 0, which this rejects before the value is built into paths.
      ASSERT_NE(elementId, 0u);
      // The header has to name the very path that the change and the removal use below.
      EXPECT_EQ(HeaderValue(created.headers, "Location"), ElementsPath(holder, *kind, "/" + std::to_string(elementId)));
      JsonDocument layout = layoutOf(*kind);
      json_t *listed = json_array_get(json_object_get(layout.get(), "passiveElements"), 0);
      EXPECT_EQ(Member(listed, "id") + "|" + Member(listed, "name"), std::to_string(elementId) + "|" + Member(created.json.get(), "name"));

      std::string elementPath = ElementsPath(holder, *kind, "/" + std::to_string(elementId));
      ApiReply changed = Patch(editor, elementPath, kind->change);
      ASSERT_EQ(changed.status, 200) << changed.body;
      EXPECT_EQ(Member(changed.json.get(), kind->changedMember), kind->changedValue);
      layout = layoutOf(*kind);
      // Looked up anew because the assignment above released the old document, and with it the
      // element "listed" pointed to.
      listed = json_array_get(json_object_get(layout.get(), "passiveElements"), 0);
      EXPECT_EQ(Member(listed, kind->changedMember), kind->changedValue);

      ApiReply removed = Delete(editor, elementPath);
      EXPECT_EQ(removed.status, 204);
      EXPECT_TRUE(removed.body.empty());
      // The temporary document lives until the end of the full expression, so the borrowed array
      // is still valid when it is counted.
      EXPECT_EQ(json_array_size(json_object_get(layoutOf(*kind).get(), "passiveElements")), 0u);
      // The identifier is well formed but no longer names an element, hence 404. These two failed
      // requests also leave no audit row, as the list of messages below shows.
      EXPECT_EQ(Patch(editor, elementPath, kind->change).status, 404);
      EXPECT_EQ(Delete(editor, elementPath).status, 404);

      std::wstring noun(kind->noun, kind->noun + strlen(kind->noun));
      std::wstring element = L"Passive element [" + std::to_wstring(elementId) + L"] ";
      std::wstring holderText = noun + L" " + holder->getName() + L" [" + std::to_wstring(holder->getId()) + L"]";
      std::vector<std::wstring> messages;
      for (const AuditRow &row : AuditSince(mark))
      {
         EXPECT_EQ(row.subsystem + L"|" + std::to_wstring(row.success) + L"|" + std::to_wstring(row.objectId),
                   L"OBJECTS|1|" + std::to_wstring(holder->getId()));
         messages.push_back(row.message);
      }
      // Comparing whole vectors pins the number and the order of the rows. For a rack with
      // identifier 12 and element 3 the first reads "Passive element [3] added to rack rack-r1
      // [12]".
      EXPECT_EQ(messages, (std::vector<std::wstring>{element + L"added to " + holderText, element + L"of " + holderText + L" changed",
                                                     element + L"removed from " + holderText}));
   }
}

TEST_F(RackRoomLayoutTest, RefusedRequestsLeaveTheElementsAsTheyWere)
{
   // One element of each kind exists before the refusals, so that changes and removals have a real
   // target and fail for the reason under test.
   ApiReply rackElement = Post(editor, ElementsPath(rack, RACK_KIND), RACK_KIND.element);
   ApiReply roomElement = Post(editor, ElementsPath(room, ROOM_KIND), ROOM_KIND.element);
   ASSERT_EQ(rackElement.status, 201);
   ASSERT_EQ(roomElement.status, 201);
   std::string rackElementPath = ElementsPath(rack, RACK_KIND, "/" + Member(rackElement.json.get(), "id"));
   std::string roomElementPath = ElementsPath(room, ROOM_KIND, "/" + Member(roomElement.json.get(), "id"));
   // Both layouts as one text, read by the editor, who sees everything; any difference afterwards
   // means that a refused request had an effect.
   std::string before = Dump(layoutOf(RACK_KIND).get()) + Dump(layoutOf(ROOM_KIND).get());
   ApiUser stranger = NewUser();

   // The reader sees the holders but may not modify them, so the writes end in 403. The editor
   // may, so those requests get as far as the kind of holder, the body and the element's
   // identifier. In the last row the editor has rights on the second rack, and the element exists
   // in the first one: 404 shows that elements are looked up within the addressed holder.
   const AnswerCase cases[] = {
      {reader, "GET", PathOf(room, "/rack-layout"), "", 400, ""},
      {reader, "GET", PathOf(rack, "/floor-plan"), "", 400, "Object is not a room"},
      {reader, "GET", "/v1/objects/0/rack-layout", "", 400, ""},
      {reader, "GET", "/v1/objects/0/floor-plan", "", 400, ""},
      {reader, "GET", "/v1/objects/268435440/rack-layout", "", 404, ""},
      {reader, "GET", "/v1/objects/268435440/floor-plan", "", 404, ""},
      {reader, "GET", PathOf(hiddenRack, "/rack-layout"), "", 403, ""},
      {stranger, "GET", PathOf(room, "/floor-plan"), "", 403, ""},
      {reader, "POST", ElementsPath(rack, RACK_KIND), RACK_KIND.element, 403, ""},
      {reader, "PATCH", rackElementPath, RACK_KIND.change, 403, ""},
      {reader, "DELETE", rackElementPath, "", 403, ""},
      {reader, "POST", ElementsPath(room, ROOM_KIND), ROOM_KIND.element, 403, ""},
      {reader, "DELETE", roomElementPath, "", 403, ""},
      {editor, "POST", ElementsPath(room, RACK_KIND), RACK_KIND.element, 400, "Object is not a rack"},
      {editor, "POST", ElementsPath(rack, ROOM_KIND), ROOM_KIND.element, 400, "Object is not a room"},
      {editor, "POST", ElementsPath(rack, RACK_KIND), "[1]", 400, "Request body must be a JSON object"},
      {editor, "POST", ElementsPath(room, ROOM_KIND), "", 400, "Request body must be a JSON object"},
      {editor, "POST", ElementsPath(rack, RACK_KIND), R"({"type":9})", 400, "Invalid passive element definition"},
      {editor, "POST", ElementsPath(room, ROOM_KIND), R"({"type":"LIFT"})", 400, "Invalid passive element definition"},
      {editor, "PATCH", rackElementPath, R"({"orientation":3})", 400, "Invalid passive element definition"},
      {editor, "PATCH", roomElementPath, "[]", 400, "Request body must be a JSON object"},
      {editor, "PATCH", ElementsPath(rack, RACK_KIND, "/0"), RACK_KIND.change, 400, ""},
      {editor, "DELETE", ElementsPath(room, ROOM_KIND, "/0"), "", 400, ""},
      {editor, "PATCH", ElementsPath(room, ROOM_KIND, "/268435440"), ROOM_KIND.change, 404, ""},
      {editor, "DELETE", ElementsPath(rack, RACK_KIND, "/268435440"), "", 404, ""},
      {editor, "DELETE", ElementsPath(hiddenRack, RACK_KIND, "/" + Member(rackElement.json.get(), "id")), "", 404, ""},
   };
   // Set after the two elements were created, whose successful audit rows would otherwise be
   // counted below.
   int32_t mark = AuditMark();
   ExpectAnswers(cases);
   EXPECT_EQ(Dump(layoutOf(RACK_KIND).get()) + Dump(layoutOf(ROOM_KIND).get()), before);

   // Only the refused modifications are recorded, as failures.
   size_t refusals = 0;
   for (const AuditRow &row : AuditSince(mark))
   {
      EXPECT_FALSE(row.success) << Narrow(row.message);
      EXPECT_EQ(row.userId, reader.id) << Narrow(row.message);
      refusals++;
   }
   // The reader's three writes to the rack and two to the room. The refused reads, the stranger's
   // included, and the editor's 400 and 404 answers add no row.
   EXPECT_EQ(refusals, 5u);
}

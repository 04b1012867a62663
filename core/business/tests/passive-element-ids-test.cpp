// New passive elements of a rack or a room from a client's message, made
// while the object's save holds its transaction open: the element's id is
// taken under the object's lock, which the save takes inside its
// transaction. With the group's spare block stored, the id comes from it
// without waiting for the write turn, and the save commits with the element.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "save-held-open.h"

#include <ovcore-business-rack.h>
#include <ovcore-business-room.h>
#include <ovcore-kernel-ids.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

#include <jansson.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
class PassiveElementIdsTest : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override
   {
      ResetObjectStore();
      ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   }
};

// A message with one new element (id 0) in the list, the rest of its fields
// left at zero.
OVCPMessage OneNewElement(const wchar_t *name)
{
   OVCPMessage msg;
   msg.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(1));
   msg.setField(VID_ELEMENT_LIST_BASE, static_cast<uint32_t>(0));
   msg.setField(VID_ELEMENT_LIST_BASE + 1, name);
   return msg;
}

std::shared_ptr<Room> EmptyRoom()
{
   json_t *request = json_object();
   auto room = std::make_shared<Room>(L"hall", request);
   json_decref(request);
   return room;
}

struct ElementCase
{
   const char *name;
   int group;
   std::shared_ptr<NetObj> object;
   // The id of the object's first element, 0 for none.
   std::function<uint32_t()> firstElementId;
};
} // namespace

TEST_F(PassiveElementIdsTest, ANewElementTakesItsIdFromTheSpareWhileTheObjectsSaveIsOpen)
{
   auto rack = Insert(std::make_shared<Rack>(L"r1", 42, 600, 1000));
   auto room = Insert(EmptyRoom());
   const ElementCase cases[] = {
       {"rack", IDG_RACK_ELEMENT, rack,
        [rack]
        {
           std::vector<RackPassiveElement> elements = rack->getPassiveElements();
           return elements.empty() ? 0u : elements[0].id;
        }},
       {"room", IDG_ROOM_ELEMENT, room,
        [room]
        {
           std::vector<RoomPassiveElement> elements = room->getPassiveElements();
           return elements.empty() ? 0u : elements[0].id;
        }},
   };
   for (const ElementCase &c : cases)
   {
      SCOPED_TRACE(c.name);
      OnlyTheSpareLeft(c.group);
      uint32_t rcc = RCC_SUCCESS;
      std::shared_ptr<NetObj> object = c.object;
      EXPECT_TRUE(RivalFinishesBesideOpenSave(*object, [object, &rcc] { rcc = object->modifyFromMessage(OneNewElement(L"panel"), nullptr); }));
      EXPECT_EQ(rcc, RCC_SUCCESS);
      EXPECT_NE(c.firstElementId(), 0u);
      EXPECT_EQ(QueryValue((L"SELECT count(*) FROM object_properties WHERE object_id=" + std::to_wstring(object->getId())).c_str()), L"1");
   }
}

// A network map changed and read by a client over a real connection: the
// content a client sends (links with its connector names at +3/+4 and
// element identifiers at +5/+6) comes back in the server's orientation,
// with the radius and seed rules applied.
#include "object-session-fixture.h"

#include <ovcore-classes-networkmap.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>

namespace
{
constexpr uint32_t ELEMENT_BASE = MAP_ELEMENT_MESSAGE_BASE;
constexpr uint32_t LINK_BASE = MAP_LINK_MESSAGE_BASE;

void AddObjectElement(OVCPMessage &msg, uint32_t index, uint32_t elementId, uint32_t objectId)
{
   uint32_t base = ELEMENT_BASE + index * MAP_ELEMENT_MESSAGE_FIELDS;
   msg.setField(base, elementId);
   msg.setField(base + 1, static_cast<int16_t>(MAP_ELEMENT_OBJECT));
   msg.setField(base + 2, static_cast<int32_t>(10 * index));
   msg.setField(base + 3, static_cast<int32_t>(20));
   msg.setField(base + 10, objectId);
}

// The map's object message as a client receives it; null when none came.
std::unique_ptr<OVCPMessage> ReadObject(OVCPTestClient &client, uint32_t objectId)
{
   OVCPMessage msg(CMD_GET_SELECTED_OBJECTS, client.newRequestId());
   msg.setField(VID_FLAGS, static_cast<uint16_t>(0x02));
   msg.setFieldFromInt32Array(VID_OBJECT_LIST, 1, &objectId);
   if (!client.send(msg) || (client.waitForReply(msg.getId()) == nullptr))
      return nullptr;
   std::vector<std::unique_ptr<OVCPMessage>> stream =
       StreamUntil(client, msg.getId(), [](const OVCPMessage &m) { return m.getCode() == CMD_REQUEST_COMPLETED; });
   for (std::unique_ptr<OVCPMessage> &m : stream)
   {
      if ((m->getCode() == CMD_OBJECT) && (m->getFieldAsUInt32(VID_OBJECT_ID) == objectId))
         return std::move(m);
   }
   return nullptr;
}

std::wstring Text(const OVCPMessage &msg, uint32_t field)
{
   wchar_t text[256];
   return msg.getFieldAsString(field, text, 256);
}
} // namespace

class NetworkMapFormRequestTest : public ObjectSessionTest
{
};

TEST_F(NetworkMapFormRequestTest, AClientsContentComesBackInTheServersLinkOrientation)
{
   auto map = Insert(std::make_shared<NetworkMap>(MAP_TYPE_CUSTOM, IntegerArray<uint32_t>()));
   map->setName(L"map");
   map->publish();
   uint32_t editorId = NewUser(L"map-editor");
   map->setUserAccess(editorId, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   // A map grows only from seeds its editor may read.
   for (uint32_t seedId : {5u, 7u})
      FindObjectById(seedId)->setUserAccess(editorId, OBJECT_ACCESS_READ);
   LoggedInClient &editor = connectAs(editorId);

   uint32_t rcc = editor.rcc(CMD_MODIFY_OBJECT, map->getId(), [](OVCPMessage &msg) {
      msg.setField(VID_NUM_ELEMENTS, 2u);
      AddObjectElement(msg, 0, 1, 9101);
      AddObjectElement(msg, 1, 2, 9102);
      msg.setField(VID_NUM_LINKS, 1u);
      msg.setField(LINK_BASE, 40u);
      msg.setField(LINK_BASE + 1, L"uplink");
      msg.setField(LINK_BASE + 3, L"left port");
      msg.setField(LINK_BASE + 4, L"right port");
      msg.setField(LINK_BASE + 5, 1u);
      msg.setField(LINK_BASE + 6, 2u);
      msg.setField(LINK_BASE + 12, 9201u);
      msg.setField(VID_DISCOVERY_RADIUS, static_cast<int16_t>(300));
      uint32_t seeds[] = {5, 7, 5};
      msg.setFieldFromInt32Array(VID_SEED_OBJECTS, 3, seeds);
   });
   ASSERT_EQ(rcc, RCC_SUCCESS);

   std::unique_ptr<OVCPMessage> object = ReadObject(editor.client, map->getId());
   ASSERT_NE(object, nullptr);
   EXPECT_EQ(object->getFieldAsInt16(VID_DISCOVERY_RADIUS), 0);
   uint32_t seeds[4] = {};
   EXPECT_EQ(object->getFieldAsInt32Array(VID_SEED_OBJECTS, 4, seeds), 2u);
   EXPECT_EQ(seeds[0], 5u);
   EXPECT_EQ(seeds[1], 7u);
   ASSERT_EQ(object->getFieldAsUInt32(VID_NUM_ELEMENTS), 2u);
   EXPECT_EQ(object->getFieldAsUInt32(ELEMENT_BASE + MAP_ELEMENT_MESSAGE_FIELDS + 10), 9102u);
   ASSERT_EQ(object->getFieldAsUInt32(VID_NUM_LINKS), 1u);
   EXPECT_EQ(object->getFieldAsUInt32(LINK_BASE), 40u);
   EXPECT_EQ(Text(*object, LINK_BASE + 1), L"uplink");
   EXPECT_EQ(object->getFieldAsUInt32(LINK_BASE + 3), 1u);
   EXPECT_EQ(object->getFieldAsUInt32(LINK_BASE + 4), 2u);
   EXPECT_EQ(Text(*object, LINK_BASE + 5), L"left port");
   EXPECT_EQ(Text(*object, LINK_BASE + 6), L"right port");
   EXPECT_EQ(object->getFieldAsUInt32(LINK_BASE + 12), 9201u);
   EXPECT_EQ(map->getObjectReferenceCount(9201), 1u);
}

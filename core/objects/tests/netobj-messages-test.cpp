// Object messages: what the essential and the full form carry, and modify
// requests in message form, read back through the object and its message.
#include "netobj-test-messages.h"
#include "netobj-test-object.h"
#include "netobj-test-observers.h"

#include <ovcore-objects-pollable.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovcore-objects-module-data.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
class MessageObject : public TestObject
{
 public:
   MessageObject(uint32_t objectId, const wchar_t *objectName) : TestObject(objectId, objectName) {}

   void setFlags(uint32_t flags) { m_flags = flags; }
   uint32_t flags() const { return m_flags; }
   bool hasTrustedList() const { return m_trustedObjects != nullptr; }
   bool hasPortStopList() const { return m_portStopList != nullptr; }
   void setPortStopList(std::initializer_list<PortStopEntry> entries)
   {
      m_portStopList = new StructArray<PortStopEntry>();
      for (const PortStopEntry &e : entries)
         m_portStopList->add(e);
   }
   const PortStopEntry *portStopEntry(int index) const { return m_portStopList->get(index); }
   void clearModified() { m_modified = 0; }

 private:
   Pollable m_polling{this, POLL_TYPE_STATUS};
};

class LabelData : public ModuleData
{
 public:
   explicit LabelData(const wchar_t *label) : m_label(label) {}
   void fillMessage(OVCPMessage *msg, uint32_t baseId) const override { msg->setField(baseId, m_label); }

 private:
   const wchar_t *m_label;
};

struct LinkedObjects
{
   std::shared_ptr<MessageObject> parent = std::make_shared<MessageObject>(10, L"parent");
   std::shared_ptr<MessageObject> object = std::make_shared<MessageObject>(11, L"object");
   std::shared_ptr<MessageObject> child = std::make_shared<MessageObject>(12, L"child");

   LinkedObjects()
   {
      NetObj::linkObjects(parent, object);
      NetObj::linkObjects(object, child);
      object->setCustomAttribute(L"$internal", SharedString(L"1"), 0, StateChange::CLEAR);
      object->setCustomAttribute(L"$$hidden", SharedString(L"2"), 0, StateChange::CLEAR);
      object->setCustomAttribute(L"color", SharedString(L"red"), 0, StateChange::SET);
      object->setPortStopList({{161, 'U'}});
   }
};

TEST(ObjectMessage, ModuleDataRecordsFollowTheirModuleNames)
{
   auto object = std::make_shared<MessageObject>(1, L"object");
   object->setModuleData(L"alpha", new LabelData(L"first"));
   object->setModuleData(L"beta", new LabelData(L"second"));
   std::unique_ptr<OVCPMessage> msg = FilledMessage(*object, true);
   EXPECT_EQ(msg->getFieldAsInt16(VID_NUM_MODULE_DATA), 2);
   EXPECT_EQ(StringField(*msg, VID_MODULE_DATA_BASE), L"alpha");
   EXPECT_EQ(StringField(*msg, VID_MODULE_DATA_BASE + 1), L"first");
   EXPECT_EQ(StringField(*msg, VID_MODULE_DATA_BASE + 0x100000), L"beta");
   EXPECT_EQ(StringField(*msg, VID_MODULE_DATA_BASE + 0x100001), L"second");
}

TEST(ObjectMessage, InheritedTimeZoneNamesItsSource)
{
   auto parent = std::make_shared<MessageObject>(10, L"site");
   auto object = std::make_shared<MessageObject>(11, L"object");
   NetObj::linkObjects(parent, object);
   parent->setCustomAttribute(L"$$timeZone", SharedString(L"UTC|UTC0"), 0, StateChange::SET);
   std::unique_ptr<OVCPMessage> msg = FilledMessage(*object, true);
   EXPECT_EQ(StringField(*msg, VID_TIMEZONE), L"UTC");
   EXPECT_EQ(StringField(*msg, VID_TIMEZONE_RULE), L"UTC0");
   EXPECT_EQ(msg->getFieldAsUInt32(VID_DESTINATION_OBJECT_ID), 10u);
}

TEST(ObjectMessage, EssentialFormIsPartialAndCarriesNoLists)
{
   LinkedObjects tree;
   std::unique_ptr<OVCPMessage> msg = FilledMessage(*tree.object, false);

   EXPECT_EQ(msg->getFieldAsInt16(VID_PARTIAL_OBJECT), 1);
   EXPECT_EQ(msg->getFieldAsUInt32(VID_OBJECT_ID), 11u);
   EXPECT_EQ(StringField(*msg, VID_OBJECT_NAME), L"object");
   EXPECT_EQ(msg->getFieldAsGUID(VID_GUID), tree.object->getGuid());
   EXPECT_TRUE(msg->isFieldExist(VID_ALIAS));
   for (uint32_t fieldId : {VID_FLAGS, VID_NUM_CUSTOM_ATTRIBUTES, VID_DASHBOARDS, VID_ACL_SIZE, VID_PARENT_COUNT, VID_CHILD_COUNT,
                            VID_RESPONSIBLE_USERS_COUNT, VID_PORT_STOP_COUNT, VID_NUM_POLL_STATES, VID_NUM_MODULE_DATA})
      EXPECT_FALSE(msg->isFieldExist(fieldId)) << fieldId;
}

TEST(ObjectMessage, FullFormCarriesListsButNoServerAttributes)
{
   LinkedObjects tree;
   tree.object->setTrustedObjects(IntegerArray<uint32_t>());
   std::unique_ptr<OVCPMessage> msg = FilledMessage(*tree.object, true);

   EXPECT_FALSE(msg->isFieldExist(VID_PARTIAL_OBJECT));
   EXPECT_EQ(msg->getFieldAsUInt32(VID_NUM_CUSTOM_ATTRIBUTES), 1u);
   EXPECT_EQ(StringField(*msg, VID_LIST_BASE_7), L"color");
   EXPECT_EQ(StringField(*msg, VID_LIST_BASE_7 + 1), L"red");
   EXPECT_EQ(msg->getFieldAsUInt32(VID_LIST_BASE_7 + 2), static_cast<uint32_t>(CAF_INHERITABLE));
   EXPECT_FALSE(msg->isFieldExist(VID_LIST_BASE_7 + 4));
   EXPECT_EQ(msg->getFieldAsUInt32(VID_PARENT_COUNT), 1u);
   EXPECT_EQ(msg->getFieldAsUInt32(VID_PARENT_ID_BASE), 10u);
   EXPECT_EQ(msg->getFieldAsUInt32(VID_CHILD_COUNT), 1u);
   EXPECT_EQ(msg->getFieldAsUInt32(VID_CHILD_ID_BASE), 12u);
   EXPECT_EQ(msg->getFieldAsUInt32(VID_RESPONSIBLE_USERS_COUNT), 0u);
   EXPECT_EQ(msg->getFieldAsUInt32(VID_PORT_STOP_COUNT), 1u);
   EXPECT_EQ(msg->getFieldAsUInt32(VID_PORT_STOP_LIST_BASE), 161u);
   EXPECT_EQ(msg->getFieldAsInt16(VID_PORT_STOP_LIST_BASE + 1), 'U');
   EXPECT_EQ(msg->getFieldAsInt16(VID_NUM_MODULE_DATA), 0);
   EXPECT_TRUE(msg->isFieldExist(VID_ACL_SIZE));
   EXPECT_TRUE(msg->isFieldExist(VID_NUM_POLL_STATES));
   EXPECT_TRUE(msg->isFieldExist(VID_DASHBOARDS));
   EXPECT_FALSE(msg->isFieldExist(VID_TRUSTED_OBJECTS)); // only a list with members is sent
   EXPECT_FALSE(msg->isFieldExist(VID_TIMEZONE));
}

TEST(ModifyFromMessage, NameKeepsItsRoomAndLosesControlCharacters)
{
   auto object = std::make_shared<MessageObject>(1, L"old");
   OVCPMessage msg;
   msg.setField(VID_OBJECT_NAME, (L"core\trouter" + std::wstring(70, L'x')).c_str());
   EXPECT_EQ(object->modifyFromMessage(msg, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(std::wstring(object->getName()), (L"core router" + std::wstring(52, L'x')));
}

TEST(ModifyFromMessage, FlagsTakeTheBitsTheMaskSelects)
{
   struct Case
   {
      bool withMask;
      uint32_t expected;
   };
   for (Case c : {Case{true, 0x7}, Case{false, 0x5}})
   {
      auto object = std::make_shared<MessageObject>(1, L"flags");
      object->setFlags(0x3);
      OVCPMessage msg;
      msg.setField(VID_FLAGS, static_cast<uint32_t>(0x5));
      if (c.withMask)
         msg.setField(VID_FLAGS_MASK, static_cast<uint32_t>(0x4));
      object->modifyFromMessage(msg, nullptr);
      EXPECT_EQ(object->flags(), c.expected) << c.withMask;
   }
}

TEST(ModifyFromMessage, FieldsPresentReplaceTheObjectsAndTheRestStays)
{
   auto object = std::make_shared<MessageObject>(1, L"object");
   object->setComments(L"kept");
   object->setCategoryId(9);
   object->clearModified();
   uuid image = uuid::generate();

   OVCPMessage msg;
   msg.setField(VID_ALIAS, L"alias");
   msg.setField(VID_NAME_ON_MAP, L"on map");
   msg.setField(VID_COMMENTS, L"ignored");
   msg.setField(VID_IS_SYSTEM, true);
   msg.setField(VID_MAP_IMAGE, image);
   msg.setField(VID_DRILL_DOWN_OBJECT_ID, static_cast<uint32_t>(77));
   msg.setField(VID_AI_HINT, L"hint");
   msg.setField(VID_CITY, L"Riga");
   msg.setField(VID_POSTCODE, L"LV-1050");
   msg.setField(VID_STATUS_CALCULATION_ALG, static_cast<int16_t>(3));
   msg.setField(VID_STATUS_PROPAGATION_ALG, static_cast<int16_t>(4));
   msg.setField(VID_STATUS_SHIFT, static_cast<int16_t>(-1));
   for (uint32_t i = 0; i < 4; i++)
   {
      msg.setField(VID_STATUS_TRANSLATION_1 + i, static_cast<int16_t>(4 - i));
      msg.setField(VID_STATUS_THRESHOLD_1 + i, static_cast<int16_t>(90 - 10 * i));
   }
   uint32_t dashboards[] = {5, 6};
   msg.setFieldFromInt32Array(VID_DASHBOARDS, 2, dashboards);
   msg.setField(VID_NUM_URLS, static_cast<uint32_t>(2));
   ObjectUrl(1, "https://one", "first").fillMessage(&msg, VID_URL_LIST_BASE);
   ObjectUrl(2, "https://two", "").fillMessage(&msg, VID_URL_LIST_BASE + 10);
   EXPECT_EQ(object->modifyFromMessage(msg, nullptr), static_cast<uint32_t>(RCC_SUCCESS));

   EXPECT_EQ(object->getModified(), CHANGE_ALL);
   EXPECT_STREQ(object->getComments().cstr(), L"kept");
   EXPECT_EQ(object->getCategoryId(), 9u);
   EXPECT_STREQ(object->getAlias().cstr(), L"alias");
   std::unique_ptr<OVCPMessage> out = FilledMessage(*object, true);
   EXPECT_EQ(StringField(*out, VID_NAME_ON_MAP), L"on map");
   EXPECT_EQ(out->getFieldAsInt16(VID_IS_SYSTEM), 1);
   EXPECT_EQ(out->getFieldAsGUID(VID_MAP_IMAGE), image);
   EXPECT_EQ(out->getFieldAsUInt32(VID_DRILL_DOWN_OBJECT_ID), 77u);
   EXPECT_EQ(StringField(*out, VID_AI_HINT), L"hint");
   EXPECT_EQ(StringField(*out, VID_CITY), L"Riga");
   EXPECT_EQ(StringField(*out, VID_POSTCODE), L"LV-1050");
   EXPECT_EQ(StringField(*out, VID_COUNTRY), L"");
   // Only the calculation algorithm's presence is tested: the others are
   // taken as they are, absent ones as 0.
   EXPECT_EQ(out->getFieldAsInt16(VID_STATUS_CALCULATION_ALG), 3);
   EXPECT_EQ(out->getFieldAsInt16(VID_STATUS_PROPAGATION_ALG), 4);
   EXPECT_EQ(out->getFieldAsInt16(VID_FIXED_STATUS), 0);
   EXPECT_EQ(out->getFieldAsInt16(VID_STATUS_SHIFT), -1);
   EXPECT_EQ(out->getFieldAsInt16(VID_STATUS_TRANSLATION_4), 1);
   EXPECT_EQ(out->getFieldAsInt16(VID_STATUS_SINGLE_THRESHOLD), 0);
   EXPECT_EQ(out->getFieldAsInt16(VID_STATUS_THRESHOLD_2), 80);
   uint32_t readBack[4] = {};
   EXPECT_EQ(out->getFieldAsInt32Array(VID_DASHBOARDS, 4, readBack), 2u);
   EXPECT_EQ(readBack[1], 6u);
   EXPECT_EQ(out->getFieldAsUInt32(VID_NUM_URLS), 2u);
   ObjectUrl second(*out, VID_URL_LIST_BASE + 10);
   EXPECT_EQ(second.getUrl(), "https://two");
}

TEST(ModifyFromMessage, TrustedObjectsAreReplacedAndAnEmptyFieldReleasesThem)
{
   auto object = std::make_shared<MessageObject>(1, L"object");
   OVCPMessage msg;
   uint32_t ids[] = {3, 4};
   msg.setFieldFromInt32Array(VID_TRUSTED_OBJECTS, 2, ids);
   object->modifyFromMessage(msg, nullptr);
   uint32_t readBack[4] = {};
   EXPECT_EQ(FilledMessage(*object, true)->getFieldAsInt32Array(VID_TRUSTED_OBJECTS, 4, readBack), 2u);
   EXPECT_EQ(readBack[0], 3u);

   msg.setFieldFromInt32Array(VID_TRUSTED_OBJECTS, 0, ids);
   object->modifyFromMessage(msg, nullptr);
   EXPECT_FALSE(object->hasTrustedList());
}

TEST(ModifyFromMessage, ListsOfUsersAndPortsAreReplacedOrCleared)
{
   EventRecorder events;
   auto object = std::make_shared<MessageObject>(1, L"object");
   OVCPMessage msg;
   msg.setField(VID_RESPONSIBLE_USERS_COUNT, static_cast<uint32_t>(2));
   msg.setField(VID_RESPONSIBLE_USERS_BASE, static_cast<uint32_t>(7));
   msg.setField(VID_RESPONSIBLE_USERS_BASE + 1, (L"L1" + std::wstring(40, L't')).c_str());
   msg.setField(VID_RESPONSIBLE_USERS_BASE + 10, static_cast<uint32_t>(8));
   msg.setField(VID_PORT_STOP_COUNT, static_cast<uint32_t>(1));
   msg.setField(VID_PORT_STOP_LIST_BASE, static_cast<uint32_t>(0x10000 + 162));
   msg.setField(VID_PORT_STOP_LIST_BASE + 1, static_cast<int16_t>('T'));
   object->modifyFromMessage(msg, nullptr);

   StructArray<ResponsibleUser> *users = object->getResponsibleUsers();
   ASSERT_EQ(users->size(), 2);
   EXPECT_EQ(users->get(0)->userId, 7u);
   EXPECT_EQ(std::wstring(users->get(0)->tag), L"L1" + std::wstring(29, L't'));
   EXPECT_EQ(users->get(1)->userId, 8u);
   delete users;
   EXPECT_EQ(object->portStopEntry(0)->port, 162);
   EXPECT_EQ(object->portStopEntry(0)->protocol, 'T');
   EXPECT_EQ(events.events().size(), 2u);

   msg.setField(VID_RESPONSIBLE_USERS_COUNT, static_cast<uint32_t>(0));
   msg.setField(VID_PORT_STOP_COUNT, static_cast<int32_t>(-1));
   object->modifyFromMessage(msg, nullptr);
   users = object->getResponsibleUsers();
   EXPECT_EQ(users->size(), 0);
   delete users;
   EXPECT_FALSE(object->hasPortStopList());
}

TEST(ModifyFromMessage, AccessListAndInheritanceComeTogether)
{
   auto object = std::make_shared<MessageObject>(1, L"object");
   OVCPMessage msg;
   msg.setField(VID_ACL_SIZE, static_cast<int32_t>(1));
   msg.setField(VID_ACL_USER_BASE, static_cast<uint32_t>(5));
   msg.setField(VID_ACL_BASE, static_cast<uint64_t>(ACCESS_READ));
   msg.setField(VID_INHERIT_RIGHTS, false);
   object->modifyFromMessage(msg, nullptr);
   EXPECT_EQ(object->getUserRights(5), static_cast<uint64_t>(ACCESS_READ));
   EXPECT_EQ(FilledMessage(*object, true)->getFieldAsInt16(VID_INHERIT_RIGHTS), 0);
}

TEST(ModifyFromMessage, EmptyTimeZoneRemovesItAndIgnoresTheRule)
{
   auto object = std::make_shared<MessageObject>(1, L"object");
   object->setCustomAttribute(L"$$timeZone", SharedString(L"Europe/Riga|EET-2EEST,M3.5.0/3,M10.5.0/4"), 0, StateChange::SET);
   std::unique_ptr<OVCPMessage> out = FilledMessage(*object, true);
   EXPECT_EQ(StringField(*out, VID_TIMEZONE), L"Europe/Riga");
   EXPECT_EQ(StringField(*out, VID_TIMEZONE_RULE), L"EET-2EEST,M3.5.0/3,M10.5.0/4");
   EXPECT_EQ(out->getFieldAsUInt32(VID_DESTINATION_OBJECT_ID), 0u);

   OVCPMessage msg;
   msg.setField(VID_TIMEZONE, L"");
   msg.setField(VID_TIMEZONE_RULE, L"UTC0");
   EXPECT_EQ(object->modifyFromMessage(msg, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(object->getTimeZone().isNull());
}

TEST(ModifyFromMessage, TimeZoneTakesTheGivenOrTheResolvedRule)
{
   struct Case
   {
      const wchar_t *name;
      const wchar_t *rule;
      const wchar_t *stored;
   };
   for (Case c :
        {Case{L"Europe/Riga", nullptr, L"Europe/Riga|EET-2EEST,M3.5.0/3,M10.5.0/4"}, Case{L"Office", L"<+03>-3", L"Office|<+03>-3"}})
   {
      auto object = std::make_shared<MessageObject>(1, L"object");
      OVCPMessage msg;
      msg.setField(VID_TIMEZONE, c.name);
      if (c.rule != nullptr)
         msg.setField(VID_TIMEZONE_RULE, c.rule);
      EXPECT_EQ(object->modifyFromMessage(msg, nullptr), static_cast<uint32_t>(RCC_SUCCESS)) << c.name;
      EXPECT_STREQ(object->getCustomAttribute(L"$$timeZone").cstr(), c.stored);
   }
}

// A refused request changes nothing, not even the change marks.
TEST(ModifyFromMessage, RefusedRequestLeavesTheObjectAsItWas)
{
   struct Case
   {
      const wchar_t *what;
      std::function<void(OVCPMessage &)> spoil;
      uint32_t rcc;
   };
   Case cases[] = {
       {L"structured attribute that is no JSON",
        [](OVCPMessage &msg)
        {
           msg.setField(VID_NUM_CUSTOM_ATTRIBUTES, static_cast<uint32_t>(1));
           msg.setField(VID_CUSTOM_ATTRIBUTES_BASE, L"doc");
           msg.setField(VID_CUSTOM_ATTRIBUTES_BASE + 1, L"{broken");
           msg.setField(VID_CUSTOM_ATTRIBUTES_BASE + 2, static_cast<uint32_t>(CAF_JSON));
        },
        RCC_INVALID_ARGUMENT},
       {L"unknown time zone", [](OVCPMessage &msg) { msg.setField(VID_TIMEZONE, L"Nowhere/Atlantis"); }, RCC_INVALID_TIME_ZONE},
       {L"time zone rule that does not parse",
        [](OVCPMessage &msg)
        {
           msg.setField(VID_TIMEZONE, L"UTC");
           msg.setField(VID_TIMEZONE_RULE, L"not a rule");
        },
        RCC_INVALID_TIME_ZONE},
   };
   for (const Case &c : cases)
   {
      auto object = std::make_shared<MessageObject>(1, L"object");
      object->setCustomAttribute(L"color", SharedString(L"red"), 0, StateChange::CLEAR);
      object->clearModified();
      OVCPMessage msg;
      msg.setField(VID_OBJECT_NAME, L"renamed");
      msg.setField(VID_RESPONSIBLE_USERS_COUNT, static_cast<uint32_t>(1));
      msg.setField(VID_RESPONSIBLE_USERS_BASE, static_cast<uint32_t>(7));
      c.spoil(msg);
      EXPECT_EQ(object->modifyFromMessage(msg, nullptr), c.rcc) << c.what;
      EXPECT_STREQ(object->getName(), L"object") << c.what;
      EXPECT_STREQ(object->getCustomAttribute(L"color").cstr(), L"red") << c.what;
      StructArray<ResponsibleUser> *users = object->getResponsibleUsers();
      EXPECT_EQ(users->size(), 0) << c.what;
      delete users;
      EXPECT_EQ(object->getModified(), 0u) << c.what;
   }
}
} // namespace

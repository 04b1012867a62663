// Chassis: the controller and rack placement through client messages, JSON
// and a restart of the object store, the checks a new controller and rack
// pass on both paths (a refused change changes nothing), the two bindings
// kept in step on the main pool, and the objects laid out in the chassis.
// Runs on SQLite and on the PostgreSQL test server.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-business-rack.h>
#include <ovcore-classes-chassis.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-server.h>
#include <ovcore-kernel-generic-client-session.h>
#include <ovcore-sessions.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <memory>
#include <string>

namespace
{
constexpr uint32_t USER_ID = 23;
constexpr uint64_t CONTROLLER_RIGHTS = ACCESS_READ | ACCESS_READ_AGENT | ACCESS_READ_SNMP;
const char FRONT_IMAGE[] = "7b1f0c2e-4d3a-4b5c-9e8f-0a1b2c3d4e5f";

class MessageUser : public ClientSession
{
 public:
   uint32_t getUserId() const override { return USER_ID; }
};

class WebUser : public GenericClientSession
{
 public:
   uint32_t getUserId() const override { return USER_ID; }
};

std::string Text(json_t *value)
{
   char *text = json_dumps(value, JSON_ENCODE_ANY);
   std::string result = (text != nullptr) ? text : "(absent)";
   free(text);
   return result;
}

uint32_t ModifyFromJson(NetObj &object, const std::string &text, GenericClientSession *session)
{
   json_error_t error;
   json_t *change = json_loads(text.c_str(), 0, &error);
   EXPECT_NE(change, nullptr) << text;
   uint32_t rcc = object.modifyFromJSON(change, session);
   json_decref(change);
   return rcc;
}

class ChassisTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      controller = Insert(std::make_shared<Node>(L"controller", Address(L"10.7.0.1"), 0));
      controller->setUserAccess(USER_ID, CONTROLLER_RIGHTS);
      rack = Insert(std::make_shared<Rack>(L"rack", 10, 0, 0));
   }
   void TearDown() override
   {
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
      ResetObjectStore();
      ClearTables({L"object_properties", L"acl", L"nodes", L"dc_targets", L"chassis"});
   }

   // Runs the binding updates queued so far.
   static void waitForBindingUpdates()
   {
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   }

   std::shared_ptr<Node> controller;
   std::shared_ptr<Rack> rack;
};
} // namespace

TEST_F(ChassisTest, MessagesAndJsonCarryTheControllerAndThePlacement)
{
   auto chassis = Insert(std::make_shared<Chassis>(L"blades", 0));
   EXPECT_EQ(chassis->getPhysicalPlacement().height, 1) << "one unit after construction";
   MessageUser user;
   OVCPMessage change;
   change.setField(VID_CONTROLLER_ID, controller->getId());
   change.setField(VID_PHYSICAL_CONTAINER_ID, rack->getId());
   change.setField(VID_RACK_IMAGE_FRONT, uuid::parseA(FRONT_IMAGE));
   change.setField(VID_RACK_POSITION, static_cast<int16_t>(3));
   change.setField(VID_RACK_HEIGHT, static_cast<int16_t>(4));
   change.setField(VID_RACK_ORIENTATION, static_cast<int16_t>(2));
   ASSERT_EQ(chassis->modifyFromMessage(change, &user), RCC_SUCCESS);

   OVCPMessage shown;
   chassis->fillMessage(&shown, 0, true);
   EXPECT_EQ(shown.getFieldAsUInt32(VID_CONTROLLER_ID), controller->getId());
   EXPECT_EQ(shown.getFieldAsUInt32(VID_PHYSICAL_CONTAINER_ID), rack->getId());
   EXPECT_EQ(shown.getFieldAsGUID(VID_RACK_IMAGE_FRONT), uuid::parseA(FRONT_IMAGE));
   EXPECT_TRUE(shown.getFieldAsGUID(VID_RACK_IMAGE_REAR).isNull());
   EXPECT_EQ(shown.getFieldAsInt16(VID_RACK_POSITION), 3);
   EXPECT_EQ(shown.getFieldAsInt16(VID_RACK_HEIGHT), 4);
   EXPECT_EQ(shown.getFieldAsInt16(VID_RACK_ORIENTATION), 2);

   json_t *json = chassis->toJson(0);
   EXPECT_EQ(Text(json_object_get(json, "controllerId")), std::to_string(controller->getId()));
   EXPECT_EQ(Text(json_object_get(json, "rackId")), std::to_string(rack->getId()));
   EXPECT_EQ(Text(json_object_get(json, "rackPosition")), "3");
   EXPECT_EQ(Text(json_object_get(json, "rackImageFront")), std::string("\"") + FRONT_IMAGE + "\"");
   json_t *placement = json_object_get(json, "physicalPlacement");
   EXPECT_EQ(Text(json_object_get(placement, "containerId")), std::to_string(rack->getId()));
   EXPECT_EQ(Text(json_object_get(placement, "height")), "4");
   EXPECT_EQ(Text(json_object_get(placement, "orientation")), "2");
   json_decref(json);

   json_t *rackView = json_object();
   EXPECT_EQ(chassis->getRackPlacement(rackView), 3u);
   EXPECT_EQ(Text(json_object_get(rackView, "rackHeight")), "4");
   json_decref(rackView);

   WebUser webUser;
   ASSERT_EQ(ModifyFromJson(*chassis, "{\"controllerId\":null,\"physicalPlacement\":{\"position\":7,\"imageFront\":null}}", &webUser),
             RCC_SUCCESS);
   PhysicalPlacement moved = chassis->getPhysicalPlacement();
   EXPECT_EQ(chassis->getControllerId(), 0u);
   EXPECT_EQ(moved.position, 7);
   EXPECT_EQ(moved.height, 4) << "members not named stay";
   EXPECT_EQ(moved.containerId, rack->getId());
   EXPECT_TRUE(moved.imageFront.isNull());
}

// Each new controller passes the same checks on both paths; a refused
// request leaves the name it also carries.
TEST_F(ChassisTest, ANewControllerMustBeANodeOutsideTheChassisTheUserMayReadThrough)
{
   auto blade = Insert(std::make_shared<Node>(L"blade", Address(L"10.7.0.2"), 0));
   blade->setUserAccess(USER_ID, CONTROLLER_RIGHTS);
   auto plain = Insert(std::make_shared<Node>(L"plain", Address(L"10.7.0.3"), 0));
   struct Case
   {
      const char *description;
      uint32_t controllerId;
      uint64_t rights; // given on plain
      uint32_t rcc;
   };
   const Case cases[] = {
       {"a node with read, agent and SNMP data", controller->getId(), 0, RCC_SUCCESS},
       {"no such object", 99999, 0, RCC_INVALID_OBJECT_ID},
       {"a rack is no node", rack->getId(), 0, RCC_INVALID_OBJECT_ID},
       {"a node in the chassis", blade->getId(), 0, RCC_OBJECT_LOOP},
       {"no rights", plain->getId(), 0, RCC_ACCESS_DENIED},
       {"read only", plain->getId(), ACCESS_READ, RCC_ACCESS_DENIED},
       {"no SNMP data", plain->getId(), ACCESS_READ | ACCESS_READ_AGENT, RCC_ACCESS_DENIED},
       {"no agent data", plain->getId(), ACCESS_READ | ACCESS_READ_SNMP, RCC_ACCESS_DENIED},
   };
   MessageUser messageUser;
   WebUser webUser;
   for (const Case &c : cases)
   {
      plain->setUserAccess(USER_ID, c.rights);
      for (bool byMessage : {true, false})
      {
         auto chassis = Insert(std::make_shared<Chassis>(L"blades", 0));
         NetObj::linkObjects(chassis, blade);
         uint32_t rcc;
         if (byMessage)
         {
            OVCPMessage change;
            change.setField(VID_CONTROLLER_ID, c.controllerId);
            change.setField(VID_OBJECT_NAME, L"renamed");
            change.setField(VID_RACK_POSITION, static_cast<int16_t>(5));
            rcc = chassis->modifyFromMessage(change, &messageUser);
         }
         else
         {
            rcc = ModifyFromJson(*chassis, "{\"controllerId\":" + std::to_string(c.controllerId) + ",\"name\":\"renamed\"}", &webUser);
         }
         const char *path = byMessage ? "message" : "JSON";
         EXPECT_EQ(rcc, c.rcc) << c.description << " by " << path;
         bool accepted = (c.rcc == RCC_SUCCESS);
         EXPECT_EQ(chassis->getControllerId(), accepted ? c.controllerId : 0u) << c.description << " by " << path;
         EXPECT_STREQ(chassis->getName(), accepted ? L"renamed" : L"blades") << c.description << " by " << path;
         EXPECT_EQ(chassis->getPhysicalPlacement().position, (accepted && byMessage) ? 5 : 0) << c.description << " by " << path;
         NetObj::unlinkObjects(chassis, blade);
      }
   }

   // Keeping the controller asks for nothing.
   auto chassis = Insert(std::make_shared<Chassis>(L"blades", plain->getId()));
   plain->setUserAccess(USER_ID, 0);
   OVCPMessage same;
   same.setField(VID_CONTROLLER_ID, plain->getId());
   same.setField(VID_RACK_HEIGHT, static_cast<int16_t>(2));
   EXPECT_EQ(chassis->modifyFromMessage(same, &messageUser), RCC_SUCCESS);
   EXPECT_EQ(chassis->getPhysicalPlacement().height, 2);
}

TEST_F(ChassisTest, InvalidValuesAreRefusedWholeOnBothPaths)
{
   auto otherChassis = Insert(std::make_shared<Chassis>(L"other", 0));
   auto chassis = Insert(std::make_shared<Chassis>(L"blades", 0));
   std::string rackId = std::to_string(rack->getId());
   struct Case
   {
      std::string change;
      uint32_t rcc;
   };
   const Case cases[] = {
       {"{\"controllerId\":\"7\"}", RCC_INVALID_ARGUMENT},
       {"{\"controllerId\":1.5}", RCC_INVALID_ARGUMENT},
       {"{\"physicalPlacement\":5}", RCC_INVALID_ARGUMENT},
       {"{\"physicalPlacement\":{\"containerId\":99999}}", RCC_INVALID_OBJECT_ID},
       {"{\"physicalPlacement\":{\"containerId\":" + std::to_string(controller->getId()) + "}}", RCC_INVALID_OBJECT_ID},
       {"{\"physicalPlacement\":{\"containerId\":" + std::to_string(otherChassis->getId()) + "}}", RCC_INVALID_OBJECT_ID},
       {"{\"physicalPlacement\":{\"containerId\":" + rackId + ",\"position\":11}}", RCC_INVALID_ARGUMENT},
       {"{\"physicalPlacement\":{\"containerId\":" + rackId + ",\"position\":3,\"height\":4}}", RCC_INVALID_ARGUMENT},
       {"{\"physicalPlacement\":{\"containerId\":" + rackId + ",\"height\":0}}", RCC_INVALID_ARGUMENT},
       {"{\"physicalPlacement\":{\"containerId\":" + rackId + ",\"orientation\":3}}", RCC_INVALID_ARGUMENT},
       {"{\"physicalPlacement\":{\"containerId\":" + rackId + ",\"imageRear\":\"front\"}}", RCC_INVALID_ARGUMENT},
       {"{\"physicalPlacement\":{\"containerId\":" + rackId + "},\"controllerId\":99999}", RCC_INVALID_OBJECT_ID},
   };
   for (const Case &c : cases)
   {
      std::string change = c.change.substr(0, c.change.size() - 1) + ",\"name\":\"renamed\"}";
      EXPECT_EQ(ModifyFromJson(*chassis, change, nullptr), c.rcc) << change;
      EXPECT_STREQ(chassis->getName(), L"blades") << change;
      EXPECT_EQ(chassis->getPhysicalPlacement().containerId, 0u) << change;
   }
   ASSERT_EQ(ModifyFromJson(*chassis, "{\"physicalPlacement\":{\"containerId\":" + rackId + ",\"position\":7,\"height\":4}}", nullptr),
             RCC_SUCCESS)
       << "units 7 down to 4 of a rack of 10 counted from the bottom";

   // By message a rack must be a rack too.
   OVCPMessage notARack;
   notARack.setField(VID_PHYSICAL_CONTAINER_ID, controller->getId());
   notARack.setField(VID_RACK_POSITION, static_cast<int16_t>(1));
   EXPECT_EQ(chassis->modifyFromMessage(notARack, nullptr), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(chassis->getPhysicalPlacement().containerId, rack->getId());
   EXPECT_EQ(chassis->getPhysicalPlacement().position, 7);
}

TEST_F(ChassisTest, BindingsFollowTheRackAndTheControllerFlag)
{
   auto otherRack = Insert(std::make_shared<Rack>(L"old rack", 42, 0, 0));
   auto otherNode = Insert(std::make_shared<Node>(L"old controller", Address(L"10.7.0.9"), 0));
   auto chassis = Insert(std::make_shared<Chassis>(L"blades", 0));
   NetObj::linkObjects(otherRack, chassis);
   NetObj::linkObjects(rack, chassis);
   NetObj::linkObjects(otherNode, chassis);

   ASSERT_EQ(ModifyFromJson(*chassis, "{\"physicalPlacement\":{\"containerId\":" + std::to_string(rack->getId()) + ",\"position\":1}}",
                            nullptr),
             RCC_SUCCESS);
   waitForBindingUpdates();
   EXPECT_TRUE(chassis->isDirectParent(rack->getId()));
   EXPECT_FALSE(chassis->isDirectParent(otherRack->getId())) << "only the rack named stays";

   OVCPMessage bind;
   bind.setField(VID_CONTROLLER_ID, controller->getId());
   bind.setField(VID_FLAGS, CHASSIS_BIND_UNDER_CONTROLLER);
   bind.setField(VID_FLAGS_MASK, CHASSIS_BIND_UNDER_CONTROLLER);
   ASSERT_EQ(chassis->modifyFromMessage(bind, nullptr), RCC_SUCCESS);
   waitForBindingUpdates();
   EXPECT_TRUE(chassis->isDirectParent(controller->getId()));
   EXPECT_FALSE(chassis->isDirectParent(otherNode->getId())) << "another node parent goes";

   NetObj::linkObjects(otherNode, chassis);
   chassis->setBindUnderController(false);
   waitForBindingUpdates();
   EXPECT_FALSE(chassis->isDirectParent(controller->getId()));
   EXPECT_FALSE(chassis->isDirectParent(otherNode->getId()));
   EXPECT_TRUE(chassis->isDirectParent(rack->getId()));

   // A controller below the chassis is never linked above it.
   auto blade = Insert(std::make_shared<Node>(L"blade", Address(L"10.7.0.2"), 0));
   NetObj::linkObjects(chassis, blade);
   auto looped = Insert(std::make_shared<Chassis>(L"looped", blade->getId()));
   NetObj::linkObjects(looped, blade);
   looped->setBindUnderController(true);
   waitForBindingUpdates();
   EXPECT_FALSE(looped->isDirectParent(blade->getId()));

   // A deleted controller is forgotten, its binding left as it is.
   chassis->setBindUnderController(true);
   waitForBindingUpdates();
   chassis->onObjectDelete(*controller);
   EXPECT_EQ(chassis->getControllerId(), 0u);
   EXPECT_TRUE(chassis->isDirectParent(controller->getId()));
}

TEST_F(ChassisTest, TheLayoutListsThePlacedChildrenTheUserMayRead)
{
   auto chassis = Insert(std::make_shared<Chassis>(L"blades", controller->getId()));
   auto blade = Insert(std::make_shared<Node>(L"blade", Address(L"10.7.0.2"), 0));
   NetObj::linkObjects(chassis, blade);
   json_t *layout = chassis->getChassisLayout(USER_ID);
   EXPECT_EQ(Text(json_object_get(layout, "name")), "\"blades\"");
   EXPECT_EQ(Text(json_object_get(layout, "controllerId")), std::to_string(controller->getId()));
   EXPECT_EQ(json_array_size(json_object_get(layout, "objects")), 0u) << "a node gives no chassis placement yet";
   json_decref(layout);
}

TEST_F(ChassisTest, TheControllerAndPlacementComeBackAfterARestart)
{
   ThreadPoolDestroy(g_mainThreadPool);
   ASSERT_TRUE(RestartObjectStore());
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   controller = Insert(std::make_shared<Node>(L"controller", Address(L"10.7.0.1"), 0));
   auto chassis = Insert(std::make_shared<Chassis>(L"blades", controller->getId()));
   OVCPMessage change;
   change.setField(VID_PHYSICAL_CONTAINER_ID, static_cast<uint32_t>(0));
   change.setField(VID_RACK_IMAGE_REAR, uuid::parseA(FRONT_IMAGE));
   change.setField(VID_RACK_POSITION, static_cast<int16_t>(12));
   change.setField(VID_RACK_HEIGHT, static_cast<int16_t>(6));
   change.setField(VID_RACK_ORIENTATION, static_cast<int16_t>(1));
   change.setField(VID_FLAGS, CHASSIS_BIND_UNDER_CONTROLLER);
   ASSERT_EQ(chassis->modifyFromMessage(change, nullptr), RCC_SUCCESS);
   waitForBindingUpdates();
   uint32_t chassisId = chassis->getId();
   SaveEverything();
   EXPECT_EQ(QueryValue((L"SELECT controller_id FROM chassis WHERE id=" + std::to_wstring(chassisId)).c_str()),
             std::to_wstring(controller->getId()));
   chassis.reset();

   ThreadPoolDestroy(g_mainThreadPool);
   ASSERT_TRUE(RestartObjectStore());
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   auto loaded = std::dynamic_pointer_cast<Chassis>(FindObjectById(chassisId, OBJECT_CHASSIS));
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(g_idxChassisById.get(chassisId), loaded);
   EXPECT_EQ(loaded->getControllerId(), controller->getId());
   PhysicalPlacement placement = loaded->getPhysicalPlacement();
   EXPECT_EQ(placement.position, 12);
   EXPECT_EQ(placement.height, 6);
   EXPECT_EQ(placement.orientation, 1);
   EXPECT_TRUE(placement.imageFront.isNull());
   EXPECT_EQ(placement.imageRear, uuid::parseA(FRONT_IMAGE));
   EXPECT_TRUE(loaded->isDirectParent(controller->getId())) << "the load binds it under its controller again";

   ASSERT_TRUE(DeleteInTransaction(*loaded));
   EXPECT_EQ(CountRows(L"chassis", L"id", chassisId), 0);
}

TEST_F(ChassisTest, AChassisWithoutItsRowDoesNotLoad)
{
   auto chassis = Insert(std::make_shared<Chassis>(L"blades", 0));
   ASSERT_TRUE(SaveInTransaction(*chassis));
   ExecuteSQL((L"DELETE FROM chassis WHERE id=" + std::to_wstring(chassis->getId())).c_str());
   auto reloaded = std::make_shared<Chassis>();
   StatementCache cache;
   PooledConnection hdb;
   EXPECT_FALSE(reloaded->loadFromDatabase(hdb, chassis->getId(), cache.slots));
}

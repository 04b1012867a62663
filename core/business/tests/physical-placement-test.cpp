// Placement of nodes and chassis: the extent a rack allows in either
// numbering, the order of the checks of a JSON change and the codes they
// give, a commit that copies only the members named, and the chassis
// placement XML in its stored text, read back.
#include "plant-test-support.h"

#include <ovcore-business-rack.h>
#include <ovcore-classes-chassis.h>
#include <ovcore-classes-physical-placement.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <memory>
#include <string>

namespace
{
// The placement functions are run on literal JSON, with racks, a chassis and a node in the object
// store where a container has to be looked up. A node's change goes through two steps: it is
// checked into a staging set, then a commit copies the named members from staging to the target.
// The tests take these steps separately, so the commit test fills its staging set by hand. Chassis
// placement takes another path, from JSON to XML text and back, with a validator of its own.
const char IMAGE[] = "7b1f0c2e-4d3a-4b5c-9e8f-0a1b2c3d4e5f";

class PhysicalPlacementTest : public PlantTest
{
 protected:
   // The result comes back twice: the code as the return value, the checked members through
   // staging. The parsed change is released before returning, so a caller compares staging and
   // never the JSON.
   uint32_t modify(const NetObj &object, const std::string &change, PhysicalPlacement *staging, bool allowChassis)
   {
      json_t *json = Parse(change);
      uint32_t rcc = ModifyPhysicalPlacementFromJson(json, object, *staging, allowChassis);
      json_decref(json);
      return rcc;
   }
};
} // namespace

TEST_F(PhysicalPlacementTest, TheExtentMustFitTheRackInItsNumbering)
{
   struct Case
   {
      int position, height;
      bool topBottom, valid;
   };
   // In both numberings the position names the topmost unit of the extent. Counted from the bottom
   // it reaches down to position - height + 1, so 2/2 covers units 2 and 1, while 1/2 would need
   // unit 0. Counted from the top it reaches up to position + height - 1, so 41/2 ends at 42,
   // while 42/2 would need 43.
   const Case cases[] = {
       {2, 2, false, true},  {1, 2, false, false}, {42, 2, false, true}, {43, 1, false, false}, {41, 2, true, true},
       {42, 2, true, false}, {1, 42, true, true},  {0, 1, true, false},  {-1, 1, false, false}, {42, 42, false, true},
   };
   for (const Case &c : cases)
      EXPECT_EQ(IsValidRackExtent(c.position, c.height, 42, c.topBottom), c.valid)
          << c.position << "/" << c.height << (c.topBottom ? " from the top" : " from the bottom");
}

TEST_F(PhysicalPlacementTest, AChangeIsCheckedWholeAgainstItsContainer)
{
   auto rack = Insert(std::make_shared<Rack>(L"rack", 42, 0, 0));
   auto topDown = Insert(std::make_shared<Rack>(L"top-down", 42, 0, 0));
   OVCPMessage numbering;
   numbering.setField(VID_TOP_BOTTOM_NUMBERING, static_cast<int16_t>(1));
   // Both racks have 42 units and differ only in numbering. Were this change to fail, 42/2 would
   // fit the second rack too, and the case expecting a refusal would mislead, hence the assertion.
   ASSERT_EQ(topDown->modifyFromMessage(numbering, nullptr), RCC_SUCCESS);
   auto chassis = Insert(std::make_shared<Chassis>(L"blades", 0));
   auto node = Insert(std::make_shared<Node>(L"srv", Address(L"10.63.0.1"), 0));
   auto ownRack = Insert(std::make_shared<Rack>(L"below", 42, 0, 0));
   // With the rack already below the node, placing the node in that rack would close a circle.
   // Position 5 fits the rack, so the loop is the only ground for that case's refusal.
   NetObj::linkObjects(node, ownRack);
   std::string r = std::to_string(rack->getId()), t = std::to_string(topDown->getId()), c = std::to_string(chassis->getId());
   struct Case
   {
      std::string change;
      const NetObj *object;
      bool allowChassis;
      uint32_t rcc;
   };
   // A null is refused for position and height but accepted for containerId and the images.
   // Position 77 passes in the chassis because the 42 unit limit belongs to racks. The chassis is
   // refused as a container where allowChassis is false.
   const Case cases[] = {
       {"[]", node.get(), true, RCC_INVALID_ARGUMENT},
       {"{\"orientation\":3}", node.get(), true, RCC_INVALID_ARGUMENT},
       {"{\"position\":null}", node.get(), true, RCC_INVALID_ARGUMENT},
       {"{\"height\":null}", node.get(), true, RCC_INVALID_ARGUMENT},
       {"{\"containerId\":\"" + r + "\"}", node.get(), true, RCC_INVALID_ARGUMENT},
       {"{\"imageFront\":\"not-an-image\"}", node.get(), true, RCC_INVALID_ARGUMENT},
       {"{\"containerId\":" + r + ",\"position\":1,\"height\":2}", node.get(), true, RCC_INVALID_ARGUMENT},
       {"{\"containerId\":" + r + ",\"position\":2,\"height\":2}", node.get(), true, RCC_SUCCESS},
       {"{\"containerId\":" + t + ",\"position\":42,\"height\":2}", node.get(), true, RCC_INVALID_ARGUMENT},
       {"{\"containerId\":" + t + ",\"position\":41,\"height\":2}", node.get(), true, RCC_SUCCESS},
       {"{\"containerId\":999999,\"position\":1}", node.get(), true, RCC_INVALID_OBJECT_ID},
       {"{\"containerId\":" + std::to_string(node->getId()) + ",\"position\":1}", chassis.get(), false, RCC_INVALID_OBJECT_ID},
       {"{\"containerId\":" + c + "}", chassis.get(), false, RCC_INVALID_OBJECT_ID},
       {"{\"containerId\":" + c + ",\"position\":77}", node.get(), true, RCC_SUCCESS},
       {"{\"containerId\":" + std::to_string(ownRack->getId()) + ",\"position\":5}", node.get(), true, RCC_OBJECT_LOOP},
       {"{\"containerId\":null}", node.get(), true, RCC_SUCCESS},
       {"{\"imageRear\":null,\"imageFront\":\"" + std::string(IMAGE) + "\"}", node.get(), true, RCC_SUCCESS},
   };
   for (const Case &k : cases)
   {
      // A fresh set for each case keeps an accepted change from leaking into the next one.
      PhysicalPlacement staging;
      staging.containerId = 5555;
      // No refused change names position 3, so a position written before a later check failed
      // would show up below.
      staging.position = 3;
      PhysicalPlacement before = staging;
      uint32_t rcc = modify(*k.object, k.change, &staging, k.allowChassis);
      EXPECT_EQ(rcc, k.rcc) << k.change;
      if (rcc != RCC_SUCCESS)
      {
         EXPECT_EQ(staging.containerId, before.containerId) << k.change << " leaves the staging set alone";
         EXPECT_EQ(staging.position, before.position) << k.change;
      }
   }
}

TEST_F(PhysicalPlacementTest, ACommitCopiesOnlyTheMembersNamed)
{
   // The members run container, position, height, orientation, front image, rear image. Height 3
   // differs from the default 1, so an unwanted copy is noticed.
   PhysicalPlacement staging{7, 12, 3, 2, uuid::parseA(IMAGE), uuid::parseA(IMAGE)};
   PhysicalPlacement target;
   json_t *change = Parse("{\"position\":12}");
   CommitPhysicalPlacement(change, staging, target);
   json_decref(change);
   EXPECT_EQ(target.position, 12);
   EXPECT_EQ(target.containerId, 0u);
   EXPECT_EQ(target.height, 1);
   EXPECT_TRUE(target.imageFront.isNull());

   uint32_t container = 0;
   int16_t position = 0, height = 1;
   int32_t orientation = 0;
   uuid front, rear;
   // The values here deliberately disagree with staging: container null against 7, orientation 1
   // against 2. Expecting 7 and 2 shows that the change only selects members, while staging
   // supplies their values.
   change = Parse("{\"containerId\":null,\"imageRear\":null,\"orientation\":1}");
   CommitPhysicalPlacement(change, staging, {container, position, height, orientation, front, rear});
   json_decref(change);
   EXPECT_EQ(container, 7u) << "separate fields through the same references";
   EXPECT_EQ(orientation, 2);
   EXPECT_EQ(rear, uuid::parseA(IMAGE));
   EXPECT_EQ(position, 0);
}

TEST_F(PhysicalPlacementTest, AChassisPlacementIsStoredAsTheFormattedDocument)
{
   // Width is given as hexadecimal text and widthUnits as a boolean; the XML must hold them as 16
   // and 1.
   json_t *placement = Parse("{\"image\":\"" + std::string(IMAGE) +
                             "\",\"height\":2,\"heightUnits\":1,\"width\":\"0x10\",\"widthUnits\":true,\"positionHeight\":5,"
                             "\"positionHeightUnits\":0,\"positionWidth\":-3,\"positionWidthUnits\":1,\"orientation\":1}");
   std::string xml = ChassisPlacementToXml(placement);
   json_decref(placement);
   // Comparing the whole text fixes element order, indentation and the final newline, not just the
   // values.
   EXPECT_EQ(xml,
             "<placement>\n   <image>" + std::string(IMAGE) +
                 "</image>\n   <height>2</height>\n   <heightUnits>1</heightUnits>\n   <width>16</width>\n"
                 "   <widthUnits>1</widthUnits>\n   <positionHeight>5</positionHeight>\n   <positionHeightUnits>0</positionHeightUnits>\n"
                 "   <positionWidth>-3</positionWidth>\n   <positionWidthUnits>1</positionWidthUnits>\n   <oritentaiton>1</oritentaiton>\n"
                 "</placement>\n");
   json_t *back = ChassisPlacementFromXml(xml.c_str());
   ASSERT_NE(back, nullptr);
   EXPECT_EQ(MemberText(back, "image"), "\"" + std::string(IMAGE) + "\"");
   // MemberText gives compact JSON, so 16 without quotes proves that the number is read back as a
   // number, not as a string.
   EXPECT_EQ(MemberText(back, "width"), "16");
   EXPECT_EQ(MemberText(back, "positionWidth"), "-3");
   EXPECT_EQ(MemberText(back, "orientation"), "1");
   json_decref(back);

   json_t *bare = Parse("{\"orientation\":2}");
   EXPECT_NE(ChassisPlacementToXml(bare).find("<image>00000000-0000-0000-0000-000000000000</image>"), std::string::npos);
   json_decref(bare);

   // The validator wants an object, a UUID string for the image and a true number for the width:
   // even "16" in quotes is refused. The conversion above took "0x10" because it was called
   // without validation.
   for (const char *refused : {"{\"image\":\"not-a-uuid\"}", "{\"image\":5}", "{\"width\":\"16\"}", "7"})
   {
      json_t *json = Parse(refused);
      EXPECT_EQ(ValidateChassisPlacementJson(json), RCC_INVALID_ARGUMENT) << refused;
      json_decref(json);
   }
   // A null image is allowed, unlike the number 5, and members left out are no error.
   json_t *accepted = Parse("{\"image\":null,\"height\":3}");
   EXPECT_EQ(ValidateChassisPlacementJson(accepted), RCC_SUCCESS);
   json_decref(accepted);
}

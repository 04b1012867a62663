// Which objects may be deleted; the asset rule reads a configuration
// variable, so these run on the test database.
#include "core-db-environment.h"
#include "netobj-test-object.h"

#include <ovcore-business-asset.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-objects-binding.h>

#include <ovrcc.h>

#include <gtest/gtest.h>

namespace
{
// Gives the asset a chosen id by setting the inherited field, since the base constructor used here
// takes only a name.
class LoadedAsset : public Asset
{
 public:
   explicit LoadedAsset(uint32_t assetId) : Asset(L"asset") { id = assetId; }
};

TEST(BindingDeletion, BuiltInObjectsNonEmptyZonesAndLinkedAssetsStay)
{
   auto network = std::make_shared<TestObject>(1, L"Entire Network", OBJECT_NETWORK);
   auto anyBuiltIn = std::make_shared<TestObject>(9, L"built-in", OBJECT_CONTAINER);
   auto zone = std::make_shared<TestObject>(20, L"zone", OBJECT_ZONE);
   auto emptyZone = std::make_shared<TestObject>(21, L"empty zone", OBJECT_ZONE);
   auto subnet = std::make_shared<TestObject>(22, L"subnet", OBJECT_SUBNET);
   auto linked = std::make_shared<LoadedAsset>(23);
   auto unlinked = std::make_shared<LoadedAsset>(24);
   NetObj::linkObjects(zone, subnet);
   // 22 is the id of the subnet above, so the asset counts as linked.
   linked->setLinkedObject(22, nullptr);

   struct Case
   {
      // A reference, so the shared pointers above must stay alive while the table is in use.
      const NetObj &object;
      bool allowIfLinked;
      uint32_t rcc;
   };
   // Ids 1 and 9 are refused although their classes differ, so the id decides and not the class. A
   // zone is refused only while it has a child. The linked asset appears twice, and the setting
   // alone turns its refusal into success.
   const Case cases[] = {
       {*network, false, RCC_ACCESS_DENIED}, {*anyBuiltIn, false, RCC_ACCESS_DENIED}, {*zone, false, RCC_ZONE_NOT_EMPTY},
       {*emptyZone, false, RCC_SUCCESS},     {*subnet, false, RCC_SUCCESS},           {*linked, false, RCC_ASSET_IS_LINKED},
       {*linked, true, RCC_SUCCESS},         {*unlinked, false, RCC_SUCCESS},
   };
   for (const Case &c : cases)
   {
      // Written for each row in both directions, so a 1 from one row cannot reach the next. The
      // final row puts it back to 0.
      ASSERT_TRUE(ConfigWriteStr(L"Objects.Assets.AllowDeleteIfLinked", c.allowIfLinked ? L"1" : L"0", true));
      EXPECT_EQ(ValidateObjectDeletion(c.object), c.rcc) << c.object.getName() << (c.allowIfLinked ? " allowed if linked" : "");
   }
   zone->destroy();
}
} // namespace

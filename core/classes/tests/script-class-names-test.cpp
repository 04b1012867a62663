// Scripts see facilities, cooling zones, chassis, cloud domains,
// resources and mobile devices under their own class names, over the object they were made
// for.
#include "lookup-tree.h"

#include <ovcore-classes-chassis.h>
#include <ovcore-classes-clouddomain.h>
#include <ovcore-classes-coolingzone.h>
#include <ovcore-classes-facility.h>
#include <ovcore-classes-mobiledevice.h>
#include <ovcore-classes-resource.h>
#include <ovcore-script-objects-netobj.h>

#include <ovsl-vm.h>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

TEST(ScriptClassNamesTest, EachClassIsSeenUnderItsOwnName)
{
   // The objects are held as NetObj pointers, so the script object is asked for through the base
   // type and its class name has to follow from the actual object.
   const std::vector<std::pair<std::shared_ptr<NetObj>, const wchar_t *>> cases = {
       {std::make_shared<Facility>(L"site"), L"Facility"},    {std::make_shared<CoolingZone>(L"cool"), L"CoolingZone"},
       {std::make_shared<Chassis>(L"blades", 0), L"Chassis"}, {std::make_shared<CloudDomain>(), L"CloudDomain"},
       {std::make_shared<Resource>(L"vm-1"), L"Resource"},    {std::make_shared<MobileDevice>(L"phone", L"imei-1"), L"MobileDevice"},
   };
   for (const auto &[object, className] : cases)
   {
      Insert(object);
      OVSL_VM vm;
      OVSL_Value *value = object->createOVSLObject(&vm);
      // The script object is reached through the value, so both checks come before the value is
      // released, and the release comes before the machine goes at the end of the round.
      OVSL_Object *scriptObject = value->getValueAsObject();
      EXPECT_STREQ(scriptObject->getClass()->getName(), className);
      // Comparing shared pointers compares addresses: the script must hold this very object, not
      // an equal copy.
      EXPECT_EQ(OVSL_NetObjClass::objectOf(scriptObject), object) << className;
      vm.releaseValue(value);
   }
   ResetObjectStore();
}

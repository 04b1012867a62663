// The script class "Chassis": its controller, rack and place in the rack after what
// "DataCollectionTarget" answers.
#include "ovcore-classes-chassis-script.h"

#include "ovcore-classes-chassis.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-script-read.h"

#include <ovsl-vm.h>

// Answers script reads of a chassis's attributes. getAttr asks OVSL_DCTargetClass first and goes
// to the table here only when that gives no value, so a name the base class answers wins over a
// table entry of the same name. Script values hold a shared_ptr made by createOVSLObject, which
// ChassisOf turns back into the chassis.
OVSL_ChassisClass g_ovslChassisClass;

OVSL_ChassisClass::OVSL_ChassisClass()
{
   setName(L"Chassis");
}

namespace
{
using Object = std::shared_ptr<NetObj>;

const Chassis &ChassisOf(const Object &object)
{
   // The cast is unchecked, so the object must really be a chassis, as those wrapped by
   // createOVSLObject are.
   return static_cast<const Chassis &>(*object);
}

// The placement is copied afresh under the chassis's lock at each read, so two attributes read in
// turn may come from different states.
const OVSL_AttributeReader<Object> s_chassisAttributes[] = {
    {"controller",
     [](const Object &o, OVSL_VM *vm) { return ReadableObjectForOVSL(vm, FindObjectById(ChassisOf(o).getControllerId(), OBJECT_NODE)); }},
    {"controllerId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ChassisOf(o).getControllerId()); }},
    {"flags", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ChassisOf(o).getFlags()); }},
    {"rack", [](const Object &o, OVSL_VM *vm)
     { return ReadableObjectForOVSL(vm, FindObjectById(ChassisOf(o).getPhysicalPlacement().containerId, OBJECT_RACK)); }},
    {"rackId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ChassisOf(o).getPhysicalPlacement().containerId); }},
    {"rackHeight",
     [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(ChassisOf(o).getPhysicalPlacement().height)); }},
    {"rackPosition",
     [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(ChassisOf(o).getPhysicalPlacement().position)); }},
};
} // namespace

OVSL_Value *OVSL_ChassisClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_DCTargetClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_chassisAttributes);
}

OVSL_Value *Chassis::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslChassisClass, new std::shared_ptr<NetObj>(self()));
}

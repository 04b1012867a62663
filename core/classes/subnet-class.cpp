// The script class "Subnet": its mask, whether the mask is synthetic, its zone, and what
// "NetObj" answers.
#include "ovcore-classes-subnet-script.h"

#include "ovcore-classes-subnet.h"
#include "ovcore-objects-script-read.h"

#include <ovsl-vm.h>

// Answers script attribute reads on subnets. A name goes first to the base class's getAttr, and
// only one it leaves unanswered is looked up in the table of readers. Each reader computes its
// value from the shared pointer at the time of the read, so nothing is cached here.
OVSL_SubnetClass g_ovslSubnetClass;

namespace
{
using Object = std::shared_ptr<NetObj>;

const Subnet &ScriptSubnet(const Object &o)
{
   // The cast is unchecked, so the readers may run only on objects that really are subnets.
   return static_cast<const Subnet &>(*o);
}
} // namespace

static const OVSL_AttributeReader<Object> s_subnetAttributes[] = {
    {"ipNetMask", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(ScriptSubnet(o).getIpAddress().getMaskBits())); }},
    {"isSyntheticMask", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ScriptSubnet(o).isSyntheticMask()); }},
    {"zone", [](const Object &o, OVSL_VM *vm) { return ReadableZoneForOVSL(vm, o->getZoneUIN()); }},
    {"zoneUIN", [](const Object &o, OVSL_VM *vm) { return vm->createValue(o->getZoneUIN()); }},
};

OVSL_SubnetClass::OVSL_SubnetClass()
{
   setName(L"Subnet");
}

OVSL_Value *OVSL_SubnetClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_NetObjClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_subnetAttributes);
}

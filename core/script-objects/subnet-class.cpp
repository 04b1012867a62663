// The script class "Subnet": its mask, whether the mask is synthetic, its zone, and what
// "NetObj" answers.
#include "ovcore-script-objects-subnet.h"

#include "ovcore-classes-subnet.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-indexes.h"

#include <ovsl-vm.h>
#include <ovsrvflags.h>

OVSL_SubnetClass g_ovslSubnetClass;

namespace
{
using Object = std::shared_ptr<NetObj>;

const Subnet &ScriptSubnet(const Object &o)
{
   return static_cast<const Subnet &>(*o);
}

// Only a zoning server places subnets in zones; the script sees the zone
// only with the right to read it.
OVSL_Value *SubnetZone(const Object &o, OVSL_VM *vm)
{
   if (!IsServerFlagSet(AF_ENABLE_ZONING))
      return vm->createValue();
   std::shared_ptr<NetObj> zone = g_idxZoneByUIN.get(static_cast<uint64_t>(static_cast<uint32_t>(o->getZoneUIN())));
   if ((zone == nullptr) || !vm->validateAccess(0, OBJECT_ACCESS_READ, zone.get()))
      return vm->createValue();
   return zone->createOVSLObject(vm);
}
} // namespace

static const OVSL_AttributeReader<Object> s_subnetAttributes[] = {
    {"ipNetMask", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(ScriptSubnet(o).getIpAddress().getMaskBits())); }},
    {"isSyntheticMask", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ScriptSubnet(o).isSyntheticMask()); }},
    {"zone", SubnetZone},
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

// The script class "Subnet": whether its mask is synthetic, and what "NetObj" answers.
#include "ovcore-script-objects-subnet.h"

#include "ovcore-classes-subnet.h"

#include <ovsl-vm.h>

OVSL_SubnetClass g_ovslSubnetClass;

static const OVSL_AttributeReader<std::shared_ptr<NetObj>> s_subnetAttributes[] = {
    {"isSyntheticMask",
     [](const std::shared_ptr<NetObj> &o, OVSL_VM *vm) { return vm->createValue(static_cast<Subnet &>(*o).isSyntheticMask()); }},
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

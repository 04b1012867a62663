// The script classes "AccessPoint" and "WirelessDomain", the latter with the counts of its
// access points in each state.
#include "ovcore-script-objects-wireless.h"

#include "ovcore-classes-wirelessdomain.h"

#include <ovsl-vm.h>

#include <memory>

// Names the two script classes and adds four access point counts to what a wireless domain answers
// as a "NetObj". Each count is a template instance that picks one member of AccessPointCounts.
OVSL_AccessPointClass g_ovslAccessPointClass;
OVSL_WirelessDomainClass g_ovslWirelessDomainClass;

OVSL_AccessPointClass::OVSL_AccessPointClass()
{
   setName(L"AccessPoint");
}

OVSL_WirelessDomainClass::OVSL_WirelessDomainClass()
{
   setName(L"WirelessDomain");
}

namespace
{
using Object = std::shared_ptr<NetObj>;

template <int AccessPointCounts::*count> OVSL_Value *AccessPointCount(const Object &object, OVSL_VM *vm)
{
   // The cast relies on the object being a wireless domain. Counts are fetched anew for each
   // attribute, so two reads in a script may reflect different moments.
   AccessPointCounts counts = static_cast<const WirelessDomain &>(*object).getAccessPointCounts();
   return vm->createValue(static_cast<int32_t>(counts.*count));
}

const OVSL_AttributeReader<Object> s_domainAttributes[] = {
    {"apCountUp", AccessPointCount<&AccessPointCounts::up>},
    {"apCountUnprovisioned", AccessPointCount<&AccessPointCounts::unprovisioned>},
    {"apCountDown", AccessPointCount<&AccessPointCounts::down>},
    {"apCountUnknown", AccessPointCount<&AccessPointCounts::unknown>},
};
} // namespace

OVSL_Value *OVSL_WirelessDomainClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   // The inherited attributes come first, so a count is looked up only when they return null.
   OVSL_Value *value = OVSL_NetObjClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_domainAttributes);
}

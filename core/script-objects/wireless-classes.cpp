// The script classes "AccessPoint" and "WirelessDomain", the latter with the counts of its
// access points in each state.
#include "ovcore-script-objects-wireless.h"

#include "ovcore-classes-wirelessdomain.h"

#include <ovsl-vm.h>

#include <cstring>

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

static const struct
{
   const char *name;
   int AccessPointCounts::*count;
} s_countAttributes[] = {{"apCountUp", &AccessPointCounts::up},
                         {"apCountUnprovisioned", &AccessPointCounts::unprovisioned},
                         {"apCountDown", &AccessPointCounts::down},
                         {"apCountUnknown", &AccessPointCounts::unknown}};

OVSL_Value *OVSL_WirelessDomainClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_NetObjClass::getAttr(object, name);
   if ((value != nullptr) || (object->getData() == nullptr))
      return value;
   for (const auto &attribute : s_countAttributes)
   {
      if (strcmp(name.value, attribute.name) == 0)
      {
         AccessPointCounts counts = static_cast<const WirelessDomain &>(*objectOf(object)).getAccessPointCounts();
         return object->vm()->createValue(static_cast<int32_t>(counts.*attribute.count));
      }
   }
   return nullptr;
}

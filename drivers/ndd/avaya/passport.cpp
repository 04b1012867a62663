// Passport chassis switches (ERS 8000 and the 1600 line): the number of
// slots by model, ports numbered 64 to a slot (the 1600 line numbers its
// ports from 1 without slots), and the routed VLAN interfaces.
#include "avaya.h"

#include <ndd-oid.h>
#include <ovsrv-nobject.h>

namespace
{
const wchar_t IS_1600_ATTRIBUTE[] = L".rapidCity.is1600";
const wchar_t MAX_SLOT_ATTRIBUTE[] = L".rapidCity.maxSlot";
const uint32_t PORTS_PER_SLOT = 64;
} // namespace

const wchar_t *PassportDriver::getName() const
{
   return L"ERS8000";
}

int PassportDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 2272};
   return IsUnderPrefix(oid, prefix) ? 127 : 0;
}

bool PassportDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

void PassportDriver::analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData)
{
   if (oid.length() < 8)
      return;
   uint32_t model = oid.value()[7];
   const wchar_t *maxSlot = nullptr;
   if (model >= 43 && model <= 45)
   {
      node->setCustomAttribute(IS_1600_ATTRIBUTE, SharedString(L"true"), 0, StateChange::IGNORE);
      maxSlot = L"1";
   }
   else if (model == 31 || model == 33 || model == 48 || model == 50)
   {
      maxSlot = L"6";
   }
   else if (model == 34)
   {
      maxSlot = L"3";
   }
   if (maxSlot != nullptr)
      node->setCustomAttribute(MAX_SLOT_ATTRIBUTE, SharedString(maxSlot), 0, StateChange::IGNORE);
}

InterfaceList *PassportDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = AvayaERSDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   uint32_t maxSlot = node->getCustomAttributeAsUInt32(MAX_SLOT_ATTRIBUTE, 10);
   bool is1600 = node->getCustomAttributeAsBoolean(IS_1600_ATTRIBUTE, false);
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      uint32_t slot = iface->index / PORTS_PER_SLOT;
      if (iface->index < PORTS_PER_SLOT && is1600)
      {
         iface->location.module = 0;
         iface->location.port = iface->index;
         iface->isPhysicalPort = true;
      }
      else if (slot >= 1 && slot <= maxSlot)
      {
         iface->location.module = slot;
         iface->location.port = iface->index % PORTS_PER_SLOT + 1;
         iface->isPhysicalPort = true;
      }
   }
   addVlanInterfaces(context->getSNMPTransport(), interfaces);
   return interfaces;
}

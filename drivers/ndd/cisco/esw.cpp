// Cisco ESW 500 switches: the first 48 Ethernet interfaces are front-panel
// ports of module 1, and port speeds follow names or the model.
#include "cisco.h"

#include <ndd-oid.h>
#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovtext.h>

#include <cwctype>
#include <iterator>

namespace
{
// Only the name is folded to upper case, so the prefix must already be given in capitals.
bool HasPrefix(const wchar_t *name, const wchar_t *upperPrefix)
{
   for (; *upperPrefix != 0; name++, upperPrefix++)
   {
      // A name shorter than the prefix fails here, because its terminator differs from the prefix
      // character, and nothing behind the end of the name is read.
      if (static_cast<wchar_t>(towupper(*name)) != *upperPrefix)
         return false;
   }
   return true;
}
} // namespace

uint64_t EswMaxSpeed(const wchar_t *name, uint32_t type, uint32_t ifIndex, uint32_t model)
{
   // A recognised name wins over the model: "gi3" gets 1 Gbit/s even on model 1058, where
   // interface 3 would otherwise count as 100 Mbit/s.
   if (HasPrefix(name, L"FASTETHERNET") || HasPrefix(name, L"FA"))
      return 100000000ULL;
   if (HasPrefix(name, L"GIGABITETHERNET") || HasPrefix(name, L"GI"))
      return 1000000000ULL;
   if (HasPrefix(name, L"TENGIGABITETHERNET") || HasPrefix(name, L"TE"))
      return 10000000000ULL;
   // Type 6 is ethernetCsmacd. The model rules below cover the same interfaces that getInterfaces
   // marks as ports; others without a known name get 0.
   if (type != 6 || ifIndex > 48)
      return 0;
   if (model >= 1058 && model <= 1060)
      return (ifIndex <= 8) ? 100000000ULL : 1000000000ULL;
   if (model == 1176 || model == 1177)
      return 1000000000ULL;
   // Model 0 also ends here, so with an unknown model interface 24 gets 100 Mbit/s and interface
   // 25 gets 1 Gbit/s.
   return (ifIndex <= 24) ? 100000000ULL : 1000000000ULL;
}

const wchar_t *CiscoEswDriver::getName() const
{
   return L"CISCO-ESW";
}

int CiscoEswDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   // The bare product prefix has eight elements and passes the first test, so the length must be
   // checked before element 8 is read.
   if (!IsCiscoProductId(oid) || oid.length() < 9)
      return 0;
   uint32_t model = oid.getElement(8);
   return ((model >= 1058 && model <= 1064) || model == 1176 || model == 1177) ? 251 : 0;
}

bool CiscoEswDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool CiscoEswDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   wcslcpy(hwInfo->vendor, L"Cisco Systems Inc.", std::size(hwInfo->vendor));
   return true;
}

InterfaceList *CiscoEswDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   SNMP_ObjectId deviceOid;
   if (SnmpGetEx(context->getSNMPTransport(), L".1.3.6.1.2.1.1.2.0", nullptr, 0, &deviceOid, sizeof(deviceOid), SG_OBJECT_ID_RESULT) !=
       SNMP_ERR_SUCCESS)
      ovlog_debug_tag(DEBUG_TAG_CISCO, 4, L"CiscoEswDriver::getInterfaces: cannot get device OID");
   // Element 8, counted from 0, follows the product prefix and is the model number; 0 matches none
   // of the models that EswMaxSpeed lists.
   uint32_t model = (deviceOid.length() > 8) ? deviceOid.getElement(8) : 0;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->type == 6 && iface->index <= 48)
      {
         iface->isPhysicalPort = true;
         iface->location.module = 1;
         iface->location.port = iface->index;
      }
      iface->maxSpeed = EswMaxSpeed(iface->name, iface->type, iface->index, model);
   }
   return interfaces;
}

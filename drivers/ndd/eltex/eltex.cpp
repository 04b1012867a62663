// Eltex switches: the rating, hardware identity, ports placed by name, the
// module layout and VLANs.
#include "eltex.h"

#include <ndd-hardware-query.h>
#include <ndd-interfaces.h>
#include <ndd-oid.h>
#include <ovlog.h>
#include <ovregex.h>
#include <ovsrv-nobject.h>
#include <ovsrv-vlan.h>
#include <ovversion.h>

#include <vector>

namespace
{
const wchar_t *NodeName(const NObject *node)
{
   return (node != nullptr) ? node->getName() : L"";
}

uint32_t NodeId(const NObject *node)
{
   return (node != nullptr) ? node->getId() : 0;
}
} // namespace

const wchar_t *EltexDriver::getName() const
{
   return L"ELTEX";
}

const wchar_t *EltexDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int EltexDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 35265};
   return IsUnderPrefix(oid, prefix) ? 127 : 0;
}

bool EltexDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

bool EltexDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   static const HardwareQuery query = {L"Eltex Ltd.",
                                       {{SNMP_ObjectId::parse(L".1.3.6.1.4.1.89.53.14.1.4.1"), HardwareField::PRODUCT_CODE, 32},
                                        {SNMP_ObjectId::parse(L".1.3.6.1.2.1.1.1.0"), HardwareField::PRODUCT_NAME, 128},
                                        {SNMP_ObjectId::parse(L".1.3.6.1.4.1.89.53.14.1.2.1"), HardwareField::PRODUCT_VERSION, 16},
                                        {SNMP_ObjectId::parse(L".1.3.6.1.4.1.89.53.14.1.5.1"), HardwareField::SERIAL_NUMBER, 128}}};
   SNMP_Transport *transport = context->getSNMPTransport();
   return transport != nullptr && ReadScalarHardwareInfo(transport, query, hwInfo);
}

InterfaceList *EltexDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, true);
   if (interfaces == nullptr)
      return nullptr;
   static const WideRegex base(L"^(fastethernet|fa|gigabitethernet|gi|tengigabitethernet|te)[ ]*([0-9]+)/([0-9]+)$", true);
   static const WideRegex fex(L"^(fastethernet|fa|gigabitethernet|gi|tengigabitethernet|te)[ ]*([0-9]+)/([0-9]+)/([0-9]+)$", true);
   for (const auto &[pattern, what] : {std::pair{&base, "BASE"}, {&fex, "FEX"}})
   {
      if (!pattern->isValid())
      {
         ovlog_debug_tag(DEBUG_TAG_ELTEX, 5, L"EltexDriver::getInterfaces(%ls [%u]): cannot compile %hs regexp: %hs at offset %d", NodeName(node),
                         NodeId(node), what, pattern->compileError().c_str(), static_cast<int>(pattern->compileErrorOffset()));
         return interfaces;
      }
   }
   std::vector<String> groups;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      ovlog_debug_tag(DEBUG_TAG_ELTEX, 5, L"EltexDriver::getInterfaces(%ls [%u]): ifName:%ls ifIndex:%d ", NodeName(node), NodeId(node),
                      iface->name, iface->index);
      if (base.captureAll(iface->name, 31, &groups) == RegexMatchResult::MATCH && groups.size() >= 3)
      {
         iface->isPhysicalPort = true;
         iface->location.chassis = 1;
         iface->location.module = DecimalNumber(groups[1]);
         iface->location.port = DecimalNumber(groups[2]);
      }
      else if (fex.captureAll(iface->name, 31, &groups) == RegexMatchResult::MATCH && groups.size() >= 4)
      {
         // The last number of a stack port's name repeats per unit; ifIndex does not.
         iface->isPhysicalPort = true;
         iface->location.chassis = DecimalNumber(groups[1]);
         iface->location.module = DecimalNumber(groups[2]);
         iface->location.port = iface->index;
      }
   }
   return interfaces;
}

int EltexDriver::getModulesOrientation(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return 0;
}

void EltexDriver::getModuleLayout(DeviceContext *context, NObject *node, DriverData *driverData, int module, NDD_MODULE_LAYOUT *layout)
{
   layout->rows = 2;
   layout->numberingScheme = 2;
}

VlanList *EltexDriver::getVlans(DeviceContext *context, NObject *node, DriverData *driverData)
{
   VlanList *vlans = NetworkDeviceDriver::getVlans(context, node, driverData);
   if (vlans != nullptr)
      vlans->add(new VlanInfo(1, VLAN_PRM_IFINDEX, L"DefaultVLAN"));
   return vlans;
}

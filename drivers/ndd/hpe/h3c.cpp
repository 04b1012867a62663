// H3C switches: the software version of old releases, whose VLAN egress
// bitmaps count ports from the least significant bit; ports placed by the
// physical port table; IPv6 addresses from the vendor's address table.
#include "hpe.h"

#include <ndd-oid.h>
#include <ovlog.h>
#include <ovregex.h>
#include <ovsnmp-request.h>
#include <ovsrv-nobject.h>
#include <ovsrv-vlan.h>
#include <ovversion.h>

#include <cstdlib>
#include <iterator>
#include <vector>

namespace
{
const wchar_t VLAN_FIX_ATTRIBUTE[] = L".ndd.h3c.vlanFix";
const uint32_t PHYSICAL_PORT_COLUMN[] = {1, 3, 6, 1, 4, 1, 43, 45, 1, 2, 23, 1, 18, 4, 5, 1, 3};
const uint32_t IPV6_PREFIX_COLUMN[] = {1, 3, 6, 1, 4, 1, 43, 45, 1, 10, 2, 71, 1, 1, 2, 1, 4};

const WideRegex &SoftwareVersionPattern()
{
   static const WideRegex pattern(L"Software Version ([0-9]+)\\.([0-9]+) Release", true);
   return pattern;
}

// Rows index ifIndex, address type 2 (IPv6), length 16 and the 16 address
// bytes (elements 17 to 35 counted from 0); the value is the prefix length.
uint32_t AddIPv6Address(SNMP_Variable *v, InterfaceList *interfaces)
{
   const SNMP_ObjectId &name = v->getName();
   if (name.length() != 36 || name.getElement(18) != 2 || name.getElement(19) != 16)
      return SNMP_ERR_SUCCESS;
   InterfaceInfo *iface = interfaces->findByIfIndex(name.getElement(17));
   if (iface == nullptr)
      return SNMP_ERR_SUCCESS;
   uint8_t address[16];
   for (int i = 0; i < 16; i++)
      address[i] = static_cast<uint8_t>(name.getElement(20 + i) % 256);
   iface->ipAddrList.add(InetAddress(address, v->getValueAsInt()));
   return SNMP_ERR_SUCCESS;
}

// Old releases set ports from the least significant bit of each byte on:
// bit b of byte i is port 8i + b + 1.
void AddReversedBitmapPorts(const uint8_t *bitmap, size_t length, VlanInfo *vlan)
{
   for (size_t i = 0; i < length; i++)
   {
      for (int b = 0; b < 8; b++)
      {
         if (bitmap[i] & (1 << b))
            vlan->add(static_cast<uint32_t>(8 * i + b + 1), false);
      }
   }
}

VlanList *ReadVlansWithReversedBitmaps(SNMP_Transport *transport)
{
   auto vlans = new VlanList(8);
   uint32_t rc = SnmpWalk(transport, L"1.3.6.1.2.1.17.7.1.4.3.1.1",
                          [vlans](SNMP_Variable *v)
                          {
                             wchar_t name[257];
                             v->getValueAsString(name, std::size(name));
                             vlans->add(new VlanInfo(static_cast<int32_t>(v->getName().getLastElement()), VLAN_PRM_BPORT, name));
                             return SNMP_ERR_SUCCESS;
                          });
   if (rc == SNMP_ERR_SUCCESS)
      rc = SnmpWalk(transport, L"1.3.6.1.2.1.17.7.1.4.3.1.2",
                    [vlans](SNMP_Variable *v)
                    {
                       VlanInfo *vlan = vlans->findById(static_cast<int>(v->getName().getLastElement()));
                       if (vlan == nullptr)
                          return SNMP_ERR_SUCCESS;
                       std::vector<uint8_t> bitmap(4096);
                       size_t length = v->getRawValue(bitmap.data(), bitmap.size());
                       AddReversedBitmapPorts(bitmap.data(), length, vlan);
                       return SNMP_ERR_SUCCESS;
                    });
   if (rc == SNMP_ERR_SUCCESS)
      return vlans;
   delete vlans;
   return nullptr;
}
} // namespace

const wchar_t *H3CDriver::getName() const
{
   return L"H3C";
}

const wchar_t *H3CDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int H3CDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 43, 1, 16, 4, 3};
   return IsUnderPrefix(oid, prefix) ? 255 : 0;
}

bool H3CDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

void H3CDriver::analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   wchar_t sysDescr[257];
   if (transport == nullptr ||
       SnmpGetEx(transport, L"1.3.6.1.2.1.1.1.0", nullptr, 0, sysDescr, sizeof(sysDescr), SG_STRING_RESULT) != SNMP_ERR_SUCCESS)
      return;
   const WideRegex &pattern = SoftwareVersionPattern();
   if (!pattern.isValid())
   {
      ovlog_debug_tag(DEBUG_TAG_H3C, 5, L"H3CDriver::analyzeDevice(%ls): cannot compile software version regexp: %hs at offset %d",
                      node->getName(), pattern.compileError().c_str(), static_cast<int>(pattern.compileErrorOffset()));
      return;
   }
   std::vector<String> groups;
   if (pattern.captureAll(sysDescr, 31, &groups) != RegexMatchResult::MATCH || groups.size() < 2)
      return;
   auto major = static_cast<uint32_t>(wcstoul(groups[0].cstr(), nullptr, 10));
   auto minor = static_cast<uint32_t>(wcstoul(groups[1].cstr(), nullptr, 10));
   ovlog_debug_tag(DEBUG_TAG_H3C, 5, L"H3CDriver::analyzeDevice(%ls): detected software version %u.%02u", node->getName(), major, minor);
   if (major <= 3)
      node->setCustomAttribute(VLAN_FIX_ATTRIBUTE, SharedString(L"true"), 0, StateChange::IGNORE);
}

int H3CDriver::getModulesOrientation(DeviceContext *context, NObject *node, DriverData *driverData)
{
   return 0;
}

void H3CDriver::getModuleLayout(DeviceContext *context, NObject *node, DriverData *driverData, int module, NDD_MODULE_LAYOUT *layout)
{
   layout->rows = 2;
   layout->numberingScheme = 5;
}

InterfaceList *H3CDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   SNMP_Transport *transport = context->getSNMPTransport();
   interfaces = PlacePortsByPhysicalPortTable(transport, PHYSICAL_PORT_COLUMN, std::size(PHYSICAL_PORT_COLUMN), interfaces, DEBUG_TAG_H3C,
                                              L"H3CDriver");
   if (interfaces == nullptr)
      return nullptr;
   SnmpWalk(transport, IPV6_PREFIX_COLUMN, std::size(IPV6_PREFIX_COLUMN),
            [interfaces](SNMP_Variable *v) { return AddIPv6Address(v, interfaces); });
   return interfaces;
}

VlanList *H3CDriver::getVlans(DeviceContext *context, NObject *node, DriverData *driverData)
{
   if (!node->getCustomAttributeAsBoolean(VLAN_FIX_ATTRIBUTE, false))
      return NetworkDeviceDriver::getVlans(context, node, driverData);
   SNMP_Transport *transport = context->getSNMPTransport();
   return (transport != nullptr) ? ReadVlansWithReversedBitmaps(transport) : nullptr;
}

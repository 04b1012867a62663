// BayStack stackable switches: the slot size by model, ports numbered in
// slots of that size, their names as the firmware prints them, the
// management address as an interface of its own and per-port MAC
// addresses derived from the base address.
#include "avaya.h"

#include <ndd-oid.h>
#include <ndd-snmp-get.h>
#include <ovlog.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>
#include <ovsrv-nobject.h>
#include <ovtext.h>

#include <cstring>
#include <cwchar>
#include <iterator>

namespace
{
const wchar_t SLOT_SIZE_ATTRIBUTE[] = L".baystack.slotSize";
const wchar_t RAPID_CITY_VLAN_ATTRIBUTE[] = L".baystack.rapidCity.vlan";
const uint32_t DEFAULT_SLOT_SIZE = 64;
const uint32_t MAX_MODULE_INDEX = 7; // ifIndex / slot size of the last unit

uint32_t SlotSizeOf(const SNMP_ObjectId &oid)
{
   static const uint32_t large[][9] = {{1, 3, 6, 1, 4, 1, 45, 3, 74}, {1, 3, 6, 1, 4, 1, 45, 3, 65}};
   static const uint32_t small[][9] = {{1, 3, 6, 1, 4, 1, 45, 3, 35}, {1, 3, 6, 1, 4, 1, 45, 3, 40}, {1, 3, 6, 1, 4, 1, 45, 3, 43}};
   for (const auto &prefix : large)
   {
      if (IsUnderPrefix(oid, prefix))
         return 128;
   }
   for (const auto &prefix : small)
   {
      if (IsUnderPrefix(oid, prefix))
         return 32;
   }
   return DEFAULT_SLOT_SIZE;
}

bool IsZeroMac(const uint8_t *mac)
{
   static const uint8_t zero[6] = {};
   return memcmp(mac, zero, 6) == 0;
}

// The management address, unless an interface holds it already, and the
// port addresses derived from the base MAC address.
void AddManagementInterface(SNMP_Transport *transport, InterfaceList *interfaces)
{
   uint32_t address = 0, mask = 0;
   if (SnmpGetEx(transport, L".1.3.6.1.4.1.45.1.6.4.2.2.1.2.1", nullptr, 0, &address, sizeof(address), 0) != SNMP_ERR_SUCCESS ||
       SnmpGetEx(transport, L".1.3.6.1.4.1.45.1.6.4.2.2.1.3.1", nullptr, 0, &mask, sizeof(mask), 0) != SNMP_ERR_SUCCESS)
      return;
   uint8_t baseMac[256] = {};
   if (SnmpGetEx(transport, L".1.3.6.1.4.1.45.1.6.4.2.2.1.10.1", nullptr, 0, baseMac, sizeof(baseMac), SG_RAW_RESULT) != SNMP_ERR_SUCCESS)
      memset(baseMac, 0, sizeof(baseMac));
   InetAddress managementAddress(address, MaskPrefixLength(mask));
   if (address != 0 && interfaces->findByIpAddress(managementAddress) == nullptr)
   {
      auto iface = new InterfaceInfo(0);
      wcslcpy(iface->name, L"MGMT", std::size(iface->name));
      iface->type = 1; // other
      iface->ipAddrList.add(managementAddress);
      memcpy(iface->macAddr, baseMac, sizeof(iface->macAddr));
      interfaces->add(iface);
   }
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->location.module == 0 || !(IsZeroMac(iface->macAddr) || memcmp(iface->macAddr, baseMac, 6) == 0))
         continue;
      memcpy(iface->macAddr, baseMac, sizeof(iface->macAddr));
      iface->macAddr[5] = static_cast<uint8_t>(baseMac[5] + iface->location.port);
   }
}
} // namespace

String BayStackPortName(const wchar_t *name)
{
   String text(name);
   ssize_t match = text.find(L"- Port");
   if (match == String::npos)
      match = text.find(L"- Unit");
   if (match != String::npos)
      return text.substring(static_cast<size_t>(match) + 2).trimmed();
   const wchar_t *lastDash = wcsrchr(name, L'-');
   if ((text.contains(L"BayStack") || text.contains(L"Nortel Ethernet Switch")) && lastDash != nullptr)
   {
      const wchar_t *rest = lastDash + 1;
      while (*rest == L' ')
         rest++;
      return String(rest).trimmed();
   }
   return text.trimmed();
}

const wchar_t *BayStackDriver::getName() const
{
   return L"BAYSTACK";
}

int BayStackDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 45, 3};
   return IsUnderPrefix(oid, prefix) ? 127 : 0;
}

bool BayStackDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

void BayStackDriver::analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData)
{
   node->setCustomAttribute(SLOT_SIZE_ATTRIBUTE, SharedString(String::toString(SlotSizeOf(oid))), 0, StateChange::IGNORE);
   int32_t vlan = 0;
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr ||
       SnmpGetEx(transport, L"1.3.6.1.4.1.2272.1.3.1.0", nullptr, 0, &vlan, sizeof(vlan), 0) != SNMP_ERR_SUCCESS)
      vlan = 0;
   node->setCustomAttribute(RAPID_CITY_VLAN_ATTRIBUTE, SharedString(String::toString(vlan)), 0, StateChange::IGNORE);
}

uint32_t BayStackDriver::getSlotSize(NObject *node)
{
   return node->getCustomAttributeAsUInt32(SLOT_SIZE_ATTRIBUTE, DEFAULT_SLOT_SIZE);
}

InterfaceList *BayStackDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = AvayaERSDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   uint32_t slotSize = getSlotSize(node);
   if (slotSize == 0)
      slotSize = DEFAULT_SLOT_SIZE; // the arithmetic below must not divide by zero
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      wcslcpy(iface->name, BayStackPortName(iface->name).cstr(), std::size(iface->name));
      if (iface->index / slotSize <= MAX_MODULE_INDEX)
      {
         iface->location.module = iface->index / slotSize + 1;
         iface->location.port = iface->index % slotSize;
         iface->isPhysicalPort = true;
      }
   }
   SNMP_Transport *transport = context->getSNMPTransport();
   if (node->getCustomAttributeAsInt32(RAPID_CITY_VLAN_ATTRIBUTE, 0) != 0)
      addVlanInterfaces(transport, interfaces);
   AddManagementInterface(transport, interfaces);
   return interfaces;
}

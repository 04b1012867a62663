// D-Link switches: the rating, the ifHighSpeed-in-bit/s quirk learned at
// analysis, and ports placed by "Port <n> on Unit <m>" descriptions.
#include "dlink.h"

#include <ndd-oid.h>
#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovsrv-nobject.h>
#include <ovversion.h>

#include <cwchar>

namespace
{
const wchar_t HIGH_SPEED_IN_BPS[] = L".dlink.ifHighSpeedInBps";
const uint32_t PORTS_PER_UNIT = 48;

// Reads the decimal number at text; 0 when there is none.
uint32_t NumberAt(const wchar_t *text, const wchar_t **end)
{
   uint32_t number = 0;
   const wchar_t *p = text;
   for (; *p >= L'0' && *p <= L'9'; p++)
      number = number * 10 + static_cast<uint32_t>(*p - L'0');
   *end = p;
   return number;
}

// Unit and port of a description holding "Port <n> on Unit <m>".
bool UnitAndPort(const wchar_t *description, uint32_t *unit, uint32_t *port)
{
   const wchar_t *p = wcsstr(description, L"Port ");
   if (p == nullptr)
      return false;
   const wchar_t *rest;
   *port = NumberAt(p + 5, &rest);
   if (*port == 0 || wcsncmp(rest, L" on Unit ", 9) != 0)
      return false;
   *unit = NumberAt(rest + 9, &rest);
   return *unit != 0;
}

uint32_t ReadUInt32(SNMP_Transport *transport, const wchar_t *format, uint32_t index, uint32_t *value)
{
   wchar_t oid[128];
   swprintf(oid, 128, format, index);
   return SnmpGetEx(transport, oid, nullptr, 0, value, sizeof(uint32_t), 0);
}
} // namespace

const wchar_t *NodeName(const NObject *node)
{
   return (node != nullptr) ? node->getName() : L"";
}

uint32_t NodeId(const NObject *node)
{
   return (node != nullptr) ? node->getId() : 0;
}

const wchar_t *DLinkDriver::getName() const
{
   return L"DLINK";
}

const wchar_t *DLinkDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int DLinkDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 171, 10};
   return IsUnderPrefix(oid, prefix) ? 127 : 0;
}

bool DLinkDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

void DLinkDriver::analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData)
{
   bool inBps = false;
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport != nullptr)
   {
      SnmpWalk(transport, L".1.3.6.1.2.1.31.1.1.1.15",
               [&](SNMP_Variable *v)
               {
                  uint32_t highSpeed = v->getValueAsUInt();
                  uint32_t ifIndex = v->getName().getLastElement();
                  uint32_t speed;
                  if (highSpeed == 0 || ReadUInt32(transport, L".1.3.6.1.2.1.2.2.1.5.%u", ifIndex, &speed) != SNMP_ERR_SUCCESS ||
                      speed != highSpeed)
                     return static_cast<uint32_t>(0);
                  inBps = true;
                  ovlog_debug_tag(DEBUG_TAG_DLINK, 5,
                                  L"DLinkDriver::analyzeDevice(%ls): ifSpeed == ifHighSpeed for interface %u, assuming that ifHighSpeed "
                                  L"reports values in bps",
                                  NodeName(node), ifIndex);
                  return static_cast<uint32_t>(SNMP_ERR_COMPLETED);
               });
   }
   node->setCustomAttribute(HIGH_SPEED_IN_BPS, SharedString(inBps ? L"true" : L"false"), 0, StateChange::CLEAR);
}

InterfaceList *DLinkDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, useIfXTable);
   if (interfaces == nullptr)
      return nullptr;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      if (iface->index >= 1024)
         continue;
      iface->isPhysicalPort = true;
      uint32_t unit, port;
      if (UnitAndPort(iface->description, &unit, &port))
      {
         iface->location.module = unit;
         iface->location.port = port;
      }
      else
      {
         iface->location.module = iface->index / PORTS_PER_UNIT + 1;
         iface->location.port = iface->index % PORTS_PER_UNIT;
      }
   }

   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr || !node->getCustomAttributeAsBoolean(HIGH_SPEED_IN_BPS, false))
      return interfaces;
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      uint32_t speed;
      if (iface->speed != 0 && ReadUInt32(transport, L".1.3.6.1.2.1.31.1.1.1.15.%u", iface->index, &speed) == SNMP_ERR_SUCCESS)
         iface->speed = speed;
   }
   return interfaces;
}
